#include "generator/chartable.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using tarnwick::drawPassword;
using tarnwick::regst_char;

namespace {

const std::string alphanumerics = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const std::string specials = "!#$%&()=~@*+-_/?<>";

struct Alphabet {
    bool includeSpecial;
    std::string chars;
    unsigned firstRejectedByte; // the largest multiple of the alphabet's size below 256
};

const std::array<Alphabet, 2> alphabets{{
    {false, alphanumerics, 248},
    {true, alphanumerics + specials, 240},
}};

// A byte source that fills its n-th request with script[n] (the last entry once the
// script runs out), repeating the entry's last byte past its end, and counts requests.
struct ScriptedSource {
    std::vector<std::vector<std::uint8_t>> script;
    int requests = 0;

    tarnwick::ByteSource source() {
        return [this](std::span<std::uint8_t> out) {
            const auto& bytes =
                script[std::min(static_cast<std::size_t>(requests), script.size() - 1)];
            ++requests;
            for (std::size_t i = 0; i < out.size(); ++i)
                out[i] = i < bytes.size() ? bytes[i] : bytes.back();
        };
    }
};

// Upper critical value of the chi-square distribution with `df` degrees of freedom at a
// tail probability of one in a million, by the Wilson-Hilferty approximation with the
// standard normal quantile z = 4.753424 (P(Z > z) = 1e-6). For the sizes used here it
// lies slightly above the exact value (df 61: 128.91 against 128.52; df 79: 154.04
// against 153.71; df 3843: 4274.26 against 4274.22, exact values by numeric inversion
// of the incomplete gamma function), so a correct generator fails less often than that.
double chiSquareCritical(int df) {
    const double z = 4.753424308822899;
    const double k = 2.0 / (9.0 * df);
    return df * std::pow(1.0 - k + z * std::sqrt(k), 3);
}

double chiSquare(const std::vector<long>& counts, double expected) {
    double sum = 0;
    for (const long c : counts)
        sum += (static_cast<double>(c) - expected) * (static_cast<double>(c) - expected) / expected;
    return sum;
}

class Draw : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tarnwick::fillCharTable(); }
};

} // namespace

TEST_F(Draw, TableHoldsLettersDigitsAndSpecialsInOrder) {
    EXPECT_EQ(std::string(regst_char.begin(), regst_char.end()), alphanumerics + specials);
}

TEST_F(Draw, LengthIsExactAndEmptyBelowOne) {
    for (const auto& a : alphabets) {
        SCOPED_TRACE(a.includeSpecial);
        EXPECT_EQ(drawPassword(2, a.includeSpecial).size(), 2u);
        EXPECT_EQ(drawPassword(100, a.includeSpecial).size(), 100u);
        for (const int n : {0, -1, INT_MIN}) {
            ScriptedSource src{{{0}}};
            EXPECT_EQ(drawPassword(n, a.includeSpecial), "");
            EXPECT_EQ(drawPassword(n, a.includeSpecial, src.source()), "");
            EXPECT_EQ(src.requests, 0) << n;
        }
    }
}

// Every byte value either maps to exactly one character or is skipped: a request filled
// with one byte b yields regst_char[b % size] at once, or is thrown away and refilled.
TEST_F(Draw, EveryByteMapsByRemainderOrIsRejected) {
    for (const auto& a : alphabets) {
        const auto size = static_cast<unsigned>(a.chars.size());
        for (unsigned b = 0; b < 256; ++b) {
            SCOPED_TRACE("byte " + std::to_string(b) + " special " +
                         std::to_string(a.includeSpecial));
            ScriptedSource src{{{static_cast<std::uint8_t>(b)}, {1}}};
            const std::string pw = drawPassword(1, a.includeSpecial, src.source());
            if (b < a.firstRejectedByte) {
                EXPECT_EQ(pw, std::string(1, a.chars[b % size]));
                EXPECT_EQ(src.requests, 1);
            } else {
                EXPECT_EQ(pw, "B");
                EXPECT_EQ(src.requests, 2);
            }
        }
    }
}

TEST_F(Draw, KeepsAcceptedBytesInOrderAcrossRejections) {
    ScriptedSource src{{{0, 240, 79, 255, 80, 239, 62, 5}}};
    EXPECT_EQ(drawPassword(6, true, src.source()), "A>A>!F");
    EXPECT_EQ(src.requests, 1);
}

TEST_F(Draw, OneRequestPerPasswordUnlessBytesAreRejected) {
    for (const auto& a : alphabets) {
        for (const int n : {1, 2, 8, 100}) {
            ScriptedSource src{{{7}}};
            EXPECT_EQ(drawPassword(n, a.includeSpecial, src.source()),
                      std::string(static_cast<std::size_t>(n), 'H'));
            EXPECT_EQ(src.requests, 1) << n;
        }
    }
    // Three usable bytes, then only rejected ones: the rest comes from a second request.
    ScriptedSource src{{{3, 4, 5, 255}, {9}}};
    EXPECT_EQ(drawPassword(8, false, src.source()), "DEFJJJJJ");
    EXPECT_EQ(src.requests, 2);
}

// Single characters from the OS source: only the alphabet's characters occur, every one
// of them does, and all equally often.
TEST_F(Draw, SingleCharactersAreUniformOverEachAlphabet) {
    for (const auto& a : alphabets) {
        SCOPED_TRACE(a.includeSpecial);
        const std::size_t size = a.chars.size();
        const int passwords = 3000; // 300,000 characters, about 3,800 per cell
        std::vector<long> counts(size);
        for (int i = 0; i < passwords; ++i) {
            for (const char c : drawPassword(100, a.includeSpecial)) {
                const std::size_t at = a.chars.find(c);
                ASSERT_NE(at, std::string::npos) << "drew '" << c << "'";
                ++counts[at];
            }
        }
        for (std::size_t i = 0; i < size; ++i)
            EXPECT_GT(counts[i], 0) << a.chars[i];
        const double expected = passwords * 100.0 / static_cast<double>(size);
        const int df = static_cast<int>(size) - 1;
        EXPECT_LT(chiSquare(counts, expected), chiSquareCritical(df));
    }
}

// Pairs drawn together are independent: each of the 62 * 62 two-character passwords
// turns up equally often.
TEST_F(Draw, TwoCharacterPasswordsAreUniform) {
    const std::size_t size = alphanumerics.size();
    const int draws = 3844 * 100;
    std::vector<long> counts(size * size);
    for (int i = 0; i < draws; ++i) {
        const std::string pw = drawPassword(2, false);
        ASSERT_EQ(pw.size(), 2u);
        const std::size_t first = alphanumerics.find(pw[0]);
        const std::size_t second = alphanumerics.find(pw[1]);
        ASSERT_NE(first, std::string::npos);
        ASSERT_NE(second, std::string::npos);
        ++counts[first * size + second];
    }
    EXPECT_LT(chiSquare(counts, 100.0), chiSquareCritical(3843));
}

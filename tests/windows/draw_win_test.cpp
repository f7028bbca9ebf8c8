/*
 * Tests the password drawing and the random bytes on Windows against the system's real generator.
 * Nothing is seeded, so the checks rest on samples large enough that a chance failure is
 * practically impossible.
 */
#include "generator/chartable.h"
#include "generator/randomsource.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <system_error>
#include <vector>

// The system's generator gives every byte value, and two requests differ.
TEST(WinRandomSource, FillsBuffersWithEveryByteValue) {
    // 65536 bytes hold each value about 256 times on average.
    std::vector<std::uint8_t> big(1 << 16);
    tarnwick::osRandomBytes(big);
    const std::set<std::uint8_t> seen(big.begin(), big.end());
    EXPECT_EQ(seen.size(), 256u);

    // Both start as zeros, so calls that wrote nothing would leave them equal and fail the test.
    std::array<std::uint8_t, 32> a{};
    std::array<std::uint8_t, 32> b{};
    tarnwick::osRandomBytes(a);
    tarnwick::osRandomBytes(b);
    EXPECT_NE(a, b);
    tarnwick::osRandomBytes({}); // nothing asked, nothing drawn
}

TEST(WinDraw, UsesTheWholeChosenAlphabetAndNothingElse) {
    tarnwick::fillCharTable();
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const struct {
        bool special;
        std::string alphabet;
    } cases[] = {{false, letters}, {true, letters + "!#$%&()=~@*+-_/?<>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.special ? "with special characters" : "letters and digits");
        std::set<char> seen;
        // 200 passwords of 100 characters make 20000 draws, about 250 for each of the 80
        // characters in the larger alphabet.
        for (int i = 0; i < 200; ++i) {
            const std::string pw = tarnwick::drawPassword(100, c.special);
            ASSERT_EQ(pw.size(), 100u);
            ASSERT_EQ(pw.find_first_not_of(c.alphabet), std::string::npos) << pw;
            seen.insert(pw.begin(), pw.end());
        }
        // No character outside the alphabet got this far, so equal counts mean that each one was
        // drawn.
        EXPECT_EQ(seen.size(), c.alphabet.size());
        EXPECT_EQ(tarnwick::drawPassword(2, c.special).size(), 2u);
        EXPECT_EQ(tarnwick::drawPassword(0, c.special), "");
        EXPECT_EQ(tarnwick::drawPassword(-3, c.special), "");
    }
}

// A failing BCryptGenRandom names its status as Windows documents it, not "Unknown error".
TEST(WinRandomSource, ReportsAFailureWithItsStatusInHex) {
    // As an int this status is negative, -1073741811; the message must still show its 32 bits
    // unsigned.
    const auto invalidParameter = static_cast<int>(0xC000000Du); // STATUS_INVALID_PARAMETER
    const std::system_error error(invalidParameter, tarnwick::ntStatusCategory(),
                                  "BCryptGenRandom");
    EXPECT_STREQ(error.what(), "BCryptGenRandom: NTSTATUS 0xC000000D");
    EXPECT_STREQ(error.code().category().name(), "NTSTATUS");
}

#include "generator/chartable.h"

#include "generator/randomsource.h"

#include <algorithm>
#include <string_view>

namespace tarnwick {

std::array<char, fullCount> regst_char{};

void fillCharTable() {
    constexpr std::string_view specials = "!#$%&()=~@*+-_/?<>";
    static_assert(specials.size() == fullCount - alphanumericCount);
    auto* out = regst_char.data();
    for (char c = 'A'; c <= 'Z'; ++c)
        *out++ = c;
    for (char c = 'a'; c <= 'z'; ++c)
        *out++ = c;
    for (char c = '0'; c <= '9'; ++c)
        *out++ = c;
    std::copy(specials.begin(), specials.end(), out);
}

namespace {

// Enough bytes that one request almost always covers the whole password: a byte is
// rejected with probability at most 16/256, so needing more than n/2 + 16 extra bytes
// is vanishingly rare for any n.
constexpr std::size_t requestSize(std::size_t missing) {
    return missing + missing / 2 + 16;
}

template <typename Fill> std::string draw(int n, bool includeSpecial, Fill&& fill) {
    if (n <= 0)
        return {};
    const unsigned max = includeSpecial ? fullCount : alphanumericCount;
    // The largest multiple of max that fits in a byte: bytes at or above it are
    // rejected so that every index keeps exactly the same probability.
    const unsigned limit = 256 / max * max;

    std::string strbuf;
    strbuf.reserve(static_cast<std::size_t>(n));
    std::array<std::uint8_t, 256> buffer;
    while (strbuf.size() < static_cast<std::size_t>(n)) {
        const std::size_t missing = static_cast<std::size_t>(n) - strbuf.size();
        const std::span<std::uint8_t> bytes(buffer.data(),
                                            std::min(requestSize(missing), buffer.size()));
        fill(bytes);
        for (const std::uint8_t b : bytes) {
            if (b >= limit)
                continue;
            strbuf.push_back(regst_char[b % max]);
            if (strbuf.size() == static_cast<std::size_t>(n))
                break;
        }
    }
    return strbuf;
}

} // namespace

std::string drawPassword(int n, bool includeSpecial) {
    return draw(n, includeSpecial, osRandomBytes);
}

std::string drawPassword(int n, bool includeSpecial, const ByteSource& source) {
    return draw(n, includeSpecial, source);
}

} // namespace tarnwick

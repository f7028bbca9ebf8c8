/*
 * Parses an integer in one pass from left to right: blanks, sign, base prefix, then digits
 * gathered in 64 bits and checked against a limit set by the sign.
 */
#include "rtl/strtoint.h"

#include <cstdint>

namespace rtl {

namespace {

int digitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Above both bases, so the caller's d >= base test rejects it.
    return 99;
}

} // namespace

std::optional<int> strToInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    const std::string_view rest = text.substr(i);
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
        base = 16;
        i += 1;
    } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
        base = 16;
        i += 2;
    }
    // No digits are left, as in "", "-" or "$".
    if (i == text.size())
        return std::nullopt;

    // "-2147483648" fits but "2147483648" does not; hexadecimal gets no wraparound, so "$FFFFFFFF"
    // is refused too.
    const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text[i]);
        if (d >= base)
            return std::nullopt;
        // Checking after every digit keeps value at or below 2^31 here, so this step cannot
        // overflow.
        value = value * base + d;
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace rtl

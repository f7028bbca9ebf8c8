// The length field's value parser against an oracle written from its rules alone:
// optional leading blanks, an optional sign, then decimal digits, or hexadecimal digits
// after "$", "x", "X", "0x" or "0X"; the value must fit in a signed 32-bit integer.
// Anything else denotes no integer, and the field then counts as its minimum, 2.

#include "rtl/strtoint.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

std::optional<long long> oracle(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.starts_with("0x") || s.starts_with("0X")) {
        base = 16;
        s.remove_prefix(2);
    } else if (!s.empty() && (s.front() == '$' || s.front() == 'x' || s.front() == 'X')) {
        base = 16;
        s.remove_prefix(1);
    }
    if (s.empty())
        return std::nullopt;
    for (const char c : s) {
        const bool dec = c >= '0' && c <= '9';
        const bool hex = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!dec && !(base == 16 && hex))
            return std::nullopt;
    }
    // Leading zeros carry no value; past 10 decimal or 8 hex significant digits the number
    // is beyond 32 bits whatever they are.
    while (s.size() > 1 && s.front() == '0')
        s.remove_prefix(1);
    if (s.size() > (base == 10 ? 10u : 8u))
        return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (ec != std::errc{} || end != s.data() + s.size())
        std::abort(); // the checks above admit only digit strings that fit
    const long long value =
        negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return value;
}

[[noreturn]] void fail(std::string_view text, const char* what, long long got, long long want) {
    std::fprintf(stderr, "text \"%.*s\": %s: got %lld, expected %lld\n",
                 static_cast<int>(text.size()), text.data(), what, got, want);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<long long> want = oracle(text);
    const std::optional<int> got = rtl::strToInt(text);
    if (got.has_value() != want.has_value())
        fail(text, "denotes an integer", got.has_value(), want.has_value());
    if (got && *got != *want)
        fail(text, "value", *got, *want);
    return 0;
}

#pragma once

#include <optional>
#include <string_view>

namespace rtl {

// Reads a signed 32-bit integer: leading blanks, an optional sign, then decimal digits or
// hexadecimal digits after "$", "x", "X", "0x" or "0X". Anything else yields nothing.
std::optional<int> strToInt(std::string_view text);

} // namespace rtl

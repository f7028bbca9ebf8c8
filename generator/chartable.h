#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace tarnwick {

inline constexpr int alphanumericCount = 62;
inline constexpr int fullCount = 80;

// The characters a password is made of; the alphanumeric alphabet is its first 62 entries,
// the full alphabet all 80.
extern std::array<char, fullCount> regst_char;

void fillCharTable();

using ByteSource = std::function<void(std::span<std::uint8_t>)>;

// A password of n characters (empty for n <= 0), each drawn uniformly and independently
// from the chosen alphabet with bytes from the OS's secure random source.
std::string drawPassword(int n, bool includeSpecial);

// The same draw with bytes taken from `source` instead.
std::string drawPassword(int n, bool includeSpecial, const ByteSource& source);

} // namespace tarnwick

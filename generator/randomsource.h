#pragma once

#include <cstdint>
#include <span>

namespace tarnwick {

// Fills the buffer from the operating system's cryptographically secure source.
// Throws std::system_error when the source is unavailable.
void osRandomBytes(std::span<std::uint8_t> out);

} // namespace tarnwick

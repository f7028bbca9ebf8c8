#pragma once

#include <cstdint>
#include <span>
#include <system_error>

namespace tarnwick {

// Fills the buffer from the operating system's cryptographically secure source.
// Throws std::system_error when the source is unavailable.
void osRandomBytes(std::span<std::uint8_t> out);

#ifdef _WIN32
// Errors numbered by NTSTATUS, as BCryptGenRandom reports them: the message gives the status
// in hex, which is how Windows documents it.
const std::error_category& ntStatusCategory();
#endif

} // namespace tarnwick

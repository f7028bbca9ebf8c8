#include "generator/randomsource.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <bcrypt.h>
#else
#include <sys/random.h>
#endif

namespace tarnwick {

#ifdef _WIN32
namespace {

class NtStatusCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "NTSTATUS"; }
    std::string message(int status) const override {
        char text[32];
        std::snprintf(text, sizeof text, "NTSTATUS 0x%08lX",
                      static_cast<unsigned long>(static_cast<std::uint32_t>(status)));
        return text;
    }
};

} // namespace

const std::error_category& ntStatusCategory() {
    static const NtStatusCategory category;
    return category;
}
#endif

void osRandomBytes(std::span<std::uint8_t> out) {
#ifdef _WIN32
    while (!out.empty()) {
        const auto chunk = static_cast<ULONG>(out.size() > 0x10000000 ? 0x10000000 : out.size());
        const NTSTATUS status =
            BCryptGenRandom(nullptr, out.data(), chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0)
            throw std::system_error(static_cast<int>(status), ntStatusCategory(),
                                    "BCryptGenRandom");
        out = out.subspan(chunk);
    }
#else
    while (!out.empty()) {
        const ssize_t got = ::getrandom(out.data(), out.size(), 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        out = out.subspan(static_cast<std::size_t>(got));
    }
#endif
}

} // namespace tarnwick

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

namespace {

// bcrypt.dll is no known DLL, which Windows always takes from the system folder: imported,
// it would be looked for in the program's folder first, where anyone who can drop a file
// (a web page into Downloads) could plant one that gives bytes of their choice.
using BCryptGenRandomFn = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG);

BCryptGenRandomFn bcryptGenRandom() {
    static const BCryptGenRandomFn fn = [] {
        const HMODULE lib = LoadLibraryExW(L"bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!lib)
            throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                    "bcrypt.dll");
        const auto f = reinterpret_cast<BCryptGenRandomFn>(
            reinterpret_cast<void*>(GetProcAddress(lib, "BCryptGenRandom")));
        if (!f)
            throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                    "BCryptGenRandom");
        return f;
    }();
    return fn;
}

} // namespace
#endif

void osRandomBytes(std::span<std::uint8_t> out) {
#ifdef _WIN32
    const BCryptGenRandomFn genRandom = bcryptGenRandom();
    while (!out.empty()) {
        const auto chunk = static_cast<ULONG>(out.size() > 0x10000000 ? 0x10000000 : out.size());
        const NTSTATUS status =
            genRandom(nullptr, out.data(), chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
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

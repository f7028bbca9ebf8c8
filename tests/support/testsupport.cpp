#include "tests/support/testsupport.h"

#include "rtl/ioerror.h"

#include <cstdint>
#include <fstream>
#include <random>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
    std::random_device rd;
    for (;;) {
        const fs::path candidate =
            fs::temp_directory_path() / ("tarnwick-test-" + std::to_string(rd()));
        if (fs::create_directory(candidate)) {
            // Readable by everybody, so that tests running as another user can enter it.
            fs::permissions(candidate, fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
            // The working directory is reported without links; compare against the same.
            path_ = fs::canonical(candidate);
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // Undo permission changes a test may have left, so that everything can be removed.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

rtl::NativeString TempDir::operator/(std::string_view name) const {
    return (path_ / fromUtf8(name)).native();
}

fs::path fromUtf8(std::string_view utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

void writeBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write fixture " + file.string());
}

std::optional<std::string> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::optional<int> openFileCount() {
#ifdef __linux__
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
#elif defined(_WIN32)
    // Every handle value the process holds, found by asking about each in turn (handles are
    // multiples of 4, the lowest free one first). Under Wine, GetProcessHandleCount stays the
    // same with a file held open, and reading the system's handle table
    // (NtQuerySystemInformation) crashes Wine's server now and then.
    // The first exception a process throws leaves handles of Wine's own, kept from then
    // on: one thrown before the first count keeps them out of every count.
    static const bool warmedUp = [] {
        try {
            throw std::runtime_error("warm-up");
        } catch (const std::runtime_error&) {
            return true;
        }
    }();
    (void)warmedUp;
    int count = 0;
    for (std::uintptr_t value = 4; value < (std::uintptr_t{1} << 14); value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    }
    return count;
#else
    return std::nullopt;
#endif
}

::testing::AssertionResult failsWith(int code, const std::function<void()>& step) {
    const std::optional<int> before = openFileCount();
    try {
        step();
        return ::testing::AssertionFailure() << "no error, expected code " << code;
    } catch (const rtl::EInOutError& e) {
        if (e.ErrorCode != code)
            return ::testing::AssertionFailure() << "code " << e.ErrorCode << ", expected " << code;
        if (std::string(e.what()) != rtl::ioErrorMessage(code))
            return ::testing::AssertionFailure() << "message \"" << e.what() << "\" for " << code;
    }
    // A step may release a file that was open before it, as a failing write does.
    const std::optional<int> after = openFileCount();
    if (before && after && *after > *before)
        return ::testing::AssertionFailure() << "open files: " << before.value_or(-1) << " before, "
                                             << after.value_or(-1) << " after";
    return ::testing::AssertionSuccess();
}

} // namespace testsupport

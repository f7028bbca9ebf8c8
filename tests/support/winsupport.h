#pragma once

// Windows-only test helpers. Paths are UTF-8 strings with backslashes, as the Windows
// branch of the core takes them; the portable helpers of testsupport.h do the work.

#include "tests/support/testsupport.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace winsupport {

using testsupport::CwdGuard;
using testsupport::failsWith;

std::wstring wide(std::string_view utf8);

// A testsupport::TempDir seen as a UTF-8 path with backslashes.
class TempFolder {
public:
    TempFolder();

    // The folder with no trailing separator.
    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + '\\' + std::string(name); }

private:
    testsupport::TempDir dir_;
    std::string path_;
};

// A handle that "another program" holds on a file while the code under test runs.
class Held {
public:
    Held(const std::string& file, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING);
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    DWORD error() const { return error_; }

private:
    HANDLE handle_;
    DWORD error_ = ERROR_SUCCESS;
};

inline void writeBytes(const std::string& file, std::string_view bytes) {
    testsupport::writeBytes(testsupport::fromUtf8(file), bytes);
}
// The whole content, or nothing when the file cannot be opened.
inline std::optional<std::string> readBytes(const std::string& file) {
    return testsupport::readBytes(testsupport::fromUtf8(file));
}
void makeFolder(const std::string& folder);
// Whether anything of that name exists: file, folder or otherwise.
bool exists(const std::string& path);

// A drive root prepared for the tests (such as "T:\"), or nothing; see 40-windows.sh.
std::optional<std::string> scratchDriveRoot();

} // namespace winsupport

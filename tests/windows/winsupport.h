#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace winsupport {

std::wstring wide(std::string_view utf8);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder as a UTF-8 path with backslashes and no trailing separator.
    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + '\\' + std::string(name); }

private:
    std::string path_;
};

// Restores the working directory on destruction.
class CwdGuard {
public:
    CwdGuard();
    ~CwdGuard();
    CwdGuard(const CwdGuard&) = delete;
    CwdGuard& operator=(const CwdGuard&) = delete;

private:
    std::wstring saved_;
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

void writeBytes(const std::string& file, std::string_view bytes);
// The whole content, or nothing when the file cannot be opened.
std::optional<std::string> readBytes(const std::string& file);
void makeFolder(const std::string& folder);
// Whether anything of that name exists: file, folder or otherwise.
bool exists(const std::string& path);

// Expects `step` to throw rtl::EInOutError with `code` and its message.
::testing::AssertionResult failsWith(int code, const std::function<void()>& step);

// A drive root prepared for the tests (such as "T:\"), or nothing; see 40-windows.sh.
std::optional<std::string> scratchDriveRoot();

} // namespace winsupport

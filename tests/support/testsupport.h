#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "rtl/paths.h"

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder, or a name inside it, as the program's code takes paths.
    rtl::NativeString str() const { return path_.native(); }
    rtl::NativeString operator/(std::string_view name) const;

private:
    std::filesystem::path path_;
};

// Restores the working directory on destruction.
class CwdGuard {
public:
    CwdGuard() : saved_(std::filesystem::current_path()) {}
    ~CwdGuard() { std::filesystem::current_path(saved_); }
    CwdGuard(const CwdGuard&) = delete;
    CwdGuard& operator=(const CwdGuard&) = delete;

private:
    std::filesystem::path saved_;
};

// A path from a UTF-8 string, whatever the platform's narrow encoding.
std::filesystem::path fromUtf8(std::string_view utf8);

void writeBytes(const std::filesystem::path& file, std::string_view bytes);
// The whole content, or nothing when the file cannot be opened.
std::optional<std::string> readBytes(const std::filesystem::path& file);

// Number of file descriptors (on Windows: handles) the process has open; nothing where
// they cannot be counted.
std::optional<int> openFileCount();

// Expects `step` to throw rtl::EInOutError with `code` and to leave no more files open
// than before it.
::testing::AssertionResult failsWith(int code, const std::function<void()>& step);

} // namespace testsupport

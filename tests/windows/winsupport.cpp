/*
 * Sets up and inspects the files, folders and handles that the Windows tests work on. Paths travel
 * as UTF-8 strings and are widened just before a system call, while file contents move as raw
 * bytes, so expectations do not depend on the text layer under test. A fixture that cannot be
 * built throws and ends the test; a refused open in Held or readBytes is reported to the caller,
 * because some tests expect it.
 */
#include "winsupport.h"

#include "rtl/ioerror.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace winsupport {

std::wstring wide(std::string_view utf8) {
    // The conversion call treats a length of 0 as an error, so an empty name would otherwise end
    // in the throw below.
    if (utf8.empty())
        return {};
    const int len = static_cast<int>(utf8.size());
    // The first call only measures. With an explicit length no terminator is counted: the two
    // bytes C3 BC give 1 unit, a four-byte character gives 2, and malformed UTF-8 gives 0.
    const int units =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), len, nullptr, 0);
    if (units <= 0)
        throw std::invalid_argument("fixture name is not UTF-8");
    std::wstring out(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), len, out.data(), units);
    return out;
}

namespace {

std::string narrow(std::wstring_view text) {
    if (text.empty())
        return {};
    const int len = static_cast<int>(text.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), len, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), len, out.data(), bytes, nullptr, nullptr);
    return out;
}

} // namespace

TempFolder::TempFolder() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD len = GetTempPathW(MAX_PATH + 1, temp);
    // On success the length excludes the terminator; a larger value is the buffer size that would
    // have been needed.
    if (len == 0 || len > MAX_PATH)
        throw std::runtime_error("no temporary folder");
    static unsigned counter = 0;
    for (;;) {
        // The process id keeps parallel runs apart, and the counter separates folders within one
        // run. A name left over from an earlier process is skipped by trying the next number.
        const std::wstring candidate = std::wstring(temp, len) + L"tarnwick-win-" +
                                       std::to_wstring(GetCurrentProcessId()) + L"-" +
                                       std::to_wstring(++counter);
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = narrow(candidate);
            return;
        }
        // Any other error would recur for every number, so retrying would never end.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("cannot create a temporary folder");
    }
}

TempFolder::~TempFolder() {
    std::error_code ec;
    const fs::path root(wide(path_));
    // Clear read-only attributes a test may have left, so that everything can be removed.
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    // Errors land in ec instead of being thrown from a destructor; what cannot be removed stays
    // behind.
    fs::remove_all(root, ec);
}

CwdGuard::CwdGuard() {
    const DWORD len = GetCurrentDirectoryW(0, nullptr);
    saved_.resize(len);
    // The first call counts the terminator, the second does not: for C:\keys they return 8 and 7,
    // so this resize drops the trailing null.
    saved_.resize(GetCurrentDirectoryW(len, saved_.data()));
}

CwdGuard::~CwdGuard() {
    SetCurrentDirectoryW(saved_.c_str());
}

Held::Held(const std::string& file, DWORD access, DWORD share, DWORD disposition)
    : handle_(CreateFileW(wide(file).c_str(), access, share, nullptr, disposition,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {
    if (handle_ == INVALID_HANDLE_VALUE)
        error_ = GetLastError();
}

Held::~Held() {
    if (ok())
        CloseHandle(handle_);
}

void writeBytes(const std::string& file, std::string_view bytes) {
    const HANDLE h = CreateFileW(wide(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot write fixture " + file);
    DWORD put = 0;
    const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
    if (!ok || put != bytes.size())
        throw std::runtime_error("cannot write fixture " + file);
}

std::optional<std::string> readBytes(const std::string& file) {
    // Sharing both read and write lets this open succeed beside another handle that writes,
    // provided that handle shares reading.
    const HANDLE h =
        CreateFileW(wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A file that cannot be opened yields nullopt, distinct from the empty string of an empty
    // file.
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string content;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0)
        content.append(buf, got);
    CloseHandle(h);
    return content;
}

void makeFolder(const std::string& folder) {
    if (!CreateDirectoryW(wide(folder).c_str(), nullptr))
        throw std::runtime_error("cannot create fixture folder " + folder);
}

bool exists(const std::string& path) {
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

::testing::AssertionResult failsWith(int code, const std::function<void()>& step) {
    try {
        step();
    } catch (const rtl::EInOutError& e) {
        // Only EInOutError is judged here; other exceptions pass through to the test.
        if (e.ErrorCode != code)
            return ::testing::AssertionFailure() << "code " << e.ErrorCode << ", expected " << code;
        if (std::string(e.what()) != rtl::ioErrorMessage(code))
            return ::testing::AssertionFailure() << "message \"" << e.what() << "\" for " << code;
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no error, expected code " << code;
}

std::optional<std::string> scratchDriveRoot() {
    const char* root = std::getenv("TARNWICK_SCRATCH_DRIVE");
    if (root == nullptr || *root == '\0')
        return std::nullopt;
    return std::string(root);
}

} // namespace winsupport

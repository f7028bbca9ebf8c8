#include "rtl/paths.h"

#include "rtl/ioerror.h"

#ifdef _WIN32
#include <windows.h>

#include <climits>
#include <optional>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>
#endif

namespace rtl {

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c & 0xC0) != 0x80)
            ++units; // a lead byte or ASCII starts a character
        if (c >= 0xF0)
            ++units; // four-byte sequences need a surrogate pair
    }
    return units;
}

namespace {

template <typename Char>
std::basic_string<Char> folderPart(std::basic_string_view<Char> path, PathStyle style) {
    using View = std::basic_string_view<Char>;
    const Char backslash = static_cast<Char>('\\');
    const Char slash = static_cast<Char>('/');
    const Char colon = static_cast<Char>(':');
    const Char windowsDelims[] = {backslash, colon};
    const View delims = style == PathStyle::Windows ? View(windowsDelims, 2) : View(&slash, 1);
    const Char delim = style == PathStyle::Windows ? backslash : slash;
    const std::size_t pos = path.find_last_of(delims);
    if (pos == View::npos)
        return {};
    std::size_t end = pos + 1;
    if (pos > 0 && path[pos] == delim && delims.find(path[pos - 1]) == View::npos)
        end = pos;
    return std::basic_string<Char>(path.substr(0, end));
}

} // namespace

std::string extractFileDir(std::string_view path, PathStyle style) {
    return folderPart(path, style);
}

#ifndef _WIN32

std::string toNative(std::string_view utf8) {
    return std::string(utf8);
}

std::string toUtf8(std::string_view text) {
    return std::string(text);
}

std::string getCurrentDir() {
    std::vector<char> buf(4096);
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

bool setCurrentDir(const std::string& dir) {
    return ::chdir(dir.c_str()) == 0;
}

bool fileExists(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

#else

namespace {

// A conversion that produced nothing from something failed; an empty result would pass for
// an empty line.
[[noreturn]] void throwConversionError() {
    throw EInOutError(ioCodeFromWinError(::GetLastError()));
}

int checkedLength(std::size_t size) {
    if (size > INT_MAX)
        throw EInOutError(ioCodeFromWinError(ERROR_ARITHMETIC_OVERFLOW));
    return static_cast<int>(size);
}

// A path from a query that fills a buffer: it returns the length written, or when the buffer
// is too small the size needed with the terminating null, or 0 on failure (nothing).
template <typename Query> std::optional<std::wstring> grownQuery(Query query) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD len = query(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (len == 0)
            return std::nullopt;
        const bool fitted = len < buffer.size();
        buffer.resize(len);
        if (fitted)
            return buffer;
    }
}

} // namespace

std::wstring toWide(std::string_view bytes, unsigned codePage) {
    if (bytes.empty())
        return {};
    const int len = checkedLength(bytes.size());
    const int units = ::MultiByteToWideChar(codePage, 0, bytes.data(), len, nullptr, 0);
    if (units <= 0)
        throwConversionError();
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    if (::MultiByteToWideChar(codePage, 0, bytes.data(), len, wide.data(), units) != units)
        throwConversionError();
    return wide;
}

std::string fromWide(std::wstring_view wide, unsigned codePage) {
    if (wide.empty())
        return {};
    const int len = checkedLength(wide.size());
    const int bytes =
        ::WideCharToMultiByte(codePage, 0, wide.data(), len, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        throwConversionError();
    std::string out(static_cast<std::size_t>(bytes), '\0');
    if (::WideCharToMultiByte(codePage, 0, wide.data(), len, out.data(), bytes, nullptr, nullptr) !=
        bytes)
        throwConversionError();
    return out;
}

std::wstring toNative(std::string_view utf8) {
    return utf8ToWide(utf8);
}

std::string toUtf8(std::wstring_view text) {
    return wideToUtf8(text);
}

std::wstring extractFileDir(std::wstring_view path, PathStyle style) {
    return folderPart(path, style);
}

std::wstring fullPathName(const std::wstring& name) {
    if (name.empty())
        return name;
    return grownQuery([&](wchar_t* buffer, DWORD size) {
               return ::GetFullPathNameW(name.c_str(), size, buffer, nullptr);
           })
        .value_or(name);
}

std::wstring getCurrentDir() {
    return grownQuery(
               [](wchar_t* buffer, DWORD size) { return ::GetCurrentDirectoryW(size, buffer); })
        .value_or(std::wstring());
}

bool setCurrentDir(const std::wstring& dir) {
    return !dir.empty() && ::SetCurrentDirectoryW(dir.c_str()) != 0;
}

bool fileExists(const std::wstring& name) {
    if (name.empty())
        return false;
    const DWORD attrs = ::GetFileAttributesW(name.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        // A file that another program holds open without any sharing still exists; ask
        // the folder listing, which needs no access to the file itself.
        if (::GetLastError() != ERROR_SHARING_VIOLATION)
            return false;
        WIN32_FIND_DATAW found;
        const HANDLE search = ::FindFirstFileW(name.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return false;
        ::FindClose(search);
        return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }
    // Folders, and links to folders, carry the directory attribute.
    if (attrs & FILE_ATTRIBUTE_DIRECTORY)
        return false;
    if ((attrs & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return true;
    // A link to a file counts when its target can be opened for reading, or when another
    // program holds the target open so that it cannot.
    const HANDLE target = ::CreateFileW(name.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (target == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(target);
    return true;
}

#endif

} // namespace rtl

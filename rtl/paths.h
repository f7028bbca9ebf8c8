#pragma once

#include <string>
#include <string_view>

namespace rtl {

enum class PathStyle { Posix, Windows };

#ifdef _WIN32
inline constexpr PathStyle nativePathStyle = PathStyle::Windows;
inline constexpr char PathDelim = '\\';
// UTF-16, as Windows names files: any name the file system holds, unpaired surrogates too.
using NativeString = std::wstring;
#else
inline constexpr PathStyle nativePathStyle = PathStyle::Posix;
inline constexpr char PathDelim = '/';
// UTF-8 bytes, as POSIX names files.
using NativeString = std::string;
#endif
using NativeChar = NativeString::value_type;
using NativeStringView = std::basic_string_view<NativeChar>;

// The longest file name that may be opened, in UTF-16 units as Windows counts them.
inline constexpr std::size_t maxPathLength = 259;

// Length of a UTF-8 string in UTF-16 units.
std::size_t utf16Length(std::string_view utf8);

// The program's own text (UTF-8) as the platform's string, and back. Best effort, for
// text such as the password and fixed names; file names stay in the platform's strings.
NativeString toNative(std::string_view utf8);
std::string toUtf8(NativeStringView text);

// The folder part of a path: everything before the last separator, which stays only
// at a root ("/", "C:\"). A file directly in a network share gives the share's path.
std::string extractFileDir(std::string_view path, PathStyle style = nativePathStyle);
#ifdef _WIN32
std::wstring extractFileDir(std::wstring_view path, PathStyle style = nativePathStyle);
#endif

// The working directory as the OS reports it; empty if it cannot be read.
NativeString getCurrentDir();

// Returns false on failure; callers that do not care may ignore it.
bool setCurrentDir(const NativeString& dir);

// True for a file that is not a folder; a link counts as what it points to.
bool fileExists(const NativeString& name);

#ifdef _WIN32
// The full path the system makes of `name`: relative to the working directory, with
// forward slashes turned into backslashes and "." and ".." resolved. A name the system
// cannot expand is returned unchanged, so that opening it reports why.
std::wstring fullPathName(const std::wstring& name);

// Conversions between UTF-16 and the bytes of a code page (CP_UTF8 for the program's own
// strings, CP_ACP for files). What does not convert is replaced, not rejected; a failure of
// the conversion itself (a code page the system lacks, a string too long) throws EInOutError.
std::wstring toWide(std::string_view bytes, unsigned codePage);
std::string fromWide(std::wstring_view wide, unsigned codePage);
inline std::wstring utf8ToWide(std::string_view utf8) {
    return toWide(utf8, 65001 /* CP_UTF8 */);
}
inline std::string wideToUtf8(std::wstring_view wide) {
    return fromWide(wide, 65001 /* CP_UTF8 */);
}
#endif

} // namespace rtl

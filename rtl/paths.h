#pragma once

#include <string>
#include <string_view>

namespace rtl {

enum class PathStyle { Posix, Windows };

#ifdef _WIN32
inline constexpr PathStyle nativePathStyle = PathStyle::Windows;
inline constexpr char PathDelim = '\\';
#else
inline constexpr PathStyle nativePathStyle = PathStyle::Posix;
inline constexpr char PathDelim = '/';
#endif

// The longest file name that may be opened, in UTF-16 units as Windows counts them.
inline constexpr std::size_t maxPathLength = 259;

// Length of a UTF-8 string in UTF-16 units.
std::size_t utf16Length(std::string_view utf8);

// The folder part of a path: everything before the last separator, which stays only
// at a root ("/", "C:\"). A file directly in a network share gives the share's path.
std::string extractFileDir(std::string_view path, PathStyle style = nativePathStyle);

// The working directory as the OS reports it; empty if it cannot be read.
std::string getCurrentDir();

// Returns false on failure; callers that do not care may ignore it.
bool setCurrentDir(const std::string& dir);

// True for a file that is not a folder; a link counts as what it points to.
bool fileExists(const std::string& name);

#ifdef _WIN32
// Conversions between UTF-16 and the bytes of a code page (CP_UTF8 for the program's own
// strings, CP_ACP for files). Best effort: what does not convert is replaced, not rejected.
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

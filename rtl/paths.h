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
// Conversions for the wide-character API. Invalid UTF-8 is replaced, not rejected.
std::wstring utf8ToWide(std::string_view utf8);
std::string wideToUtf8(std::wstring_view wide);
#endif

} // namespace rtl

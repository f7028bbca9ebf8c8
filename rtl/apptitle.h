#pragma once

#include <string>
#include <string_view>

#include "rtl/paths.h"

namespace rtl {

// The application's title as derived from its executable: the file name after the last
// separator, cut at its first period, every character after the first in lower case (by
// the characters of the UTF-8 name, with the system's case mapping on Windows).
std::string applicationTitle(std::string_view exePath, PathStyle style = nativePathStyle);

// The path the program was started by, as the system recorded it when it loaded the
// program: on Linux the name given to execve (AT_EXECFN), so a symbolic link gives its own
// name, not its target's, as Windows gives the name the program was loaded by. It may be
// relative. Empty where the system records none, or recorded an open file instead of a
// name (fexecve: "/dev/fd/3"); the caller then asks the system for the program's file.
std::string startedPath();

} // namespace rtl

#pragma once

#include <string>
#include <string_view>

#include "rtl/paths.h"

namespace rtl {

// The application's title as derived from its executable: the file name after the last
// separator, cut at its first period, every character after the first in lower case (by
// the characters of the UTF-8 name, with the system's case mapping on Windows).
std::string applicationTitle(std::string_view exePath, PathStyle style = nativePathStyle);

} // namespace rtl

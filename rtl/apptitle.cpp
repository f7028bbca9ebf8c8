#include "rtl/apptitle.h"

#include <cctype>

namespace rtl {

std::string applicationTitle(std::string_view exePath, PathStyle style) {
    const std::string_view delims = style == PathStyle::Windows ? "\\" : "/";
    const std::size_t slash = exePath.find_last_of(delims);
    std::string_view name = slash == std::string_view::npos ? exePath : exePath.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    std::string title(name);
    for (std::size_t i = 1; i < title.size(); ++i)
        title[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[i])));
    return title;
}

} // namespace rtl

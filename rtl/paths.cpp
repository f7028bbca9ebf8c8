#include "paths.h"

#ifndef _WIN32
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

std::string extractFileDir(std::string_view path, PathStyle style) {
    const std::string_view delims = style == PathStyle::Windows ? "\\:" : "/";
    const char delim = style == PathStyle::Windows ? '\\' : '/';
    const std::size_t pos = path.find_last_of(delims);
    if (pos == std::string_view::npos)
        return {};
    std::size_t end = pos + 1;
    if (pos > 0 && path[pos] == delim && delims.find(path[pos - 1]) == std::string_view::npos)
        end = pos;
    return std::string(path.substr(0, end));
}

#ifndef _WIN32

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

#endif

} // namespace rtl

#include "rtl/apptitle.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cwctype>
#include <locale.h>
#endif

#ifdef __linux__
#include <sys/auxv.h>
#endif

namespace rtl {

namespace {

#ifdef _WIN32

// Windows' own case mapping, on the name's UTF-16 form as the system holds it.
std::string lowerAfterFirst(const std::string& name) {
    std::wstring wide = utf8ToWide(name);
    if (wide.empty())
        return name;
    const std::size_t first = IS_HIGH_SURROGATE(wide[0]) && wide.size() > 1 ? 2 : 1;
    if (wide.size() > first)
        CharLowerBuffW(wide.data() + first, static_cast<DWORD>(wide.size() - first));
    return wideToUtf8(wide);
}

#else

// The length of the UTF-8 sequence that starts `s`, or 0 if none does.
std::size_t sequenceLength(std::string_view s, char32_t& cp) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    std::size_t len;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
        cp = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
        cp = lead & 0x07u;
    } else {
        return 0;
    }
    if (s.size() < len)
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i) & 0x3Fu);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Unicode's case mapping, whatever locale the process runs in: the program's strings
// are UTF-8 everywhere, and a locale with another encoding would map their bytes wrongly.
locale_t unicodeCase() {
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
        return l ? l : newlocale(LC_CTYPE_MASK, "C", locale_t{});
    }();
    return loc;
}

std::string lowerAfterFirst(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    std::string_view rest = name;
    bool first = true;
    while (!rest.empty()) {
        char32_t cp = 0;
        const std::size_t len = sequenceLength(rest, cp);
        if (len == 0) { // not UTF-8: the byte stays as it is
            out += rest.front();
            rest.remove_prefix(1);
        } else {
            if (!first)
                cp = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), unicodeCase()));
            appendUtf8(out, cp);
            rest.remove_prefix(len);
        }
        first = false;
    }
    return out;
}

#endif

#ifdef __linux__

// Whether execve's name is an open file's, given by number: fexecve passes "/dev/fd/N"
// (or "/proc/self/fd/N" where it cannot use execveat) and the kernel records that.
bool namesAnOpenFile(std::string_view path) {
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.substr(0, folder.size()) != folder)
            continue;
        const std::string_view fd = path.substr(folder.size());
        return !fd.empty() && fd.find_first_not_of("0123456789") == std::string_view::npos;
    }
    return false;
}

#endif

} // namespace

std::string startedPath() {
#ifdef __linux__
    // The kernel copies the name onto the new program's stack and leaves its address here.
    const auto* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (name && *name && !namesAnOpenFile(name))
        return name;
#endif
    return {};
}

std::string applicationTitle(std::string_view exePath, PathStyle style) {
    const std::string_view delims = style == PathStyle::Windows ? "\\" : "/";
    const std::size_t slash = exePath.find_last_of(delims);
    std::string_view name = slash == std::string_view::npos ? exePath : exePath.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    return lowerAfterFirst(std::string(name));
}

} // namespace rtl

/*
 * Checks how a folder and a program title are cut out of a path. Both functions take the path
 * style as an argument, so the Windows and the POSIX rules are tested on either platform. The
 * tables share one row type, and a failing row names its style and path.
 */
#include "rtl/apptitle.h"
#include "rtl/paths.h"

#include <gtest/gtest.h>

#include <string_view>

using rtl::PathStyle;

namespace {

struct PathCase {
    PathStyle style;
    std::string_view path;
    std::string_view expected;
};

std::string_view styleName(PathStyle style) {
    return style == PathStyle::Windows ? "windows" : "posix";
}

} // namespace

TEST(ExtractFileDir, KeepsTheSeparatorOnlyAtARoot) {
    // A root keeps its separator because "C:" alone means the drive's current folder and "" no
    // folder, while "C:\" and "/" are the roots. In Windows style a colon also ends the folder, so
    // "C:pw" gives "C:", but a forward slash does not separate.
    const PathCase cases[] = {
        {PathStyle::Posix, "/pw.txt", "/"},
        {PathStyle::Posix, "/home/ann/pw.txt", "/home/ann"},
        {PathStyle::Posix, "/home/ann/", "/home/ann"},
        {PathStyle::Posix, "keys/pw.txt", "keys"},
        {PathStyle::Posix, "pw.txt", ""},
        {PathStyle::Posix, "", ""},
        {PathStyle::Posix, "C:\\keys\\pw.txt", ""},
        {PathStyle::Windows, "C:\\pw.txt", "C:\\"},
        {PathStyle::Windows, "C:\\keys\\pw.txt", "C:\\keys"},
        {PathStyle::Windows, "D:\\secrets\\deep\\pw", "D:\\secrets\\deep"},
        {PathStyle::Windows, "\\\\server\\share\\pw.txt", "\\\\server\\share"},
        {PathStyle::Windows, "\\\\server\\share\\keys\\pw.txt", "\\\\server\\share\\keys"},
        {PathStyle::Windows, "C:pw", "C:"},
        {PathStyle::Windows, "\\pw.txt", "\\"},
        {PathStyle::Windows, "pw.txt", ""},
        {PathStyle::Windows, "/home/ann/pw.txt", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtl::extractFileDir(c.path, c.style), c.expected)
            << styleName(c.style) << " \"" << c.path << '"';
}

TEST(ApplicationTitle, IsTheFileNameUpToItsFirstPeriodInLowerCaseAfterTheFirst) {
    // The folders go first, so the period in "v1.2" does not count: "PwGen.Setup.exe" is cut to
    // "PwGen" and becomes "Pwgen". In POSIX style a backslash is part of the name, which is why
    // "a\B.exe" gives "a\b".
    const PathCase cases[] = {
        {PathStyle::Windows, "C:\\Program Files\\Tarnwick\\TARNWICK.EXE", "Tarnwick"},
        {PathStyle::Windows, "C:\\tools\\tarnwick.exe", "tarnwick"},
        {PathStyle::Windows, "C:\\v1.2\\PwGen.Setup.exe", "Pwgen"},
        {PathStyle::Windows, "C:\\tools\\noext", "noext"},
        {PathStyle::Windows, "Tarnwick.exe", "Tarnwick"},
        {PathStyle::Windows, "C:\\tools\\.hidden", ""},
        {PathStyle::Posix, "/usr/bin/tarnwick", "tarnwick"},
        {PathStyle::Posix, "/opt/v1.2/TarnWick", "Tarnwick"},
        {PathStyle::Posix, "/opt/bin/a\\B.exe", "a\\b"},
        {PathStyle::Posix, "./build/app/tarnwick", "tarnwick"},
        // Characters, not bytes: the non-ASCII letters are lowered too, the first stays.
        {PathStyle::Posix, "/opt/PASSWÖRTER.bin", "Passwörter"},
        {PathStyle::Windows, "C:\\Tools\\PASSWÖRTER.EXE", "Passwörter"},
        {PathStyle::Windows, "C:\\Tools\\ÄRGER.exe", "Ärger"},
        {PathStyle::Posix, "/usr/bin/ÉCOLE", "École"},
        {PathStyle::Windows, "D:\\ПАРОЛЬ.exe", "Пароль"},
        {PathStyle::Posix, "/opt/ΚΛΕΙΔΙ", "Κλειδι"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtl::applicationTitle(c.path, c.style), c.expected)
            << styleName(c.style) << " \"" << c.path << '"';
}

#ifndef _WIN32
TEST(ApplicationTitle, KeepsBytesThatAreNotUtf8) {
    // Neither 0xFF nor a 0xC3 without its second byte is valid UTF-8; both must survive while the
    // letters around them are lowered. The literals are split because C and D are hex digits and
    // would otherwise join the escape.
    EXPECT_EQ(rtl::applicationTitle("/opt/AB\xFF\xC3"
                                    "CD.bin",
                                    PathStyle::Posix),
              "Ab\xFF\xC3"
              "cd");
}
#endif

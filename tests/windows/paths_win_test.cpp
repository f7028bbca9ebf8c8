#include "rtl/apptitle.h"
#include "rtl/paths.h"
#include "rtl/textfile.h"

#include "tests/support/winsupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace winsupport;

TEST(WinFileExists, CountsFilesEvenWhileHeldButNeverFolders) {
    TempFolder dir;
    CwdGuard cwd;
    ASSERT_TRUE(rtl::setCurrentDir(wide(dir.path())));
    writeBytes(dir / "plain", "x");
    writeBytes(dir / "empty", "");
    writeBytes(dir / "hidden", "x");
    SetFileAttributesW(wide(dir / "hidden").c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    writeBytes(dir / "locked", "x");
    const Held locked(dir / "locked", GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_TRUE(locked.ok());
    writeBytes(dir / "written", "x");
    const Held written(dir / "written", GENERIC_WRITE, FILE_SHARE_READ);
    ASSERT_TRUE(written.ok());
    makeFolder(dir / "dirinfo");

    struct Case {
        std::string name;
        bool exists;
    };
    const Case cases[] = {
        {dir / "plain", true},     {"plain", true}, // relative to the working directory
        {dir / "empty", true},     {dir / "hidden", true},   {dir / "locked", true},
        {dir / "written", true},   {dir / "dirinfo", false}, {"dirinfo", false},
        {dir.path(), false},       {dir / "missing", false}, {dir / "nodir\\plain", false},
        {dir / "plain\\x", false}, {dir / "a<b", false},     {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtl::fileExists(wide(c.name)), c.exists) << '"' << c.name << '"';
}

TEST(WinCurrentDir, RoundTripsAnyFolderNameAndKeepsTheBackslashOnlyAtADriveRoot) {
    TempFolder dir;
    CwdGuard cwd;
    // Greek and CJK as well: the wide API holds what the ANSI code page cannot.
    const std::string folders[] = {
        dir.path(),
        dir / "Schl\xC3\xBC"
              "ssel",
        dir / "\xCE\xA9 \xE6\xBC\xA2",
    };
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder);
        if (folder != dir.path())
            makeFolder(folder);
        ASSERT_TRUE(rtl::setCurrentDir(wide(folder)));
        EXPECT_EQ(rtl::getCurrentDir(), wide(folder));
        writeBytes("here.txt", "x"); // the system uses it too
        EXPECT_EQ(readBytes(folder + "\\here.txt"), "x");
    }

    // A failed change leaves the working directory where it was.
    EXPECT_FALSE(rtl::setCurrentDir(wide(dir / "missing")));
    EXPECT_FALSE(rtl::setCurrentDir(wide(folders[2] + "\\here.txt")));
    EXPECT_FALSE(rtl::setCurrentDir(L""));
    EXPECT_EQ(rtl::getCurrentDir(), wide(folders[2]));

    const std::optional<std::string> root = scratchDriveRoot();
    if (!root)
        GTEST_SKIP() << "no scratch drive for the drive-root case";
    ASSERT_TRUE(rtl::setCurrentDir(wide(*root)));
    EXPECT_EQ(rtl::getCurrentDir(), wide(*root));
    ASSERT_TRUE(rtl::setCurrentDir(wide(root->substr(0, 2)))); // "T:" alone stays on that drive
    EXPECT_EQ(rtl::getCurrentDir(), wide(*root));
}

// Paths are split and titles derived at backslashes by default in the Windows build.
TEST(WinNativePaths, UseBackslashesByDefault) {
    const struct {
        const char* path;
        const char* dir;
    } cases[] = {
        {"C:\\pw.txt", "C:\\"},
        {"C:\\keys\\pw.txt", "C:\\keys"},
        {"\\\\server\\share\\pw.txt", "\\\\server\\share"},
        {"\\\\server\\share\\keys\\pw.txt", "\\\\server\\share\\keys"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtl::extractFileDir(c.path), c.dir) << c.path;

    wchar_t module[MAX_PATH];
    const DWORD len = GetModuleFileNameW(nullptr, module, MAX_PATH);
    ASSERT_GT(len, 0u);
    ASSERT_LT(len, static_cast<DWORD>(MAX_PATH));
    EXPECT_EQ(rtl::applicationTitle(rtl::wideToUtf8({module, len})), "windows_tests");
}

// The full path the system makes of a name the save dialog accepts: forward slashes become
// backslashes, "." and ".." go, a relative name starts at the working directory, and every
// UTF-16 unit stays.
TEST(WinFullPathName, GivesTheNameTheFileSystemUses) {
    TempFolder dir;
    CwdGuard cwd;
    ASSERT_TRUE(rtl::setCurrentDir(wide(dir.path())));
    const std::wstring here = wide(dir.path());
    const struct {
        std::wstring name;
        std::wstring full;
    } cases[] = {
        {L"T:/keys/pw.txt", L"T:\\keys\\pw.txt"},
        {L"C:\\keys\\.\\old\\..\\pw.txt", L"C:\\keys\\pw.txt"},
        {L"\\\\server\\share/keys/pw", L"\\\\server\\share\\keys\\pw"},
        {L"pw.txt", here + L"\\pw.txt"},
        {L"sub/pw.txt", here + L"\\sub\\pw.txt"},
        {L"C:\\keys\\pw\xD800.txt", L"C:\\keys\\pw\xD800.txt"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtl::fullPathName(c.name), c.full) << rtl::wideToUtf8(c.name);
}

// A conversion the system refuses is an I/O error, never an empty line; what a code page
// cannot hold is replaced, not refused.
TEST(WinCodePage, AFailedConversionIsAnErrorNotAnEmptyLine) {
    constexpr unsigned missingCodePage = 12345;
    EXPECT_TRUE(
        failsWith(ERROR_INVALID_PARAMETER, [] { rtl::fromWide(L"C:\\keys", missingCodePage); }));
    EXPECT_TRUE(
        failsWith(ERROR_INVALID_PARAMETER, [] { rtl::toWide("C:\\keys", missingCodePage); }));
    EXPECT_EQ(rtl::fromWide(L"", missingCodePage), "");
    EXPECT_EQ(rtl::toLocal8Bit(L"a\xD800z"), "a?z");
}

// The windows stage runs these tests once more under a double-byte ANSI code page; this makes
// sure that the run really has the code page it asked Wine for.
TEST(WinCodePage, IsTheOneTheRunAskedFor) {
    const char* wanted = std::getenv("TARNWICK_EXPECT_ACP");
    if (wanted == nullptr || *wanted == '\0')
        GTEST_SKIP() << "no code page asked for; this is " << GetACP();
    EXPECT_EQ(std::to_string(GetACP()), wanted);
}

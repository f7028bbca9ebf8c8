#include "rtl/apptitle.h"
#include "rtl/paths.h"

#include "tests/support/winsupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace winsupport;

TEST(WinFileExists, CountsFilesEvenWhileHeldButNeverFolders) {
    TempFolder dir;
    CwdGuard cwd;
    ASSERT_TRUE(rtl::setCurrentDir(dir.path()));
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
        EXPECT_EQ(rtl::fileExists(c.name), c.exists) << '"' << c.name << '"';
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
        ASSERT_TRUE(rtl::setCurrentDir(folder));
        EXPECT_EQ(rtl::getCurrentDir(), folder);
        writeBytes("here.txt", "x"); // the system uses it too
        EXPECT_EQ(readBytes(folder + "\\here.txt"), "x");
    }

    // A failed change leaves the working directory where it was.
    EXPECT_FALSE(rtl::setCurrentDir(dir / "missing"));
    EXPECT_FALSE(rtl::setCurrentDir(folders[2] + "\\here.txt"));
    EXPECT_FALSE(rtl::setCurrentDir(""));
    EXPECT_EQ(rtl::getCurrentDir(), folders[2]);

    const std::optional<std::string> root = scratchDriveRoot();
    if (!root)
        GTEST_SKIP() << "no scratch drive for the drive-root case";
    ASSERT_TRUE(rtl::setCurrentDir(*root));
    EXPECT_EQ(rtl::getCurrentDir(), *root);
    ASSERT_TRUE(rtl::setCurrentDir(root->substr(0, 2))); // "T:" alone stays on that drive
    EXPECT_EQ(rtl::getCurrentDir(), *root);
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

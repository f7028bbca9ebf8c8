#include "rtl/ioerror.h"
#include "rtl/paths.h"
#include "storage/savefolder.h"
#include "storage/savepassword.h"

#include "tests/support/fakedialog.h"
#include "tests/support/winsupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace winsupport;

namespace {

// A start-up folder: the working directory while the test runs, as at a program start.
class WinSaveFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rtl::setCurrentDir(wide(startup.path())));
        tarnwick::FileDum.clear();
    }

    // Start-up as the program does it, and what it remembered (as UTF-8).
    std::string load() {
        tarnwick::loadSaveFolder();
        return rtl::wideToUtf8(tarnwick::dirinfo);
    }

    static void saveTo(const std::string& file) { saveTo(wide(file)); }
    static void saveTo(const std::wstring& file) { testsupport::FakeDialog{"Pw#1", file}.save(); }

    TempFolder startup;
    TempFolder elsewhere;
    CwdGuard cwd; // restored first: a folder in use as working directory cannot be removed
};

} // namespace

TEST_F(WinSaveFolderTest, LoadReadsTheFirstLineThroughTheAnsiCodePage) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string folder;
    };
    std::vector<Case> cases = {
        {"CR LF", "D:\\keys\r\nC:\\other\r\n", "D:\\keys"},
        {"LF alone", "D:\\keys\nC:\\other", "D:\\keys"},
        {"no line end", "\\\\server\\share", "\\\\server\\share"},
        {"Ctrl-Z cuts the line", "D:\\ke\x1ays\r\n", "D:\\ke"},
        {"empty first line", "\r\nD:\\keys\r\n", ""},
        {"empty file", "", ""},
    };
    // Fixtures in the bytes of a single-byte and of a double-byte code page.
    const UINT codePage = GetACP();
    if (codePage == 1252) {
        cases.push_back({"code page letter", "D:\\Schl\xFCssel\r\n", "D:\\Schl\xC3\xBCssel"});
        // The UTF-8 mark is three code page characters that become part of the path.
        cases.push_back({"UTF-8 byte-order mark",
                         "\xEF\xBB\xBF"
                         "D:\\keys\r\n",
                         "\xC3\xAF\xC2\xBB\xC2\xBF"
                         "D:\\keys"});
    } else if (codePage == 932) {
        cases.push_back({"two-byte character", "D:\\\x8C\xAE\r\n", "D:\\\xE9\x8D\xB5"});
        // The second byte of this character is the byte of a backslash.
        cases.push_back({"second byte 0x5C", "D:\\\x95\x5C\\keys\r\n", "D:\\\xE8\xA1\xA8\\keys"});
        // The mark's bytes are no character here; the system reads them as its fallbacks.
        cases.push_back({"UTF-8 byte-order mark",
                         "\xEF\xBB\xBF"
                         "D:\\keys\r\n",
                         "\xE3\x83\xBB\xEF\xBD\xBF"
                         "D:\\keys"});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(startup / "dirinfo", c.bytes);
        EXPECT_EQ(load(), c.folder);
        EXPECT_EQ(tarnwick::dirinfo0, wide(startup.path()));
        EXPECT_EQ(tarnwick::initialSaveFolder(),
                  wide(c.folder.empty() ? startup.path() : c.folder));
    }
    if (codePage != 1252 && codePage != 932)
        GTEST_SKIP() << "ASCII only: no fixtures for code page " << codePage;
}

TEST_F(WinSaveFolderTest, LoadIgnoresAFolderNamedDirinfoAndAFileItCannotOpen) {
    makeFolder(startup / "dirinfo");
    EXPECT_EQ(load(), "");
    RemoveDirectoryW(wide(startup / "dirinfo").c_str());

    writeBytes(startup / "dirinfo", "D:\\keys\r\n");
    const Held locked(startup / "dirinfo", GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_TRUE(locked.ok());
    EXPECT_EQ(load(), "");
    EXPECT_FALSE(tarnwick::txt.isOpen());
}

// The folder line is written in the code page to the start-up folder, and the next start-up
// reads the same folder back.
TEST_F(WinSaveFolderTest, StoreRemembersTheFolderForTheNextRun) {
    struct Case {
        const char* what;
        std::string file;
        std::string folder;
        std::string line; // as bytes in the file
        bool folderExists;
    };
    std::vector<Case> cases = {
        {"nested folder", elsewhere / "keys\\pw.txt", elsewhere / "keys", elsewhere / "keys", true},
        // Unreachable: the working directory cannot move there, which is no failure.
        {"network share", "\\\\tarnwick-nohost\\share\\pw.txt", "\\\\tarnwick-nohost\\share",
         "\\\\tarnwick-nohost\\share", false},
    };
    // Folder names in a single-byte and in a double-byte code page.
    const UINT codePage = GetACP();
    if (codePage == 1252) {
        cases.push_back({"code page letter", elsewhere / "Schl\xC3\xBCssel\\pw",
                         elsewhere / "Schl\xC3\xBCssel", elsewhere / "Schl\xFCssel", true});
    } else if (codePage == 932) {
        cases.push_back({"two-byte character", elsewhere / "\xE9\x8D\xB5\\pw",
                         elsewhere / "\xE9\x8D\xB5", elsewhere / "\x8C\xAE", true});
        // Its second byte is that of a backslash, which must not split the name in the file.
        cases.push_back({"second byte 0x5C", elsewhere / "\xE8\xA1\xA8\\pw",
                         elsewhere / "\xE8\xA1\xA8", elsewhere / "\x95\x5C", true});
    }
    for (const auto& c : cases) {
        if (c.folderExists)
            makeFolder(c.folder);
    }
    load();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tarnwick::storeSaveFolder(wide(c.file));
        EXPECT_EQ(tarnwick::dirinfo, wide(c.folder));
        EXPECT_EQ(readBytes(startup / "dirinfo"), c.line + "\r\n");
        if (c.folderExists) {
            EXPECT_EQ(rtl::getCurrentDir(), wide(c.folder));
        }
        // The next run starts in the start-up folder again.
        ASSERT_TRUE(rtl::setCurrentDir(wide(startup.path())));
        EXPECT_EQ(load(), c.folder);
    }
    if (codePage != 1252 && codePage != 932)
        GTEST_SKIP() << "ASCII only: no fixtures for code page " << codePage;
}

// At a drive root the start-up folder keeps its backslash, and the remembered-folder file's
// name gets two in a row, which the system accepts.
TEST_F(WinSaveFolderTest, WorksWithTheStartupFolderAtADriveRoot) {
    const std::optional<std::string> root = scratchDriveRoot();
    if (!root)
        GTEST_SKIP() << "no scratch drive for the drive-root case";
    ASSERT_TRUE(rtl::setCurrentDir(wide(*root)));
    DeleteFileW(wide(*root + "dirinfo").c_str());
    EXPECT_EQ(load(), "");
    EXPECT_EQ(tarnwick::dirinfo0, wide(*root));

    saveTo(*root + "pw.txt");
    EXPECT_EQ(tarnwick::dirinfo, wide(*root));
    EXPECT_EQ(readBytes(*root + "dirinfo"), *root + "\r\n");
    EXPECT_EQ(readBytes(*root + "pw.txt"), "Pw#1\r\n");
    EXPECT_EQ(load(), *root);
    DeleteFileW(wide(*root + "dirinfo").c_str());
    DeleteFileW(wide(*root + "pw.txt").c_str());
}

// A save stops at the first file that fails; what was written before stays.
TEST_F(WinSaveFolderTest, SaveFailuresStopAtTheFirstFileThatCannotBeWritten) {
    struct Case {
        const char* what;
        const char* blocked; // "dirinfo" in the start-up folder, or the password file
        bool asFolder;       // a folder of that name, else a file another program reads
        int code;
    };
    const Case cases[] = {
        {"folder named dirinfo", "dirinfo", true, rtl::ioAccessDenied},
        {"remembered-folder file in use", "dirinfo", false, rtl::ioSharingViolation},
        {"password file in use", "pw.txt", false, rtl::ioSharingViolation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder start;
        TempFolder target;
        ASSERT_TRUE(rtl::setCurrentDir(wide(start.path())));
        load();
        const bool blocksDirinfo = std::string(c.blocked) == "dirinfo";
        const std::string blocked = blocksDirinfo ? start / c.blocked : target / c.blocked;
        std::optional<Held> reader;
        if (c.asFolder) {
            makeFolder(blocked);
        } else {
            writeBytes(blocked, "old\r\n");
            reader.emplace(blocked, GENERIC_READ, FILE_SHARE_READ);
            ASSERT_TRUE(reader->ok());
        }

        const std::string file = target / "pw.txt";
        EXPECT_TRUE(failsWith(c.code, [&] { saveTo(file); }));
        EXPECT_FALSE(tarnwick::txt.isOpen());
        EXPECT_EQ(tarnwick::FileDum, wide(file));
        EXPECT_EQ(tarnwick::dirinfo, wide(target.path()));
        if (blocksDirinfo) {
            EXPECT_FALSE(exists(file)) << "no password file after the folder failed";
        } else {
            EXPECT_EQ(readBytes(start / "dirinfo"), target.path() + "\r\n");
            EXPECT_EQ(readBytes(file), "old\r\n");
        }
        if (!c.asFolder) {
            EXPECT_EQ(readBytes(blocked), "old\r\n");
        }
        reader.reset();
        // Once the other program lets go, the same save goes through.
        if (!c.asFolder) {
            saveTo(file);
            EXPECT_EQ(readBytes(file), "Pw#1\r\n");
        }
        ASSERT_TRUE(rtl::setCurrentDir(wide(startup.path()))); // so that the folders can go
    }
}

// The save dialog accepts forward slashes. Through rtl::fullPathName, as the program passes the
// dialog's answer, the file named is the one written and its folder is remembered correctly.
TEST_F(WinSaveFolderTest, ANameWithForwardSlashesRemembersItsRealFolder) {
    struct Case {
        std::string typed;
        std::string file;
        std::string folder;
    };
    std::string slashed = startup.path();
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    std::vector<Case> cases = {
        {slashed + "/pw.txt", startup / "pw.txt", startup.path()},
        {slashed + "/./sub/../pw2.txt", startup / "pw2.txt", startup.path()},
    };
    const std::optional<std::string> root = scratchDriveRoot();
    if (root) {
        CreateDirectoryW(wide(*root + "keys").c_str(), nullptr);
        cases.push_back(
            {root->substr(0, 2) + "/keys/pw.txt", *root + "keys\\pw.txt", *root + "keys"});
    }
    load();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        saveTo(rtl::fullPathName(wide(c.typed)));
        EXPECT_EQ(tarnwick::FileDum, wide(c.file));
        EXPECT_EQ(tarnwick::dirinfo, wide(c.folder));
        EXPECT_EQ(readBytes(startup / "dirinfo"), c.folder + "\r\n");
        EXPECT_EQ(readBytes(c.file), "Pw#1\r\n");
    }
    ASSERT_TRUE(rtl::setCurrentDir(wide(startup.path())));
    if (root) {
        DeleteFileW(wide(*root + "keys\\pw.txt").c_str());
        RemoveDirectoryW(wide(*root + "keys").c_str());
    }
    if (!root)
        GTEST_SKIP() << "no scratch drive for the drive case";
}

// Names reach the file system exactly as the dialog gives them, in UTF-16: a character outside
// the basic plane, and an unpaired surrogate, which NTFS allows in names.
TEST_F(WinSaveFolderTest, NamesKeepEveryUtf16Unit) {
    load();
    const std::wstring keyFolder = wide(elsewhere.path()) + L"\\\U0001F511 keys";
    ASSERT_TRUE(CreateDirectoryW(keyFolder.c_str(), nullptr));
    saveTo(keyFolder + L"\\pw.txt");
    EXPECT_EQ(tarnwick::FileDum, keyFolder + L"\\pw.txt");
    EXPECT_EQ(tarnwick::dirinfo, keyFolder);
    EXPECT_EQ(rtl::getCurrentDir(), keyFolder);
    EXPECT_EQ(readBytes(rtl::wideToUtf8(keyFolder) + "\\pw.txt"), "Pw#1\r\n");

    // The folder does not exist (Wine cannot make one of such a name), so the save stops at the
    // password file; the names kept in memory show whether a unit was changed on the way.
    const std::wstring lone = wide(elsewhere.path()) + L"\\a\xD800z";
    const std::wstring file = lone + L"\\pw\xDC00.txt";
    EXPECT_TRUE(failsWith(rtl::ioPathNotFound, [&] { saveTo(file); }));
    EXPECT_EQ(tarnwick::FileDum, file);
    EXPECT_EQ(tarnwick::dirinfo, lone);
    EXPECT_EQ(tarnwick::initialSaveFolder(), lone);
    EXPECT_FALSE(tarnwick::txt.isOpen());
    ASSERT_TRUE(rtl::setCurrentDir(wide(startup.path())));
}

#include "rtl/ioerror.h"
#include "rtl/paths.h"
#include "storage/savefolder.h"
#include "storage/savepassword.h"

#include "tests/support/fakedialog.h"
#include "tests/support/winsupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace winsupport;

namespace {

// A start-up folder: the working directory while the test runs, as at a program start.
class WinSaveFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rtl::setCurrentDir(startup.path()));
        tarnwick::FileDum.clear();
    }

    // Start-up as the program does it, and what it remembered.
    std::string load() {
        tarnwick::loadSaveFolder();
        return tarnwick::dirinfo;
    }

    static void saveTo(const std::string& file) { testsupport::FakeDialog{"Pw#1", file}.save(); }

    TempFolder startup;
    TempFolder elsewhere;
    CwdGuard cwd; // restored first: a folder in use as working directory cannot be removed
};

} // namespace

TEST_F(WinSaveFolderTest, LoadReadsTheFirstLineThroughTheAnsiCodePage) {
    if (GetACP() != 1252)
        GTEST_SKIP() << "the fixtures are bytes of code page 1252, this is " << GetACP();
    struct Case {
        const char* what;
        std::string bytes;
        std::string folder;
    };
    const Case cases[] = {
        {"CR LF", "D:\\keys\r\nC:\\other\r\n", "D:\\keys"},
        {"LF alone", "D:\\keys\nC:\\other", "D:\\keys"},
        {"no line end", "\\\\server\\share", "\\\\server\\share"},
        {"Ctrl-Z cuts the line", "D:\\ke\x1ays\r\n", "D:\\ke"},
        {"empty first line", "\r\nD:\\keys\r\n", ""},
        {"empty file", "", ""},
        {"code page letter", "D:\\Schl\xFCssel\r\n", "D:\\Schl\xC3\xBCssel"},
        // The UTF-8 mark is three code page characters that become part of the path.
        {"UTF-8 byte-order mark",
         "\xEF\xBB\xBF"
         "D:\\keys\r\n",
         "\xC3\xAF\xC2\xBB\xC2\xBF"
         "D:\\keys"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(startup / "dirinfo", c.bytes);
        EXPECT_EQ(load(), c.folder);
        EXPECT_EQ(tarnwick::dirinfo0, startup.path());
        EXPECT_EQ(tarnwick::initialSaveFolder(), c.folder.empty() ? startup.path() : c.folder);
    }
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
    if (GetACP() != 1252)
        GTEST_SKIP() << "the expected bytes are those of code page 1252, this is " << GetACP();
    makeFolder(elsewhere / "keys");
    makeFolder(elsewhere / "Schl\xC3\xBCssel");
    struct Case {
        const char* what;
        std::string file;
        std::string folder;
        std::string line; // as bytes in the file
        bool folderExists;
    };
    const Case cases[] = {
        {"nested folder", elsewhere / "keys\\pw.txt", elsewhere / "keys", elsewhere / "keys", true},
        {"code page letter", elsewhere / "Schl\xC3\xBCssel\\pw", elsewhere / "Schl\xC3\xBCssel",
         elsewhere / "Schl\xFCssel", true},
        // Unreachable: the working directory cannot move there, which is no failure.
        {"network share", "\\\\tarnwick-nohost\\share\\pw.txt", "\\\\tarnwick-nohost\\share",
         "\\\\tarnwick-nohost\\share", false},
    };
    load();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tarnwick::storeSaveFolder(c.file);
        EXPECT_EQ(tarnwick::dirinfo, c.folder);
        EXPECT_EQ(readBytes(startup / "dirinfo"), c.line + "\r\n");
        if (c.folderExists) {
            EXPECT_EQ(rtl::getCurrentDir(), c.folder);
        }
        // The next run starts in the start-up folder again.
        ASSERT_TRUE(rtl::setCurrentDir(startup.path()));
        EXPECT_EQ(load(), c.folder);
    }
}

// At a drive root the start-up folder keeps its backslash, and the remembered-folder file's
// name gets two in a row, which the system accepts.
TEST_F(WinSaveFolderTest, WorksWithTheStartupFolderAtADriveRoot) {
    const std::optional<std::string> root = scratchDriveRoot();
    if (!root)
        GTEST_SKIP() << "no scratch drive for the drive-root case";
    ASSERT_TRUE(rtl::setCurrentDir(*root));
    DeleteFileW(wide(*root + "dirinfo").c_str());
    EXPECT_EQ(load(), "");
    EXPECT_EQ(tarnwick::dirinfo0, *root);

    saveTo(*root + "pw.txt");
    EXPECT_EQ(tarnwick::dirinfo, *root);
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
        ASSERT_TRUE(rtl::setCurrentDir(start.path()));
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
        EXPECT_EQ(tarnwick::FileDum, file);
        EXPECT_EQ(tarnwick::dirinfo, target.path());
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
        ASSERT_TRUE(rtl::setCurrentDir(startup.path())); // so that the folders can go
    }
}

// Faults of the operating system: a full disk, no descriptors left, a read-only file
// system, another user's files.
#include "rtl/ioerror.h"
#include "rtl/textfile.h"

#include "tests/support/posixsupport.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

class TextFileFaults : public ::testing::Test {
protected:
    TempDir dir;
    rtl::TextFile file;
};

} // namespace

TEST_F(TextFileFaults, FullDiskFailsTheWriteAndReleasesTheFile) {
    file.assign("/dev/full");
    EXPECT_TRUE(failsWith(rtl::ioDiskFullOs, [&] {
        file.rewrite();
        file.writeLine("Pw1#x");
    }));
    EXPECT_FALSE(file.isOpen());

    // The same handle opens the next file at once.
    file.assign(dir / "next");
    file.rewrite();
    file.writeLine("ok");
    file.close();
    EXPECT_EQ(readBytes(dir / "next"), "ok\r\n");
}

// A named pipe that nobody reads fails at once instead of holding the program.
TEST_F(TextFileFaults, PipeWithoutReaderFailsWithoutWaiting) {
    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    file.assign(pipe);
    EXPECT_TRUE(failsWith(rtl::ioNotReady, [&] { file.rewrite(); }));
    EXPECT_FALSE(file.isOpen());
}

TEST_F(TextFileFaults, NoDescriptorLeftIsTooManyOpenFiles) {
    writeBytes(dir / "there", "x\r\n");
    for (const bool write : {false, true}) {
        SCOPED_TRACE(write ? "writing" : "reading");
        const int result = runInChild([] { return true; },
                                      [&] {
                                          return ioCodeWithoutDescriptors([&] {
                                              file.assign(write ? dir / "new" : dir / "there");
                                              write ? file.rewrite() : file.reset();
                                          });
                                      });
        ASSERT_NE(result, childSkipped) << "cannot lower the descriptor limit";
        EXPECT_EQ(result, rtl::ioTooManyOpenFiles);
        EXPECT_FALSE(fs::exists(dir.path() / "new"));
    }
}

// Writing where the process may not write: the folder is read-only to it, either as a
// read-only file system or through permissions as an ordinary user.
TEST_F(TextFileFaults, WritingWhereNotAllowedIsAccessDenied) {
    writeBytes(dir / "existing", "old\r\n");
    int tried = 0;
    for (const auto& way : readOnlyWays) {
        SCOPED_TRACE(way.what);
        for (const char* name : {"existing", "new"}) {
            SCOPED_TRACE(name);
            const int result = runWithReadOnlyFolder(way, dir.str(), [&] {
                file.assign(dir / name);
                return ioCodeOf([&] { file.rewrite(); });
            });
            if (result == childSkipped) {
                std::cout << way.what << ": not available here\n";
                break;
            }
            ++tried;
            EXPECT_EQ(result, rtl::ioAccessDenied);
        }
        EXPECT_EQ(readBytes(dir / "existing"), "old\r\n");
        EXPECT_FALSE(fs::exists(dir.path() / "new"));
    }
    if (tried == 0)
        GTEST_SKIP() << "no way to make a folder read-only here";
}

TEST_F(TextFileFaults, ReadingAnotherUsersPrivateFileIsAccessDenied) {
    writeBytes(dir / "private", "secret\r\n");
    ::chmod((dir / "private").c_str(), 0600);
    const int result = runInChild(
        [&] {
            return ::getuid() == 0 ? dropPrivileges() : ::chmod((dir / "private").c_str(), 0) == 0;
        },
        [&] {
            file.assign(dir / "private");
            return ioCodeOf([&] { file.reset(); });
        });
    if (result == childSkipped)
        GTEST_SKIP() << "cannot become an unprivileged user";
    EXPECT_EQ(result, rtl::ioAccessDenied);
}

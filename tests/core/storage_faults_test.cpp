// The remembered folder and the save command under faults made with POSIX means: links,
// permissions, other users, read-only mounts and a full device.
#include "rtl/ioerror.h"
#include "storage/savefolder.h"
#include "storage/savepassword.h"

#include "tests/support/posixsupport.h"
#include "tests/support/storagefixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

using SaveFolderFaults = StorageTest;
using SavePasswordFaults = SavePassword;

// Gives the permission bits without the file type. The struct starts zeroed, so a failed stat
// gives 0, which matches neither 0600 nor 0644 below.
mode_t modeOf(const std::string& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST_F(SaveFolderFaults, LoadFollowsLinksToFilesOnly) {
    writeBytes(out / "target", "/keys\r\n");
    struct Case {
        const char* what;
        fs::path target;
        std::string folder;
    };
    const Case cases[] = {
        {"link to a file", out.path() / "target", "/keys"},
        {"link to a folder", out.path(), ""},
        {"dangling link", out.path() / "missing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the link itself and not what it points to, so the target file lasts for the
        // whole loop. A new link cannot be made while the name is taken.
        fs::remove(dirinfoFile());
        fs::create_symlink(c.target, dirinfoFile());
        tarnwick::loadSaveFolder();
        EXPECT_EQ(tarnwick::dirinfo0, start.str());
        EXPECT_EQ(tarnwick::dirinfo, c.folder);
    }
}

// Start-up goes on with no remembered folder when the file cannot be read.
TEST_F(SaveFolderFaults, LoadTreatsAnUnreadableFileAsNone) {
    writeBytes(dirinfoFile(), "/keys\r\n");
    ::chmod(dirinfoFile().c_str(), 0);
    // Mode 0 does not stop root from reading, so the load runs in a child that has first given up
    // its privileges.
    const int result = runInChild(dropPrivileges, [&] {
        const auto before = openFileCount();
        tarnwick::loadSaveFolder();
        // What the child loads does not reach this process, so the child judges it and hands back
        // one code. An equal descriptor count shows that the failed open left nothing open.
        const bool started = tarnwick::dirinfo0 == start.str() && tarnwick::dirinfo.empty() &&
                             !tarnwick::txt.isOpen() && openFileCount() == before;
        return started ? childNoError : childWrongState;
    });
    if (result == childSkipped)
        GTEST_SKIP() << "cannot become an unprivileged user";
    EXPECT_EQ(result, childNoError);
}

TEST_F(SavePasswordFaults, FullDiskFailsAfterDirinfoNamesTheFolder) {
    // /dev/full can be opened but refuses written data for lack of space. By then dirinfo already
    // names /dev and the working directory has moved there.
    expectSaveFails("/dev/full", rtl::ioDiskFullOs);
    EXPECT_EQ(tarnwick::dirinfo, "/dev");
    EXPECT_EQ(readBytes(dirinfoFile()), "/dev\r\n");
    EXPECT_EQ(fs::current_path(), fs::path("/dev"));
    expectNextSaveWorks();
}

TEST_F(SavePasswordFaults, AReadOnlyStartUpFolderStopsBeforeThePasswordFile) {
    // The password's folder stays writable for everybody, so that a password file
    // written in spite of the failure would show.
    fs::permissions(out.path(), fs::perms::all);
    int tried = 0;
    for (const auto& way : readOnlyWays) {
        SCOPED_TRACE(way.what);
        const int result = runWithReadOnlyFolder(way, start.str(), [&] {
            FakeDialog dialog{"Pw1#x", out / "pw.txt"};
            const int code = ioCodeOf([&] { dialog.save(); });
            // An existing password file replaces the save's own code, so it shows even when the
            // save failed as expected.
            return fs::exists(out.path() / "pw.txt") ? childWrongState : code;
        });
        if (result == childSkipped) {
            std::cout << way.what << ": not available here\n";
            continue;
        }
        ++tried;
        EXPECT_EQ(result, rtl::ioAccessDenied);
        EXPECT_FALSE(fs::exists(dirinfoFile()));
    }
    if (tried == 0)
        GTEST_SKIP() << "no way to make a folder read-only here";
    expectNextSaveWorks();
}

TEST_F(SavePasswordFaults, ANewPasswordFileIsPrivateAndAnOldOneKeepsItsMode) {
    FakeDialog dialog{"Pw1#x", out / "new.txt"};
    dialog.save();
    EXPECT_EQ(modeOf(out / "new.txt"), 0600u);

    writeBytes(out / "old.txt", "earlier\r\n");
    ::chmod((out / "old.txt").c_str(), 0644);
    // The mode given at opening applies only to a file being created, so replacing the content of
    // this one leaves 0644 in place.
    dialog.answer = out / "old.txt";
    dialog.save();
    EXPECT_EQ(readBytes(out / "old.txt"), "Pw1#x\r\n");
    EXPECT_EQ(modeOf(out / "old.txt"), 0644u);
}

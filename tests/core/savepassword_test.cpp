#include "rtl/ioerror.h"
#include "rtl/paths.h"
#include "storage/savefolder.h"
#include "storage/savepassword.h"

#include "tests/support/storagefixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::readBytes;
using testsupport::writeBytes;

TEST_F(SavePassword, NothingToSaveShowsNoDialog) {
    FakeDialog dialog{"", out / "pw.txt"};
    dialog.save();
    EXPECT_TRUE(dialog.openedIn.empty());
    EXPECT_TRUE(filesIn(start).empty());
    EXPECT_TRUE(filesIn(out).empty());
    EXPECT_TRUE(tarnwick::FileDum.empty());
}

TEST_F(SavePassword, CancelChangesNothing) {
    writeBytes(dirinfoFile(), line(out.str()));
    tarnwick::loadSaveFolder();
    tarnwick::FileDum = out / "earlier.txt";

    FakeDialog dialog{"Pw1#x", std::nullopt};
    dialog.save();
    EXPECT_EQ(dialog.openedIn, std::vector<rtl::NativeString>{out.str()});
    EXPECT_EQ(tarnwick::FileDum, out / "earlier.txt");
    EXPECT_EQ(tarnwick::dirinfo, out.str());
    EXPECT_EQ(readBytes(dirinfoFile()), line(out.str()));
    EXPECT_EQ(fs::current_path(), start.path());
    EXPECT_TRUE(filesIn(out).empty());
}

TEST_F(SavePassword, WritesThePasswordLineAndRemembersItsFolder) {
    FakeDialog dialog{"aB3$~<>", out / "mail"};
    dialog.save();
    EXPECT_EQ(dialog.openedIn, std::vector<rtl::NativeString>{start.str()});
    EXPECT_EQ(readBytes(out / "mail"), "aB3$~<>\r\n");
    EXPECT_EQ(filesIn(out), std::vector<std::string>{"mail"}); // no extension added
    EXPECT_EQ(readBytes(dirinfoFile()), line(out.str()));
    EXPECT_EQ(tarnwick::FileDum, out / "mail");
    EXPECT_EQ(tarnwick::dirinfo, out.str());

    // The next save opens in that folder and replaces an existing file without asking.
    writeBytes(out / "old.txt", "a longer earlier content\r\nsecond line\r\n");
    dialog.password = "zz";
    dialog.answer = out / "old.txt";
    dialog.save();
    EXPECT_EQ(dialog.openedIn.back(), out.str());
    EXPECT_EQ(readBytes(out / "old.txt"), "zz\r\n");
    EXPECT_EQ(readBytes(out / "mail"), "aB3$~<>\r\n");
}

// The remembered-folder file is written first: saving a password into it leaves the
// password there, and the next run takes that line as its folder.
TEST_F(SavePassword, APasswordSavedIntoDirinfoItselfWins) {
    FakeDialog dialog{"Pw1#x", dirinfoFile()};
    dialog.save();
    EXPECT_EQ(readBytes(dirinfoFile()), "Pw1#x\r\n");
    EXPECT_EQ(tarnwick::dirinfo, start.str());

    fs::current_path(start.path());
    resetState();
    tarnwick::loadSaveFolder();
    EXPECT_EQ(tarnwick::dirinfo, rtl::toNative("Pw1#x"));
}

TEST_F(SavePassword, AFolderNamedDirinfoStopsEverySaveBeforeThePasswordFile) {
    fs::create_directory(dirinfoFile());
    expectSaveFails(out / "pw.txt", rtl::ioAccessDenied);
    EXPECT_EQ(tarnwick::dirinfo, out.str());
    expectSaveFails(out / "pw.txt", rtl::ioAccessDenied);
    EXPECT_TRUE(filesIn(out).empty());
    EXPECT_TRUE(fs::is_directory(dirinfoFile()));

    fs::remove(dirinfoFile());
    expectNextSaveWorks();
}

TEST_F(SavePassword, AMissingFolderFailsAfterDirinfoNamesIt) {
    const rtl::NativeString missing = out / "missing";
    expectSaveFails(out / (std::string("missing") + rtl::PathDelim + "pw.txt"),
                    rtl::ioPathNotFound);
    EXPECT_EQ(tarnwick::dirinfo, missing);
    EXPECT_EQ(readBytes(dirinfoFile()), line(missing));
    EXPECT_EQ(fs::current_path(), start.path()); // the folder could not be entered
    EXPECT_FALSE(fs::exists(missing));
    expectNextSaveWorks();
}

TEST_F(SavePassword, ANameOver259CharactersFailsAfterDirinfoNamesItsFolder) {
    const rtl::NativeString folder = out.str() + rtl::NativeChar{rtl::PathDelim};
    const rtl::NativeString name =
        folder + rtl::NativeString(rtl::maxPathLength + 1 - folder.size(), 'p');
    expectSaveFails(name, rtl::ioPathNotFound);
    EXPECT_EQ(readBytes(dirinfoFile()), line(out.str()));
    EXPECT_TRUE(filesIn(out).empty());
    expectNextSaveWorks();
}

TEST_F(SavePassword, AStartUpFolderTooDeepForDirinfoStopsBeforeThePasswordFile) {
    // A start-up folder whose remembered-folder file has a name of 260 characters.
    const rtl::NativeChar delim = rtl::PathDelim;
    const rtl::NativeString suffix = delim + rtl::toNative(tarnwick::dirinfoFileName);
    rtl::NativeString deep = start.str();
    while (deep.size() + suffix.size() < rtl::maxPathLength + 1) {
        const std::size_t room = rtl::maxPathLength + 1 - suffix.size() - deep.size();
        // Folders of at most 100 characters, the last one taking what is left.
        deep += delim + rtl::NativeString(room <= 101 ? room - 1 : 50, 'd');
    }
    ASSERT_EQ(deep.size() + suffix.size(), rtl::maxPathLength + 1);
    fs::create_directories(deep);
    fs::current_path(deep);
    tarnwick::loadSaveFolder();
    ASSERT_EQ(tarnwick::dirinfo0, deep);

    expectSaveFails(out / "pw.txt", rtl::ioPathNotFound);
    EXPECT_TRUE(filesIn(out).empty());
    EXPECT_FALSE(fs::exists(deep + suffix));
}

// "dirinfo" may be written by others: a folder name too long for the system's dialog is
// not handed to it, and the save goes on as usual.
TEST_F(SavePassword, ARememberedFolderTooLongForTheDialogIsNotHandedToIt) {
    for (const std::size_t length : {std::size_t{260}, std::size_t{1100}, std::size_t{5000}}) {
        SCOPED_TRACE(length);
        const std::string folder = "/" + std::string(length - 1, 'f');
        writeBytes(dirinfoFile(), folder + "\r\n");
        tarnwick::loadSaveFolder();
        FakeDialog dialog{"Pw1#x", out / "pw.txt"};
        dialog.save();
        EXPECT_EQ(dialog.openedIn, std::vector<rtl::NativeString>{rtl::NativeString()});
        EXPECT_EQ(readBytes(out / "pw.txt"), "Pw1#x\r\n");
        EXPECT_EQ(readBytes(dirinfoFile()), line(out.str()));
        fs::current_path(start.path());
    }
}

// With the start-up folder unknown (removed before the program started), the remembered
// folder has nowhere to go: not to the root, nor to the working directory.
TEST_F(SavePassword, NoStartUpFolderFailsWithoutWritingAnyFile) {
    const fs::path atRoot = fs::path(start.path()).root_path() / tarnwick::dirinfoFileName;
    ASSERT_FALSE(fs::exists(atRoot));
    tarnwick::dirinfo0.clear();
    expectSaveFails(out / "pw.txt", rtl::ioPathNotFound);
    const bool writtenAtRoot = fs::exists(atRoot);
    if (writtenAtRoot)
        fs::remove(atRoot);
    EXPECT_FALSE(writtenAtRoot);
    EXPECT_EQ(tarnwick::dirinfo, out.str());
    EXPECT_TRUE(filesIn(out).empty());
    EXPECT_TRUE(filesIn(start).empty());
}

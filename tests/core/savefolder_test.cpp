/*
 * Checks how the save folder is remembered between runs through the file "dirinfo". The tests work
 * on the globals dirinfo0 and dirinfo and on the process's working directory, which loading reads
 * and storing changes. A load therefore has to come before a store, and the working directory must
 * be the start-up folder when it does. The last test covers the length limit on the folder handed
 * to the dialog.
 */
#include "storage/savefolder.h"

#include "tests/support/storagefixture.h"

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

using SaveFolder = StorageTest;

} // namespace

TEST_F(SaveFolder, LoadTakesTheFirstLineOfDirinfo) {
    struct Case {
        const char* what;
        std::optional<std::string> content; // nothing: no file
        std::string folder;
    };
    const Case cases[] = {
        {"no file", std::nullopt, ""},
        {"empty file", "", ""},
        {"empty first line", "\r\n/keys\r\n", ""},
        {"CR LF", "/keys\r\n", "/keys"},
        {"LF alone", "/keys\n/other\n", "/keys"},
        {"no line end", "/keys", "/keys"},
        {"later lines ignored", "/keys\r\n/other\r\n", "/keys"},
        {"Ctrl-Z cuts the line",
         std::string("/ke\x1a"
                     "ys\r\n"),
         "/ke"},
        // The mark's bytes as the local 8-bit encoding reads them (three characters on Windows).
        {"byte-order mark kept", "\xEF\xBB\xBF/keys\r\n",
         rtl::toUtf8(rtl::fromLocal8Bit("\xEF\xBB\xBF")) + "/keys"},
        {"folder that does not exist", "/no/such/folder\r\n", "/no/such/folder"},
        {"taken as written", " /keys/ \t\r\n", " /keys/ \t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one start-up folder; without this, a row with no file would read the file
        // of the row before it.
        fs::remove(dirinfoFile());
        if (c.content)
            writeBytes(dirinfoFile(), *c.content);
        // A stale value shows that loading replaces the folder even when there is no file to read.
        tarnwick::dirinfo = rtl::toNative("left over");
        tarnwick::loadSaveFolder();
        EXPECT_EQ(tarnwick::dirinfo0, start.str());
        EXPECT_EQ(rtl::toUtf8(tarnwick::dirinfo), c.folder);
        EXPECT_EQ(tarnwick::initialSaveFolder(),
                  c.folder.empty() ? start.str() : rtl::toNative(c.folder));
    }
}

TEST_F(SaveFolder, LoadIgnoresAFolderNamedDirinfo) {
    fs::create_directory(dirinfoFile());
    // The result is the same whether fileExists turns the folder down or reading it throws
    // EInOutError: the remembered folder is empty.
    tarnwick::loadSaveFolder();
    EXPECT_EQ(tarnwick::dirinfo0, start.str());
    EXPECT_TRUE(tarnwick::dirinfo.empty());
}

TEST_F(SaveFolder, StoreRemembersTheFolderInTheStartUpFolder) {
    // Sets dirinfo0; while that is empty, storeSaveFolder throws instead of writing the file.
    tarnwick::loadSaveFolder();
    tarnwick::storeSaveFolder(out / "pw.txt");
    EXPECT_EQ(tarnwick::dirinfo, out.str());
    // The working directory has already moved to the other folder, so the file lands here because
    // its path is built from dirinfo0.
    EXPECT_EQ(readBytes(dirinfoFile()), line(out.str()));
    EXPECT_EQ(fs::current_path(), out.path());
    EXPECT_EQ(tarnwick::dirinfo0, start.str());

    // The next run started in the same folder opens the dialog there.
    fs::current_path(start.path());
    resetState();
    tarnwick::loadSaveFolder();
    EXPECT_EQ(tarnwick::initialSaveFolder(), out.str());
}

TEST_F(SaveFolder, StoreKeepsTheSeparatorOfARoot) {
    tarnwick::loadSaveFolder();
    const rtl::NativeString root = start.path().root_path().native();
    // The root already ends in a separator, so the name is joined on without one. Just the folder
    // part is used, and no pw.txt is created in the root.
    tarnwick::storeSaveFolder(root + rtl::toNative("pw.txt"));
    EXPECT_EQ(tarnwick::dirinfo, root);
    EXPECT_EQ(readBytes(dirinfoFile()), line(root));
    EXPECT_EQ(fs::current_path(), fs::path(root));
}

// The rule counts UTF-16 units, as the system's dialog does, whatever the bytes on Linux.
TEST_F(SaveFolder, TheDialogIsHandedOnlyFoldersBelow260Units) {
    const auto repeat = [](const std::string& s, int n) {
        std::string repeated;
        for (int i = 0; i < n; ++i)
            repeated += s;
        return repeated;
    };
    const std::string e = "\xC3\xA9";         // one UTF-16 unit in two bytes
    const std::string g = "\xF0\x9D\x84\x9E"; // two units (a surrogate pair) in four bytes
    // The longest folder handed over has 259 units, here a slash and 258 letters. With surrogate
    // pairs, 1 + 129 * 2 is 259 again, and one more letter makes 260, which is refused.
    const struct {
        const char* what;
        std::string folder;
        bool handed;
    } cases[] = {
        {"none", "", true},
        {"259 units", "/" + repeat("f", 258), true},
        {"260 units", "/" + repeat("f", 259), false},
        {"1100 units", "/" + repeat("f", 1099), false},
        {"259 units in 517 bytes", "/" + repeat(e, 258), true},
        {"259 units with surrogate pairs", "/" + repeat(g, 129), true},
        {"260 units with surrogate pairs", "/" + repeat(g, 129) + "f", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const rtl::NativeString folder = rtl::toNative(c.folder);
        EXPECT_EQ(tarnwick::dialogFolder(folder), c.handed ? folder : rtl::NativeString());
    }
}

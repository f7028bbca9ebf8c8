/*
 * Exercises rtl::TextFile on real files in a temporary folder: how bytes split into lines, what
 * writing leaves on disk and which code a failure raises. A handle is assigned a name, opened with
 * reset for reading or rewrite for writing, then closed and reused for the next case. A failed
 * open must leave it closed, so the tests assign the next name without calling close first.
 */
#include "rtl/ioerror.h"
#include "rtl/paths.h"
#include "rtl/textfile.h"

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using testsupport::failsWith;
using testsupport::readBytes;
using testsupport::TempDir;
using testsupport::writeBytes;

namespace {

class TextFileTest : public ::testing::Test {
protected:
    TempDir dir;
    rtl::TextFile file;
};

// A name inside `folder` of exactly `units` UTF-16 units, made of `fill` (which is
// `fillUnits` units long) in folders of at most 40 characters; the folders are created.
std::string nameOfLength(const std::string& folder, std::string_view fill, std::size_t fillUnits,
                         std::size_t units) {
    std::string name = folder;
    std::size_t length = folder.size(); // the folder is ASCII
    std::string component;
    while (length < units) {
        // The length is counted in UTF-16 units but the component in bytes. Forty fills of four
        // bytes make 160 bytes, below the usual 255-byte limit for one name. A component becomes a
        // folder only when another follows it, so the last is left for the file.
        if (component.empty() || component.size() >= 40 * fill.size()) {
            if (!component.empty())
                fs::create_directories(testsupport::fromUtf8(name));
            name += rtl::PathDelim;
            ++length;
            component = "";
            if (length == units)
                break;
        }
        // A fill of two units does not fit where one is left: with 258 of 259 units used it would
        // end at 260, so an "n" closes the gap.
        const std::string_view piece = units - length >= fillUnits ? fill : "n";
        component += piece;
        name += piece;
        length += piece == fill ? fillUnits : 1;
    }
    return name;
}

} // namespace

TEST_F(TextFileTest, ReadsTheFirstLineByTheTextFileRules) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string first;
        std::optional<std::string> second; // nothing: the file ends after the first line
    };
    const std::string longLine(100000, 'x');
    // With 4095 bytes before it, the CR is byte 4096 and the LF byte 4097, on either side of a
    // 4096-byte boundary.
    const std::string nearChunk(4095, 'y');
    // The mid-line Ctrl-Z literal is split because the "e" after it would otherwise be read as
    // part of the hex escape. The NUL case gives its lengths, since a plain literal would end at
    // the NUL.
    const Case cases[] = {
        {"CR LF", "one\r\ntwo\r\n", "one", "two"},
        {"LF alone", "one\ntwo", "one", "two"},
        {"no line end", "one", "one", std::nullopt},
        {"lone CR dropped", "o\rne\r\n", "one", std::nullopt},
        {"CR CR LF", "one\r\r\ntwo", "one", "two"},
        {"CR at the end", "one\r", "one", std::nullopt},
        {"Ctrl-Z mid-line",
         std::string("on\x1a"
                     "e\r\ntwo\r\n"),
         "on", std::nullopt},
        {"Ctrl-Z starting a line", std::string("one\r\n\x1atwo"), "one", std::nullopt},
        // The mark's bytes as the local 8-bit encoding reads them (three characters on Windows).
        {"UTF-8 BOM kept", "\xEF\xBB\xBF/keys\r\n",
         rtl::toUtf8(rtl::fromLocal8Bit("\xEF\xBB\xBF")) + "/keys", std::nullopt},
        {"empty file", "", "", std::nullopt},
        {"empty first line", "\r\ntwo", "", "two"},
        {"NUL kept", std::string("a\0b\r\n", 5), std::string("a\0b", 3), std::nullopt},
        {"100,000-byte line", longLine + "\r\nend", longLine, "end"},
        {"CR LF split between reads", nearChunk + "\r\ntwo", nearChunk, "two"},
    };
    const rtl::NativeString name = dir / "f";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(name, c.bytes);
        file.assign(name);
        file.reset();
        // The end is already known before any read when there are no bytes or the first is Ctrl-Z.
        // An empty first line does not count as the end.
        EXPECT_EQ(file.eof(), c.bytes.empty() || c.bytes[0] == '\x1a');
        EXPECT_EQ(rtl::toUtf8(file.readLine()), c.first);
        if (c.second) {
            ASSERT_FALSE(file.eof());
            EXPECT_EQ(rtl::toUtf8(file.readLine()), *c.second);
        } else {
            // A final CR LF closes its line without starting an empty one, and reading on at the
            // end gives an empty line instead of an error.
            EXPECT_TRUE(file.eof());
            EXPECT_TRUE(file.readLine().empty());
        }
        file.close();
        EXPECT_FALSE(file.isOpen());
    }
}

TEST_F(TextFileTest, WritesLinesEndedByCrLfOverAnyOldContent) {
    const rtl::NativeString name = dir / "out.txt";
    writeBytes(name, "a much longer earlier content\r\nand a second line\r\n");
    file.assign(name);
    file.rewrite();
    file.writeLine(rtl::toNative("first"));
    file.writeLine({});
    file.writeLine(rtl::toNative("#$%&"));
    file.close();
    EXPECT_EQ(readBytes(name), "first\r\n\r\n#$%&\r\n");

    // The name stays assigned after close, and opening for writing empties the file even when no
    // line follows.
    file.rewrite(rtl::TextFile::Access::OwnerOnly);
    file.close();
    EXPECT_EQ(readBytes(name), "");
}

TEST_F(TextFileTest, MissingFilesAndFoldersHaveTheirOwnCodes) {
    writeBytes(dir / "plain", "x");
    testsupport::CwdGuard cwd;
    fs::current_path(dir.path());
    struct Case {
        const char* what;
        rtl::NativeString name;
        bool write;
        int code;
    };
    // Only a missing last part counts as a missing file. A parent that is absent, or is a plain
    // file, gives the path code for reading and writing alike.
    const Case cases[] = {
        {"missing file", dir / "none.txt", false, rtl::ioFileNotFound},
        {"missing file, relative name", rtl::toNative("none.txt"), false, rtl::ioFileNotFound},
        {"missing folder", dir / "nodir/pw.txt", false, rtl::ioPathNotFound},
        {"missing folder, writing", dir / "nodir/pw.txt", true, rtl::ioPathNotFound},
        {"file used as folder", dir / "plain/pw.txt", false, rtl::ioPathNotFound},
        {"file used as folder, writing", dir / "plain/pw.txt", true, rtl::ioPathNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        file.assign(c.name);
        EXPECT_TRUE(failsWith(c.code, [&] { c.write ? file.rewrite() : file.reset(); }));
        EXPECT_FALSE(file.isOpen());
        EXPECT_FALSE(fs::exists(dir.path() / "nodir"));
    }
    // The handle is ready for the next file at once.
    file.assign(dir / "plain");
    file.reset();
    EXPECT_EQ(file.readLine(), rtl::toNative("x"));
    file.close();
}

TEST_F(TextFileTest, AFolderWhereTheFileShouldBeIsAccessDenied) {
    fs::create_directory(dir.path() / "sub");
    file.assign(dir / "sub");
    EXPECT_TRUE(failsWith(rtl::ioAccessDenied, [&] { file.rewrite(); }));
    EXPECT_TRUE(fs::is_directory(dir.path() / "sub"));
    // POSIX systems let a folder be opened for reading and fail at the first read, so the error
    // may come from either call.
    EXPECT_TRUE(failsWith(rtl::ioAccessDenied, [&] {
        file.reset();
        file.readLine();
    }));
    EXPECT_FALSE(file.isOpen());
}

// Names are limited to 259 characters, counted as UTF-16 units whatever the bytes.
TEST_F(TextFileTest, NamesLongerThan259CharactersAreRefused) {
    struct Fill {
        const char* text;
        std::size_t units;
    };
    // These take one to four bytes in UTF-8, but only the last takes two UTF-16 units. A 259-unit
    // name of three-byte characters is far longer in bytes and must still be accepted.
    const Fill fills[] = {{"n", 1}, {"\xC3\xA9", 1}, {"\xE2\x82\xAC", 1}, {"\xF0\x9F\x98\x80", 2}};
    if (dir.str().size() > 200)
        GTEST_SKIP() << "temporary folder name too long: " << dir.path();
    int round = 0;
    for (const auto& fill : fills) {
        SCOPED_TRACE(fill.text);
        const std::string base = rtl::toUtf8(dir / std::to_string(round++));
        fs::create_directory(testsupport::fromUtf8(base));

        const std::string longest = nameOfLength(base, fill.text, fill.units, rtl::maxPathLength);
        file.assign(rtl::toNative(longest));
        file.rewrite();
        file.writeLine(rtl::toNative("x"));
        file.close();
        file.reset();
        EXPECT_EQ(file.readLine(), rtl::toNative("x"));
        file.close();

        const std::string tooLong =
            nameOfLength(base, fill.text, fill.units, rtl::maxPathLength + 1);
        file.assign(rtl::toNative(tooLong));
        EXPECT_TRUE(failsWith(rtl::ioPathNotFound, [&] { file.rewrite(); }));
        EXPECT_FALSE(fs::exists(testsupport::fromUtf8(tooLong)));
        // Refused even where the file exists and the system could open it.
        if (std::ofstream(testsupport::fromUtf8(tooLong)) << "x\r\n") {
            // The stream has just created this file, so the refusal comes from the length of the
            // name and not from a missing file.
            EXPECT_TRUE(failsWith(rtl::ioPathNotFound, [&] { file.reset(); }));
        }
    }
}

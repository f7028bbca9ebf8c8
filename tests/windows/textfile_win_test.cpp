#include "rtl/ioerror.h"
#include "rtl/paths.h"
#include "rtl/textfile.h"
#include "storage/savefolder.h"
#include "storage/savepassword.h"

#include "tests/support/winsupport.h"

#include <aclapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace winsupport;

namespace {

class WinTextFileTest : public ::testing::Test {
protected:
    TempFolder dir;
    rtl::TextFile file;
};

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

} // namespace

// Faults that only the Windows file layer produces, with the codes the user is shown.
TEST_F(WinTextFileTest, OpenFailuresCarryTheSystemErrorCodes) {
    struct Case {
        const char* what;
        const char* name;
        bool write;
        DWORD heldAccess; // 0: nobody else holds the file
        DWORD heldShare;
        int code;
    };
    const Case cases[] = {
        {"invalid character in the name", "a<b.txt", false, 0, 0, rtl::ioPathNotFound},
        {"invalid character in the name, writing", "a|b.txt", true, 0, 0, rtl::ioPathNotFound},
        {"held without sharing", "held.txt", false, GENERIC_READ, 0, rtl::ioSharingViolation},
        {"read by a program that lets others read only", "held.txt", true, GENERIC_READ,
         FILE_SHARE_READ, rtl::ioSharingViolation},
        {"written by a program that lets others read", "held.txt", true, GENERIC_WRITE,
         FILE_SHARE_READ, rtl::ioSharingViolation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = dir / c.name;
        std::optional<Held> other;
        if (c.heldAccess != 0) {
            writeBytes(name, "old\r\n");
            other.emplace(name, c.heldAccess, c.heldShare);
            ASSERT_TRUE(other->ok()) << other->error();
        }
        file.assign(wide(name));
        EXPECT_TRUE(failsWith(c.code, [&] { c.write ? file.rewrite() : file.reset(); }));
        EXPECT_FALSE(file.isOpen());
        other.reset();
        if (c.heldAccess != 0) {
            EXPECT_EQ(readBytes(name), "old\r\n"); // refused before anything was emptied
        }
    }
    // The handle is ready for the next file at once.
    writeBytes(dir / "plain.txt", "x\r\n");
    file.assign(wide(dir / "plain.txt"));
    file.reset();
    EXPECT_EQ(file.readLine(), L"x");
    file.close();
}

// A file being read lets others read and write it; a file being written lets them read it.
TEST_F(WinTextFileTest, OthersMayReadWhileTheFileIsOpenButNotWriteWhileItIsWritten) {
    struct Case {
        const char* what;
        bool weWrite;
        DWORD otherAccess;
        bool otherMayOpen;
    };
    const Case cases[] = {
        {"reading, other reads", false, GENERIC_READ, true},
        {"reading, other writes", false, GENERIC_WRITE, true},
        {"writing, other reads", true, GENERIC_READ, true},
        {"writing, other writes", true, GENERIC_WRITE, false},
    };
    const std::string name = dir / "shared.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(name, "content\r\n");
        file.assign(wide(name));
        c.weWrite ? file.rewrite() : file.reset();
        const Held other(name, c.otherAccess, shareAll);
        EXPECT_EQ(other.ok(), c.otherMayOpen);
        if (!c.otherMayOpen) {
            EXPECT_EQ(other.error(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        }
        file.close();
    }
}

// The remembered-folder file may be read while another instance of the program writes it.
TEST_F(WinTextFileTest, ReadsAFileThatAnotherProgramHoldsOpenForWriting) {
    const std::string name = dir / "dirinfo";
    writeBytes(name, "C:\\keys\r\n");
    const Held writer(name, GENERIC_WRITE, FILE_SHARE_READ);
    ASSERT_TRUE(writer.ok());
    file.assign(wide(name));
    file.reset();
    EXPECT_EQ(file.readLine(), L"C:\\keys");
    file.close();
}

TEST_F(WinTextFileTest, AReadOnlyFileCanBeReadButNotRewritten) {
    const std::string name = dir / "ro.txt";
    writeBytes(name, "keep\r\n");
    ASSERT_TRUE(SetFileAttributesW(wide(name).c_str(), FILE_ATTRIBUTE_READONLY));
    file.assign(wide(name));
    file.reset();
    EXPECT_EQ(file.readLine(), L"keep");
    file.close();

    if (Held(name, GENERIC_WRITE, FILE_SHARE_READ).ok())
        GTEST_SKIP() << "this system lets the read-only file be written (Wine run as root)";
    EXPECT_TRUE(failsWith(rtl::ioAccessDenied, [&] { file.rewrite(); }));
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(readBytes(name), "keep\r\n");
}

TEST_F(WinTextFileTest, AFullDiskFailsTheWriteWith112AndReleasesTheFile) {
    // Wine shows the host's file system as drive Z:, with its device that is always full.
    const std::string full = "Z:\\dev\\full";
    if (!Held(full, GENERIC_WRITE, shareAll).ok())
        GTEST_SKIP() << "no always-full device here";
    file.assign(wide(full));
    file.rewrite();
    EXPECT_TRUE(failsWith(rtl::ioDiskFullOs, [&] { file.writeLine(L"pw"); }));
    EXPECT_FALSE(file.isOpen());

    file.assign(wide(dir / "next.txt"));
    file.rewrite();
    file.writeLine(L"pw");
    file.close();
    EXPECT_EQ(readBytes(dir / "next.txt"), "pw\r\n");
}

// Text goes to the file in the ANSI code page, without a byte-order mark; what the code page
// cannot hold becomes its default character, and nothing fails.
TEST_F(WinTextFileTest, TextIsWrittenAndReadInTheAnsiCodePage) {
    struct Case {
        const char* what;
        std::string text;
        std::string bytes;
        bool readsBack;
    };
    std::vector<Case> cases = {
        {"ASCII", "C:\\keys", "C:\\keys", true},
        {"empty line", "", "", true},
    };
    // Expected bytes in a single-byte and in a double-byte code page.
    const UINT codePage = GetACP();
    if (codePage == 1252) {
        cases.push_back({"Latin-1 letter", "C:\\Schl\xC3\xBCssel", "C:\\Schl\xFCssel", true});
        cases.push_back({"euro sign", "\xE2\x82\xAC 10", "\x80 10", true});
        cases.push_back({"outside the code page", "\xE6\xBC\xA2\xE5\xAD\x97", "??", false});
    } else if (codePage == 932) {
        // The second character's second byte is that of a backslash.
        cases.push_back(
            {"two-byte characters", "C:\\\xE9\x8D\xB5\xE8\xA1\xA8", "C:\\\x8C\xAE\x95\x5C", true});
        cases.push_back({"half-width katakana", "\xEF\xBD\xB1", "\xB1", true});
        cases.push_back({"outside the code page", "\xD7\x90\xD7\x91", "??", false});
    }
    const std::string name = dir / "acp.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        file.assign(wide(name));
        file.rewrite();
        file.writeLine(wide(c.text));
        file.close();
        EXPECT_EQ(readBytes(name), c.bytes + "\r\n");
        file.reset();
        EXPECT_EQ(file.readLine(), wide(c.readsBack ? c.text : "??"));
        file.close();
    }

    // Bytes that form no character are read as the system maps them, without error.
    if (codePage == 1252) {
        writeBytes(name, "a\x81z\r\n");
        file.reset();
        EXPECT_EQ(file.readLine(), L"a\x81z");
        file.close();
    } else if (codePage == 932) {
        // A first byte without its second one cannot take the line end with it.
        writeBytes(name, "a\x81\r\nz\r\n");
        file.reset();
        const std::wstring first = file.readLine();
        EXPECT_EQ(first.size(), 2u);
        EXPECT_EQ(first.substr(0, 1), L"a");
        EXPECT_EQ(file.readLine(), L"z");
        file.close();
    } else {
        GTEST_SKIP() << "ASCII only: no fixtures for code page " << codePage;
    }
}

namespace {

// The SID of the user the process runs as, in a buffer of its own; empty on failure.
std::vector<std::uint64_t> currentUser() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    std::vector<std::uint64_t> info(64);
    DWORD size = 0;
    const BOOL ok = GetTokenInformation(token, TokenUser, info.data(),
                                        static_cast<DWORD>(info.size() * sizeof(info[0])), &size);
    CloseHandle(token);
    if (!ok)
        return {};
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(info.data())->User.Sid;
    std::vector<std::uint64_t> copy(GetLengthSid(sid) / sizeof(std::uint64_t) + 1);
    CopySid(static_cast<DWORD>(copy.size() * sizeof(copy[0])), copy.data(), sid);
    return copy;
}

// Who besides `user` and the system itself is allowed into the file; empty when nobody.
std::vector<std::string> othersAdmitted(const std::string& file, PSID user, bool* userAdmitted) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoW(wide(file).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
        return {"(no security information)"};
    const std::unique_ptr<void, decltype(&LocalFree)> release(sd, &LocalFree);
    if (dacl == nullptr)
        return {"(no access list: everybody)"};
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID system = nullptr;
    AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system);
    std::vector<std::string> others;
    *userAdmitted = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace) ||
            static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        const PSID sid = &allowed->SidStart;
        if (EqualSid(sid, user)) {
            *userAdmitted = (allowed->Mask & (FILE_GENERIC_READ | FILE_GENERIC_WRITE)) ==
                            (FILE_GENERIC_READ | FILE_GENERIC_WRITE);
        } else if (!EqualSid(sid, system)) {
            others.push_back("entry " + std::to_string(i));
        }
    }
    FreeSid(system);
    return others;
}

} // namespace

// A new password file admits its owner alone; an existing one keeps the access it had, as
// its mode does on POSIX (Wine keeps only what the host's file modes can express: the owner,
// and the system as its stand-in for root).
TEST_F(WinTextFileTest, NewOwnerOnlyFilesAdmitTheirOwnerAlone) {
    std::vector<std::uint64_t> user = currentUser();
    ASSERT_FALSE(user.empty());
    const PSID sid = user.data();
    bool userAdmitted = false;

    const std::string fresh = dir / "pw.txt";
    file.assign(wide(fresh));
    file.rewrite(rtl::TextFile::Access::OwnerOnly);
    file.writeLine(L"first");
    file.close();
    EXPECT_EQ(othersAdmitted(fresh, sid, &userAdmitted), std::vector<std::string>{});
    EXPECT_TRUE(userAdmitted);
    // The owner can write it again and read it.
    file.rewrite(rtl::TextFile::Access::OwnerOnly);
    file.writeLine(L"second");
    file.close();
    file.reset();
    EXPECT_EQ(file.readLine(), L"second");
    file.close();

    const std::string earlier = dir / "old.txt";
    file.assign(wide(earlier));
    file.rewrite();
    file.writeLine(L"earlier");
    file.close();
    const std::vector<std::string> admittedBefore = othersAdmitted(earlier, sid, &userAdmitted);
    ASSERT_NE(admittedBefore, std::vector<std::string>{}) << "the check must tell them apart";
    file.rewrite(rtl::TextFile::Access::OwnerOnly);
    file.writeLine(L"pw");
    file.close();
    EXPECT_EQ(othersAdmitted(earlier, sid, &userAdmitted), admittedBefore);
    EXPECT_EQ(readBytes(earlier), "pw\r\n");
}

namespace {

// What tells one file from another on its volume.
std::optional<std::tuple<DWORD, DWORD, DWORD>> fileId(const std::string& file) {
    const HANDLE h = CreateFileW(wide(file).c_str(), 0, shareAll | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!ok)
        return std::nullopt;
    return std::tuple(info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
}

} // namespace

// An existing file is emptied in place, not replaced: Windows refuses to replace a hidden or
// system file with a normal one (Wine does not), and the file keeps its identity, attributes
// and access list.
TEST_F(WinTextFileTest, RewritingEmptiesAHiddenSystemFileInPlace) {
    std::vector<std::uint64_t> user = currentUser();
    ASSERT_FALSE(user.empty());
    bool userAdmitted = false;
    const std::string name = dir / "hidden.txt";
    writeBytes(name, "a much longer earlier content\r\n");
    constexpr DWORD hiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    ASSERT_TRUE(SetFileAttributesW(wide(name).c_str(), hiddenSystem));
    const auto idBefore = fileId(name);
    ASSERT_TRUE(idBefore);
    const std::vector<std::string> admittedBefore =
        othersAdmitted(name, user.data(), &userAdmitted);

    for (const auto access : {rtl::TextFile::Access::Shared, rtl::TextFile::Access::OwnerOnly}) {
        SCOPED_TRACE(access == rtl::TextFile::Access::Shared ? "shared" : "owner only");
        file.assign(wide(name));
        file.rewrite(access);
        file.writeLine(L"pw");
        file.close();
        EXPECT_EQ(readBytes(name), "pw\r\n");
        EXPECT_EQ(GetFileAttributesW(wide(name).c_str()) & hiddenSystem, hiddenSystem);
        EXPECT_EQ(fileId(name), idBefore);
        EXPECT_EQ(othersAdmitted(name, user.data(), &userAdmitted), admittedBefore);
    }
}

// "dirinfo" names a folder, not a secret: it takes the start-up folder's inherited access, so
// that every account starting the program there can save. The password file is its owner's.
TEST_F(WinTextFileTest, DirinfoTakesTheFoldersAccessAndThePasswordFileTheOwnersAlone) {
    std::vector<std::uint64_t> user = currentUser();
    ASSERT_FALSE(user.empty());
    bool userAdmitted = false;
    CwdGuard cwd;
    ASSERT_TRUE(rtl::setCurrentDir(wide(dir.path())));
    tarnwick::loadSaveFolder();
    makeFolder(dir / "keys");
    const std::wstring password = wide(dir / "keys\\pw.txt");
    tarnwick::savePassword({[] { return std::string("Pw#1"); },
                            [&](const std::wstring&) { return std::optional(password); }});
    ASSERT_EQ(readBytes(dir / "keys\\pw.txt"), "Pw#1\r\n");

    file.assign(wide(dir / "inherited"));
    file.rewrite();
    file.close();
    const std::vector<std::string> inherited =
        othersAdmitted(dir / "inherited", user.data(), &userAdmitted);
    ASSERT_NE(inherited, std::vector<std::string>{}) << "the check must tell them apart";
    EXPECT_EQ(othersAdmitted(dir / "dirinfo", user.data(), &userAdmitted), inherited);
    EXPECT_TRUE(userAdmitted);
    EXPECT_EQ(othersAdmitted(dir / "keys\\pw.txt", user.data(), &userAdmitted),
              std::vector<std::string>{});
    EXPECT_TRUE(userAdmitted);
    ASSERT_TRUE(rtl::setCurrentDir(wide(dir.path())));
}

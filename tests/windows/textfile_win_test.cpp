#include "rtl/ioerror.h"
#include "rtl/textfile.h"

#include "tests/support/winsupport.h"

#include <aclapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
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
        file.assign(name);
        EXPECT_TRUE(failsWith(c.code, [&] { c.write ? file.rewrite() : file.reset(); }));
        EXPECT_FALSE(file.isOpen());
        other.reset();
        if (c.heldAccess != 0) {
            EXPECT_EQ(readBytes(name), "old\r\n"); // refused before anything was emptied
        }
    }
    // The handle is ready for the next file at once.
    writeBytes(dir / "plain.txt", "x\r\n");
    file.assign(dir / "plain.txt");
    file.reset();
    EXPECT_EQ(file.readLine(), "x");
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
        file.assign(name);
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
    file.assign(name);
    file.reset();
    EXPECT_EQ(file.readLine(), "C:\\keys");
    file.close();
}

TEST_F(WinTextFileTest, AReadOnlyFileCanBeReadButNotRewritten) {
    const std::string name = dir / "ro.txt";
    writeBytes(name, "keep\r\n");
    ASSERT_TRUE(SetFileAttributesW(wide(name).c_str(), FILE_ATTRIBUTE_READONLY));
    file.assign(name);
    file.reset();
    EXPECT_EQ(file.readLine(), "keep");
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
    file.assign(full);
    file.rewrite();
    EXPECT_TRUE(failsWith(rtl::ioDiskFullOs, [&] { file.writeLine("pw"); }));
    EXPECT_FALSE(file.isOpen());

    file.assign(dir / "next.txt");
    file.rewrite();
    file.writeLine("pw");
    file.close();
    EXPECT_EQ(readBytes(dir / "next.txt"), "pw\r\n");
}

// Text goes to the file in the ANSI code page, without a byte-order mark; what the code page
// cannot hold becomes its default character, and nothing fails.
TEST_F(WinTextFileTest, TextIsWrittenAndReadInTheAnsiCodePage) {
    if (GetACP() != 1252)
        GTEST_SKIP() << "the expected bytes are those of code page 1252, this is " << GetACP();
    struct Case {
        const char* what;
        std::string text;
        std::string bytes;
        bool readsBack;
    };
    const Case cases[] = {
        {"ASCII", "C:\\keys", "C:\\keys", true},
        {"Latin-1 letter", "C:\\Schl\xC3\xBCssel", "C:\\Schl\xFCssel", true},
        {"euro sign", "\xE2\x82\xAC 10", "\x80 10", true},
        {"outside the code page", "\xE6\xBC\xA2\xE5\xAD\x97", "??", false},
        {"empty line", "", "", true},
    };
    const std::string name = dir / "acp.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        file.assign(name);
        file.rewrite();
        file.writeLine(c.text);
        file.close();
        EXPECT_EQ(readBytes(name), c.bytes + "\r\n");
        file.reset();
        EXPECT_EQ(file.readLine(), c.readsBack ? c.text : "??");
        file.close();
    }

    // Bytes the code page leaves undefined are read as the system maps them, without error.
    writeBytes(name, "a\x81z\r\n");
    file.reset();
    EXPECT_EQ(file.readLine(), "a\xC2\x81z");
    file.close();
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
    file.assign(fresh);
    file.rewrite(rtl::TextFile::Access::OwnerOnly);
    file.writeLine("first");
    file.close();
    EXPECT_EQ(othersAdmitted(fresh, sid, &userAdmitted), std::vector<std::string>{});
    EXPECT_TRUE(userAdmitted);
    // The owner can write it again and read it.
    file.rewrite(rtl::TextFile::Access::OwnerOnly);
    file.writeLine("second");
    file.close();
    file.reset();
    EXPECT_EQ(file.readLine(), "second");
    file.close();

    const std::string earlier = dir / "old.txt";
    file.assign(earlier);
    file.rewrite();
    file.writeLine("earlier");
    file.close();
    const std::vector<std::string> admittedBefore = othersAdmitted(earlier, sid, &userAdmitted);
    ASSERT_NE(admittedBefore, std::vector<std::string>{}) << "the check must tell them apart";
    file.rewrite(rtl::TextFile::Access::OwnerOnly);
    file.writeLine("pw");
    file.close();
    EXPECT_EQ(othersAdmitted(earlier, sid, &userAdmitted), admittedBefore);
    EXPECT_EQ(readBytes(earlier), "pw\r\n");
}

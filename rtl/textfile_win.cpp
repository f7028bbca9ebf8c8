// Windows half of TextFile: opening, reading, writing and releasing the file.

#include "rtl/textfile.h"

#include "rtl/ioerror.h"
#include "rtl/paths.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace rtl {

namespace {

HANDLE asHandle(void* handle) {
    return static_cast<HANDLE>(handle);
}

[[noreturn]] void throwLastError() {
    throw EInOutError(ioCodeFromWinError(::GetLastError()));
}

// Security for a new file that its owner alone may use: a protected access list with one
// entry, full access for the user the process runs as. An existing file keeps its own.
class OwnerOnlySecurity {
public:
    OwnerOnlySecurity() {
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user_ = std::make_unique<std::uint64_t[]>(size / sizeof(std::uint64_t) + 1);
        const bool haveUser =
            size > 0 && ::GetTokenInformation(token, TokenUser, user_.get(), size, &size);
        ::CloseHandle(token);
        if (!haveUser)
            return;
        const PSID sid = reinterpret_cast<TOKEN_USER*>(user_.get())->User.Sid;
        const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(sid);
        acl_ = std::make_unique<std::uint64_t[]>(aclSize / sizeof(std::uint64_t) + 1);
        auto* const acl = reinterpret_cast<PACL>(acl_.get());
        ok_ = ::InitializeAcl(acl, aclSize, ACL_REVISION) &&
              ::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) &&
              ::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
              ::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
              ::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
        attributes_.nLength = sizeof(attributes_);
        attributes_.lpSecurityDescriptor = &descriptor_;
        attributes_.bInheritHandle = FALSE;
    }

    OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
    OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

    // Nothing when the user or the list could not be found out.
    SECURITY_ATTRIBUTES* attributes() { return ok_ ? &attributes_ : nullptr; }

private:
    std::unique_ptr<std::uint64_t[]> user_;
    std::unique_ptr<std::uint64_t[]> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
    bool ok_ = false;
};

} // namespace

bool TextFile::isOpen() const {
    return handle_ != nullptr;
}

void TextFile::closeHandle() noexcept {
    if (handle_ != nullptr)
        ::CloseHandle(asHandle(handle_));
    handle_ = nullptr;
}

void TextFile::reset() {
    release();
    checkName();
    // Others may go on reading and writing the file while it is read here.
    const HANDLE file =
        ::CreateFileW(name_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throwLastError();
    handle_ = file;
}

void TextFile::rewrite(Access access) {
    release();
    checkName();
    std::optional<OwnerOnlySecurity> ownerOnly;
    SECURITY_ATTRIBUTES* security = nullptr;
    if (access == Access::OwnerOnly) {
        // Fail closed: a file for its owner alone is never created open to others instead.
        security = ownerOnly.emplace().attributes();
        if (security == nullptr)
            throw EInOutError(ioAccessDenied);
    }
    // Others may read the file while it is written here, but not write it. An existing file
    // is opened and then emptied rather than replaced: CREATE_ALWAYS refuses hidden and system
    // files, and emptying in place keeps the file's identity, attributes and access list.
    const HANDLE file = ::CreateFileW(name_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, security,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throwLastError();
    const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    handle_ = file;
    writing_ = true;
    // Devices such as Z:\dev\full, consoles and pipes have no end to move.
    if (existed && ::GetFileType(file) == FILE_TYPE_DISK && !::SetEndOfFile(file)) {
        const DWORD err = ::GetLastError();
        release();
        throw EInOutError(ioCodeFromWinError(err));
    }
}

bool TextFile::fillBuffer() {
    buffer_.resize(readChunk);
    pos_ = 0;
    DWORD got = 0;
    if (!::ReadFile(asHandle(handle_), buffer_.data(), static_cast<DWORD>(buffer_.size()), &got,
                    nullptr)) {
        const DWORD err = ::GetLastError();
        if (err != ERROR_HANDLE_EOF && err != ERROR_BROKEN_PIPE) {
            release();
            throw EInOutError(ioCodeFromWinError(err));
        }
        got = 0;
    }
    buffer_.resize(got);
    return got > 0;
}

void TextFile::writeAll(std::string_view bytes) {
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const auto chunk = static_cast<DWORD>(rest.size() > 0x40000000 ? 0x40000000 : rest.size());
        DWORD put = 0;
        if (!::WriteFile(asHandle(handle_), rest.data(), chunk, &put, nullptr)) {
            const DWORD err = ::GetLastError();
            release();
            throw EInOutError(ioCodeFromWinError(err));
        }
        if (put == 0) {
            release();
            throw EInOutError(ioDiskFull);
        }
        rest.remove_prefix(put);
    }
}

void TextFile::close() {
    if (!isOpen())
        throw EInOutError(ioFileNotOpen);
    DWORD err = ERROR_SUCCESS;
    // Consoles and devices cannot be flushed; that is not a failure of the write.
    if (writing_ && !::FlushFileBuffers(asHandle(handle_))) {
        err = ::GetLastError();
        if (err == ERROR_INVALID_HANDLE || err == ERROR_INVALID_FUNCTION ||
            err == ERROR_INVALID_PARAMETER)
            err = ERROR_SUCCESS;
    }
    if (!::CloseHandle(asHandle(handle_)) && err == ERROR_SUCCESS)
        err = ::GetLastError();
    handle_ = nullptr;
    release();
    if (err != ERROR_SUCCESS)
        throw EInOutError(ioCodeFromWinError(err));
}

// Files hold text in the ANSI code page. Characters the code page cannot hold become its
// closest or default character, and bytes that form no character are read as well as the
// system can; only a failure of the conversion itself is an error.
std::string toLocal8Bit(std::wstring_view text) {
    return fromWide(text, CP_ACP);
}

std::wstring fromLocal8Bit(std::string_view bytes) {
    return toWide(bytes, CP_ACP);
}

} // namespace rtl

// POSIX half of TextFile: opening, reading, writing and releasing the file.

#include "rtl/textfile.h"

#include "rtl/ioerror.h"
#include "rtl/paths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

namespace {

// A missing file and a missing folder both report ENOENT; tell them apart by the folder.
int openErrorCode(int err, const std::string& name, bool creating) {
    if (err != ENOENT)
        return ioCodeFromErrno(err);
    if (creating)
        return ioPathNotFound;
    const std::string dir = extractFileDir(name);
    struct stat st {};
    if (!dir.empty() && (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
        return ioPathNotFound;
    return ioFileNotFound;
}

// Opens without waiting: a named pipe that nobody reads would otherwise hold the program
// forever. The descriptor then blocks as usual for its reads and writes.
int openNoWait(const std::string& name, int flags, mode_t mode, bool creating) {
    int fd;
    do
        fd = ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw EInOutError(openErrorCode(errno, name, creating));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

bool TextFile::isOpen() const {
    return fd_ >= 0;
}

void TextFile::closeHandle() noexcept {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void TextFile::reset() {
    release();
    checkName();
    fd_ = openNoWait(name_, O_RDONLY, 0, false);
}

void TextFile::rewrite(Access access) {
    release();
    checkName();
    const mode_t mode = access == Access::OwnerOnly ? 0600 : 0666;
    fd_ = openNoWait(name_, O_WRONLY | O_CREAT | O_TRUNC, mode, true);
    writing_ = true;
}

bool TextFile::fillBuffer() {
    buffer_.resize(readChunk);
    pos_ = 0;
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
        if (got >= 0) {
            buffer_.resize(static_cast<std::size_t>(got));
            return got > 0;
        }
        if (errno != EINTR) {
            const int err = errno;
            release();
            throw EInOutError(ioCodeFromErrno(err));
        }
    }
}

void TextFile::writeAll(std::string_view bytes) {
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const ssize_t put = ::write(fd_, rest.data(), rest.size());
        if (put < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            release();
            throw EInOutError(ioCodeFromErrno(err));
        }
        if (put == 0) {
            release();
            throw EInOutError(ioDiskFull);
        }
        rest.remove_prefix(static_cast<std::size_t>(put));
    }
}

void TextFile::close() {
    if (!isOpen())
        throw EInOutError(ioFileNotOpen);
    int err = 0;
    // Devices and pipes cannot be synced; that is not a failure of the write.
    if (writing_ && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        err = errno;
    if (::close(fd_) != 0 && err == 0 && errno != EINTR)
        err = errno;
    fd_ = -1;
    release();
    if (err != 0)
        throw EInOutError(ioCodeFromErrno(err));
}

// The local 8-bit encoding here is UTF-8, the program's own.
std::string toLocal8Bit(std::string_view text) {
    return std::string(text);
}
std::string fromLocal8Bit(std::string_view bytes) {
    return std::string(bytes);
}

} // namespace rtl

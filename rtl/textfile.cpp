/*
 * Holds the platform-independent half of TextFile: splitting buffered bytes into lines and
 * converting text on its way in and out. Reading goes through peekByte, which calls fillBuffer
 * when the buffer is used up, while writing passes whole lines to writeAll unbuffered. Both
 * directions share one handle, and writing_ tells which is allowed.
 */
#include "rtl/textfile.h"

#include "rtl/ioerror.h"
#include "rtl/paths.h"

namespace rtl {

namespace {
constexpr char ctrlZ = 26;
} // namespace

TextFile::~TextFile() {
    release();
}

// Keeps name_, so the same file can be opened again without a new assign().
void TextFile::release() noexcept {
    closeHandle();
    buffer_.clear();
    pos_ = 0;
    atEof_ = false;
    writing_ = false;
}

void TextFile::checkName() const {
#ifdef _WIN32
    const std::size_t length = name_.size();
#else
    const std::size_t length = utf16Length(name_);
#endif
    if (length > maxPathLength)
        throw EInOutError(ioPathNotFound);
}

int TextFile::peekByte() {
    // The end is remembered, so bytes after a Ctrl-Z stay unread.
    if (atEof_)
        return -1;
    if (pos_ == buffer_.size() && !fillBuffer()) {
        atEof_ = true;
        return -1;
    }
    if (buffer_[pos_] == ctrlZ) {
        atEof_ = true;
        return -1;
    }
    // Unsigned, so byte 0xFF gives 255 and not the -1 that marks the end.
    return static_cast<unsigned char>(buffer_[pos_]);
}

bool TextFile::eof() {
    if (!isOpen() || writing_)
        throw EInOutError(ioFileNotOpen);
    return peekByte() < 0;
}

NativeString TextFile::readLine() {
    if (!isOpen() || writing_)
        throw EInOutError(ioFileNotOpen);
    std::string line;
    for (;;) {
        const int c = peekByte();
        if (c < 0)
            break;
        ++pos_;
        if (c == '\n')
            break;
        if (c == '\r') {
            // This peek may refill the buffer, so a CR LF split between two chunks still ends one
            // line.
            if (peekByte() == '\n') {
                ++pos_;
                break;
            }
            continue;
        }
        line.push_back(static_cast<char>(c));
    }
    try {
        return fromLocal8Bit(line);
    } catch (const EInOutError&) {
        release(); // a failing step releases the file, the conversion too
        throw;
    }
}

void TextFile::writeLine(NativeStringView text) {
    if (!isOpen() || !writing_)
        throw EInOutError(ioNotOpenForOutput);
    // Converted before anything is written, so a failed conversion leaves no partial line.
    std::string bytes;
    try {
        bytes = toLocal8Bit(text);
    } catch (const EInOutError&) {
        release(); // a failing step releases the file, the conversion too
        throw;
    }
    writeAll(bytes + "\r\n");
}

} // namespace rtl

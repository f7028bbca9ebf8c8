#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rtl/paths.h"

namespace rtl {

// A text file handle in the local 8-bit encoding, lines ended by CR LF. Every step is
// checked as it returns and throws EInOutError on failure; a step that fails releases the
// file, so the handle can be used again at once.
class TextFile {
public:
    enum class Access { Shared, OwnerOnly };

    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();

    void assign(NativeString name) { name_ = std::move(name); }
    bool isOpen() const;

    // Opens the assigned file for reading.
    void reset();
    // Creates the assigned file, or empties it if it exists. A file created with
    // Access::OwnerOnly can be read and written by its owner alone.
    void rewrite(Access access = Access::Shared);

    // Reads one line: it ends at CR LF, at LF alone or at the end of the file; a Ctrl-Z byte
    // ends the file and a CR not followed by LF is dropped.
    NativeString readLine();
    // The program reads one line of each file; the fuzz target of the remembered folder reads
    // the file to its end through this, to check every line that readLine() splits off.
    bool eof();

    void writeLine(NativeStringView text);

    // Flushes what was written to the disk and releases the file.
    void close();

private:
    static constexpr std::size_t readChunk = 4096;

    bool fillBuffer();
    // Writes all of `bytes` or throws; a failure releases the file.
    void writeAll(std::string_view bytes);
    int peekByte();
    void checkName() const;
    void release() noexcept;
    // The system half of release(): closes the handle, whatever that reports.
    void closeHandle() noexcept;

    NativeString name_;
    bool writing_ = false;
    bool atEof_ = false;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// Conversions between the platform's strings and the bytes of a text file.
std::string toLocal8Bit(NativeStringView text);
NativeString fromLocal8Bit(std::string_view bytes);

} // namespace rtl

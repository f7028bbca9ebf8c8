#pragma once

#include <stdexcept>
#include <string>

namespace rtl {

// Codes of the I/O error, numbered like the Windows system errors they stand for.
enum IoCode : int {
    ioFileNotFound = 2,
    ioPathNotFound = 3,
    ioTooManyOpenFiles = 4,
    ioAccessDenied = 5,
    ioNotReady = 21,
    ioSharingViolation = 32,
    ioReadBeyondEof = 100,
    ioFileNotOpen = 103,
    ioNotOpenForOutput = 105,
    ioDiskFull = 101,
    ioInvalidNumericInput = 106,
    ioDiskFullOs = 112,
};

// The message shown for an I/O error; it depends on the code alone.
std::string ioErrorMessage(int code);

class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(int code) : std::runtime_error(ioErrorMessage(code)), ErrorCode(code) {}
    int ErrorCode;
};

#ifdef _WIN32
// Maps a Windows system error (GetLastError) to the I/O error code it stands for: the
// same number, except that the ways of naming a file badly all become ioPathNotFound.
int ioCodeFromWinError(unsigned long err);
#else
// Maps a POSIX errno value to the I/O error code it stands for.
int ioCodeFromErrno(int err);
#endif

} // namespace rtl

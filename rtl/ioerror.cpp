/*
 * Turns the system's report of a failed file operation into an I/O code, and a code into the text
 * shown for it. An errno or GetLastError value goes through the mapper built for the platform, the
 * result goes to EInOutError, and its constructor fetches the text from ioErrorMessage. Neither
 * mapper reads the error itself, so the caller must save it before any cleanup that could
 * overwrite it.
 */
#include "rtl/ioerror.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

namespace rtl {

std::string ioErrorMessage(int code) {
    switch (code) {
    case ioFileNotFound:
        return "File not found.";
    case ioPathNotFound:
        return "Invalid file name: the folder does not exist or the name is not valid.";
    case ioTooManyOpenFiles:
        return "Too many open files.";
    case ioAccessDenied:
        return "File access denied.";
    case ioReadBeyondEof:
        return "Read beyond end of file.";
    case ioDiskFull:
        return "Disk full.";
    case ioInvalidNumericInput:
        return "Invalid numeric input.";
    case ioSharingViolation:
        return "I/O error 32: the file is in use by another program.";
    case ioDiskFullOs:
        return "I/O error 112: there is not enough space on the disk.";
    case ioNotReady:
        return "I/O error 21: the device is not ready (a pipe or device nobody is reading).";
    default:
        // Named codes without a text of their own end here too: ioFileNotOpen gives "I/O error
        // 103."
        return "I/O error " + std::to_string(code) + ".";
    }
}

#ifdef _WIN32
int ioCodeFromWinError(unsigned long err) {
    switch (err) {
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return ioPathNotFound;
    case ERROR_HANDLE_DISK_FULL:
        return ioDiskFullOs;
    case ERROR_SUCCESS: // a failure that left no reason
        return ERROR_IO_DEVICE;
    default:
        return static_cast<int>(err);
    }
}
#else
int ioCodeFromErrno(int err) {
    switch (err) {
    case ENOENT:
        return ioFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
        return ioPathNotFound;
    case EMFILE:
    case ENFILE:
        return ioTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ioAccessDenied;
    case EBUSY:
    case ETXTBSY:
        return ioSharingViolation;
    case ENOSPC:
    case EDQUOT:
        return ioDiskFullOs;
    case EEXIST:
        return 80; // ERROR_FILE_EXISTS
    case ENOMEM:
        return 8; // ERROR_NOT_ENOUGH_MEMORY
    case ELOOP:
        return 1921; // ERROR_CANT_RESOLVE_FILENAME
    case EFBIG:
        return 223; // ERROR_FILE_TOO_LARGE
    case EAGAIN:
        return 33; // ERROR_LOCK_VIOLATION
    // Opening a named pipe for writing without waiting fails with ENXIO while nobody reads it.
    case ENXIO:
    case ENODEV:
        return ioNotReady;
    case EIO:
    // Unlisted values cannot pass through as they do on Windows, because the two numberings
    // differ: EPIPE is 32 on Linux and would read as a sharing violation.
    default:
        return 1117; // ERROR_IO_DEVICE
    }
}
#endif

} // namespace rtl

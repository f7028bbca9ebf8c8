/*
 * Gives Windows tests their fixtures: folders, files held open by a second handle, and an optional
 * scratch drive. Names stay UTF-8 until wide converts them for the Windows calls.
 */
#include "tests/support/winsupport.h"

#include <cstdlib>
#include <stdexcept>

namespace winsupport {

std::wstring wide(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int len = static_cast<int>(utf8.size());
    // The first call only measures; it returns 0 for invalid UTF-8, which ends in the exception
    // below.
    const int units =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), len, nullptr, 0);
    if (units <= 0)
        throw std::invalid_argument("fixture name is not UTF-8");
    std::wstring out(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), len, out.data(), units);
    return out;
}

TempFolder::TempFolder() {
    const std::u8string utf8 = std::filesystem::path(dir_.path()).make_preferred().u8string();
    path_.assign(utf8.begin(), utf8.end());
    // A drive root such as "C:\" has three characters and keeps its backslash, without which it
    // would mean the drive's current folder.
    while (path_.size() > 3 && path_.back() == '\\')
        path_.pop_back();
}

Held::Held(const std::string& file, DWORD access, DWORD share, DWORD disposition)
    : handle_(CreateFileW(wide(file).c_str(), access, share, nullptr, disposition,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {
    // Read at once, because later Windows calls may overwrite the thread's last error.
    if (handle_ == INVALID_HANDLE_VALUE)
        error_ = GetLastError();
}

Held::~Held() {
    if (ok())
        CloseHandle(handle_);
}

void makeFolder(const std::string& folder) {
    if (!CreateDirectoryW(wide(folder).c_str(), nullptr))
        throw std::runtime_error("cannot create fixture folder " + folder);
}

bool exists(const std::string& path) {
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> scratchDriveRoot() {
    const char* root = std::getenv("TARNWICK_SCRATCH_DRIVE");
    if (root == nullptr || *root == '\0')
        return std::nullopt;
    return std::string(root);
}

} // namespace winsupport

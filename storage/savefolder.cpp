#include "storage/savefolder.h"

#include "rtl/ioerror.h"
#include "rtl/paths.h"

namespace tarnwick {

namespace {

#ifdef _WIN32
// The file names a folder, not a secret: it takes the start-up folder's inherited access, so
// that every account starting the program from a shared folder can save.
constexpr auto dirinfoAccess = rtl::TextFile::Access::Shared;
#else
// Private like a password file: choosing this file in the dialog makes it one.
constexpr auto dirinfoAccess = rtl::TextFile::Access::OwnerOnly;
#endif

} // namespace

rtl::NativeString dirinfo0;
rtl::NativeString dirinfo;
rtl::TextFile txt;

void loadSaveFolder() {
    dirinfo0 = rtl::getCurrentDir();
    dirinfo.clear();
    const rtl::NativeString name = rtl::toNative(dirinfoFileName);
    if (!rtl::fileExists(name))
        return;
    try {
        txt.assign(name);
        txt.reset();
        rtl::NativeString line = txt.readLine();
        txt.close();
        dirinfo = std::move(line);
    } catch (const rtl::EInOutError&) {
        // An unreadable file is treated as no file: the dialog opens in the start-up folder.
        dirinfo.clear();
    }
}

void storeSaveFolder(const rtl::NativeString& fileName) {
    dirinfo = rtl::extractFileDir(fileName);
    rtl::setCurrentDir(dirinfo);
    // With the start-up folder unknown (removed before the start, say), the file would go
    // to the root of the file system or of the drive instead.
    if (dirinfo0.empty())
        throw rtl::EInOutError(rtl::ioPathNotFound);
    txt.assign(dirinfo0 + static_cast<rtl::NativeChar>(rtl::PathDelim) +
               rtl::toNative(dirinfoFileName));
    txt.rewrite(dirinfoAccess);
    txt.writeLine(dirinfo);
    txt.close();
}

rtl::NativeString initialSaveFolder() {
    return dirinfo.empty() ? dirinfo0 : dirinfo;
}

rtl::NativeString dialogFolder(const rtl::NativeString& folder) {
#ifdef _WIN32
    const std::size_t units = folder.size();
#else
    const std::size_t units = rtl::utf16Length(folder);
#endif
    // The remembered folder comes from a file others may write; the system's dialog copies
    // its initial folder into buffers of MAX_PATH characters.
    return units <= rtl::maxPathLength ? folder : rtl::NativeString();
}

} // namespace tarnwick

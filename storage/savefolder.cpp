#include "storage/savefolder.h"

#include "rtl/ioerror.h"
#include "rtl/paths.h"

namespace tarnwick {

std::string dirinfo0;
std::string dirinfo;
rtl::TextFile txt;

void loadSaveFolder() {
    dirinfo0 = rtl::getCurrentDir();
    dirinfo.clear();
    if (!rtl::fileExists(dirinfoFileName))
        return;
    try {
        txt.assign(dirinfoFileName);
        txt.reset();
        std::string line = txt.readLine();
        txt.close();
        dirinfo = std::move(line);
    } catch (const rtl::EInOutError&) {
        // An unreadable file is treated as no file: the dialog opens in the start-up folder.
        dirinfo.clear();
    }
}

void storeSaveFolder(const std::string& fileName) {
    dirinfo = rtl::extractFileDir(fileName);
    rtl::setCurrentDir(dirinfo);
    txt.assign(dirinfo0 + rtl::PathDelim + dirinfoFileName);
    // Private like a password file: choosing this file in the dialog makes it one.
    txt.rewrite(rtl::TextFile::Access::OwnerOnly);
    txt.writeLine(dirinfo);
    txt.close();
}

std::string initialSaveFolder() {
    return dirinfo.empty() ? dirinfo0 : dirinfo;
}

} // namespace tarnwick

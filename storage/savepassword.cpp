/*
 * Writes the shown password into a file the user picks; an empty password or a cancelled dialog
 * ends the command before any file is touched.
 */
#include "storage/savepassword.h"

#include "storage/savefolder.h"

namespace tarnwick {

rtl::NativeString FileDum;

void writePasswordFile(const rtl::NativeString& fileName, const std::string& password) {
    txt.assign(fileName);
    txt.rewrite(rtl::TextFile::Access::OwnerOnly);
    txt.writeLine(rtl::toNative(password));
    txt.close();
}

void savePassword(const SavePasswordSteps& steps) {
    if (steps.password().empty())
        return;
    const std::optional<rtl::NativeString> chosen =
        steps.chooseFile(dialogFolder(initialSaveFolder()));
    if (!chosen)
        return;
    FileDum = *chosen;
    // If this throws, the chosen file is neither created nor emptied.
    storeSaveFolder(FileDum);
    writePasswordFile(FileDum, steps.password());
}

} // namespace tarnwick

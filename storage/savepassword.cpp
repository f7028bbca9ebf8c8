#include "storage/savepassword.h"

#include "storage/savefolder.h"

namespace tarnwick {

std::string FileDum;

void writePasswordFile(const std::string& fileName, const std::string& password) {
    txt.assign(fileName);
    txt.rewrite(rtl::TextFile::Access::OwnerOnly);
    txt.writeLine(password);
    txt.close();
}

void savePassword(const SavePasswordSteps& steps) {
    if (steps.password().empty())
        return;
    const std::optional<std::string> chosen = steps.chooseFile(initialSaveFolder());
    if (!chosen)
        return;
    FileDum = *chosen;
    storeSaveFolder(FileDum);
    writePasswordFile(FileDum, steps.password());
}

} // namespace tarnwick

#include "TSaveDialog.h"

#include "TApplication.h"

#include <QDir>

bool TSaveDialog::Execute() {
    const std::optional<QString> chosen =
        Application->dialogs().saveFile(owner_, {InitialDir, FileName});
    if (!chosen)
        return false;
    // Qt's dialogs answer with "/" everywhere; the path rules expect the system's own.
    FileName = QDir::toNativeSeparators(*chosen);
    return true;
}

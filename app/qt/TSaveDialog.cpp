/*
 * Passes the remembered folder and file to the application's dialog provider; cancelling leaves
 * FileName unchanged.
 */
#include "TSaveDialog.h"

#include "TApplication.h"

bool TSaveDialog::Execute() {
    const std::optional<QString> chosen =
        Application->dialogs().saveFile(owner_, {InitialDir, FileName});
    if (!chosen)
        return false;
    FileName = *chosen;
    return true;
}

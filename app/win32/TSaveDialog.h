#pragma once

#include <windows.h>

#include "rtl/paths.h"

// The system's save-file dialog with the program's settings: no filter, no default
// extension, no title of its own, no overwrite question, no check of the folder or the
// file, resizable. It opens in InitialDir (none when empty), and FileName keeps the chosen
// file's full path for the next use.
struct TSaveDialog {
    rtl::NativeString InitialDir;
    rtl::NativeString FileName;
    // True when the user chose a file, false on Cancel; a dialog that fails throws.
    bool Execute(HWND owner);
};

// Whether the dialog's Show chose a file (S_OK) or was cancelled; any other result is a
// failure, thrown with its code.
bool saveDialogChosen(HRESULT shown);

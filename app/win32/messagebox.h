#pragma once

#include <windows.h>

#include <string>

// MessageBoxW, whose copy the program makes itself. Windows' message box puts its whole
// text on the clipboard on Ctrl+C, a password it shows included, without the formats that
// keep a secret out of the clipboard history (clipboard.h); Wine's makes no copy at all.
// While this box is open, Ctrl+C in it and WM_COPY sent to it put the same text Windows
// would put there, marked as a secret, and Windows' own copy never runs.
int showMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type);

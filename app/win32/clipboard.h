#pragma once

#include <windows.h>

#include <string>

// The text of a window (a control's caption, an edit's contents).
std::wstring windowText(HWND w);

// Puts a text that holds a password on the clipboard, with the formats that keep Windows'
// clipboard history, its cloud clipboard and clipboard monitors from taking it
// (https://learn.microsoft.com/en-us/windows/win32/dataxchg/clipboard-formats#cloud-clipboard-and-clipboard-history-formats).
// The text goes on only when every one of them went on too; `owner` owns the clipboard.
void putSecretText(HWND owner, const std::wstring& text);

#pragma once

#include "app/common/command.h"

#include <windows.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

// The application object: the title, the boxes that bear it, the message loop, and the
// reporting of exceptions at a command's edge, before they could unwind through Win32.
class TApplication {
public:
    explicit TApplication(HINSTANCE instance);

    HINSTANCE Instance;
    // Derived from the executable's file name; the caption of every box.
    std::wstring Title;
    HWND MainForm = nullptr;

    // The boxes copy their text on Ctrl+C marked as a secret (showMessageBox).
    // A box with no icon and a single OK button.
    void messageBox(const std::wstring& text) const;
    // A box with an error icon and a single OK button.
    void showException(const std::exception& e) const;

    template <typename Handler> void runCommand(Handler&& handler) const;

    // Shows the main window as the launcher asked and runs the message loop until the
    // window is destroyed; the exit code.
    int run(HWND mainForm);

    // Ends the process at once with exit code 0, after the program's clean-up, without
    // returning to the caller (a menu, say).
    [[noreturn]] void halt() const;

private:
    HWND boxOwner() const;
};

template <typename Handler> void TApplication::runCommand(Handler&& handler) const {
    appshell::runCommand(std::forward<Handler>(handler),
                         [this](const std::exception& e) { showException(e); });
}

extern TApplication* Application;

// The show command for the main window, from the launcher's STARTUPINFO: maximized when
// asked for maximized, minimized when asked for minimized without activation, otherwise
// normal.
int mainWindowShowCommand(bool launcherSetShowWindow, WORD launcherShowWindow);

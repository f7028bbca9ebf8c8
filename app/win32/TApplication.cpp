/*
 * Keeps the state shared by the message loop and the message boxes. The constructor publishes the
 * object through the global Application, which the form's window procedure uses even while its
 * window is being created, so it must run first. run then holds the main window's handle until the
 * loop ends, and boxes fall back on it as owner.
 */
#include "TApplication.h"

#include "Unit1.h"
#include "messagebox.h"

#include "rtl/apptitle.h"
#include "rtl/paths.h"

#include <cstdio>
#include <vector>

TApplication* Application = nullptr;

namespace {

std::wstring exePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        // A truncated path returns the whole buffer size, so only a smaller count is complete: 300
        // characters fail at 260 and fit at 520. Failure returns 0, giving an empty path.
        if (n < buffer.size())
            return {buffer.data(), n};
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

TApplication::TApplication(HINSTANCE instance)
    : Instance(instance), Title(rtl::toNative(rtl::applicationTitle(rtl::toUtf8(exePath())))) {
    Application = this;
}

HWND TApplication::boxOwner() const {
    // Null when no window of this thread is active; MainForm is null too outside run.
    const HWND active = GetActiveWindow();
    return active ? active : MainForm;
}

void TApplication::messageBox(const std::wstring& text) const {
    showMessageBox(boxOwner(), text, Title, MB_OK);
}

void TApplication::showException(const std::exception& e) const {
    showMessageBox(boxOwner(), rtl::toNative(e.what()), Title, MB_OK | MB_ICONERROR);
}

int mainWindowShowCommand(bool launcherSetShowWindow, WORD launcherShowWindow) {
    if (!launcherSetShowWindow)
        return SW_SHOWNORMAL;
    switch (launcherShowWindow) {
    case SW_SHOWMAXIMIZED:
        return SW_SHOWMAXIMIZED;
    case SW_SHOWMINNOACTIVE:
        return SW_SHOWMINNOACTIVE;
    default:
        return SW_SHOWNORMAL;
    }
}

int TApplication::run(HWND mainForm) {
    MainForm = mainForm;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    ShowWindow(mainForm, mainWindowShowCommand((startup.dwFlags & STARTF_USESHOWWINDOW) != 0,
                                               startup.wShowWindow));
    UpdateWindow(mainForm);

    MSG msg{};
    BOOL got;
    // GetMessageW returns 0 for WM_QUIT but -1 on error, when msg holds no exit code.
    while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0 && got != -1) {
        // The dialog manager gives the window Tab order, select-all on Tab entry and the
        // check box's access key, with Alt and, on a button, alone.
        if (IsWindow(MainForm) && IsDialogMessageW(MainForm, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    MainForm = nullptr;
    return got == -1 ? 0 : static_cast<int>(msg.wParam);
}

void TApplication::halt() const {
    // ExitProcess unwinds no stack, so clean-up and flushing come first.
    Unit1Finalization();
    (void)std::fflush(nullptr); // nothing is left to report a failure to
    ExitProcess(0);
}

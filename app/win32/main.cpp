#include "TApplication.h"
#include "Unit1.h"

#include <commctrl.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Every DLL loaded from now on comes from the system folder, never from the program's
    // own folder or the working directory (the remembered save folder).
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // The program takes no arguments; the show state comes from STARTUPINFO (run).
    TApplication app(instance);
    const int code = appshell::runProgram(
        [&] {
            Unit1Initialization();
            const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                                ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
            InitCommonControlsEx(&controls);
            TForm1 form(instance);
            Form1 = &form;
            const int loopCode = app.run(form.Handle);
            Form1 = nullptr;
            return loopCode;
        },
        [&](const std::exception& e) { app.showException(e); });
    Unit1Finalization();
    return code;
}

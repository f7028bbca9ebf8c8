#include "app/win32/TApplication.h"

#include <gtest/gtest.h>

// The main window's first show command, from what the launcher put in STARTUPINFO: only
// maximized and minimized without activation are taken over; every other request, and a
// launcher that sets no show state, gives a normal window.
TEST(Win32ShowState, TheLauncherChoosesMaximizedOrMinimizedWithoutActivationOnly) {
    struct Case {
        bool setShowWindow;
        WORD showWindow;
        int expected;
    };
    const Case cases[] = {
        {false, SW_SHOWMAXIMIZED, SW_SHOWNORMAL},   {false, SW_SHOWMINNOACTIVE, SW_SHOWNORMAL},
        {true, SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED}, {true, SW_SHOWMINNOACTIVE, SW_SHOWMINNOACTIVE},
        {true, SW_SHOWMINIMIZED, SW_SHOWNORMAL},    {true, SW_MINIMIZE, SW_SHOWNORMAL},
        {true, SW_FORCEMINIMIZE, SW_SHOWNORMAL},    {true, SW_HIDE, SW_SHOWNORMAL},
        {true, SW_SHOWNOACTIVATE, SW_SHOWNORMAL},   {true, SW_SHOWNA, SW_SHOWNORMAL},
        {true, SW_SHOWDEFAULT, SW_SHOWNORMAL},      {true, SW_RESTORE, SW_SHOWNORMAL},
        {true, SW_SHOWNORMAL, SW_SHOWNORMAL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mainWindowShowCommand(c.setShowWindow, c.showWindow), c.expected)
            << "STARTF_USESHOWWINDOW " << c.setShowWindow << ", wShowWindow " << c.showWindow;
}

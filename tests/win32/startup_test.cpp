#include "app/common/command.h"
#include "app/win32/TApplication.h"
#include "app/win32/Unit1.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// A control class the main window needs is missing, so WM_CREATE fails part way: the window
// is not created, start-up reports why and ends with 1, and no quit message is left to close
// the error box at once.
TEST(Win32StartUp, AWindowThatCannotBeBuiltEndsTheStartUpWithOne) {
    TApplication app(GetModuleHandleW(nullptr));
    const HMODULE comctl32 = GetModuleHandleW(L"comctl32.dll");
    WNDCLASSEXW upDown{};
    upDown.cbSize = sizeof upDown;
    ASSERT_TRUE(GetClassInfoExW(comctl32, UPDOWN_CLASSW, &upDown));
    ASSERT_TRUE(UnregisterClassW(UPDOWN_CLASSW, comctl32));

    std::vector<std::string> reported;
    bool built = false;
    const int code = appshell::runProgram(
        [&] {
            TForm1 form(app.Instance);
            built = true;
            return 0;
        },
        [&](const std::exception& e) { reported.emplace_back(e.what()); });
    upDown.hInstance = comctl32;
    upDown.lpszClassName = UPDOWN_CLASSW;
    RegisterClassExW(&upDown);
    UnregisterClassW(L"TForm1", app.Instance); // for the next test's window

    EXPECT_EQ(code, 1);
    EXPECT_FALSE(built);
    EXPECT_EQ(reported,
              std::vector<std::string>{"A control of the main window cannot be created."});
    EXPECT_EQ(FindWindowW(L"TForm1", nullptr), nullptr);
    MSG quit;
    EXPECT_FALSE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

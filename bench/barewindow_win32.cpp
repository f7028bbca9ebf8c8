// A bare Win32 window for comparison with the Windows program's: a window with a menu bar
// and the same kinds of controls at the same places, built the same way (static, Unicode,
// the same manifest and icon), and no logic beyond the button showing a message box.
#include <windows.h>

#include <commctrl.h>

namespace {

// Must differ from the menu ids 1 and 2, since buttons and menu items both arrive through
// WM_COMMAND.
constexpr int idButton = 101;

// The right and bottom of r hold a width and a height, not edges, in 96-dpi units: {89, 14, 624,
// 25} at 120 dpi starts at x 111 and is 780 wide.
HWND child(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, RECT r, HFONT font,
           int id = 0) {
    const int dpi = static_cast<int>(GetDpiForWindow(parent));
    // For a child window the menu parameter carries the control id.
    HWND h = CreateWindowExW(
        0, cls, text, WS_CHILD | WS_VISIBLE | style, MulDiv(r.left, dpi, 96),
        MulDiv(r.top, dpi, 96), MulDiv(r.right, dpi, 96), MulDiv(r.bottom, dpi, 96), parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return h;
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        const int dpi = static_cast<int>(GetDpiForWindow(hwnd));
        // A negative height asks for the character height without internal leading: -14 at 96 dpi,
        // -21 at 144. The controls only borrow the font, so it has to outlive them.
        HFONT font = CreateFontW(-MulDiv(14, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                 DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
        child(hwnd, L"EDIT", L"", WS_BORDER | WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL,
              {89, 14, 624, 25}, font);
        HWND spin = child(hwnd, L"EDIT", L"8", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                          {30, 14, 51, 27}, font);
        // Created with no size, because UDM_SETBUDDY places it at the right edge inside the edit
        // and narrows the edit to fit. The edit must therefore exist first.
        HWND updown = CreateWindowExW(
            0, UPDOWN_CLASSW, nullptr,
            WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS, 0, 0, 0, 0,
            hwnd, nullptr, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(updown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(spin), 0);
        SendMessageW(updown, UDM_SETRANGE32, 2, 100);
        child(hwnd, L"BUTTON", L"Generate new PW", WS_TABSTOP | BS_PUSHBUTTON, {120, 48, 181, 31},
              font, idButton);
        child(hwnd, L"BUTTON", L"Include some special characters", WS_TABSTOP | BS_AUTOCHECKBOX,
              {120, 86, 521, 17}, font);
        child(hwnd, L"STATIC", L"Digits for PW", 0, {15, 48, 80, 17}, font);
        child(hwnd, L"STATIC", L"Made by nobody", 0, {355, 126, 366, 17}, font);
        return 0;
    }
    case WM_COMMAND:
        // Save Password has id 1 and matches neither branch. Id 2 is Exit and also IDCANCEL, which
        // IsDialogMessageW sends for Esc, so that key closes the window too.
        if (LOWORD(wParam) == idButton)
            MessageBoxW(hwnd, L"Button clicked", L"Barewindow", MB_OK);
        else if (LOWORD(wParam) == 2)
            DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        // Makes GetMessageW return 0, which ends the loop in wWinMain.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    // The up-down class has to be registered before the main window exists, as WM_CREATE already
    // uses it.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A system colour index is passed plus one, so that index 0 is not mistaken for a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"BareWindow";
    // Every Windows program has an icon, and Wine makes an X icon property of it.
    wc.hIcon = LoadIconW(instance, L"MAINICON");
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
    RegisterClassExW(&wc);

    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, 1, L"&Save Password");
    AppendMenuW(file, MF_STRING, 2, L"&Exit");
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");

    // The client area is 723 by 153 at the window's resolution, as in the program.
    const UINT dpi = GetDpiForSystem();
    // Starts as the client area, 904 by 191 at 120 dpi. The adjustment below grows it by the
    // frame, caption and menu bar and moves left and top below zero, so the window size is taken
    // as differences.
    RECT r{0, 0, MulDiv(723, static_cast<int>(dpi), 96), MulDiv(153, static_cast<int>(dpi), 96)};
    const DWORD style = WS_OVERLAPPEDWINDOW;
    AdjustWindowRectExForDpi(&r, style, TRUE, 0, dpi);
    HWND hwnd =
        CreateWindowExW(0, wc.lpszClassName, L"Bare window", style, CW_USEDEFAULT, CW_USEDEFAULT,
                        r.right - r.left, r.bottom - r.top, nullptr, bar, instance, nullptr);
    ShowWindow(hwnd, show);

    MSG msg;
    // GetMessageW returns -1 on failure, so a plain test for nonzero would keep looping on it.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Handles Tab between the controls; a message it has processed must not be dispatched a
        // second time.
        if (!IsDialogMessageW(hwnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}

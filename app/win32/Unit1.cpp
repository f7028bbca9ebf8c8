#include "Unit1.h"

#include "TApplication.h"
#include "app/common/accesskeys.h"
#include "app/common/generate.h"
#include "app/common/lengthfield.h"
#include "app/win32/scaling.h"
#include "generator/chartable.h"
#include "storage/savefolder.h"
#include "storage/savepassword.h"

#include <commctrl.h>
#include <commdlg.h>
#include <windowsx.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <vector>

TForm1* Form1 = nullptr;

namespace {

constexpr wchar_t className[] = L"TForm1";
constexpr DWORD formStyle = WS_OVERLAPPEDWINDOW;

enum ControlId : int {
    idLabel1 = 101,
    idLabel2,
    idEdit1,
    idButton1,
    idSpinEdit1,
    idSpinEdit1UpDown,
    idCheckBox1,
};

// The stored layout, in pixels at 96 dpi.
constexpr int clientWidth = 723;
constexpr int clientHeight = 153;
constexpr scaling::Box label1Box{355, 126, 366, 17};
constexpr scaling::Box label2Box{15, 48, 80, 17};
constexpr scaling::Box edit1Box{89, 14, 624, 25};
constexpr scaling::Box button1Box{120, 48, 181, 31};
constexpr scaling::Box spinEdit1Box{30, 14, 51, 27};
constexpr scaling::Box checkBox1Box{120, 86, 521, 17};
constexpr int upDownWidth = 17; // the right-hand part of SpinEdit1's box
constexpr int fontHeight = 14;
constexpr int checkBoxFontHeight = 13;
constexpr COLORREF red = RGB(255, 0, 0);
constexpr COLORREF black = RGB(0, 0, 0);

std::wstring windowText(HWND w) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
    return text;
}

// wchar_t is UTF-16 on Windows.
std::u16string utf16(const std::wstring& s) {
    return {s.begin(), s.end()};
}
std::wstring wide(const std::u16string& s) {
    return {s.begin(), s.end()};
}

std::u16string decimalSeparator() {
    wchar_t buffer[8] = {};
    const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8);
    return n > 1 ? std::u16string(buffer, buffer + n - 1) : u".";
}

scaling::Box boxOf(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void place(HWND w, const scaling::Box& b) {
    MoveWindow(w, b.left, b.top, b.width, b.height, TRUE);
}

HFONT tahoma(int pixelHeight) {
    // A negative height is the character height, as the layout gives it.
    return CreateFontW(-pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

// Labels grow to their text, as the toolkit's auto-sized labels do, rather than wrap it.
void fitLabel(HWND label) {
    const std::wstring text = windowText(label);
    HDC dc = GetDC(label);
    const HGDIOBJ old = SelectObject(dc, GetWindowFont(label));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    const scaling::Box box = boxOf(label);
    if (extent.cx > box.width)
        place(label, {box.left, box.top, extent.cx, box.height});
}

template <typename Handler> LRESULT guarded(Handler&& handler) {
    // Nothing may unwind into the system's code that called the window procedure.
    LRESULT result = 0;
    Application->runCommand([&] { result = handler(); });
    return result;
}

// The save dialog's library is loaded when the dialog is first shown: it brings the
// shell's libraries with it, which would otherwise cost every start of the program.
BOOL getSaveFileName(OPENFILENAMEW* ofn) {
    using GetSaveFileNameFn = BOOL(WINAPI*)(OPENFILENAMEW*);
    static const GetSaveFileNameFn fn = [] {
        const HMODULE lib = LoadLibraryExW(L"comdlg32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return lib ? reinterpret_cast<GetSaveFileNameFn>(
                         reinterpret_cast<void*>(GetProcAddress(lib, "GetSaveFileNameW")))
                   : nullptr;
    }();
    if (!fn)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "The save dialog is not available");
    return fn(ofn);
}

} // namespace

bool TSaveDialog::Execute(HWND owner) {
    // Room for names longer than the program accepts, so that the save reports them.
    std::vector<wchar_t> file(32768, L'\0');
    std::copy_n(FileName.begin(), std::min(FileName.size(), file.size() - 1), file.begin());
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = InitialDir.empty() ? nullptr : InitialDir.c_str();
    // OFN_NOCHANGEDIR: the save command alone decides the working directory.
    ofn.Flags =
        OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_NOTESTFILECREATE | OFN_NOCHANGEDIR;
    if (!getSaveFileName(&ofn))
        return false;
    // The dialog takes "/" too; the folder rules need the name of the file really written.
    FileName = rtl::fullPathName(file.data());
    return true;
}

TForm1::TForm1(HINSTANCE instance) : instance_(instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = className;
    // The program's one icon, for the window and its taskbar button.
    wc.hIcon = LoadIconW(instance, L"MAINICON");
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
    if (!RegisterClassExW(&wc))
        throw std::runtime_error("The main window class cannot be registered.");
    CreateWindowExW(0, className, L"Tarnwick 2017", formStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
    if (!Handle)
        throw std::runtime_error("The main window cannot be created.");
}

TForm1::~TForm1() {
    if (Handle)
        DestroyWindow(Handle);
    DeleteObject(font_);
    DeleteObject(checkBoxFont_);
    DeleteObject(red_);
}

LRESULT CALLBACK TForm1::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TForm1* self;
    if (msg == WM_NCCREATE) {
        self = static_cast<TForm1*>(reinterpret_cast<LPCREATESTRUCTW>(lParam)->lpCreateParams);
        self->Handle = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<TForm1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    return guarded([&] { return self->HandleMessage(hwnd, msg, wParam, lParam); });
}

LRESULT TForm1::HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        HANDLE_MSG(hwnd, WM_CREATE, OnCreate);
        HANDLE_MSG(hwnd, WM_COMMAND, OnCommand);
        HANDLE_MSG(hwnd, WM_NOTIFY, OnNotify);
        HANDLE_MSG(hwnd, WM_CTLCOLORSTATIC, OnCtlColorStatic);
        HANDLE_MSG(hwnd, WM_ACTIVATE, OnActivate);
        HANDLE_MSG(hwnd, WM_SETFOCUS, OnSetFocus);
        HANDLE_MSG(hwnd, WM_DESTROY, OnDestroy);
    case WM_DPICHANGED:
        OnDpiChanged(hwnd, HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void TForm1::CreateFonts() {
    font_ = tahoma(fontHeight_);
    checkBoxFont_ = tahoma(checkBoxFontHeight_);
}

BOOL TForm1::OnCreate(HWND hwnd, LPCREATESTRUCTW) {
    dpi_ = GetDpiForWindow(hwnd);
    const int dpi = static_cast<int>(dpi_);
    fontHeight_ = scaling::scaled(fontHeight, dpi, scaling::designDpi);
    checkBoxFontHeight_ = scaling::scaled(checkBoxFontHeight, dpi, scaling::designDpi);
    CreateFonts();
    red_ = CreateSolidBrush(red);

    // The captions get their access keys by the same rule as the Linux program's menu.
    const auto menus = appshell::withAccessKeys({u"File"});
    const auto items = appshell::withAccessKeys({u"Save Password", u"Exit"});
    File1 = CreatePopupMenu();
    AppendMenuW(File1, MF_STRING, SavePassword1, wide(items[0]).c_str());
    AppendMenuW(File1, MF_STRING, Exit1, wide(items[1]).c_str());
    MainMenu1 = CreateMenu();
    AppendMenuW(MainMenu1, MF_POPUP, reinterpret_cast<UINT_PTR>(File1), wide(menus[0]).c_str());
    SetMenu(hwnd, MainMenu1);

    // Created in tab order: Edit1, Button1, SpinEdit1, CheckBox1.
    const auto child = [&](DWORD exStyle, const wchar_t* cls, const wchar_t* text, DWORD style,
                           int id, const scaling::Box& box) {
        const scaling::Box b = scaling::scaled(box, dpi, scaling::designDpi);
        HWND w = CreateWindowExW(
            exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, b.left, b.top, b.width, b.height,
            hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
        if (!w)
            throw std::runtime_error("A control of the main window cannot be created.");
        SetWindowFont(w, font_, FALSE);
        return w;
    };
    Label1 = child(0, WC_STATICW, L"Made by the Tarnwick developers",
                   SS_LEFTNOWORDWRAP | SS_NOPREFIX, idLabel1, label1Box);
    Label2 = child(0, WC_STATICW, L"Digits for PW", SS_LEFTNOWORDWRAP | SS_NOPREFIX, idLabel2,
                   label2Box);
    fitLabel(Label1);
    fitLabel(Label2);
    Edit1 = child(WS_EX_CLIENTEDGE, WC_EDITW, L"", WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL,
                  idEdit1, edit1Box);
    Button1 =
        child(0, WC_BUTTONW, L"Generate new PW", WS_TABSTOP | BS_PUSHBUTTON, idButton1, button1Box);
    scaling::Box editPart = spinEdit1Box;
    editPart.width -= upDownWidth;
    const scaling::Box upDownPart{spinEdit1Box.left + editPart.width, spinEdit1Box.top, upDownWidth,
                                  spinEdit1Box.height};
    // ES_AUTOHSCROLL: without it the edit refuses what does not fit ("150" becomes "15").
    SpinEdit1.Edit =
        child(WS_EX_CLIENTEDGE, WC_EDITW, std::to_wstring(appshell::lengthInitial).c_str(),
              WS_TABSTOP | ES_AUTOHSCROLL, idSpinEdit1, editPart);
    SpinEdit1.UpDown = child(0, UPDOWN_CLASSW, nullptr, UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                             idSpinEdit1UpDown, upDownPart);
    SendMessageW(SpinEdit1.UpDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(SpinEdit1.Edit), 0);
    place(SpinEdit1.UpDown,
          scaling::scaled(upDownPart, dpi, scaling::designDpi)); // Wine narrows it
    // The field's own text is its value; the control stays in the middle of a range of its
    // own, so that it always offers both directions and reports each step (UDN_DELTAPOS).
    SendMessageW(SpinEdit1.UpDown, UDM_SETRANGE32, 0, 2);
    SendMessageW(SpinEdit1.UpDown, UDM_SETPOS32, 0, 1);
    SetWindowSubclass(SpinEdit1.Edit, SpinEditProc, 0, reinterpret_cast<DWORD_PTR>(this));
    CheckBox1 = child(0, WC_BUTTONW, L"Include some special characters, #,$,%,&,(,),@,*,?m!,etc.",
                      WS_TABSTOP | BS_AUTOCHECKBOX, idCheckBox1, checkBox1Box);
    SetWindowFont(CheckBox1, checkBoxFont_, FALSE);
    focused_ = Edit1;

    RECT frame{0, 0, scaling::scaled(clientWidth, dpi, scaling::designDpi),
               scaling::scaled(clientHeight, dpi, scaling::designDpi)};
    AdjustWindowRectExForDpi(&frame, formStyle, TRUE, 0, dpi_);
    SetWindowPos(hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

void TForm1::OnCommand(HWND, int id, HWND, UINT code) {
    switch (id) {
    case idButton1:
        if (code == BN_CLICKED)
            Application->runCommand([this] { Button1Click(); });
        break;
    case SavePassword1:
        Application->runCommand([this] { SavePassword1Click(); });
        break;
    case Exit1:
        Exit1Click();
        break;
    case IDOK:
        // Enter: the dialog manager's request for a default button, which the window has
        // not; the focused button is pressed, and the length field refuses the key.
        if (GetFocus() == Button1)
            Application->runCommand([this] { Button1Click(); });
        else if (GetFocus() == SpinEdit1.Edit)
            MessageBeep(MB_OK);
        break;
    default:
        break;
    }
}

LRESULT TForm1::OnNotify(HWND hwnd, int id, NMHDR* header) {
    if (header->hwndFrom == SpinEdit1.UpDown && header->code == UDN_DELTAPOS) {
        const auto* change = reinterpret_cast<const NMUPDOWN*>(header);
        const int v = appshell::fieldStep(utf16(windowText(SpinEdit1.Edit)),
                                          change->iDelta > 0 ? 1 : -1, appshell::lengthRange);
        SetWindowTextW(SpinEdit1.Edit, std::to_wstring(v).c_str());
        Edit_SetSel(SpinEdit1.Edit, 0, -1);
        return TRUE; // the control keeps its own position
    }
    return FORWARD_WM_NOTIFY(hwnd, id, header, DefWindowProcW);
}

HBRUSH TForm1::OnCtlColorStatic(HWND hwnd, HDC dc, HWND control, int) {
    if (control == CheckBox1) {
        SetTextColor(dc, black);
        SetBkColor(dc, red);
        return red_;
    }
    return FORWARD_WM_CTLCOLORSTATIC(hwnd, dc, control, DefWindowProcW);
}

void TForm1::OnActivate(HWND hwnd, UINT state, HWND other, BOOL minimized) {
    // The focus comes back to the control that had it, as in a dialog.
    if (state == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus))
            focused_ = focus;
    }
    FORWARD_WM_ACTIVATE(hwnd, state, other, minimized, DefWindowProcW);
}

void TForm1::OnSetFocus(HWND, HWND) {
    if (focused_ && IsWindow(focused_))
        SetFocus(focused_);
}

void TForm1::OnDpiChanged(HWND hwnd, UINT dpi, const RECT* suggested) {
    const int newDpi = static_cast<int>(dpi);
    const int oldDpi = static_cast<int>(dpi_);
    dpi_ = dpi;
    const HFONT oldFont = font_;
    const HFONT oldCheckBoxFont = checkBoxFont_;
    fontHeight_ = scaling::scaled(fontHeight_, newDpi, oldDpi);
    checkBoxFontHeight_ = scaling::scaled(checkBoxFontHeight_, newDpi, oldDpi);
    CreateFonts();
    for (HWND w : {Label1, Label2, Edit1, Button1, SpinEdit1.Edit, SpinEdit1.UpDown, CheckBox1}) {
        place(w, scaling::scaled(boxOf(w), newDpi, oldDpi));
        SetWindowFont(w, w == CheckBox1 ? checkBoxFont_ : font_, TRUE);
    }
    fitLabel(Label1);
    fitLabel(Label2);
    SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    DeleteObject(oldFont);
    DeleteObject(oldCheckBoxFont);
}

void TForm1::OnDestroy(HWND) {
    Handle = nullptr;
    PostQuitMessage(0);
}

void TForm1::ClampSpinEdit() {
    if (const auto corrected = appshell::fieldValueOnFocusLoss(utf16(windowText(SpinEdit1.Edit)),
                                                               appshell::lengthRange))
        SetWindowTextW(SpinEdit1.Edit, std::to_wstring(*corrected).c_str());
}

LRESULT CALLBACK TForm1::SpinEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR id, DWORD_PTR data) {
    auto* self = reinterpret_cast<TForm1*>(data);
    const LRESULT refused = guarded([&]() -> LRESULT {
        switch (msg) {
        case WM_CHAR:
            // Typing is filtered; a paste (Ctrl+V is a control character) is not.
            if (!appshell::fieldAcceptsTyped(static_cast<char16_t>(wParam), decimalSeparator())) {
                MessageBeep(MB_OK);
                return 1;
            }
            break;
        case WM_KILLFOCUS:
            // Only when the focus moves to another control of the window: a box, the
            // save dialog or another program takes it for a while without that.
            if (auto* const next = reinterpret_cast<HWND>(wParam);
                next && IsChild(self->Handle, next))
                self->ClampSpinEdit();
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(hwnd, SpinEditProc, id);
            break;
        default:
            break;
        }
        return 0;
    });
    if (refused)
        return 0;
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

void TForm1::Button1Click() {
    appshell::generate({
        .includeSpecial = [this] { return Button_GetCheck(CheckBox1) == BST_CHECKED; },
        .length =
            [this] {
                return appshell::fieldValue(utf16(windowText(SpinEdit1.Edit)),
                                            appshell::lengthRange);
            },
        .showPassword =
            [this](const std::string& password) {
                SetWindowTextW(Edit1, rtl::toNative(password).c_str());
            },
        .showMessage =
            [](const std::string& text) { Application->messageBox(rtl::toNative(text)); },
    });
}

void TForm1::SavePassword1Click() {
    tarnwick::savePassword({
        .password = [] { return rtl::toUtf8(windowText(Form1->Edit1)); },
        .chooseFile =
            [this](const rtl::NativeString& initialDir) -> std::optional<rtl::NativeString> {
            SaveDialog1.InitialDir = initialDir;
            if (!SaveDialog1.Execute(Handle))
                return std::nullopt;
            return SaveDialog1.FileName;
        },
    });
}

void TForm1::Exit1Click() {
    // No close request: the window goes at once, and the program ends before control
    // could return to the menu.
    DestroyWindow(Handle);
    Application->halt();
}

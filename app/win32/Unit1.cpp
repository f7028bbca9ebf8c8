#include "Unit1.h"

#include "TApplication.h"
#include "app/common/accesskeys.h"
#include "app/common/generate.h"
#include "app/common/lengthfield.h"
#include "app/win32/clipboard.h"
#include "app/win32/scaling.h"
#include "storage/savepassword.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <stdexcept>

TForm1* Form1 = nullptr;

namespace {

constexpr wchar_t className[] = L"TForm1";
constexpr DWORD formStyle = WS_OVERLAPPEDWINDOW;

constexpr COLORREF red = RGB(255, 0, 0);
constexpr COLORREF black = RGB(0, 0, 0);

// wchar_t is UTF-16 on Windows.
std::u16string utf16(const std::wstring& s) {
    return {s.begin(), s.end()};
}
std::wstring wide(const std::u16string& s) {
    return {s.begin(), s.end()};
}
// The table's texts are ASCII.
std::wstring wide(std::string_view s) {
    return {s.begin(), s.end()};
}
std::u16string utf16(std::string_view s) {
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
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, wide(layout::fontName).c_str());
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

// The order of the window's children. The dialog manager tabs through them in that order,
// and screen readers name a field after the static text just before it: so the controls
// go in tab order, each label just before the field it names, and the other labels last,
// where they name nothing.
std::vector<const layout::Control*> childOrder() {
    std::vector<const layout::Control*> order = layout::tabStops();
    for (const layout::Control& label : layout::controls) {
        if (label.kind != layout::Kind::label)
            continue;
        const auto named =
            std::ranges::find(order, label.caption, &layout::Control::accessibleName);
        order.insert(named, &label);
    }
    return order;
}

// Puts an edit's selected text on the clipboard as the edit's own copy does, marked as a
// secret (putSecretText).
void copySelectionAsSecret(HWND edit) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const std::wstring all = windowText(edit);
    end = std::min<DWORD>(end, static_cast<DWORD>(all.size()));
    if (start >= end)
        return;
    putSecretText(edit, all.substr(start, end - start));
}

template <typename Handler> LRESULT guarded(Handler&& handler) {
    // Nothing may unwind into the system's code that called the window procedure.
    LRESULT result = 0;
    Application->runCommand([&] { result = handler(); });
    return result;
}

} // namespace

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
    CreateWindowExW(0, className, wide(layout::title).c_str(), formStyle, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
    if (createFailure_)
        std::rethrow_exception(createFailure_);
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
    if (msg == WM_CREATE) {
        // A window that cannot be built in full is not created (-1); the failure goes to
        // the start-up that asked for the window, which reports it and ends the program.
        try {
            return self->HandleMessage(hwnd, msg, wParam, lParam);
        } catch (...) {
            self->createFailure_ = std::current_exception();
            return -1;
        }
    }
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
    case WM_SYSCOLORCHANGE:
        // Common controls learn of the change only from their top-level window.
        FORWARD_WM_SYSCOLORCHANGE(SpinEdit1.UpDown, SendMessageW);
        break;
    case WM_DPICHANGED:
        OnDpiChanged(hwnd, HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

BOOL TForm1::OnCreate(HWND hwnd, LPCREATESTRUCTW) {
    red_ = CreateSolidBrush(red);

    // The captions get their access keys by the same rule as the Linux program's menu.
    const auto menus = appshell::withAccessKeys({utf16(layout::fileMenu)});
    std::vector<std::u16string> captions;
    captions.reserve(layout::menuItems.size());
    for (const layout::MenuItem& item : layout::menuItems)
        captions.push_back(utf16(item.caption));
    const auto items = appshell::withAccessKeys(captions);
    File1 = CreatePopupMenu();
    for (std::size_t i = 0; i < items.size(); ++i)
        AppendMenuW(File1, MF_STRING, static_cast<UINT_PTR>(layout::menuItems[i].id),
                    wide(items[i]).c_str());
    MainMenu1 = CreateMenu();
    AppendMenuW(MainMenu1, MF_POPUP, reinterpret_cast<UINT_PTR>(File1), wide(menus[0]).c_str());
    SetMenu(hwnd, MainMenu1);

    for (const layout::Control* c : childOrder())
        CreateControl(hwnd, *c);
    // A paste is taken whole, however long (the default limit is 30,000 characters).
    Edit_LimitText(SpinEdit1.Edit, 0);
    focused_ = Edit1;

    const UINT dpi = GetDpiForWindow(hwnd);
    const scaling::WindowLayout at = LayOut(static_cast<int>(dpi));
    RECT frame{0, 0, at.clientWidth, at.clientHeight};
    AdjustWindowRectExForDpi(&frame, formStyle, TRUE, 0, dpi);
    SetWindowPos(hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

// Each control is made with no size: LayOut places it and gives it its font.
void TForm1::CreateControl(HWND hwnd, const layout::Control& c) {
    const auto child = [&](DWORD exStyle, const wchar_t* cls, DWORD style, int id) {
        HWND w = CreateWindowExW(
            exStyle, cls, wide(c.caption).c_str(),
            WS_CHILD | WS_VISIBLE | (c.tabOrder >= 0 ? WS_TABSTOP : 0) | style, 0, 0, 0, 0, hwnd,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
        if (!w)
            throw std::runtime_error("A control of the main window cannot be created.");
        return w;
    };
    switch (c.kind) {
    case layout::Kind::label:
        *(c.name == "Label1" ? &Label1 : &Label2) =
            child(0, WC_STATICW, SS_LEFTNOWORDWRAP | SS_NOPREFIX, c.id);
        break;
    case layout::Kind::edit: // the password field
        Edit1 = child(WS_EX_CLIENTEDGE, WC_EDITW, ES_READONLY | ES_AUTOHSCROLL, c.id);
        SetWindowSubclass(Edit1, PasswordEditProc, 0, 0);
        break;
    case layout::Kind::button:
        Button1 = child(0, WC_BUTTONW, BS_PUSHBUTTON, c.id);
        break;
    case layout::Kind::spinEdit:
        // ES_AUTOHSCROLL: without it the edit refuses what does not fit ("150" becomes "15").
        SpinEdit1.Edit = child(WS_EX_CLIENTEDGE, WC_EDITW, ES_AUTOHSCROLL, c.id);
        SetWindowTextW(SpinEdit1.Edit, std::to_wstring(layout::lengthInitial).c_str());
        SpinEdit1.UpDown = CreateWindowExW(
            0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0,
            0, 0, 0, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(layout::upDownId)),
            instance_, nullptr);
        if (!SpinEdit1.UpDown)
            throw std::runtime_error("A control of the main window cannot be created.");
        SendMessageW(SpinEdit1.UpDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(SpinEdit1.Edit), 0);
        // The field's own text is its value; the control stays in the middle of a range of
        // its own, so that it always offers both directions and reports each step
        // (UDN_DELTAPOS).
        SendMessageW(SpinEdit1.UpDown, UDM_SETRANGE32, 0, 2);
        SendMessageW(SpinEdit1.UpDown, UDM_SETPOS32, 0, 1);
        SetWindowSubclass(SpinEdit1.Edit, SpinEditProc, 0, reinterpret_cast<DWORD_PTR>(this));
        break;
    case layout::Kind::checkBox:
        CheckBox1 = child(0, WC_BUTTONW, BS_AUTOCHECKBOX, c.id);
        break;
    }
}

HWND TForm1::ControlWindow(const layout::Control& c) const {
    switch (c.kind) {
    case layout::Kind::label:
        return c.name == "Label1" ? Label1 : Label2;
    case layout::Kind::edit:
        return Edit1;
    case layout::Kind::button:
        return Button1;
    case layout::Kind::spinEdit:
        return SpinEdit1.Edit;
    case layout::Kind::checkBox:
        return CheckBox1;
    }
    return nullptr;
}

scaling::WindowLayout TForm1::LayOut(int dpi) {
    const scaling::WindowLayout at = scaling::windowAt(dpi);
    const HFONT oldFont = font_;
    const HFONT oldCheckBoxFont = checkBoxFont_;
    font_ = tahoma(at.fontHeight);
    checkBoxFont_ = tahoma(at.checkBoxFontHeight);
    for (std::size_t i = 0; i < layout::controls.size(); ++i) {
        const HWND w = ControlWindow(layout::controls[i]);
        place(w, at.boxes[i]);
        SetWindowFont(w, w == CheckBox1 ? checkBoxFont_ : font_, TRUE);
    }
    place(SpinEdit1.UpDown, at.upDown);
    // After the font, which resets them.
    SendMessageW(SpinEdit1.Edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                 MAKELPARAM(at.editMargin, at.editMargin));
    fitLabel(Label1);
    fitLabel(Label2);
    DeleteObject(oldFont);
    DeleteObject(oldCheckBoxFont);
    return at;
}

void TForm1::OnCommand(HWND, int id, HWND, UINT code) {
    switch (id) {
    case layout::control("Button1").id:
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
                                          change->iDelta > 0 ? 1 : -1, layout::lengthRange);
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
    LayOut(static_cast<int>(dpi));
    SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm1::OnDestroy(HWND) {
    Handle = nullptr;
    // A window that failed to be created has no message loop to end, and a quit message
    // would close the error box that reports the failure.
    if (!createFailure_)
        PostQuitMessage(0);
}

void TForm1::ClampSpinEdit() {
    if (const auto corrected =
            appshell::fieldValueOnFocusLoss(utf16(windowText(SpinEdit1.Edit)), layout::lengthRange))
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

// Ctrl+C and the context menu's Copy reach the edit as WM_COPY, Ctrl+Insert as a key.
LRESULT CALLBACK TForm1::PasswordEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR id, DWORD_PTR) {
    switch (msg) {
    case WM_COPY:
        guarded([&]() -> LRESULT {
            copySelectionAsSecret(hwnd);
            return 0;
        });
        return 0;
    case WM_KEYDOWN:
        // The edit copies on Ctrl+Insert without sending itself WM_COPY (Wine's does so).
        if (wParam == VK_INSERT && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) >= 0) {
            SendMessageW(hwnd, WM_COPY, 0, 0);
            return 0;
        }
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, PasswordEditProc, id);
        break;
    default:
        break;
    }
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

void TForm1::Button1Click() {
    appshell::generate({
        .includeSpecial = [this] { return Button_GetCheck(CheckBox1) == BST_CHECKED; },
        .lengthText = [this] { return utf16(windowText(SpinEdit1.Edit)); },
        .showLength =
            [this](int length) { SetWindowTextW(SpinEdit1.Edit, std::to_wstring(length).c_str()); },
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

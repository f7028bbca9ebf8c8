#include "messagebox.h"

#include "clipboard.h"

#include <commctrl.h>

#include <string>

namespace {

// A message box's text is its static item 0xFFFF, under Windows and Wine alike.
constexpr int boxTextItem = 0xFFFF;

// The box being shown, and what finds it and takes its copy: hooks of this thread only,
// set for the time of one MessageBoxW call. The program starts no thread, so one pointer
// is enough; a box shown while another is open links to the outer one.
struct BoxWatch {
    HHOOK creation = nullptr;
    HHOOK messages = nullptr;
    HWND box = nullptr;
    BoxWatch* outer = nullptr;
};
BoxWatch* watch = nullptr;

// Window class names are compared without regard to case, as Windows compares them.
bool hasClass(HWND w, const wchar_t* cls) {
    wchar_t name[16] = {};
    return GetClassNameW(w, name, 16) > 0 && lstrcmpiW(name, cls) == 0;
}

// The text Windows' message box copies: caption, text and the buttons' captions (in the
// order the box holds them, each followed by three spaces, a leading "&" dropped), between
// lines of 27 dashes, every line ended by CR LF.
std::wstring copyText(HWND box) {
    static const std::wstring line = L"---------------------------\r\n";
    std::wstring text = line + windowText(box) + L"\r\n" + line +
                        windowText(GetDlgItem(box, boxTextItem)) + L"\r\n" + line;
    // The children are walked directly, not through EnumChildWindows, so that nothing thrown
    // while the text grows can unwind through a system callback.
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!hasClass(child, L"Button") || !(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE))
            continue;
        const std::wstring caption = windowText(child);
        text += caption.starts_with(L'&') ? caption.substr(1) : caption;
        text += L"   ";
    }
    return text + L"\r\n" + line;
}

LRESULT CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                         DWORD_PTR) {
    switch (msg) {
    case WM_COPY:
        // Taken here, before the box's own procedure: Windows' unmarked copy never follows.
        // Nothing may unwind into the system's code; a copy that fails leaves the clipboard.
        try {
            putSecretText(hwnd, copyText(hwnd));
        } catch (...) {
        }
        return 0;
    case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, BoxProc, id);
        for (BoxWatch* w = watch; w; w = w->outer)
            if (w->box == hwnd)
                w->box = nullptr;
        break;
    default:
        break;
    }
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

// The first dialog window the call creates is the box: it is subclassed before it gets its
// first message.
LRESULT CALLBACK watchCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && watch && !watch->box) {
        auto* const w = reinterpret_cast<HWND>(wParam);
        const CREATESTRUCTW* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs;
        if (!(create->style & WS_CHILD) && hasClass(w, L"#32770") &&
            SetWindowSubclass(w, BoxProc, 0, 0))
            watch->box = w;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Windows' dialog loop sends the box WM_COPY when it takes Ctrl+C from the queue, while the
// box is in front; Wine's does not. Here the key becomes that WM_COPY, addressed to the box,
// before the loop sees it: the copy is made once, the same way on both.
LRESULT CALLBACK watchKeys(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && watch && watch->box &&
        msg->message == WM_KEYDOWN && msg->wParam == 'C' && GetKeyState(VK_CONTROL) < 0 &&
        (msg->hwnd == watch->box || IsChild(watch->box, msg->hwnd)) &&
        GetForegroundWindow() == watch->box) {
        msg->hwnd = watch->box;
        msg->message = WM_COPY;
        msg->wParam = 0;
        msg->lParam = 0;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

int showMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
    // Hooks and the pointer to this frame are undone however the call ends.
    struct Scope {
        BoxWatch mine{.outer = watch};
        Scope() {
            const DWORD thread = GetCurrentThreadId();
            mine.creation = SetWindowsHookExW(WH_CBT, watchCreation, nullptr, thread);
            mine.messages = SetWindowsHookExW(WH_GETMESSAGE, watchKeys, nullptr, thread);
            watch = &mine;
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope() {
            watch = mine.outer;
            if (mine.messages)
                UnhookWindowsHookEx(mine.messages);
            if (mine.creation)
                UnhookWindowsHookEx(mine.creation);
        }
    } scope;
    return MessageBoxW(owner, text.c_str(), caption.c_str(), type);
}

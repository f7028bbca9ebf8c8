// A console program for the end-to-end tests, run in the same Wine prefix as the program
// under test: prints every top-level window with its children as JSON (UTF-8), reading
// what a person sees but a test cannot get from X: box texts, icons, edit contents,
// selections, formatting rectangles, check states, the focus and the names screen readers
// read (MSAA).
//
//   inspect.exe                        all top-level windows
//   inspect.exe run SHOW PROGRAM       starts PROGRAM with the show command SHOW (a number)
//                                      in its STARTUPINFO, as a launcher does; waits for it
//                                      and ends with its exit code
//   inspect.exe extent HEIGHT TEXT     the width of TEXT in the window's font at the
//                                      character height HEIGHT
//   inspect.exe layout                 the window's table (app/common/layout.h) as JSON
//   inspect.exe clipboard              the clipboard: its formats in order (registered ones
//                                      by name, the others by number), its text, and the
//                                      DWORD held by each format that names one
//   inspect.exe copy HWND              sends WM_COPY to the window HWND (a number), as
//                                      Windows' dialog loop sends it to a message box on
//                                      Ctrl+C; waits until it was handled
#include <windows.h>

#include <oleacc.h>
#include <shellapi.h>

#include "app/common/layout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& w) {
    if (w.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

std::string quoted(const std::wstring& w) {
    std::string out = "\"";
    for (const char c : utf8(w)) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string number(long long v) {
    return std::to_string(v);
}

std::wstring className(HWND w) {
    wchar_t buf[256] = {};
    GetClassNameW(w, buf, 256);
    return buf;
}

// Set once a window of the top-level window being described does not answer (its thread
// is busy, say closing a dialog): its other windows are not asked either, so one run
// stays short; the tests ask again.
bool busy = false;

LRESULT ask(HWND w, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
    DWORD_PTR result = 0;
    if (busy || !SendMessageTimeoutW(w, msg, wp, lp, SMTO_ABORTIFHUNG, 500, &result))
        busy = true;
    return static_cast<LRESULT>(result);
}

// Another process's window text.
std::wstring text(HWND w) {
    const auto length = static_cast<std::size_t>(ask(w, WM_GETTEXTLENGTH));
    std::vector<wchar_t> buf(length + 1, L'\0');
    const auto got = static_cast<std::size_t>(
        ask(w, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data())));
    return {buf.data(), busy ? 0 : std::min(got, length)};
}

std::string rect(const RECT& r) {
    return "[" + number(r.left) + "," + number(r.top) + "," + number(r.right - r.left) + "," +
           number(r.bottom - r.top) + "]";
}

std::string describe(HWND w, HWND focus);

// The name a screen reader reads for the window, as MSAA gives it; null when it has none.
// (MinGW's libraries define IID_IAccessible wrongly: __uuidof has the right one.)
std::string accessibleName(HWND w) {
    IAccessible* acc = nullptr;
    if (FAILED(AccessibleObjectFromWindow(w, static_cast<DWORD>(OBJID_CLIENT),
                                          __uuidof(IAccessible), reinterpret_cast<void**>(&acc))) ||
        !acc)
        return "null";
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    const HRESULT got = acc->get_accName(self, &name);
    acc->Release();
    std::string out = "null";
    if (got == S_OK && name)
        out = quoted({name, SysStringLen(name)});
    SysFreeString(name);
    return out;
}

BOOL CALLBACK collectChild(HWND w, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
    return TRUE;
}

std::string describe(HWND w, HWND focus) {
    const std::wstring cls = className(w);
    RECT r{};
    GetWindowRect(w, &r);
    RECT client{};
    GetClientRect(w, &client);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    const auto style = static_cast<unsigned long>(GetWindowLongW(w, GWL_STYLE));
    std::string out = "{\"hwnd\":" + number(reinterpret_cast<LONG_PTR>(w)) +
                      ",\"class\":" + quoted(cls) + ",\"text\":" + quoted(text(w)) +
                      ",\"id\":" + number(GetDlgCtrlID(w)) + ",\"style\":" + number(style) +
                      ",\"exstyle\":" + number(GetWindowLongW(w, GWL_EXSTYLE)) +
                      ",\"visible\":" + (IsWindowVisible(w) ? "true" : "false") +
                      ",\"enabled\":" + (IsWindowEnabled(w) ? "true" : "false") +
                      ",\"focused\":" + (w == focus ? "true" : "false") + ",\"rect\":" + rect(r) +
                      ",\"client\":" + rect(client) + ",\"origin\":[" + number(origin.x) + "," +
                      number(origin.y) + "]";
    if (GetParent(w))
        out += ",\"name\":" + accessibleName(w);
    if (lstrcmpiW(cls.c_str(), L"Edit") == 0) {
        const auto sel = static_cast<DWORD>(ask(w, EM_GETSEL));
        out += ",\"selection\":[" + number(LOWORD(sel)) + "," + number(HIWORD(sel)) + "]";
        RECT format{};
        ask(w, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        out += ",\"formatrect\":" + rect(format);
    }
    if (lstrcmpiW(cls.c_str(), L"Button") == 0)
        out += ",\"checked\":" + number(ask(w, BM_GETCHECK));
    if (lstrcmpiW(cls.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON)
        out += ",\"icon\":" + std::string(ask(w, STM_GETICON) ? "true" : "false");
    std::vector<HWND> children;
    EnumChildWindows(w, collectChild, reinterpret_cast<LPARAM>(&children));
    out += ",\"children\":[";
    bool first = true;
    for (HWND child : children) {
        if (GetParent(child) != w)
            continue; // EnumChildWindows goes all the way down; each level lists its own
        if (!first)
            out += ',';
        out += describe(child, focus);
        first = false;
    }
    return out + "]}";
}

BOOL CALLBACK collectTop(HWND w, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
    return TRUE;
}

} // namespace

// The width of a text in the window's font, at the character height the program uses.
int extent(int height, const wchar_t* text) {
    const std::wstring face(layout::fontName.begin(), layout::fontName.end());
    const HFONT font =
        CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, face.c_str());
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    std::printf("%ld\n", size.cx);
    return 0;
}

// A DWORD held by a clipboard format, or null when the format is missing or smaller.
std::string clipboardDword(UINT format) {
    const HANDLE data = GetClipboardData(format);
    const void* bytes = data ? GlobalLock(data) : nullptr;
    if (!bytes)
        return "null";
    std::string out = "null";
    if (GlobalSize(data) >= sizeof(DWORD))
        out = number(*static_cast<const DWORD*>(bytes));
    GlobalUnlock(data);
    return out;
}

int clipboard() {
    // Another program may hold it open for a moment.
    for (int attempt = 0; !OpenClipboard(nullptr); ++attempt) {
        if (attempt == 50)
            return 1;
        Sleep(20);
    }
    std::string formats;
    std::string dwords;
    for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format)) {
        wchar_t name[256] = {};
        const bool registered = GetClipboardFormatNameW(format, name, 256) > 0;
        if (!formats.empty())
            formats += ',';
        formats += registered ? quoted(name) : number(format);
        if (registered && std::wstring(name).starts_with(L"Can"))
            dwords += (dwords.empty() ? "" : ",") + quoted(name) + ":" + clipboardDword(format);
    }
    std::wstring text;
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    std::printf("{\"formats\":[%s],\"text\":%s,\"dwords\":{%s}}\n", formats.c_str(),
                quoted(text).c_str(), dwords.c_str());
    return 0;
}

// Starts a program with the show command a launcher (a shortcut, say) asks for.
int run(int show, const wchar_t* program) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + std::wstring(program) + L"\"";
    if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return 255;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 255;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc == 4 && lstrcmpW(argv[1], L"run") == 0)
        return run(_wtoi(argv[2]), argv[3]);
    if (argc == 4 && lstrcmpW(argv[1], L"extent") == 0)
        return extent(_wtoi(argv[2]), argv[3]);
    if (argc == 2 && lstrcmpW(argv[1], L"clipboard") == 0)
        return clipboard();
    if (argc == 3 && lstrcmpW(argv[1], L"copy") == 0) {
        const auto w = reinterpret_cast<HWND>(static_cast<INT_PTR>(_wtoi64(argv[2])));
        DWORD_PTR result = 0;
        return SendMessageTimeoutW(w, WM_COPY, 0, 0, SMTO_ABORTIFHUNG, 10000, &result) ? 0 : 1;
    }
    if (argc == 2 && lstrcmpW(argv[1], L"layout") == 0) {
        std::fputs(layout::json().c_str(), stdout);
        return 0;
    }
    CoInitialize(nullptr);
    // Coordinates as the program under test sees them, at whatever resolution.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    std::vector<HWND> tops;
    EnumWindows(collectTop, reinterpret_cast<LPARAM>(&tops));
    std::string out = "[";
    bool first = true;
    for (HWND w : tops) {
        if (!IsWindowVisible(w))
            continue;
        DWORD pid = 0;
        const DWORD thread = GetWindowThreadProcessId(w, &pid);
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        GetGUIThreadInfo(thread, &gui);
        busy = false;
        std::string entry = describe(w, gui.hwndFocus);
        entry.pop_back(); // the closing brace, to add what only top-level windows have
        entry += ",\"pid\":" + number(pid) +
                 ",\"owner\":" + number(reinterpret_cast<LONG_PTR>(GetWindow(w, GW_OWNER))) +
                 ",\"active\":" + (w == gui.hwndActive ? "true" : "false") +
                 ",\"minimized\":" + (IsIconic(w) ? "true" : "false") +
                 ",\"maximized\":" + (IsZoomed(w) ? "true" : "false") +
                 ",\"menu\":" + (GetMenu(w) ? "true" : "false") + ",\"boxtext\":" +
                 // A message box's text is its item 0xFFFF (GetDlgItemText, with a time-out).
                 quoted(text(GetDlgItem(w, 0xFFFF))) + ",\"busy\":" + (busy ? "true" : "false") +
                 "}";
        if (!first)
            out += ',';
        out += entry;
        first = false;
    }
    out += "]\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written,
              nullptr);
    return 0;
}

/*
 * Declares the main window as one object that keeps the handles of its controls and menu beside
 * the functions that answer its messages. WndProc and HandleMessage take the same four parameters,
 * the first as a static callback for Windows, the second as a member with access to the state.
 * Positions and fonts come from the shared layout table, which LayOut applies for a given
 * resolution.
 */
#pragma once

#include "app/common/layout.h"
#include "app/common/unit1.h"
#include "app/win32/scaling.h"

#include <windows.h>

#include "TSaveDialog.h"

#include <exception>
#include <string>

// An integer field: an edit with an up-down control as its buddy.
struct TSpinEdit {
    HWND Edit = nullptr;
    HWND UpDown = nullptr;
};

class TForm1 {
public:
    // Creates the main window, hidden, with every control and the menu.
    explicit TForm1(HINSTANCE instance);
    // A copy would hold the same window, menu and drawing handles as the original, so there can be
    // just one holder.
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;
    ~TForm1();

    HWND Handle = nullptr;
    HWND Label1 = nullptr;
    HWND Label2 = nullptr;
    HWND Edit1 = nullptr;
    HWND Button1 = nullptr;
    TSpinEdit SpinEdit1;
    HWND CheckBox1 = nullptr;
    TSaveDialog SaveDialog1;
    HMENU MainMenu1 = nullptr;
    HMENU File1 = nullptr;
    // Both ids are taken by position: entry 0 of the table has to stay the save item and entry 1
    // the exit item.
    static constexpr UINT SavePassword1 = layout::menuItems[0].id;
    static constexpr UINT Exit1 = layout::menuItems[1].id;

    void Button1Click();
    void SavePassword1Click();
    void Exit1Click();

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Static, since Windows calls it without an object; data carries back the value given when the
    // subclass was set.
    static LRESULT CALLBACK SpinEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR data);
    static LRESULT CALLBACK PasswordEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                             UINT_PTR id, DWORD_PTR data);
    LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    BOOL OnCreate(HWND hwnd, LPCREATESTRUCTW cs);
    void OnCommand(HWND hwnd, int id, HWND control, UINT code);
    LRESULT OnNotify(HWND hwnd, int id, NMHDR* header);
    HBRUSH OnCtlColorStatic(HWND hwnd, HDC dc, HWND control, int type);
    void OnActivate(HWND hwnd, UINT state, HWND other, BOOL minimized);
    void OnSetFocus(HWND hwnd, HWND old);
    void OnDpiChanged(HWND hwnd, UINT dpi, const RECT* suggested);
    void OnDestroy(HWND hwnd);

    void CreateControl(HWND hwnd, const layout::Control& c);
    HWND ControlWindow(const layout::Control& c) const;
    // Places every control and sets the fonts for a resolution, from the stored layout; what
    // it applied.
    scaling::WindowLayout LayOut(int dpi);
    void ClampSpinEdit();

    HINSTANCE instance_;
    HFONT font_ = nullptr;
    HFONT checkBoxFont_ = nullptr;
    HBRUSH red_ = nullptr;
    HWND focused_ = nullptr;
    std::exception_ptr createFailure_;
};

// wWinMain sets this only after the constructor has returned, so code that runs during
// construction cannot rely on it.
extern TForm1* Form1;

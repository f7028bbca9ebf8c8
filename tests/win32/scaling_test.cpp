/*
 * Checks the sizes the main window gets at different resolutions, first as plain arithmetic and
 * then on a real window. The first two tests call the scaling functions alone. The last builds a
 * TForm1, sends it WM_DPICHANGED for one resolution after another, and compares its measured child
 * windows and fonts with the 96-dpi table scaled in a single step.
 */
#include "app/win32/scaling.h"

#include "app/win32/TApplication.h"
#include "app/win32/Unit1.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <windowsx.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <ostream>
#include <string_view>
#include <utility>

using scaling::Box;

namespace layout {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to be in namespace layout for a
// failed comparison to show the four numbers.
void PrintTo(const Box& b, std::ostream* out) {
    *out << '{' << b.left << ", " << b.top << ", " << b.width << ", " << b.height << '}';
}
} // namespace layout

namespace {

// The position in layout::controls is also the index into WindowLayout::boxes. An unknown name
// gives the table's size, one past the last entry, so pass only names the table holds.
std::size_t index(std::string_view name) {
    return static_cast<std::size_t>(
        std::ranges::find(layout::controls, name, &layout::Control::name) -
        layout::controls.begin());
}

} // namespace

TEST(Scaling, RoundsLikeMulDiv) {
    struct Case {
        int v, newDpi, oldDpi, expected;
    };
    // Halves round away from zero: 13 * 144 / 96 is 19.5 and gives 20, and -5 * 3 / 2 is -7.5 and
    // gives -8.
    const Case cases[] = {
        {723, 192, 96, 1446}, {153, 192, 96, 306}, {14, 144, 96, 21}, {13, 144, 96, 20},
        {17, 120, 96, 21},    {5, 3, 2, 8},        {-5, 3, 2, -8},    {31, 96, 192, 16},
        {0, 192, 96, 0},      {7, 96, 96, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scaling::scaled(c.v, c.newDpi, c.oldDpi), c.expected)
            << c.v << " * " << c.newDpi << " / " << c.oldDpi;
}

TEST(Scaling, TheWindowAtAResolutionComesFromTheTable) {
    const scaling::WindowLayout at96 = scaling::windowAt(96);
    EXPECT_EQ(at96.boxes[index("Button1")], (Box{120, 48, 181, 31}));
    EXPECT_EQ(at96.boxes[index("SpinEdit1")], (Box{30, 14, 34, 27}));
    EXPECT_EQ(at96.upDown, (Box{64, 14, 17, 27}));

    const scaling::WindowLayout at144 = scaling::windowAt(144);
    EXPECT_EQ(at144.boxes[index("Button1")], (Box{180, 72, 272, 47}));
    EXPECT_EQ(at144.boxes[index("SpinEdit1")], (Box{45, 21, 51, 41}));
    // The up-down part starts where the edit part ends: 45 + 51 = 96.
    EXPECT_EQ(at144.upDown, (Box{96, 21, 26, 41}));
    EXPECT_EQ(at144.fontHeight, 21);
    EXPECT_EQ(at144.checkBoxFontHeight, 20);
    EXPECT_EQ(at144.editMargin, 2);

    const scaling::WindowLayout at192 = scaling::windowAt(192);
    EXPECT_EQ(at192.clientWidth, 1446);
    EXPECT_EQ(at192.clientHeight, 306);
    EXPECT_EQ(at192.boxes[index("Button1")], (Box{240, 96, 362, 62}));
}

namespace {

// Where a control is in its window's client area, and its outer size.
Box boxOf(HWND child) {
    // GetWindowRect answers in screen coordinates, so the corner is converted to the parent's
    // client area; the size needs no conversion.
    RECT r;
    GetWindowRect(child, &r);
    POINT topLeft{r.left, r.top};
    ScreenToClient(GetParent(child), &topLeft);
    return {topLeft.x, topLeft.y, r.right - r.left, r.bottom - r.top};
}

int textWidth(HWND w) {
    wchar_t text[128] = {};
    const int n = GetWindowTextW(w, text, 128);
    HDC dc = GetDC(w);
    // A fresh DC holds the system font, so the window's own font must be selected before
    // measuring.
    const HGDIOBJ old = SelectObject(dc, GetWindowFont(w));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, n, &extent);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    return extent.cx;
}

int fontHeight(HWND w) {
    LOGFONTW font{};
    GetObjectW(GetWindowFont(w), sizeof font, &font);
    // A negative lfHeight means character height, without internal leading; the sign is dropped to
    // match the table's positive heights.
    return -font.lfHeight;
}

} // namespace

// A window moved from display to display is laid out from the 96-dpi table each time: the
// same resolution always gives the same sizes, whatever the displays before it.
TEST(Scaling, EveryDisplayGetsTheTableSizesWhateverTheDisplaysBefore) {
    TApplication app(GetModuleHandleW(nullptr));
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    auto form = std::make_unique<TForm1>(app.Instance);
    ASSERT_EQ(GetDpiForWindow(form->Handle), 96u);
    const auto at = [](const Box& box, int dpi) { return scaling::scaled(box, dpi, 96); };
    const layout::Control& spinEdit = layout::control("SpinEdit1");
    const Box spinBox = spinEdit.box;
    const Box editPart{spinBox.left, spinBox.top, spinBox.width - layout::upDownWidth,
                       spinBox.height};
    const Box upDownPart{spinBox.left + editPart.width, spinBox.top, layout::upDownWidth,
                         spinBox.height};
    // The order exposes sizes scaled from the previous display: Button1's width 181 becomes 272 at
    // 144 dpi, and scaling that to 120 dpi gives 227, where the table gives 226.
    const int tour[] = {96, 144, 120, 192, 96}; // created at the first
    for (std::size_t step = 0; step < std::size(tour); ++step) {
        const int dpi = tour[step];
        SCOPED_TRACE(dpi);
        if (step > 0) {
            // The same rectangle goes with every resolution, so the expected sizes cannot come
            // from it.
            RECT suggested{0, 0, 1000, 400};
            SendMessageW(form->Handle, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                         reinterpret_cast<LPARAM>(&suggested));
        }
        for (const auto& [w, box] : {std::pair{form->Edit1, layout::control("Edit1").box},
                                     std::pair{form->Button1, layout::control("Button1").box},
                                     std::pair{form->CheckBox1, layout::control("CheckBox1").box},
                                     std::pair{form->SpinEdit1.Edit, editPart},
                                     std::pair{form->SpinEdit1.UpDown, upDownPart}})
            EXPECT_EQ(boxOf(w), at(box, dpi));
        // Labels grow to their text where the font makes it wider than the table's box.
        for (const auto& [w, box] : {std::pair{form->Label1, layout::control("Label1").box},
                                     std::pair{form->Label2, layout::control("Label2").box}}) {
            Box want = at(box, dpi);
            want.width = std::max(want.width, textWidth(w));
            EXPECT_EQ(boxOf(w), want);
        }
        EXPECT_EQ(fontHeight(form->Edit1), scaling::scaled(layout::fontHeight, dpi, 96));
        EXPECT_EQ(fontHeight(form->CheckBox1),
                  scaling::scaled(layout::checkBoxFontHeight, dpi, 96));
        if (dpi == 120) { // 17 pixels at 96 dpi, not 22 (26 at 144 dpi scaled by 120/144)
            EXPECT_EQ(boxOf(form->Label2).height, 21);
        }
    }
    // The window must be gone first: UnregisterClassW fails while a window of the class exists.
    form.reset();
    UnregisterClassW(L"TForm1", app.Instance); // for the next test's window
}

#pragma once

#include "app/common/layout.h"

#include <array>

// Display scaling without the Win32 API, so that it is tested on its own: the layout is
// stored for 96 dpi and scaled by the ratio of two resolutions, rounding like MulDiv.
namespace scaling {

inline constexpr int designDpi = 96;

using Box = layout::Box;

// v * newDpi / oldDpi, rounded half away from zero.
int scaled(int v, int newDpi, int oldDpi);

Box scaled(const Box& box, int newDpi, int oldDpi);

// The main window at one resolution. Every size comes from the 96-dpi table, never from
// an earlier layout, so that rounding does not add up as the window moves between displays.
struct WindowLayout {
    int clientWidth, clientHeight;
    int fontHeight, checkBoxFontHeight;
    // The length field's left and right margins.
    int editMargin;
    // As layout::controls; for the length field, its edit part alone.
    std::array<Box, layout::controls.size()> boxes;
    Box upDown; // the length field's up and down buttons
};

WindowLayout windowAt(int dpi);

} // namespace scaling

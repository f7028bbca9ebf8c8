#pragma once

#include "app/common/layout.h"

// Display scaling without the Win32 API, so that it is tested on its own: the layout is
// stored for 96 dpi and scaled by the ratio of two resolutions, rounding like MulDiv.
namespace scaling {

inline constexpr int designDpi = 96;

using Box = layout::Box;

// v * newDpi / oldDpi, rounded half away from zero.
int scaled(int v, int newDpi, int oldDpi);

Box scaled(const Box& box, int newDpi, int oldDpi);

} // namespace scaling

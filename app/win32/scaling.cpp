/*
 * Turns the 96-dpi layout table into pixel sizes for one resolution. windowAt sends each size
 * through scaled, and splits the length field into an edit part and a strip for its buttons.
 */
#include "app/win32/scaling.h"

namespace scaling {

int scaled(int v, int newDpi, int oldDpi) {
    const long long num = static_cast<long long>(v) * newDpi;
    // Adding half the divisor, away from zero, makes the division round: 14 from 96 to 120 dpi is
    // (1680 + 48) / 96 = 18, and -14 gives -18.
    const long long half = oldDpi / 2;
    return static_cast<int>(num >= 0 ? (num + half) / oldDpi : (num - half) / oldDpi);
}

Box scaled(const Box& box, int newDpi, int oldDpi) {
    return {scaled(box.left, newDpi, oldDpi), scaled(box.top, newDpi, oldDpi),
            scaled(box.width, newDpi, oldDpi), scaled(box.height, newDpi, oldDpi)};
}

WindowLayout windowAt(int dpi) {
    const auto at = [dpi](const auto& v) { return scaled(v, dpi, designDpi); };
    WindowLayout w{};
    w.clientWidth = at(layout::clientWidth);
    w.clientHeight = at(layout::clientHeight);
    w.fontHeight = at(layout::fontHeight);
    w.checkBoxFontHeight = at(layout::checkBoxFontHeight);
    // An edit's default margins, half a character on each side, leave too little room to
    // keep every typed three-digit number in view.
    w.editMargin = at(1);
    for (std::size_t i = 0; i < layout::controls.size(); ++i) {
        Box box = layout::controls[i].box;
        if (layout::controls[i].kind == layout::Kind::spinEdit) {
            // Must come before box.width shrinks, because the strip is measured from the field's
            // full right edge.
            w.upDown = at(Box{box.left + box.width - layout::upDownWidth, box.top,
                              layout::upDownWidth, box.height});
            box.width -= layout::upDownWidth;
        }
        w.boxes[i] = at(box);
    }
    return w;
}

} // namespace scaling

#include "app/win32/scaling.h"

namespace scaling {

int scaled(int v, int newDpi, int oldDpi) {
    const long long num = static_cast<long long>(v) * newDpi;
    const long long half = oldDpi / 2;
    return static_cast<int>(num >= 0 ? (num + half) / oldDpi : (num - half) / oldDpi);
}

Box scaled(const Box& box, int newDpi, int oldDpi) {
    return {scaled(box.left, newDpi, oldDpi), scaled(box.top, newDpi, oldDpi),
            scaled(box.width, newDpi, oldDpi), scaled(box.height, newDpi, oldDpi)};
}

} // namespace scaling

/*
 * Takes a window's picture and sets a fault text, naming the sizes and the window's minimum size
 * hint, whenever the picture or the window differs from the size asked.
 */
#include "screen_grab.h"

#include <QWidget>

namespace kelvara::tools {

ScreenGrab grabAtSize(QWidget &window, QSize asked)
{
    ScreenGrab grab{window.grab(), QString()};
    // The device-independent size divides out the pixel ratio, so a grab on a dense screen still
    // compares in window units.
    const QSize got = grab.picture.deviceIndependentSize().toSize();
    if (got != asked || window.size() != asked)
        grab.fault = QStringLiteral("%1 x %2 asked, the window is %3 x %4 (its content asks for at least %5 x %6)")
                         .arg(asked.width())
                         .arg(asked.height())
                         .arg(got.width())
                         .arg(got.height())
                         .arg(window.minimumSizeHint().width())
                         .arg(window.minimumSizeHint().height());
    return grab;
}

} // namespace kelvara::tools

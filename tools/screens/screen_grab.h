#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

class QWidget;

namespace kelvara::tools {

struct ScreenGrab
{
    QPixmap picture;
    // Empty when the picture has the size asked for; else what it has instead. A page that asks
    // for more than the window's width widens the window, and its picture must not pass for a
    // narrow one.
    QString fault;
};

// The picture of `window`, which was resized to `asked`.
ScreenGrab grabAtSize(QWidget &window, QSize asked);

} // namespace kelvara::tools

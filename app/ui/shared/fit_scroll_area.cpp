#include "ui/shared/fit_scroll_area.h"

#include <QEvent>

namespace kelvara::ui {

FitScrollArea::FitScrollArea(QWidget *content, QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the controls inside; the area scrolls to the one that gets the focus.
    setFocusPolicy(Qt::NoFocus);
    setWidget(content);
    // See-through: setWidget makes the content fill its background.
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
}

bool FitScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // The area is a layout boundary: without this the layout around it keeps the height it
    // asked for before. Queued, so that the content has laid itself out by then.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        QMetaObject::invokeMethod(this, [this] {
            updateGeometry();
            followFit();
        }, Qt::QueuedConnection);
    }
    return QScrollArea::eventFilter(watched, event);
}

void FitScrollArea::resizeEvent(QResizeEvent *event)
{
    followFit();
    QScrollArea::resizeEvent(event);
}

void FitScrollArea::followFit()
{
    // Qt shows the scroll bar when the content's preferred size does not fit, and wrapped text
    // prefers to be narrower and taller than the width it gets here: a line that fits would
    // scroll. The height the content needs at this width decides instead.
    const bool fits = heightForWidth(width()) <= height();
    setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

int FitScrollArea::heightForWidth(int width) const
{
    const QWidget *content = widget();
    return content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
}

QSize FitScrollArea::sizeHint() const
{
    const QSize hint = widget()->sizeHint();
    return {hint.width(), heightForWidth(hint.width())};
}

QSize FitScrollArea::minimumSizeHint() const
{
    return {widget()->minimumSizeHint().width(), qMin(48, sizeHint().height())};
}

} // namespace kelvara::ui

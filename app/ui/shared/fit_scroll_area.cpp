#include "ui/shared/fit_scroll_area.h"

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

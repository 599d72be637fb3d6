#include "ui/recognition/panel_surface.h"

#include <QScrollArea>

namespace kelvara::ui::recognition {

QScrollArea *createPanelScroll(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    if (content)
        scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

} // namespace kelvara::ui::recognition

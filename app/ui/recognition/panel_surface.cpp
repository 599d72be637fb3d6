/*
 * Builds the two pieces a photo page's panel is assembled from: a vertical-only scroll area and a
 * margin-free horizontal row; each is created as a child of the widget passed in.
 */
#include "ui/recognition/panel_surface.h"

#include <QBoxLayout>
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
    // The viewport paints no background of its own, so the panel's surface colour shows through
    // behind the scrolled content.
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QHBoxLayout *createPanelRow(QWidget *box, int spacing)
{
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

} // namespace kelvara::ui::recognition

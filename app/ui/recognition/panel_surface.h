#pragma once

#include <QPainter>
#include <QWidget>

#include "ui/theme/theme.h"

class QHBoxLayout;
class QScrollArea;

namespace kelvara::ui::recognition {

// The ground of a photo page's panel: the surface colour.
class PanelSurface : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::current().colors.surface()); }
};

// A frameless area on a panel's ground that scrolls `content` (when given) up and down only.
QScrollArea *createPanelScroll(QWidget *content, QWidget *parent);
// Lays `box` out as a row without margins, its items `spacing` apart.
QHBoxLayout *createPanelRow(QWidget *box, int spacing);

} // namespace kelvara::ui::recognition

#pragma once

#include <QPainter>
#include <QWidget>

#include "ui/theme/theme.h"

namespace kelvara::ui::recognition {

// The ground of a photo page's panel: the surface colour.
class PanelSurface : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::current().colors.surface()); }
};

} // namespace kelvara::ui::recognition

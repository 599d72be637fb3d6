#include "ui/shared/color_dot.h"

#include <QPainter>

#include "ui/shared/brick_drawings.h"
#include "ui/shared/formatting.h"
#include "ui/theme/theme.h"

namespace kelvara::ui {

ColorDot::ColorDot(const std::optional<catalog::CatalogColor> &color, double size, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_size(size)
{
    setFixedSize(sizeHint());
}

void ColorDot::setColor(const std::optional<catalog::CatalogColor> &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ColorDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    KnobDrawing knob;
    if (m_color)
        knob.color = catalogColorValue(*m_color);
    knob.transparent = m_color && m_color->isTrans;
    knob.outline = Theme::current().colors.outline();
    knob.paint(painter, QSizeF(m_size, m_size));
}

} // namespace kelvara::ui

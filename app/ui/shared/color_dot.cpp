/*
 * Draws a catalogue colour as a knob, in a fixed-size widget or into a pixmap; both build the same
 * KnobDrawing through knobOf.
 */
#include "ui/shared/color_dot.h"

#include <cmath>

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
    // The size is fixed once, rounded.
    setFixedSize(sizeHint());
}

void ColorDot::setColor(const std::optional<catalog::CatalogColor> &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

namespace {

KnobDrawing knobOf(const std::optional<catalog::CatalogColor> &color)
{
    KnobDrawing knob;
    // Without a colour the knob keeps its default colour; transparency needs a colour flagged
    // isTrans.
    if (color)
        knob.color = catalogColorValue(*color);
    knob.transparent = color && color->isTrans;
    // The outline is read from the theme at each paint.
    knob.outline = Theme::current().colors.outline();
    return knob;
}

} // namespace

void ColorDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    knobOf(m_color).paint(painter, QSizeF(m_size, m_size));
}

QPixmap colorDotPixmap(const std::optional<catalog::CatalogColor> &color, double size, double ratio)
{
    // Rounded up, at least 1: size 7 at ratio 1.5 gives 10.5, so 11 device pixels, drawn 11 / 1.5
    // ≈ 7.33 logical wide.
    const int pixels = std::max(1, int(std::ceil(size * ratio)));
    QPixmap pixmap(pixels, pixels);
    pixmap.setDevicePixelRatio(ratio);
    // Transparent fill, so only the knob shows.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    knobOf(color).paint(painter, QSizeF(pixels / ratio, pixels / ratio));
    return pixmap;
}

} // namespace kelvara::ui

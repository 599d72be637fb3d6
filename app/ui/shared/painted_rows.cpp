/*
 * Paints the parts of hand-drawn list rows: an elided line of text, a colour knob or a symbol at
 * the start of a line, a hover or focus tint and a style-drawn tick box with its size. The knob
 * and symbol helpers return what is left of the line after them, so a row is laid out by passing
 * each returned rectangle to the next call. The knob and tint helpers wrap their painter changes
 * in save and restore; drawTextLine leaves its font and pen set on the painter.
 */
#include "ui/shared/painted_rows.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QWidget>

#include "ui/icons.h"
#include "ui/shared/brick_drawings.h"
#include "ui/shared/formatting.h"
#include "ui/theme/theme.h"

namespace kelvara::ui {

namespace {

constexpr int lineSymbolSize = 14;
constexpr double knobGap = 6;

} // namespace

void drawTextLine(QPainter &painter, const QRectF &rect, const QFont &font, const QColor &color, const QString &text,
                  Qt::Alignment alignment)
{
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    // Vertical centring is always added to the caller's alignment, and text wider than the
    // rectangle ends in an ellipsis.
    painter.drawText(rect, int(alignment | Qt::AlignVCenter), metrics.elidedText(text, Qt::ElideRight, rect.width()));
}

QRectF drawColorKnob(QPainter &painter, const QRectF &line, const std::optional<catalog::CatalogColor> &color,
                     double size, const Theme &theme)
{
    KnobDrawing knob;
    // Without a colour only the outline is set; KnobDrawing's own defaults decide the look.
    if (color)
        knob.color = catalogColorValue(*color);
    knob.transparent = color && color->isTrans;
    knob.outline = theme.colors.outline();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The knob paints from the origin, so the painter moves to the line's left edge and up by half
    // the size; a line centred at y 20 with size 14 puts the knob's top at 13.
    painter.translate(line.left(), line.center().y() - size / 2);
    knob.paint(painter, QSizeF(size, size));
    painter.restore();
    // With size 14 the rest of the line starts 20 further right: the knob plus the 6 of knobGap.
    return line.adjusted(size + knobGap, 0, 0, 0);
}

QRectF drawLineSymbol(QPainter &painter, const QRectF &line, const QString &name, const QColor &color, double gap)
{
    // A painter without a device falls back to a ratio of 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawPixmap(QPointF(line.left(), line.center().y() - lineSymbolSize / 2.0),
                       symbolPixmap(name, color, lineSymbolSize, ratio));
    return line.adjusted(lineSymbolSize + gap, 0, 0, 0);
}

void drawRowStateLayer(QPainter &painter, const QStyleOptionViewItem &option, const QRectF &rect, double radius,
                       bool focused, const Theme &theme)
{
    // Focus wins over hover: a focused row under the mouse gets 0.12, not 0.08 and not their sum.
    double opacity = 0;
    if (option.state & QStyle::State_MouseOver)
        opacity = 0.08;
    if (focused)
        opacity = 0.12;
    if (opacity <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(theme.colors.onSurface(), opacity));
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
}

void drawTickBox(QPainter &painter, const QWidget *widget, const QRectF &rect, bool checked)
{
    QStyleOptionButton box;
    box.initFrom(widget);
    // The rectangle is widened to whole pixels, and the state is set outright, so the box always
    // draws enabled.
    box.rect = rect.toAlignedRect();
    box.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, widget);
}

double tickBoxSize(const QWidget *widget)
{
    return widget->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
}

} // namespace kelvara::ui

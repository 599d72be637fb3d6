/*
 * Paints highlighted panels and derives and blends the theme's panel style. KelvaraStyle::panel
 * copies the style's radius, its border when asked for and its hard shadow into a PanelDecoration,
 * whose paint draws the shadow first and the body over it. KelvaraStyle::of returns the current
 * theme's style, and lerp blends two styles while the theme changes.
 */
#include "ui/theme/kelvara_style.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/theme/color_scheme.h"
#include "ui/theme/theme.h"

namespace kelvara::ui {

void PanelDecoration::paint(QPainter &painter, const QRectF &rect) const
{
    // Saving and restoring around the work keeps the antialiasing, pen and brush set here out of
    // the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (shadowColor) {
        painter.setBrush(*shadowColor);
        // The shadow goes down first so the body covers all of it except the part moved by
        // shadowOffset; with the default (3, 3), a 3-pixel strip shows below and to the right.
        painter.drawRoundedRect(rect.translated(shadowOffset), radius, radius);
    }
    if (borderColor && borderWidth > 0) {
        // The border lies inside the rectangle: an outer rounded shape in the border colour
        // and the fill inset by the border width.
        painter.setBrush(*borderColor);
        painter.drawRoundedRect(rect, radius, radius);
        // The inner corners shrink by the border width so the border keeps an even thickness round
        // the curve. The value is clamped at 0, so a border of 2 on a radius of 1 gives square
        // inner corners rather than a negative radius.
        const double inner = qMax(0.0, radius - borderWidth);
        painter.setBrush(color);
        painter.drawRoundedRect(rect.adjusted(borderWidth, borderWidth, -borderWidth, -borderWidth), inner, inner);
    } else {
        painter.setBrush(color);
        painter.drawRoundedRect(rect, radius, radius);
    }
    painter.restore();
}

// The widget is not used; every caller gets the style of the one current theme.
const KelvaraStyle &KelvaraStyle::of(const QWidget *)
{
    return Theme::current().style;
}

PanelDecoration KelvaraStyle::panel(bool bordered, const QColor &color) const
{
    PanelDecoration decoration;
    decoration.color = color;
    decoration.radius = radius;
    if (bordered) {
        decoration.borderColor = borderColor;
        decoration.borderWidth = borderWidth;
    }
    // This is copied even when it is empty, so a palette without a hard shadow gives a panel
    // without one.
    decoration.shadowColor = hardShadow;
    return decoration;
}

KelvaraStyle KelvaraStyle::lerp(const std::optional<KelvaraStyle> &other, double t) const
{
    if (!other)
        return *this;
    KelvaraStyle result;
    result.accent = lerpColor(accent, other->accent, t);
    result.onAccent = lerpColor(onAccent, other->onAccent, t);
    result.fab = lerpColor(fab, other->fab, t);
    result.onFab = lerpColor(onFab, other->onFab, t);
    result.radius = radius + (other->radius - radius) * t;
    result.borderWidth = borderWidth + (other->borderWidth - borderWidth) * t;
    result.borderColor = lerpColor(borderColor, other->borderColor, t);
    // A shadow on one side only fades in or out against its own colour at zero opacity. When
    // neither style has one, result.hardShadow stays empty.
    if (hardShadow || other->hardShadow) {
        const QColor from = hardShadow ? *hardShadow : withOpacity(*other->hardShadow, 0);
        const QColor to = other->hardShadow ? *other->hardShadow : withOpacity(*hardShadow, 0);
        result.hardShadow = lerpColor(from, to, t);
    }
    return result;
}

} // namespace kelvara::ui

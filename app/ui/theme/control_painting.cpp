/*
 * Paints check boxes, radio buttons, horizontal sliders and the linear progress indicator with a
 * QPainter in the theme's colours. Each paint function saves the painter, turns on antialiasing
 * and restores the painter before returning, including on the early return, so the caller's
 * painter state is left as it was. The bars of the slider and the progress indicator go through
 * fillBar. The busy indicator's segments come from busySegments, which maps one cycle's phase
 * through eased windows.
 */
#include "ui/theme/control_painting.h"

#include <algorithm>
#include <cmath>

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>

namespace kelvara::ui {

namespace {

constexpr double kTrackHeight = 4;
constexpr double kHaloSize = 36;

QColor disabledInk(const Theme &theme)
{
    // The shared ink for disabled controls: onSurface at 38 % alpha.
    return withOpacity(theme.colors.onSurface(), 0.38);
}

QRectF centredSquare(const QRectF &area, double side)
{
    // The square keeps the centre of area even when it is larger than area, as the slider's halo
    // is.
    return {area.center().x() - side / 2, area.center().y() - side / 2, side, side};
}

// A rounded bar from x0 to x1 along the middle of `area`.
void fillBar(QPainter &painter, const QRectF &area, double x0, double x1, const QColor &color)
{
    // A zero or reversed length draws nothing, for example a slider handle at the very start of
    // the track.
    if (x1 - x0 <= 0)
        return;
    // On whole pixels: a crisp bar.
    const double top = std::round(area.center().y() - kTrackHeight / 2);
    painter.setBrush(color);
    // A radius of half the height gives fully round ends.
    painter.drawRoundedRect(QRectF(x0, top, x1 - x0, kTrackHeight), kTrackHeight / 2, kTrackHeight / 2);
}

// The part of the sweep from `begin` to `end` of the cycle, eased, clamped to 0 … 1.
double eased(double phase, double begin, double end)
{
    static const QEasingCurve curve(QEasingCurve::InOutCubic);
    // The phase is mapped into 0 … 1 over [begin, end] before easing: phase 0.4 in 0.15 … 0.65
    // gives 0.5, which eases to 0.5. Before begin the result is 0 and after end it is 1.
    return curve.valueForProgress(std::clamp((phase - begin) / (end - begin), 0.0, 1.0));
}

} // namespace

void paintCheckBox(QPainter &painter, const QRectF &area, CheckState state, bool enabled, const Theme &theme)
{
    const QRectF box = centredSquare(area, kCheckBoxSize);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (state == CheckState::off) {
        painter.setPen(QPen(enabled ? theme.colors.onSurfaceVariant() : disabledInk(theme), 2));
        painter.setBrush(Qt::NoBrush);
        // The box is inset by 1 so that the 2-pixel pen stays inside it.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
        painter.restore();
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(enabled ? theme.colors.primary() : disabledInk(theme));
    painter.drawRoundedRect(box, 2, 2);
    // On the disabled fill the mark is drawn in surface, so it still stands out.
    painter.setPen(QPen(enabled ? theme.colors.onPrimary() : theme.colors.surface(), 2, Qt::SolidLine, Qt::SquareCap,
                        Qt::MiterJoin));
    // u is one unit of an 18-unit grid, so the mark scales with the box; at kCheckBoxSize, u is 1.
    const double u = box.width() / 18;
    const QPointF o = box.topLeft();
    if (state == CheckState::partial) {
        painter.drawLine(o + QPointF(4 * u, 9 * u), o + QPointF(14 * u, 9 * u));
    } else {
        QPainterPath mark;
        mark.moveTo(o + QPointF(3.5 * u, 9 * u));
        mark.lineTo(o + QPointF(7.5 * u, 13 * u));
        mark.lineTo(o + QPointF(14.5 * u, 5.5 * u));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(mark);
    }
    painter.restore();
}

void paintRadioButton(QPainter &painter, const QRectF &area, bool checked, bool enabled, const Theme &theme)
{
    const QRectF ring = centredSquare(area, kRadioSize);
    const QColor ink = !enabled ? disabledInk(theme) : checked ? theme.colors.primary() : theme.colors.onSurfaceVariant();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, 2));
    painter.setBrush(Qt::NoBrush);
    // The ring is inset by 1 so that the 2-pixel pen stays inside kRadioSize.
    painter.drawEllipse(ring.adjusted(1, 1, -1, -1));
    if (checked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        // The dot is half the ring and centred in it: 10 for a ring of 20.
        painter.drawEllipse(centredSquare(ring, kRadioSize / 2.0));
    }
    painter.restore();
}

void paintSlider(QPainter &painter, const QRectF &track, double handleX, bool enabled, bool halo, const Theme &theme)
{
    const QColor active = enabled ? theme.colors.primary() : disabledInk(theme);
    const QColor inactive = enabled ? theme.colors.surfaceContainerHighest() : withOpacity(theme.colors.onSurface(), 0.12);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The inactive track is laid at full length first, then the active part is drawn over it up to
    // the handle.
    fillBar(painter, track, track.left(), track.right(), inactive);
    fillBar(painter, track, track.left(), handleX, active);
    // A 2-wide rect around handleX supplies the centre, and the handle square is centred on it.
    const QRectF handle = centredSquare(QRectF(handleX - 1, track.top(), 2, track.height()), kSliderHandleSize);
    if (halo && enabled) {
        painter.setBrush(withOpacity(theme.colors.primary(), 0.12));
        painter.drawEllipse(centredSquare(handle, kHaloSize));
    }
    painter.setBrush(active);
    painter.drawEllipse(handle);
    painter.restore();
}

QList<std::pair<double, double>> busySegments(double phase)
{
    // Only the fractional part counts: 1.25 and 0.25 give the same frame, and -0.25 wraps to 0.75.
    phase -= std::floor(phase);
    // A long segment that grows from the start and runs out at the end, then a shorter one.
    const QList<std::pair<double, double>> all{
        {eased(phase, 0.15, 0.65), eased(phase, 0.0, 0.5)},
        {eased(phase, 0.65, 1.0), eased(phase, 0.45, 0.9)},
    };
    QList<std::pair<double, double>> shown;
    for (const auto &[start, end] : all) {
        // Parts shorter than 0.001 of the track are dropped. At phase 0.3 the first part runs
        // 0.108 … 0.744 and the second is 0 … 0, so only one part is shown.
        if (end - start > 0.001)
            shown.append({start, end});
    }
    return shown;
}

void paintLinearProgress(QPainter &painter, const QRectF &area, std::optional<double> fraction, double phase,
                         bool rightToLeft, const Theme &theme)
{
    // The bar sits on a whole pixel vertically, so its edges stay crisp.
    const QRectF bar(area.left(), std::round(area.center().y() - kProgressThickness / 2.0), area.width(), kProgressThickness);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    fillBar(painter, bar, bar.left(), bar.right(), theme.colors.surfaceContainerHighest());
    QList<std::pair<double, double>> parts;
    if (fraction)
        parts.append({0.0, std::clamp(*fraction, 0.0, 1.0)});
    else
        parts = busySegments(phase);
    for (const auto &[start, end] : parts) {
        // Right to left mirrors each part, so [0.2, 0.5] becomes [0.5, 0.8] measured from the
        // left.
        const double a = rightToLeft ? 1 - end : start;
        const double b = rightToLeft ? 1 - start : end;
        fillBar(painter, bar, bar.left() + a * bar.width(), bar.left() + b * bar.width(), theme.colors.primary());
    }
    painter.restore();
}

} // namespace kelvara::ui

#pragma once

#include <optional>
#include <utility>

#include <QList>
#include <QRectF>

#include "ui/theme/theme.h"

class QPainter;

// The standard controls that the style draws itself in the theme's colours (KelvaraProxyStyle
// calls these; screens use the plain Qt widgets): check boxes, radio buttons, sliders and the
// linear progress indicator.
namespace kelvara::ui {

// The box of a check box: 18 × 18, corners of 2; unchecked a 2-pixel outline in
// onSurfaceVariant, checked (or partly) filled with primary and marked in onPrimary; disabled
// in onSurface at 38 %.
inline constexpr int kCheckBoxSize = 18;
enum class CheckState { off, on, partial };
void paintCheckBox(QPainter &painter, const QRectF &area, CheckState state, bool enabled, const Theme &theme);

// A radio button: a ring of 20 in onSurfaceVariant, or in primary around a dot of 10 when
// chosen; disabled in onSurface at 38 %.
inline constexpr int kRadioSize = 20;
void paintRadioButton(QPainter &painter, const QRectF &area, bool checked, bool enabled, const Theme &theme);

// A horizontal slider across `track` with its handle centred at `handleX`: a track 4 high,
// primary up to the handle and surfaceContainerHighest after it, and a round handle of 20 in
// primary; a halo of primary at 12 % round the handle while it is hovered, pressed or focused.
inline constexpr int kSliderHandleSize = 20;
void paintSlider(QPainter &painter, const QRectF &track, double handleX, bool enabled, bool halo, const Theme &theme);

// The linear progress indicator, 4 high, centred in `area`: a track in surfaceContainerHighest
// with rounded ends and the indicator in primary, from the start to `fraction` (0 … 1), or, with
// no fraction (a busy indicator), two segments that sweep across the track once every
// kBusyCycleMs, placed by `phase` (0 … 1 over one sweep).
inline constexpr int kProgressThickness = 4;
inline constexpr int kBusyCycleMs = 1800;
void paintLinearProgress(QPainter &painter, const QRectF &area, std::optional<double> fraction, double phase,
                         bool rightToLeft, const Theme &theme);

// The segments of the busy indicator at `phase`: each a [start, end) part of the track as
// fractions of its length; empty parts are left out.
QList<std::pair<double, double>> busySegments(double phase);

} // namespace kelvara::ui

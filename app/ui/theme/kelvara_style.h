#pragma once

#include <optional>

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;
class QWidget;

namespace kelvara::ui {

// The look of a highlighted panel, as KelvaraStyle::panel gives it.
struct PanelDecoration
{
    QColor color;
    double radius = 0;
    // A border on all sides, when set.
    std::optional<QColor> borderColor;
    double borderWidth = 0;
    // One hard shadow without blur or spread, when set.
    std::optional<QColor> shadowColor;
    QPointF shadowOffset{3, 3};

    // Paints the panel so that its body (border included) fills `rect`; the shadow falls
    // outside it, below and to the right.
    void paint(QPainter &painter, const QRectF &rect) const;
    bool operator==(const PanelDecoration &) const = default;
};

// The application's own style values that travel with the theme beside the colour scheme.
struct KelvaraStyle
{
    QColor accent;
    QColor onAccent;
    QColor fab;
    QColor onFab;
    double radius = 0;
    double borderWidth = 0;
    // The palette's `outline` when it is outlined, else its `outlineVariant`.
    QColor borderColor;
    std::optional<QColor> hardShadow;

    // The style of the current theme (every theme carries one).
    static const KelvaraStyle &of(const QWidget *context = nullptr);

    // The corner radius of cards, menus and panels, on all four corners.
    double borderRadius() const { return radius; }

    // A panel filled with `color`, with this style's corners, its border when `bordered`,
    // and its hard shadow (3 right, 3 down) when the palette has one.
    PanelDecoration panel(bool bordered, const QColor &color) const;

    // From this style (t = 0) to `other` (t = 1): colours, radius and border width
    // linearly; a missing hard shadow counts as the other's colour at zero opacity. Without
    // `other`, this style unchanged.
    KelvaraStyle lerp(const std::optional<KelvaraStyle> &other, double t) const;

    bool operator==(const KelvaraStyle &) const = default;
};

} // namespace kelvara::ui

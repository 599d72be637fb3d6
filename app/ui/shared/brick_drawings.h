#pragma once

#include <optional>

#include <QColor>
#include <QPixmap>
#include <QSizeF>
#include <QWidget>

#include "ui/theme/color_scheme.h"

class QPainter;

// The brick motifs the interface draws itself. All lengths are logical pixels from the
// top-left corner of the area given.
namespace kelvara::ui {

// One knob seen from above, the drawing behind a colour dot: filled with `color` (at half
// opacity over a checkerboard when `transparent`), with a highlight, a shade and a thin
// ring; without a colour only a hairline ring in `outline`.
struct KnobDrawing
{
    std::optional<QColor> color;
    bool transparent = false;
    QColor outline;

    void paint(QPainter &painter, const QSizeF &area) const;
    bool operator==(const KnobDrawing &) const = default;

    // The side of a checkerboard cell for a knob of radius r: r / 2 within 2 … 6.
    static double checkerCell(double radius);
};

// A brick with four knobs seen from above, on a 40 x 40 grid of the area's shorter side.
void paintBrickMark(QPainter &painter, const QSizeF &area, const QColor &color);

// Three bricks on a floor shadow in the colours of `colors`, always in the area's top-left
// 168 x 112.
void paintBrickPile(QPainter &painter, const ColorScheme &colors);
inline constexpr QSize kBrickPileSize{168, 112};

// One brick seen from the side: a body from (left, top) to (right, bottom) with `knobs`
// knobs standing on it, a shade along its bottom and a highlight stripe.
void paintBrick(QPainter &painter, const QRectF &body, int knobs, const QColor &color);

// A `size` x `size` brick mark in `color`.
class BrickMark : public QWidget
{
    Q_OBJECT
public:
    BrickMark(double size, const QColor &color, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    QSize sizeHint() const override { return {qRound(m_size), qRound(m_size)}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_size;
    QColor m_color;
};

// The product logo at `size` x `size`: the small picture up to 48, the large one above.
class KelvaraLogo : public QWidget
{
    Q_OBJECT
public:
    explicit KelvaraLogo(double size, QWidget *parent = nullptr);

    // The resource the logo of that size shows.
    static QString assetFor(double size);
    QSize sizeHint() const override { return {qRound(m_size), qRound(m_size)}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_size;
    QPixmap m_picture;
};

} // namespace kelvara::ui

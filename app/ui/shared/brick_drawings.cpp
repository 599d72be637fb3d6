/*
 * Paints the brick motifs with QPainter: one knob from above, a four-knob brick mark, side-view
 * bricks and a pile of three. Every painting function saves the painter, turns on antialiasing and
 * restores it at the end, so the caller's pen, brush and transform are unchanged afterwards. The
 * helpers in the anonymous namespace build the circles, white radial highlights and cosmetic
 * hairlines they share. BrickMark and KelvaraLogo are fixed-size square widgets that paint a mark
 * or a PNG into their own size.
 */
#include "ui/shared/brick_drawings.h"

#include <cmath>

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

namespace kelvara::ui {

namespace {

// Read as the PNG it is: a reader left to guess probes every image format plugin, loading each
// with its libraries (TIFF, JPEG, WebP, MNG) before the home page's first frame.
QPixmap readPng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QPainterPath circle(const QPointF &center, double radius)
{
    QPainterPath path;
    path.addEllipse(center, radius, radius);
    return path;
}

// A highlight: white from `opacity` at `center` to nothing at `radius`.
QRadialGradient highlight(const QPointF &center, double radius, double opacity)
{
    QRadialGradient gradient(center, radius);
    gradient.setColorAt(0, withOpacity(Qt::white, opacity));
    gradient.setColorAt(1, withOpacity(Qt::white, 0));
    return gradient;
}

QPen hairline(const QColor &color)
{
    // Width 0 together with cosmetic gives a line one device pixel wide, whatever the painter's
    // scale.
    QPen pen(color, 0);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

double KnobDrawing::checkerCell(double radius)
{
    // For example, radius 10 gives a cell of 5, radius 3 gives 1.5 raised to 2, and radius 20
    // gives 10 capped at 6.
    return qBound(2.0, radius / 2, 6.0);
}

void KnobDrawing::paint(QPainter &painter, const QSizeF &area) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The knob is the largest circle centred in the area. For example, a 30 x 20 area gives r = 10
    // at (15, 10).
    const double r = qMin(area.width(), area.height()) / 2;
    const QPointF center(area.width() / 2, area.height() / 2);
    const QRectF square(center.x() - r, center.y() - r, 2 * r, 2 * r);

    if (!color) {
        painter.setPen(hairline(outline));
        painter.setBrush(Qt::NoBrush);
        // Inset by half a pixel so the hairline stays inside the area.
        painter.drawEllipse(center, r - 0.5, r - 0.5);
        painter.restore();
        return;
    }

    // The clip to the knob: every shape is intersected with it, so that its edge is smooth.
    const QPainterPath knob = circle(center, r);
    // Every layer passes through this lambda, so nothing is drawn outside the circle.
    const auto fill = [&](const QPainterPath &shape, const QBrush &brush) { painter.fillPath(shape.intersected(knob), brush); };

    if (transparent) {
        // A white base: the checker cells that are not filled stay white.
        fill(knob, Qt::white);
        const double c = checkerCell(r);
        QPainterPath cells;
        for (double y = square.top(); y < square.bottom(); y += c) {
            // Row and column come from the rounded cell index, not a running toggle, so
            // floating-point drift in y and x cannot flip the pattern. For example, with c = 5 the
            // cell at (5, 0) has row 1 and column 0, so it is left white.
            const long row = std::lround((y - square.top()) / c);
            for (double x = square.left(); x < square.right(); x += c) {
                const long column = std::lround((x - square.left()) / c);
                // Cells may reach past the square; the clip to the knob trims them.
                if ((row + column) % 2 == 0)
                    cells.addRect(x, y, c, c);
            }
        }
        fill(cells, QColor(0xFFC9C9C9));
    }
    // A transparent colour is shown at half opacity over the checkerboard.
    fill(knob, transparent ? withOpacity(*color, 0.5) : *color);
    // The highlight sits up and to the left of the centre, with a radius of 1.5 r, and starts at
    // 55 % white.
    fill(knob, highlight(QPointF(center.x() - 0.35 * r, center.y() - 0.45 * r), 0.75 * 2 * r, 0.55));

    QPainterPathStroker shade;
    shade.setWidth(0.18 * r);
    // The shade is a 0.18 r wide ring around a circle moved 0.12 r lower, kept only where it
    // overlaps the knob, at 18 % black.
    fill(shade.createStroke(circle(QPointF(center.x(), center.y() + 0.12 * r), r)), withOpacity(Qt::black, 0.18));

    painter.setPen(hairline(withOpacity(Qt::black, 0.25)));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(center, r - 0.5, r - 0.5);
    painter.restore();
}

void paintBrickMark(QPainter &painter, const QSizeF &area, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // u is one fortieth of the shorter side. For example, an 80 x 80 area gives u = 2, so the body
    // spans (4, 2) to (76, 74).
    const double u = qMin(area.width(), area.height()) / 40;
    const auto grid = [u](double left, double top, double right, double bottom) {
        return QRectF(QPointF(left * u, top * u), QPointF(right * u, bottom * u));
    };
    painter.setBrush(withOpacity(Qt::black, 0.22));
    // The shadow is the same rounded body moved 2 u lower, drawn first so the body covers all of
    // it but its bottom edge.
    painter.drawRoundedRect(grid(2, 3, 38, 39), 7 * u, 7 * u);
    painter.setBrush(color);
    painter.drawRoundedRect(grid(2, 1, 38, 37), 7 * u, 7 * u);

    const double radius = 6.2 * u;
    // The knob centres in grid units; each one gets a shadow 1.2 u lower, then the colour, then a
    // highlight.
    for (const QPointF &knob : {QPointF(12, 11), QPointF(28, 11), QPointF(12, 27), QPointF(28, 27)}) {
        const QPointF center = knob * u;
        painter.setBrush(withOpacity(Qt::black, 0.25));
        painter.drawEllipse(center + QPointF(0, 1.2 * u), radius, radius);
        painter.setBrush(color);
        painter.drawEllipse(center, radius, radius);
        painter.setBrush(highlight(QPointF(center.x() - 0.3 * radius, center.y() - 0.4 * radius), 0.7 * 2 * radius, 0.55));
        painter.drawEllipse(center, radius, radius);
    }
    painter.restore();
}

void paintBrick(QPainter &painter, const QRectF &body, int knobs, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double L = body.left(), T = body.top(), R = body.right(), B = body.bottom();
    // Each knob is 0.55 of its slot wide and 0.24 of the body high. For example, a body 64 wide
    // with 3 knobs has slots of about 21.3 and knobs about 11.7 wide, each centred in its slot.
    const double s = 0.55 * (R - L) / knobs;
    const double h = 0.24 * (B - T);
    painter.setBrush(color);
    for (int i = 0; i < knobs; ++i)
        painter.drawRoundedRect(QRectF(L + (R - L) / knobs * (i + 0.5) - s / 2, T - h + 1, s, h), 2, 2);
    painter.drawRoundedRect(body, 3, 3);

    QPainterPath outline;
    outline.addRoundedRect(body, 3, 3);
    const auto clipped = [&](const QRectF &rect, const QColor &fill) {
        QPainterPath shape;
        shape.addRect(rect);
        painter.fillPath(shape.intersected(outline), fill);
    };
    // A 4 high shade along the bottom and a 3 wide highlight stripe inset by 3 are both clipped to
    // the rounded outline, so the corners stay round.
    clipped(QRectF(QPointF(L, B - 4), QPointF(R, B)), withOpacity(Qt::black, 0.15));
    clipped(QRectF(L + 3, T + 3, 3, B - T - 9), withOpacity(Qt::white, 0.25));
    painter.restore();
}

void paintBrickPile(QPainter &painter, const ColorScheme &colors)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.surfaceContainerHigh());
    // The floor shadow is an ellipse 132 x 12 centred at (84, 104), under the bricks drawn after
    // it.
    painter.drawEllipse(QPointF(84, 104), 132 / 2.0, 12 / 2.0);
    paintBrick(painter, QRectF(QPointF(22, 62), QPointF(86, 102)), 3, colors.primary());
    paintBrick(painter, QRectF(QPointF(90, 78), QPointF(116, 102)), 1, colors.tertiary());
    painter.translate(74, 30);
    // QPainter::rotate takes degrees, so 0.2 radians is converted here, about 11.5 degrees.
    painter.rotate(0.2 * 180 / M_PI);
    paintBrick(painter, QRectF(QPointF(0, 0), QPointF(46, 26)), 2, colors.secondaryContainer());
    painter.restore();
}

BrickMark::BrickMark(double size, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_color(color)
{
    // The widget's size is fixed to the size rounded to whole pixels.
    setFixedSize(sizeHint());
}

void BrickMark::setColor(const QColor &color)
{
    // Setting the same colour again does not repaint.
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void BrickMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Paints into an m_size square from the top-left corner, not into the widget's whole
    // rectangle.
    paintBrickMark(painter, QSizeF(m_size, m_size), m_color);
}

KelvaraLogo::KelvaraLogo(double size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_picture(readPng(assetFor(size)))
{
    setFixedSize(sizeHint());
}

QString KelvaraLogo::assetFor(double size)
{
    // For example, size 48 picks the small picture and 48.5 the large one.
    return size <= 48 ? QStringLiteral(":/assets/icon/logo_small.png") : QStringLiteral(":/assets/icon/logo.png");
}

void KelvaraLogo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The whole pixmap is scaled into the m_size square, with smooth filtering when it is resized.
    painter.drawPixmap(QRectF(0, 0, m_size, m_size), m_picture, QRectF(m_picture.rect()));
}

} // namespace kelvara::ui

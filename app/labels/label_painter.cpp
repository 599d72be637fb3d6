/*
 * Draws a LabelDrawing onto a painter in a fixed stacking order: photos, the QR code, swatches,
 * text and, last, the outline, so each layer covers the ones before it. paint() wraps all of this
 * in save() and restore(), so the caller's painter state comes back unchanged. paintText() takes
 * line extents and glyphs from the shared TextMeasure and draws the glyphs of each font as one
 * QGlyphRun. fallbackFont() turns a glyph's fallback number into one of the measure's fallback
 * fonts.
 */
#include "labels/label_painter.h"

#include <cmath>
#include <utility>

#include <QGlyphRun>
#include <QMap>
#include <QPainter>

#include "labels/fallback_fonts.h"


namespace kelvara::labels {

namespace {

void paintShape(QPainter &painter, const LabelShape &shape)
{
    // Stroke widths are given in points, so dividing by points per millimetre gives the pen width
    // in the painter's millimetre units.
    painter.setPen(QPen(QColor::fromRgb(shape.stroke), shape.strokeWidthPt / pointsPerMillimetre));
    painter.setBrush(shape.fill ? QBrush(QColor::fromRgb(*shape.fill)) : QBrush(Qt::NoBrush));
    // One radius serves both corner axes. A radius of zero or less draws square corners.
    if (shape.radius > 0)
        painter.drawRoundedRect(shape.rect, shape.radius, shape.radius);
    else
        painter.drawRect(shape.rect);
}

} // namespace

LabelPainter::LabelPainter(QRawFont regular, QRawFont bold, const TextMeasure &measure)
    : m_regular(std::move(regular))
    , m_bold(std::move(bold))
    , m_measure(measure)
{
}

void LabelPainter::paint(QPainter &painter, const LabelDrawing &drawing, const QList<QImage> &photos,
                         double dotsPerInch) const
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const LabelPhoto &photo : drawing.photos) {
        // A photo index outside the list is skipped, which leaves that photo's place empty.
        if (photo.index >= 0 && photo.index < photos.size())
            painter.drawImage(photo.rect, photos[photo.index]);
    }
    if (!drawing.qr.isEmpty() && drawing.code) {
        // The side of one module: the box width divided by the code's size(). A 25 mm box with
        // size 25 gives 1 mm per module.
        const double module = drawing.qr.width() / drawing.code->size();
        QPointF corner = drawing.qr.topLeft();
        if (dotsPerInch > 0 && painter.device()) {
            const QTransform toDevice = painter.combinedTransform();
            // unitsPerDot is the number of device units per dot. The corner is mapped into device
            // units, rounded to the nearest multiple of that step and mapped back. At 300 dpi on a
            // 600 dpi device the step is 2, so a corner at 101.3 moves to 102.
            const double unitsPerDot = painter.device()->logicalDpiX() / dotsPerInch;
            const QPointF at = toDevice.map(corner);
            corner = toDevice.inverted().map(QPointF(std::round(at.x() / unitsPerDot) * unitsPerDot,
                                                     std::round(at.y() / unitsPerDot) * unitsPerDot));
        }
        QTransform toLabel;
        toLabel.translate(corner.x(), corner.y());
        toLabel.scale(module, module);
        // The outline path is drawn in module units, so scaling by the module size and moving it
        // to the corner puts it in place. It is filled black whatever the current brush is.
        painter.fillPath(toLabel.map(drawing.code->outline()), Qt::black);
    }
    for (const LabelShape &swatch : drawing.swatches)
        paintShape(painter, swatch);
    for (const LabelTextRun &run : drawing.texts)
        paintText(painter, run);
    if (drawing.outline) {
        // The cut runs along the label's edge, so its line may reach past the label's clip.
        painter.setClipping(false);
        paintShape(painter, *drawing.outline);
    }
    painter.restore();
}

const QRawFont &LabelPainter::fallbackFont(int font) const
{
    static const QRawFont none;
    const FallbackFonts *fallback = m_measure.fallback();
    // Number 0, or a measure without fallback fonts, gives an empty font. It is a static because
    // the function returns a reference.
    return fallback && font > 0 ? fallback->font(font - 1) : none;
}

void LabelPainter::paintText(QPainter &painter, const LabelTextRun &run) const
{
    const QRawFont &raw = run.bold ? m_bold : m_regular;
    const double pixelSize = raw.pixelSize();
    // Returns early when the font has no pixel size (the scale below would divide by zero), when
    // the size or the lines are empty, or when there are fewer line heights than lines.
    if (pixelSize <= 0 || run.size <= 0 || run.lines.isEmpty() || run.lineHeights.size() < run.lines.size())
        return;
    painter.save();
    painter.setClipRect(run.clip, Qt::IntersectClip);
    painter.setPen(QColor::fromRgb(run.color));
    double top = run.box.top();
    for (qsizetype i = 0; i < run.lines.size(); ++i) {
        // Glyphs centred vertically in their line by the extent of the fonts that draw them, which
        // the line is as high as at least: a fallback font reaching further stays in its line too.
        const double lineHeight = run.lineHeights[i];
        const TextExtent extent = m_measure.extent(run.lines[i], run.bold);
        // Example: a 5 mm line at size 3, with extent height 1.2 and ascent 0.9. The glyphs are
        // 3.6 mm high, so 0.7 mm is left above them, and the baseline sits 0.7 + 2.7 = 3.4 mm
        // below the line's top.
        const double baseline = top + (lineHeight - extent.height() * run.size) / 2 + extent.ascent * run.size;
        top += lineHeight;
        // The glyphs of each font in a run of their own, at the advances they were measured with.
        struct Glyphs
        {
            QList<quint32> indexes;
            QList<QPointF> positions;
        };
        // Keyed by fallback number in sorted order, so the label font's glyphs (key 0) are drawn
        // first.
        QMap<int, Glyphs> runs;
        painter.save();
        painter.translate(run.box.left(), baseline);
        // Positions are built in font pixels. This scale turns pixelSize pixels into run.size
        // millimetres.
        painter.scale(run.size / pixelSize, run.size / pixelSize);
        double x = 0;
        for (const MeasuredGlyph &g : m_measure.glyphs(run.lines[i], run.bold)) {
            // A character no font has shows the label font's missing-glyph box, never nothing.
            Glyphs &glyphs = runs[g.fallbackFont];
            glyphs.indexes.append(g.glyph);
            glyphs.positions.append(QPointF(x, 0));
            x += g.advance * pixelSize;
        }
        for (auto it = runs.cbegin(); it != runs.cend(); ++it) {
            QGlyphRun glyphs;
            // Key 0 is the run's own regular or bold font, and any other key goes through
            // fallbackFont().
            glyphs.setRawFont(it.key() == 0 ? raw : fallbackFont(it.key()));
            glyphs.setGlyphIndexes(it->indexes);
            glyphs.setPositions(it->positions);
            painter.drawGlyphRun(QPointF(0, 0), glyphs);
        }
        painter.restore();
    }
    painter.restore();
}

} // namespace kelvara::labels

#pragma once

#include <QImage>
#include <QList>
#include <QRawFont>

#include "labels/font_metrics.h"
#include "labels/label_drawing.h"

class QPainter;

namespace kelvara::labels {

// Plays a label's drawing on a painter whose units are millimetres, with the origin at the
// label's top-left corner. Text is set glyph by glyph at the advances it was measured with,
// so what is drawn is exactly as wide as the layout reckoned.
class LabelPainter
{
public:
    // The raw fonts of the regular and the bold label font (glyph numbers as in `measure`).
    LabelPainter(QRawFont regular, QRawFont bold, const TextMeasure &measure);

    // Draws the label; its outline, when it has one, too. Photos are numbered as in the drawing.
    // With `dotsPerInch`, the QR code's corner lies on a dot of that resolution counted from the
    // device's origin, so that modules sized in whole dots fill whole dots.
    void paint(QPainter &painter, const LabelDrawing &drawing, const QList<QImage> &photos,
               double dotsPerInch = 0) const;

private:
    void paintText(QPainter &painter, const LabelTextRun &run) const;
    // Font n of the measure's fallback fonts for a glyph's `fallbackFont` n + 1.
    const QRawFont &fallbackFont(int font) const;

    QRawFont m_regular;
    QRawFont m_bold;
    const TextMeasure &m_measure;
};

} // namespace kelvara::labels

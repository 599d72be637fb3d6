#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QRectF>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>

#include "labels/font_metrics.h"
#include "labels/label_data.h"
#include "labels/label_layout.h"
#include "labels/label_settings.h"
#include "labels/qr_code.h"

namespace kelvara::labels {

// The localised texts a label needs, so that drawing needs no localisation. `more` gives the
// line that counts the parts left out ("+7 more"); it is called on the thread that builds
// the document, so it must not reach objects of the user-interface thread.
struct LabelStrings
{
    std::function<QString(int)> more;
};

// Label geometry is millimetres everywhere; the PDF's unit is the point.
inline constexpr double pointsPerMillimetre = 72.0 / 25.4;

// A label shows the photos of at most this many of its parts, the most numerous first.
inline constexpr qsizetype maxLabelPhotos = 9;

namespace labelInk {
inline constexpr QRgb text = 0xFF000000;
inline constexpr QRgb secondary = 0xFF616161; // part number, more line, path
inline constexpr QRgb outline = 0xFFBDBDBD;
inline constexpr QRgb swatchBorder = 0xFF757575;
} // namespace labelInk

// Lines of text set left-aligned in a box, one below the other: line i is lineHeights[i] high,
// its glyphs centred vertically in it. Nothing outside `clip` shows.
struct LabelTextRun
{
    QRectF box;
    QStringList lines;
    double size = 0; // the em height in millimetres
    QList<double> lineHeights; // one at least for each line
    bool bold = false;
    QRgb color = labelInk::text;
    QRectF clip;

    bool operator==(const LabelTextRun &) const = default;
};

// A colour swatch or the cutting outline: a rectangle, filled or not, with a border.
struct LabelShape
{
    QRectF rect;
    std::optional<QRgb> fill;
    QRgb stroke = labelInk::swatchBorder;
    double strokeWidthPt = 0;
    double radius = 0;

    bool operator==(const LabelShape &) const = default;
};

// Photo number `index` of the label, scaled into `rect` (its proportions kept).
struct LabelPhoto
{
    int index = 0;
    QRectF rect;

    bool operator==(const LabelPhoto &) const = default;
};

// One label, drawn into its own rectangle: millimetres from the label's top-left corner.
struct LabelDrawing
{
    QSizeF size;
    QRectF qr; // the QR code's square
    QString qrText;
    std::optional<QrCode> code; // qrText encoded; none when it fits no QR code
    QList<LabelTextRun> texts;
    QList<LabelShape> swatches;
    QList<LabelPhoto> photos;
    std::optional<LabelShape> outline;
};

// The measures every part of a label derives from its size (millimetres).
struct LabelMetrics
{
    double inset = 0; // blank border inside each edge
    double gap = 0;   // space between the label's areas
    double innerWidth = 0;
    double innerHeight = 0;
    double qrSide = 0;
    // Blank room a reader needs round the code: four modules on every side.
    double quietZone = 0;

    static LabelMetrics of(double width, double height);
    // The measures for a code of `modules` modules a side: the code no larger than leaves its
    // quiet zone inside the label, and with `dotsPerMillimetre` (the printer's dots; 0 for
    // none) each module a whole number of dots, rounded, fewer where more would not fit.
    LabelMetrics forCode(int modules, double width, double height, double dotsPerMillimetre) const;
};

// The drawing of one label: its QR code, its title, and as room allows the name, the parts
// with their colours, the count of parts left out, the photos and the parent's path. Text,
// photos and the outline keep the code's quiet zone clear. A place's name is not shrunk below
// 6 pt: a longer one takes more lines and is cut with an ellipsis. A pure function of its inputs;
// `photoSizes` are the pixel sizes of the label's photos, at most 9; `dotsPerMillimetre` the
// resolution the code's modules are sized for (0: none).
LabelDrawing drawLabel(const LabelData &data, const LabelLayout &layout, const LabelSettings &settings,
                       const LabelStrings &strings, const TextMeasure &measure, const QList<QSize> &photoSizes,
                       double dotsPerMillimetre = 0);

} // namespace kelvara::labels

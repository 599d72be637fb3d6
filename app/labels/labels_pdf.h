#pragma once

#include <stdexcept>

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QRectF>
#include <QString>

#include "labels/label_data.h"
#include "labels/label_drawing.h"
#include "labels/label_settings.h"

namespace kelvara::labels {

// The page of a labels document, in points, without margins: the layout's page, turned a
// quarter for a roll whose labels are rotated.
struct LabelPageFormat
{
    double width = 0;
    double height = 0;

    // For the PDF writer, the preview and the print job: the size, its orientation, no margins.
    QPageLayout pageLayout() const;
    bool operator==(const LabelPageFormat &) const = default;
};

LabelPageFormat labelPageFormat(const LabelSettings &settings);

// Whether the labels are turned a quarter on their pages: on rolls, when the settings ask.
bool rotatesLabels(const LabelSettings &settings);

// Positions of the first sheet left empty: none on a roll; on a sheet the start position,
// kept within the first page.
int leadingEmptyPositions(const LabelLayout &layout, int startPosition);

// Where one label goes: its index in the list and its rectangle on the page's canvas, in
// millimetres from the canvas's top-left corner (the canvas is the layout's page).
struct LabelSlot
{
    int label = 0;
    QRectF rect;

    bool operator==(const LabelSlot &) const = default;
};

// The labels of each page: after the empty positions, row by row, left to right; at least
// one page, so no labels give one blank page.
QList<QList<LabelSlot>> labelPages(const LabelLayout &layout, int labelCount, int startPosition);

// The two label fonts, each a TrueType file's bytes.
struct LabelFonts
{
    QByteArray regular;
    QByteArray bold;

    // Nunito 400 and 800, shipped with the program; read once.
    static const LabelFonts &shipped();
};

// The photos of a document's labels: each address decoded once, whatever number of labels
// shows it; an address without bytes, or whose bytes are not an image, gives no photo.
class LabelPhotos
{
public:
    // `pictures` maps a picture address to its downloaded bytes.
    LabelPhotos(QHash<QString, QByteArray> pictures, bool showImage);

    // The photos of the label's first nine parts, in order, without the ones that failed:
    // none when photos are not shown.
    QList<QImage> photosFor(const LabelData &label);

private:
    QHash<QString, QByteArray> m_pictures;
    QHash<QString, QImage> m_decoded;
    bool m_showImage;
};

struct LabelsPdfInput
{
    QList<LabelData> labels;
    LabelSettings settings;
    // Positions of the first sheet to leave empty.
    int startPosition = 0;
    LabelFonts fonts = LabelFonts::shipped();
    QHash<QString, QByteArray> pictures;
    LabelStrings strings;
    // The document's title ("Labels" in the user's language).
    QString title;
};

// A labels document that could not be written (a font that cannot be read, the writer).
class LabelsPdfError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Paints the labels document on `device` (a PDF writer, a printer), page after page, in
// millimetres at the device's resolution from the top-left corner of its paper: the device's
// page layout is the caller's, and its margins must be none. The QR codes' modules are whole
// dots of `dotsPerInch` (a printer's resolution), laid on its dots. Throws LabelsPdfError when
// the fonts cannot be read or the device refuses.
void paintLabels(const LabelsPdfInput &input, QPagedPaintDevice &device, double dotsPerInch);

// The bytes of the labels document. Works on any thread, on plain values; throws
// LabelsPdfError when the document cannot be written.
QByteArray writeLabelsPdf(const LabelsPdfInput &input);

// writeLabelsPdf on a worker thread; the future fails with LabelsPdfError.
QFuture<QByteArray> buildLabelsPdf(LabelsPdfInput input);

} // namespace kelvara::labels

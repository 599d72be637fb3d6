#include "labels/labels_pdf.h"

#include <algorithm>

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFontDatabase>
#include <QMutex>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>

#include "app_thread_future.h"
#include "labels/fallback_fonts.h"
#include "labels/font_metrics.h"
#include "labels/label_painter.h"
#include "labels/pdf_font_subsets.h"

namespace kelvara::labels {

namespace {

// Device pixels per inch of the writer; the painter works in millimetres on top of them.
constexpr int pdfResolution = 1200;
// The document's QR codes are laid on the dots of this resolution, each module whole dots, so
// that a 300 dpi raster (and 150 and 600) renders them as sharp squares that readers take.
constexpr double pdfCodeResolution = 300;
// Glyph runs are set at this size and scaled, which keeps their positions precise; the
// fallback fonts' glyphs too.
constexpr int glyphPixelSize = FallbackFonts::glyphPixelSize;

QByteArray readResource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The family of a label font made known to the font database once per process (the
// database keeps a font for the whole run, so registering it per document would only pile
// up copies).
QString registeredFamily(const QByteArray &bytes)
{
    static QMutex mutex;
    static QHash<QByteArray, QString> registered;
    const QByteArray key = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    const QMutexLocker lock(&mutex);
    const auto known = registered.constFind(key);
    if (known != registered.cend())
        return *known;
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (families.isEmpty())
        throw LabelsPdfError("The label font cannot be read");
    return *registered.insert(key, families.first());
}

// The font of the database that holds exactly these metrics' glyphs, at the glyph run size.
QRawFont rawFont(const QByteArray &bytes, const FontMetrics &metrics)
{
    if (!metrics.isAvailable())
        throw LabelsPdfError("The label font cannot be read");
    QFont font(registeredFamily(bytes));
    font.setWeight(QFont::Weight(metrics.weight()));
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setPixelSize(glyphPixelSize);
    QRawFont raw = QRawFont::fromFont(font);
    // A font of the same family installed on the computer must not stand in for ours: its
    // glyph numbers would not be the measured ones.
    if (!raw.isValid() || raw.fontTable("head") != metrics.headTable())
        throw LabelsPdfError("The label font cannot be loaded");
    return raw;
}

} // namespace

QPageLayout LabelPageFormat::pageLayout() const
{
    // Sizes in millimetres, so that the sheets' A4 and Letter are known as such.
    const QSizeF portrait(std::min(width, height) / pointsPerMillimetre, std::max(width, height) / pointsPerMillimetre);
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       width > height ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

bool rotatesLabels(const LabelSettings &settings)
{
    return settings.rotate && settings.layout().isRoll();
}

LabelPageFormat labelPageFormat(const LabelSettings &settings)
{
    const LabelLayout layout = settings.layout();
    if (rotatesLabels(settings))
        return {layout.pageHeight() * pointsPerMillimetre, layout.pageWidth() * pointsPerMillimetre};
    return {layout.pageWidth() * pointsPerMillimetre, layout.pageHeight() * pointsPerMillimetre};
}

int leadingEmptyPositions(const LabelLayout &layout, int startPosition)
{
    if (layout.isRoll())
        return 0;
    return std::clamp(startPosition, 0, std::max(layout.perPage() - 1, 0));
}

QList<QList<LabelSlot>> labelPages(const LabelLayout &layout, int labelCount, int startPosition)
{
    const int perPage = std::max(layout.perPage(), 1);
    const int columns = std::max(layout.columns(), 1);
    const int empty = labelCount > 0 ? leadingEmptyPositions(layout, startPosition) : 0;
    QList<QList<LabelSlot>> pages{QList<LabelSlot>()};
    for (int label = 0; label < labelCount; ++label) {
        const int slot = empty + label;
        const int position = slot % perPage;
        if (slot > 0 && position == 0)
            pages.append(QList<LabelSlot>());
        const int column = position % columns;
        const int row = position / columns;
        const QRectF rect(layout.marginLeft() + column * (layout.labelWidth() + layout.gapX()),
                          layout.marginTop() + row * (layout.labelHeight() + layout.gapY()), layout.labelWidth(),
                          layout.labelHeight());
        pages.last().append({label, rect});
    }
    return pages;
}

const LabelFonts &LabelFonts::shipped()
{
    static const LabelFonts fonts{readResource(QStringLiteral(":/assets/fonts/Nunito-400.ttf")),
                                  readResource(QStringLiteral(":/assets/fonts/Nunito-800.ttf"))};
    return fonts;
}

LabelPhotos::LabelPhotos(QHash<QString, QByteArray> pictures, bool showImage)
    : m_pictures(std::move(pictures))
    , m_showImage(showImage)
{
}

QList<QImage> LabelPhotos::photosFor(const LabelData &label)
{
    QList<QImage> photos;
    if (!m_showImage)
        return photos;
    for (qsizetype i = 0; i < std::min<qsizetype>(label.contents.size(), maxLabelPhotos); ++i) {
        const QString &address = label.contents[i].imageUrl;
        auto cached = m_decoded.constFind(address);
        if (cached == m_decoded.cend())
            cached = m_decoded.insert(address, QImage::fromData(m_pictures.value(address)));
        if (!cached->isNull())
            photos.append(*cached);
    }
    return photos;
}

void paintLabels(const LabelsPdfInput &input, QPagedPaintDevice &device, double dotsPerInch)
{
    const LabelLayout layout = input.settings.layout();
    const FontMetrics regularMetrics = FontMetrics::fromTrueType(input.fonts.regular);
    const FontMetrics boldMetrics = FontMetrics::fromTrueType(input.fonts.bold);
    TextMeasure measure(regularMetrics, boldMetrics);
    const LabelPainter labelPainter(rawFont(input.fonts.regular, regularMetrics),
                                    rawFont(input.fonts.bold, boldMetrics), measure);
    // Characters the label font lacks (Chinese, Japanese, emoji) from the computer's fonts.
    const FallbackFonts fallback(registeredFamily(input.fonts.regular), regularMetrics.weight(), boldMetrics.weight());
    measure.setFallback(&fallback);
    LabelPhotos photos(input.pictures, input.settings.showImage);

    QPainter painter;
    if (!painter.begin(&device))
        throw LabelsPdfError("The PDF document cannot be started");
    const LabelPageFormat format = labelPageFormat(input.settings);
    const bool rotate = rotatesLabels(input.settings);
    // Millimetres: the device has so many pixels per inch of 25.4 mm.
    const double scaleX = device.logicalDpiX() / 25.4;
    const double scaleY = device.logicalDpiY() / 25.4;
    const QList<QList<LabelSlot>> pages = labelPages(layout, int(input.labels.size()), input.startPosition);
    for (qsizetype page = 0; page < pages.size(); ++page) {
        if (page > 0 && !device.newPage())
            throw LabelsPdfError("The next page cannot be started");
        painter.resetTransform();
        painter.scale(scaleX, scaleY);
        if (rotate) {
            // A quarter turn counter-clockwise: the label's top edge along the page's left
            // edge, its text running upwards; the turned canvas centred on the turned page.
            const double pageWidth = format.width / pointsPerMillimetre;
            const double pageHeight = format.height / pointsPerMillimetre;
            painter.translate((pageWidth - layout.pageHeight()) / 2, (pageHeight + layout.pageWidth()) / 2);
            painter.rotate(-90);
        }
        for (const LabelSlot &slot : pages[page]) {
            const LabelData &label = input.labels[slot.label];
            const QList<QImage> labelPhotos = photos.photosFor(label);
            QList<QSize> photoSizes;
            for (const QImage &photo : labelPhotos)
                photoSizes.append(photo.size());
            const LabelDrawing drawing = drawLabel(label, layout, input.settings, input.strings, measure, photoSizes,
                                                   dotsPerInch / 25.4);
            painter.save();
            painter.translate(slot.rect.topLeft());
            painter.setClipRect(QRectF(QPointF(0, 0), slot.rect.size()));
            labelPainter.paint(painter, drawing, labelPhotos, dotsPerInch);
            painter.restore();
        }
    }
    if (!painter.end())
        throw LabelsPdfError("The PDF document cannot be finished");
}

QByteArray writeLabelsPdf(const LabelsPdfInput &input)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(input.title);
    writer.setCreator(QStringLiteral("Kelvara"));
    writer.setResolution(pdfResolution);
    if (!writer.setPageLayout(labelPageFormat(input.settings).pageLayout()))
        throw LabelsPdfError("The page format cannot be set");
    paintLabels(input, writer, pdfCodeResolution);
    return tagFontSubsets(buffer.data());
}

QFuture<QByteArray> buildLabelsPdf(LabelsPdfInput input)
{
    // The caller sees the LabelsPdfError itself.
    return runInPool([input = std::move(input)] { return writeLabelsPdf(input); });
}

} // namespace kelvara::labels

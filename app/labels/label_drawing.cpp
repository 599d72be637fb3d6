#include "labels/label_drawing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <QTextBoundaryFinder>

#include "data/catalog/part_search.h"
#include "labels/label_uri.h"

namespace kelvara::labels {

namespace {

// Widths of texts and words are never taken below this (in em), so that an empty text
// cannot make a size infinite.
constexpr double minTextWidth = 0.1;
constexpr double titleCap = 9.0;
constexpr double lineFactor = 1.4;
// A place's name is never set smaller than 6 pt, nor shrunk below it from a larger size: past
// that it takes more lines and is cut with an ellipsis.
constexpr double legibleNameSize = 6.0 / pointsPerMillimetre;
constexpr QChar ellipsis{0x2026};
// A landscape label below this much room under its QR code sets its text beside it instead.
constexpr double minBandedRest = 4.48;

// A text fitted to its box: the lines to draw and how high each is.
struct SetText
{
    QStringList lines;
    double size = 0;
    // One for each line, and one for each line kept free below them.
    QList<double> lineHeights;
    bool bold = false;

    int lineCount() const { return int(lineHeights.size()); }
    double height() const { return std::accumulate(lineHeights.cbegin(), lineHeights.cend(), 0.0); }
};

// How a text column's rest is shared out at one font size.
struct ColumnPlan
{
    int partLines = 0;
    bool subtitle = false;
    bool path = false;
};

// Words set greedily into lines no wider than `width` at `size`; a word wider than the
// width on its own still takes one line.
QList<QStringList> wrapWords(const QStringList &words, const QList<double> &wordWidths, double spaceWidth, double size,
                             double width)
{
    QList<QStringList> lines{QStringList()};
    double lineWidth = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const bool empty = lines.last().isEmpty();
        const double added = wordWidths[i] + (empty ? 0 : spaceWidth);
        if (!empty && (lineWidth + added) * size > width) {
            lines.append(QStringList{words[i]});
            lineWidth = wordWidths[i];
        } else {
            lines.last().append(words[i]);
            lineWidth += added;
        }
    }
    return lines;
}

// One line of a text broken to a width; `joinsNext` when the next line goes on with its last word.
struct BrokenLine
{
    QString text;
    bool joinsNext = false;
};

QStringList joinedLines(const QList<QStringList> &lines, qsizetype maxLines)
{
    QStringList result;
    for (qsizetype i = 0; i < std::min(lines.size(), maxLines); ++i)
        result.append(lines[i].join(QLatin1Char(' ')));
    return result;
}

class Composer
{
public:
    Composer(const LabelData &data, const LabelSettings &settings, const LabelStrings &strings,
             const TextMeasure &measure, const QList<QSize> &photoSizes, const LabelMetrics &metrics,
             LabelDrawing &drawing)
        : m_data(data)
        , m_settings(settings)
        , m_strings(strings)
        , m_measure(measure)
        , m_photoSizes(photoSizes)
        , m_m(metrics)
        , m_drawing(drawing)
    {
        if (settings.showContents)
            m_shown = data.contents;
        m_titleWords = catalog::splitWords(data.title);
        double widest = 0;
        for (const QString &word : std::as_const(m_titleWords)) {
            m_titleWordWidths.append(measure.width(word, true));
            widest = std::max(widest, m_titleWordWidths.last());
        }
        m_widestTitleWord = std::max(widest, minTextWidth);
        m_spaceWidth = measure.width(QStringLiteral(" "), true);
        m_titleWidth = std::max(measure.width(data.title, true), minTextWidth);
        m_titlePitch = std::max(lineFactor, reach(data.title, true));
        m_subtitlePitch = std::max(lineFactor, reach(data.subtitle, false));
    }

    void compose(double width, double height)
    {
        const double x = m_m.inset;
        const double y = m_m.inset;
        const double iw = m_m.innerWidth;
        const double ih = m_m.innerHeight;
        const double gap = m_m.gap;
        const double away = codeSpace();
        const bool photos = !m_photoSizes.isEmpty();
        if (width < height) {
            if (!photos) {
                banded(x, y, iw, ih);
                return;
            }
            const double corner = codeCorner();
            const double side = std::min(iw - corner - away, 0.4 * ih);
            const double band = std::max(corner, side);
            photoGrid(x, y, side);
            setQr(x + iw - corner, y + corner - m_m.qrSide);
            const double rest = ih - band - away;
            textColumn(x, y + band + away, iw, rest, 0.35 * rest);
        } else if (ih - m_m.qrSide - gap / 2 >= minBandedRest) {
            const double side = photos ? photoRoom(std::min(0.36 * iw, ih), iw) : 0;
            if (side > 0) {
                photoGrid(x, y + (ih - side) / 2, side);
                banded(x + side + gap, y, iw - side - gap, ih);
            } else {
                banded(x, y, iw, ih);
            }
        } else {
            const double side = photos ? photoRoom(std::min(0.3 * iw, ih), iw) : 0;
            double left = x;
            if (side > 0) {
                photoGrid(left, y + (ih - side) / 2, side);
                left += side + gap;
            }
            const double away = codeSpace();
            const double columnWidth = iw - codeCorner() - away - (side > 0 ? side + gap : 0);
            textColumn(left, y, columnWidth, ih, 0.45 * ih);
            // Placed from the column's real width, so a column too narrow to draw leaves the
            // code at the right edge rather than pushing it out of the label.
            setQr(left + columnWidth + away, y + (ih - m_m.qrSide) / 2);
        }
    }

private:
    void setQr(double x, double y)
    {
        if (m_m.qrSide > 0)
            m_drawing.qr = QRectF(x, y, m_m.qrSide, m_m.qrSide);
    }

    // Between the code and the text or photos beside it: the gap, or the quiet zone when wider.
    double codeSpace() const { return std::max(m_m.gap, m_m.quietZone); }

    // The code and the room it keeps from the label's top and right edges beyond the inset,
    // where the inset is narrower than its quiet zone.
    double codeCorner() const { return m_m.qrSide + std::max(0.0, m_m.quietZone - m_m.inset); }

    // The side of photos beside the code in a row `width` wide: at most what leaves the code and
    // its quiet zone their room; none (0) when nothing does.
    double photoRoom(double side, double width) const
    {
        return std::max(0.0, std::min(side, width - codeCorner() - codeSpace()));
    }

    // Title and QR code side by side, the text column below them, both clear of the code.
    void banded(double x, double y, double w, double h)
    {
        const double corner = codeCorner();
        const double titleBand = m_shown.isEmpty() ? std::max(corner, 0.6 * h) : corner;
        const double titleWidth = w - corner - codeSpace();
        const SetText set = title(titleWidth, titleBand);
        const double band = std::max(corner, set.height());
        place(set, x, y + (band - set.height()) / 2, titleWidth, labelInk::text, QRectF(x, y, titleWidth, band));
        setQr(x + w - corner, y + corner - m_m.qrSide);
        const double below = std::max(band + m_m.gap / 2, corner + m_m.quietZone);
        textColumn(x, y + below, w, h - below, 0);
    }

    int wrappedLines(double width, double size) const
    {
        return int(wrapWords(m_titleWords, m_titleWordWidths, m_spaceWidth, size, width).size());
    }

    // How high the text's font boxes reach in em, the label font's at least: a line of it needs
    // this much room, more than the usual 1.4 when a fallback font reaches further.
    double reach(const QString &text, bool bold) const
    {
        const FontMetrics &label = m_measure.font(bold);
        return m_measure.extent(text, bold).united({label.ascent(), label.descent()}).height();
    }

    // Lines no wider than `width` at `size`: the words wrapped greedily, a word wider than a line
    // broken between its characters.
    QList<BrokenLine> breakLines(const QStringList &words, const QList<double> &widths, double spaceWidth, bool bold,
                                 double size, double width) const
    {
        const double room = width / size;
        QList<BrokenLine> lines;
        QString line;
        double used = 0;
        const auto close = [&](bool joinsNext) {
            lines.append({line, joinsNext});
            line.clear();
            used = 0;
        };
        for (qsizetype i = 0; i < words.size(); ++i) {
            if (!line.isEmpty() && used + spaceWidth + widths[i] <= room) {
                line += QLatin1Char(' ') + words[i];
                used += spaceWidth + widths[i];
                continue;
            }
            if (!line.isEmpty())
                close(false);
            if (widths[i] <= room) {
                line = words[i];
                used = widths[i];
                continue;
            }
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, words[i]);
            qsizetype start = 0;
            for (qsizetype end = characters.toNextBoundary(); end > 0; end = characters.toNextBoundary()) {
                const QString piece = words[i].mid(start, end - start);
                const double pieceWidth = m_measure.width(piece, bold);
                if (!line.isEmpty() && used + pieceWidth > room)
                    close(true);
                line += piece;
                used += pieceWidth;
                start = end;
            }
        }
        if (!line.isEmpty() || lines.isEmpty())
            close(false);
        return lines;
    }

    // The first `maxLines` of the lines; when there are more, the last of them holds as much of
    // the rest as fits before an ellipsis.
    QStringList cutLines(const QList<BrokenLine> &lines, qsizetype maxLines, bool bold, double size, double width) const
    {
        QStringList shown;
        for (qsizetype i = 0; i < std::min(lines.size(), maxLines); ++i)
            shown.append(lines[i].text);
        if (lines.size() <= maxLines || shown.isEmpty())
            return shown;
        QString rest = shown.last();
        for (qsizetype i = maxLines; i < lines.size(); ++i)
            rest += (lines[i - 1].joinsNext ? QString() : QStringLiteral(" ")) + lines[i].text;
        const double room = width / size - m_measure.width(QString(ellipsis), bold);
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, rest);
        qsizetype fits = 0;
        double used = 0;
        for (qsizetype end = characters.toNextBoundary(); end > 0; end = characters.toNextBoundary()) {
            used += m_measure.width(rest.mid(fits, end - fits), bold);
            if (used > room)
                break;
            fits = end;
        }
        QString kept = rest.left(fits);
        while (!kept.isEmpty() && kept.back().isSpace())
            kept.chop(1);
        shown.last() = kept + ellipsis;
        return shown;
    }

    SetText title(double w, double band) const
    {
        // Lines follow each other at 1.4 times the size, or further apart where a fallback font
        // needs it.
        const double pitch = m_titlePitch;
        const double cap = std::min(band / pitch, titleCap);
        const double oneLine = std::min(cap, w / m_titleWidth);
        if (oneLine <= 0)
            return {};
        SetText set{QStringList{m_data.title}, oneLine, {pitch * oneLine}, true};
        if (m_titleWords.size() >= 2) {
            double c = std::min({0.6 * cap, band / (2 * pitch), 1.7 * w / m_titleWidth, w / m_widestTitleWord});
            while (oneLine < c && c > 0) {
                if (wrappedLines(0.97 * w, c) < 3)
                    break;
                c *= 0.95;
            }
            if (c > 1.15 * oneLine && c > 0) {
                const QStringList lines
                    = joinedLines(wrapWords(m_titleWords, m_titleWordWidths, m_spaceWidth, c, w), 2);
                set = {lines, c, lineHeightsOf(lines, true, c), true};
            }
        }
        return set.size >= legibleNameSize ? set : legibleTitle(w, band);
    }

    // A title too long for two lines of a legible size: the largest size down to that one at
    // which its lines fill no more than the band; at that size, as many lines as the band holds
    // (one at least), the last cut with an ellipsis.
    SetText legibleTitle(double w, double band) const
    {
        const double pitch = m_titlePitch;
        const double start = std::min(0.6 * std::min(band / pitch, titleCap), band / (2 * pitch));
        for (double size = std::max(start, legibleNameSize);; size = std::max(0.95 * size, legibleNameSize)) {
            const QList<BrokenLine> lines
                = breakLines(m_titleWords, m_titleWordWidths, m_spaceWidth, true, size, w);
            if (linesFitting(lines, true, size, band) >= lines.size() || size <= legibleNameSize)
                return linesIn(lines, true, size, w, band);
        }
    }

    // How high a line of the text is at `size`: 1.4 times the size, or more where its fonts reach
    // further.
    double lineHeightOf(const QString &line, bool bold, double size) const
    {
        return std::max(lineFactor, reach(line, bold)) * size;
    }

    QList<double> lineHeightsOf(const QStringList &lines, bool bold, double size) const
    {
        QList<double> heights;
        heights.reserve(lines.size());
        for (const QString &line : lines)
            heights.append(lineHeightOf(line, bold, size));
        return heights;
    }

    // How many of the lines, from the first, fit one below the other into `room`, each as high as
    // its own fonts need (a line of the label font alone is not given the room of another's
    // fallback font); one at least.
    qsizetype linesFitting(const QList<BrokenLine> &lines, bool bold, double size, double room) const
    {
        qsizetype fit = 0;
        double used = 0;
        for (const BrokenLine &line : lines) {
            const double height = lineHeightOf(line.text, bold, size);
            if (used + height > room + 0.000001 * height)
                break;
            used += height;
            ++fit;
        }
        return std::max<qsizetype>(fit, 1);
    }

    // The lines that fit into `room` at `size`, the last cut with an ellipsis when some are left
    // out; one at least.
    SetText linesIn(const QList<BrokenLine> &lines, bool bold, double size, double w, double room) const
    {
        for (qsizetype fit = linesFitting(lines, bold, size, room);; --fit) {
            const QStringList shown = cutLines(lines, fit, bold, size, w);
            const SetText set{shown, size, lineHeightsOf(shown, bold, size), bold};
            // The cut line may take in a character of a font that reaches further: one line fewer.
            if (fit <= 1 || set.height() <= room + 0.000001 * set.lineHeights.last())
                return set;
        }
    }

    // The place's name under its code at `size`, or fitted into `w`: shrunk on one line as the
    // column's other texts are; else on as many lines as `room` holds, at the largest size down to
    // a legible one (or its own when that is smaller, and no smaller than 0.65 of it), the last
    // line cut with an ellipsis when even that is not enough.
    SetText name(double w, double size, double lineHeight, double room) const
    {
        const QString &text = m_data.subtitle;
        const double t = std::max(m_measure.width(text, false), minTextWidth);
        if (t * size <= w)
            return {QStringList{text}, size, {lineHeight}, false};
        const double least = std::max(0.65 * size, std::min(size, legibleNameSize));
        if (w / t >= std::max(0.8 * size, least))
            return {QStringList{text}, w / t, {lineHeight}, false};
        const QStringList words = catalog::splitWords(text);
        QList<double> widths;
        widths.reserve(words.size());
        for (const QString &word : words)
            widths.append(m_measure.width(word, false));
        const double spaceWidth = m_measure.width(QStringLiteral(" "), false);
        for (double s = size;; s = std::max(0.95 * s, least)) {
            const QList<BrokenLine> lines = breakLines(words, widths, spaceWidth, false, s, w);
            if (linesFitting(lines, false, s, room) >= lines.size() || s <= least)
                return linesIn(lines, false, s, w, room);
        }
    }

    // The text in the regular font at `size`, or fitted into `w`: shrunk on one line, or
    // wrapped into two where that is allowed and shrinking would go too far. Set smaller still
    // where its fonts reach further than its lines are high.
    SetText fitted(const QString &text, double w, double size, double lineHeight, int maxLines = 1,
                   bool uniform = false) const
    {
        SetText set = fittedInWidth(text, w, size, lineHeight, maxLines, uniform);
        set.size = std::min(set.size, lineHeight / reach(text, false));
        return set;
    }

    // The text's lines and size by its width alone.
    SetText fittedInWidth(const QString &text, double w, double size, double lineHeight, int maxLines,
                          bool uniform) const
    {
        const double t = std::max(m_measure.width(text, false), minTextWidth);
        if (t * size <= w)
            return {QStringList{text}, size, {lineHeight}, false};
        const double f = w / t;
        if ((!uniform && f >= 0.8 * size) || maxLines < 2)
            return {QStringList{text}, std::max(f, 0.65 * size), {lineHeight}, false};
        const double wrappedSize = std::min(size, 1.7 * w / t);
        const QStringList words = catalog::splitWords(text);
        QList<double> widths;
        widths.reserve(words.size());
        for (const QString &word : words)
            widths.append(m_measure.width(word, false));
        const QStringList lines
            = joinedLines(wrapWords(words, widths, m_measure.width(QStringLiteral(" "), false), wrappedSize, w), 2);
        return {lines, wrappedSize, {lineHeight, lineHeight}, false};
    }

    void place(const SetText &set, double x, double y, double w, QRgb color, const QRectF &clip)
    {
        if (set.lines.isEmpty() || set.size <= 0 || w <= 0)
            return;
        const QRectF box(x, y, w, set.height());
        // Cut at the box's sides; above and below, the area it sits in decides.
        const QRectF runClip = clip.intersected(QRectF(x, clip.top(), w, clip.height()));
        m_drawing.texts.append({box, set.lines, set.size, set.lineHeights, set.bold, color, runClip});
    }

    ColumnPlan plan(double fs, double rest) const
    {
        const double small = smallSize(fs);
        const double line = lineFactor * fs;
        const double smallLine = lineFactor * small;
        const double nameLine = m_subtitlePitch * small;
        ColumnPlan p;
        double linesHeight = 0;
        if (!m_shown.isEmpty() && line <= rest) {
            linesHeight = line;
            rest -= line;
        }
        p.subtitle = m_settings.showName && !m_data.subtitle.isEmpty() && nameLine <= rest;
        if (p.subtitle)
            rest -= nameLine;
        p.path = m_settings.showPath && !m_data.path.isEmpty() && smallLine <= rest;
        if (linesHeight > 0)
            linesHeight += rest - (p.path ? smallLine : 0);
        p.partLines = int(std::floor(linesHeight / line + 0.000001));
        return p;
    }

    static double smallSize(double fs) { return std::max(0.8 * fs, std::min(fs, 1.8)); }

    qsizetype partsShown(const ColumnPlan &p) const
    {
        const qsizetype n = m_shown.size();
        return p.partLines >= n ? n : std::max<qsizetype>(p.partLines - 1, 1);
    }

    static QString partText(const LabelPart &part) { return part.name + QStringLiteral(" · ") + part.colorName; }

    // The column of the title (when a band is given), the name, the part lines, the count of
    // parts left out and, at its foot, the path; nothing of it shows beyond w × h.
    void textColumn(double x, double y, double w, double h, double titleBand)
    {
        if (w < 1 || h < 1)
            return;
        const QRectF clip(x, y, w, h);
        double top = y;
        double rest = h;
        if (titleBand > 0) {
            const SetText set = title(w, std::min(titleBand, h));
            place(set, x, top, w, labelInk::text, clip);
            top += set.height();
            rest = h - set.height();
        }

        const qsizetype n = m_shown.size();
        double fs = std::max(1.5, std::min({0.085 * w, 4.0, rest / 2.8}));
        ColumnPlan p = plan(fs, rest);
        for (double e = 0.92 * fs; e >= 2.4 && partsShown(p) < n; e *= 0.92) {
            const ColumnPlan smaller = plan(e, rest);
            if (partsShown(smaller) > partsShown(p)) {
                fs = e;
                p = smaller;
            }
        }

        const double small = smallSize(fs);
        const double line = lineFactor * fs;
        const double swatch = 0.8 * fs;
        const double swatchSpace = 0.35 * fs;
        const double textWidth = w - swatch - swatchSpace;
        double uniform = fs;
        for (qsizetype i = 0; i < std::min<qsizetype>(std::max(p.partLines, 1), n); ++i)
            uniform = std::min(uniform, textWidth / std::max(m_measure.width(partText(m_shown[i]), false), minTextWidth));
        uniform = std::max(uniform, 0.8 * fs);

        if (p.subtitle) {
            // Without part lines the name may take the room the path leaves.
            const double nameLine = m_subtitlePitch * small;
            const double room = p.partLines == 0 ? rest - (p.path ? lineFactor * small : 0) : nameLine;
            const SetText set = name(w, small, nameLine, room);
            place(set, x, top, w, labelInk::text, clip);
            top += set.height();
        }

        int left = p.partLines;
        qsizetype drawn = 0;
        // A column narrower than a swatch has no room for part lines.
        for (qsizetype i = 0; i < n && left >= 1 && textWidth > 0; ++i) {
            int allowed = i < n - 1 ? left - 1 : left;
            if (i == 0 && allowed <= 0)
                allowed = 1;
            if (allowed < 1)
                break;
            const SetText set = fitted(partText(m_shown[i]), textWidth, uniform, line, std::min(allowed, 2), true);
            const double rowHeight = set.height();
            m_drawing.swatches.append({QRectF(x, top + (rowHeight - swatch) / 2, swatch, swatch), m_shown[i].rgb,
                                       labelInk::swatchBorder, 0.3, 0});
            place(set, x + swatch + swatchSpace, top, textWidth, labelInk::text, clip);
            top += rowHeight;
            left -= set.lineCount();
            ++drawn;
        }
        if (n == 1 && drawn == 1 && left > 0) {
            const SetText set = fitted(m_shown[0].partNum, w, small, line);
            place(set, x, top, w, labelInk::secondary, clip);
            top += set.height();
        }
        if (drawn < n && left > 0 && m_strings.more) {
            const SetText set = fitted(m_strings.more(int(n - drawn)), w, small, line);
            place(set, x, top, w, labelInk::secondary, clip);
            top += set.height();
        }
        if (p.path) {
            const SetText set = fitted(m_data.path, w, small, lineFactor * small);
            place(set, x, y + h - set.height(), w, labelInk::secondary, clip);
        }
    }

    // The photos in a square: one column for one or two, two for up to four, else three;
    // rows centred, each photo fitted into its cell with a small border.
    void photoGrid(double x, double y, double side)
    {
        const qsizetype n = std::min(m_photoSizes.size(), maxLabelPhotos);
        if (n == 0 || side <= 0)
            return;
        const qsizetype columns = n <= 2 ? 1 : n <= 4 ? 2 : 3;
        const qsizetype rows = (n + columns - 1) / columns;
        const double cellWidth = side / double(columns);
        const double cellHeight = side / double(rows);
        const double border = n == 1 ? 0 : 0.06 * std::min(cellWidth, cellHeight);
        for (qsizetype i = 0; i < n; ++i) {
            const QSize pixels = m_photoSizes[i];
            if (pixels.isEmpty())
                continue;
            const qsizetype row = i / columns;
            const qsizetype inRow = std::min(columns, n - row * columns);
            const double rowLeft = x + (side - double(inRow) * cellWidth) / 2;
            const QRectF cell = QRectF(rowLeft + double(i % columns) * cellWidth, y + double(row) * cellHeight,
                                       cellWidth, cellHeight)
                                    .adjusted(border, border, -border, -border);
            const double scale = std::min(cell.width() / pixels.width(), cell.height() / pixels.height());
            const QSizeF fit(pixels.width() * scale, pixels.height() * scale);
            m_drawing.photos.append({int(i), QRectF(cell.center().x() - fit.width() / 2,
                                                    cell.center().y() - fit.height() / 2, fit.width(), fit.height())});
        }
    }

    const LabelData &m_data;
    const LabelSettings &m_settings;
    const LabelStrings &m_strings;
    const TextMeasure &m_measure;
    const QList<QSize> &m_photoSizes;
    const LabelMetrics m_m;
    LabelDrawing &m_drawing;
    QList<LabelPart> m_shown;
    QStringList m_titleWords;
    QList<double> m_titleWordWidths;
    double m_widestTitleWord = minTextWidth;
    double m_spaceWidth = 0;
    double m_titleWidth = minTextWidth;
    double m_titlePitch = lineFactor;
    double m_subtitlePitch = lineFactor;
};

} // namespace

LabelMetrics LabelMetrics::of(double width, double height)
{
    LabelMetrics m;
    m.inset = std::clamp(std::min(width, height) * 0.08, 1.2, 3.5);
    m.gap = 0.8 * m.inset;
    m.innerWidth = width - 2 * m.inset - 0.1;
    m.innerHeight = height - 2 * m.inset - 0.1;
    const double shorter = std::min(m.innerWidth, m.innerHeight);
    m.qrSide = std::min(std::clamp(0.4 * shorter, 11.0, 16.0), shorter);
    return m;
}

LabelMetrics LabelMetrics::forCode(int modules, double width, double height, double dotsPerMillimetre) const
{
    LabelMetrics m = *this;
    if (modules <= 0 || m.qrSide <= 0)
        return m;
    // Four modules of quiet zone on both sides, still within the label (less the 0.1 mm that
    // the inner area leaves over on the right and at the bottom).
    const double largest = (std::min(width, height) - 0.1) * modules / (modules + 8.0);
    m.qrSide = std::min(m.qrSide, largest);
    if (dotsPerMillimetre > 0) {
        double dots = std::max(1.0, std::round(m.qrSide / modules * dotsPerMillimetre));
        while (dots > 1 && dots * modules / dotsPerMillimetre > largest)
            dots -= 1;
        m.qrSide = dots * modules / dotsPerMillimetre;
    }
    m.quietZone = 4 * m.qrSide / modules;
    return m;
}

LabelDrawing drawLabel(const LabelData &data, const LabelLayout &layout, const LabelSettings &settings,
                       const LabelStrings &strings, const TextMeasure &measure, const QList<QSize> &photoSizes,
                       double dotsPerMillimetre)
{
    const double width = layout.labelWidth();
    const double height = layout.labelHeight();
    LabelDrawing drawing;
    drawing.size = QSizeF(width, height);
    drawing.qrText = LabelUri::forLocation(data.id);
    drawing.code = QrCode::encode(drawing.qrText);
    const LabelMetrics metrics = LabelMetrics::of(width, height)
                                     .forCode(drawing.code ? drawing.code->size() : 0, width, height, dotsPerMillimetre);
    Composer(data, settings, strings, measure, photoSizes, metrics, drawing).compose(width, height);
    if (settings.outline)
        drawing.outline = LabelShape{QRectF(0, 0, width, height), std::nullopt, labelInk::outline, 0.4, 1.5};
    return drawing;
}

} // namespace kelvara::labels

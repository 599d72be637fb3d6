/*
 * Computes the geometry of the places list's tree rows without widgets. It works out the guide
 * strokes for each depth, where a row's content starts, which ranges of a name match a search, and
 * how many lines of cells a series row needs and how tall it is. Guide strokes use x coordinates
 * starting at 0, one indent-wide column per depth, while contentLeft adds treeLead in front of the
 * columns.
 */
#include "ui/locations/tile_geometry.h"

#include <algorithm>
#include <cmath>

namespace kelvara::ui::locations {

double guideEndLength(bool expandable, double indent)
{
    // Example with an indent of 28: 4 for an expandable row, else 26.
    return expandable ? 4 : indent - 2;
}

double contentLeft(qsizetype guideCount, double indent)
{
    // One indent per guide, plus one more for the row's own column. With 2 guides and an indent of
    // 28 this gives treeLead + 84.
    return treeLead + double(guideCount) * indent + indent;
}

QList<QLineF> guideStrokes(const QList<Guide> &guides, double indent, double endLength, double height)
{
    QList<QLineF> strokes;
    const double middle = height / 2;
    for (qsizetype i = 0; i < guides.size(); ++i) {
        // Each vertical line sits in the middle of its column, and the branch runs from there to
        // the next column's start plus endLength. Example with an indent of 28 and i = 1: cx = 42,
        // and the branch ends at 56 + endLength.
        const double cx = double(i) * indent + indent / 2;
        const QLineF branch(cx, middle, double(i + 1) * indent + endLength, middle);
        switch (guides[i]) {
        case Guide::blank:
            break;
        case Guide::pipe:
            strokes.append(QLineF(cx, 0, cx, height));
            break;
        case Guide::tee:
            strokes.append(QLineF(cx, 0, cx, height));
            strokes.append(branch);
            break;
        // An elbow draws only the upper half of the vertical line before turning into the branch.
        case Guide::elbow:
            strokes.append(QLineF(cx, 0, cx, middle));
            strokes.append(branch);
            break;
        }
    }
    return strokes;
}

namespace {

// Each lower-case unit of the text with the letter of `text` it comes from.
struct Lowered
{
    QString text;
    // For each unit of `text`: where its letter starts in the original and how long it is.
    QList<qsizetype> origin;
    QList<qsizetype> originLength;
};

Lowered lowerByLetter(const QString &text)
{
    Lowered lowered;
    const QString whole = text.toLower();
    // Only the total length is compared; when it is unchanged, each unit is mapped to the unit at
    // the same index.
    if (whole.size() == text.size()) {
        // Nothing changed length: unit for unit.
        lowered.text = whole;
        lowered.origin.resize(text.size());
        lowered.originLength.fill(1, text.size());
        for (qsizetype i = 0; i < text.size(); ++i)
            lowered.origin[i] = i;
        return lowered;
    }
    for (qsizetype i = 0; i < text.size();) {
        // A high surrogate followed by a low one is lowered as one letter of length 2; any other
        // unit is a letter on its own.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QString letter = text.mid(i, length).toLower();
        lowered.text += letter;
        // A letter whose lower case has more units maps each of those units back to the same
        // original start and length.
        for (qsizetype k = 0; k < letter.size(); ++k) {
            lowered.origin.append(i);
            lowered.originLength.append(length);
        }
        i += length;
    }
    return lowered;
}

} // namespace

QList<TextRange> highlightRanges(const QString &text, const QString &query)
{
    QList<TextRange> ranges;
    // An empty query would be found at every position without ever advancing, so it returns no
    // ranges.
    if (query.isEmpty() || text.isEmpty())
        return ranges;
    const Lowered lowered = lowerByLetter(text);
    qsizetype from = 0;
    qsizetype coveredUntil = 0;
    while (true) {
        // The query is searched as given in the lowered text, so only a query already in lower
        // case can match letters that change when lowered.
        const qsizetype at = lowered.text.indexOf(query, from);
        if (at < 0)
            break;
        const qsizetype last = at + query.size() - 1;
        // Matches are widened to whole original letters. coveredUntil moves a start past earlier
        // ranges, so two matches that share an original letter never produce overlapping ranges.
        const qsizetype start = std::max(lowered.origin[at], coveredUntil);
        const qsizetype end = lowered.origin[last] + lowered.originLength[last];
        // A match that lies wholly inside an already covered letter adds no range.
        if (end > start) {
            ranges.append({start, end - start});
            coveredUntil = end;
        }
        // The search resumes after the whole match, so overlapping matches are skipped: "aa" in
        // "aaa" yields one range.
        from = at + query.size();
    }
    return ranges;
}

double seriesCellsWidth(double contentWidth)
{
    // The tile's insets (4 and 8) and its leading column (the badge of 36 and a gap of 16).
    return std::max(0.0, contentWidth - 4 - 8 - 36 - 16);
}

int seriesCellLines(qsizetype members, double cellsWidth)
{
    if (members <= 0)
        return 0;
    // n cells take n × size + (n − 1) × gap, so one extra gap is added to the width before
    // dividing. Every line holds at least one cell, even when the width is too small.
    const qsizetype perLine = std::max<qsizetype>(1, qsizetype(std::floor((cellsWidth + seriesCellGap) / (seriesCellSize + seriesCellGap))));
    // Ceiling division: 10 members at 4 per line take 3 lines.
    return int((members + perLine - 1) / perLine);
}

int seriesRowHeight(qsizetype members, double contentWidth)
{
    // At least one line, even for a series without members.
    const int lines = std::max(1, seriesCellLines(members, seriesCellsWidth(contentWidth)));
    // Insets of 8, the title (24) and the summary (20), 6, the cells and 2 below them.
    return int(8 + 24 + 20 + 6 + lines * seriesCellSize + (lines - 1) * seriesCellGap + 2 + 8);
}

int table::kindColumnWidth(int longestLabel, int width)
{
    // The kind column takes the longest label plus padding, capped at what remains after the other
    // columns and a minimal title, and never narrower than kind.
    const int others = headerLeft + thumbnails + pieces + lots + fillGap + fill + menu;
    return std::max(kind, std::min(longestLabel + kindPadding, width - others - minTitle));
}

} // namespace kelvara::ui::locations

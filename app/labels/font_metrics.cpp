/*
 * Reads a TrueType file's table directory, character map and horizontal metrics into FontMetrics,
 * then measures text with them. walkGlyphs turns each code point into a glyph and an advance,
 * taken from the label font, else from FallbackFonts, else the fixed fallback width. width, glyphs
 * and extent each fold those results their own way, so all three agree on which font draws which
 * character. Reader bounds every read, so a damaged file yields values that the checks reject
 * rather than reads outside the buffer.
 */
#include "labels/font_metrics.h"

#include <algorithm>
#include <utility>

#include "labels/fallback_fonts.h"

namespace kelvara::labels {

namespace {

// Big-endian reads that answer 0 past the end, so a damaged file reads as nonsense values
// that the checks below reject, never as a read beyond the buffer.
class Reader
{
public:
    explicit Reader(QByteArrayView data)
        : m_data(data)
    {
    }

    bool has(qsizetype offset, qsizetype length) const
    {
        // Written as length <= size - offset rather than offset + length <= size, so large offsets
        // and lengths read from the file cannot overflow the sum.
        return offset >= 0 && length >= 0 && offset <= m_data.size() && length <= m_data.size() - offset;
    }
    quint32 u8(qsizetype at) const { return has(at, 1) ? quint8(m_data[at]) : 0; }
    // Built from single-byte reads, so each byte past the end reads as 0 on its own and a value
    // that straddles the end still cannot read out of range.
    quint32 u16(qsizetype at) const { return u8(at) << 8 | u8(at + 1); }
    qint32 s16(qsizetype at) const { return qint16(u16(at)); }
    quint32 u32(qsizetype at) const { return u16(at) << 16 | u16(at + 2); }
    QByteArrayView view() const { return m_data; }

private:
    QByteArrayView m_data;
};

struct Table
{
    qsizetype offset = -1;
    qsizetype length = 0;
    bool found() const { return offset >= 0; }
};

Table findTable(const Reader &font, const char *tag)
{
    // The four-character tag is packed big-endian so it compares with a table record's tag as one
    // u32.
    const quint32 wanted = quint32(quint8(tag[0])) << 24 | quint32(quint8(tag[1])) << 16
                         | quint32(quint8(tag[2])) << 8 | quint8(tag[3]);
    const int count = int(font.u16(4));
    for (int i = 0; i < count; ++i) {
        // The records follow the 12-byte header at 16 bytes each, with the tag at +0, the offset
        // at +8 and the length at +12.
        const qsizetype record = 12 + qsizetype(i) * 16;
        if (font.u32(record) != wanted)
            continue;
        const qsizetype offset = font.u32(record + 8);
        const qsizetype length = font.u32(record + 12);
        if (font.has(offset, length))
            return {offset, length};
        // A matching record whose range lies outside the file counts as absent; later records with
        // the same tag are not tried.
        return {};
    }
    return {};
}

// Format 4: segments of the Basic Multilingual Plane.
void readSegments(const Reader &font, qsizetype at, QHash<char32_t, quint16> &glyphs)
{
    // The stored field is twice the segment count. The end codes start at +14, and the start codes
    // follow them after a two-byte gap, then the deltas and the range offsets.
    const int segments = int(font.u16(at + 6) / 2);
    const qsizetype ends = at + 14;
    const qsizetype starts = ends + 2 * segments + 2;
    const qsizetype deltas = starts + 2 * segments;
    const qsizetype rangeOffsets = deltas + 2 * segments;
    for (int s = 0; s < segments; ++s) {
        const quint32 end = font.u16(ends + 2 * s);
        const quint32 start = font.u16(starts + 2 * s);
        const quint32 delta = font.u16(deltas + 2 * s);
        const qsizetype rangeAt = rangeOffsets + 2 * s;
        const quint32 rangeOffset = font.u16(rangeAt);
        // The last segment only closes the table at 0xFFFF.
        if (start > end || start == 0xFFFF)
            continue;
        for (quint32 c = start; c <= end; ++c) {
            quint32 glyph = 0;
            if (rangeOffset == 0) {
                // Without a range offset the glyph is the code plus delta modulo 65536: code 0x41
                // with delta 0xFFE3 gives (0x41 + 0xFFE3) & 0xFFFF = 0x24.
                glyph = (c + delta) & 0xFFFF;
            } else {
                // A range offset counts bytes from its own field, so the entry for c lies
                // rangeOffset bytes past rangeAt plus two bytes for each character after start.
                glyph = font.u16(rangeAt + rangeOffset + 2 * (c - start));
                if (glyph != 0)
                    glyph = (glyph + delta) & 0xFFFF;
            }
            // Glyph 0 is the missing glyph; leaving it out keeps the map smaller and still gives 0
            // from FontMetrics::glyph.
            if (glyph != 0)
                glyphs.insert(c, quint16(glyph));
        }
    }
}

// Format 12: groups of consecutive characters over all planes.
void readGroups(const Reader &font, qsizetype at, QHash<char32_t, quint16> &glyphs)
{
    const quint32 groups = font.u32(at + 12);
    // If the group array does not fit in the data, no characters are read at all; this also keeps
    // a huge stored count from running the loop.
    if (!font.has(at + 16, qsizetype(groups) * 12))
        return;
    for (quint32 g = 0; g < groups; ++g) {
        const qsizetype group = at + 16 + qsizetype(g) * 12;
        const quint32 start = font.u32(group);
        // Code points are capped at the last Unicode one, so a bogus end cannot make the loop run
        // over billions of values.
        const quint32 end = std::min<quint32>(font.u32(group + 4), 0x10FFFF);
        const quint32 first = font.u32(group + 8);
        for (quint32 c = start; c <= end && c >= start; ++c) {
            const quint32 glyph = first + (c - start);
            // Glyph ids are kept in 16 bits, so a group that runs past 0xFFFF loses its later
            // characters.
            if (glyph != 0 && glyph <= 0xFFFF)
                glyphs.insert(c, quint16(glyph));
        }
    }
}

// The Unicode map of the font: the full-range table when there is one, else the BMP one.
QHash<char32_t, quint16> readCharacterMap(const Reader &font, const Table &cmap)
{
    QHash<char32_t, quint16> glyphs;
    qsizetype groups = -1;
    qsizetype segments = -1;
    const int count = int(font.u16(cmap.offset + 2));
    for (int i = 0; i < count; ++i) {
        const qsizetype record = cmap.offset + 4 + qsizetype(i) * 8;
        const quint32 platform = font.u16(record);
        const quint32 encoding = font.u16(record + 2);
        // A subtable offset is counted from the start of the cmap table, not of the file.
        const qsizetype at = cmap.offset + font.u32(record + 4);
        // Platform 0 or platform 3 with encoding 1 or 10 count as Unicode subtables; any other
        // platform or encoding is skipped.
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (!unicode || !font.has(at, 4))
            continue;
        const quint32 format = font.u16(at);
        // The first subtable of each format wins, and later duplicates are ignored.
        if (format == 12 && groups < 0)
            groups = at;
        else if (format == 4 && segments < 0)
            segments = at;
    }
    // The full-range format 12 is preferred; format 4 is read only when there is no format 12, so
    // the two are never merged.
    if (groups >= 0)
        readGroups(font, groups, glyphs);
    else if (segments >= 0)
        readSegments(font, segments, glyphs);
    return glyphs;
}

} // namespace

FontMetrics FontMetrics::fromTrueType(const QByteArray &data)
{
    const Reader font(data);
    const quint32 version = font.u32(0);
    // Any other version tag gives metrics that are not available, so all text measures the
    // fallback width.
    if (version != 0x00010000 && version != 0x74727565 /* "true" */)
        return {};
    const Table head = findTable(font, "head");
    const Table hhea = findTable(font, "hhea");
    const Table hmtx = findTable(font, "hmtx");
    const Table maxp = findTable(font, "maxp");
    const Table cmap = findTable(font, "cmap");
    // The minimum lengths cover the fields read below: unitsPerEm at head +18, the ascender and
    // descender at hhea +4 and +6, the metrics count at hhea +34, and the glyph count at maxp +4.
    if (!head.found() || head.length < 54 || !hhea.found() || hhea.length < 36 || !hmtx.found() || !maxp.found()
        || maxp.length < 6 || !cmap.found())
        return {};
    const int unitsPerEm = int(font.u16(head.offset + 18));
    const int metricsCount = int(font.u16(hhea.offset + 34));
    // The hmtx table must hold metricsCount records of 4 bytes each. Only the first two bytes of
    // each record, the advance, are kept.
    if (unitsPerEm < 16 || metricsCount < 1 || hmtx.length < qsizetype(metricsCount) * 4)
        return {};

    FontMetrics metrics;
    // The glyph count bounds advance(): a glyph id from the map at or beyond it gets no advance.
    metrics.m_glyphCount = int(font.u16(maxp.offset + 4));
    metrics.m_advances.reserve(metricsCount);
    for (int i = 0; i < metricsCount; ++i)
        metrics.m_advances.append(quint16(font.u16(hmtx.offset + qsizetype(i) * 4)));
    metrics.m_glyphs = readCharacterMap(font, cmap);
    metrics.m_unitsPerEm = unitsPerEm;
    metrics.m_ascent = double(font.s16(hhea.offset + 4)) / unitsPerEm;
    // The stored descender is negative below the baseline and is negated here: with unitsPerEm
    // 1000 and a descender of -200 this gives 0.2.
    metrics.m_descent = -double(font.s16(hhea.offset + 6)) / unitsPerEm;
    const Table os2 = findTable(font, "OS/2");
    // An OS/2 weight of 0, or a missing OS/2 table, leaves the default 400.
    if (os2.found() && os2.length >= 6 && font.u16(os2.offset + 4) != 0)
        metrics.m_weight = int(font.u16(os2.offset + 4));
    metrics.m_head = data.mid(head.offset, head.length);
    return metrics;
}

std::optional<double> FontMetrics::advance(quint16 glyph) const
{
    // Returning none here makes walkGlyphs treat the character as one the label font lacks.
    if (glyph == 0 || glyph >= m_glyphCount || m_advances.isEmpty())
        return std::nullopt;
    // Glyphs past the last metric share its advance (monospaced tails).
    const quint16 units = m_advances[std::min<qsizetype>(glyph, m_advances.size() - 1)];
    return double(units) / m_unitsPerEm;
}

TextMeasure::TextMeasure(FontMetrics regular, FontMetrics bold)
    : m_regular(std::move(regular))
    , m_bold(std::move(bold))
{
}

namespace {

// Characters that only steer how their neighbours are shown (joiners, emoji and other variation
// selectors, tags): no font need draw them, so one the label font lacks takes no room and shows
// nothing, rather than the missing-glyph box beside the emoji it belongs to.
bool isInvisibleFormatCharacter(char32_t codePoint)
{
    return QChar::category(codePoint) == QChar::Other_Format || (codePoint >= 0xFE00 && codePoint <= 0xFE0F)
           || (codePoint >= 0xE0100 && codePoint <= 0xE01EF);
}

// Calls `add` with each code point's glyph and advance; see TextMeasure for the fallbacks.
template<class Add>
void walkGlyphs(const FontMetrics &font, const FallbackFonts *fallback, bool bold, const QString &text, Add &&add)
{
    // An unreadable label font counts each UTF-16 unit, so a surrogate pair adds two fallback
    // widths and no fallback font is consulted.
    if (!font.isAvailable()) {
        for (qsizetype i = 0; i < text.size(); ++i)
            add(MeasuredGlyph{0, TextMeasure::fallbackAdvance});
        return;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t codePoint = text[i].unicode();
        // A lone surrogate is measured as that unit by itself, which the font normally maps to no
        // glyph.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const quint16 glyph = font.glyph(codePoint);
        if (const std::optional<double> advance = font.advance(glyph)) {
            add(MeasuredGlyph{glyph, *advance});
            continue;
        }
        // Checked only after the label font fails, so a format character that the font does draw
        // keeps its advance.
        if (isInvisibleFormatCharacter(codePoint))
            continue;
        const std::optional<FallbackFonts::Glyph> other = fallback ? fallback->glyph(codePoint, bold) : std::nullopt;
        // The fallback font's index is stored plus one, so that 0 can keep meaning the label font.
        add(other ? MeasuredGlyph{other->index, other->advance, other->font + 1}
                  : MeasuredGlyph{0, TextMeasure::fallbackAdvance});
    }
}

} // namespace

QList<MeasuredGlyph> TextMeasure::glyphs(const QString &text, bool bold) const
{
    QList<MeasuredGlyph> result;
    result.reserve(text.size());
    walkGlyphs(font(bold), m_fallback, bold, text, [&](const MeasuredGlyph &g) { result.append(g); });
    return result;
}

TextExtent TextMeasure::extent(const QString &text, bool bold) const
{
    const FontMetrics &label = font(bold);
    std::optional<TextExtent> found;
    int last = -1;
    walkGlyphs(label, m_fallback, bold, text, [&](const MeasuredGlyph &g) {
        // A font's extent is only looked up when the font changes from the previous glyph; when
        // the same font comes back later it is united again, which does not change the result.
        if (g.fallbackFont == last)
            return;
        last = g.fallbackFont;
        const TextExtent one = g.fallbackFont > 0 ? m_fallback->extent(g.fallbackFont - 1)
                                                  : TextExtent{label.ascent(), label.descent()};
        found = found ? found->united(one) : one;
    });
    // A text with no measured glyphs, whether empty or all invisible format characters, gets the
    // label font's extent.
    return found.value_or(TextExtent{label.ascent(), label.descent()});
}

double TextMeasure::width(const QString &text, bool bold) const
{
    double width = 0;
    walkGlyphs(font(bold), m_fallback, bold, text, [&](const MeasuredGlyph &g) { width += g.advance; });
    return width;
}

} // namespace kelvara::labels

#include "labels/fallback_fonts.h"

#include <utility>

#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainterPath>
#include <QTextLayout>

namespace kelvara::labels {

namespace {

// The ascender and descender of the font's "hhea" table, which a PDF writer takes for the font's
// box; the font engine's own (rounded to whole pixels) when the table cannot be read.
TextExtent fontExtent(const QRawFont &raw)
{
    const QByteArray head = raw.fontTable("head");
    const QByteArray hhea = raw.fontTable("hhea");
    const auto u16 = [](const QByteArray &table, int at) {
        return quint16(quint8(table[at]) << 8 | quint8(table[at + 1]));
    };
    const int unitsPerEm = head.size() >= 54 ? u16(head, 18) : 0;
    if (unitsPerEm >= 16 && hhea.size() >= 36)
        return {double(qint16(u16(hhea, 4))) / unitsPerEm, -double(qint16(u16(hhea, 6))) / unitsPerEm};
    return {raw.ascent() / raw.pixelSize(), raw.descent() / raw.pixelSize()};
}

} // namespace

FallbackFonts::FallbackFonts(QString family, int regularWeight, int boldWeight)
    : m_family(std::move(family))
    , m_regularWeight(regularWeight)
    , m_boldWeight(boldWeight)
{
}

std::optional<FallbackFonts::Glyph> FallbackFonts::glyph(char32_t codePoint, bool bold) const
{
    const quint64 key = quint64(codePoint) << 1 | (bold ? 1 : 0);
    const auto known = m_found.constFind(key);
    if (known != m_found.cend())
        return *known;
    return *m_found.insert(key, find(codePoint, bold ? m_boldWeight : m_regularWeight));
}

QString FallbackFonts::layoutFallback(const QString &text, int weight) const
{
    // The family that Qt's text layout takes for the character when the label font lacks it.
    QFont labelFont(m_family);
    labelFont.setWeight(QFont::Weight(weight));
    labelFont.setPixelSize(glyphPixelSize);
    QTextLayout layout(text, labelFont);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QString family;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        if (raw.familyName() != m_family && !run.glyphIndexes().contains(0))
            family = raw.familyName();
    }
    return family;
}

std::optional<FallbackFonts::Glyph> FallbackFonts::find(char32_t codePoint, int weight) const
{
    const QString text = QString::fromUcs4(&codePoint, 1);
    // The layout's own choice first. It may be a colour emoji font, whose glyphs are pictures
    // without outlines that the document cannot embed: then the first other family of the
    // font database that draws the character as an outline.
    const QString chosen = layoutFallback(text, weight);
    if (!chosen.isEmpty()) {
        if (const std::optional<Glyph> found = outlineGlyph(chosen, weight, codePoint))
            return found;
    }
    for (const QString &family : QFontDatabase::families()) {
        if (family == m_family || family == chosen)
            continue;
        if (const std::optional<Glyph> found = outlineGlyph(family, weight, codePoint))
            return found;
    }
    return std::nullopt;
}

std::optional<FallbackFonts::Glyph> FallbackFonts::outlineGlyph(const QString &family, int weight, char32_t codePoint) const
{
    // A font of that family by itself: the layout's own may be scaled for merging.
    const QString fontKey = family + QLatin1Char('/') + QString::number(weight);
    auto known = m_fontOf.constFind(fontKey);
    if (known == m_fontOf.cend()) {
        QFont font(family);
        font.setWeight(QFont::Weight(weight));
        font.setStyleStrategy(QFont::NoFontMerging);
        font.setPixelSize(glyphPixelSize);
        const QRawFont raw = QRawFont::fromFont(font);
        int index = -1;
        // Only the family asked for (the database names a family twice as "Name [foundry]"):
        // fromFont gives the closest match for one that is not there.
        const QString name = family.section(QStringLiteral(" ["), 0, 0);
        if (raw.isValid() && raw.familyName() == name) {
            index = int(m_fonts.size());
            m_fonts.append(raw);
            m_extents.append(fontExtent(raw));
        }
        known = m_fontOf.insert(fontKey, index);
    }
    if (*known < 0)
        return std::nullopt;
    const QRawFont &raw = m_fonts[*known];
    if (!raw.supportsCharacter(codePoint))
        return std::nullopt;
    const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&codePoint, 1));
    if (glyphs.size() != 1 || glyphs.first() == 0 || glyphs.first() > 0xFFFF)
        return std::nullopt;
    // A glyph without an outline (a colour bitmap emoji) cannot be embedded in the document.
    if (raw.pathForGlyph(glyphs.first()).isEmpty())
        return std::nullopt;
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    const double advance = advances.isEmpty() ? 0 : advances.first().x() / glyphPixelSize;
    return Glyph{*known, quint16(glyphs.first()), advance};
}

} // namespace kelvara::labels

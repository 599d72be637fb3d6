#include "labels/fallback_fonts.h"

#include <utility>

#include <QGlyphRun>
#include <QPainterPath>
#include <QTextLayout>

namespace kelvara::labels {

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

std::optional<FallbackFonts::Glyph> FallbackFonts::find(char32_t codePoint, int weight) const
{
    const QString text = QString::fromUcs4(&codePoint, 1);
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
    if (family.isEmpty())
        return std::nullopt;

    // A font of that family by itself: the layout's own may be scaled for merging.
    const QString fontKey = family + QLatin1Char('/') + QString::number(weight);
    int index = m_fontOf.value(fontKey, -1);
    if (index < 0) {
        QFont font(family);
        font.setWeight(QFont::Weight(weight));
        font.setStyleStrategy(QFont::NoFontMerging);
        font.setPixelSize(glyphPixelSize);
        const QRawFont raw = QRawFont::fromFont(font);
        if (!raw.isValid())
            return std::nullopt;
        index = int(m_fonts.size());
        m_fonts.append(raw);
        m_fontOf.insert(fontKey, index);
    }
    const QRawFont &raw = m_fonts[index];
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    if (glyphs.size() != 1 || glyphs.first() == 0 || glyphs.first() > 0xFFFF)
        return std::nullopt;
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    const double advance = advances.isEmpty() ? 0 : advances.first().x() / glyphPixelSize;
    // A glyph without an outline (a colour bitmap emoji) cannot be embedded in the document:
    // such a character is left to the label font's missing-glyph box.
    if (raw.pathForGlyph(glyphs.first()).isEmpty())
        return std::nullopt;
    return Glyph{index, quint16(glyphs.first()), advance};
}

} // namespace kelvara::labels

#pragma once

#include <algorithm>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace kelvara::labels {

// What label text needs of one TrueType font, read from the font file itself: the glyph of
// each character, each glyph's advance in em, the vertical extent and the weight. Independent
// of the fonts installed on the computer, so every computer measures a label alike.
class FontMetrics
{
public:
    // Metrics that are not available: every character measures the fallback width.
    FontMetrics() = default;
    // Reads the font; a file that is not a readable TrueType font gives metrics that are
    // not available (isAvailable() false), never an error.
    static FontMetrics fromTrueType(const QByteArray &font);

    bool isAvailable() const { return m_unitsPerEm > 0; }
    // The glyph of a character; 0 (the missing glyph) when the font has none.
    quint16 glyph(char32_t codePoint) const { return m_glyphs.value(codePoint, 0); }
    // The advance of a glyph in em; none for the missing glyph and glyphs without metrics.
    std::optional<double> advance(quint16 glyph) const;
    // Above and below the baseline, in em (both positive).
    double ascent() const { return m_ascent; }
    double descent() const { return m_descent; }
    // The OS/2 weight class (400 regular, 800 extra bold); 400 when the font names none.
    int weight() const { return m_weight; }
    // The font's "head" table as stored, which tells two fonts apart.
    const QByteArray &headTable() const { return m_head; }

private:
    QHash<char32_t, quint16> m_glyphs;
    QList<quint16> m_advances;
    int m_glyphCount = 0;
    int m_unitsPerEm = 0;
    double m_ascent = 0.8;
    double m_descent = 0.2;
    int m_weight = 400;
    QByteArray m_head;
};

class FallbackFonts;

// How far the glyphs of a text's fonts reach above and below the baseline, in em (both
// positive): the font boxes that a document gives its glyphs.
struct TextExtent
{
    double ascent = 0;
    double descent = 0;

    double height() const { return ascent + descent; }
    TextExtent united(const TextExtent &other) const
    {
        return {std::max(ascent, other.ascent), std::max(descent, other.descent)};
    }
};

// One piece of a text as it is measured and set: a character's glyph, and its advance in em.
struct MeasuredGlyph
{
    quint16 glyph = 0;
    double advance = 0;
    // 0: the label font's glyph; n > 0: glyph of the font n - 1 of the fallback fonts.
    int fallbackFont = 0;
};

// Text widths from the glyph advances of the regular and the bold label font: a width in em
// is the text's width in millimetres when it is set 1 mm high. A character the label font
// lacks takes the glyph of the fallback fonts when there are some and one of them has it;
// otherwise it counts 0.6 em (a joiner or variation selector it lacks counts nothing), and so
// does every UTF-16 unit when a font could not be read.
class TextMeasure
{
public:
    static constexpr double fallbackAdvance = 0.6;

    TextMeasure() = default;
    TextMeasure(FontMetrics regular, FontMetrics bold);

    double width(const QString &text, bool bold) const;
    // The glyphs of the text with their advances, one per code point (a surrogate pair is one).
    QList<MeasuredGlyph> glyphs(const QString &text, bool bold) const;
    // The extent of the fonts that draw the text's glyphs (a fallback font may reach further than
    // the label font); the label font's for a text without glyphs.
    TextExtent extent(const QString &text, bool bold) const;
    const FontMetrics &font(bool bold) const { return bold ? m_bold : m_regular; }

    // Fonts for the characters the label fonts lack (not owned; none by default).
    void setFallback(const FallbackFonts *fallback) { m_fallback = fallback; }
    const FallbackFonts *fallback() const { return m_fallback; }

private:
    FontMetrics m_regular;
    FontMetrics m_bold;
    const FallbackFonts *m_fallback = nullptr;
};

} // namespace kelvara::labels

#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QRawFont>
#include <QString>

#include "labels/font_metrics.h"

namespace kelvara::labels {

// Glyphs for the characters that the label fonts lack (Chinese, Japanese, emoji, ...), from the
// fonts of the computer: the font that Qt's font database (fontconfig) falls back to from the
// label font for that character, in the label font's weight, when it has the character as an
// outline; else the first family of the font database that has. One per document: it
// remembers what it found, and is used on one thread.
class FallbackFonts
{
public:
    // The label font's family and the weights of its regular and its bold font.
    FallbackFonts(QString family, int regularWeight, int boldWeight);

    struct Glyph
    {
        int font = 0; // an index for font()
        quint16 index = 0;
        double advance = 0; // in em
    };
    // None when no font of the computer has the character as an outline (colour bitmap emoji
    // fonts have none, and are never taken).
    std::optional<Glyph> glyph(char32_t codePoint, bool bold) const;
    // A font that glyph() named, at `glyphPixelSize`.
    const QRawFont &font(int font) const { return m_fonts[font]; }
    // Its extent as a document gives it: the ascender and descender of its "hhea" table.
    TextExtent extent(int font) const { return m_extents[font]; }
    // The character's glyph in the font of that family and weight, when the computer has that
    // family and the font draws the character as an outline.
    std::optional<Glyph> outlineGlyph(const QString &family, int weight, char32_t codePoint) const;

    static constexpr int glyphPixelSize = 100;

private:
    std::optional<Glyph> find(char32_t codePoint, int weight) const;
    // The family Qt's layout falls back to for `text`; empty for none.
    QString layoutFallback(const QString &text, int weight) const;

    QString m_family;
    int m_regularWeight;
    int m_boldWeight;
    mutable QHash<quint64, std::optional<Glyph>> m_found;
    mutable QList<QRawFont> m_fonts;
    mutable QList<TextExtent> m_extents;
    mutable QHash<QString, int> m_fontOf; // family and weight → index, -1 for no such font
};

} // namespace kelvara::labels

#include <QtTest>

#include <QRawFont>

#include "labels/fallback_fonts.h"
#include "labels/font_metrics.h"
#include "labels/labels_pdf.h"

using namespace kelvara::labels;

namespace {

const LabelFonts &fonts()
{
    return LabelFonts::shipped();
}

const TextMeasure &sharedMeasure()
{
    static const TextMeasure m(FontMetrics::fromTrueType(fonts().regular), FontMetrics::fromTrueType(fonts().bold));
    return m;
}

// The text's width in em as Qt's own font reader sees the same file.
double qtWidth(const QString &text, bool bold)
{
    const QRawFont raw(bold ? fonts().bold : fonts().regular, 1000, QFont::PreferNoHinting);
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    double width = 0;
    for (const QPointF &advance : raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics))
        width += advance.x();
    return width / 1000;
}

} // namespace

class TestTextMeasure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void agreesWithTheFont_data();
    void agreesWithTheFont();
    void fontFacts();
    void missingGlyphs_data();
    void missingGlyphs();
    void unreadableFont_data();
    void unreadableFont();
    void fallbackOutlines_data();
    void fallbackOutlines();
    void fallbackPassesOverColourFonts();
    void extentOfTheFontsThatDraw();
};

void TestTextMeasure::agreesWithTheFont_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    for (bool bold : {false, true}) {
        const char *weight = bold ? "bold" : "regular";
        QTest::addRow("code %s", weight) << QStringLiteral("A1") << bold;
        QTest::addRow("part line %s", weight) << QStringLiteral("Brick 2 x 4 · Bright Light Orange") << bold;
        QTest::addRow("path %s", weight) << QStringLiteral("Garage › Werkbank › Schublade") << bold;
        QTest::addRow("accents %s", weight) << QStringLiteral("Étagère Größe ñ ç ø") << bold;
        QTest::addRow("empty %s", weight) << QString() << bold;
    }
}

// Our reading of the cmap and the advances must match Qt's reading of the same font file.
void TestTextMeasure::agreesWithTheFont()
{
    QFETCH(QString, text);
    QFETCH(bool, bold);
    QVERIFY(sharedMeasure().font(bold).isAvailable());
    QVERIFY2(std::abs(sharedMeasure().width(text, bold) - qtWidth(text, bold)) < 1e-9,
             qPrintable(QStringLiteral("%1 against %2").arg(sharedMeasure().width(text, bold)).arg(qtWidth(text, bold))));
    // The bold font is wider: the two are really different files.
    if (!text.isEmpty())
        QVERIFY(sharedMeasure().width(text, true) > sharedMeasure().width(text, false));
}

void TestTextMeasure::fontFacts()
{
    const FontMetrics &regular = sharedMeasure().font(false);
    const FontMetrics &bold = sharedMeasure().font(true);
    QCOMPARE(regular.weight(), 400);
    QCOMPARE(bold.weight(), 800);
    QVERIFY(regular.headTable() != bold.headTable());
    QCOMPARE(regular.headTable().size(), 54);
    QVERIFY(regular.ascent() > 0.9 && regular.ascent() < 1.2);
    QVERIFY(regular.descent() > 0.2 && regular.descent() < 0.5);
}

void TestTextMeasure::missingGlyphs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("known");
    QTest::addColumn<int>("missing");
    // U+1F9F1 (brick) lies outside the font: one code point, two UTF-16 units, 0.6 em.
    QTest::newRow("emoji") << QStringLiteral("A\U0001F9F1") << QStringLiteral("A") << 1;
    QTest::newRow("two emoji") << QStringLiteral("\U0001F9F1B\U0001F9F1") << QStringLiteral("B") << 2;
    QTest::newRow("lone high surrogate") << (QStringLiteral("C") + QChar(0xD83E)) << QStringLiteral("C") << 1;
    QTest::newRow("CJK") << QStringLiteral("箱1") << QStringLiteral("1") << 1;
    // Joiners and variation selectors that the font lacks take no room and draw nothing.
    QTest::newRow("emoji presentation") << QStringLiteral("A\U0001F9F1\uFE0F") << QStringLiteral("A") << 1;
    QTest::newRow("joined emoji") << QStringLiteral("\U0001F9F1\u200D\U0001F9F1B") << QStringLiteral("B") << 2;
    QTest::newRow("flag tags") << QStringLiteral("C\U0001F3F4\U000E0067\U000E007F") << QStringLiteral("C") << 1;
}

void TestTextMeasure::missingGlyphs()
{
    QFETCH(QString, text);
    QFETCH(QString, known);
    QFETCH(int, missing);
    for (bool bold : {false, true}) {
        QCOMPARE(sharedMeasure().width(text, bold), sharedMeasure().width(known, bold) + missing * TextMeasure::fallbackAdvance);
        int drawable = 0;
        for (const MeasuredGlyph &g : sharedMeasure().glyphs(text, bold))
            drawable += g.glyph != 0 ? 1 : 0;
        QCOMPARE(drawable, known.size());
    }
}

void TestTextMeasure::unreadableFont_data()
{
    QTest::addColumn<QByteArray>("font");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("this is not a font file at all");
    QTest::newRow("cut short") << fonts().regular.left(400);
    QByteArray badTables = fonts().regular;
    // Every table record's offset pointing far past the end of the file.
    const int tables = quint8(badTables[4]) << 8 | quint8(badTables[5]);
    for (int i = 0; i < tables; ++i)
        badTables.replace(12 + i * 16 + 8, 4, QByteArray("\x7f\xff\xff\xf0", 4));
    QTest::newRow("tables past the end") << badTables;
}

// Without metrics every UTF-16 unit counts 0.6 em, a surrogate pair twice.
void TestTextMeasure::unreadableFont()
{
    QFETCH(QByteArray, font);
    const FontMetrics metrics = FontMetrics::fromTrueType(font);
    QVERIFY(!metrics.isAvailable());
    const TextMeasure m(metrics, FontMetrics::fromTrueType(fonts().bold));
    QCOMPARE(m.width(QStringLiteral("abc"), false), 3 * TextMeasure::fallbackAdvance);
    QCOMPARE(m.width(QStringLiteral("\U0001F9F1"), false), 2 * TextMeasure::fallbackAdvance);
    QCOMPARE(m.width(QStringLiteral("abc"), true), sharedMeasure().width(QStringLiteral("abc"), true));
}

void TestTextMeasure::fallbackOutlines_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<uint>("codePoint");
    QTest::addColumn<bool>("drawn");
    // The fonts of fonts-unifont, fonts-noto-cjk and fonts-noto-color-emoji (scripts/install-deps).
    QTest::newRow("emoji as an outline") << QStringLiteral("Unifont Upper") << 0x1F9F1u << true;
    QTest::newRow("colour emoji picture") << QStringLiteral("Noto Color Emoji") << 0x1F9F1u << false;
    QTest::newRow("Japanese") << QStringLiteral("Noto Sans CJK JP") << 0x53CEu << true;
    QTest::newRow("a character the font lacks") << QStringLiteral("Noto Sans CJK JP") << 0x1F9F1u << false;
    // Qt would hand over the closest font it has instead.
    QTest::newRow("a family the computer lacks") << QStringLiteral("No Such Family") << 0x41u << false;
}

void TestTextMeasure::fallbackOutlines()
{
    QFETCH(QString, family);
    QFETCH(uint, codePoint);
    QFETCH(bool, drawn);
    const FallbackFonts fallback(QStringLiteral("Nunito"), 400, 800);
    const std::optional<FallbackFonts::Glyph> glyph = fallback.outlineGlyph(family, 400, codePoint);
    QCOMPARE(glyph.has_value(), drawn);
    if (glyph) {
        QCOMPARE(fallback.font(glyph->font).familyName(), family);
        QVERIFY(glyph->advance > 0.3 && glyph->advance < 1.5);
    }
}

// Whatever the font database falls back to first, the glyph that a label draws is an outline.
void TestTextMeasure::fallbackPassesOverColourFonts()
{
    const FallbackFonts fallback(QStringLiteral("Nunito"), 400, 800);
    for (const char32_t codePoint : {U'\U0001F9F1', U'\U0001F600', U'\u2764', U'\U0001F4E6'}) {
        for (const bool bold : {false, true}) {
            const std::optional<FallbackFonts::Glyph> glyph = fallback.glyph(codePoint, bold);
            QVERIFY2(glyph, qPrintable(QString::number(codePoint, 16)));
            const QRawFont &font = fallback.font(glyph->font);
            QVERIFY2(!font.pathForGlyph(glyph->index).isEmpty(), qPrintable(font.familyName()));
        }
    }
    QVERIFY(!fallback.glyph(U'\U0010FFFD', false));
}

// A text reaches as far above and below its baseline as the fonts of the glyphs it draws: the
// Japanese font further up than the label font, which reaches further down.
void TestTextMeasure::extentOfTheFontsThatDraw()
{
    const FallbackFonts fallback(QStringLiteral("Nunito"), 400, 800);
    TextMeasure measure = sharedMeasure();
    measure.setFallback(&fallback);
    const FontMetrics &label = measure.font(false);
    const auto same = [](const TextExtent &a, const TextExtent &b) {
        return std::abs(a.ascent - b.ascent) < 1e-9 && std::abs(a.descent - b.descent) < 1e-9;
    };
    QVERIFY(same(measure.extent(QStringLiteral("Brick 2 x 4"), false), {label.ascent(), label.descent()}));
    QVERIFY(same(measure.extent(QString(), false), {label.ascent(), label.descent()}));

    const std::optional<FallbackFonts::Glyph> glyph = fallback.glyph(U'積', false);
    QVERIFY(glyph);
    const QRawFont &font = fallback.font(glyph->font);
    QVERIFY2(font.familyName().contains(QStringLiteral("CJK")), qPrintable(font.familyName()));
    // Its "hhea" table, as the document gives it: 1160 and −288 of 1000 units.
    const TextExtent japanese = fallback.extent(glyph->font);
    QVERIFY(same(japanese, {1.16, 0.288}));
    QVERIFY(same(measure.extent(QStringLiteral("積み木"), false), japanese));
    const TextExtent mixed = measure.extent(QStringLiteral("Baseplate 48 x 48 · 積み木ブロック"), false);
    QVERIFY(same(mixed, {1.16, label.descent()}));
    QVERIFY(mixed.height() > 1.5);
}

QTEST_MAIN(TestTextMeasure)
#include "tst_text_measure.moc"

/*
 * Tests the label layout model and its preset tables with QtTest. The checks cover which presets
 * exist and in what order, lookup by id, the limits `isValid` enforces, page counts with skipped
 * positions, how `copyWith` merges changes into rolls and sheets, and how `fromJson` falls back to
 * a given layout. Most slots are data-driven: QtTest runs the matching `_data` function first and
 * then the slot once per row. Helpers in the anonymous namespace build the custom sheet, fetch
 * presets and parse JSON fragments for those rows.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "labels/label_layout.h"

using namespace kelvara::labels;

// Registering `LabelLayoutChange` as a metatype lets `copyWith_data` use it as a column type in
// `QTest::addColumn`.
Q_DECLARE_METATYPE(kelvara::labels::LabelLayoutChange)

namespace QTest {
// `QCOMPARE` prints failing `LabelLayout` values through this specialization, showing the id, roll
// or sheet, and the compact JSON of the measures; QtTest takes ownership of the `qstrdup` buffer.
template<>
char *toString(const LabelLayout &l)
{
    const QByteArray json = QJsonDocument(l.toJson().toJsonObject()).toJson(QJsonDocument::Compact);
    return qstrdup((l.id().toUtf8() + (l.isRoll() ? " roll " : " sheet ") + json).constData());
}
} // namespace QTest

namespace {

// The default custom sheet: the measures of Avery 3474.
LabelLayout a4Sheet()
{
    // Measures are in the order width, height, columns, rows, page width, page height, left
    // margin, top margin, column gap, row gap. For example, 3 × 70 = 210 fills the width, and 0.5
    // + 8 × 37 = 296.5 stays inside 297.
    return LabelLayout::sheet(QStringLiteral("custom-sheet"), std::nullopt,
                              {70, 37, 3, 8, 210, 297, 0, 0.5, 0, 0});
}

// A missing preset stops the whole run with `qFatal` rather than failing one check, because
// `_data` functions build their rows before any comparison runs.
LabelLayout preset(const char *id)
{
    const std::optional<LabelLayout> layout = LabelLayouts::preset(QLatin1String(id));
    if (!layout)
        qFatal("no preset %s", id);
    return *layout;
}

// Wrapping the fragment in brackets gives the parser an array, so bare values such as `null` or an
// inner array come back as the first element.
QJsonValue parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

} // namespace

// Each private slot is one test case; a slot named `X_data` supplies rows for slot `X`.
class TestLabelLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void presetTables();
    void presetLookUp_data();
    void presetLookUp();
    void validity_data();
    void validity();
    void pagesFor_data();
    void pagesFor();
    void copyWith_data();
    void copyWith();
    void fromJson_data();
    void fromJson();
    void toJsonKeys();
};

// The tables must come back in a fixed order with consistent kinds, names and validity.
void TestLabelLayout::presetTables()
{
    QStringList sheetIds;
    for (const LabelLayout &l : LabelLayouts::sheets()) {
        sheetIds << l.id();
        QVERIFY2(!l.isRoll(), qPrintable(l.id()));
        QVERIFY2(l.isValid(), qPrintable(l.id()));
        // `mid(6)` drops the `"avery-"` prefix, so `"avery-l7651"` must be named `"Avery L7651"`.
        QCOMPARE(l.name(), std::optional<QString>(QStringLiteral("Avery ") + l.id().mid(6).toUpper()));
        QCOMPARE(l.isLetter(), l.id() == QLatin1String("avery-5160") || l.id() == QLatin1String("avery-5163"));
    }
    // `QStringList` comparison is order-sensitive, so this pins the table order, not just its
    // contents.
    QCOMPARE(sheetIds, (QStringList{"avery-l7651", "avery-3657", "avery-3489", "avery-l7159", "avery-3474",
                                    "avery-l7160", "avery-l7163", "avery-l7165", "avery-5160", "avery-5163"}));

    QStringList rollIds;
    for (const LabelLayout &l : LabelLayouts::rolls()) {
        rollIds << l.id();
        QVERIFY2(l.isRoll(), qPrintable(l.id()));
        QVERIFY2(l.isValid(), qPrintable(l.id()));
        QVERIFY(!l.isLetter());
        QCOMPARE(l.perPage(), 1);
        QCOMPARE(l.pageWidth(), l.labelWidth());
        QCOMPARE(l.pageHeight(), l.labelHeight());
        // A roll is a single label on a page of its own size, so every margin and gap must sum to
        // zero.
        QCOMPARE(l.marginLeft() + l.marginTop() + l.gapX() + l.gapY(), 0.0);
        // Only the generic thermal rolls carry no display name.
        QCOMPARE(l.name().has_value(), !l.id().startsWith(QLatin1String("thermal-")));
    }
    QCOMPARE(rollIds, (QStringList{"brother-dk11204", "brother-dk11209", "brother-dk22205", "brother-dk11208",
                                   "dymo-11355", "dymo-11354", "dymo-99012", "thermal-40x30", "thermal-50x25",
                                   "thermal-60x40"}));

    // Spot checks of the measures, one per table and column.
    QCOMPARE(preset("avery-l7651"), LabelLayout::sheet("avery-l7651", QStringLiteral("Avery L7651"),
                                                       {38.1, 21.2, 5, 13, 210, 297, 4.75, 10.7, 2.5, 0}));
    // A letter-size page is 215.9 × 279.4 mm.
    QCOMPARE(preset("avery-5163"), LabelLayout::sheet("avery-5163", QStringLiteral("Avery 5163"),
                                                      {101.6, 50.8, 2, 5, 215.9, 279.4, 4.0, 12.7, 4.8, 0}));
    QCOMPARE(preset("brother-dk11208"),
             LabelLayout::roll("brother-dk11208", QStringLiteral("Brother DK-11208"), 90, 38));
    QCOMPARE(preset("thermal-50x25"), LabelLayout::roll("thermal-50x25", std::nullopt, 50, 25));
}

// Lookup is by exact id: no case folding, no trimming, and custom ids are not presets.
void TestLabelLayout::presetLookUp_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("found");

    QTest::newRow("sheet") << "avery-3474" << true;
    QTest::newRow("roll") << "dymo-99012" << true;
    QTest::newRow("capitals") << "AVERY-3474" << false;
    QTest::newRow("custom sheet") << "custom-sheet" << false;
    QTest::newRow("custom roll") << "custom-roll" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank around") << " avery-3474" << false;
}

void TestLabelLayout::presetLookUp()
{
    QFETCH(QString, id);
    QFETCH(bool, found);
    const std::optional<LabelLayout> layout = LabelLayouts::preset(id);
    QCOMPARE(layout.has_value(), found);
    // When found, the returned layout must carry the requested id.
    if (found)
        QCOMPARE(layout->id(), id);
    // The one row that looks up `avery-3474` also checks its measures: 3 columns × 8 rows give 24
    // per page.
    if (id == QLatin1String("avery-3474")) {
        QCOMPARE(layout->labelWidth(), 70.0);
        QCOMPARE(layout->labelHeight(), 37.0);
        QCOMPARE(layout->perPage(), 24);
    }
}

// The boundaries include a minimum label size of 10 mm, at most 100 columns and rows, at most
// 1,000 mm per page side, no negative or non-finite values, and a grid that fits its page.
void TestLabelLayout::validity_data()
{
    QTest::addColumn<LabelLayout>("layout");
    QTest::addColumn<bool>("valid");

    // 3 x 70 mm fill 210 mm and 10 x 29.7 mm fill 297 mm exactly.
    const LabelLayout full = preset("avery-3489");
    const LabelLayout a4 = a4Sheet();
    const LabelLayout roll = preset("brother-dk11209");
    QTest::newRow("page filled exactly") << full << true;
    // `avery-3489` fills its page exactly, so these rows show the overrun allowed: 0.05 mm passes
    // and 0.06 mm fails.
    QTest::newRow("left margin 0.05") << full.copyWith({.marginLeft = 0.05}) << true;
    QTest::newRow("left margin 0.06") << full.copyWith({.marginLeft = 0.06}) << false;
    QTest::newRow("top margin 0.05") << full.copyWith({.marginTop = 0.05}) << true;
    QTest::newRow("top margin 0.06") << full.copyWith({.marginTop = 0.06}) << false;
    // Two gaps of 0.03 mm between three columns add 0.06 mm, past the allowed overrun.
    QTest::newRow("gap between columns too wide") << full.copyWith({.gapX = 0.03}) << false;
    QTest::newRow("label 10 mm") << a4.copyWith({.labelWidth = 10, .labelHeight = 10}) << true;
    QTest::newRow("label 9.9 mm wide") << a4.copyWith({.labelWidth = 9.9}) << false;
    QTest::newRow("label 9.9 mm high") << a4.copyWith({.labelHeight = 9.9}) << false;
    QTest::newRow("no columns") << a4.copyWith({.columns = 0}) << false;
    QTest::newRow("no rows") << a4.copyWith({.rows = 0}) << false;
    QTest::newRow("negative column gap") << a4.copyWith({.gapX = -0.1}) << false;
    QTest::newRow("negative row gap") << a4.copyWith({.gapY = -0.1}) << false;
    QTest::newRow("negative margin") << a4.copyWith({.marginTop = -0.1}) << false;
    // A left margin of 100 plus one 70 mm column is 170 mm, which fits on 210.
    QTest::newRow("one column on a wide sheet") << a4.copyWith({.columns = 1, .marginLeft = 100}) << true;
    QTest::newRow("roll") << roll << true;
    QTest::newRow("roll 9.9 mm high") << roll.copyWith({.labelHeight = 9.9}) << false;
    QTest::newRow("not a number") << a4.copyWith({.marginLeft = qQNaN()}) << false;
    QTest::newRow("endless label") << a4.copyWith({.labelWidth = qInf()}) << false;

    // Upper bounds: a 100 x 100 grid and a page of 1,000 mm a side are the most there is.
    const LabelLayout grid =
        LabelLayout::sheet(QStringLiteral("custom-sheet"), std::nullopt, {10, 10, 100, 100, 1000, 1000, 0, 0, 0, 0});
    QTest::newRow("largest grid") << grid << true;
    // The page is widened to 1,010 mm so that 101 ten-millimetre labels still fit it.
    QTest::newRow("101 columns") << grid.copyWith({.columns = 101, .pageWidth = 1010}) << false;
    QTest::newRow("101 rows") << grid.copyWith({.rows = 101, .pageHeight = 1010}) << false;
    QTest::newRow("page 1,000.1 mm wide") << grid.copyWith({.pageWidth = 1000.1}) << false;
    QTest::newRow("page 1,000.1 mm high") << grid.copyWith({.pageHeight = 1000.1}) << false;
    // A roll's length is its label width, capped like a page side.
    QTest::newRow("roll 1,000 mm long") << roll.copyWith({.labelWidth = 1000}) << true;
    QTest::newRow("roll 1,001 mm long") << roll.copyWith({.labelWidth = 1001}) << false;
}

void TestLabelLayout::validity()
{
    QFETCH(LabelLayout, layout);
    QFETCH(bool, valid);
    QCOMPARE(layout.isValid(), valid);
}

// Expected pages are the ceiling of (count + skip) / perPage, but zero labels give zero pages
// whatever the skip.
void TestLabelLayout::pagesFor_data()
{
    QTest::addColumn<LabelLayout>("layout");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("skip");
    QTest::addColumn<int>("pages");

    const LabelLayout sheet = preset("avery-3474"); // 24 per page
    const LabelLayout roll = preset("dymo-11354");
    QTest::newRow("no labels") << sheet << 0 << 0 << 0;
    QTest::newRow("no labels after skipping") << sheet << 0 << 23 << 0;
    QTest::newRow("one full page") << sheet << 24 << 0 << 1;
    // 24 labels after 1 skipped position take 25 positions, so 2 pages.
    QTest::newRow("one more than a page") << sheet << 24 << 1 << 2;
    QTest::newRow("the last position") << sheet << 1 << 23 << 1;
    // 49 labels over 24 per page need 3 pages.
    QTest::newRow("three pages") << sheet << 49 << 0 << 3;
    // A roll prints one label per page.
    QTest::newRow("roll") << roll << 5 << 0 << 5;
    // The sum is taken in `qint64` because `INT_MAX + 23` overflows `int`; adding another 23
    // before dividing by 24 rounds up.
    QTest::newRow("largest count") << sheet << std::numeric_limits<int>::max() << 23
                                   << int((qint64(std::numeric_limits<int>::max()) + 23 + 23) / 24);
    // Zero columns give zero labels per page, and the expected answer is 0 pages.
    QTest::newRow("grid without labels") << sheet.copyWith({.columns = 0}) << 5 << 0 << 0;
}

void TestLabelLayout::pagesFor()
{
    QFETCH(LabelLayout, layout);
    QFETCH(int, count);
    QFETCH(int, skip);
    QFETCH(int, pages);
    QCOMPARE(layout.pagesFor(count, skip), pages);
}

// Rows compare the whole result, including id and name, against a layout built directly.
void TestLabelLayout::copyWith_data()
{
    QTest::addColumn<LabelLayout>("layout");
    QTest::addColumn<LabelLayoutChange>("change");
    QTest::addColumn<LabelLayout>("expected");

    const LabelLayout roll = preset("brother-dk11209");
    // A roll keeps only the label width from this change: columns, page, margin and gap fields are
    // dropped, and the height stays 29.
    QTest::newRow("a roll takes only its size")
        << roll << LabelLayoutChange{.labelWidth = 80, .columns = 3, .pageWidth = 300, .marginLeft = 5, .gapY = 2}
        << LabelLayout::roll(QStringLiteral("brother-dk11209"), QStringLiteral("Brother DK-11209"), 80, 29);
    // An empty change leaves the layout equal to the original.
    QTest::newRow("nothing given") << a4Sheet() << LabelLayoutChange{} << a4Sheet();
    QTest::newRow("a sheet takes every measure")
        << a4Sheet()
        << LabelLayoutChange{.labelWidth = 1, .labelHeight = 2, .columns = 3, .rows = 4, .pageWidth = 5,
                             .pageHeight = 6, .marginLeft = 7, .marginTop = 8, .gapX = 9, .gapY = 10}
        << LabelLayout::sheet(QStringLiteral("custom-sheet"), std::nullopt, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
}

void TestLabelLayout::copyWith()
{
    QFETCH(LabelLayout, layout);
    QFETCH(LabelLayoutChange, change);
    QFETCH(LabelLayout, expected);
    QCOMPARE(layout.copyWith(change), expected);
}

// Each row gives stored JSON, a fallback layout and the expected result; any unusable record
// yields the fallback unchanged.
void TestLabelLayout::fromJson_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<LabelLayout>("fallback");
    QTest::addColumn<LabelLayout>("expected");

    const LabelLayout sheet = a4Sheet();
    const LabelLayout roll = LabelLayout::roll(QStringLiteral("custom-roll"), std::nullopt, 62, 29);
    QTest::newRow("not an object") << parse("[70]") << sheet << sheet;
    QTest::newRow("null") << parse("null") << sheet << sheet;
    QTest::newRow("empty object") << parse("{}") << sheet << sheet;
    // A value of the wrong JSON type (string, bool, null) does not count as a number and leaves
    // the fallback.
    QTest::newRow("width as a text") << parse(R"({"labelWidth":"70"})") << sheet << sheet;
    QTest::newRow("width true and null") << parse(R"({"labelWidth":true,"labelHeight":null})") << sheet << sheet;
    // 2.9 truncates to 2 columns, and 2 × 70 mm still fits the 210 mm page, so the change is kept.
    QTest::newRow("columns truncated") << parse(R"({"columns":2.9})") << sheet << sheet.copyWith({.columns = 2});
    QTest::newRow("width too small") << parse(R"({"labelWidth":5})") << sheet << sheet;
    // 3 × 75 = 225 mm exceeds the 210 mm page, so the merged layout is invalid and the fallback
    // returns.
    QTest::newRow("too wide for the page") << parse(R"({"labelWidth":75})") << sheet << sheet;
    // The whole record is refused together: a valid height is discarded because `gapY` is
    // negative.
    QTest::newRow("one bad value drops the good ones")
        << parse(R"({"labelHeight":30,"gapY":-1})") << sheet << sheet;
    QTest::newRow("every measure")
        << parse(R"({"labelWidth":63.5,"labelHeight":38.1,"columns":3,"rows":7,"pageWidth":215.9,)"
                 R"("pageHeight":290,"marginLeft":7.21,"marginTop":15.15,"gapX":2.54,"gapY":0})")
        << sheet
        << LabelLayout::sheet(QStringLiteral("custom-sheet"), std::nullopt,
                              {63.5, 38.1, 3, 7, 215.9, 290, 7.21, 15.15, 2.54, 0});
    QTest::newRow("unknown keys ignored") << parse(R"({"zoom":3,"rows":4})") << sheet << sheet.copyWith({.rows = 4});
    QTest::newRow("a roll reads only its size")
        << parse(R"({"labelWidth":40,"labelHeight":20,"columns":3,"pageWidth":500})") << roll
        << LabelLayout::roll(QStringLiteral("custom-roll"), std::nullopt, 40, 20);
    QTest::newRow("a roll too short") << parse(R"({"labelHeight":9})") << roll << roll;
    // Counts far beyond an int are clamped before the conversion, and still refused.
    QTest::newRow("huge column count") << parse(R"({"columns":1e30,"labelWidth":10})") << sheet << sheet;
    QTest::newRow("huge negative row count") << parse(R"({"rows":-1e300})") << sheet << sheet;
    QTest::newRow("101 rows")
        << parse(R"({"rows":101,"labelHeight":10,"pageHeight":1000})") << sheet << sheet;
    QTest::newRow("huge page") << parse(R"({"pageWidth":1e308})") << sheet << sheet;
    // No file gives these, but a layout built in code can: never converted, always refused.
    QTest::newRow("NaN columns") << QJsonValue(QJsonObject{{"columns", qQNaN()}}) << sheet << sheet;
    QTest::newRow("NaN rows with good measures")
        << QJsonValue(QJsonObject{{"rows", qQNaN()}, {"labelWidth", 60}}) << sheet << sheet;
    QTest::newRow("infinite columns") << QJsonValue(QJsonObject{{"columns", qInf()}}) << sheet << sheet;
    QTest::newRow("NaN width") << QJsonValue(QJsonObject{{"labelWidth", qQNaN()}}) << sheet << sheet;
    // Exactly 100 columns of 10 mm on a 1,000 mm page is the largest grid and is accepted.
    QTest::newRow("100 columns") << parse(R"({"columns":100,"labelWidth":10,"pageWidth":1000})") << sheet
                                 << sheet.copyWith({.labelWidth = 10, .columns = 100, .pageWidth = 1000});
}

void TestLabelLayout::fromJson()
{
    QFETCH(QJsonValue, stored);
    QFETCH(LabelLayout, fallback);
    QFETCH(LabelLayout, expected);
    const LabelLayout read = LabelLayout::fromJson(stored, fallback);
    QCOMPARE(read, expected);
    // The id always comes from the fallback, never from the stored JSON.
    QCOMPARE(read.id(), fallback.id());
}

// `toJson` writes only size keys for a roll and all ten measures for a sheet, in a fixed key
// order.
void TestLabelLayout::toJsonKeys()
{
    const LabelLayout roll = preset("thermal-40x30");
    QCOMPARE(roll.toJson().keys(), (QList<QCborValue>{"labelWidth", "labelHeight"}));
    const LabelLayout sheet = preset("avery-l7160");
    QCOMPARE(sheet.toJson().keys(), (QList<QCborValue>{"labelWidth", "labelHeight", "columns", "rows", "pageWidth",
                                                       "pageHeight", "marginLeft", "marginTop", "gapX", "gapY"}));
    // Counts are integers, measures real numbers.
    QVERIFY(sheet.toJson().value(QStringLiteral("columns")).isInteger());
    QVERIFY(sheet.toJson().value(QStringLiteral("pageWidth")).isDouble());

    // Read back on top of another layout of the same kind, every preset comes back whole.
    const LabelLayout customRoll = LabelLayout::roll(QStringLiteral("custom-roll"), std::nullopt, 62, 29);
    // The JSON is compared rather than the layouts because the read layout takes its id and name
    // from the custom fallback.
    for (const LabelLayout &l : LabelLayouts::sheets() + LabelLayouts::rolls()) {
        const LabelLayout read = LabelLayout::fromJson(l.toJson().toJsonObject(), l.isRoll() ? customRoll : a4Sheet());
        QCOMPARE(read.toJson(), l.toJson());
    }
}

// `QTEST_APPLESS_MAIN` runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestLabelLayout)
#include "tst_label_layout.moc"

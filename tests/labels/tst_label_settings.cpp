/*
 * Tests LabelSettings: reading stored JSON, the layout in force, the order and content of the
 * written keys, and a round trip through JSON. Each stored key is judged on its own, and a bad key
 * falls back to its default without affecting the others. Expected values are built by applying a
 * LabelSettingsChange to the defaults with copyWith, so each row names only what differs from
 * them.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "labels/label_settings.h"

using namespace kelvara::labels;

Q_DECLARE_METATYPE(kelvara::labels::LabelSettingsChange)

namespace QTest {
template<>
char *toString(const LabelSettings &s)
{
    // Lets QCOMPARE print a mismatched LabelSettings as compact JSON; the string is allocated with
    // qstrdup because QTest frees it with delete[].
    return qstrdup(QJsonDocument(s.toJson().toJsonObject()).toJson(QJsonDocument::Compact).constData());
}
} // namespace QTest

namespace {

QJsonValue parseSettings(const char *json)
{
    // Wraps the fragment in an array and takes its first element, so a bare string, number or
    // array can stand as the stored value.
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

LabelSettings with(const LabelSettingsChange &change)
{
    return LabelSettings().copyWith(change);
}

} // namespace

class TestLabelSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromJson_data();
    void fromJson();
    void layoutInForce_data();
    void layoutInForce();
    void writesKeysInOrder();
    void roundTrip();
};

void TestLabelSettings::fromJson_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<LabelSettings>("expected");

    const LabelSettings defaults;
    // A missing value, or one that is not an object, gives the defaults.
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << defaults;
    QTest::newRow("an array") << parseSettings("[]") << defaults;
    QTest::newRow("a text") << parseSettings(R"("x")") << defaults;
    QTest::newRow("empty object") << parseSettings("{}") << defaults;
    QTest::newRow("roll preset id") << parseSettings(R"({"layout":"thermal-40x30"})")
                                    << with({.layoutId = QStringLiteral("thermal-40x30")});
    QTest::newRow("custom roll id") << parseSettings(R"({"layout":"custom-roll"})")
                                    << with({.layoutId = QStringLiteral("custom-roll")});
    QTest::newRow("custom sheet id") << parseSettings(R"({"layout":"custom-sheet"})")
                                     << with({.layoutId = QStringLiteral("custom-sheet")});
    // Layout ids are checked against the known ones with case kept, so an unknown id, an id in
    // capitals, a number or null all leave the default.
    QTest::newRow("unknown id") << parseSettings(R"({"layout":"avery-9999"})") << defaults;
    QTest::newRow("id in capitals") << parseSettings(R"({"layout":"AVERY-L7651"})") << defaults;
    QTest::newRow("layout a number") << parseSettings(R"({"layout":5})") << defaults;
    QTest::newRow("layout null") << parseSettings(R"({"layout":null})") << defaults;
    // A flag is taken only from a JSON boolean: "false", 0, 1 and null are ignored, so only
    // showImage and outline change.
    QTest::newRow("flags only as booleans")
        << parseSettings(R"({"showName":"false","showPath":0,"showImage":true,"rotate":1,"outline":true,"showContents":null})")
        << with({.showImage = true, .outline = true});
    QTest::newRow("every flag turned")
        << parseSettings(R"({"showName":false,"showPath":false,"showContents":true,"showImage":true,"outline":true,)"
                 R"("rotate":true})")
        << with({.showName = false, .showPath = false, .showContents = true, .showImage = true, .outline = true,
                 .rotate = true});
    // A custom sheet whose label is wider than its page is dropped whole, leaving the default
    // custom sheet.
    QTest::newRow("custom sheet too wide for its page") << parseSettings(R"({"customSheet":{"labelWidth":500}})") << defaults;
    // The string "70" is ignored, columns 2.9 is cut to 2, and gapX 1.5 is kept.
    QTest::newRow("custom sheet measures")
        << parseSettings(R"({"customSheet":{"labelWidth":"70","columns":2.9,"gapX":1.5}})")
        << with({.customSheet = LabelSettings::defaultCustomSheet().copyWith({.columns = 2, .gapX = 1.5})});
    QTest::newRow("custom roll size")
        << parseSettings(R"({"customRoll":{"labelWidth":40,"labelHeight":20}})")
        << with({.customRoll = LabelLayout::roll(QStringLiteral("custom-roll"), std::nullopt, 40, 20)});
    QTest::newRow("custom layouts not objects") << parseSettings(R"({"customSheet":[70],"customRoll":"x"})") << defaults;
    // The bad id and the columns of 1e30 fall back, while the roll keeps its stored width of 40
    // with the default height of 29, and rotate still applies.
    QTest::newRow("one bad key spoils no other")
        << parseSettings(R"({"layout":"nope","customSheet":{"columns":1e30},"customRoll":{"labelWidth":40},"rotate":true})")
        << with({.customRoll = LabelLayout::roll(QStringLiteral("custom-roll"), std::nullopt, 40, 29), .rotate = true});
}

void TestLabelSettings::fromJson()
{
    QFETCH(QJsonValue, stored);
    QFETCH(LabelSettings, expected);
    QCOMPARE(LabelSettings::fromJson(stored), expected);
}

void TestLabelSettings::layoutInForce_data()
{
    QTest::addColumn<LabelSettings>("settings");
    QTest::addColumn<QString>("layoutId");
    QTest::addColumn<double>("labelWidth");

    // An invalid custom layout stays in force: the labels page reports it.
    const LabelLayout tooWide = LabelSettings::defaultCustomSheet().copyWith({.labelWidth = 500});
    QTest::newRow("default") << LabelSettings() << "avery-3474" << 70.0;
    QTest::newRow("roll preset") << with({.layoutId = QStringLiteral("dymo-11355")}) << "dymo-11355" << 51.0;
    QTest::newRow("custom sheet, not valid")
        << with({.layoutId = QStringLiteral("custom-sheet"), .customSheet = tooWide}) << "custom-sheet" << 500.0;
    QTest::newRow("custom roll") << with({.layoutId = QStringLiteral("custom-roll")}) << "custom-roll" << 62.0;
    // An unknown or empty id set in memory resolves to avery-l7651, 38.1 mm wide, unlike a stored
    // unknown id, which reads as the default avery-3474.
    QTest::newRow("unknown id in memory") << with({.layoutId = QStringLiteral("nope")}) << "avery-l7651" << 38.1;
    QTest::newRow("empty id") << with({.layoutId = QString()}) << "avery-l7651" << 38.1;
}

void TestLabelSettings::layoutInForce()
{
    QFETCH(LabelSettings, settings);
    QFETCH(QString, layoutId);
    QFETCH(double, labelWidth);
    const LabelLayout layout = settings.layout();
    QCOMPARE(layout.id(), layoutId);
    QCOMPARE(layout.labelWidth(), labelWidth);
}

void TestLabelSettings::writesKeysInOrder()
{
    const QCborMap json = LabelSettings().toJson();
    // A QCborMap keeps keys in insertion order, where a QJsonObject would sort them, so this
    // checks the order as written.
    QCOMPARE(json.keys(), (QList<QCborValue>{"layout", "customSheet", "customRoll", "showName", "showPath",
                                             "showContents", "showImage", "outline", "rotate"}));
    // The default custom sheet: 3 × 8 labels of 70 × 37 mm on a 210 × 297 page, starting 0.5 mm
    // from the top.
    const QJsonObject expectedSheet{{"labelWidth", 70}, {"labelHeight", 37}, {"columns", 3}, {"rows", 8},
                                    {"pageWidth", 210}, {"pageHeight", 297}, {"marginLeft", 0},
                                    {"marginTop", 0.5}, {"gapX", 0},         {"gapY", 0}};
    QCOMPARE(json.value(QStringLiteral("customSheet")).toMap().toJsonObject(), expectedSheet);
    QCOMPARE(json.value(QStringLiteral("customRoll")).toMap().toJsonObject(),
             (QJsonObject{{"labelWidth", 62}, {"labelHeight", 29}}));
    // Custom layouts are written as the user left them, valid or not.
    const LabelSettings halfTyped = with({.customSheet = LabelSettings::defaultCustomSheet().copyWith({.columns = 0})});
    const QCborMap written = halfTyped.toJson().value(QStringLiteral("customSheet")).toMap();
    // A column count of 0 would not be a valid layout, and it is still written unchanged.
    QCOMPARE(written.value(QStringLiteral("columns")).toInteger(), 0);
}

void TestLabelSettings::roundTrip()
{
    // A page of 215.9 × 279.4 mm, which is what isLetter is checked against below.
    const LabelSettings s = with({.layoutId = QStringLiteral("custom-sheet"),
                                  .customSheet = LabelSettings::defaultCustomSheet().copyWith(
                                      {.labelWidth = 63.5, .rows = 7, .pageWidth = 215.9, .pageHeight = 279.4}),
                                  .customRoll = LabelSettings::defaultCustomRoll().copyWith({.labelHeight = 17}),
                                  .showName = false,
                                  .showPath = false,
                                  .showContents = true,
                                  .showImage = true,
                                  .outline = true,
                                  .rotate = true});
    // Every field set here, including both custom layouts, must survive toJson and then fromJson.
    QCOMPARE(LabelSettings::fromJson(s.toJson().toJsonObject()), s);
    QVERIFY(s.customSheet.isLetter());
}

QTEST_APPLESS_MAIN(TestLabelSettings)
#include "tst_label_settings.moc"

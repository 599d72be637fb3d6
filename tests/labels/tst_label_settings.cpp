#include <functional>

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "labels/label_settings.h"

using kelvara::labels::LabelSettings;

Q_DECLARE_METATYPE(kelvara::labels::LabelSettings)

namespace QTest {
template<>
char *toString(const LabelSettings &s)
{
    return qstrdup(QJsonDocument(s.toJson().toJsonObject()).toJson(QJsonDocument::Compact).constData());
}
} // namespace QTest

namespace {

LabelSettings with(const std::function<void(LabelSettings &)> &change)
{
    LabelSettings s;
    change(s);
    return s;
}

QJsonValue parse(const char *json)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + json + "]");
    return document.array().at(0);
}

} // namespace

class TestLabelSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromJson_data();
    void fromJson();
    void writesKeysInOrder();
    void roundTrip();
};

void TestLabelSettings::fromJson_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<LabelSettings>("expected");

    const LabelSettings defaults;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << defaults;
    QTest::newRow("an array") << parse("[]") << defaults;
    QTest::newRow("a text") << parse(R"("x")") << defaults;
    QTest::newRow("empty object") << parse("{}") << defaults;
    QTest::newRow("roll preset id") << parse(R"({"layout":"thermal-40x30"})")
                                    << with([](LabelSettings &s) { s.layoutId = QStringLiteral("thermal-40x30"); });
    QTest::newRow("custom roll id") << parse(R"({"layout":"custom-roll"})")
                                    << with([](LabelSettings &s) { s.layoutId = QStringLiteral("custom-roll"); });
    QTest::newRow("layout a number") << parse(R"({"layout":5})") << defaults;
    QTest::newRow("layout null") << parse(R"({"layout":null})") << defaults;
    QTest::newRow("flags only as booleans")
        << parse(R"({"showName":"false","showImage":true,"rotate":1,"outline":true})")
        << with([](LabelSettings &s) {
               s.showImage = true;
               s.outline = true;
           });
    QTest::newRow("sheet measures that are numbers")
        << parse(R"({"customSheet":{"labelWidth":"70","columns":2.9,"gapX":1.5,"zoom":2}})")
        << with([](LabelSettings &s) {
               s.customSheet.insert(QStringLiteral("columns"), 2);
               s.customSheet.insert(QStringLiteral("gapX"), 1.5);
           });
    QTest::newRow("roll keeps only its size")
        << parse(R"({"customRoll":{"labelWidth":40,"labelHeight":20,"columns":3}})")
        << with([](LabelSettings &s) {
               s.customRoll = {{QStringLiteral("labelWidth"), 40.0}, {QStringLiteral("labelHeight"), 20.0}};
           });
    QTest::newRow("custom layout not an object") << parse(R"({"customSheet":[70],"customRoll":"x"})") << defaults;
}

void TestLabelSettings::fromJson()
{
    QFETCH(QJsonValue, stored);
    QFETCH(LabelSettings, expected);
    QCOMPARE(LabelSettings::fromJson(stored), expected);
}

void TestLabelSettings::writesKeysInOrder()
{
    const LabelSettings s;
    QCOMPARE(s.toJson().keys(),
             (QList<QCborValue>{"layout", "customSheet", "customRoll", "showName", "showPath", "showContents",
                                "showImage", "outline", "rotate"}));
    QCOMPARE(s.customSheet.keys(),
             (QList<QCborValue>{"labelWidth", "labelHeight", "columns", "rows", "pageWidth", "pageHeight",
                                "marginLeft", "marginTop", "gapX", "gapY"}));
    QCOMPARE(s.customRoll.keys(), (QList<QCborValue>{"labelWidth", "labelHeight"}));
    const QJsonObject expectedSheet{{"labelWidth", 70}, {"labelHeight", 37}, {"columns", 3}, {"rows", 8},
                                    {"pageWidth", 210}, {"pageHeight", 297}, {"marginLeft", 0},
                                    {"marginTop", 0.5}, {"gapX", 0},         {"gapY", 0}};
    QCOMPARE(s.customSheet.toJsonObject(), expectedSheet);
}

void TestLabelSettings::roundTrip()
{
    const LabelSettings s = with([](LabelSettings &s) {
        s.layoutId = QStringLiteral("custom-sheet");
        s.customSheet.insert(QStringLiteral("labelWidth"), 63.5);
        s.customSheet.insert(QStringLiteral("rows"), 7);
        s.customRoll.insert(QStringLiteral("labelHeight"), 17.0);
        s.showName = false;
        s.showPath = false;
        s.showContents = true;
        s.showImage = true;
        s.outline = true;
        s.rotate = true;
    });
    QCOMPARE(LabelSettings::fromJson(s.toJson().toJsonObject()), s);
}

QTEST_APPLESS_MAIN(TestLabelSettings)
#include "tst_label_settings.moc"

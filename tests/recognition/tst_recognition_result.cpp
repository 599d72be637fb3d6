// Reading the recognition service's answer, converting its colours, and scores as percentages.
#include <limits>

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "recognition/photo_recognition.h"
#include "recognition/recognition_result.h"

using namespace kelvara::recognition;

namespace {

// A part as "id|name|imgUrl|category|score" ("-" for no category).
QString describe(const RecognizedPart &part)
{
    // Empty strings stay empty between the bars, so a part with only an id reads "3002|||-|0".
    // QString::number gives the short form, so 0.9 prints as "0.9" and an absent score prints as
    // "0".
    return QStringList{part.id, part.name, part.imgUrl, part.category.value_or(QStringLiteral("-")),
                       QString::number(part.score)}
        .join(QLatin1Char('|'));
}

} // namespace

// Each *_data slot builds named rows, and QTest then runs the slot of the same name without the
// suffix once per row, reading the row through QFETCH.
class TestRecognitionResult : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fromJson_data();
    void fromJson();
    void colorId_data();
    void colorId();
    void loadableImgUrl();
    void percent_data();
    void percent();
    void lookupNumbers();
};

// Columns: the answer as JSON, each kept part in describe's form, the colour ids kept in order,
// and whether RecognitionResult::fromJson must throw instead.
void TestRecognitionResult::fromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QList<int>>("colors");
    QTest::addColumn<bool>("fails");

    // Only entries typed "part" or with no type are kept, so the set and the fig drop out while
    // "3002" stays. Colours without a usable id ("21a", the one with only a name) are skipped
    // without an error, and a numeric id like 11 counts.
    QTest::newRow("mixed answer")
        << QByteArray(R"({"listing_id":"x","items":[
               {"id":"3001","name":"Brick 2 x 4","img_url":"https://p/3001.webp","category":"Brick","type":"part","score":0.9},
               {"id":"6020-1","name":"Magic Castle","type":"set","score":0.5},
               {"id":"fig-1","type":"fig"},
               {"id":"3002"}],
             "colors":[{"id":"5","name":"Red","score":0.7},{"id":11,"score":0.2},{"id":"21a"},{"name":"none"},
                       {"id":30,"score":1}]})")
        << QStringList{"3001|Brick 2 x 4|https://p/3001.webp|Brick|0.9", "3002|||-|0"} << QList<int>{5, 11, 30} << false;
    // A missing key and a null list (next row) both give empty results rather than an error.
    QTest::newRow("empty object") << QByteArray("{}") << QStringList() << QList<int>() << false;
    QTest::newRow("null lists") << QByteArray(R"({"items":null,"colors":null})") << QStringList() << QList<int>() << false;
    QTest::newRow("only sets") << QByteArray(R"({"items":[{"id":"6020-1","type":"set"}],"colors":[]})") << QStringList()
                               << QList<int>() << false;
    // Each null reads as if the key were missing: empty name and image, no category, score 0, and
    // a null type keeps the part.
    QTest::newRow("null fields are absent")
        << QByteArray(R"({"items":[{"id":"3001","name":null,"img_url":null,"category":null,"score":null,"type":null}]})")
        << QStringList{"3001|||-|0"} << QList<int>() << false;
    // A colour id may be a string or a number, but only whole numbers count: 21, "21" and 21.0
    // give 21, while 21.5 and true are dropped.
    QTest::newRow("colour ids as numbers") << QByteArray(R"({"colors":[{"id":21},{"id":"21"},{"id":21.0},{"id":21.5},{"id":true}]})")
                                           << QStringList() << QList<int>{21, 21, 21} << false;
    // Only the digits of a whole number count: an id with anything else in it is no id.
    QTest::newRow("colour ids with other characters")
        << QByteArray(R"({"colors":[{"id":"5\u0000x"},{"id":"5\u0000"},{"id":" 5"},{"id":"5 "},{"id":"+5"},{"id":"-5"},)"
                      R"({"id":-5},{"id":"５"},{"id":"0x5"},{"id":""},{"id":"0005"},{"id":"99999999999"},{"id":"2147483647"}]})")
        << QStringList() << QList<int>{5, 2147483647} << false;
    // Unlike a colour id, a part id must be text: a number here throws.
    QTest::newRow("a number id") << QByteArray(R"({"items":[{"id":3001}]})") << QStringList() << QList<int>() << true;
    QTest::newRow("a part without id") << QByteArray(R"({"items":[{"name":"Brick"}]})") << QStringList() << QList<int>()
                                       << true;
    // A score must be a number or null. Text throws for a part and for a colour alike (next row).
    QTest::newRow("a score in words") << QByteArray(R"({"items":[{"id":"3001","score":"high"}]})") << QStringList()
                                      << QList<int>() << true;
    QTest::newRow("a colour score in words") << QByteArray(R"({"colors":[{"id":"5","score":"high"}]})") << QStringList()
                                             << QList<int>() << true;
    QTest::newRow("a name that is no text") << QByteArray(R"({"items":[{"id":"3001","name":7}]})") << QStringList()
                                            << QList<int>() << true;
    QTest::newRow("a colour name that is no text") << QByteArray(R"({"colors":[{"id":"5","name":[]}]})") << QStringList()
                                                   << QList<int>() << true;
    // The shape is checked too: an item must be an object, and items must be an array.
    QTest::newRow("an item that is no object") << QByteArray(R"({"items":["3001"]})") << QStringList() << QList<int>()
                                               << true;
    QTest::newRow("items that are no list") << QByteArray(R"({"items":{"id":"3001"}})") << QStringList() << QList<int>()
                                            << true;
    // One bad entry late in the list spoils the whole answer, the good ones before it included.
    QTest::newRow("bad entry after good ones")
        << QByteArray(R"({"items":[{"id":"3001"},{"id":"3002"}],"colors":[{"id":"5"},{"id":"7","score":{}}]})")
        << QStringList() << QList<int>() << true;
}

void TestRecognitionResult::fromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, parts);
    QFETCH(QList<int>, colors);
    QFETCH(bool, fails);

    // Text that is not valid JSON yields an empty object, so the next check makes sure the row's
    // JSON parsed and only the "{}" row is empty on purpose.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    QVERIFY(!object.isEmpty() || json == "{}");
    if (fails) {
        // This macro checks only the exception's type. The second call below catches it again to
        // check its kind.
        QVERIFY_THROWS_EXCEPTION(RecognitionError, RecognitionResult::fromJson(object));
        try {
            RecognitionResult::fromJson(object);
        } catch (const RecognitionError &error) {
            QCOMPARE(error.kind(), RecognitionError::Kind::type);
        }
        return;
    }
    // From here on, fromJson must not throw. Parts are compared in order through describe, and
    // colours by id alone.
    const RecognitionResult result = RecognitionResult::fromJson(object);
    QStringList described;
    for (const RecognizedPart &part : result.parts)
        described.append(describe(part));
    QCOMPARE(described, parts);
    QList<int> ids;
    for (const RecognizedColor &color : result.colors)
        ids.append(color.id);
    QCOMPARE(ids, colors);
}

void TestRecognitionResult::colorId_data()
{
    // Rows pair the bricklink number handed to RecognizedColor with the expected colorId() result.
    QTest::addColumn<int>("bricklink");
    QTest::addColumn<int>("rebrickable"); // -1: none

    QTest::newRow("red") << 5 << 4;
    QTest::newRow("black") << 11 << 0;
    // 0 has its own entry in the table and converts to 9999. It is not treated as missing.
    QTest::newRow("no colour") << 0 << 9999;
    // A number absent from the table gives an empty optional, which value_or turns into -1. A
    // negative number (next row) fares the same.
    QTest::newRow("not in the table") << 30 << -1;
    QTest::newRow("negative") << -1 << -1;
}

void TestRecognitionResult::colorId()
{
    QFETCH(int, bricklink);
    QFETCH(int, rebrickable);
    // The score 0.5 plays no part in the conversion; only the first field is converted.
    const std::optional<int> converted = RecognizedColor{bricklink, 0.5}.colorId();
    QCOMPARE(converted.value_or(-1), rebrickable);
}

void TestRecognitionResult::loadableImgUrl()
{
    // Designated initializers set only the id and the image URL, so every other field keeps its
    // default.
    const auto loadable = [](const QString &url) { return RecognizedPart{.id = QStringLiteral("1"), .imgUrl = url}.loadableImgUrl(); };
    // https URLs pass unchanged, and plain http passes only to the loopback address on the next
    // line.
    QCOMPARE(loadable(QStringLiteral("https://p.example/3001.webp")), QStringLiteral("https://p.example/3001.webp"));
    QCOMPARE(loadable(QStringLiteral("http://127.0.0.1:8765/images/3001.png")),
             QStringLiteral("http://127.0.0.1:8765/images/3001.png"));
    // plain http to another host, file, qrc, data and the empty URL all come back empty. QVERIFY2
    // prints the refused URL when one slips through.
    for (const char *refused : {"http://p.example/3001.png", "file:///home/anna/.ssh/id_rsa", "qrc:/assets/icon/logo.png",
                                "data:image/png;base64,AAAA", ""})
        QVERIFY2(loadable(QString::fromLatin1(refused)).isEmpty(), refused);
}

// Scores are fractions shown as whole percentages, rounded half up.
void TestRecognitionResult::percent_data()
{
    QTest::addColumn<double>("score");
    QTest::addColumn<QString>("text");

    // 0.873 × 100 = 87.3, which rounds to 87.
    QTest::newRow("0.873") << 0.873 << "87%";
    QTest::newRow("0.875 half up") << 0.875 << "88%";
    // As a double, 0.145 lies just below 0.145, so ×100 lands under 14.5. The expected 15 needs
    // half-up rounding that holds anyway.
    QTest::newRow("0.145 half up despite binary") << 0.145 << "15%";
    // 0.4 rounds down to 0.
    QTest::newRow("0.004") << 0.004 << "0%";
    QTest::newRow("zero") << 0.0 << "0%";
    QTest::newRow("one") << 1.0 << "100%";
    // A score stands between 0 and 1; what a service sends beyond that is held there.
    QTest::newRow("negative") << -0.125 << "0%";
    QTest::newRow("above one") << 1.5 << "100%";
    // Values far outside the range, up to the largest double and infinity, still give 100%. NaN
    // gives 0%.
    QTest::newRow("1e17") << 1e17 << "100%";
    QTest::newRow("-1e17") << -1e17 << "0%";
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << "100%";
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "100%";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0%";
}

void TestRecognitionResult::percent()
{
    QFETCH(double, score);
    QFETCH(QString, text);
    QCOMPARE(recognitionPercent(score), text);
}

// Each id is kept as given. An id with upper-case letters is followed by its lower-case copy
// (973PR1234, then 973pr1234). Ids without upper-case letters, like "3001" and "9999x", appear
// once.
void TestRecognitionResult::lookupNumbers()
{
    RecognitionResult result;
    result.parts = {RecognizedPart{.id = QStringLiteral("3001")}, RecognizedPart{.id = QStringLiteral("973PR1234")},
                    RecognizedPart{.id = QStringLiteral("9999x")}};
    QCOMPARE(recognitionLookupNumbers(result), (QStringList{"3001", "973PR1234", "973pr1234", "9999x"}));
}

// No application object is created, since nothing here needs one.
QTEST_APPLESS_MAIN(TestRecognitionResult)
#include "tst_recognition_result.moc"

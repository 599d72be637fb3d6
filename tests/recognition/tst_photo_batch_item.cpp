// Photo batch items: building one from a recognition, the colour rule, the place suggestion with
// answers that come late or out of order, and the queue that merges scans of the same lot.
#include <memory>

#include <QPromise>
#include <QtTest>

#include "recognition/photo_batch_item.h"
#include "support/test_support.h"

using namespace kelvara;
using namespace kelvara::recognition;
using test::await;

namespace {

// BrickLink 5 is the catalogue's red, 4; BrickLink 30 has no catalogue colour.
constexpr int blRed = 5;
constexpr int red = 4;

RecognitionCandidate candidate(const QString &partNum, bool inCatalog = true, double score = 0.8)
{
    RecognitionCandidate c;
    c.recognized = RecognizedPart{.id = partNum, .name = partNum, .score = score};
    if (inCatalog) {
        c.part = catalog::CatalogPart();
        c.part->partNum = partNum;
        c.part->name = QStringLiteral("Part ") + partNum;
    }
    return c;
}

PhotoRecognition recognised(const QList<RecognitionCandidate> &candidates, std::optional<int> blColor = blRed)
{
    PhotoRecognition r;
    r.candidates = candidates;
    if (blColor)
        r.color = RecognizedColor{*blColor, 0.7};
    return r;
}

// The repositories' two questions, each answered when the test says so (or at once, from the
// tables below); every question is kept.
struct HeldQueries
{
    QHash<QString, QList<int>> colors;
    QHash<QString, QString> places; // "part/colour" or "part/-" → place
    bool hold = false;

    struct ColorQuestion
    {
        QString partNum;
        std::shared_ptr<QPromise<QList<int>>> answer;
    };
    struct PlaceQuestion
    {
        QString partNum;
        std::optional<int> colorId;
        std::shared_ptr<QPromise<std::optional<QString>>> answer;
    };
    QList<ColorQuestion> colorQuestions;
    QList<PlaceQuestion> placeQuestions;

    static QString key(const QString &partNum, std::optional<int> colorId)
    {
        return partNum + QLatin1Char('/') + (colorId ? QString::number(*colorId) : QStringLiteral("-"));
    }

    void answerColors(qsizetype i)
    {
        colorQuestions[i].answer->addResult(colors.value(colorQuestions[i].partNum));
        colorQuestions[i].answer->finish();
    }
    void answerPlace(qsizetype i)
    {
        const PlaceQuestion &q = placeQuestions[i];
        const QString found = places.value(key(q.partNum, q.colorId));
        q.answer->addResult(found.isEmpty() ? std::nullopt : std::optional<QString>(found));
        q.answer->finish();
    }

    PhotoBatchQueries queries()
    {
        return {
            [this](const QString &partNum) {
                auto promise = std::make_shared<QPromise<QList<int>>>();
                promise->start();
                colorQuestions.append({partNum, promise});
                if (!hold)
                    answerColors(colorQuestions.size() - 1);
                return promise->future();
            },
            [this](const QString &partNum, std::optional<int> colorId) {
                auto promise = std::make_shared<QPromise<std::optional<QString>>>();
                promise->start();
                placeQuestions.append({partNum, colorId, promise});
                if (!hold)
                    answerPlace(placeQuestions.size() - 1);
                return promise->future();
            },
        };
    }
};

PhotoBatchItemPtr build(HeldQueries &queries, const PhotoRecognition &from, const PhotoBatchSettings &settings = {})
{
    return await(photoBatchItemFrom(from, RecognitionPhoto{"photo", QStringLiteral("p.jpg")}, settings, queries.queries()));
}

// An item as the queue would hold it, without asking anything.
PhotoBatchItemPtr lot(const QString &partNum, std::optional<int> colorId, const QString &condition = QStringLiteral("N"),
                      const std::optional<QString> &place = std::nullopt)
{
    auto item = std::make_shared<PhotoBatchItem>();
    item->candidates = {candidate(partNum)};
    item->colorId = colorId;
    item->condition = condition;
    item->locationId = place;
    return item;
}

// The queue as "part/colour/condition/place ×quantity" lines.
QStringList describe(const QList<PhotoBatchItemPtr> &queue)
{
    QStringList lines;
    for (const PhotoBatchItemPtr &item : queue)
        lines << QStringLiteral("%1/%2/%3/%4 ×%5")
                     .arg(item->part().partNum, item->colorId ? QString::number(*item->colorId) : QStringLiteral("-"),
                          item->condition, item->locationId.value_or(QStringLiteral("-")))
                     .arg(item->quantity);
    return lines;
}

} // namespace

class TestPhotoBatchItem : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void colorRule_data();
    void colorRule();
    void onlyCatalogueCandidatesMakeAnItem();
    void placeOfANewItem_data();
    void placeOfANewItem();
    void switchesAnsweredInReverseKeepTheNewest();
    void aPlaceChosenMeanwhileStays();
    void failuresPassThrough();
    void queue_data();
    void queue();
    void readyAndPieces();
    void notReadyWhileAnotherCandidatesColoursAreRead();
};

void TestPhotoBatchItem::colorRule_data()
{
    QTest::addColumn<QList<int>>("partColors");
    QTest::addColumn<int>("current");  // -1: none
    QTest::addColumn<int>("expected"); // -1: none

    QTest::newRow("colours unknown: the recognised one") << QList<int>{} << -1 << red;
    QTest::newRow("part exists in the recognised one") << QList<int>{red, 15} << -1 << red;
    QTest::newRow("only colour of the part") << QList<int>{15} << -1 << 15;
    QTest::newRow("neither fits: none") << QList<int>{15, 71} << -1 << -1;
    QTest::newRow("the user's colour fits the new part") << QList<int>{71, 72} << 71 << 71;
    QTest::newRow("the user's colour does not fit either") << QList<int>{71, 72} << 15 << -1;
    QTest::newRow("the recognised one wins over the user's") << QList<int>{red, 71} << 71 << red;
}

void TestPhotoBatchItem::colorRule()
{
    QFETCH(QList<int>, partColors);
    QFETCH(int, current);
    QFETCH(int, expected);

    HeldQueries queries;
    queries.colors[QStringLiteral("3001")] = {red};
    queries.colors[QStringLiteral("3002")] = partColors;
    PhotoBatchItemPtr item =
        build(queries, recognised({candidate(QStringLiteral("3001")), candidate(QStringLiteral("3002"))}));
    QVERIFY(item);
    if (current >= 0)
        item->chooseColor(current);
    else
        item->colorId.reset();
    await(selectPhotoBatchCandidate(item, 1, false, queries.queries()));
    QCOMPARE(item->part().partNum, QStringLiteral("3002"));
    QCOMPARE(item->partColors, QSet<int>(partColors.cbegin(), partColors.cend()));
    QCOMPARE(item->colorId.value_or(-1), expected);
}

void TestPhotoBatchItem::onlyCatalogueCandidatesMakeAnItem()
{
    HeldQueries queries;
    QVERIFY(!build(queries, recognised({candidate(QStringLiteral("x1"), false), candidate(QStringLiteral("x2"), false)})));
    QVERIFY(!build(queries, recognised({})));
    QVERIFY(queries.colorQuestions.isEmpty());

    // The candidates the catalogue lacks are left out; a colour the table lacks is no colour.
    PhotoBatchItemPtr item = build(queries,
                                   recognised({candidate(QStringLiteral("x1"), false), candidate(QStringLiteral("3001")),
                                                candidate(QStringLiteral("x2"), false), candidate(QStringLiteral("3003"))},
                                               30),
                                   {.condition = QStringLiteral("U")});
    QVERIFY(item);
    QCOMPARE(item->candidates.size(), 2);
    QCOMPARE(item->part().partNum, QStringLiteral("3001"));
    QCOMPARE(item->candidates[1].recognized.id, QStringLiteral("3003"));
    QCOMPARE(item->photo, QByteArray("photo"));
    QCOMPARE(item->condition, QStringLiteral("U"));
    QCOMPARE(item->quantity, 1);
    QVERIFY(!item->colorId);
    QVERIFY(!item->isReady());
}

void TestPhotoBatchItem::placeOfANewItem_data()
{
    QTest::addColumn<bool>("wanted");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<QString>("pinnedPlace"); // empty: no place
    QTest::addColumn<QString>("place");       // "-": none
    QTest::addColumn<bool>("suggested");
    QTest::addColumn<int>("questions");

    QTest::newRow("suggested from a lot") << false << false << "" << "drawer" << true << 1;
    QTest::newRow("pinned place") << false << true << "box" << "box" << false << 0;
    QTest::newRow("pinned no place asks nothing") << false << true << "" << "-" << false << 0;
    QTest::newRow("wanted asks nothing") << true << false << "" << "-" << false << 0;
}

void TestPhotoBatchItem::placeOfANewItem()
{
    QFETCH(bool, wanted);
    QFETCH(bool, pinned);
    QFETCH(QString, pinnedPlace);
    QFETCH(QString, place);
    QFETCH(bool, suggested);
    QFETCH(int, questions);

    HeldQueries queries;
    queries.colors[QStringLiteral("3001")] = {red};
    queries.places[HeldQueries::key(QStringLiteral("3001"), red)] = QStringLiteral("drawer");
    PhotoBatchSettings settings;
    settings.wanted = wanted;
    settings.pinned = pinned;
    if (!pinnedPlace.isEmpty())
        settings.pinnedLocationId = pinnedPlace;
    PhotoBatchItemPtr item = build(queries, recognised({candidate(QStringLiteral("3001"))}), settings);
    QCOMPARE(item->locationId.value_or(QStringLiteral("-")), place);
    QCOMPARE(item->locationSuggested, suggested);
    QCOMPARE(item->locationChosen, pinned);
    QCOMPARE(queries.placeQuestions.size(), questions);
}

void TestPhotoBatchItem::switchesAnsweredInReverseKeepTheNewest()
{
    HeldQueries queries;
    queries.colors[QStringLiteral("3001")] = {red};
    queries.colors[QStringLiteral("3002")] = {15};
    queries.colors[QStringLiteral("3003")] = {71};
    queries.places[HeldQueries::key(QStringLiteral("3001"), red)] = QStringLiteral("drawer 1");
    queries.places[HeldQueries::key(QStringLiteral("3002"), 15)] = QStringLiteral("drawer 2");
    queries.places[HeldQueries::key(QStringLiteral("3003"), 71)] = QStringLiteral("drawer 3");
    PhotoBatchItemPtr item = build(queries, recognised({candidate(QStringLiteral("3001")), candidate(QStringLiteral("3002")),
                                                         candidate(QStringLiteral("3003"))}));
    QCOMPARE(item->locationId, std::optional<QString>(QStringLiteral("drawer 1")));

    // Two quick switches; the colours come back newest first.
    queries.hold = true;
    QFuture<void> toSecond = selectPhotoBatchCandidate(item, 1, false, queries.queries());
    QFuture<void> toThird = selectPhotoBatchCandidate(item, 2, false, queries.queries());
    QCOMPARE(queries.colorQuestions.size(), 3);
    queries.answerColors(2);
    QTRY_COMPARE(queries.placeQuestions.size(), 2);
    queries.answerColors(1);
    QVERIFY(test::waitFor(toSecond));
    QCOMPARE(item->colorId, std::optional<int>(71));
    QCOMPARE(item->partColors, QSet<int>{71});
    // The older switch asks no place of its own.
    QCOMPARE(queries.placeQuestions.size(), 2);

    // The places of two colour changes, also answered newest first.
    item->chooseColor(72);
    QFuture<void> first = suggestPhotoBatchLocation(item, false, queries.queries());
    queries.answerPlace(1);
    QVERIFY(test::waitFor(toThird));
    QCOMPARE(item->locationId, std::optional<QString>(QStringLiteral("drawer 1")));
    item->chooseColor(71);
    QFuture<void> second = suggestPhotoBatchLocation(item, false, queries.queries());
    queries.answerPlace(3);
    QVERIFY(test::waitFor(second));
    queries.answerPlace(2);
    QVERIFY(test::waitFor(first));
    QCOMPARE(item->part().partNum, QStringLiteral("3003"));
    QCOMPARE(item->colorId, std::optional<int>(71));
    QCOMPARE(item->locationId, std::optional<QString>(QStringLiteral("drawer 3")));
    QVERIFY(item->locationSuggested);
}

void TestPhotoBatchItem::aPlaceChosenMeanwhileStays()
{
    HeldQueries queries;
    queries.colors[QStringLiteral("3001")] = {red};
    queries.places[HeldQueries::key(QStringLiteral("3001"), red)] = QStringLiteral("drawer");
    queries.hold = true;
    QFuture<PhotoBatchItemPtr> built = photoBatchItemFrom(recognised({candidate(QStringLiteral("3001"))}),
                                                          RecognitionPhoto{"p", QStringLiteral("p.jpg")}, {},
                                                          queries.queries());
    queries.answerColors(0);
    QTRY_COMPARE(queries.placeQuestions.size(), 1);
    QVERIFY(!built.isFinished());
    queries.answerPlace(0);
    PhotoBatchItemPtr item = await(built);
    QCOMPARE(item->locationId, std::optional<QString>(QStringLiteral("drawer")));

    queries.places[HeldQueries::key(QStringLiteral("3001"), 15)] = QStringLiteral("box");
    item->chooseColor(15);
    QFuture<void> suggested = suggestPhotoBatchLocation(item, false, queries.queries());
    item->locationId = QStringLiteral("shelf");
    item->locationChosen = true;
    item->locationSuggested = false;
    queries.answerPlace(1);
    QVERIFY(test::waitFor(suggested));
    QCOMPARE(item->locationId, std::optional<QString>(QStringLiteral("shelf")));
    QVERIFY(!item->locationSuggested);
    // Once chosen, nothing more is asked.
    await(suggestPhotoBatchLocation(item, false, queries.queries()));
    QCOMPARE(queries.placeQuestions.size(), 2);
}

void TestPhotoBatchItem::failuresPassThrough()
{
    PhotoBatchQueries failing{
        [](const QString &) {
            return QtFuture::makeExceptionalFuture<QList<int>>(std::make_exception_ptr(std::runtime_error("catalogue gone")));
        },
        [](const QString &, std::optional<int>) { return QtFuture::makeReadyFuture(std::optional<QString>()); },
    };
    QCOMPARE(test::failureOf(photoBatchItemFrom(recognised({candidate(QStringLiteral("3001"))}),
                                                RecognitionPhoto{"p", QStringLiteral("p.jpg")}, {}, failing)),
             std::optional<QString>(QStringLiteral("catalogue gone")));
}

void TestPhotoBatchItem::queue_data()
{
    // Each scan as "part/colour/condition/place" ("-" for none), enqueued in order into a queue
    // that holds "3003/4/N/- ×1".
    QTest::addColumn<QStringList>("scans");
    QTest::addColumn<QStringList>("queue");

    QTest::newRow("three scans of one lot") << QStringList{"3001/4/N/-", "3001/4/N/-", "3001/4/N/-"}
                                            << QStringList{"3001/4/N/- ×3", "3003/4/N/- ×1"};
    QTest::newRow("an older lot comes to the front") << QStringList{"3001/4/N/-", "3003/4/N/-"}
                                                     << QStringList{"3003/4/N/- ×2", "3001/4/N/- ×1"};
    QTest::newRow("used stays apart") << QStringList{"3001/4/N/-", "3001/4/U/-"}
                                      << QStringList{"3001/4/U/- ×1", "3001/4/N/- ×1", "3003/4/N/- ×1"};
    QTest::newRow("another place stays apart") << QStringList{"3001/4/N/box", "3001/4/N/-", "3001/4/N/box"}
                                               << QStringList{"3001/4/N/box ×2", "3001/4/N/- ×1", "3003/4/N/- ×1"};
    QTest::newRow("another colour stays apart") << QStringList{"3001/4/N/-", "3001/15/N/-"}
                                                << QStringList{"3001/15/N/- ×1", "3001/4/N/- ×1", "3003/4/N/- ×1"};
    QTest::newRow("colourless never merge") << QStringList{"3001/-/N/-", "3001/-/N/-"}
                                            << QStringList{"3001/-/N/- ×1", "3001/-/N/- ×1", "3003/4/N/- ×1"};
}

void TestPhotoBatchItem::queue()
{
    QFETCH(QStringList, scans);
    QFETCH(QStringList, queue);

    QList<PhotoBatchItemPtr> entries{lot(QStringLiteral("3003"), red)};
    for (const QString &scan : scans) {
        const QStringList f = scan.split(QLatin1Char('/'));
        const std::optional<int> color = f[1] == "-" ? std::nullopt : std::optional<int>(f[1].toInt());
        const std::optional<QString> place = f[3] == "-" ? std::nullopt : std::optional<QString>(f[3]);
        PhotoBatchItemPtr item = lot(f[0], color, f[2], place);
        const PhotoBatchItemPtr entry = enqueuePhotoBatchItem(entries, item);
        // The entry that holds the pieces is the queue's first, the new item or the one it joined.
        QCOMPARE(entry.get(), entries.first().get());
    }
    QCOMPARE(describe(entries), queue);
}

void TestPhotoBatchItem::readyAndPieces()
{
    PhotoBatchItemPtr a = lot(QStringLiteral("3001"), red);
    PhotoBatchItemPtr b = lot(QStringLiteral("3001"), std::nullopt);
    a->quantity = 3;
    QVERIFY(a->isReady());
    QVERIFY(!b->isReady());
    QCOMPARE(photoBatchPieces({a, b}), 4);
    a->quantity = 0;
    QVERIFY(!a->isReady());
}

// Until the colours of another chosen part are known, its colour is the old part's: the item can
// be neither written nor merged; a failed read leaves it as it was, not locked.
void TestPhotoBatchItem::notReadyWhileAnotherCandidatesColoursAreRead()
{
    HeldQueries queries;
    queries.colors[QStringLiteral("3001")] = {red};
    queries.colors[QStringLiteral("3003")] = {15};
    PhotoBatchItemPtr item = build(queries, recognised({candidate(QStringLiteral("3001")), candidate(QStringLiteral("3003"))}));
    QVERIFY(item->isReady());
    const PhotoBatchItemPtr other = lot(QStringLiteral("3003"), red);

    queries.hold = true;
    QFuture<void> chosen = selectPhotoBatchCandidate(item, 1, false, queries.queries());
    QCOMPARE(item->part().partNum, QStringLiteral("3003"));
    QCOMPARE(item->colorId, std::optional<int>(red));
    QVERIFY(!item->isReady());
    QVERIFY(!other->sameLotAs(*item));
    QVERIFY(!item->sameLotAs(*other));
    queries.answerColors(queries.colorQuestions.size() - 1);
    QTRY_COMPARE(queries.placeQuestions.size(), 2);
    queries.answerPlace(1);
    QVERIFY(test::waitFor(chosen));
    QCOMPARE(item->colorId, std::optional<int>(15));
    QVERIFY(item->isReady());

    PhotoBatchQueries failing = queries.queries();
    failing.colorIdsForPart = [](const QString &) {
        return QtFuture::makeExceptionalFuture<QList<int>>(std::make_exception_ptr(std::runtime_error("catalogue busy")));
    };
    QCOMPARE(test::failureOf(selectPhotoBatchCandidate(item, 0, false, failing)),
             std::optional<QString>(QStringLiteral("catalogue busy")));
    QCOMPARE(item->colorId, std::optional<int>(15));
    QVERIFY(item->isReady());
}

QTEST_GUILESS_MAIN(TestPhotoBatchItem)
#include "tst_photo_batch_item.moc"

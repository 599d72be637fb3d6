/*
 * Checks checkCapacity, which takes a future occupancy estimate, counts the places that some stock
 * changes would overfill, and asks a question only when there are any. It answers with a
 * QFuture<bool> saying whether the write may proceed. The tests vary the point at which the
 * estimate arrives, fails or is kept out by another program holding the archive. They also vary
 * whether the QObject standing for the screen is destroyed first, and whether the count throws. A
 * separate error callback is told only of kept-out reads. Other tests check
 * OccupancyModel::overfilledBy directly on a small box, and check the shipped part-size table
 * against parts known under other numbers.
 */
#include <atomic>
#include <cmath>
#include <memory>
#include <stdexcept>

#include <QPromise>
#include <QSemaphore>
#include <QtTest>

#include <sqlite3.h>

#include "data/archive/place_fixtures.h"
#include "data/catalog/part_sizes.h"
#include "data/db/connection.h"
#include "provider.h"
#include "providers.h"
#include "support/test_support.h"
#include "ui/occupancy/capacity_check.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::archive::fixtures;
using namespace kelvara::ui::occupancy;

namespace {

// A box of 1 cm³ holding two compartments of half of it; 100 mm³ a piece of 3001.
OccupancyModel model()
{
    // Worked numbers, reading the fill factor 0.6 as the test below does: the 1,000 mm³ box takes
    // 600 mm³, and each half-compartment (500 mm³) takes 300 mm³, which is three pieces of 3001.
    // Lot a puts two pieces (200 mm³) in left. Parts other than 3001 have no known size.
    return OccupancyModel(
        {lot("a", "3001", 1, 2, QStringLiteral("left"))},
        LocationTree({
            withGrid(measured(place("box", std::nullopt, LocationKind::box), 10, 10, 10), 1, 2),
            inCell(place("left", "box", LocationKind::compartment), 0, 0),
            inCell(place("right", "box", LocationKind::compartment), 0, 1),
        }),
        [](const QString &partNum) { return partNum == QLatin1String("3001") ? std::optional(100.0) : std::nullopt; },
        0.6);
}

// The estimate arrives, cannot be made, cannot be read while another program holds the archive,
// or is still on its way.
enum class Estimate { ready, failed, keptOut, pending };
// With dropped, the question's future finishes without a result.
enum class Reply { yes, no, dropped };

// The places the capacity check asks about before these changes, the user answering no.
QStringList askedAbout(const OccupancyModel &estimate, const QList<StockChange> &changes)
{
    // The screen outlives the wait, so the check can never see it go.
    QObject screen;
    QStringList asked;
    // The estimate is already finished before checkCapacity sees it.
    QPromise<OccupancyModel> loading;
    loading.start();
    loading.addResult(estimate);
    loading.finish();
    const QFuture<bool> answer = checkCapacity(
        loading.future(), &screen, [&](const OccupancyModel &m) { return m.overfilledBy(changes); },
        [&](const OccupancyModel &, const QList<OverfillReport> &reports) {
            for (const OverfillReport &r : reports)
                asked.append(r.location.id);
            QPromise<bool> no;
            no.start();
            no.addResult(false);
            no.finish();
            return no.future();
        },
        [](const std::exception_ptr &) {});
    if (test::await(answer) != asked.isEmpty())
        asked.append(QStringLiteral("(an answer that does not follow the question)"));
    return asked;
}

} // namespace

class TestCapacityCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data();
    void answers();
    void whileCounting_data();
    void whileCounting();
    void reportsOfStockChanges_data();
    void reportsOfStockChanges();
    void boxFullOfACommonPart_data();
    void boxFullOfACommonPart();
};

void TestCapacityCheck::answers_data()
{
    QTest::addColumn<Estimate>("estimate");
    QTest::addColumn<bool>("screenGoes");
    QTest::addColumn<int>("overfilled");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("expected");
    // Whether the user is told that the estimate could not be read.
    QTest::addColumn<bool>("toldKeptOut");

    // Columns: when the estimate arrives, whether the screen goes first, how many places overflow,
    // the reply, whether a question is put, the answer, and whether the error callback runs.
    QTest::newRow("nothing overflows") << Estimate::ready << false << 0 << Reply::no << false << true << false;
    QTest::newRow("the user goes on") << Estimate::ready << false << 2 << Reply::yes << true << true << false;
    QTest::newRow("the user cancels") << Estimate::ready << false << 2 << Reply::no << true << false << false;
    QTest::newRow("the question is dropped") << Estimate::ready << false << 1 << Reply::dropped << true << false
                                             << false;
    // A plain exception from the estimate lets the write go ahead, unasked and untold.
    QTest::newRow("no estimate: the write goes ahead") << Estimate::failed << false << 1 << Reply::no << false << true
                                                       << false;
    QTest::newRow("kept out: nothing goes in unasked") << Estimate::keptOut << false << 1 << Reply::yes << false
                                                       << false << true;
    // With the screen gone, the same kept-out read refuses silently.
    QTest::newRow("kept out, the screen gone") << Estimate::keptOut << true << 1 << Reply::yes << false << false
                                               << false;
    QTest::newRow("the screen went while waiting") << Estimate::pending << true << 1 << Reply::yes << false << false
                                                   << false;
    QTest::newRow("the screen went, the estimate came") << Estimate::ready << true << 1 << Reply::yes << false << false
                                                        << false;
}

void TestCapacityCheck::answers()
{
    QFETCH(Estimate, estimate);
    QFETCH(bool, screenGoes);
    QFETCH(int, overfilled);
    QFETCH(Reply, reply);
    QFETCH(bool, asked);
    QFETCH(bool, expected);
    QFETCH(bool, toldKeptOut);

    auto screen = std::make_unique<QObject>();
    QPromise<OccupancyModel> loading;
    loading.start();
    // A provider's wait ends when the screen waiting for it goes.
    connect(screen.get(), &QObject::destroyed, this, [&] {
        if (estimate == Estimate::pending)
            loading.future().cancel();
    });

    int questions = 0;
    int told = 0;
    const QFuture<bool> answer = checkCapacity(
        loading.future(), screen.get(),
        [&](const OccupancyModel &m) {
            QList<OverfillReport> reports;
            for (int i = 0; i < overfilled; ++i)
                reports.append({*m.of(QStringLiteral("box")), m.of(QStringLiteral("box")), *m.tree()[QStringLiteral("box")]});
            return reports;
        },
        [&](const OccupancyModel &, const QList<OverfillReport> &reports) {
            ++questions;
            // QCOMPARE returns from the function it sits in on failure. Wrapping it in a void
            // lambda keeps that return out of a function that must return a QFuture.
            [&] { QCOMPARE(reports.size(), overfilled); }();
            QPromise<bool> question;
            question.start();
            if (reply != Reply::dropped)
                question.addResult(reply == Reply::yes);
            question.finish();
            return question.future();
        },
        [&](const std::exception_ptr &) { ++told; });

    // The screen is destroyed before the estimate is delivered, so checkCapacity finds it gone
    // when the result comes.
    if (screenGoes)
        screen.reset();
    if (estimate == Estimate::ready)
        loading.addResult(model());
    else if (estimate == Estimate::failed)
        loading.setException(std::make_exception_ptr(std::runtime_error("the part sizes cannot be read")));
    else if (estimate == Estimate::keptOut)
        // As the estimate's provider hands on a read that another program kept out.
        loading.setException(std::make_exception_ptr(ProviderError(
            QStringLiteral("database is locked"),
            std::make_exception_ptr(db::DatabaseError(QStringLiteral("database is locked"), SQLITE_BUSY)))));
    loading.finish();

    QCOMPARE(test::await(answer), expected);
    QCOMPARE(questions, asked ? 1 : 0);
    QCOMPARE(told, toldKeptOut ? 1 : 0);
}

// The places a change overfills are counted on a worker thread: what happens meanwhile.
void TestCapacityCheck::whileCounting_data()
{
    QTest::addColumn<bool>("screenGoes");
    QTest::addColumn<bool>("countFails");
    QTest::addColumn<bool>("expected");

    QTest::newRow("the screen went: no question") << true << false << false;
    QTest::newRow("the count failed: the write goes ahead") << false << true << true;
}

void TestCapacityCheck::whileCounting()
{
    QFETCH(bool, screenGoes);
    QFETCH(bool, countFails);
    QFETCH(bool, expected);

    auto screen = std::make_unique<QObject>();
    QPromise<OccupancyModel> loading;
    loading.start();
    loading.addResult(model());
    loading.finish();
    // Shared, so that a failed test leaves nothing behind that a late step could reach.
    struct Steps
    {
        QSemaphore started;
        QSemaphore goOn;
        std::atomic<int> questions = 0;
    };
    // The callbacks capture the shared pointer by value. A worker still running after a failed
    // comparison then touches only this heap object, never the test's stack.
    const auto steps = std::make_shared<Steps>();
    const QFuture<bool> answer = checkCapacity(
        loading.future(), screen.get(),
        [steps, countFails](const OccupancyModel &m) {
            // Signals that the count has started on the worker. The test then waits (up to 30 s)
            // for permission to finish, so it can destroy the screen mid-count.
            steps->started.release();
            steps->goOn.tryAcquire(1, 30000);
            if (countFails)
                throw std::runtime_error("the count failed");
            // Would overfill the left compartment: asked, were it not for the above.
            return m.overfilledBy({{500, QStringLiteral("left"), QStringLiteral("3001")}});
        },
        [steps](const OccupancyModel &, const QList<OverfillReport> &) {
            ++steps->questions;
            return QtFuture::makeReadyFuture(true);
        },
        [](const std::exception_ptr &) {});

    // The screen is reset only once the count is under way, not before checkCapacity reaches it.
    QTRY_VERIFY(steps->started.available() > 0);
    if (screenGoes)
        screen.reset();
    steps->goOn.release();
    QCOMPARE(test::await(answer), expected);
    // In both rows the question callback must never run: once because the screen went, once
    // because a failed count skips asking.
    QCOMPARE(steps->questions.load(), 0);
}

void TestCapacityCheck::reportsOfStockChanges_data()
{
    QTest::addColumn<QList<StockChange>>("changes");
    QTest::addColumn<QStringList>("reported");

    const auto change = [](qint64 delta, const char *partNum, std::optional<QString> at) {
        // StockChange's fields are delta, place, part number, in that order.
        return StockChange{delta, at, QString::fromLatin1(partNum)};
    };
    QTest::newRow("no changes") << QList<StockChange>{} << QStringList{};
    // Negative deltas never overfill.
    QTest::newRow("pieces taken away") << QList<StockChange>{change(-2, "3001", "left")} << QStringList{};
    QTest::newRow("pieces left without a place") << QList<StockChange>{change(500, "3001", std::nullopt)} << QStringList{};
    // A part with no known size adds no volume.
    QTest::newRow("a part of unknown size") << QList<StockChange>{change(500, "x", "left")} << QStringList{};
    // The box loses what it gains: only the target compartment can overflow.
    QTest::newRow("a move within the box")
        << QList<StockChange>{change(-2, "3001", "left"), change(2, "3001", "right"), change(2, "3001", "right")}
        << QStringList{"right"};
    // Five pieces put 500 mm³ in right (over 300) and 700 mm³ in the box (over 600). The
    // compartment is reported before the box.
    QTest::newRow("compartment and box") << QList<StockChange>{change(5, "3001", "right")} << QStringList{"right", "box"};
}

void TestCapacityCheck::reportsOfStockChanges()
{
    QFETCH(QList<StockChange>, changes);
    QFETCH(QStringList, reported);
    QCOMPARE(askedAbout(model(), changes), reported);
}

// With the part-size table the program ships: the catalogue numbers many common parts by a name
// that LDraw gave another part (a renamed part, an alias), and those fill a box too.
void TestCapacityCheck::boxFullOfACommonPart_data()
{
    QTest::addColumn<QString>("part");

    QTest::newRow("plate 1 x 2, renamed 3023b") << "3023";
    QTest::newRow("inverted slope 2 x 1, renamed 3665a") << "3665";
    QTest::newRow("inverted slope 2 x 2, renamed 3660a") << "3660";
    QTest::newRow("bracket 1 x 2 - 1 x 4, renamed 2436a") << "2436";
    QTest::newRow("round plate 2 x 2, renamed 2654a") << "2654";
    QTest::newRow("round plate 1 x 1, an alias renamed 6141") << "4073";
    QTest::newRow("curved slope 4 x 1, alias of 61678") << "11153";
    QTest::newRow("printed plate 1 x 2, through its base") << "3023pr0001";
    QTest::newRow("tile 1 x 2, a part of its own") << "3069b";
}

void TestCapacityCheck::boxFullOfACommonPart()
{
    QFETCH(QString, part);

    catalog::PartSizesLoader loader(Providers::shippedPartSizes);
    const std::optional<catalog::PartSizes> sizes = test::await(loader.sizes());
    QVERIFY(sizes);
    // volumeOf must resolve each listed number (renamed, alias or printed) to a positive size.
    // That also keeps the division below from dividing by zero.
    const std::optional<double> piece = sizes->volumeOf(part);
    QVERIFY2(piece && *piece > 0, qPrintable(part));

    // A box of one litre takes 600 cm³ of pieces at the usual fill factor: as many as fill it.
    const qint64 full = qint64(std::ceil(600000.0 / *piece));
    const OccupancyModel estimate({lot("a", part, 1, full, QStringLiteral("box"))},
                                  LocationTree({measured(place("box", std::nullopt, LocationKind::box), 100, 100, 100)}),
                                  sizes->volumeLookup(), 0.6);
    const std::optional<Occupancy> now = estimate.of(QStringLiteral("box"));
    QVERIFY(now);
    QCOMPARE(now->pieces, full);
    // Zero unmeasured pieces shows that the lookup sized every piece of the lot.
    QCOMPARE(now->unmeasured, 0);
    QVERIFY2(now->fraction() >= 1.0, qPrintable(QString::number(now->fraction())));

    // One more piece in a box already full must be asked about.
    QCOMPARE(askedAbout(estimate, {{1, QStringLiteral("box"), part}}), QStringList{"box"});
}

QTEST_GUILESS_MAIN(TestCapacityCheck)
#include "tst_capacity_check.moc"

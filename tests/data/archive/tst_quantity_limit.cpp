// Every operation that adds pieces to a stored quantity refuses a sum past the 64-bit limit:
// it fails, writes nothing and records nothing, so no pieces vanish at the limit. The additions
// (adding pieces, a part-out, an import, the wanted list, received pieces) refuse already a lot
// or wanted-list row past 999,999 pieces, the most the editors take.
#include <limits>

#include <QtTest>

#include "data/archive/quantity_limit.h"
#include "operation_fixtures.h"

using namespace kelvara::archive;
using namespace kelvara::archive::fixtures;
using kelvara::test::failureOf;

namespace {

const qint64 most = std::numeric_limits<qint64>::max();

// Two pieces short of the limit, so that adding 5 passes it.
Lot nearlyFull(const std::optional<QString> &place, const QString &condition = N)
{
    // L1 holds part 3001, colour 4, two pieces below the 64-bit maximum, so any addition of three
    // or more pieces overflows; the condition defaults to N unless a row passes another.
    return storedLot("L1", place, "3001", 4, condition, most - 2, "full");
}

// What an addition refused at the typed limit says: the lot or row it names and its total,
// "lot 3001/4@a 1000004" ("@-": no place; none for a wanted-list row); the failure's own text when
// it failed otherwise, "none" when it went through.
QString limitRefusal(QFuture<void> done)
{
    // Only failures are caught below; a future that completes normally falls through to "none", so
    // a row expecting a refusal fails visibly when the addition went through.
    try {
        kelvara::test::await(done);
    } catch (const QuantityLimitError &refused) {
        // The holder picks the format: a lot gets "@" and its place or "-", while a wanted-list
        // row fills %4 with its locationId or an empty string, giving "wanted 3001/4 1000004".
        const bool lot = refused.holder() == QuantityLimitError::Holder::lot;
        // The first arg fills %1 and %2, then colour, place and total fill %3 to %5; lot 3001,
        // colour 4 at place a totalling 1000004 gives "lot 3001/4@a 1000004".
        return QStringLiteral("%1 %2/%3%4 %5")
            .arg(lot ? QStringLiteral("lot") : QStringLiteral("wanted"), refused.partNum())
            .arg(refused.colorId())
            .arg(lot ? QLatin1Char('@') + refused.locationId().value_or(QStringLiteral("-"))
                     : refused.locationId().value_or(QString()))
            .arg(refused.total());
    } catch (const std::exception &other) {
        // Any other exception returns its own message, so a refusal of the wrong kind shows up as
        // a readable mismatch instead of an uncaught throw.
        return QString::fromUtf8(other.what());
    }
    return QStringLiteral("none");
}

} // namespace

// The 64-bit overflow rows expect a "Quantity too large" failure; the typed-limit rows expect a
// QuantityLimitError naming the lot or row; the last test checks that totals of exactly 999,999
// still pass.
class TestQuantityLimit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each test function gets a new repository fixture, so seeded rows and recordings of one data
    // row never leak into the next.
    void init() { m_fx = std::make_unique<RepositoryFixture>(); }
    void cleanup() { m_fx.reset(); }

    // Each row seeds lots and wanted rows and supplies one operation whose addition would pass the
    // 64-bit limit.
    void refusedPastTheLimit_data()
    {
        QTest::addColumn<QList<Lot>>("lots");
        QTest::addColumn<QList<WantedItem>>("wanted");
        QTest::addColumn<Operation>("operation");

        const QList<WantedItem> noWanted;
        // The continuation discards the returned Lot so the future becomes QFuture<void>, the type
        // the other operations return.
        QTest::newRow("addStock") << QList<Lot>{nearlyFull("a")} << noWanted << Operation([](ArchiveRepository &r) {
            return r.addStock("3001", 4, 5, N, "a").then([](Lot) {});
        });
        // The 3002 line would succeed on its own; the whole batch must still fail and leave no
        // 3002 lot behind.
        QTest::newRow("addStockBatch onto a lot")
            << QList<Lot>{nearlyFull("a")} << noWanted
            << Operation([](ArchiveRepository &r) { return r.addStockBatch({{"3002", 1, 1}, {"3001", 4, 5}}, N, "a"); });
        // No lot is stored: the two lines themselves merge into one lot totalling the maximum plus
        // one.
        QTest::newRow("addStockBatch lines adding up")
            << QList<Lot>{} << noWanted
            << Operation([](ArchiveRepository &r) { return r.addStockBatch({{"3001", 4, most}, {"3001", 4, 1}}, N, "b"); });
        // The seeded lot is unplaced, so the unplaced import row must find and merge into it.
        QTest::newRow("importLots onto a lot")
            << QList<Lot>{nearlyFull(unplaced)} << noWanted << Operation([](ArchiveRepository &r) {
                   return r.importLots({{"3002", 1, N, "a", "", 1}, {"3001", 4, N, unplaced, "", 5}});
               });
        // Both rows share part, colour, condition U and place c; although the fifth field differs
        // they add up into one lot, the maximum plus one.
        QTest::newRow("importLots rows adding up")
            << QList<Lot>{} << noWanted << Operation([](ArchiveRepository &r) {
                   return r.importLots({{"3001", 4, U, "c", "", most}, {"3001", 4, U, "c", "x", 1}});
               });
        // Moving L2 to a merges its 5 pieces into L1.
        QTest::newRow("moveLots")
            << QList<Lot>{nearlyFull("a"), storedLot("L2", "b", "3001", 4, N, 5)} << noWanted
            << Operation([](ArchiveRepository &r) { return r.moveLots({"L2"}, "a"); });
        // L3 comes first and would succeed alone; L2 joining L1 at a overflows, so L3 must stay
        // unplaced too.
        QTest::newRow("placeLots")
            << QList<Lot>{nearlyFull("a"), storedLot("L2", unplaced, "3001", 4, N, 5),
                          storedLot("L3", unplaced, "3002", 1, N, 1)}
            << noWanted << Operation([](ArchiveRepository &r) {
                   return r.placeLots({{"L3", "b"}, {"L2", "a"}});
               });
        // Switching L2 from U to N at a makes it match L1, so the merge would hold the maximum
        // minus 2 plus 1.
        QTest::newRow("updateLot merging")
            << QList<Lot>{nearlyFull("a"), storedLot("L2", "a", "3001", 4, U, 1)} << noWanted
            << Operation([](ArchiveRepository &r) { return r.updateLot("L2", 5, N, "a", ""); });
        // Deleting b unplaces L2, which then matches the unplaced nearly full lot.
        QTest::newRow("deleteLocation unplacing its lots")
            << QList<Lot>{nearlyFull(unplaced), storedLot("L2", "b", "3001", 4, N, 5)} << noWanted
            << Operation([](ArchiveRepository &r) { return r.deleteLocation("b"); });
        // Receiving 5 of W1 as condition N at a adds them to L1.
        QTest::newRow("receiveWanted")
            << QList<Lot>{nearlyFull("a")} << QList<WantedItem>{storedWanted("W1", "3001", 4, X, 9)}
            << Operation([](ArchiveRepository &r) { return r.receiveWanted({{"W1", {N, 5}}}, "a"); });
        QTest::newRow("addWanted")
            << QList<Lot>{} << QList<WantedItem>{storedWanted("W1", "3001", 4, X, most - 2)}
            << Operation([](ArchiveRepository &r) {
                   return r.addWanted({{"3002", 1, N, "", 1}, {"3001", 4, X, "", 5}});
               });
        // Changing W1 to condition N makes it match W2, and merging adds its 5 to W2's nearly
        // maximal quantity.
        QTest::newRow("updateWanted merging")
            << QList<Lot>{}
            << QList<WantedItem>{storedWanted("W1", "3001", 4, X, 1), storedWanted("W2", "3001", 4, N, most - 2)}
            << Operation([](ArchiveRepository &r) { return r.updateWanted("W1", 5, N, ""); });
        // The check also holds downward: W2 sits two above the 64-bit minimum, and merging W1's -5
        // into it would fall below.
        QTest::newRow("updateWanted merging below the limit")
            << QList<Lot>{}
            << QList<WantedItem>{storedWanted("W1", "3001", 4, X, 1),
                                 storedWanted("W2", "3001", 4, N, std::numeric_limits<qint64>::min() + 2)}
            << Operation([](ArchiveRepository &r) { return r.updateWanted("W1", -5, N, ""); });
    }

    void refusedPastTheLimit()
    {
        QFETCH(QList<Lot>, lots);
        QFETCH(QList<WantedItem>, wanted);
        QFETCH(Operation, operation);

        // The snapshot is taken after seeding, so the comparisons below measure only what the
        // operation changed.
        seedArchive(*m_fx, lots, wanted);
        const ArchiveSnapshot before = m_fx->rows();
        // failureOf yields the failure's message, or nothing when the future succeeded; the
        // message is printed on a mismatch.
        const std::optional<QString> failure = failureOf(operation(*m_fx->repo));
        QVERIFY2(failure && failure->startsWith(QStringLiteral("Quantity too large")), qPrintable(failure.value_or("none")));
        // Every piece still where it was: no row written, nothing recorded, nobody called.
        QCOMPARE(linesOf(m_fx->rows().lots, lots), linesOf(before.lots, lots));
        QCOMPARE(linesOf(m_fx->rows().wanted, wanted), linesOf(before.wanted, wanted));
        // recordingMismatch returns an empty string when nothing new was recorded since the
        // snapshot.
        QCOMPARE(recordingMismatch(*m_fx, before, RecordedOp()), QString());
        // The archive stays usable: the next operation goes through.
        kelvara::test::await(m_fx->repo->addStock("3005", 1, 1, N, "c"));
        // The count is one, so the refused operation left no record and only this addStock did.
        QCOMPARE(m_fx->recorded(), 1);
    }

    void refusedPastTheTypedLimit_data()
    {
        QTest::addColumn<QList<Lot>>("lots");
        QTest::addColumn<QList<WantedItem>>("wanted");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("refusal");

        const QList<WantedItem> noWanted;
        // L1 holds 999,995 pieces: five more reach 1,000,000, one past the 999,999 the editors
        // take.
        const QList<Lot> almost{storedLot("L1", "a", "3001", 4, N, 999995)};
        // Beside the lot the additions aim at: a lot already past the limit (moves may make one).
        const Lot large = storedLot("L9", "b", "3009", 1, N, 2000000);
        // 999,995 + 9 = 1,000,004, the total the refusal names.
        QTest::newRow("addStock onto a lot")
            << almost << noWanted << Operation([](ArchiveRepository &r) {
                   return r.addStock("3001", 4, 9, N, "a").then([](Lot) {});
               })
            << "lot 3001/4@a 1000004";
        // A new unplaced lot of 1,000,000 is refused by itself; "@-" marks no place.
        QTest::newRow("addStock of a new lot")
            << QList<Lot>{} << noWanted << Operation([](ArchiveRepository &r) {
                   return r.addStock("3002", 1, 1000000, U, unplaced).then([](Lot) {});
               })
            << "lot 3002/1@- 1000000";
        // L9 already holds 2,000,000; one more is still refused, so a lot past the limit takes no
        // further pieces.
        QTest::newRow("addStock onto a lot past the limit")
            << QList<Lot>{large} << noWanted << Operation([](ArchiveRepository &r) {
                   return r.addStock("3009", 1, 1, N, "b").then([](Lot) {});
               })
            << "lot 3009/1@b 2000001";
        QTest::newRow("addStockBatch onto a lot")
            << almost << noWanted
            << Operation([](ArchiveRepository &r) { return r.addStockBatch({{"3002", 1, 1}, {"3001", 4, 5}}, N, "a"); })
            << "lot 3001/4@a 1000000";
        // Neither line passes the limit; together they form one new lot of 1,000,000 at b.
        QTest::newRow("addStockBatch lines adding up")
            << QList<Lot>{} << noWanted
            << Operation([](ArchiveRepository &r) {
                   return r.addStockBatch({{"3001", 4, 600000}, {"3001", 4, 400000}}, N, "b");
               })
            << "lot 3001/4@b 1000000";
        QTest::newRow("importLots onto a lot")
            << almost << noWanted << Operation([](ArchiveRepository &r) {
                   return r.importLots({{"3002", 1, N, "a", "", 1}, {"3001", 4, N, "a", "", 7}});
               })
            << "lot 3001/4@a 1000002";
        // Imports made as ArchiveOp::addStock are checked the same way: 999,995 + 5.
        QTest::newRow("importLots of photos onto a lot")
            << almost << noWanted << Operation([](ArchiveRepository &r) {
                   return r.importLots({{"3001", 4, N, "a", "", 5}}, ArchiveOp::addStock);
               })
            << "lot 3001/4@a 1000000";
        QTest::newRow("importLots rows adding up")
            << QList<Lot>{} << noWanted << Operation([](ArchiveRepository &r) {
                   return r.importLots({{"3001", 4, U, "c", "", 999999}, {"3001", 4, U, "c", "x", 1}});
               })
            << "lot 3001/4@c 1000000";
        QTest::newRow("receiveWanted onto a lot")
            << almost << QList<WantedItem>{storedWanted("W1", "3001", 4, X, 9)}
            << Operation([](ArchiveRepository &r) { return r.receiveWanted({{"W1", {N, 9}}}, "a"); })
            << "lot 3001/4@a 1000004";
        // W1 (condition X) and W2 (N) are both received as N, so they land in one unplaced lot of
        // 600,000 + 400,000.
        QTest::newRow("receiveWanted of two rows into one lot")
            << QList<Lot>{}
            << QList<WantedItem>{storedWanted("W1", "3001", 4, X, 600000), storedWanted("W2", "3001", 4, N, 400000)}
            << Operation([](ArchiveRepository &r) {
                   return r.receiveWanted({{"W1", {N, 600000}}, {"W2", {N, 400000}}}, unplaced);
               })
            << "lot 3001/4@- 1000000";
        // 999,995 + 9 wanted pieces; a wanted row's refusal carries no place part.
        QTest::newRow("addWanted onto a row")
            << QList<Lot>{} << QList<WantedItem>{storedWanted("W1", "3001", 4, X, 999995)}
            << Operation([](ArchiveRepository &r) {
                   return r.addWanted({{"3002", 1, N, "", 1}, {"3001", 4, X, "", 9}});
               })
            << "wanted 3001/4 1000004";
        QTest::newRow("addWanted rows adding up")
            << QList<Lot>{} << QList<WantedItem>{}
            << Operation([](ArchiveRepository &r) {
                   return r.addWanted({{"3001", 4, N, "", 999999}, {"3001", 4, N, "", 1}});
               })
            << "wanted 3001/4 1000000";
    }

    // An addition that would make a lot or a wanted-list row hold more than the editors take
    // refuses, naming that lot or row and its total, and writes nothing.
    void refusedPastTheTypedLimit()
    {
        QFETCH(QList<Lot>, lots);
        QFETCH(QList<WantedItem>, wanted);
        QFETCH(Operation, operation);
        QFETCH(QString, refusal);

        seedArchive(*m_fx, lots, wanted);
        const ArchiveSnapshot before = m_fx->rows();
        // Comparing the text checks which lot or row was named and its total, not only that the
        // call failed.
        QCOMPARE(limitRefusal(operation(*m_fx->repo)), refusal);
        QCOMPARE(linesOf(m_fx->rows().lots, lots), linesOf(before.lots, lots));
        QCOMPARE(linesOf(m_fx->rows().wanted, wanted), linesOf(before.wanted, wanted));
        QCOMPARE(recordingMismatch(*m_fx, before, RecordedOp()), QString());
    }

    // Up to the limit every addition goes through, also beside a lot already past it.
    void addsUpToTheTypedLimit()
    {
        // L1 is five short of the typed limit and L9 is already past it; W1 is nine short, and W2
        // holds four pieces in condition U.
        seedArchive(*m_fx, {storedLot("L1", "a", "3001", 4, N, 999995), storedLot("L9", "b", "3009", 1, N, 2000000)},
                    {storedWanted("W1", "3001", 4, X, 999990), storedWanted("W2", "3001", 4, U, 4)});
        // 999,995 + 2 = 999,997.
        QCOMPARE(limitRefusal(m_fx->repo->addStock("3001", 4, 2, N, "a").then([](Lot) {})), "none");
        // L1 reaches 999,998; the new 3002 lot at b goes through although L9 at b is already past
        // the limit.
        QCOMPARE(limitRefusal(m_fx->repo->importLots({{"3001", 4, N, "a", "", 1}, {"3002", 1, N, "b", "", 5}})), "none");
        // One piece of W2 is received as N at a, bringing L1 to exactly 999,999.
        QCOMPARE(limitRefusal(m_fx->repo->receiveWanted({{"W2", {N, 1}}}, "a")), "none");
        // W1 grows from 999,990 to 999,999.
        QCOMPARE(limitRefusal(m_fx->repo->addWanted({{"3001", 4, X, "", 9}})), "none");
        const ArchiveSnapshot after = m_fx->rows();
        QHash<QString, qint64> quantities;
        // Lots are keyed by part and place, wanted rows by part and condition, so "3001a" is L1
        // and "3001X" is W1.
        for (const Lot &lot : after.lots)
            quantities.insert(lot.partNum + lot.locationId.value_or("-"), lot.quantity);
        for (const WantedItem &item : after.wanted)
            quantities.insert(item.partNum + item.condition, item.quantity);
        // A total of exactly 999,999 is accepted: the limit includes its own value.
        QCOMPARE(quantities.value("3001a"), 999999);
        QCOMPARE(quantities.value("3009b"), 2000000);
        QCOMPARE(quantities.value("3001X"), 999999);
        // Receiving one piece took it off W2, leaving 3 of its 4.
        QCOMPARE(quantities.value("3001U"), 3);
    }

private:
    // Created in init and destroyed in cleanup for each test function.
    std::unique_ptr<RepositoryFixture> m_fx;
};

// The GUI-less main creates a QCoreApplication for the repository's futures to run under.
QTEST_GUILESS_MAIN(TestQuantityLimit)
#include "tst_quantity_limit.moc"

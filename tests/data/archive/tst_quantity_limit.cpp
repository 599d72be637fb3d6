// Every operation that adds pieces to a stored quantity refuses a sum past the 64-bit limit:
// it fails, writes nothing and records nothing, so no pieces vanish at the limit.
#include <limits>

#include <QtTest>

#include "operation_fixtures.h"

using namespace kelvara::archive;
using namespace kelvara::archive::fixtures;
using kelvara::test::failureOf;

namespace {

const qint64 most = std::numeric_limits<qint64>::max();

// Two pieces short of the limit, so that adding 5 passes it.
Lot nearlyFull(const std::optional<QString> &place, const QString &condition = N)
{
    return storedLot("L1", place, "3001", 4, condition, most - 2, "full");
}

} // namespace

class TestQuantityLimit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { m_fx = std::make_unique<RepositoryFixture>(); }
    void cleanup() { m_fx.reset(); }

    void refusedPastTheLimit_data()
    {
        QTest::addColumn<QList<Lot>>("lots");
        QTest::addColumn<QList<WantedItem>>("wanted");
        QTest::addColumn<Operation>("operation");

        const QList<WantedItem> noWanted;
        QTest::newRow("addStock") << QList<Lot>{nearlyFull("a")} << noWanted << Operation([](ArchiveRepository &r) {
            return r.addStock("3001", 4, 5, N, "a").then([](Lot) {});
        });
        QTest::newRow("addStockBatch onto a lot")
            << QList<Lot>{nearlyFull("a")} << noWanted
            << Operation([](ArchiveRepository &r) { return r.addStockBatch({{"3002", 1, 1}, {"3001", 4, 5}}, N, "a"); });
        QTest::newRow("addStockBatch lines adding up")
            << QList<Lot>{} << noWanted
            << Operation([](ArchiveRepository &r) { return r.addStockBatch({{"3001", 4, most}, {"3001", 4, 1}}, N, "b"); });
        QTest::newRow("importLots onto a lot")
            << QList<Lot>{nearlyFull(unplaced)} << noWanted << Operation([](ArchiveRepository &r) {
                   return r.importLots({{"3002", 1, N, "a", "", 1}, {"3001", 4, N, unplaced, "", 5}});
               });
        QTest::newRow("importLots rows adding up")
            << QList<Lot>{} << noWanted << Operation([](ArchiveRepository &r) {
                   return r.importLots({{"3001", 4, U, "c", "", most}, {"3001", 4, U, "c", "x", 1}});
               });
        QTest::newRow("moveLots")
            << QList<Lot>{nearlyFull("a"), storedLot("L2", "b", "3001", 4, N, 5)} << noWanted
            << Operation([](ArchiveRepository &r) { return r.moveLots({"L2"}, "a"); });
        QTest::newRow("placeLots")
            << QList<Lot>{nearlyFull("a"), storedLot("L2", unplaced, "3001", 4, N, 5),
                          storedLot("L3", unplaced, "3002", 1, N, 1)}
            << noWanted << Operation([](ArchiveRepository &r) {
                   return r.placeLots({{"L3", "b"}, {"L2", "a"}});
               });
        QTest::newRow("updateLot merging")
            << QList<Lot>{nearlyFull("a"), storedLot("L2", "a", "3001", 4, U, 1)} << noWanted
            << Operation([](ArchiveRepository &r) { return r.updateLot("L2", 5, N, "a", ""); });
        QTest::newRow("deleteLocation unplacing its lots")
            << QList<Lot>{nearlyFull(unplaced), storedLot("L2", "b", "3001", 4, N, 5)} << noWanted
            << Operation([](ArchiveRepository &r) { return r.deleteLocation("b"); });
        QTest::newRow("receiveWanted")
            << QList<Lot>{nearlyFull("a")} << QList<WantedItem>{storedWanted("W1", "3001", 4, X, 9)}
            << Operation([](ArchiveRepository &r) { return r.receiveWanted({{"W1", {N, 5}}}, "a"); });
        QTest::newRow("addWanted")
            << QList<Lot>{} << QList<WantedItem>{storedWanted("W1", "3001", 4, X, most - 2)}
            << Operation([](ArchiveRepository &r) {
                   return r.addWanted({{"3002", 1, N, "", 1}, {"3001", 4, X, "", 5}});
               });
        QTest::newRow("updateWanted merging")
            << QList<Lot>{}
            << QList<WantedItem>{storedWanted("W1", "3001", 4, X, 1), storedWanted("W2", "3001", 4, N, most - 2)}
            << Operation([](ArchiveRepository &r) { return r.updateWanted("W1", 5, N, ""); });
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

        seedArchive(*m_fx, lots, wanted);
        const ArchiveSnapshot before = m_fx->rows();
        const std::optional<QString> failure = failureOf(operation(*m_fx->repo));
        QVERIFY2(failure && failure->startsWith(QStringLiteral("Quantity too large")), qPrintable(failure.value_or("none")));
        // Every piece still where it was: no row written, nothing recorded, nobody called.
        QCOMPARE(linesOf(m_fx->rows().lots, lots), linesOf(before.lots, lots));
        QCOMPARE(linesOf(m_fx->rows().wanted, wanted), linesOf(before.wanted, wanted));
        QCOMPARE(recordingMismatch(*m_fx, before, RecordedOp()), QString());
        // The archive stays usable: the next operation goes through.
        kelvara::test::await(m_fx->repo->addStock("3005", 1, 1, N, "c"));
        QCOMPARE(m_fx->recorded(), 1);
    }

private:
    std::unique_ptr<RepositoryFixture> m_fx;
};

QTEST_GUILESS_MAIN(TestQuantityLimit)
#include "tst_quantity_limit.moc"

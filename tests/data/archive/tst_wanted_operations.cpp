#include <QtTest>

#include "operation_fixtures.h"

using namespace kelvara::archive;
using namespace kelvara::archive::fixtures;
using kelvara::test::await;
using kelvara::test::failureOf;

using WantedOperation = std::function<QFuture<void>(ArchiveRepository &)>;
using RecordedOp = std::optional<ArchiveOp>;
Q_DECLARE_METATYPE(WantedOperation)
Q_DECLARE_METATYPE(RecordedOp)

namespace {

const QString N = condition::newPart;
const QString U = condition::used;
const QString X = condition::any;
const std::optional<QString> unplaced;

WantedOperation receive(const QMap<QString, WantedReceipt> &receipts, const std::optional<QString> &place)
{
    return [=](ArchiveRepository &r) { return r.receiveWanted(receipts, place); };
}

} // namespace

class TestWantedOperations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { m_fx.open(); }
    void cleanup() { m_fx.close(); }

    // Each case: the entries and lots before, the operation at t2, the entries and lots
    // after (seeded ids by name, made ones as "new"), and the kind recorded, none when
    // nothing is.
    void operations_data()
    {
        QTest::addColumn<QList<WantedItem>>("wanted");
        QTest::addColumn<QList<Lot>>("lots");
        QTest::addColumn<WantedOperation>("operation");
        QTest::addColumn<QStringList>("expectedWanted");
        QTest::addColumn<QStringList>("expectedLots");
        QTest::addColumn<RecordedOp>("recorded");

        const WantedItem anyRed = wantedRow("W1", "3001", 4, 2, X, "red");
        const WantedItem newFour = wantedRow("W1", "3001", 4, 4, N);

        // addWanted
        QTest::newRow("add to an X entry joins note pieces")
            << QList<WantedItem>{anyRed} << QList<Lot>{}
            << WantedOperation([](ArchiveRepository &r) { return r.addWanted({{"3001", 4, X, "red · blue", 3}}); })
            << QStringList{"W1 3001/4/X x5 'red · blue' c1 u2"} << QStringList{} << RecordedOp(ArchiveOp::addWanted);
        QTest::newRow("N and X of one part are two entries")
            << QList<WantedItem>{} << QList<Lot>{}
            << WantedOperation([](ArchiveRepository &r) {
                   return r.addWanted({{"3001", 4, N, "", 1}, {"3001", 4, X, "", 2}});
               })
            << QStringList{"new 3001/4/N x1 '' c2 u2", "new 3001/4/X x2 '' c2 u2"} << QStringList{}
            << RecordedOp(ArchiveOp::addWanted);
        QTest::newRow("rows of one key in one call, empty rows skipped")
            << QList<WantedItem>{anyRed} << QList<Lot>{}
            << WantedOperation([](ArchiveRepository &r) {
                   return r.addWanted({{"3002", 1, X, "a · b", 1}, {"3001", 4, X, "", 0}, {"3002", 1, X, "b · c", 2},
                                       {"3002", 1, X, "", -3}});
               })
            << QStringList{"W1 3001/4/X x2 'red' c1 u1", "new 3002/1/X x3 'a · b · c' c2 u2"} << QStringList{}
            << RecordedOp(ArchiveOp::addWanted);
        QTest::newRow("add of nothing but covered parts")
            << QList<WantedItem>{anyRed} << QList<Lot>{}
            << WantedOperation([](ArchiveRepository &r) {
                   return r.addWanted({{"3001", 4, X, "", 0}, {"3002", 4, X, "", 0}});
               })
            << QStringList{"W1 3001/4/X x2 'red' c1 u1"} << QStringList{} << RecordedOp();

        // updateWanted
        QTest::newRow("edit from X to an existing N merges into it")
            << QList<WantedItem>{anyRed, wantedRow("W2", "3001", 4, 3, N, "red · big")} << QList<Lot>{}
            << WantedOperation([](ArchiveRepository &r) { return r.updateWanted("W1", 6, N, "big · small"); })
            << QStringList{"W2 3001/4/N x9 'red · big · small' c1 u2"} << QStringList{}
            << RecordedOp(ArchiveOp::editWanted);
        QTest::newRow("edit keeping its condition never merges")
            << QList<WantedItem>{anyRed, wantedRow("W2", "3001", 4, 3, N)} << QList<Lot>{}
            << WantedOperation([](ArchiveRepository &r) { return r.updateWanted("W1", 7, X, "red · blue"); })
            << QStringList{"W1 3001/4/X x7 'red · blue' c1 u2", "W2 3001/4/N x3 '' c1 u1"} << QStringList{}
            << RecordedOp(ArchiveOp::editWanted);
        QTest::newRow("edit to a condition of another colour does not merge")
            << QList<WantedItem>{anyRed, wantedRow("W2", "3001", 5, 3, N)} << QList<Lot>{}
            << WantedOperation([](ArchiveRepository &r) { return r.updateWanted("W1", 0, N, ""); })
            << QStringList{"W1 3001/4/N x0 '' c1 u2", "W2 3001/5/N x3 '' c1 u1"} << QStringList{}
            << RecordedOp(ArchiveOp::editWanted);

        // deleteWanted
        QTest::newRow("delete entries, unknown ids ignored")
            << QList<WantedItem>{anyRed, wantedRow("W2", "3001", 4, 3, N)} << QList<Lot>{}
            << WantedOperation([](ArchiveRepository &r) { return r.deleteWanted({"W2", "nope"}); })
            << QStringList{"W1 3001/4/X x2 'red' c1 u1"} << QStringList{} << RecordedOp(ArchiveOp::deleteWanted);
        QTest::newRow("delete with an empty set")
            << QList<WantedItem>{anyRed} << QList<Lot>{}
            << WantedOperation([](ArchiveRepository &r) { return r.deleteWanted({}); })
            << QStringList{"W1 3001/4/X x2 'red' c1 u1"} << QStringList{} << RecordedOp();

        // receiveWanted
        QTest::newRow("receipt in full fills the lot at the place")
            << QList<WantedItem>{newFour}
            << QList<Lot>{lotRow("L1", "3001", 4, 10, N, "a", "box"), lotRow("L2", "3001", 4, 1, N, unplaced)}
            << receive({{"W1", {N, 4}}}, "a") << QStringList{}
            << QStringList{"L1 3001/4/N@a x14 'box' c1 u2", "L2 3001/4/N@- x1 '' c1 u1"}
            << RecordedOp(ArchiveOp::receiveWanted);
        QTest::newRow("part of a receipt leaves the rest wanted")
            << QList<WantedItem>{wantedRow("W1", "3001", 4, 3, N, "n")} << QList<Lot>{}
            << receive({{"W1", {N, 1}}}, "b") << QStringList{"W1 3001/4/N x2 'n' c1 u2"}
            << QStringList{"new 3001/4/N@b x1 '' c2 u2"} << RecordedOp(ArchiveOp::receiveWanted);
        QTest::newRow("N and X entries received as N make one lot")
            << QList<WantedItem>{newFour, wantedRow("W2", "3001", 4, 2, X)}
            << QList<Lot>{lotRow("L1", "3001", 4, 5, N, "b")}
            << receive({{"W1", {N, 4}}, {"W2", {N, 2}}}, "a") << QStringList{}
            << QStringList{"L1 3001/4/N@b x5 '' c1 u1", "new 3001/4/N@a x6 '' c2 u2"}
            << RecordedOp(ArchiveOp::receiveWanted);
        QTest::newRow("receipt without a place fills the unplaced lot")
            << QList<WantedItem>{newFour, wantedRow("W2", "3002", 1, 1, X)}
            << QList<Lot>{lotRow("L1", "3001", 4, 10, N, "a"), lotRow("L2", "3001", 4, 1, N, unplaced, "loose")}
            << receive({{"W1", {N, 4}}, {"W2", {U, 1}}}, unplaced) << QStringList{}
            << QStringList{"L1 3001/4/N@a x10 '' c1 u1", "L2 3001/4/N@- x5 'loose' c1 u2", "new 3002/1/U@- x1 '' c2 u2"}
            << RecordedOp(ArchiveOp::receiveWanted);
        QTest::newRow("used pieces do not join a new lot")
            << QList<WantedItem>{newFour} << QList<Lot>{lotRow("L1", "3001", 4, 10, N, "a")}
            << receive({{"W1", {U, 4}}}, "a") << QStringList{}
            << QStringList{"L1 3001/4/N@a x10 '' c1 u1", "new 3001/4/U@a x4 '' c2 u2"}
            << RecordedOp(ArchiveOp::receiveWanted);
        QTest::newRow("receipt of 0 leaves the entry untouched")
            << QList<WantedItem>{newFour} << QList<Lot>{}
            << receive({{"W1", {N, 0}}, {"nope", {N, 3}}}, "a") << QStringList{"W1 3001/4/N x4 '' c1 u1"}
            << QStringList{} << RecordedOp();
    }

    void operations()
    {
        QFETCH(QList<WantedItem>, wanted);
        QFETCH(QList<Lot>, lots);
        QFETCH(WantedOperation, operation);
        QFETCH(QStringList, expectedWanted);
        QFETCH(QStringList, expectedLots);
        QFETCH(RecordedOp, recorded);

        m_fx.seed(lots, wanted);
        const Rows before = m_fx.rows();
        await(operation(m_fx.repo()));
        const Rows after = m_fx.rows();
        QCOMPARE(describeAll(after.wanted, idsOf(wanted)), sorted(expectedWanted));
        QCOMPARE(describeAll(after.lots, idsOf(lots)), sorted(expectedLots));

        if (!recorded) {
            m_fx.checkNothingRecorded(before);
            return;
        }
        QCOMPARE(m_fx.calls, 1);
        QCOMPARE(m_fx.repo().history().undoList().size(), 1);
        m_fx.checkUndoRedo(before, after, *recorded);
    }

    // A failing operation writes nothing, records nothing and reports its error.
    void failuresLeaveEverythingAsItWas_data()
    {
        QTest::addColumn<WantedOperation>("operation");
        QTest::addColumn<QString>("message");
        QTest::newRow("edit of an unknown entry")
            << WantedOperation([](ArchiveRepository &r) { return r.updateWanted("nope", 1, N, ""); }) << QString();
        QTest::newRow("receipt at an unknown place") << receive({{"W1", {N, 1}}}, "nowhere") << QString();
        QTest::newRow("receipt in condition X")
            << receive({{"W1", {N, 1}}, {"W2", {X, 2}}}, "a") << QStringLiteral("\"N\" or \"U\", not \"X\"");
        QTest::newRow("receipt in an unknown condition")
            << receive({{"W2", {QStringLiteral("?"), 2}}}, unplaced) << QStringLiteral("not \"?\"");
    }

    void failuresLeaveEverythingAsItWas()
    {
        QFETCH(WantedOperation, operation);
        QFETCH(QString, message);
        m_fx.seed({}, {wantedRow("W1", "3001", 4, 3, N), wantedRow("W2", "3002", 1, 2, X)});
        const Rows before = m_fx.rows();
        const std::optional<QString> failure = failureOf(operation(m_fx.repo()));
        QVERIFY(failure.has_value());
        QVERIFY2(failure->contains(message), qPrintable(*failure));
        m_fx.checkNothingRecorded(before);
    }

private:
    ArchiveFixture m_fx;
};

QTEST_GUILESS_MAIN(TestWantedOperations)
#include "tst_wanted_operations.moc"

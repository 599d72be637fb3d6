/*
 * Table-driven Qt tests of the archive repository's wanted-list operations: adding, editing,
 * deleting and receiving wanted entries. Each row of operations_data seeds wanted entries and
 * lots, runs one Operation against the repository, and then compares the rows afterwards, written
 * as text lines. It also checks what was recorded against a snapshot taken before the operation.
 * init builds a fresh RepositoryFixture before each test function and row, and cleanup drops it,
 * so no row sees rows left by another. A second table runs failing operations over a fixed seed
 * and checks the error text and that nothing was recorded.
 */
#include <limits>

#include <QtTest>

#include "operation_fixtures.h"

using namespace kelvara::archive;
using namespace kelvara::archive::fixtures;
using kelvara::test::await;
using kelvara::test::failureOf;

namespace {

// Wraps receiveWanted as an Operation so rows can build receipts inline. The lambda captures the
// receipts and the place by value because it runs later, in operations(), after the data function
// that built it has returned.
Operation receive(const QMap<QString, WantedReceipt> &receipts, const std::optional<QString> &place)
{
    return [=](ArchiveRepository &r) { return r.receiveWanted(receipts, place); };
}

} // namespace

class TestWantedOperations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A new fixture per row keeps seeded rows and recordings from leaking into the next row's
    // comparisons.
    void init() { m_fx = std::make_unique<RepositoryFixture>(); }
    void cleanup() { m_fx.reset(); }

    // Each case: the entries and lots before, the operation, the entries and lots
    // after (seeded ids by name, made ones as "new"), and the kind recorded, none when
    // nothing is.
    void operations_data()
    {
        QTest::addColumn<QList<WantedItem>>("wanted");
        QTest::addColumn<QList<Lot>>("lots");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QStringList>("expectedWanted");
        QTest::addColumn<QStringList>("expectedLots");
        QTest::addColumn<RecordedOp>("recorded");

        // Shared seed: W1 for part 3001, colour 4, condition X, quantity 2, note "red", which many
        // rows expect to read back as "W1 3001/4/X x2 'red' c1 u1" when left alone.
        const WantedItem anyRed = storedWanted("W1", "3001", 4, X, 2, "red");
        const WantedItem newFour = storedWanted("W1", "3001", 4, N, 4);

        // addWanted
        QTest::newRow("add to an X entry joins note pieces")
            << QList<WantedItem>{anyRed} << QList<Lot>{}
            << Operation([](ArchiveRepository &r) { return r.addWanted({{"3001", 4, X, "red · blue", 3}}); })
            << QStringList{"W1 3001/4/X x5 'red · blue' c1 u2"} << QStringList{} << RecordedOp(ArchiveOp::addWanted);
        // Condition is part of the key, so N and X rows of one part and colour make two new
        // entries rather than one.
        QTest::newRow("N and X of one part are two entries")
            << QList<WantedItem>{} << QList<Lot>{}
            << Operation([](ArchiveRepository &r) {
                   return r.addWanted({{"3001", 4, N, "", 1}, {"3001", 4, X, "", 2}});
               })
            << QStringList{"new 3001/4/N x1 '' c2 u2", "new 3001/4/X x2 '' c2 u2"} << QStringList{}
            << RecordedOp(ArchiveOp::addWanted);
        // Worked case: the 3002/1/X rows of 1 and 2 become one new entry x3, and their notes join
        // as "a · b · c" without repeating "b". The rows of 0 and -3 add nothing, and W1 keeps x2
        // and its u1.
        QTest::newRow("rows of one key in one call, empty rows skipped")
            << QList<WantedItem>{anyRed} << QList<Lot>{}
            << Operation([](ArchiveRepository &r) {
                   return r.addWanted({{"3002", 1, X, "a · b", 1}, {"3001", 4, X, "", 0}, {"3002", 1, X, "b · c", 2},
                                       {"3002", 1, X, "", -3}});
               })
            << QStringList{"W1 3001/4/X x2 'red' c1 u1", "new 3002/1/X x3 'a · b · c' c2 u2"} << QStringList{}
            << RecordedOp(ArchiveOp::addWanted);
        // Only zero quantities: no row changes, and the empty RecordedOp() expects no record at
        // all.
        QTest::newRow("add of nothing but covered parts")
            << QList<WantedItem>{anyRed} << QList<Lot>{}
            << Operation([](ArchiveRepository &r) {
                   return r.addWanted({{"3001", 4, X, "", 0}, {"3002", 4, X, "", 0}});
               })
            << QStringList{"W1 3001/4/X x2 'red' c1 u1"} << QStringList{} << RecordedOp();

        // updateWanted
        QTest::newRow("edit from X to an existing N merges into it")
            << QList<WantedItem>{anyRed, storedWanted("W2", "3001", 4, N, 3, "red · big")} << QList<Lot>{}
            << Operation([](ArchiveRepository &r) { return r.updateWanted("W1", 6, N, "big · small"); })
            << QStringList{"W2 3001/4/N x9 'red · big · small' c1 u2"} << QStringList{}
            << RecordedOp(ArchiveOp::editWanted);
        // The row above shows a merge: W1, edited to N x6, joins W2's N x3 as x9 with notes "red ·
        // big · small", and W1 disappears. Here W1 stays X, so it stays separate from W2 even
        // though part and colour match.
        QTest::newRow("edit keeping its condition never merges")
            << QList<WantedItem>{anyRed, storedWanted("W2", "3001", 4, N, 3)} << QList<Lot>{}
            << Operation([](ArchiveRepository &r) { return r.updateWanted("W1", 7, X, "red · blue"); })
            << QStringList{"W1 3001/4/X x7 'red · blue' c1 u2", "W2 3001/4/N x3 '' c1 u1"} << QStringList{}
            << RecordedOp(ArchiveOp::editWanted);
        // W2 has colour 5 against W1's 4, so W1 edited to N does not meet it. A quantity of 0 is
        // kept as x0 rather than removing the entry.
        QTest::newRow("edit to a condition of another colour does not merge")
            << QList<WantedItem>{anyRed, storedWanted("W2", "3001", 5, N, 3)} << QList<Lot>{}
            << Operation([](ArchiveRepository &r) { return r.updateWanted("W1", 0, N, ""); })
            << QStringList{"W1 3001/4/N x0 '' c1 u2", "W2 3001/5/N x3 '' c1 u1"} << QStringList{}
            << RecordedOp(ArchiveOp::editWanted);

        // Additions up to the most the editors take (past it, see tst_quantity_limit); merges and
        // rows beyond it keep 64-bit quantities.
        QTest::newRow("add up to the most an addition makes")
            << QList<WantedItem>{storedWanted("W1", "3001", 4, X, 999990)} << QList<Lot>{}
            << Operation([](ArchiveRepository &r) { return r.addWanted({{"3001", 4, X, "", 9}}); })
            << QStringList{"W1 3001/4/X x999999 '' c1 u2"} << QStringList{} << RecordedOp(ArchiveOp::addWanted);
        // W2 holds max - 5, and W1 edited to N x5 adds exactly 5, so the merged quantity lands on
        // 9223372036854775807 without overflowing.
        QTest::newRow("edit merging up to the 64-bit limit")
            << QList<WantedItem>{anyRed, storedWanted("W2", "3001", 4, N, std::numeric_limits<qint64>::max() - 5)}
            << QList<Lot>{} << Operation([](ArchiveRepository &r) { return r.updateWanted("W1", 5, N, ""); })
            << QStringList{"W2 3001/4/N x9223372036854775807 '' c1 u2"} << QStringList{}
            << RecordedOp(ArchiveOp::editWanted);
        // Quantities past 32 bits: 5000000000 - 999000 leaves 4999001000 wanted, and L1 grows from
        // 999 to 999999.
        QTest::newRow("receipt from a row past 32 bits")
            << QList<WantedItem>{storedWanted("W1", "3001", 4, N, 5000000000)}
            << QList<Lot>{storedLot("L1", "a", "3001", 4, N, 999)} << receive({{"W1", {N, 999000}}}, "a")
            << QStringList{"W1 3001/4/N x4999001000 '' c1 u2"} << QStringList{"L1 3001/4/N@a x999999 '' c1 u2"}
            << RecordedOp(ArchiveOp::receiveWanted);

        // deleteWanted
        QTest::newRow("delete entries, unknown ids ignored")
            << QList<WantedItem>{anyRed, storedWanted("W2", "3001", 4, N, 3)} << QList<Lot>{}
            << Operation([](ArchiveRepository &r) { return r.deleteWanted({"W2", "nope"}); })
            << QStringList{"W1 3001/4/X x2 'red' c1 u1"} << QStringList{} << RecordedOp(ArchiveOp::deleteWanted);
        // An empty id set changes nothing and records nothing, unlike the row above, which records
        // a delete even though one id is unknown.
        QTest::newRow("delete with an empty set")
            << QList<WantedItem>{anyRed} << QList<Lot>{}
            << Operation([](ArchiveRepository &r) { return r.deleteWanted({}); })
            << QStringList{"W1 3001/4/X x2 'red' c1 u1"} << QStringList{} << RecordedOp();

        // receiveWanted
        QTest::newRow("receipt in full fills the lot at the place")
            << QList<WantedItem>{newFour}
            << QList<Lot>{storedLot("L1", "a", "3001", 4, N, 10, "box"), storedLot("L2", unplaced, "3001", 4, N, 1)}
            << receive({{"W1", {N, 4}}}, "a") << QStringList{}
            << QStringList{"L1 3001/4/N@a x14 'box' c1 u2", "L2 3001/4/N@- x1 '' c1 u1"}
            << RecordedOp(ArchiveOp::receiveWanted);
        // Receiving 1 of 3 leaves x2 with its note. There is no lot at "b", so a new lot is made
        // there, and the entry's note is not carried onto it.
        QTest::newRow("part of a receipt leaves the rest wanted")
            << QList<WantedItem>{storedWanted("W1", "3001", 4, N, 3, "n")} << QList<Lot>{}
            << receive({{"W1", {N, 1}}}, "b") << QStringList{"W1 3001/4/N x2 'n' c1 u2"}
            << QStringList{"new 3001/4/N@b x1 '' c2 u2"} << RecordedOp(ArchiveOp::receiveWanted);
        // Both entries are received as N at "a", so 4 + 2 make one new lot x6. L1 is at "b", a
        // different place, and stays untouched.
        QTest::newRow("N and X entries received as N make one lot")
            << QList<WantedItem>{newFour, storedWanted("W2", "3001", 4, X, 2)}
            << QList<Lot>{storedLot("L1", "b", "3001", 4, N, 5)}
            << receive({{"W1", {N, 4}}, {"W2", {N, 2}}}, "a") << QStringList{}
            << QStringList{"L1 3001/4/N@b x5 '' c1 u1", "new 3001/4/N@a x6 '' c2 u2"}
            << RecordedOp(ArchiveOp::receiveWanted);
        // With no place, W1's 4 join the unplaced L2 (1 + 4 = 5, note "loose" kept), not L1 at
        // "a". W2 received as U has no matching lot and makes a new unplaced U lot.
        QTest::newRow("receipt without a place fills the unplaced lot")
            << QList<WantedItem>{newFour, storedWanted("W2", "3002", 1, X, 1)}
            << QList<Lot>{storedLot("L1", "a", "3001", 4, N, 10), storedLot("L2", unplaced, "3001", 4, N, 1, "loose")}
            << receive({{"W1", {N, 4}}, {"W2", {U, 1}}}, unplaced) << QStringList{}
            << QStringList{"L1 3001/4/N@a x10 '' c1 u1", "L2 3001/4/N@- x5 'loose' c1 u2", "new 3002/1/U@- x1 '' c2 u2"}
            << RecordedOp(ArchiveOp::receiveWanted);
        // A U receipt does not match the N lot L1 at the same place, so it starts its own lot.
        QTest::newRow("used pieces do not join a new lot")
            << QList<WantedItem>{newFour} << QList<Lot>{storedLot("L1", "a", "3001", 4, N, 10)}
            << receive({{"W1", {U, 4}}}, "a") << QStringList{}
            << QStringList{"L1 3001/4/N@a x10 '' c1 u1", "new 3001/4/U@a x4 '' c2 u2"}
            << RecordedOp(ArchiveOp::receiveWanted);
        // A zero quantity and an unknown id leave everything as seeded, and no record is expected.
        QTest::newRow("receipt of 0 leaves the entry untouched")
            << QList<WantedItem>{newFour} << QList<Lot>{}
            << receive({{"W1", {N, 0}}, {"nope", {N, 3}}}, "a") << QStringList{"W1 3001/4/N x4 '' c1 u1"}
            << QStringList{} << RecordedOp();
    }

    // Runs each row in a fixed order: seed, snapshot, awaited operation, snapshot, comparisons.
    void operations()
    {
        QFETCH(QList<WantedItem>, wanted);
        QFETCH(QList<Lot>, lots);
        QFETCH(Operation, operation);
        QFETCH(QStringList, expectedWanted);
        QFETCH(QStringList, expectedLots);
        QFETCH(RecordedOp, recorded);

        // The snapshot is taken after seeding so recordingMismatch judges only what the operation
        // itself recorded.
        seedArchive(*m_fx, lots, wanted);
        const ArchiveSnapshot before = m_fx->rows();
        await(operation(*m_fx->repo));
        const ArchiveSnapshot after = m_fx->rows();
        // The seeded list is passed so seeded rows print by their ids and made rows as "new".
        // Expected lines are sorted, so row order in the table does not matter.
        QCOMPARE(linesOf(after.wanted, wanted), sorted(expectedWanted));
        QCOMPARE(linesOf(after.lots, lots), sorted(expectedLots));
        QCOMPARE(recordingMismatch(*m_fx, before, recorded), QString());
    }

    // A failing operation writes nothing, records nothing and reports its error.
    void failuresLeaveEverythingAsItWas_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("message");
        QTest::newRow("edit of an unknown entry")
            << Operation([](ArchiveRepository &r) { return r.updateWanted("nope", 1, N, ""); }) << QString();
        // An empty message only asks that the operation fail; any error text is accepted.
        QTest::newRow("receipt at an unknown place") << receive({{"W1", {N, 1}}}, "nowhere") << QString();
        // W1's line is valid, but W2's X is not. The whole receipt must fail with nothing
        // recorded, so the valid line is not applied on its own.
        QTest::newRow("receipt in condition X")
            << receive({{"W1", {N, 1}}, {"W2", {X, 2}}}, "a") << QStringLiteral("\"N\" or \"U\", not \"X\"");
        QTest::newRow("receipt in an unknown condition")
            << receive({{"W2", {QStringLiteral("?"), 2}}}, unplaced) << QStringLiteral("not \"?\"");
    }

    void failuresLeaveEverythingAsItWas()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, message);
        // Fixed seed for every failure row: W1 3001/4/N x3 and W2 3002/1/X x2, which the receipts
        // above refer to.
        seedArchive(*m_fx, {}, {storedWanted("W1", "3001", 4, N, 3), storedWanted("W2", "3002", 1, X, 2)});
        const ArchiveSnapshot before = m_fx->rows();
        const std::optional<QString> failure = failureOf(operation(*m_fx->repo));
        // The operation must fail; a success would leave failure empty.
        QVERIFY(failure.has_value());
        QVERIFY2(failure->contains(message), qPrintable(*failure));
        QCOMPARE(recordingMismatch(*m_fx, before, RecordedOp()), QString());
    }

private:
    // Owned per row; init and cleanup bound its life.
    std::unique_ptr<RepositoryFixture> m_fx;
};

QTEST_GUILESS_MAIN(TestWantedOperations)
#include "tst_wanted_operations.moc"

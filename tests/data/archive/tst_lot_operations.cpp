/*
 * Data-driven tests of the lot operations of ArchiveRepository: addStock, importLots,
 * addStockBatch, moveLots, placeLots, updateLot and deleteLots. Before each test row, init builds
 * a fresh RepositoryFixture, and cleanup drops it afterwards. Each operations row seeds lots, runs
 * an Operation (a callable on the repository that is awaited), then compares the stored rows,
 * rendered by linesOf, with the expected lines and uses recordingMismatch to check that the
 * expected ArchiveOp kind was recorded, or none. In expected lines, untouched seeded lots show "c1
 * u1", changed lots show "u2" and lots made by the operation show "c2". Further tests check that
 * placeLots keeps every piece under circular moves, and that failing operations leave the archive
 * as it was.
 */
#include <limits>

#include <QtTest>

#include "operation_fixtures.h"

using namespace kelvara::archive;
using namespace kelvara::archive::fixtures;
using kelvara::test::await;
using kelvara::test::failureOf;

namespace {

// Wraps addStock as an Operation and drops the Lot it yields through then, so the wrapper's result
// carries no value.
Operation addStock(const QString &part, int color, qint64 quantity, const QString &condition,
                   const std::optional<QString> &place)
{
    return [=](ArchiveRepository &r) { return r.addStock(part, color, quantity, condition, place).then([](Lot) {}); };
}

LotImportRow importRow(const QString &part, int color, const QString &condition, const std::optional<QString> &place,
                       const QString &notes, qint64 quantity)
{
    return {part, color, condition, place, notes, quantity};
}

// The marker shows in expected lines as "[text color]" with the colour in decimal, so 0xff0000
// appears as 16711680.
Lot withMarker(Lot l, const QString &text, qint64 color)
{
    l.markerText = text;
    l.markerColor = color;
    return l;
}

using Placements = QMap<QString, QString>;

} // namespace

// QTest::addColumn needs the map type registered with the meta-type system before it can be used
// as a column.
Q_DECLARE_METATYPE(Placements)

class TestLotOperations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls init before every data row, so each case starts from an empty fixture.
    void init() { m_fx = std::make_unique<RepositoryFixture>(); }
    void cleanup() { m_fx.reset(); }

    // Each case: the lots before, the operation, the lots after (seeded ids by name,
    // ids made by the operation as "new"), and the kind recorded, none when nothing is.
    void operations_data()
    {
        QTest::addColumn<QList<Lot>>("seed");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<RecordedOp>("recorded");

        // The same lot L1 of 3 pieces with notes "box", either unplaced or at place a; rows reuse
        // these as seeds.
        const Lot loose = storedLot("L1", unplaced, "3001", 4, N, 3, "box");
        const Lot atA = storedLot("L1", "a", "3001", 4, N, 3, "box");

        // addStock
        QTest::newRow("addStock joins the unplaced lot, notes untouched")
            << QList<Lot>{loose} << addStock("3001", 4, 5, N, unplaced)
            << QStringList{"L1 3001/4/N@- x8 'box' c1 u2"} << RecordedOp(ArchiveOp::addStock);
        // With no lot at a, a new one is made with empty notes while the unplaced lot is left
        // untouched.
        QTest::newRow("addStock to a place leaves the unplaced lot alone")
            << QList<Lot>{loose} << addStock("3001", 4, 5, N, "a")
            << QStringList{"L1 3001/4/N@- x3 'box' c1 u1", "new 3001/4/N@a x5 '' c2 u2"}
            << RecordedOp(ArchiveOp::addStock);
        QTest::newRow("addStock joins the lot at its place only")
            << QList<Lot>{atA, storedLot("L2", "b", "3001", 4, N, 1)} << addStock("3001", 4, 5, N, "b")
            << QStringList{"L1 3001/4/N@a x3 'box' c1 u1", "L2 3001/4/N@b x6 '' c1 u2"}
            << RecordedOp(ArchiveOp::addStock);
        // Condition is part of the lot's key, so U pieces do not join the N lot at the same place.
        QTest::newRow("addStock in another condition makes its own lot")
            << QList<Lot>{atA} << addStock("3001", 4, 2, U, "a")
            << QStringList{"L1 3001/4/N@a x3 'box' c1 u1", "new 3001/4/U@a x2 '' c2 u2"}
            << RecordedOp(ArchiveOp::addStock);

        // importLots
        QTest::newRow("import of 0 and -2 pieces changes nothing")
            << QList<Lot>{atA}
            << Operation([](ArchiveRepository &r) {
                   return r.importLots({importRow("3001", 4, N, "a", "x", 0), importRow("3002", 1, N, {}, "", -2)});
               })
            << QStringList{"L1 3001/4/N@a x3 'box' c1 u1"} << RecordedOp();
        // Rows of the same key are summed to 2 + 3 = 5, and equal notes appear once.
        QTest::newRow("import rows of one key with equal notes")
            << QList<Lot>{}
            << Operation([](ArchiveRepository &r) {
                   return r.importLots({importRow("3001", 4, N, "a", "box", 2), importRow("3001", 4, N, "a", "box", 3)});
               })
            << QStringList{"new 3001/4/N@a x5 'box' c2 u2"} << RecordedOp(ArchiveOp::importLots);
        // Different notes are joined with " · " in row order.
        QTest::newRow("import rows of one key with different notes")
            << QList<Lot>{}
            << Operation([](ArchiveRepository &r) {
                   return r.importLots({importRow("3001", 4, N, "a", "box", 2), importRow("3001", 4, N, "a", "bag", 3)});
               })
            << QStringList{"new 3001/4/N@a x5 'box · bag' c2 u2"} << RecordedOp(ArchiveOp::importLots);
        // Stored notes "a · b" get the row's "a" appended as a whole text, giving "a · b · a"; the
        // unplaced row joins L2 (1 + 2 = 3, notes "b"); the row for b finds no lot and makes one
        // of 4.
        QTest::newRow("import joins whole note texts of stored lots")
            << QList<Lot>{storedLot("L1", "a", "3001", 4, N, 1, "a · b"), storedLot("L2", unplaced, "3001", 4, N, 1)}
            << Operation([](ArchiveRepository &r) {
                   return r.importLots({importRow("3001", 4, N, "a", "a", 1), importRow("3001", 4, N, {}, "b", 2),
                                        importRow("3001", 4, N, "b", "", 4)});
               })
            << QStringList{"L1 3001/4/N@a x2 'a · b · a' c1 u2", "L2 3001/4/N@- x3 'b' c1 u2",
                           "new 3001/4/N@b x4 '' c2 u2"}
            << RecordedOp(ArchiveOp::importLots);
        // The second argument sets the kind that is recorded; the 0 row is skipped, 3 + 2 = 5, and
        // the empty row note leaves "box", the marker and the creation mark as they were.
        QTest::newRow("import keeps markers and creation time, skips the empty row")
            << QList<Lot>{withMarker(atA, "A1", 0xff0000)}
            << Operation([](ArchiveRepository &r) {
                   return r.importLots({importRow("3001", 4, N, "a", "", 0), importRow("3001", 4, N, "a", "", 2)},
                                       ArchiveOp::addStock);
               })
            << QStringList{"L1 3001/4/N@a x5 'box' [A1 16711680] c1 u2"} << RecordedOp(ArchiveOp::addStock);

        // addStockBatch
        QTest::newRow("part-out sums lines and skips empty ones")
            << QList<Lot>{}
            << Operation([](ArchiveRepository &r) {
                   return r.addStockBatch({{"3001", 4, 2}, {"3001", 4, 3}, {"3002", 1, 0}}, N, "a");
               })
            << QStringList{"new 3001/4/N@a x5 '' c2 u2"} << RecordedOp(ArchiveOp::partOut);
        QTest::newRow("part-out in used stays apart from new lots")
            << QList<Lot>{atA}
            << Operation([](ArchiveRepository &r) { return r.addStockBatch({{"3001", 4, 2}}, U, "a"); })
            << QStringList{"L1 3001/4/N@a x3 'box' c1 u1", "new 3001/4/U@a x2 '' c2 u2"}
            << RecordedOp(ArchiveOp::partOut);
        // The target is the unplaced pool, so the line for 3001 joins loose L1 (3 + 2 = 5), not L2
        // at a, and 3003 gets a new unplaced lot.
        QTest::newRow("part-out joins unplaced lots, not placed ones")
            << QList<Lot>{loose, storedLot("L2", "a", "3001", 4, N, 7)}
            << Operation([](ArchiveRepository &r) {
                   return r.addStockBatch({{"3001", 4, 2}, {"3003", 4, 1}}, N, unplaced);
               })
            << QStringList{"L1 3001/4/N@- x5 'box' c1 u2", "L2 3001/4/N@a x7 '' c1 u1", "new 3003/4/N@- x1 '' c2 u2"}
            << RecordedOp(ArchiveOp::partOut);
        // Only a line below one piece is given, so nothing changes and nothing is recorded.
        QTest::newRow("part-out of nothing but empty lines")
            << QList<Lot>{atA}
            << Operation([](ArchiveRepository &r) { return r.addStockBatch({{"3001", 4, -1}}, N, "a"); })
            << QStringList{"L1 3001/4/N@a x3 'box' c1 u1"} << RecordedOp();

        // moveLots and placeLots
        QTest::newRow("move two equal lots into a place without one")
            << QList<Lot>{atA, storedLot("L2", "b", "3001", 4, N, 4, "bag")}
            << Operation([](ArchiveRepository &r) { return r.moveLots({"L1", "L2"}, "c"); })
            << QStringList{"L1 3001/4/N@c x7 'box · bag' c1 u2"} << RecordedOp(ArchiveOp::moveLots);
        // L2 merges into L1 at a (3 + 4 = 7). L1 keeps its own id and notes, and since L1 had no
        // marker, L2's marker "B" is not carried over. L3, in condition U, moves alone.
        QTest::newRow("move onto an equal lot: the survivor keeps its own markers")
            << QList<Lot>{atA, withMarker(storedLot("L2", "b", "3001", 4, N, 4, "box"), "B", 1),
                          storedLot("L3", "b", "3001", 4, U, 1)}
            << Operation([](ArchiveRepository &r) { return r.moveLots({"L2", "L3"}, "a"); })
            << QStringList{"L1 3001/4/N@a x7 'box' c1 u2", "L3 3001/4/U@a x1 '' c1 u2"}
            << RecordedOp(ArchiveOp::moveLots);
        // L2 joins the unplaced L1 (3 + 4 = 7) and L3 stays at c untouched.
        QTest::newRow("move into the unplaced pool joins the unplaced lot")
            << QList<Lot>{loose, storedLot("L2", "b", "3001", 4, N, 4), storedLot("L3", "c", "3001", 4, N, 1)}
            << Operation([](ArchiveRepository &r) { return r.moveLots({"L2"}, unplaced); })
            << QStringList{"L1 3001/4/N@- x7 'box' c1 u2", "L3 3001/4/N@c x1 '' c1 u1"}
            << RecordedOp(ArchiveOp::moveLots);
        // Nothing moves, so no update mark and no record.
        QTest::newRow("move of a lot to its own place changes nothing")
            << QList<Lot>{atA} << Operation([](ArchiveRepository &r) { return r.moveLots({"L1"}, "a"); })
            << QStringList{"L1 3001/4/N@a x3 'box' c1 u1"} << RecordedOp();
        QTest::newRow("move of unplaced lots to no place changes nothing")
            << QList<Lot>{loose, storedLot("L2", unplaced, "3002", 1, N, 2)}
            << Operation([](ArchiveRepository &r) { return r.moveLots({"L1", "L2"}, unplaced); })
            << QStringList{"L1 3001/4/N@- x3 'box' c1 u1", "L2 3002/1/N@- x2 '' c1 u1"} << RecordedOp();
        // Only the lot that comes changes; the one already there keeps its identity.
        QTest::newRow("move of a lot there and an equal one: the one there takes it in")
            << QList<Lot>{storedLot("L2", "b", "3001", 4, N, 4, "bag"), atA, storedLot("L3", "a", "3002", 1, N, 2)}
            << Operation([](ArchiveRepository &r) { return r.moveLots({"L2", "L1", "L3"}, "a"); })
            << QStringList{"L1 3001/4/N@a x7 'box · bag' c1 u2", "L3 3002/1/N@a x2 '' c1 u1"}
            << RecordedOp(ArchiveOp::moveLots);
        // Unknown ids are ignored; with nothing moved, nothing is recorded.
        QTest::newRow("move of unknown ids")
            << QList<Lot>{atA} << Operation([](ArchiveRepository &r) { return r.moveLots({"nope"}, "b"); })
            << QStringList{"L1 3001/4/N@a x3 'box' c1 u1"} << RecordedOp();
        // L1 (3, unplaced) and L2 (4, at b) both go to c and join L4 there: 6 + 3 + 4 = 13, notes
        // "top · box". L3 goes to a, and the unknown "nope" is ignored.
        QTest::newRow("place lots in several places, merging per place")
            << QList<Lot>{loose, storedLot("L2", "b", "3001", 4, N, 4), storedLot("L3", unplaced, "3002", 1, N, 2),
                          storedLot("L4", "c", "3001", 4, N, 6, "top")}
            << Operation([](ArchiveRepository &r) {
                   return r.placeLots({{"L1", "c"}, {"L2", "c"}, {"L3", "a"}, {"nope", "a"}});
               })
            << QStringList{"L3 3002/1/N@a x2 '' c1 u2", "L4 3001/4/N@c x13 'top · box' c1 u2"}
            << RecordedOp(ArchiveOp::moveLots);
        // L1 is already at a and L2 is not in the map, so nothing changes.
        QTest::newRow("place a lot at its own place changes nothing")
            << QList<Lot>{atA, loose.copyWith([](Lot &l) { l.id = "L2"; })}
            << Operation([](ArchiveRepository &r) { return r.placeLots({{"L1", "a"}}); })
            << QStringList{"L1 3001/4/N@a x3 'box' c1 u1", "L2 3001/4/N@- x3 'box' c1 u1"} << RecordedOp();
        // L2 joins L1 at a (3 + 3 = 6); their equal notes "box" are kept once.
        QTest::newRow("place a lot at its own place and an equal one there")
            << QList<Lot>{atA, loose.copyWith([](Lot &l) { l.id = "L2"; })}
            << Operation([](ArchiveRepository &r) { return r.placeLots({{"L1", "a"}, {"L2", "a"}}); })
            << QStringList{"L1 3001/4/N@a x6 'box' c1 u2"} << RecordedOp(ArchiveOp::moveLots);
        QTest::newRow("place lots with an empty map")
            << QList<Lot>{atA} << Operation([](ArchiveRepository &r) { return r.placeLots({}); })
            << QStringList{"L1 3001/4/N@a x3 'box' c1 u1"} << RecordedOp();

        // updateLot
        QTest::newRow("edit to a condition the place holds merges into that lot")
            << QList<Lot>{atA, storedLot("L2", "a", "3001", 4, U, 2, "old")}
            << Operation([](ArchiveRepository &r) { return r.updateLot("L1", 5, U, "a", "worn"); })
            << QStringList{"L2 3001/4/U@a x7 'old · worn' c1 u2"} << RecordedOp(ArchiveOp::editLot);
        // L2 edited to 2 unplaced pieces joins L1 (3 + 2 = 5), and the equal notes stay "box".
        QTest::newRow("edit to the unplaced pool merges with the unplaced lot")
            << QList<Lot>{loose, storedLot("L2", "b", "3001", 4, N, 2, "box")}
            << Operation([](ArchiveRepository &r) { return r.updateLot("L2", 2, N, {}, "box"); })
            << QStringList{"L1 3001/4/N@- x5 'box' c1 u2"} << RecordedOp(ArchiveOp::editLot);
        // An edit to 0 pieces keeps the lot and its marker instead of deleting it.
        QTest::newRow("edit to 0 pieces keeps a lot of 0")
            << QList<Lot>{withMarker(atA, "M", 7)}
            << Operation([](ArchiveRepository &r) { return r.updateLot("L1", 0, N, "a", "empty"); })
            << QStringList{"L1 3001/4/N@a x0 'empty' [M 7] c1 u2"} << RecordedOp(ArchiveOp::editLot);
        // At b the only lot is in condition U, so L1 arrives without merging.
        QTest::newRow("edit moving a lot to a place without an equal lot")
            << QList<Lot>{atA, storedLot("L2", "b", "3001", 4, U, 2)}
            << Operation([](ArchiveRepository &r) { return r.updateLot("L1", 3, N, "b", "box"); })
            << QStringList{"L1 3001/4/N@b x3 'box' c1 u2", "L2 3001/4/U@b x2 '' c1 u1"}
            << RecordedOp(ArchiveOp::editLot);

        // Additions up to the most the editors take (past it, see tst_quantity_limit).
        QTest::newRow("addStock up to the most an addition makes")
            << QList<Lot>{storedLot("L1", "a", "3001", 4, N, 999990)} << addStock("3001", 4, 9, N, "a")
            << QStringList{"L1 3001/4/N@a x999999 '' c1 u2"} << RecordedOp(ArchiveOp::addStock);
        QTest::newRow("import rows adding up to the most an addition makes")
            << QList<Lot>{}
            << Operation([](ArchiveRepository &r) {
                   // 500000 + 499999 = 999999 in one new lot.
                   return r.importLots({importRow("3001", 4, N, "a", "", 500000), importRow("3001", 4, N, "a", "", 499999)});
               })
            << QStringList{"new 3001/4/N@a x999999 '' c2 u2"} << RecordedOp(ArchiveOp::importLots);
        QTest::newRow("part-out lines adding up to the most an addition makes")
            << QList<Lot>{storedLot("L1", "a", "3001", 4, N, 999000)}
            << Operation([](ArchiveRepository &r) {
                   // 999000 + 500 + 499 = 999999 on L1, while the 3002 line alone makes a new lot
                   // of 999999.
                   return r.addStockBatch({{"3001", 4, 500}, {"3001", 4, 499}, {"3002", 1, 999999}}, N, "a");
               })
            << QStringList{"L1 3001/4/N@a x999999 '' c1 u2", "new 3002/1/N@a x999999 '' c2 u2"}
            << RecordedOp(ArchiveOp::partOut);

        // 64-bit quantities: moves and edits keep them, up to the limit itself (past it, see
        // tst_quantity_limit).
        const qint64 most = std::numeric_limits<qint64>::max();
        QTest::newRow("move merges 64-bit lots up to the limit")
            << QList<Lot>{storedLot("L1", "a", "3001", 4, N, most / 2), storedLot("L2", "b", "3001", 4, N, most / 2 + 1),
                          storedLot("L3", "b", "3002", 4, N, 4000000000)}
            << Operation([](ArchiveRepository &r) { return r.moveLots({"L2", "L3"}, "a"); })
            << QStringList{"L1 3001/4/N@a x9223372036854775807 '' c1 u2", "L3 3002/4/N@a x4000000000 '' c1 u2"}
            << RecordedOp(ArchiveOp::moveLots);
        QTest::newRow("edit stores a 64-bit quantity")
            << QList<Lot>{atA} << Operation([](ArchiveRepository &r) { return r.updateLot("L1", 5000000000, N, "a", "box"); })
            << QStringList{"L1 3001/4/N@a x5000000000 'box' c1 u2"} << RecordedOp(ArchiveOp::editLot);

        // deleteLots
        QTest::newRow("delete lots, unknown ids ignored")
            << QList<Lot>{atA, storedLot("L2", "b", "3001", 4, U, 2), loose.copyWith([](Lot &l) { l.id = "L3"; })}
            << Operation([](ArchiveRepository &r) { return r.deleteLots({"L1", "L3", "nope"}); })
            << QStringList{"L2 3001/4/U@b x2 '' c1 u1"} << RecordedOp(ArchiveOp::deleteLots);
        QTest::newRow("delete one lot")
            << QList<Lot>{atA} << Operation([](ArchiveRepository &r) { return r.deleteLot("L1"); })
            << QStringList{} << RecordedOp(ArchiveOp::deleteLots);
        // An empty set deletes nothing and records nothing.
        QTest::newRow("delete with an empty set")
            << QList<Lot>{atA} << Operation([](ArchiveRepository &r) { return r.deleteLots({}); })
            << QStringList{"L1 3001/4/N@a x3 'box' c1 u1"} << RecordedOp();
        QTest::newRow("delete of an id that names no lot")
            << QList<Lot>{atA} << Operation([](ArchiveRepository &r) { return r.deleteLot("nope"); })
            << QStringList{"L1 3001/4/N@a x3 'box' c1 u1"} << RecordedOp();
    }

    void operations()
    {
        QFETCH(QList<Lot>, seed);
        QFETCH(Operation, operation);
        QFETCH(QStringList, expected);
        QFETCH(RecordedOp, recorded);

        // The snapshot is taken before the operation runs so that recordingMismatch can compare
        // what the operation recorded.
        seedArchive(*m_fx, seed);
        const ArchiveSnapshot before = m_fx->rows();
        await(operation(*m_fx->repo));
        // linesOf takes the seed to name seeded lots by id and the rest "new"; both sides are
        // sorted, so the order of rows does not matter.
        QCOMPARE(linesOf(m_fx->rows().lots, seed), sorted(expected));
        // An empty string means the recorded operation matched the expectation.
        QCOMPARE(recordingMismatch(*m_fx, before, recorded), QString());
    }

    // Lots whose targets are each other's places: every piece ends at the target of its lot
    // (or stays where it was when its lot is not in the map), one lot per part, colour and
    // condition at each place.
    void placeLotsKeepsEveryPiece_data()
    {
        QTest::addColumn<QList<Lot>>("seed");
        QTest::addColumn<Placements>("placements");

        QTest::newRow("two lots trade places")
            << QList<Lot>{storedLot("L1", "a", "3001", 4, N, 5), storedLot("L2", "b", "3001", 4, N, 3)}
            << Placements{{"L1", "b"}, {"L2", "a"}};
        QTest::newRow("trade listed the other way round")
            << QList<Lot>{storedLot("L2", "a", "3001", 4, N, 5), storedLot("L1", "b", "3001", 4, N, 3)}
            << Placements{{"L1", "a"}, {"L2", "b"}};
        QTest::newRow("chain")
            << QList<Lot>{storedLot("L1", "a", "3001", 4, N, 5), storedLot("L2", "b", "3001", 4, N, 3)}
            << Placements{{"L1", "b"}, {"L2", "c"}};
        QTest::newRow("chain ending on an equal lot that stays")
            << QList<Lot>{storedLot("L1", "a", "3001", 4, N, 5), storedLot("L2", "b", "3001", 4, N, 3),
                          storedLot("L3", "c", "3001", 4, N, 2)}
            << Placements{{"L1", "b"}, {"L2", "c"}};
        QTest::newRow("ring of three")
            << QList<Lot>{storedLot("L1", "a", "3001", 4, N, 1), storedLot("L2", "b", "3001", 4, N, 2),
                          storedLot("L3", "c", "3001", 4, N, 4)}
            << Placements{{"L1", "b"}, {"L2", "c"}, {"L3", "a"}};
        // L0 and L2 both end at a (7 + 3 = 10); L1 joins L3 at b only by place, since L3 is in
        // condition U and stays a separate lot.
        QTest::newRow("trade while unplaced pieces join one side")
            << QList<Lot>{storedLot("L0", unplaced, "3001", 4, N, 7), storedLot("L1", "a", "3001", 4, N, 5),
                          storedLot("L2", "b", "3001", 4, N, 3), storedLot("L3", "b", "3001", 4, U, 1)}
            << Placements{{"L0", "a"}, {"L1", "b"}, {"L2", "a"}, {"L3", "b"}};
        QTest::newRow("a lot sent to its own place while an equal lot joins it")
            << QList<Lot>{storedLot("L1", "a", "3001", 4, N, 5), storedLot("L2", unplaced, "3001", 4, N, 3)}
            << Placements{{"L1", "a"}, {"L2", "a"}};
        QTest::newRow("the joining lot listed first")
            << QList<Lot>{storedLot("L2", "a", "3001", 4, N, 5), storedLot("L1", unplaced, "3001", 4, N, 3)}
            << Placements{{"L1", "a"}, {"L2", "a"}};
        // L1 moves to b, where L2, also sent to b, stays, so b ends with one lot of 5 + 3 = 8.
        QTest::newRow("a lot sent to its own place while its twin there leaves")
            << QList<Lot>{storedLot("L1", "a", "3001", 4, N, 5), storedLot("L2", "b", "3001", 4, N, 3)}
            << Placements{{"L1", "b"}, {"L2", "b"}};
        QTest::newRow("two colours cross")
            << QList<Lot>{storedLot("L1", "a", "3001", 4, N, 5), storedLot("L2", "b", "3001", 1, N, 3),
                          storedLot("L3", "b", "3001", 4, N, 2), storedLot("L4", "a", "3001", 1, N, 6)}
            << Placements{{"L1", "b"}, {"L2", "a"}, {"L3", "a"}, {"L4", "c"}};
    }

    void placeLotsKeepsEveryPiece()
    {
        QFETCH(QList<Lot>, seed);
        QFETCH(Placements, placements);
        // Keys a lot by part, colour, condition and place, with "-" for unplaced.
        const auto pieceAt = [](const Lot &l, const std::optional<QString> &place) {
            return QStringLiteral("%1/%2/%3@%4").arg(l.partNum).arg(l.colorId).arg(l.condition, place.value_or("-"));
        };
        // The expected pieces per key are summed from the seed: each lot is taken at its mapped
        // place, or at its own place when it is not in the map.
        QHash<QString, qint64> expected;
        for (const Lot &l : seed)
            expected[pieceAt(l, placements.contains(l.id) ? placements.value(l.id) : l.locationId)] += l.quantity;

        seedArchive(*m_fx, seed);
        const ArchiveSnapshot before = m_fx->rows();
        await(m_fx->repo->placeLots(placements));

        QHash<QString, qint64> actual;
        for (const Lot &l : m_fx->rows().lots) {
            const QString key = pieceAt(l, l.locationId);
            // Finding a second stored lot with the same key fails the row, so every place holds
            // one lot per part, colour and condition.
            QVERIFY2(!actual.contains(key), qPrintable("two lots of " + key));
            actual[key] += l.quantity;
        }
        QCOMPARE(actual, expected);
        // Every row in the table moves at least one lot, so each expects a moveLots record.
        QCOMPARE(recordingMismatch(*m_fx, before, ArchiveOp::moveLots), QString());
    }

    void moveWithinTheSameSecondRecordsNothing()
    {
        seedArchive(*m_fx, {storedLot("L1", "a", "3001", 4, N, 3)});
        const ArchiveSnapshot before = m_fx->rows();
        // Setting the clock to the seeding time puts the move in the same second as the seed; no
        // record is expected.
        m_fx->time = seededAt;
        await(m_fx->repo->moveLots({"L1"}, "a"));
        QCOMPARE(recordingMismatch(*m_fx, before, RecordedOp()), QString());
    }

    void addStockReturnsTheLotAsWritten()
    {
        seedArchive(*m_fx, {});
        const Lot added = await(m_fx->repo->addStock("3001", 4, 2, N, "a"));
        // The second addition finds the lot made by the first, so it keeps the same id and grows
        // to 2 + 5 = 7.
        const Lot grown = await(m_fx->repo->addStock("3001", 4, 5, N, "a"));
        QCOMPARE(grown.id, added.id);
        QCOMPARE(grown.quantity, 7);
        // The returned Lot equals the row as stored.
        QCOMPARE(m_fx->rows().lots, QList<Lot>{grown});
        QCOMPARE(m_fx->recorded(), 2);
    }

    // A failing operation writes nothing, records nothing and reports its error.
    void failuresLeaveEverythingAsItWas_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("edit of an unknown lot")
            << Operation([](ArchiveRepository &r) { return r.updateLot("nope", 1, N, "a", ""); });
        QTest::newRow("stock for an unknown place") << addStock("3001", 4, 1, N, "nowhere");
        // The first row is valid but the second names an unknown place, so the whole import fails
        // and the first row is not written either.
        QTest::newRow("import with one row for an unknown place")
            << Operation([](ArchiveRepository &r) {
                   return r.importLots({importRow("3001", 4, N, "a", "", 1), importRow("3002", 4, N, "nowhere", "", 1)});
               });
        QTest::newRow("move to an unknown place")
            << Operation([](ArchiveRepository &r) { return r.moveLots({"L1"}, "nowhere"); });
        QTest::newRow("part-out to an unknown place")
            << Operation([](ArchiveRepository &r) { return r.addStockBatch({{"3001", 4, 1}}, N, "nowhere"); });
        // Adding takes at least one piece, as the other additions skip lines below one: a negative
        // number would take pieces away, or make a lot of fewer than none, and 0 changes nothing.
        QTest::newRow("stock of -3 onto a lot") << addStock("3001", 4, -3, N, "a");
        QTest::newRow("stock of -3 as a new lot") << addStock("3002", 4, -3, N, "b");
        QTest::newRow("stock of 0 onto a lot") << addStock("3001", 4, 0, N, "a");
        QTest::newRow("stock of 0 as a new lot") << addStock("3002", 4, 0, N, unplaced);
        // Even the smallest 64-bit number is refused rather than taken away from the lot.
        QTest::newRow("stock of the smallest 64-bit number onto a lot")
            << addStock("3001", 4, std::numeric_limits<qint64>::min(), N, "a");
        QTest::newRow("stock of one more than the smallest 64-bit number as a new lot")
            << addStock("3002", 4, std::numeric_limits<qint64>::min() + 1, U, unplaced);
    }

    void failuresLeaveEverythingAsItWas()
    {
        QFETCH(Operation, operation);
        // Every row seeds only L1 at a, so "a" is a known place and "b", "nowhere" and "nope" are
        // not.
        seedArchive(*m_fx, {storedLot("L1", "a", "3001", 4, N, 3)});
        const ArchiveSnapshot before = m_fx->rows();
        // failureOf yields a value only when the operation reports an error.
        QVERIFY(failureOf(operation(*m_fx->repo)).has_value());
        // Comparing with an empty RecordedOp checks that nothing was recorded.
        QCOMPARE(recordingMismatch(*m_fx, before, RecordedOp()), QString());
    }

private:
    // Held by pointer so that init and cleanup can rebuild it for each row.
    std::unique_ptr<RepositoryFixture> m_fx;
};

// Creates a non-GUI application object for the test run.
QTEST_GUILESS_MAIN(TestLotOperations)
#include "tst_lot_operations.moc"

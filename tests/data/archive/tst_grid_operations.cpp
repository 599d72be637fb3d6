/*
 * Tests the grid-editing operations of ArchiveRepository against a seeded RepositoryFixture:
 * setting, clearing and filling grids, placing one place, and splitting and merging places. Each
 * test seeds locations and lots, takes a row snapshot, then awaits the future the operation
 * returns. It then compares the rows with what is expected. Finally undoRedoMismatch checks that
 * undoing and redoing the editGrid step move between the snapshots. Rejected or empty operations
 * must leave rows, history and the fixture's call count untouched, which expectNothingChanged
 * asserts. The expected sort orders of grid children follow row * 1000 + column: A1 is 0, B1 is
 * 1000, C10 is 2009.
 */
#include <functional>

#include <QtTest>

#include "data/archive/archive_repository.h"
#include "repository_fixture.h"
#include "support/test_support.h"

using namespace kelvara::archive;
using namespace kelvara::archive::fixtures;
using kelvara::test::await;
using kelvara::test::failureOf;

// Needed so a QList<GridPosition> can be a QTest data column.
Q_DECLARE_METATYPE(QList<kelvara::archive::GridPosition>)

namespace {

using Operation = std::function<QFuture<void>(ArchiveRepository &)>;

// A cabinet with a 3 x 4 grid: k1 on A1, k2 on A2 holding a bag g in its own 2 x 2 grid,
// k3 on B1, and a loose drawer without a cell sorted 7. Each of k1, k2, k3 holds two
// pieces of one lot, noted a, b and c; g holds a lot of its own.
QList<Location> cabinet()
{
    // The cabinet's children carry sort orders matching their cells (k1 at 0, k2 at 1, k3 at
    // 1000). The bag g at (1,1) in k2's own grid has 1001. loose has no cell and sorts 7.
    Location cab = withGrid(storedPlace("cab", std::nullopt, LocationKind::cabinet), 3, 4);
    Location k2 = withGrid(inCell(storedPlace("k2", "cab", LocationKind::drawer, 1), 0, 1), 2, 2);
    return {
        cab,
        inCell(storedPlace("k1", "cab", LocationKind::drawer, 0), 0, 0),
        k2,
        inCell(storedPlace("g", "k2", LocationKind::bag, 1001), 1, 1),
        inCell(storedPlace("k3", "cab", LocationKind::drawer, 1000), 1, 0),
        storedPlace("loose", "cab", LocationKind::drawer, 7),
    };
}

QList<Lot> cabinetLots()
{
    // l1 to l3 share their part fields, so merging their drawers folds them into one lot: 2 + 2 +
    // 2 gives 6, and the trailing texts join as "a · b · c".
    return {
        storedLot("l1", "k1", "3001", 4, "N", 2, "a"),
        storedLot("l2", "k2", "3001", 4, "N", 2, "b"),
        storedLot("l3", "k3", "3001", 4, "N", 2, "c"),
        storedLot("lg", "g", "3002", 1, "U", 5),
    };
}

// "code:sortOrder" of every child of the place, in sort order.
QStringList codesUnder(RepositoryFixture &f, const QString &parentId)
{
    QStringList codes;
    for (const Location &l : f.childrenOf(parentId))
        codes.append(QStringLiteral("%1:%2").arg(l.code).arg(l.sortOrder));
    return codes;
}

// Besides equal rows, nothing may be recorded in history and the fixture's call counter must still
// be 0.
void expectNothingChanged(RepositoryFixture &f, const ArchiveSnapshot &before)
{
    const ArchiveSnapshot now = f.rows();
    QVERIFY(now.locations == before.locations);
    QVERIFY(now.lots == before.lots);
    QCOMPARE(f.recorded(), 0);
    QCOMPARE(f.calls, 0);
}

} // namespace

class TestGridOperations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Any positive size is accepted, even 1 x 1 while k2 sits in column 1. A zero or negative
    // dimension must fail and change nothing.
    void setGrid_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("4 x 6") << 4 << 6 << true;
        QTest::newRow("smaller than the children need") << 1 << 1 << true;
        QTest::newRow("no rows") << 0 << 3 << false;
        QTest::newRow("no columns") << 3 << 0 << false;
        QTest::newRow("negative") << -2 << -2 << false;
    }

    void setGrid()
    {
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(bool, accepted);
        RepositoryFixture f;
        f.seed(cabinet());
        const ArchiveSnapshot before = f.rows();

        // failureOf yields an empty optional when the operation succeeds.
        const auto failure = failureOf(f.repo->setGrid("cab", rows, cols));

        if (!accepted) {
            QVERIFY(failure);
            expectNothingChanged(f, before);
            return;
        }
        QCOMPARE(failure, std::nullopt);
        const Location cab = *f.place("cab");
        QCOMPARE(cab.gridRows, rows);
        QCOMPARE(cab.gridCols, cols);
        QCOMPARE(cab.updatedAt, operationAt);
        // Only the cabinet changed: its children keep their cells even outside the grid.
        QCOMPARE(f.repo->history().nextUndo()->locations.size(), 1);
        const QString m = f.undoRedoMismatch(ArchiveOp::editGrid, before);
        QVERIFY2(m.isEmpty(), qPrintable(m));
    }

    // These finish without their outcome being checked; only the absence of any write is asserted.
    // The last row targets the real cabinet, but with an empty cell list.
    void unknownPlaceChangesNothing_data()
    {
        QTest::addColumn<Operation>("operation");

        QTest::newRow("setGrid") << Operation([](ArchiveRepository &r) { return r.setGrid("gone", 2, 2); });
        QTest::newRow("clearGrid") << Operation([](ArchiveRepository &r) { return r.clearGrid("gone"); });
        QTest::newRow("placeInGrid") << Operation(
            [](ArchiveRepository &r) { return r.placeInGrid("gone", GridCell{0, 0, 1, 1}); });
        QTest::newRow("placeInGrid without a cell") << Operation(
            [](ArchiveRepository &r) { return r.placeInGrid("gone", std::nullopt); });
        QTest::newRow("addGridCells with no cells") << Operation(
            [](ArchiveRepository &r) { return r.addGridCells("cab", {}, LocationKind::drawer); });
    }

    void unknownPlaceChangesNothing()
    {
        QFETCH(Operation, operation);
        RepositoryFixture f;
        f.seed(cabinet(), cabinetLots());
        const ArchiveSnapshot before = f.rows();

        await(operation(*f.repo));

        expectNothingChanged(f, before);
    }

    // Every row must report a failure. g and deep both lie below k2, one of the places being
    // merged, so neither can receive the merge.
    void failuresWriteNothing_data()
    {
        QTest::addColumn<Operation>("operation");

        QTest::newRow("split an unknown place") << Operation([](ArchiveRepository &r) { return r.splitLocation("gone"); });
        QTest::newRow("cells in an unknown grid") << Operation([](ArchiveRepository &r) {
            return r.addGridCells("gone", {{0, 0}, {0, 1}}, LocationKind::drawer);
        });
        QTest::newRow("merge into an unknown place") << Operation([](ArchiveRepository &r) {
            return r.mergeLocations("gone", {"k1", "k2"}, GridCell{0, 0, 1, 2});
        });
        QTest::newRow("merge into a child of a merged place") << Operation([](ArchiveRepository &r) {
            return r.mergeLocations("g", {"k1", "k2", "g"}, GridCell{0, 0, 1, 2});
        });
        QTest::newRow("merge into a grandchild of a merged place") << Operation([](ArchiveRepository &r) {
            return r.mergeLocations("deep", {"k2"}, GridCell{0, 0, 1, 2});
        });
    }

    void failuresWriteNothing()
    {
        QFETCH(Operation, operation);
        RepositoryFixture f;
        // "deep" is a bag inside g, added only for the grandchild case.
        f.seed(cabinet() << storedPlace("deep", "g", LocationKind::bag), cabinetLots());
        const ArchiveSnapshot before = f.rows();

        QVERIFY(failureOf(operation(*f.repo)));

        expectNothingChanged(f, before);
    }

    // Clearing removes the cabinet's grid size and the cells of its direct children. It keeps
    // every sort order and timestamp, since the expected rows start from the old ones unchanged.
    void clearGridKeepsSortOrdersAndTimes()
    {
        RepositoryFixture f;
        f.seed(cabinet());
        const ArchiveSnapshot before = f.rows();

        await(f.repo->clearGrid("cab"));

        for (const Location &was : before.locations) {
            Location expected = was;
            if (was.id == "cab")
                expected.gridRows = expected.gridCols = std::nullopt;
            if (was.parentId == "cab")
                expected.cellRow = expected.cellCol = expected.cellRowSpan = expected.cellColSpan = std::nullopt;
            QCOMPARE(*f.place(was.id), expected);
        }
        QVERIFY(f.place("g")->cellRow); // a cell in another grid stays
        const QString m = f.undoRedoMismatch(ArchiveOp::editGrid, before);
        QVERIFY2(m.isEmpty(), qPrintable(m));
    }

    // Each position becomes a new child. The output is listed in sort order, not input order: row
    // 701 is given first, yet AA3 (26002) comes before ZZ1 (701000).
    void addGridCells_data()
    {
        QTest::addColumn<QList<GridPosition>>("cells");
        QTest::addColumn<QStringList>("made"); // code:sortOrder, in sort order

        QTest::newRow("A1, A2, B1") << QList<GridPosition>{{0, 0}, {0, 1}, {1, 0}}
                                    << QStringList{"A1:0", "A2:1", "B1:1000"};
        QTest::newRow("rows beyond Z") << QList<GridPosition>{{701, 0}, {26, 2}}
                                       << QStringList{"AA3:26002", "ZZ1:701000"};
        QTest::newRow("tenth column") << QList<GridPosition>{{2, 9}} << QStringList{"C10:2009"};
    }

    void addGridCells()
    {
        QFETCH(QList<GridPosition>, cells);
        QFETCH(QStringList, made);
        RepositoryFixture f;
        // 800 x 10 is large enough to hold row 701 and column 9.
        Location box = withGrid(storedPlace("box", std::nullopt, LocationKind::box), 800, 10);
        f.seed({box});
        const ArchiveSnapshot before = f.rows();

        await(f.repo->addGridCells("box", cells, LocationKind::compartment));

        QCOMPARE(codesUnder(f, "box"), made);
        for (const Location &l : f.childrenOf("box")) {
            QCOMPARE(l.name, l.code);
            QCOMPARE(l.kind, LocationKind::compartment);
            QCOMPARE(gridCellCode(*l.cellRow, *l.cellCol), l.code);
            QCOMPARE(l.cellRowSpan, 1);
            QCOMPARE(l.cellColSpan, 1);
            QCOMPARE(l.createdAt, operationAt);
        }
        // One history entry covers the whole batch of new cells.
        QCOMPARE(f.recorded(), 1);
        const QString m = f.undoRedoMismatch(ArchiveOp::editGrid, before);
        QVERIFY2(m.isEmpty(), qPrintable(m));
    }

    // The sort order follows the new cell: (2,5) gives 2005 and (0,0) gives 0. Taking the place
    // out of the grid clears its cell but keeps k3's 1000.
    void placeInGrid_data()
    {
        QTest::addColumn<std::optional<GridCell>>("cell");
        QTest::addColumn<int>("sortOrder");

        QTest::newRow("row 2, column 5, 1 x 2") << std::optional(GridCell{2, 5, 1, 2}) << 2005;
        QTest::newRow("whole grid") << std::optional(GridCell{0, 0, 3, 4}) << 0;
        QTest::newRow("out of the grid keeps the sort order") << std::optional<GridCell>() << 1000;
    }

    void placeInGrid()
    {
        QFETCH(std::optional<GridCell>, cell);
        QFETCH(int, sortOrder);
        RepositoryFixture f;
        f.seed(cabinet());
        const ArchiveSnapshot before = f.rows();

        await(f.repo->placeInGrid("k3", cell));

        // The expectation starts from k3's row before the call, so any other field that changes
        // fails the comparison.
        Location expected = *std::find_if(before.locations.begin(), before.locations.end(),
                                          [](const Location &l) { return l.id == "k3"; });
        expected.cellRow = cell ? std::optional(cell->row) : std::nullopt;
        expected.cellCol = cell ? std::optional(cell->col) : std::nullopt;
        expected.cellRowSpan = cell ? std::optional(cell->rowSpan) : std::nullopt;
        expected.cellColSpan = cell ? std::optional(cell->colSpan) : std::nullopt;
        expected.sortOrder = sortOrder;
        expected.updatedAt = operationAt;
        QCOMPARE(*f.place("k3"), expected);
        const QString m = f.undoRedoMismatch(ArchiveOp::editGrid, before);
        QVERIFY2(m.isEmpty(), qPrintable(m));
    }

    // big shrinks to 1 x 1 at its origin, and new 1 x 1 compartments fill the rest of its old
    // rectangle. A1 over 2 x 3 leaves 6 - 1 = 5 new cells. A span of 0 reads as 1, so (2,0) over 1
    // x 2 adds only C2. Spans are clipped to the 3 x 4 grid, so (2,2) adds only C4. A place
    // already 1 x 1, or with no full cell, is left as it is.
    void splitLocation_data()
    {
        QTest::addColumn<std::optional<int>>("row");
        QTest::addColumn<std::optional<int>>("col");
        QTest::addColumn<std::optional<int>>("rowSpan");
        QTest::addColumn<std::optional<int>>("colSpan");
        QTest::addColumn<QStringList>("made"); // the new siblings, code:sortOrder in sort order

        const std::optional<int> no;
        QTest::newRow("A1 over 2 x 3") << std::optional(0) << std::optional(0) << std::optional(2) << std::optional(3)
                                       << QStringList{"A2:1", "A3:2", "B1:1000", "B2:1001", "B3:1002"};
        QTest::newRow("B3 over 2 x 2") << std::optional(1) << std::optional(2) << std::optional(2) << std::optional(2)
                                       << QStringList{"B4:1003", "C3:2002", "C4:2003"};
        QTest::newRow("one column over 3 rows") << std::optional(0) << std::optional(3) << std::optional(3)
                                                << std::optional(1) << QStringList{"B4:1003", "C4:2003"};
        QTest::newRow("a damaged row span counts as 1")
            << std::optional(2) << std::optional(0) << std::optional(0) << std::optional(2) << QStringList{"C2:2001"};
        QTest::newRow("a span past the parent's grid is clipped")
            << std::optional(2) << std::optional(2) << std::optional(1000000) << std::optional(1000000)
            << QStringList{"C4:2003"};
        QTest::newRow("1 x 1") << std::optional(1) << std::optional(1) << std::optional(1) << std::optional(1)
                               << QStringList();
        QTest::newRow("spans missing") << std::optional(1) << std::optional(1) << no << no << QStringList();
        QTest::newRow("no cell") << no << no << std::optional(2) << std::optional(2) << QStringList();
        QTest::newRow("a row but no column") << std::optional(1) << no << std::optional(2) << std::optional(2)
                                             << QStringList();
    }

    void splitLocation()
    {
        QFETCH(std::optional<int>, row);
        QFETCH(std::optional<int>, col);
        QFETCH(std::optional<int>, rowSpan);
        QFETCH(std::optional<int>, colSpan);
        QFETCH(QStringList, made);
        RepositoryFixture f;
        Location big = storedPlace("big", "box", LocationKind::compartment, 42);
        big.name = "Big";
        big.notes = "kept";
        big.cellRow = row;
        big.cellCol = col;
        big.cellRowSpan = rowSpan;
        big.cellColSpan = colSpan;
        Location box = withGrid(storedPlace("box", std::nullopt, LocationKind::box), 3, 4);
        // big holds a bag and a lot, both of which must stay with big after the split.
        f.seed({box, big, storedPlace("inside", "big", LocationKind::bag)}, {storedLot("l", "big", "3001", 4, "N", 1)});
        const ArchiveSnapshot before = f.rows();

        await(f.repo->splitLocation("big"));

        if (made.isEmpty()) {
            expectNothingChanged(f, before);
            return;
        }
        const Location shrunk = *f.place("big");
        // Spans become 1 even in the damaged-span row, where big stored a row span of 0.
        QCOMPARE(shrunk, big.copyWith([](Location &l) {
            l.cellRowSpan = l.cellColSpan = 1;
            l.updatedAt = operationAt;
        }));
        QStringList siblings = codesUnder(f, "box");
        // big keeps its own code and its sort order of 42, so it is taken out before the new
        // siblings are compared.
        QVERIFY(siblings.removeOne("BIG:42"));
        QCOMPARE(siblings, made);
        for (const Location &l : f.childrenOf("box")) {
            if (l.id == "big")
                continue;
            QCOMPARE(l.kind, LocationKind::compartment);
            QCOMPARE(l.name, l.code);
            QCOMPARE(gridCellOf(l), std::optional(GridCell{*l.cellRow, *l.cellCol, 1, 1}));
        }
        QCOMPARE(f.childrenOf("big").size(), 1);
        QCOMPARE(f.lotsDescribed(), QStringList{"3001/4/N@big=1"});
        const QString m = f.undoRedoMismatch(ArchiveOp::editGrid, before);
        QVERIFY2(m.isEmpty(), qPrintable(m));
    }

    // The target takes the given cell and the sort order of its origin, while the other listed
    // places are removed. Their matching lots join the target's, with the target's own text first:
    // merging into k3 gives "c · a · b". The target need not be listed. Merging only k2 simply
    // enlarges it to 2 x 3 from (0,1), keeping sort order 1.
    void mergeLocations_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<GridCell>("cell");
        QTest::addColumn<int>("sortOrder");
        QTest::addColumn<QStringList>("placesLeft");
        QTest::addColumn<QStringList>("lots");

        QTest::newRow("three places of two pieces into the first")
            << "k1" << QStringList{"k1", "k2", "k3"} << GridCell{0, 0, 2, 2} << 0 << QStringList{"cab", "g", "k1", "loose"}
            << QStringList{"3001/4/N@k1=6 a · b · c", "3002/1/U@g=5"};
        QTest::newRow("into the last, target not listed")
            << "k3" << QStringList{"k1", "k2"} << GridCell{0, 0, 2, 2} << 0 << QStringList{"cab", "g", "k3", "loose"}
            << QStringList{"3001/4/N@k3=6 c · a · b", "3002/1/U@g=5"};
        QTest::newRow("only the target enlarges it")
            << "k2" << QStringList{"k2"} << GridCell{0, 1, 2, 3} << 1 << QStringList{"cab", "g", "k1", "k2", "k3", "loose"}
            << QStringList{"3001/4/N@k1=2 a", "3001/4/N@k2=2 b", "3001/4/N@k3=2 c", "3002/1/U@g=5"};
    }

    void mergeLocations()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, ids);
        QFETCH(GridCell, cell);
        QFETCH(int, sortOrder);
        QFETCH(QStringList, placesLeft);
        QFETCH(QStringList, lots);
        RepositoryFixture f;
        f.seed(cabinet(), cabinetLots());
        const ArchiveSnapshot before = f.rows();

        await(f.repo->mergeLocations(target, ids, cell));

        QCOMPARE(f.placeIds(), placesLeft);
        QCOMPARE(f.lotsDescribed(), lots);
        const Location merged = *f.place(target);
        QCOMPARE(gridCellOf(merged), cell);
        QCOMPARE(merged.sortOrder, sortOrder);
        QCOMPARE(merged.name, QStringLiteral("Place ") + target);
        QCOMPARE(merged.updatedAt, operationAt);
        // The bag of a merged drawer moves to the target and leaves the grid it sat in.
        const Location bag = *f.place("g");
        QCOMPARE(bag.parentId, ids.contains("k2") && target != "k2" ? target : QStringLiteral("k2"));
        QCOMPARE(bag.cellRow.has_value(), target == "k2");
        // The bag's sort order stays 1001 whether it moves or not.
        QCOMPARE(bag.sortOrder, 1001);
        const QString m = f.undoRedoMismatch(ArchiveOp::editGrid, before);
        QVERIFY2(m.isEmpty(), qPrintable(m));
    }

    // A split followed by a merge over the same 2 x 2 area must restore big with only its update
    // time changed and the lots exactly as they were.
    void splitThenMergeGivesThePlaceBack()
    {
        RepositoryFixture f;
        Location box = withGrid(storedPlace("box", std::nullopt, LocationKind::box), 2, 2);
        const Location big = inCell(storedPlace("big", "box", LocationKind::compartment), 0, 0, 2, 2);
        f.seed({box, big}, {storedLot("l", "big", "3001", 4, "N", 3, "x")});
        const ArchiveSnapshot original = f.rows();

        await(f.repo->splitLocation("big"));
        QStringList parts;
        for (const Location &l : f.childrenOf("box"))
            parts.append(l.id);
        // The parts list includes big itself along with the three cells the split created.
        await(f.repo->mergeLocations("big", parts, GridCell{0, 0, 2, 2}));

        ArchiveSnapshot merged = f.rows();
        QCOMPARE(merged.locations.size(), 2);
        QCOMPARE(merged.locations[0], big.copyWith([](Location &l) { l.updatedAt = operationAt; }));
        QVERIFY(merged.lots == original.lots);
        // Two undoable steps, undone one after the other.
        QCOMPARE(await(f.repo->undo()), ArchiveOp::editGrid);
        QCOMPARE(f.childrenOf("box").size(), 4);
        QCOMPARE(await(f.repo->undo()), ArchiveOp::editGrid);
        QVERIFY(f.rows().locations == original.locations);
    }

    // Merging four fresh cells into the first keeps A1:0. Splitting that place again recreates
    // cells at the same positions with the same codes, and the first keeps its id.
    void mergeThenSplitGivesTheCellsBack()
    {
        RepositoryFixture f;
        Location box = withGrid(storedPlace("box", std::nullopt, LocationKind::box), 2, 2);
        f.seed({box});
        await(f.repo->addGridCells("box", {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, LocationKind::compartment));
        const QList<Location> cells = f.childrenOf("box");
        const ArchiveSnapshot before = f.rows();
        QStringList ids;
        for (const Location &l : cells)
            ids.append(l.id);

        await(f.repo->mergeLocations(ids[0], ids, GridCell{0, 0, 2, 2}));
        QCOMPARE(codesUnder(f, "box"), QStringList{"A1:0"});
        const ArchiveSnapshot merged = f.rows();
        await(f.repo->splitLocation(ids[0]));

        const QList<Location> again = f.childrenOf("box");
        QCOMPARE(codesUnder(f, "box"), QStringList({"A1:0", "A2:1", "B1:1000", "B2:1001"}));
        for (qsizetype i = 0; i < again.size(); ++i)
            QCOMPARE(gridCellOf(again[i]), gridCellOf(cells[i]));
        QCOMPARE(again[0].id, ids[0]);
        // Undoing the split gives back the merged cell, and undoing the merge the four cells.
        const QString m = f.undoRedoMismatch(ArchiveOp::editGrid, merged);
        QVERIFY2(m.isEmpty(), qPrintable(m));
        // After the check the split is in place again, so these two undos revert the split and
        // then the merge.
        await(f.repo->undo());
        await(f.repo->undo());
        QVERIFY(f.rows().locations == before.locations);
    }
};

// Runs with a core application object but no GUI.
QTEST_GUILESS_MAIN(TestGridOperations)
#include "tst_grid_operations.moc"

/*
 * Tests the pure grid geometry helpers and the GridOccupancy model. The helpers cover reading a
 * place's cell from its optional fields, spreadsheet-style cell codes and rectangle arithmetic.
 * GridOccupancy is built once from a grid size and a list of child locations, then queried through
 * ownerAt, cellOf, freeCells, minSize, isFree and analyze. Small helpers build children with
 * chosen cell fields and a shared 4 x 4 layout with one 2 x 2 child, so most cases read against
 * the same picture. Each data-driven slot fetches its columns by name and type from the matching
 * _data table, so the two must stay in step.
 */
#include <QElapsedTimer>
#include <QtTest>

#include "data/archive/grid_geometry.h"
#include "place_fixtures.h"

using namespace kelvara::archive;

namespace kelvara::archive {

// Readable failure messages for rectangles.
char *toString(const GridCell &c)
{
    // Defined in the type's namespace so QCOMPARE finds it by argument-dependent lookup when it
    // prints two unequal GridCell values.
    return QTest::toString(QStringLiteral("(row %1, col %2, %3 x %4)").arg(c.row).arg(c.col).arg(c.rowSpan).arg(c.colSpan));
}

} // namespace kelvara::archive

namespace {

// Builds a location with the given id and sets all four cell fields exactly as passed; spans left
// empty let the tests reach the "missing span" defaults.
Location child(const QString &id, std::optional<int> row, std::optional<int> col, std::optional<int> rowSpan = {},
               std::optional<int> colSpan = {})
{
    Location l = fixtures::place(id, QStringLiteral("box"));
    l.cellRow = row;
    l.cellCol = col;
    l.cellRowSpan = rowSpan;
    l.cellColSpan = colSpan;
    return l;
}

// Spans default to 1, so cell(r, c) is a single square.
GridCell cell(int row, int col, int rowSpan = 1, int colSpan = 1)
{
    return {row, col, rowSpan, colSpan};
}

// Free cells as "row,col" texts, to compare a whole list in one line.
QStringList positions(const QList<GridPosition> &cells)
{
    QStringList texts;
    for (const GridPosition &p : cells)
        texts.append(QStringLiteral("%1,%2").arg(p.row).arg(p.col));
    return texts;
}

// A 4 x 4 grid with one child "m" at row 1, col 1 spanning 2 x 2.
GridOccupancy middleSquare()
{
    // "m" covers rows 1 to 2 and columns 1 to 2, which leaves 16 - 4 = 12 cells free.
    return GridOccupancy(4, 4, {child(QStringLiteral("m"), 1, 1, 2, 2)});
}

} // namespace

class TestGridGeometry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A location counts as placed only when both row and column are set; a missing span, or one
    // below 1 such as 0 or -5, reads as 1. The GridCell{} in unplaced rows is never compared.
    void gridCellOf_data()
    {
        QTest::addColumn<std::optional<int>>("row");
        QTest::addColumn<std::optional<int>>("col");
        QTest::addColumn<std::optional<int>>("rowSpan");
        QTest::addColumn<std::optional<int>>("colSpan");
        QTest::addColumn<bool>("inGrid");
        QTest::addColumn<GridCell>("expected");
        const std::optional<int> none;
        QTest::newRow("no spans count as 1") << std::optional(2) << std::optional(1) << none << none << true
                                             << cell(2, 1);
        QTest::newRow("spans") << std::optional(0) << std::optional(3) << std::optional(2) << std::optional(4)
                               << true << cell(0, 3, 2, 4);
        QTest::newRow("damaged spans count as 1") << std::optional(1) << std::optional(1) << std::optional(0)
                                                  << std::optional(-5) << true << cell(1, 1);
        QTest::newRow("no row") << none << std::optional(1) << none << none << false << GridCell{};
        QTest::newRow("no column") << std::optional(1) << none << std::optional(2) << none << false << GridCell{};
    }

    void gridCellOf()
    {
        QFETCH(std::optional<int>, row);
        QFETCH(std::optional<int>, col);
        QFETCH(std::optional<int>, rowSpan);
        QFETCH(std::optional<int>, colSpan);
        QFETCH(bool, inGrid);
        QFETCH(GridCell, expected);
        // Qualified because, inside this class, the bare name would find the slot of the same
        // name.
        const std::optional<GridCell> got = kelvara::archive::gridCellOf(child(QStringLiteral("a"), row, col, rowSpan, colSpan));
        QCOMPARE(got.has_value(), inGrid);
        if (inGrid)
            QCOMPARE(*got, expected);
    }

    // Row labels count in letters with no zero digit: 0 to 25 give A to Z, 26 starts AA, 52 is BA,
    // 701 is ZZ and 702 is AAA. Columns are numbered from 1, so column 9 prints as 10.
    void cellCode_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("code");
        QTest::newRow("first") << 0 << 0 << "A" << "A1";
        QTest::newRow("Z") << 25 << 0 << "Z" << "Z1";
        QTest::newRow("AA") << 26 << 2 << "AA" << "AA3";
        QTest::newRow("AB") << 27 << 0 << "AB" << "AB1";
        QTest::newRow("AZ") << 51 << 0 << "AZ" << "AZ1";
        QTest::newRow("BA") << 52 << 0 << "BA" << "BA1";
        QTest::newRow("ZZ") << 701 << 0 << "ZZ" << "ZZ1";
        QTest::newRow("AAA") << 702 << 0 << "AAA" << "AAA1";
        QTest::newRow("two-digit column") << 1 << 9 << "B" << "B10";
    }

    void cellCode()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, label);
        QFETCH(QString, code);
        QCOMPARE(gridRowLabel(row), label);
        QCOMPARE(gridCellCode(row, col), code);
    }

    // The result is the bounding rectangle of two corners in either order: {3,1} and {1,4} span
    // rows 1 to 3 and columns 1 to 4, giving (1, 1, 3 x 4). One point alone gives a 1 x 1 cell.
    void rectBetweenIgnoresOrder()
    {
        QCOMPARE(gridRectBetween({3, 1}, {1, 4}), cell(1, 1, 3, 4));
        QCOMPARE(gridRectBetween({1, 4}, {3, 1}), cell(1, 1, 3, 4));
        QCOMPARE(gridRectBetween({2, 2}, {2, 2}), cell(2, 2));
    }

    // Inner must lie wholly within outer, edges included. In "past bottom", outer covers rows 0 to
    // 1 but inner reaches row 2.
    void contains_data()
    {
        QTest::addColumn<GridCell>("outer");
        QTest::addColumn<GridCell>("inner");
        QTest::addColumn<bool>("contains");
        QTest::newRow("itself") << cell(1, 1, 2, 2) << cell(1, 1, 2, 2) << true;
        QTest::newRow("inside") << cell(0, 0, 4, 4) << cell(1, 2, 2, 2) << true;
        QTest::newRow("past bottom") << cell(0, 0, 2, 4) << cell(1, 0, 2, 1) << false;
        QTest::newRow("past right") << cell(0, 0, 4, 2) << cell(0, 1, 1, 2) << false;
        QTest::newRow("above") << cell(1, 0, 2, 2) << cell(0, 0) << false;
        QTest::newRow("left of") << cell(0, 1, 2, 2) << cell(0, 0) << false;
    }

    void contains()
    {
        QFETCH(GridCell, outer);
        QFETCH(GridCell, inner);
        QFETCH(bool, contains);
        QCOMPARE(gridContains(outer, inner), contains);
    }

    // Free cells come row by row, left to right. minSize stays 1 x 1 even with no children.
    void emptyGrid()
    {
        const GridOccupancy grid(2, 3, {});
        QCOMPARE(positions(grid.freeCells()), (QStringList{"0,0", "0,1", "0,2", "1,0", "1,1", "1,2"}));
        QCOMPARE(grid.minSize(), (GridSize{1, 1}));
        QVERIFY(grid.cells().isEmpty());
    }

    // Selection classes against "m": equal to one child's rectangle gives none; wholly covering
    // children and reaching beyond them gives merge; cutting through a child gives invalid;
    // touching no child gives create. Parts of a selection outside the grid neither invalidate it
    // nor prevent a create.
    void analyze_data()
    {
        QTest::addColumn<GridCell>("selection");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<GridSelectionKind>("kind");
        QTest::newRow("exactly the child") << cell(1, 1, 2, 2) << QStringList{"m"} << GridSelectionKind::none;
        QTest::newRow("whole grid") << cell(0, 0, 4, 4) << QStringList{"m"} << GridSelectionKind::merge;
        QTest::newRow("cuts the child") << cell(1, 0, 1, 2) << QStringList{"m"} << GridSelectionKind::invalid;
        QTest::newRow("free row") << cell(0, 0, 1, 4) << QStringList{} << GridSelectionKind::create;
        QTest::newRow("reaching outside the grid") << cell(1, 1, 9, 9) << QStringList{"m"}
                                                   << GridSelectionKind::merge;
        QTest::newRow("wholly outside") << cell(7, 7, 2, 2) << QStringList{} << GridSelectionKind::create;
    }

    void analyze()
    {
        QFETCH(GridCell, selection);
        QFETCH(QStringList, ids);
        QFETCH(GridSelectionKind, kind);
        // A fresh grid for each row, so rows cannot affect one another.
        const GridSelection result = middleSquare().analyze(selection);
        QCOMPARE(result.ids, ids);
        QCOMPARE(result.kind, kind);
    }

    void analyzeListsChildrenAsFirstMet()
    {
        // "b" is first met on row 0, "a" on row 1, although "a" comes first in the list.
        const GridOccupancy grid(3, 3, {child(QStringLiteral("a"), 1, 0, 1, 2), child(QStringLiteral("b"), 0, 2, 2, 1)});
        // The 3 x 3 selection wholly covers "a" (row 1, columns 0 to 1) and "b" (rows 0 to 1,
        // column 2), so it is a merge.
        const GridSelection result = grid.analyze(cell(0, 0, 3, 3));
        QCOMPARE(result.ids, (QStringList{"b", "a"}));
        QCOMPARE(result.kind, GridSelectionKind::merge);
    }

    // minSize is the smallest grid still holding every child: "m" ends at row 2 and column 2, so 3
    // x 3. (2, 2) is its bottom-right square.
    void middleSquareSizes()
    {
        const GridOccupancy grid = middleSquare();
        QCOMPARE(grid.minSize(), (GridSize{3, 3}));
        QCOMPARE(grid.freeCells().size(), 12);
        QCOMPARE(grid.cellOf(QStringLiteral("m")), std::optional(cell(1, 1, 2, 2)));
        QCOMPARE(grid.ownerAt(2, 2), std::optional(QStringLiteral("m")));
        QCOMPARE(grid.ownerAt(0, 0), std::nullopt);
    }

    // A rectangle is free only if it lies fully inside the 4 x 4 grid and overlaps no child other
    // than the ignored one. Ignoring an id that owns nothing changes nothing. (0, 3, 1 x 2)
    // reaches column 4, one past the edge. INT_MAX spans push row + span beyond int range, yet the
    // answer must still be false.
    void isFree_data()
    {
        QTest::addColumn<GridCell>("rect");
        QTest::addColumn<QString>("ignore"); // empty: ignore nothing
        QTest::addColumn<bool>("free");
        QTest::newRow("own rectangle, ignored") << cell(1, 1, 2, 2) << "m" << true;
        QTest::newRow("own rectangle") << cell(1, 1, 2, 2) << "" << false;
        QTest::newRow("moved by one, ignored") << cell(2, 2, 2, 2) << "m" << true;
        QTest::newRow("overlapping another") << cell(0, 0, 2, 2) << "other" << false;
        QTest::newRow("free corner") << cell(0, 3) << "" << true;
        QTest::newRow("one column too far") << cell(0, 3, 1, 2) << "" << false;
        QTest::newRow("one row too far") << cell(3, 0, 2, 1) << "" << false;
        QTest::newRow("negative row") << cell(-1, 0) << "" << false;
        QTest::newRow("negative column") << cell(0, -1) << "" << false;
        QTest::newRow("huge span") << cell(0, 0, INT_MAX, INT_MAX) << "" << false;
    }

    void isFree()
    {
        QFETCH(GridCell, rect);
        QFETCH(QString, ignore);
        QFETCH(bool, free);
        // The empty text stands for "ignore nothing", passed as nullopt.
        const std::optional<QString> ignored = ignore.isEmpty() ? std::nullopt : std::optional(ignore);
        QCOMPARE(middleSquare().isFree(rect, ignored), free);
    }

    // In a 2 x 2 grid, "a" claims (0,0) and (0,1) and "b" claims (0,1) and (1,1). The shared
    // square goes to "b", the later child, while cellOf still reports each child's full stored
    // rectangle, so only (1,0) is free.
    void overlapGoesToLaterChild()
    {
        const GridOccupancy grid(2, 2, {child(QStringLiteral("a"), 0, 0, 1, 2), child(QStringLiteral("b"), 0, 1, 2, 1)});
        QCOMPARE(grid.ownerAt(0, 0), std::optional(QStringLiteral("a")));
        QCOMPARE(grid.ownerAt(0, 1), std::optional(QStringLiteral("b")));
        QCOMPARE(grid.cellOf(QStringLiteral("a")), std::optional(cell(0, 0, 1, 2)));
        QCOMPARE(grid.cellOf(QStringLiteral("b")), std::optional(cell(0, 1, 2, 1)));
        QCOMPARE(positions(grid.freeCells()), QStringList{"1,0"});
        // "a" no longer owns the shared cell, so "a" may take it while "b" may not.
        QVERIFY(!grid.isFree(cell(0, 0, 1, 2), QStringLiteral("a")));
        QVERIFY(grid.isFree(cell(0, 1), QStringLiteral("b")));
    }

    // Stored cells are clipped to the 3 x 4 grid. Huge spans from (1,2) become rows 1 to 2 and
    // columns 2 to 3, a 2 x 2 area, so 12 - 4 = 8 are free. (-2,-1) spanning 3 x 2 keeps only
    // (0,0). Zero spans read as 1. An origin outside the grid records nothing.
    void storedCellsAreClipped_data()
    {
        QTest::addColumn<std::optional<int>>("row");
        QTest::addColumn<std::optional<int>>("col");
        QTest::addColumn<std::optional<int>>("rowSpan");
        QTest::addColumn<std::optional<int>>("colSpan");
        QTest::addColumn<std::optional<GridCell>>("recorded");
        QTest::addColumn<int>("freeCount");
        // In a 3 x 4 grid.
        QTest::newRow("huge spans") << std::optional(1) << std::optional(2) << std::optional(INT_MAX)
                                    << std::optional(INT_MAX) << std::optional(cell(1, 2, 2, 2)) << 8;
        QTest::newRow("negative position") << std::optional(-2) << std::optional(-1) << std::optional(3)
                                           << std::optional(2) << std::optional(cell(0, 0, 1, 1)) << 11;
        QTest::newRow("zero spans") << std::optional(2) << std::optional(3) << std::optional(0) << std::optional(0)
                                    << std::optional(cell(2, 3)) << 11;
        QTest::newRow("below the grid") << std::optional(5) << std::optional(0) << std::optional<int>()
                                        << std::optional<int>() << std::optional<GridCell>() << 12;
        QTest::newRow("far outside") << std::optional(INT_MAX) << std::optional(INT_MIN) << std::optional(INT_MAX)
                                     << std::optional(INT_MAX) << std::optional<GridCell>() << 12;
    }

    void storedCellsAreClipped()
    {
        QFETCH(std::optional<int>, row);
        QFETCH(std::optional<int>, col);
        QFETCH(std::optional<int>, rowSpan);
        QFETCH(std::optional<int>, colSpan);
        QFETCH(std::optional<GridCell>, recorded);
        QFETCH(int, freeCount);
        // The time bound checks that building the grid does not step through an unclipped span of
        // INT_MAX cells.
        QElapsedTimer timer;
        timer.start();
        const GridOccupancy grid(3, 4, {child(QStringLiteral("a"), row, col, rowSpan, colSpan)});
        QVERIFY(timer.elapsed() < 1000);
        QCOMPARE(grid.cellOf(QStringLiteral("a")), recorded);
        QCOMPARE(grid.freeCells().size(), freeCount);
        QVERIFY(grid.minSize().rows <= 3 && grid.minSize().cols <= 4);
        // isFree with no ignored id: the whole grid is free only when the child was not recorded
        // at all.
        QVERIFY(!grid.isFree(cell(0, 0, 3, 4)) || freeCount == 12);
    }

    // A negative size leaves a grid with no rows. It has no free cells and records no children.
    // Even (0,0) is not free, yet minSize still reports 1 x 1.
    void damagedGridSizeIsEmpty()
    {
        const GridOccupancy grid(-3, 2, {child(QStringLiteral("a"), 0, 0)});
        QCOMPARE(grid.gridRows(), 0);
        QVERIFY(grid.freeCells().isEmpty());
        QVERIFY(grid.cells().isEmpty());
        QVERIFY(!grid.isFree(cell(0, 0)));
        QCOMPARE(grid.minSize(), (GridSize{1, 1}));
    }
};

// Geometry needs no event loop, so the tests run without an application object.
QTEST_APPLESS_MAIN(TestGridGeometry)
#include "tst_grid_geometry.moc"

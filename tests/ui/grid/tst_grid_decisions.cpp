/*
 * Tests the grid page's decision functions as plain functions, with no widgets and no
 * QApplication. Most cases use the 4 x 4 cabinet drawn below. They check what committing a
 * selection does, which kind of box a drag shows, what gets highlighted and which mode a page
 * opens in. Other cases build their own places or a LocationTree. These check which children count
 * as unplaced and which child of a cabinet owns a deeper place. They also check the merge labels,
 * the cell menu and its round trip through result strings, and which grid cell a lot's place
 * belongs to.
 */
#include <QtTest>

#include "data/archive/place_fixtures.h"
#include "ui/grid/grid_decisions.h"
#include "ui/shared/grid_place.h"

using namespace kelvara::archive;
using namespace kelvara::archive::fixtures;
using namespace kelvara::ui::grid;
using kelvara::ui::GridPlace;
using kelvara::ui::gridPlaceOf;

// Registers both enums so that QTest data columns and QFETCH can carry them.
Q_DECLARE_METATYPE(kelvara::ui::grid::CommitAction)
Q_DECLARE_METATYPE(kelvara::ui::grid::GridMode)

namespace {

// A 4 x 4 cabinet: three drawers along the top row, a tall drawer over rows 1-2 of the first
// column, one drawer not in the grid; the rest is free.
//     0    1    2    3
// 0   d1   d2   d3   .
// 1   tall .    .    .
// 2   tall .    .    .
// 3   .    .    .    .
GridOccupancy cabinet()
{
    // "loose" has the cabinet as its parent but no cell, so the grid holds it nowhere.
    return GridOccupancy(4, 4,
                         {inCell(place("d1", "cab"), 0, 0), inCell(place("d2", "cab"), 0, 1),
                          inCell(place("d3", "cab"), 0, 2), inCell(place("tall", "cab"), 1, 0, 2, 1),
                          place("loose", "cab")});
}

// Shorthands for the optional place ids the data rows carry: none() gives no id, and id() gives
// one from Latin-1 text.
std::optional<QString> none()
{
    return std::nullopt;
}

std::optional<QString> id(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

class TestGridDecisions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commit_data();
    void commit();
    void selectionBox_data();
    void selectionBox();
    void highlight_data();
    void highlight();
    void modeAndGrid();
    void tilesOfChildren();
    void mergeLabels();
    void cellMenu();
    void placeOfLot_data();
    void placeOfLot();
};

void TestGridDecisions::commit_data()
{
    QTest::addColumn<GridCell>("selection");
    QTest::addColumn<std::optional<QString>>("placing");
    QTest::addColumn<CommitAction>("action");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("code");

    // The new place takes its top-left cell's code: row 2 is the letter C and column 2 is the
    // number 3.
    QTest::newRow("free cells: create at the top-left code")
        << GridCell{2, 2, 2, 2} << none() << CommitAction::create << QStringList() << "C3";
    QTest::newRow("one free cell") << GridCell{3, 3, 1, 1} << none() << CommitAction::create << QStringList() << "D4";
    QTest::newRow("three drawers merge, in the order met")
        << GridCell{0, 0, 1, 3} << none() << CommitAction::merge << QStringList{"d1", "d2", "d3"} << "";
    // Rows 0 to 1 and columns 2 to 3 hold only d3 and free cells, so d3 alone is merged and grows
    // over them.
    QTest::newRow("a drawer and free cells: it grows")
        << GridCell{0, 2, 2, 2} << none() << CommitAction::merge << QStringList{"d3"} << "";
    // Row 1, columns 0 to 1 takes only one of tall's two cells.
    QTest::newRow("half of the tall drawer is refused")
        << GridCell{1, 0, 1, 2} << none() << CommitAction::cutsPlace << QStringList() << "";
    QTest::newRow("exactly the tall drawer: nothing")
        << GridCell{1, 0, 2, 1} << none() << CommitAction::nothing << QStringList() << "";
    QTest::newRow("placing onto free cells")
        << GridCell{2, 2, 2, 1} << id("tall") << CommitAction::place << QStringList{"tall"} << "";
    // Rows 2 to 3, columns 0 to 1 include tall's own lower cell, which does not block placing it.
    QTest::newRow("placing over its own cells and free ones")
        << GridCell{2, 0, 2, 2} << id("tall") << CommitAction::place << QStringList{"tall"} << "";
    // Rows 0 to 1 of column 0 hold d1 as well as tall's upper cell. ids still names the place
    // being placed.
    QTest::newRow("placing over another drawer is busy")
        << GridCell{0, 0, 2, 1} << id("tall") << CommitAction::busy << QStringList{"tall"} << "";
    QTest::newRow("placing a place without a cell")
        << GridCell{3, 0, 1, 4} << id("loose") << CommitAction::place << QStringList{"loose"} << "";
    // The whole grid holds d1, d2, d3 and tall, and that blocks placing "loose".
    QTest::newRow("placing over the whole grid is busy")
        << GridCell{0, 0, 4, 4} << id("loose") << CommitAction::busy << QStringList{"loose"} << "";
}

void TestGridDecisions::commit()
{
    QFETCH(GridCell, selection);
    QFETCH(std::optional<QString>, placing);
    QFETCH(CommitAction, action);
    QFETCH(QStringList, ids);
    QFETCH(QString, code);

    // In every row the decision echoes the selection as its cell, and code is filled only for
    // create.
    const CommitDecision decision = decideCommit(cabinet(), selection, placing);
    QCOMPARE(decision.action, action);
    QCOMPARE(decision.ids, ids);
    QCOMPARE(decision.code, code);
    QCOMPARE(decision.cell, selection);
}

void TestGridDecisions::selectionBox_data()
{
    QTest::addColumn<GridCell>("selection");
    QTest::addColumn<std::optional<QString>>("placing");
    QTest::addColumn<GridSelectionKind>("kind");

    QTest::newRow("free") << GridCell{3, 0, 1, 4} << none() << GridSelectionKind::create;
    // A selection that matches one drawer exactly shows no box, just as committing it does
    // nothing.
    QTest::newRow("one drawer exactly") << GridCell{0, 1, 1, 1} << none() << GridSelectionKind::none;
    QTest::newRow("merge") << GridCell{0, 0, 1, 2} << none() << GridSelectionKind::merge;
    // Rows 2 to 3 of column 0 take only tall's lower cell.
    QTest::newRow("cuts a drawer") << GridCell{2, 0, 2, 1} << none() << GridSelectionKind::invalid;
    QTest::newRow("placing over its own cell") << GridCell{1, 0, 1, 1} << id("tall") << GridSelectionKind::create;
    QTest::newRow("placing over a taken cell") << GridCell{0, 3, 2, 1} << id("d1") << GridSelectionKind::create;
    // d1's own cell plus d2's is refused for the box. decideCommit calls this same situation busy.
    QTest::newRow("placing over another's cell") << GridCell{0, 0, 1, 2} << id("d1") << GridSelectionKind::invalid;
}

void TestGridDecisions::selectionBox()
{
    QFETCH(GridCell, selection);
    QFETCH(std::optional<QString>, placing);
    QFETCH(GridSelectionKind, kind);

    QCOMPARE(selectionBoxKind(cabinet(), selection, placing), kind);
}

void TestGridDecisions::highlight_data()
{
    QTest::addColumn<GridMode>("mode");
    QTest::addColumn<std::optional<QString>>("placing");
    QTest::addColumn<std::optional<QString>>("expected");

    // The page was opened for "h".
    QTest::newRow("use mode highlights the opened place") << GridMode::use << none() << id("h");
    QTest::newRow("design mode highlights nothing") << GridMode::design << none() << none();
    QTest::newRow("placing highlights the placed place") << GridMode::design << id("p") << id("p");
    QTest::newRow("placing wins in use mode too") << GridMode::use << id("p") << id("p");
}

void TestGridDecisions::highlight()
{
    QFETCH(GridMode, mode);
    QFETCH(std::optional<QString>, placing);
    QFETCH(std::optional<QString>, expected);

    // The arguments are the mode, the placed id and the id the page was opened for. A placed place
    // wins in either mode; otherwise only use mode shows the opened place.
    QCOMPARE(highlightedId(mode, placing, id("h")), expected);
    // With no opened place, the result is the placed id in every row.
    QCOMPARE(highlightedId(mode, placing, none()), placing);
}

void TestGridDecisions::modeAndGrid()
{
    // A grid needs both rows and columns: rows without columns, or a zero count, mean none.
    QVERIFY(hasGrid(withGrid(place("c"), 8, 8)));
    Location rowsOnly = place("c");
    rowsOnly.gridRows = 8;
    QVERIFY(!hasGrid(rowsOnly));
    QVERIFY(!hasGrid(withGrid(place("c"), 0, 8)));

    // With no chosen mode, a place with a grid opens in use mode and one without opens in design
    // mode. A chosen mode is kept either way.
    QCOMPARE(effectiveMode(std::nullopt, true), GridMode::use);
    QCOMPARE(effectiveMode(std::nullopt, false), GridMode::design);
    QCOMPARE(effectiveMode(GridMode::design, true), GridMode::design);
    QCOMPARE(effectiveMode(GridMode::use, false), GridMode::use);

    // A drag from B2 to A1 selects the same square as one from A1 to B2.
    QCOMPARE(selectionBetween(GridPosition{1, 1}, GridPosition{0, 0}), (GridCell{0, 0, 2, 2}));
    // With no end position yet, there is no selection.
    QCOMPARE(selectionBetween(GridPosition{1, 1}, std::nullopt), std::nullopt);
}

void TestGridDecisions::tilesOfChildren()
{
    Location rowOnly = place("rowOnly", "cab");
    rowOnly.cellRow = 2;
    const QList<Location> children{inCell(place("a", "cab"), 0, 0), place("b", "cab"), rowOnly};
    QStringList unplaced;
    // "b" has no cell and "rowOnly" has a row without a column. Both count as unplaced, in input
    // order.
    for (const Location &child : unplacedChildren(children))
        unplaced.append(child.id);
    QCOMPARE(unplaced, (QStringList{"b", "rowOnly"}));

    // Every place below a child counts for that child; places elsewhere for none.
    const LocationTree tree({withGrid(place("cab"), 2, 2), inCell(place("a", "cab"), 0, 0), place("b", "cab"),
                             place("a1", "a"), place("a1x", "a1"), place("b1", "b"), place("other"),
                             place("o1", "other")});
    // Maps every place below a child of "cab" to that child's index: a, a1 and a1x to 0, and b and
    // b1 to 1, five in all. "cab" itself and the subtree of "other" are absent.
    const QHash<QString, qsizetype> owners = childIndexByPlace(tree, QStringLiteral("cab"));
    QCOMPARE(owners.size(), 5);
    QCOMPARE(owners.value("a"), 0);
    QCOMPARE(owners.value("a1x"), 0);
    QCOMPARE(owners.value("b1"), 1);
    QVERIFY(!owners.contains("cab"));
    QVERIFY(!owners.contains("o1"));
}

void TestGridDecisions::mergeLabels()
{
    Location drawer = place("x");
    drawer.name = QStringLiteral("Screws");
    // With only a name, the label is the name.
    QCOMPARE(mergeEntryLabel(drawer), QStringLiteral("Screws"));
    drawer.code = QStringLiteral("A1");
    QCOMPARE(mergeEntryLabel(drawer), QStringLiteral("Screws (A1)"));
    drawer.name = QStringLiteral("A1");
    // When the code equals the name, it is shown once.
    QCOMPARE(mergeEntryLabel(drawer), QStringLiteral("A1"));
}

void TestGridDecisions::cellMenu()
{
    // Renders a place's cell menu as one line: each action's result string, with "-" for each
    // empty optional that separates groups.
    const auto texts = [](const Location &l) {
        QStringList entries;
        for (const std::optional<CellAction> &entry : cellMenuEntries(l))
            entries.append(entry ? cellActionResult(*entry) : QStringLiteral("-"));
        return entries.join(QLatin1Char(' '));
    };
    QCOMPARE(texts(inCell(place("d"), 0, 0)), QStringLiteral("open - move unplace - edit - delete"));
    // A drawer spanning two columns also offers split, right after move.
    QCOMPARE(texts(inCell(place("d"), 0, 0, 1, 2)), QStringLiteral("open - move split unplace - edit - delete"));
    Location noSpans = place("d");
    noSpans.cellRow = 0;
    noSpans.cellCol = 0;
    QVERIFY(!canSplit(noSpans));
    // A damaged span counts as 1.
    QVERIFY(canSplit(inCell(place("d"), 0, 0, 0, 5)));
    QVERIFY(!canSplit(inCell(place("d"), 0, 0, 0, 1)));

    // Each action survives the trip to its result string and back.
    for (CellAction action : {CellAction::open, CellAction::move, CellAction::split, CellAction::unplace,
                              CellAction::edit, CellAction::remove})
        QCOMPARE(cellActionFromResult(cellActionResult(action)), action);
    // An unknown result string maps to no action.
    QCOMPARE(cellActionFromResult(QStringLiteral("other")), std::nullopt);
}

void TestGridDecisions::placeOfLot_data()
{
    QTest::addColumn<QString>("placeId");
    QTest::addColumn<QString>("expected"); // "cell in grid", or empty for none

    QTest::newRow("a drawer in a cabinet's grid") << "drawer" << "drawer in cab";
    QTest::newRow("a compartment inside it: the drawer") << "comp" << "drawer in cab";
    QTest::newRow("in the drawer's own grid: the compartment") << "comp2" << "comp2 in drawer2";
    QTest::newRow("a drawer that has a grid itself") << "drawer2" << "drawer2 in cab";
    QTest::newRow("in the cabinet but not in its grid") << "loose" << "";
    QTest::newRow("a cell row without a column") << "rowOnly" << "";
    QTest::newRow("a room") << "room" << "";
    QTest::newRow("unknown") << "nowhere" << "";
    // Unlike hasGrid, gridPlaceOf accepts a parent that has rows but no columns.
    QTest::newRow("a parent with rows but no columns") << "hc" << "hc in half";
    // x and y are each other's parent; the search still ends, with no result.
    QTest::newRow("parents in a loop") << "x" << "";
}

void TestGridDecisions::placeOfLot()
{
    QFETCH(QString, placeId);
    QFETCH(QString, expected);

    Location half = place("half", "room");
    half.gridRows = 3;
    Location rowOnly = place("rowOnly", "cab");
    rowOnly.cellRow = 1;
    const LocationTree tree({
        place("room", std::nullopt, LocationKind::warehouse),
        withGrid(place("cab", "room", LocationKind::cabinet), 4, 4),
        inCell(place("drawer", "cab"), 0, 0),
        place("comp", "drawer", LocationKind::compartment),
        withGrid(inCell(place("drawer2", "cab"), 0, 1), 2, 2),
        inCell(place("comp2", "drawer2", LocationKind::compartment), 0, 0),
        place("loose", "cab"),
        rowOnly,
        half,
        inCell(place("hc", "half"), 0, 0),
        inCell(place("x", "y"), 0, 0),
        inCell(place("y", "x"), 0, 0),
    });
    // The search climbs from the place to the nearest place that has a cell in its parent's grid.
    // comp has no cell, so it resolves to drawer in cab. comp2 stops at drawer2's own grid.
    const std::optional<GridPlace> found = gridPlaceOf(tree, placeId);
    // Compared as text, so that no result and a found one fit in one column.
    QCOMPARE(found ? found->cellId + " in " + found->gridId : QString(), expected);
}

QTEST_APPLESS_MAIN(TestGridDecisions)
#include "tst_grid_decisions.moc"

/*
 * Checks the inventory's pure rules with Qt Test: which lots a place shows, how a search and the
 * four filters narrow them, how each sort orders them, and what the filter chips, pickers, filters
 * row and empty state say. Two fixed sets of rows stand in for the archive: the five lots of
 * archiveRows() and eight lots built just for the sorts, all placed on a small shelf tree. Each
 * data function feeds rows of inputs and expected lot ids to its test slot. Results come back as
 * positions into the row list, which ids() turns back into lot ids for comparison.
 */
#include <QtTest>

#include "l10n/app_localizations.h"
#include "ui/inventory/inventory_rules.h"
#include "ui/view_test_support.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::ui::inventory;

// Without these declarations, addColumn and QFETCH cannot carry the filters and the sort as test
// data.
Q_DECLARE_METATYPE(kelvara::ui::inventory::InventoryFilters)
Q_DECLARE_METATYPE(kelvara::ui::inventory::InventorySort)

namespace {

// The shelf: A (a box) holds A1 (a drawer); B stands beside it.
LocationTree shelf()
{
    // Builds a Location with only id, name and parent set, enough for LocationTree to link places
    // and name their paths.
    const auto place = [](const QString &id, const QString &name, const std::optional<QString> &parent) {
        Location l;
        l.id = id;
        l.name = name;
        l.parentId = parent;
        return l;
    };
    // A has no parent, A1 names A as its parent, and B has no parent, so A1's path runs through
    // Box A.
    return LocationTree({place("A", "Box A", {}), place("A1", "Drawer 1", QString("A")), place("B", "Box B", {})});
}

// A row as the provider makes it; no category or colour name when the catalogue lacks them.
InventoryRow row(const QString &id, const QString &partNum, std::optional<int> category, const QString &name, int colorId,
                 const QString &colorText, const std::optional<QString> &place, qint64 quantity = 1,
                 const QString &condition = condition::newPart)
{
    // Built once and shared by every row, so each placed row gets its path from the same tree that
    // the tests pass to the rules.
    static const LocationTree tree = shelf();
    InventoryRow r;
    r.lot.id = id;
    r.lot.partNum = partNum;
    r.lot.colorId = colorId;
    r.lot.locationId = place;
    r.lot.quantity = quantity;
    r.lot.condition = condition;
    // A row without a category gets no part at all, as for a part missing from the catalogue, so
    // its name is dropped even when given.
    if (category) {
        r.part.emplace();
        r.part->partNum = partNum;
        r.part->name = name;
        r.part->categoryId = *category;
    }
    // An empty colour text leaves the colour unset; only colorId on the lot remains, as for colour
    // 777.
    if (!colorText.isEmpty()) {
        r.color.emplace();
        r.color->id = colorId;
        r.color->name = colorText;
    }
    // An unplaced lot keeps an empty path, which the place sort puts last.
    if (place)
        r.locationPath = tree.pathOf(*place);
    return r;
}

// Bricks (11) and a plate (14), one part the catalogue does not know (in red, in B) and one slope
// of a colour the catalogue does not know.
const QList<InventoryRow> &archiveRows()
{
    // Built once on first use; the order here is the arrival order that the recent sort keeps.
    static const QList<InventoryRow> rows{
        row("brick", "3001", 11, "Brick 2 x 4", 4, "Red", QString("A"), 5),
        row("small", "3003", 11, "Brick 2 x 2", 1, "Blue", QString("A1"), 2, condition::used),
        row("plate", "3020", 14, "Plate 2 x 4", 4, "Red", std::nullopt, 10),
        row("odd", "9999", std::nullopt, QString(), 4, "Red", QString("B")),
        row("slope", "3039", 3, "Slope 45 2 x 2", 777, QString(), QString("B"), 3, condition::used),
    };
    return rows;
}

// The positions index into rows, so a position list from any rule becomes the lot ids in that
// order.
QStringList ids(const QList<InventoryRow> &rows, const QList<qsizetype> &positions)
{
    QStringList list;
    for (const qsizetype i : positions)
        list.append(rows[i].lot.id);
    return list;
}

InventoryFilters categories(QSet<int> ids)
{
    return {.categories = std::move(ids)};
}

// Built once and kept for the run, because the chips need an English localization that outlives
// each call.
const l10n::AppLocalizations &english()
{
    static const auto l = test::localizationsFor(QStringLiteral("en"));
    return *l;
}

} // namespace

// Which lots the inventory shows and in what order, and what its filters row and pickers say.
class TestInventoryRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scope_data();
    void scope();
    void searchAndFilters_data();
    void searchAndFilters();
    void sorts_data();
    void sorts();
    void chipLabels();
    void options();
    void filtersRowAndEmptyState();
};

void TestInventoryRules::scope_data()
{
    QTest::addColumn<std::optional<QString>>("place");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("home: every lot") << std::optional<QString>() << QStringList{"brick", "small", "plate", "odd", "slope"};
    // Scoping to A takes A and every place below it, so small in A1 counts while plate, with no
    // place, does not.
    QTest::newRow("a box and the drawer in it, never an unplaced lot")
        << std::optional<QString>("A") << QStringList{"brick", "small"};
    QTest::newRow("the drawer alone") << std::optional<QString>("A1") << QStringList{"small"};
    // An id missing from the tree yields no rows at all rather than falling back to every lot.
    QTest::newRow("a deleted place holds nothing") << std::optional<QString>("gone") << QStringList();
}

void TestInventoryRules::scope()
{
    QFETCH(std::optional<QString>, place);
    QFETCH(QStringList, expected);
    // Scoping keeps the arrival order, so the expected ids are listed in that order.
    QCOMPARE(ids(archiveRows(), scopedRows(archiveRows(), shelf(), place)), expected);
}

void TestInventoryRules::searchAndFilters_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<InventoryFilters>("filters");
    QTest::addColumn<QStringList>("expected");

    const QStringList all{"brick", "small", "plate", "odd", "slope"};
    QTest::newRow("nothing set") << QString() << InventoryFilters() << all;
    // A search of only spaces and tabs is treated as no search.
    QTest::newRow("blanks only hide nothing") << QStringLiteral("   \t ") << InventoryFilters() << all;
    // The words are split on any run of blanks and matched without regard to case, and each word
    // must match.
    QTest::newRow("number then colour in capitals, loose blanks")
        << QStringLiteral("  3001   RED ") << InventoryFilters() << QStringList{"brick"};
    // ed matches Red in brick, plate and odd, and 30 matches 3001 and 3020; odd's 9999 fails it.
    // small and slope are used and 30 is in their numbers, yet they are left out, so the
    // condition's text is not searched.
    QTest::newRow("both words, any order, inside words") << QStringLiteral("ed 30") << InventoryFilters()
                                                         << QStringList{"brick", "plate"};
    QTest::newRow("the place path is searched") << QStringLiteral("drawer") << InventoryFilters() << QStringList{"small"};
    // Sizes and blanks as the part search reads them.
    QTest::newRow("a size typed together") << QStringLiteral("brick 2x4") << InventoryFilters() << QStringList{"brick"};
    // The no-break space splits the words like a blank: brick and 2 are both in both brick names.
    QTest::newRow("a pasted no-break space")
        << QStringLiteral("brick\u00A02") << InventoryFilters() << QStringList{"brick", "small"};
    // A size written with blanks, together, in capitals or with a times sign matches the same
    // parts: 2 x 4 finds both 2 x 4 parts and 2X2 both 2 x 2 parts.
    QTest::newRow("a size typed apart") << QStringLiteral("2 x 4") << InventoryFilters() << QStringList{"brick", "plate"};
    QTest::newRow("a size in capitals") << QStringLiteral("2X2") << InventoryFilters() << QStringList{"small", "slope"};
    QTest::newRow("a size with a times sign") << QStringLiteral("2\u00D74") << InventoryFilters()
                                              << QStringList{"brick", "plate"};
    // Typed in full width, as an East Asian input method does by default.
    QTest::newRow("a part number in full width") << QStringLiteral("\uFF13\uFF10\uFF10\uFF11") << InventoryFilters()
                                                 << QStringList{"brick"};
    QTest::newRow("a name and size in full width")
        << QStringLiteral("\uFF22\uFF52\uFF49\uFF43\uFF4B\u3000\uFF12\u00D7\uFF14") << InventoryFilters()
        << QStringList{"brick"};
    // odd has no part, so no category can hold it.
    QTest::newRow("a category refuses parts the catalogue lacks")
        << QString() << categories({11}) << QStringList{"brick", "small"};
    QTest::newRow("two categories") << QString() << categories({11, 14}) << QStringList{"brick", "small", "plate"};
    // Values within one filter are alternatives: red colour 4 takes brick, plate and odd.
    QTest::newRow("a colour") << QString() << InventoryFilters{.colors = {4}} << QStringList{"brick", "plate", "odd"};
    QTest::newRow("used") << QString() << InventoryFilters{.condition = QString(condition::used)}
                          << QStringList{"small", "slope"};
    QTest::newRow("no place") << QString() << InventoryFilters{.place = PlaceFilter::unplaced()} << QStringList{"plate"};
    QTest::newRow("a place and below it") << QString() << InventoryFilters{.place = PlaceFilter::place("A")}
                                          << QStringList{"brick", "small"};
    QTest::newRow("a deleted place") << QString() << InventoryFilters{.place = PlaceFilter::place("gone")}
                                     << QStringList();
    QTest::newRow("category and condition")
        << QString() << InventoryFilters{.categories = {11}, .condition = QString(condition::newPart)}
        << QStringList{"brick"};
    QTest::newRow("colour and no place") << QString()
                                         << InventoryFilters{.colors = {4}, .place = PlaceFilter::unplaced()}
                                         << QStringList{"plate"};
    QTest::newRow("search and a place") << QStringLiteral("brick")
                                        << InventoryFilters{.place = PlaceFilter::place("A")}
                                        << QStringList{"brick", "small"};
    // The filters combine: small matches category 11, colour 1 and used, but lies in A1, not B, so
    // only slope is left.
    QTest::newRow("all four and a search")
        << QStringLiteral("2 x")
        << InventoryFilters{.categories = {11, 3}, .colors = {1, 777}, .condition = QString(condition::used),
                            .place = PlaceFilter::place("B")}
        << QStringList{"slope"};
}

void TestInventoryRules::searchAndFilters()
{
    QFETCH(QString, search);
    QFETCH(InventoryFilters, filters);
    QFETCH(QStringList, expected);
    const QList<InventoryRow> &rows = archiveRows();
    // The whole archive, as the home screen shows it.
    const QList<qsizetype> scope = scopedRows(rows, shelf(), std::nullopt);
    // The recent sort keeps arrival order, so the expected lists can name ids in that order.
    QCOMPARE(ids(rows, visibleRows(rows, scope, search, filters, shelf(), InventorySort::recent)), expected);
}

void TestInventoryRules::sorts_data()
{
    QTest::addColumn<InventorySort>("sort");
    QTest::addColumn<QStringList>("expected");
    // Arrival order: z1 z2 a b1 u1 b2 u2 x.
    QTest::newRow("recent keeps the arrival order")
        << InventorySort::recent << QStringList{"z1", "z2", "a", "b1", "u1", "b2", "u2", "x"};
    // x has no name and sorts by its number 10, ahead of capitals; Beta and Zeta come before
    // lower-case alpha and uno; the two Betas and the two Zetas keep arrival order.
    QTest::newRow("part: capitals first, equal names keep their order, number for a missing name")
        << InventorySort::part << QStringList{"x", "b1", "b2", "z1", "z2", "a", "u1", "u2"};
    // a has 20, then z2 and u2 with 9 in arrival order, then the three with 4, then b2 and x with
    // 1.
    QTest::newRow("quantity: the largest first, ties in arrival order")
        << InventorySort::quantity << QStringList{"a", "z2", "u2", "z1", "b1", "u1", "b2", "x"};
    // x's unknown colour 300 sorts as its number first, then Red, Yellow, green and the four lots
    // in red, in arrival order.
    QTest::newRow("colour: by name, an unknown colour as its number")
        << InventorySort::color << QStringList{"x", "b2", "z2", "z1", "a", "b1", "u1", "u2"};
    // The path Box A precedes Box A / Drawer 1, which precedes Box B; a, u1 and u2 have no place
    // and come last.
    QTest::newRow("place: by path, unplaced last in arrival order")
        << InventorySort::location << QStringList{"z2", "b1", "b2", "x", "z1", "a", "u1", "u2"};
}

void TestInventoryRules::sorts()
{
    QFETCH(InventorySort, sort);
    QFETCH(QStringList, expected);
    const QList<InventoryRow> rows{
        row("z1", "1", 1, "Zeta", 2, "green", QString("B"), 4),
        row("z2", "2", 1, "Zeta", 5, "Yellow", QString("A"), 9),
        row("a", "3", 1, "alpha", 6, "red", std::nullopt, 20),
        row("b1", "4", 1, "Beta", 7, "red", QString("A"), 4),
        row("u1", "zz", 1, "uno", 8, "red", std::nullopt, 4),
        row("b2", "5", 1, "Beta", 9, "Red", QString("A1"), 1),
        row("u2", "6", 1, "uno", 8, "red", std::nullopt, 9),
        row("x", "10", std::nullopt, QString(), 300, QString(), QString("A1"), 1),
    };
    // With no place every position is in scope; sortRows then reorders the positions in place,
    // leaving rows untouched.
    QList<qsizetype> positions = scopedRows(rows, shelf(), std::nullopt);
    sortRows(rows, positions, sort);
    QCOMPARE(ids(rows, positions), expected);
}

void TestInventoryRules::chipLabels()
{
    const l10n::AppLocalizations &l = english();
    const QList<InventoryRow> &rows = archiveRows();
    const FilterCounts counts = countFilters(rows, scopedRows(rows, shelf(), std::nullopt));
    const QMap<int, QString> names{{11, "Bricks"}, {14, "Plates"}, {3, "Bricks Sloped"}};

    // The label shows the first name in text order and counts the rest: Bricks sorts before Bricks
    // Sloped and Plates, giving Bricks +2.
    QCOMPARE(setLabel({"Plates", "Bricks Sloped", "Bricks"}), QStringLiteral("Bricks +2"));
    QCOMPARE(setLabel({"red", "Yellow"}), QStringLiteral("Yellow +1"));
    // With nothing chosen the chip shows its own name and is not active.
    QCOMPARE(categoryChip(l, {}, names), (ChipFace{"Category", false}));
    QCOMPARE(categoryChip(l, {14}, names), (ChipFace{"Plates", true}));
    QCOMPARE(categoryChip(l, {14, 11, 3}, names), (ChipFace{"Bricks +2", true}));
    // The names load later: the ids stand in meanwhile.
    QCOMPARE(categoryChip(l, {11}, {}), (ChipFace{"#11", true}));
    // counts come from the whole archive, so colours are named from the rows in scope.
    QCOMPARE(colorChip(l, {}, rows, counts), (ChipFace{"Color", false}));
    // A colour no longer in scope keeps acting, named by its number.
    QCOMPARE(colorChip(l, {1, 42}, rows, counts), (ChipFace{"#42 +1", true}));
    // slope's colour 777 has no name in any row, so it is shown by its number.
    QCOMPARE(colorChip(l, {777}, rows, counts), (ChipFace{"#777", true}));

    // Three presses of the condition chip come back to the start.
    std::optional<QString> condition;
    // The first face is the one for no condition chosen.
    QStringList faces{conditionChip(l, condition).label};
    for (int press = 0; press < 3; ++press) {
        condition = nextCondition(condition);
        faces.append(conditionChip(l, condition).label);
    }
    QCOMPARE(faces, (QStringList{"Condition", "New", "Used", "Condition"}));
    // After three presses the condition is cleared again, not set to an empty text.
    QVERIFY(!condition);

    QCOMPARE(placeChip(l, {}, shelf()), (ChipFace{"Location", false}));
    QCOMPARE(placeChip(l, PlaceFilter::unplaced(), shelf()), (ChipFace{"No location", true}));
    QCOMPARE(placeChip(l, PlaceFilter::place("A1"), shelf()), (ChipFace{"Drawer 1", true}));
    // A deleted place still filters, so the chip stays active, but it shows its plain name for
    // lack of a place name.
    QCOMPARE(placeChip(l, PlaceFilter::place("gone"), shelf()), (ChipFace{"Location", true}));

    // count() counts the filters set, not their values: one colour and the place make 2.
    QCOMPARE((InventoryFilters{.colors = {1}, .place = PlaceFilter::unplaced()}).count(), 2);
    QVERIFY(!InventoryFilters().isFiltered());
}

void TestInventoryRules::options()
{
    const QList<InventoryRow> &rows = archiveRows();
    const FilterCounts counts = countFilters(rows, scopedRows(rows, shelf(), std::nullopt));
    // Each option becomes label:count:value, so one comparison checks order, text and numbers
    // together.
    const auto describe = [](const QList<PickOption> &options) {
        QStringList texts;
        for (const PickOption &option : options)
            texts.append(QStringLiteral("%1:%2:%3").arg(option.label).arg(option.count).arg(option.value));
        return texts;
    };

    // The part the catalogue lacks counts in no category.
    QCOMPARE(describe(categoryOptions(counts, {{11, "Bricks"}, {14, "Plates"}, {3, "Bricks Sloped"}})),
             (QStringList{"Bricks:2:11", "Bricks Sloped:1:3", "Plates:1:14"}));
    // Without names the ids label the options; 14 and 3 both count 1, and #14 sorts before #3 as
    // text.
    QCOMPARE(describe(categoryOptions(counts, {})), (QStringList{"#11:2:11", "#14:1:14", "#3:1:3"}));

    // By count; equal counts by name, then by id; a colour the catalogue lacks by its number.
    const QList<InventoryRow> colored{
        row("1", "1", 1, "P", 4, "Red", std::nullopt),    row("2", "1", 1, "P", 2, "Green", std::nullopt),
        row("3", "1", 1, "P", 777, QString(), std::nullopt), row("4", "1", 1, "P", 4, "Red", std::nullopt),
        row("5", "1", 1, "P", 9, "Green", std::nullopt),
    };
    // Colour 4 appears twice; 2, 9 and 777 once each.
    const QList<PickOption> colors = colorOptions(colored, countFilters(colored, {0, 1, 2, 3, 4}));
    // Red leads with 2; the three with 1 sort by name, with #777 before Green, and the two Greens
    // by id, 2 before 9.
    QCOMPARE(describe(colors), (QStringList{"Red:2:4", "#777:1:777", "Green:1:2", "Green:1:9"}));
    QVERIFY(colors[0].colorDot && colors[0].color);
    // The option for 777 still gets a dot, but carries no colour.
    QVERIFY(colors[1].colorDot && !colors[1].color);

    const PickOption bricks{.label = "Bricks Sloped"};
    // The typed text is trimmed and matched without regard to case, anywhere in the label.
    QVERIFY(optionMatches(bricks, "  sLOPED "));
    // A blank query matches every option.
    QVERIFY(optionMatches(bricks, "   "));
    QVERIFY(!optionMatches(bricks, "plate"));
}

void TestInventoryRules::filtersRowAndEmptyState()
{
    // Taken together, these cases show that a false first flag or a zero count hides the row, and
    // that a true third flag shows it only when the fourth is also true.
    QVERIFY(showsFiltersRow(true, 3, false, false));
    QVERIFY(!showsFiltersRow(false, 3, false, true));
    QVERIFY(!showsFiltersRow(true, 0, false, true));
    QVERIFY(!showsFiltersRow(true, 3, true, false));
    QVERIFY(showsFiltersRow(true, 3, true, true));

    // Either flag set gives noPieces; only with both clear is it noResults.
    QCOMPARE(emptyKind(true, false), EmptyKind::noPieces);
    QCOMPARE(emptyKind(false, true), EmptyKind::noPieces);
    QCOMPARE(emptyKind(false, false), EmptyKind::noResults);
}

// The rules need no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestInventoryRules)
#include "tst_inventory_rules.moc"

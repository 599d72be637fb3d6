/*
 * Tests for turning a location tree into list rows: the guide characters, the folding of runs of
 * alike siblings into series rows, the search, state and kind filters, the sort keys and the
 * subtree totals. Archive bundles everything locationRows needs for one set of places and lots:
 * the tree, the lots, an occupancy model and subtree totals built from each place's own totals.
 * Its rows helper renders the result as strings with rowTexts, where "-" marks an open parent, "+"
 * a closed one, and "[n] first … last" a series. Fixtures build small trees in archive order, and
 * each test compares exact row text.
 */
#include <QtTest>

#include "location_row_fixtures.h"
#include "ui/locations/open_locations.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::ui::locations;
using namespace kelvara::ui::locations::fixtures;

namespace {

using K = LocationKind;

// 100 mm³ a piece for 3001; other parts have no known size.
std::optional<double> pieceVolume(const QString &partNum)
{
    // Only part 3001 has a volume, so a place holding only other parts has no fill estimate from
    // the model.
    return partNum == QLatin1String("3001") ? std::optional(100.0) : std::nullopt;
}

// Counts each place's own lots and pieces; a lot with no location is skipped, so unplaced pieces
// count nowhere.
LocationTotals ownTotals(const QList<Lot> &lots)
{
    LocationTotals totals;
    for (const Lot &l : lots) {
        if (!l.locationId)
            continue;
        // operator[] inserts a zero total for a new place, so the first lot there starts from
        // zero.
        LocationTotal &total = totals[*l.locationId];
        ++total.lots;
        total.pieces += l.quantity;
    }
    return totals;
}

// Everything needed to list one archive.
struct Archive
{
    LocationTree tree;
    QList<Lot> lots;
    OccupancyModel model;
    LocationTotals totals;

    // Members are initialised in declaration order: the model is built from the lots and tree
    // members, and the totals from the tree, so those members must stay declared first.
    Archive(const QList<Location> &places, const QList<Lot> &lotList = {})
        : tree(places)
        , lots(lotList)
        , model(lots, tree, pieceVolume, 0.6)
        , totals(subtreeTotals(tree, ownTotals(lots)))
    {
    }

    // Passing no model leaves nothing to estimate fill, which the filters and sorting tests use
    // for the no-estimate cases.
    QStringList rows(const QSet<QString> &open, const LocationFilters &filters = {}, const SortOrder &sort = {},
                     bool withModel = true) const
    {
        return rowTexts(locationRows(tree, open, totals, withModel ? &model : nullptr, filters, sort));
    }
    // Opens every place that has children, so the whole tree is listed.
    QSet<QString> everythingOpen() const { return idSet(allParents(tree)); }
};

QList<Location> house()
{
    return {
        place("Room", std::nullopt, K::warehouse),
        place("Cabinet", "Room", K::cabinet),
        place("Drawer 1", "Cabinet"),
        place("Drawer 2", "Cabinet"),
        place("Shelf", "Room", K::shelf),
        place("Box", "Shelf", K::box),
        place("Attic", std::nullopt, K::warehouse),
    };
}

// A shelf with a measured grid cabinet of two drawers, a small box, a shelf with a bag, an
// empty attic. Drawer 1 is at 80 %, the box at 17 %, the bag holds pieces of unknown size.
Archive rowsStorage()
{
    // The code "SA" lets Shelf A be found by searching "sa".
    Location shelfA = place("Shelf A", "Room", K::shelf);
    shelfA.code = QStringLiteral("SA");
    return Archive(
        {
            place("Room", std::nullopt, K::warehouse),
            shelfA,
            measured(withGrid(place("Cabinet", "Shelf A", K::cabinet), 1, 2), 100, 100, 100),
            inCell(place("Drawer 1", "Cabinet"), 0, 0),
            inCell(place("Drawer 2", "Cabinet"), 0, 1),
            measured(place("Box", "Shelf A", K::box), 10, 10, 10),
            place("Shelf B", "Room", K::shelf),
            place("Bag", "Shelf B", K::bag),
            place("Attic", std::nullopt, K::warehouse),
        },
        {
            lot("l1", "3001", 1, 2400, QStringLiteral("Drawer 1")),
            lot("l2", "3001", 1, 1, QStringLiteral("Box")),
            lot("l3", "x", 1, 4, QStringLiteral("Bag")),
        });
}

// Siblings under one cabinet from a code a letter each: d a drawer 100 mm wide, w one 200 mm
// wide, g a drawer with a grid, c a drawer with a child, b a box, all else alike.
QList<Location> siblingsFrom(const QString &code)
{
    // Each letter adds one drawer under the cabinet; a 'c' also adds a compartment right after its
    // drawer, so that drawer has a child.
    QList<Location> places{place("Cabinet", std::nullopt, K::cabinet)};
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QString id = QStringLiteral("Drawer %1").arg(i + 1);
        const QChar letter = code[i];
        // Depth 50 and height 40 are shared; only the width differs for 'w', so size alone is
        // enough to break a run.
        Location l = measured(place(id, "Cabinet", letter == u'b' ? K::box : K::drawer), letter == u'w' ? 200 : 100, 50, 40);
        if (letter == u'g')
            l = withGrid(l, 2, 2);
        places.append(l);
        if (letter == u'c')
            places.append(place(id + QStringLiteral(" inside"), id, K::compartment));
    }
    return places;
}

} // namespace

class TestLocationRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void guides_data();
    void guides();
    void series_data();
    void series();
    void seriesRows();
    void seriesOnlyInArchiveOrderWithoutFilters();
    void filters_data();
    void filters();
    void sorting_data();
    void sorting();
    void subtreeTotalsAddUpReachablePlaces();
};

// A child with later siblings gets "├", the last child "└"; below an ancestor that is not the last
// child the column shows "│", and below a last child it is blank.
void TestLocationRows::guides_data()
{
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("whole tree") << QStringList{}
                                << QStringList{"Room -",      "├ Cabinet -", "│ ├ Drawer 1", "│ └ Drawer 2",
                                               "└ Shelf -",   "  └ Box",     "Attic"};
    // The cabinet becomes the last child: its own line ends and its drawers lose the pipe.
    QTest::newRow("after deleting the shelf") << QStringList{"Shelf", "Box"}
                                              << QStringList{"Room -", "└ Cabinet -", "  ├ Drawer 1", "  └ Drawer 2", "Attic"};
    QTest::newRow("after deleting the last drawer")
        << QStringList{"Drawer 2"} << QStringList{"Room -", "├ Cabinet -", "│ └ Drawer 1", "└ Shelf -", "  └ Box", "Attic"};
}

void TestLocationRows::guides()
{
    QFETCH(QStringList, deleted);
    QFETCH(QStringList, expected);
    QList<Location> places = house();
    // Deleting from the place list before building the tree makes a different place the last
    // child, which changes the guides.
    places.removeIf([&](const Location &l) { return deleted.contains(l.id); });
    const Archive archive(places);
    QCOMPARE(archive.rows(archive.everythingOpen()), expected);
}

// A run of six or more alike consecutive siblings folds into one group, and five stay single. A
// grid drawer, a drawer with a child or a place of another kind is never part of a run, and it
// ends the run before it.
void TestLocationRows::series_data()
{
    QTest::addColumn<QString>("siblings");
    QTest::addColumn<QList<int>>("groups");

    QTest::newRow("six alike fold") << "dddddd" << QList<int>{6};
    QTest::newRow("five alike stay") << "ddddd" << QList<int>{1, 1, 1, 1, 1};
    QTest::newRow("seven alike") << "ddddddd" << QList<int>{7};
    // Three 100 mm drawers make a run too short to fold; then six 200 mm drawers fold as a new
    // run.
    QTest::newRow("a new run starts where one ends") << "dddwwwwww" << QList<int>{1, 1, 1, 6};
    QTest::newRow("a grid breaks a run and starts none") << "dddgddd" << QList<int>{1, 1, 1, 1, 1, 1, 1};
    QTest::newRow("a grid before a run") << "gdddddd" << QList<int>{1, 6};
    // "dddcdddddd": the drawer with a child stands alone and ends the first three; the six after
    // it fold.
    QTest::newRow("a child breaks a run") << "dddcdddddd" << QList<int>{1, 1, 1, 1, 6};
    QTest::newRow("another kind breaks a run") << "dddbddd" << QList<int>{1, 1, 1, 1, 1, 1, 1};
}

void TestLocationRows::series()
{
    QFETCH(QString, siblings);
    QFETCH(QList<int>, groups);
    const LocationTree tree(siblingsFrom(siblings));
    QList<const Location *> list;
    // groupSeries takes pointers to places in the tree, in archive order, so each child is looked
    // up by its id.
    for (const Location &l : tree.childrenOf(QStringLiteral("Cabinet")))
        list.append(tree[l.id]);
    QList<int> sizes;
    for (const SiblingGroup &group : groupSeries(tree, list))
        sizes.append(int(group.count));
    QCOMPARE(sizes, groups);
}

void TestLocationRows::seriesRows()
{
    // After prepend, index 1 is Cabinet, which is moved under Room; Drawer 7 is 200 mm wide, so it
    // stays out of the run of six.
    QList<Location> places = siblingsFrom(QStringLiteral("ddddddw"));
    places.prepend(place("Room", std::nullopt, K::warehouse));
    places[1].parentId = QStringLiteral("Room");
    places.append(place("Shelf", "Room", K::shelf));
    const Archive archive(places);

    // The series key is not in this set, so the series row stays closed even though its parents
    // are open.
    const QSet<QString> closed{"Room", "Cabinet"};
    QCOMPARE(archive.rows(closed), (QStringList{"Room -", "├ Cabinet -", "│ ├ [6] Drawer 1 … Drawer 6 +", "│ └ Drawer 7",
                                                "└ Shelf"}));
    const QList<LocationRow> rows = locationRows(archive.tree, closed, archive.totals, &archive.model, {}, {});
    // A series row's key is "s:" followed by its first member's id; that is the key the open set
    // uses.
    QCOMPARE(rows[2].key, QStringLiteral("s:Drawer 1"));
    QCOMPARE(rows[2].members.size(), 6);

    // Opened by its key, the members follow as leaves, one level deeper.
    QCOMPARE(archive.rows(closed + QSet<QString>{"s:Drawer 1"}),
             (QStringList{"Room -", "├ Cabinet -", "│ ├ [6] Drawer 1 … Drawer 6 -", "│ │ ├ Drawer 1", "│ │ ├ Drawer 2",
                          "│ │ ├ Drawer 3", "│ │ ├ Drawer 4", "│ │ ├ Drawer 5", "│ │ └ Drawer 6", "│ └ Drawer 7",
                          "└ Shelf"}));
}

// Series fold only in archive order with no filter active; any sort key or filter lists the
// members singly.
void TestLocationRows::seriesOnlyInArchiveOrderWithoutFilters()
{
    const Archive archive(siblingsFrom(QStringLiteral("dddddd")));
    const QSet<QString> open{"Cabinet"};
    const QStringList singles{"Cabinet -",    "├ Drawer 1", "├ Drawer 2", "├ Drawer 3",
                              "├ Drawer 4",   "├ Drawer 5", "└ Drawer 6"};
    QCOMPARE(archive.rows(open), (QStringList{"Cabinet -", "└ [6] Drawer 1 … Drawer 6 +"}));
    QCOMPARE(archive.rows(open, {}, SortOrder{SortKey::name, false}), singles);
    LocationFilters search;
    // The search matches only Cabinet; the drawers show because Cabinet is open, and even so they
    // are not folded.
    search.query = QStringLiteral("cabinet");
    QCOMPARE(archive.rows(open, search), singles);
    LocationFilters drawers;
    drawers.setKind(K::drawer, true);
    QCOMPARE(archive.rows(open, drawers), singles);
    // Back to archive order and no filters: the series returns.
    QCOMPARE(archive.rows(open, {}, SortOrder{}), (QStringList{"Cabinet -", "└ [6] Drawer 1 … Drawer 6 +"}));
}

// A place passes when it meets every active group of filters: the search, the state chips and the
// kinds, where any chosen kind is enough. Ancestors of a passing place are shown and forced open;
// under a search match only, its own children show as far as the open set allows.
void TestLocationRows::filters_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QList<StateFilter>>("states");
    QTest::addColumn<QList<LocationKind>>("kinds");
    QTest::addColumn<QStringList>("open");
    QTest::addColumn<bool>("withModel");
    QTest::addColumn<QStringList>("expected");

    const QList<StateFilter> noState;
    const QList<LocationKind> noKind;
    const QStringList closed;
    QTest::newRow("search: match with its ancestors open")
        << "  SHELF a " << noState << noKind << closed << true << QStringList{"Room -", "└ Shelf A +"};
    QTest::newRow("search: below the match as far as opened")
        << "shelf a" << noState << noKind << QStringList{"Shelf A"} << true
        << QStringList{"Room -", "└ Shelf A -", "  ├ Cabinet +", "  └ Box"};
    QTest::newRow("search: by code") << "sa" << noState << noKind << closed << true << QStringList{"Room -", "└ Shelf A +"};
    // No drawer is in the open set, yet Room, Shelf A and Cabinet show as open because they lead
    // to matches.
    QTest::newRow("search: an ancestor of a match is forced open")
        << "drawer" << noState << noKind << closed << true
        << QStringList{"Room -", "└ Shelf A -", "  └ Cabinet -", "    ├ Drawer 1", "    └ Drawer 2"};
    // Once a state chip is on, only matches and their ancestors are listed; Cabinet, although
    // open, shows no children and so no marker.
    QTest::newRow("search and grid: matches and ancestors only")
        << "a" << QList<StateFilter>{StateFilter::grid} << noKind << QStringList{"Cabinet"} << true
        << QStringList{"Room -", "└ Shelf A -", "  └ Cabinet"};
    QTest::newRow("grid") << "" << QList<StateFilter>{StateFilter::grid} << noKind << closed << true
                          << QStringList{"Room -", "└ Shelf A -", "  └ Cabinet"};
    // Room and Shelf A hold lots only in places below them: they do not pass.
    QTest::newRow("empty") << "" << QList<StateFilter>{StateFilter::empty} << noKind << closed << true
                           << QStringList{"Room -", "└ Shelf A -", "  └ Cabinet -", "    └ Drawer 2", "Attic"};
    QTest::newRow("nearly full") << "" << QList<StateFilter>{StateFilter::nearlyFull} << noKind << closed << true
                                 << QStringList{"Room -", "└ Shelf A -", "  └ Cabinet -", "    └ Drawer 1"};
    // Without a model no place has a fill estimate, so nothing counts as nearly full and the list
    // is empty.
    QTest::newRow("nearly full without an estimate")
        << "" << QList<StateFilter>{StateFilter::nearlyFull} << noKind << closed << false << QStringList{};
    QTest::newRow("kind") << "" << noState << QList<LocationKind>{K::bag} << closed << true
                          << QStringList{"Room -", "└ Shelf B -", "  └ Bag"};
    QTest::newRow("any chosen kind") << "" << noState << QList<LocationKind>{K::bag, K::box} << closed << true
                                     << QStringList{"Room -", "├ Shelf A -", "│ └ Box", "└ Shelf B -", "  └ Bag"};
    // Room is a warehouse too, but it holds lots below it, so only Attic meets both conditions.
    QTest::newRow("empty and kind") << "" << QList<StateFilter>{StateFilter::empty} << QList<LocationKind>{K::warehouse}
                                    << closed << true << QStringList{"Attic"};
    QTest::newRow("grid, search and kind") << "cab" << QList<StateFilter>{StateFilter::grid}
                                           << QList<LocationKind>{K::cabinet} << closed << true
                                           << QStringList{"Room -", "└ Shelf A -", "  └ Cabinet"};
    QTest::newRow("nothing passes") << "zzz" << noState << noKind << closed << true << QStringList{};
}

void TestLocationRows::filters()
{
    QFETCH(QString, search);
    QFETCH(QList<StateFilter>, states);
    QFETCH(QList<LocationKind>, kinds);
    QFETCH(QStringList, open);
    QFETCH(bool, withModel);
    QFETCH(QStringList, expected);

    LocationFilters filters;
    filters.query = LocationFilters::normalizedQuery(search);
    for (StateFilter state : states)
        filters.setState(state, true);
    for (LocationKind kind : kinds)
        filters.setKind(kind, true);
    // Every row sets at least one filter, so each case really runs the filtered path.
    QVERIFY(filters.isFiltering());
    // A new archive is built for each row, and the open list is turned into a set of ids.
    QCOMPARE(rowsStorage().rows(idSet(open), filters, {}, withModel), expected);
}

// Sorting orders siblings at every level, Cabinet's slots included; pieces and lots are subtree
// totals, so Cabinet counts 3 pieces in 2 lots. Ties, and the fall back when fill cannot be
// estimated, go by natural name order, ascending even when descending is asked for. -1 stands for
// no sort key.
void TestLocationRows::sorting_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<bool>("withModel");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("archive order") << -1 << false << true
                                   << QStringList{"Cabinet -", "├ Slot b", "└ Slot a", "Drawer 10", "drawer 2", "Box 1", "Bag"};
    // Cabinet and Drawer 10 both hold 3 pieces: names decide, ascending.
    QTest::newRow("most pieces first") << int(SortKey::pieces) << true << true
                                       << QStringList{"drawer 2", "Box 1", "Cabinet -", "├ Slot a", "└ Slot b", "Drawer 10", "Bag"};
    QTest::newRow("fewest pieces first") << int(SortKey::pieces) << false << true
                                         << QStringList{"Bag", "Cabinet -", "├ Slot b", "└ Slot a", "Drawer 10", "Box 1", "drawer 2"};
    // Box 1, drawer 2 and Drawer 10 hold one lot each; natural order puts 2 before 10 and ignores
    // case.
    QTest::newRow("most lots first") << int(SortKey::lots) << true << true
                                     << QStringList{"Cabinet -", "├ Slot a", "└ Slot b", "Box 1", "drawer 2", "Drawer 10", "Bag"};
    QTest::newRow("names") << int(SortKey::name) << false << true
                           << QStringList{"Bag", "Box 1", "Cabinet -", "├ Slot a", "└ Slot b", "drawer 2", "Drawer 10"};
    QTest::newRow("names backwards") << int(SortKey::name) << true << true
                                     << QStringList{"Drawer 10", "drawer 2", "Cabinet -", "├ Slot b", "└ Slot a", "Box 1", "Bag"};
    // The kind order puts the cabinet first, then the box, then the places made by place() with no
    // kind given, and the bag last.
    QTest::newRow("kinds in display order") << int(SortKey::kind) << false << true
                                            << QStringList{"Cabinet -", "├ Slot a", "└ Slot b", "Box 1", "drawer 2", "Drawer 10", "Bag"};
    // Drawer 10, Box 1 and Bag are measured and get an estimate, Bag with no lots at the bottom of
    // them; Cabinet, its slots and drawer 2 are not measured and sort last by name.
    QTest::newRow("fullest first, no estimate last") << int(SortKey::fill) << true << true
                                                     << QStringList{"Box 1", "Drawer 10", "Bag", "Cabinet -", "├ Slot a", "└ Slot b", "drawer 2"};
    // Going ascending reverses the estimated places and moves the places without an estimate to
    // the front, but they keep their ascending name order.
    QTest::newRow("emptiest first, no estimate first") << int(SortKey::fill) << false << true
                                                       << QStringList{"Cabinet -", "├ Slot a", "└ Slot b", "drawer 2", "Bag", "Drawer 10", "Box 1"};
    QTest::newRow("fill without a model: by name") << int(SortKey::fill) << true << false
                                                   << QStringList{"Bag", "Box 1", "Cabinet -", "├ Slot a", "└ Slot b", "drawer 2", "Drawer 10"};
}

void TestLocationRows::sorting()
{
    QFETCH(int, key);
    QFETCH(bool, descending);
    QFETCH(bool, withModel);
    QFETCH(QStringList, expected);

    // Cabinet's slots are listed as b before a, so archive order differs from name order.
    const Archive archive(
        {
            place("Cabinet", std::nullopt, K::cabinet),
            place("Slot b", "Cabinet"),
            place("Slot a", "Cabinet"),
            measured(place("Drawer 10"), 10, 10, 10),
            place("drawer 2"),
            measured(place("Box 1", std::nullopt, K::box), 10, 10, 10),
            measured(place("Bag", std::nullopt, K::bag), 10, 10, 10),
        },
        {
            lot("a", "x", 1, 1, QStringLiteral("Slot b")),
            lot("b", "x", 1, 2, QStringLiteral("Slot a")),
            lot("c", "3001", 1, 3, QStringLiteral("Drawer 10")),
            lot("d", "x", 1, 20, QStringLiteral("drawer 2")),
            lot("e", "3001", 1, 5, QStringLiteral("Box 1")),
        });
    SortOrder sort;
    // Without a key the default SortOrder is archive order.
    if (key >= 0)
        sort = {SortKey(key), descending};
    QCOMPARE(archive.rows({"Cabinet"}, {}, sort, withModel), expected);
}

void TestLocationRows::subtreeTotalsAddUpReachablePlaces()
{
    const LocationTree tree({
        place("Room", std::nullopt, K::warehouse),
        place("Cabinet", "Room", K::cabinet),
        place("Drawer", "Cabinet"),
        place("Attic", std::nullopt, K::warehouse),
        // Parents that name each other cannot be reached from the top.
        place("Loop a", "Loop b"),
        place("Loop b", "Loop a"),
    });
    // Own totals per place as lots then pieces, including one for an id that is not in the tree.
    const LocationTotals own{
        {"Room", {1, 5}},
        {"Drawer", {2, 10}},
        {"Loop a", {1, 1}},
        {"Gone", {7, 70}},
    };
    const LocationTotals totals = subtreeTotals(tree, own);
    // Room adds its own 1 lot and 5 pieces to Drawer's 2 and 10, through Cabinet: 3 lots and 15
    // pieces.
    QCOMPARE(totals.value("Room"), (LocationTotal{3, 15}));
    QCOMPARE(totals.value("Cabinet"), (LocationTotal{2, 10}));
    QCOMPARE(totals.value("Drawer"), (LocationTotal{2, 10}));
    // A reachable place with no lots still gets a zero entry.
    QCOMPARE(totals.value("Attic"), (LocationTotal{0, 0}));
    // Four entries: the loop places cannot be reached from the top and Gone is not a place, so
    // neither gets one.
    QCOMPARE(totals.size(), 4);
}

// These tests need no application object, so QtTest runs them without one.
QTEST_APPLESS_MAIN(TestLocationRows)
#include "tst_location_rows.moc"

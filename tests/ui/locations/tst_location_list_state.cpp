/*
 * Unit tests for the location list's view state: how a chosen sort key turns into a new sort
 * order, the sort labels, how the state filter chips exclude each other, the set of open locations
 * kept in a PreferencesStore, and the per-place top parts with their cache. Each test gets a new
 * temporary directory and store from init, so no open set is stored when it starts. The rows
 * helper reads the open set from the store through openLocations and renders the tree with no
 * totals, model, filters or sort, so the expected strings show only guides, names and +/- markers.
 * Store changes are awaited with test::await before the store is read.
 */
#include <memory>

#include <QTemporaryDir>
#include <QtTest>

#include "l10n/localizations_delegate.h"
#include "location_row_fixtures.h"
#include "preferences_store.h"
#include "support/test_support.h"
#include "ui/locations/open_locations.h"
#include "ui/locations/top_parts.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::ui::locations;
using namespace kelvara::ui::locations::fixtures;

// QTest columns and QFETCH can only carry registered metatypes, so the optional sort key must be
// declared before the data tables use it.
Q_DECLARE_METATYPE(std::optional<kelvara::ui::locations::SortKey>)

namespace {

using K = LocationKind;

// A room with a cabinet of six alike drawers (one series) and a shelf; an attic.
QList<Location> listStorage()
{
    // Cabinet's six drawers come out below as one series row keyed "s:Drawer 1", and Attic is a
    // second top-level place with no children, so it never gets a +/- marker.
    QList<Location> places{
        place("Room", std::nullopt, K::warehouse),
        place("Cabinet", "Room", K::cabinet),
    };
    // The bounds are inclusive, giving "Drawer 1" to "Drawer 6"; tst_location_rows shows that five
    // alike siblings stay single, so six is the smallest run that folds.
    for (int i = 1; i <= 6; ++i)
        places.append(place(QStringLiteral("Drawer %1").arg(i), "Cabinet"));
    places.append(place("Shelf", "Room", K::shelf));
    places.append(place("Attic", std::nullopt, K::warehouse));
    return places;
}

} // namespace

class TestLocationListState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs init before every test function, so each test starts with an empty store in a
    // directory of its own.
    void init();

    void choosingSortKeys_data();
    void choosingSortKeys();
    void sortLabels();
    void stateChipsExcludeEachOther_data();
    void stateChipsExcludeEachOther();

    void openSetStartsWithTopLevel();
    void toggleRevealAndSurviveRestart();
    void expandAllFoldsEverySeriesAndCollapseAllClosesTopLevel();

    void topParts();
    void topPartsRebuiltOnlyForNewObjects();

private:
    // Renders the tree the way the list shows it under the stored open set, with every other input
    // left empty.
    QStringList rows(const LocationTree &tree) const
    {
        // When nothing is stored, openLocations gives the top-level places, so this helper also
        // shows the default state.
        const QSet<QString> open = openSet(openLocations(m_store->value(), tree));
        return rowTexts(locationRows(tree, open, {}, nullptr, {}, {}));
    }

    // Members are destroyed in reverse order, so when the test object is destroyed the store goes
    // before the directory that holds its file.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferencesStore> m_store;
};

void TestLocationListState::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = PreferencesStore::load(m_dir->filePath(QStringLiteral("preferences.json")));
}

// The rule these rows pin down: choosing the current key flips its direction, while choosing
// another key starts at that key's own default, ascending for name and kind and descending for
// pieces, lots and fill. Choosing no key, which is archive order, always gives ascending.
void TestLocationListState::choosingSortKeys_data()
{
    QTest::addColumn<std::optional<SortKey>>("currentKey");
    QTest::addColumn<bool>("currentDescending");
    QTest::addColumn<std::optional<SortKey>>("chosen");
    QTest::addColumn<std::optional<SortKey>>("key");
    QTest::addColumn<bool>("descending");

    const std::optional<SortKey> none;
    // From no key, choosing pieces gives {pieces, descending}; choosing it again from there gives
    // {pieces, ascending}.
    QTest::newRow("pieces: most first") << none << false << std::optional(SortKey::pieces) << std::optional(SortKey::pieces) << true;
    QTest::newRow("pieces again: fewest first") << std::optional(SortKey::pieces) << true << std::optional(SortKey::pieces)
                                                << std::optional(SortKey::pieces) << false;
    QTest::newRow("then name: A to Z") << std::optional(SortKey::pieces) << false << std::optional(SortKey::name)
                                       << std::optional(SortKey::name) << false;
    QTest::newRow("name again: Z to A") << std::optional(SortKey::name) << false << std::optional(SortKey::name)
                                        << std::optional(SortKey::name) << true;
    QTest::newRow("kind") << std::optional(SortKey::name) << true << std::optional(SortKey::kind) << std::optional(SortKey::kind) << false;
    QTest::newRow("lots") << none << false << std::optional(SortKey::lots) << std::optional(SortKey::lots) << true;
    QTest::newRow("fill") << std::optional(SortKey::kind) << false << std::optional(SortKey::fill) << std::optional(SortKey::fill) << true;
    // The previous descending flag is dropped: archive order is stored as {none, false}.
    QTest::newRow("archive order") << std::optional(SortKey::fill) << true << none << none << false;
    QTest::newRow("archive order again") << none << false << none << none << false;
}

void TestLocationListState::choosingSortKeys()
{
    QFETCH(std::optional<SortKey>, currentKey);
    QFETCH(bool, currentDescending);
    QFETCH(std::optional<SortKey>, chosen);
    QFETCH(std::optional<SortKey>, key);
    QFETCH(bool, descending);
    // chosen returns the new order rather than changing the old one; the extra parentheses keep
    // the brace commas out of the macro's argument list.
    QCOMPARE(SortOrder({currentKey, currentDescending}).chosen(chosen), (SortOrder{key, descending}));
}

void TestLocationListState::sortLabels()
{
    const auto l = l10n::lookupAppLocalizations(l10n::AppLocale::fromString(QStringLiteral("en")));
    QStringList labels;
    // SortKey values run from 0 up to sortKeyCount, so the labels come out in enum order: name,
    // kind ("Type"), pieces, lots, fill.
    for (int key = 0; key < sortKeyCount; ++key)
        labels.append(sortLabel(*l, SortKey(key)));
    QCOMPARE(labels, (QStringList{"Name", "Type", "Pieces", "Lots", "Fill"}));
}

// Empty and nearly full cannot both be on; grid can be combined with either, and turning a chip
// off removes only that chip.
void TestLocationListState::stateChipsExcludeEachOther_data()
{
    QTest::addColumn<QList<StateFilter>>("on");
    QTest::addColumn<StateFilter>("turned");
    QTest::addColumn<bool>("turnedOn");
    QTest::addColumn<QList<StateFilter>>("expected");

    using F = StateFilter;
    // Turning empty on with {nearlyFull, grid} on removes nearlyFull and keeps grid, giving
    // {empty, grid}.
    QTest::newRow("empty turns nearly full off") << QList<F>{F::nearlyFull, F::grid} << F::empty << true << QList<F>{F::empty, F::grid};
    QTest::newRow("nearly full turns empty off") << QList<F>{F::empty} << F::nearlyFull << true << QList<F>{F::nearlyFull};
    QTest::newRow("grid joins either") << QList<F>{F::empty} << F::grid << true << QList<F>{F::empty, F::grid};
    QTest::newRow("off removes only its own") << QList<F>{F::empty, F::grid} << F::empty << false << QList<F>{F::grid};
}

void TestLocationListState::stateChipsExcludeEachOther()
{
    QFETCH(QList<StateFilter>, on);
    QFETCH(StateFilter, turned);
    QFETCH(bool, turnedOn);
    QFETCH(QList<StateFilter>, expected);

    LocationFilters filters;
    // One kind chip is always on, which is why chipCount is compared with the number of states
    // plus one.
    filters.setKind(K::bag, true);
    for (StateFilter f : on)
        filters.states.insert(f);
    filters.setState(turned, turnedOn);
    QList<StateFilter> result;
    // Walking the enum rather than the set gives a fixed order for the comparison, independent of
    // how the set iterates.
    for (int f = 0; f < stateFilterCount; ++f) {
        if (filters.states.contains(StateFilter(f)))
            result.append(StateFilter(f));
    }
    QCOMPARE(result, expected);
    QCOMPARE(filters.chipCount(), expected.size() + 1);
}

// With nothing stored, the open set is every top-level place in archive order, so Room shows its
// children with Cabinet still closed.
void TestLocationListState::openSetStartsWithTopLevel()
{
    const LocationTree tree(listStorage());
    QVERIFY(!m_store->value().expandedLocations);
    QCOMPARE(openLocations(m_store->value(), tree), (QStringList{"Room", "Attic"}));
    QCOMPARE(rows(tree), (QStringList{"Room -", "├ Cabinet +", "└ Shelf", "Attic"}));
    // Computed, not stored.
    QVERIFY(!m_store->value().expandedLocations);
    // Working out the default neither writes the value nor creates the preferences file.
    QVERIFY(!QFile::exists(m_store->path()));
}

void TestLocationListState::toggleRevealAndSurviveRestart()
{
    const LocationTree tree(listStorage());
    // Toggling while nothing is stored starts from the default {Room, Attic} and removes Room,
    // leaving only Attic stored.
    test::await(toggleOpen(*m_store, tree, QStringLiteral("Room")));
    QCOMPARE(*m_store->value().expandedLocations, QStringList{"Attic"});
    QCOMPARE(rows(tree), (QStringList{"Room +", "Attic"}));

    // Nothing without a tree yet, nor for a place already open.
    test::await(revealLocation(*m_store, nullptr, QStringLiteral("Room")));
    // Revealing a place that is already open leaves the stored list as it was.
    test::await(revealLocation(*m_store, &tree, QStringLiteral("Attic")));
    QCOMPARE(*m_store->value().expandedLocations, QStringList{"Attic"});

    test::await(revealLocation(*m_store, &tree, QStringLiteral("Cabinet")));
    test::await(toggleOpen(*m_store, tree, QStringLiteral("Room")));
    // A series is opened by its row key, "s:" followed by its first member's id, stored next to
    // plain ids.
    test::await(toggleOpen(*m_store, tree, QStringLiteral("s:Drawer 1")));
    QCOMPARE(*m_store->value().expandedLocations, (QStringList{"Attic", "Cabinet", "Room", "s:Drawer 1"}));

    // The set, series key included, is read back after a restart.
    const auto restarted = PreferencesStore::load(m_store->path());
    QCOMPARE(restarted->value().expandedLocations, m_store->value().expandedLocations);
    const QStringList open{"Room -", "├ Cabinet -", "│ └ [6] Drawer 1 … Drawer 6 -", "│   ├ Drawer 1", "│   ├ Drawer 2",
                           "│   ├ Drawer 3", "│   ├ Drawer 4", "│   ├ Drawer 5", "│   └ Drawer 6", "└ Shelf", "Attic"};
    QCOMPARE(rows(tree), open);

    // Ids of places that are gone stay and change nothing.
    test::await(revealLocation(*m_store, &tree, QStringLiteral("Deleted")));
    QCOMPARE(rows(tree), open);
}

void TestLocationListState::expandAllFoldsEverySeriesAndCollapseAllClosesTopLevel()
{
    const LocationTree tree(listStorage());
    // The stored set is first replaced by only the series key, to show that expandAll drops it.
    test::await(saveOpenLocations(*m_store, {"s:Drawer 1"}));
    // expandAll stores exactly the places that have children, Room and Cabinet; the series key is
    // not kept, so the series row is shown closed.
    test::await(expandAll(*m_store, tree));
    QCOMPARE(*m_store->value().expandedLocations, (QStringList{"Room", "Cabinet"}));
    QCOMPARE(rows(tree), (QStringList{"Room -", "├ Cabinet -", "│ └ [6] Drawer 1 … Drawer 6 +", "└ Shelf", "Attic"}));

    test::await(collapseAll(*m_store));
    // collapseAll stores an empty list, which is not the same as nothing stored: with an empty
    // list even the top-level places are closed instead of falling back to the default.
    QCOMPARE(m_store->value().expandedLocations, std::optional(QStringList{}));
    QCOMPARE(rows(tree), (QStringList{"Room +", "Attic"}));
}

void TestLocationListState::topParts()
{
    // Two places that name each other as parent form a loop that never reaches a top-level place.
    const LocationTree tree({
        place("Room", std::nullopt, K::warehouse),
        place("Drawer 1", "Room"),
        place("Drawer 2", "Room"),
        place("Loop a", "Loop b"),
        place("Loop b", "Loop a"),
    });
    // The fourth argument is the piece count the parts are ranked by: 5, 50, 7, 100, 1, 999, 3 and
    // 2.
    const QList<Lot> lots{
        lot("small", "3001", 1, 5, QStringLiteral("Drawer 1")),
        lot("big", "3001", 2, 50, QStringLiteral("Drawer 1")),
        lot("mid", "3003", 1, 7, QStringLiteral("Drawer 1")),
        lot("huge", "3004", 1, 100, QStringLiteral("Drawer 2")),
        lot("one", "3005", 1, 1, QStringLiteral("Drawer 2")),
        lot("loose", "3006", 1, 999, std::nullopt),
        lot("lost", "3007", 1, 3, QStringLiteral("Gone")),
        lot("looped", "3008", 1, 2, QStringLiteral("Loop a")),
    };
    // The accessor tells topParts how to get a Lot from each element; here the elements are
    // already lots.
    const auto top = ui::locations::topParts(tree, lots, [](const Lot &l) -> const Lot & { return l; });
    // value() gives an empty list for places with no entry, so a missing place reads as no parts.
    const auto ids = [&](const QString &placeId) {
        QStringList result;
        for (const Lot &l : top.value(placeId))
            result.append(l.id);
        return result;
    };
    // At most four, the largest first; the unplaced lot counts nowhere.
    QCOMPARE(ids("Room"), (QStringList{"huge", "big", "mid", "small"}));
    QCOMPARE(ids("Drawer 1"), (QStringList{"big", "mid", "small"}));
    QCOMPARE(ids("Drawer 2"), (QStringList{"huge", "one"}));
    // A lot whose place is not in the tree still gets an entry under that id.
    QCOMPARE(ids("Gone"), QStringList{"lost"});
    // A loop of parents counts each place once.
    QCOMPARE(ids("Loop a"), QStringList{"looped"});
    QCOMPARE(ids("Loop b"), QStringList{"looped"});
    // Six entries: Room, Drawer 1, Drawer 2, Gone, Loop a and Loop b; Cabinet-free tree,
    // Attic-free tree, and the unplaced lot adds none.
    QCOMPARE(top.size(), 6);
}

// The cache decides whether to rebuild by the identity of the tree and lot objects, not their
// contents; the counter records how many times the accessor is called.
void TestLocationListState::topPartsRebuiltOnlyForNewObjects()
{
    const LocationTree tree(listStorage());
    const QList<Lot> lots{lot("a", "3001", 1, 5, QStringLiteral("Drawer 1"))};
    int reads = 0;
    const auto lotOf = [&](const Lot &l) -> const Lot & {
        ++reads;
        return l;
    };
    TopPartsCache<Lot> cache;
    QCOMPARE(cache.get(tree, lots, lotOf).value("Room").size(), 1);
    const int firstBuild = reads;
    // A build has to read at least one lot, so a later equal count shows no rebuild happened.
    QVERIFY(firstBuild > 0);

    // The same objects, also through copies that share them: kept.
    const LocationTree sameTree = tree;
    const QList<Lot> sameLots = lots;
    cache.get(sameTree, sameLots, lotOf);
    QCOMPARE(reads, firstBuild);

    // Equal contents in new objects: built again.
    cache.get(LocationTree(listStorage()), lots, lotOf);
    QCOMPARE(reads, 2 * firstBuild);
    QList<Lot> newLots{lot("b", "3001", 1, 9, QStringLiteral("Shelf"))};
    // A new lot list is also rebuilt: lot "b" on Shelf rolls up to Room and becomes its first
    // part.
    QCOMPARE(cache.get(tree, newLots, lotOf).value("Room").constFirst().id, QStringLiteral("b"));
}

// Creates a QCoreApplication without GUI classes and runs every private slot as a test.
QTEST_GUILESS_MAIN(TestLocationListState)
#include "tst_location_list_state.moc"

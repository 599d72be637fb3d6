/*
 * Drives the archive repository through a RepositoryFixture to check place operations: adding
 * single places and numbered series, editing, moving and deleting. The cases also cover siblings'
 * sizes and lots left without a place. Each case seeds rows, takes a snapshot with f.rows(), runs
 * one awaited repository call and compares the stored rows field by field. Successful operations
 * are expected to add one history record and pass undoRedoMismatch against the snapshot. Refused
 * operations must leave rows, records and calls untouched.
 */
#include <limits>

#include <QUuid>
#include <QtTest>

#include "data/archive/archive_repository.h"
#include "repository_fixture.h"
#include "support/test_support.h"

using namespace kelvara::archive;
using namespace kelvara::archive::fixtures;
using kelvara::test::await;
using kelvara::test::failureOf;

Q_DECLARE_METATYPE(std::optional<kelvara::archive::InnerSize>)

namespace {

// Marks the top level in string data columns; idOrNone turns it into nullopt.
const QString none = QStringLiteral("-");

std::optional<QString> idOrNone(const QString &id)
{
    return id == none ? std::nullopt : std::optional(id);
}

// A size counts only when all three inner dimensions are set, so a partly measured place compares
// as having none.
std::optional<InnerSize> sizeOf(const Location &l)
{
    if (!l.innerWidth || !l.innerDepth || !l.innerHeight)
        return std::nullopt;
    return InnerSize{*l.innerWidth, *l.innerDepth, *l.innerHeight};
}

// A warehouse R holding a gridded cabinet C1 (drawer D1 on a cell), a cabinet C2 (drawers
// D2 and D3, sorted 5 and -3) and a cabinet E whose one drawer F is sorted -4; beside R a
// top-level shelf S sorted 7.
QList<Location> moveTree()
{
    // c1's grid, together with d1's cell, size and sort order, lets the move cases check that only
    // the cell is dropped.
    Location c1 = withGrid(storedPlace("c1", "r", LocationKind::cabinet), 3, 4);
    return {
        storedPlace("r", std::nullopt, LocationKind::warehouse),
        storedPlace("s", std::nullopt, LocationKind::shelf, 7),
        c1,
        measured(inCell(storedPlace("d1", "c1", LocationKind::drawer, 1002), 1, 2, 1, 2), 10, 20, 30),
        storedPlace("d1x", "d1", LocationKind::compartment),
        storedPlace("c2", "r", LocationKind::cabinet),
        storedPlace("d2", "c2", LocationKind::drawer, 5),
        storedPlace("d3", "c2", LocationKind::drawer, -3),
        storedPlace("e", "r", LocationKind::cabinet),
        storedPlace("f", "e", LocationKind::drawer, -4),
    };
}

} // namespace

class TestPlaceOperations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A new place's sort order is row x 1000 + column of its cell, so row 2, column 3 gives 2003.
    // Spans do not count, and no cell gives 0.
    void addLocationSortsByCell_data()
    {
        QTest::addColumn<std::optional<GridCell>>("cell");
        QTest::addColumn<int>("sortOrder");

        QTest::newRow("no cell") << std::optional<GridCell>() << 0;
        QTest::newRow("row 2, column 3") << std::optional(GridCell{2, 3, 1, 1}) << 2003;
        QTest::newRow("spanning 2 x 3 from B1") << std::optional(GridCell{1, 0, 2, 3}) << 1000;
        QTest::newRow("first cell") << std::optional(GridCell{0, 0, 1, 1}) << 0;
    }

    void addLocationSortsByCell()
    {
        QFETCH(std::optional<GridCell>, cell);
        QFETCH(int, sortOrder);
        RepositoryFixture f;
        Location box = withGrid(storedPlace("box", std::nullopt, LocationKind::box), 4, 5);
        f.seed({box});
        const ArchiveSnapshot before = f.rows();

        const QString id = await(f.repo->addLocation(
            {.code = "K1", .kind = LocationKind::compartment, .name = "Red", .parentId = "box", .cell = cell,
             .notes = "round ones"}));

        Location expected;
        expected.id = id;
        expected.parentId = "box";
        expected.kind = LocationKind::compartment;
        expected.name = "Red";
        expected.code = "K1";
        expected.sortOrder = sortOrder;
        expected.notes = "round ones";
        if (cell)
            expected = inCell(expected, cell->row, cell->col, cell->rowSpan, cell->colSpan);
        // Both timestamps take the fixture's operation time.
        expected.createdAt = expected.updatedAt = operationAt;
        QCOMPARE(f.place(id), expected);
        // The new id must be a random (version 4) UUID.
        QCOMPARE(QUuid::fromString(id).version(), QUuid::Random);
        QCOMPARE(f.repo->history().undoOp(), ArchiveOp::addLocation);
        QCOMPARE(f.calls, 1);
        const QString m = f.undoRedoMismatch(ArchiveOp::addLocation, before);
        QVERIFY2(m.isEmpty(), qPrintable(m));
    }

    // sameSizeIds copies the new place's inner size, or its lack of one, onto the listed places
    // and sets their updatedAt. Ids that match no place are skipped, and siblings not listed stay
    // exactly as seeded.
    void addLocationSharesInnerSize_data()
    {
        QTest::addColumn<std::optional<InnerSize>>("size");
        QTest::addColumn<QStringList>("sameSizeIds");
        QTest::addColumn<QStringList>("sizedIds"); // places that must carry `size` afterwards

        const std::optional<InnerSize> size = InnerSize{100, 200, 50};
        QTest::newRow("size for the new place and two siblings") << size << QStringList{"a", "b"} << QStringList{"a", "b"};
        QTest::newRow("no size takes the siblings' away") << std::optional<InnerSize>() << QStringList{"a", "b"}
                                                          << QStringList{"a", "b"};
        QTest::newRow("unknown ids are ignored") << size << QStringList{"a", "nowhere"} << QStringList{"a"};
        QTest::newRow("size for the new place only") << size << QStringList() << QStringList();
    }

    void addLocationSharesInnerSize()
    {
        QFETCH(std::optional<InnerSize>, size);
        QFETCH(QStringList, sameSizeIds);
        QFETCH(QStringList, sizedIds);
        RepositoryFixture f;
        const Location c = storedPlace("c", std::nullopt, LocationKind::cabinet);
        const Location a = measured(storedPlace("a", "c"), 1, 2, 3);
        const Location b = measured(storedPlace("b", "c"), 4, 5, 6);
        f.seed({c, a, b});
        const ArchiveSnapshot before = f.rows();

        const QString id = await(f.repo->addLocation(
            {.code = "N", .kind = LocationKind::drawer, .name = "New", .parentId = "c", .innerSize = size,
             .sameSizeIds = sameSizeIds}));

        QCOMPARE(sizeOf(*f.place(id)), size);
        for (const Location &sibling : {a, b}) {
            const Location now = *f.place(sibling.id);
            if (sizedIds.contains(sibling.id)) {
                QCOMPARE(sizeOf(now), size);
                QCOMPARE(now.updatedAt, operationAt);
            } else {
                QCOMPARE(now, sibling);
            }
        }
        // The new place and its resized siblings go into a single history record.
        QCOMPARE(f.recorded(), 1);
        const QString m = f.undoRedoMismatch(ArchiveOp::addLocation, before);
        QVERIFY2(m.isEmpty(), qPrintable(m));
    }

    // An unknown parent stops the add before any row, record or call is made.
    void addLocationUnderUnknownParentFails()
    {
        RepositoryFixture f;
        QVERIFY(failureOf(f.repo->addLocation({.code = "X", .kind = LocationKind::box, .name = "X", .parentId = "gone"})));
        QVERIFY(f.rows().locations.isEmpty());
        QCOMPARE(f.recorded(), 0);
        QCOMPARE(f.calls, 0);
    }

    // A series code is the prefix followed by the number, zero-padded to the digit count of to,
    // with no separator added. 1..10 gives 01..10, and 99..100 gives 099 and 100.
    void addLocationSeries_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("codes");

        QTest::newRow("one digit") << "" << 1 << 9 << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"};
        QTest::newRow("padded to the width of the last")
            << "" << 1 << 10 << QStringList{"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"};
        QTest::newRow("only zero") << "" << 0 << 0 << QStringList{"0"};
        QTest::newRow("prefix without separator") << "D" << 8 << 12 << QStringList{"D08", "D09", "D10", "D11", "D12"};
        QTest::newRow("three digits") << "Box " << 99 << 100 << QStringList{"Box 099", "Box 100"};
    }

    void addLocationSeries()
    {
        QFETCH(QString, prefix);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, codes);
        RepositoryFixture f;
        f.seed({storedPlace("cab", std::nullopt, LocationKind::cabinet)});
        const ArchiveSnapshot before = f.rows();

        await(f.repo->addLocationSeries(prefix, from, to, LocationKind::drawer, QStringLiteral("cab")));

        // The loop expects childrenOf in number order. Each place's name equals its code, and its
        // sort order is its own number.
        const QList<Location> made = f.childrenOf("cab");
        QCOMPARE(made.size(), codes.size());
        QSet<QString> ids;
        for (qsizetype i = 0; i < made.size(); ++i) {
            const Location &l = made[i];
            QCOMPARE(l.code, codes[i]);
            QCOMPARE(l.name, codes[i]);
            QCOMPARE(l.sortOrder, from + int(i));
            QCOMPARE(l.kind, LocationKind::drawer);
            QCOMPARE(l.notes, QString());
            QCOMPARE(l.cellRow, std::nullopt);
            QCOMPARE(l.createdAt, operationAt);
            ids.insert(l.id);
        }
        // Every place gets a distinct id, and the whole series is a single history record.
        QCOMPARE(ids.size(), codes.size());
        QCOMPARE(f.recorded(), 1);
        const QString m = f.undoRedoMismatch(ArchiveOp::addLocation, before);
        QVERIFY2(m.isEmpty(), qPrintable(m));
    }

    // A series may hold at most 1,000 places and must start at zero or above: 1..1000 passes,
    // while 0..1000, which is 1,001 places, fails. from above to is not an error and writes
    // nothing.
    void addLocationSeriesLimits_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("made"); // -1: refused with an error

        QTest::newRow("from above to records nothing") << 5 << 4 << 0;
        QTest::newRow("a thousand places") << 1 << 1000 << 1000;
        QTest::newRow("one more than a thousand") << 0 << 1000 << -1;
        QTest::newRow("negative first number") << -1 << 3 << -1;
        // Counting 0..INT_MAX would need INT_MAX + 1, which does not fit in an int; this series
        // must still be refused.
        QTest::newRow("the whole integer range") << 0 << std::numeric_limits<int>::max() << -1;
        QTest::newRow("from the lowest integer") << std::numeric_limits<int>::min() << 0 << -1;
    }

    void addLocationSeriesLimits()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, made);
        RepositoryFixture f;

        const auto failure = failureOf(f.repo->addLocationSeries("S", from, to, LocationKind::bag, std::nullopt));

        // A failure is expected only for refused rows. Stored places must match the count made,
        // with one record and one call only when places were made.
        QCOMPARE(bool(failure), made < 0);
        QCOMPARE(int(f.rows().locations.size()), std::max(made, 0));
        QCOMPARE(f.recorded(), made > 0 ? 1 : 0);
        QCOMPARE(f.calls, made > 0 ? 1 : 0);
    }

    // Editing replaces code, kind, name, notes and inner size. Parent, cell, grid, sort order and
    // creation time stay, and twin gets the same size through sameSizeIds.
    void updateLocationKeepsTreeAndCell()
    {
        RepositoryFixture f;
        Location c = withGrid(storedPlace("c", std::nullopt, LocationKind::cabinet), 2, 2);
        Location d = withGrid(measured(inCell(storedPlace("d", "c", LocationKind::drawer, 1), 0, 1), 1, 2, 3), 3, 1);
        const Location twin = storedPlace("twin", "c");
        f.seed({c, d, twin});
        const ArchiveSnapshot before = f.rows();

        await(f.repo->updateLocation("d", {.code = "D-7", .kind = LocationKind::box, .name = "Screws", .notes = "left",
                                           .innerSize = InnerSize{40, 50, 60}, .sameSizeIds = {"twin"}}));

        Location expected = measured(d, 40, 50, 60);
        expected.code = "D-7";
        expected.kind = LocationKind::box;
        expected.name = "Screws";
        expected.notes = "left";
        expected.updatedAt = operationAt;
        QCOMPARE(*f.place("d"), expected);
        QCOMPARE(sizeOf(*f.place("twin")), InnerSize({40, 50, 60}));
        QCOMPARE(f.repo->history().undoOp(), ArchiveOp::editLocation);
        const QString m = f.undoRedoMismatch(ArchiveOp::editLocation, before);
        QVERIFY2(m.isEmpty(), qPrintable(m));
    }

    // Even when the edited id is unknown, the listed places are still resized, here to no size,
    // and one record is written; no place is created.
    void updateUnknownLocationStillSizesOthers()
    {
        RepositoryFixture f;
        const Location twin = measured(storedPlace("twin"), 1, 1, 1);
        f.seed({twin});

        await(f.repo->updateLocation("gone", {.code = "G", .kind = LocationKind::box, .name = "G",
                                              .innerSize = std::nullopt, .sameSizeIds = {"twin"}}));

        QCOMPARE(f.rows().locations.size(), 1);
        QCOMPARE(sizeOf(*f.place("twin")), std::nullopt);
        QCOMPARE(f.recorded(), 1);
    }

    // A move is refused onto the place itself, onto any descendant, onto its current parent or an
    // unknown place, and for an unknown place. Otherwise the new sort order is one above the
    // largest sort order among the destination's children, with negatives counted as zero, or 0
    // when there are none. c2 holds 5 and -3, so 6; the top level holds s at 7, so 8; e holds -4,
    // so 1.
    void moveLocation_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("newParent"); // "-": the top level
        QTest::addColumn<int>("sortOrder");     // -1000: the move is refused

        const int refused = -1000;
        QTest::newRow("onto its own child") << "c1" << "d1" << refused;
        QTest::newRow("onto a grandchild") << "c1" << "d1x" << refused;
        QTest::newRow("onto itself") << "d1" << "d1" << refused;
        QTest::newRow("onto its current parent") << "d1" << "c1" << refused;
        QTest::newRow("top-level place to the top level") << "s" << none << refused;
        QTest::newRow("onto an unknown place") << "d1" << "gone" << refused;
        QTest::newRow("an unknown place") << "gone" << "c2" << refused;
        QTest::newRow("after the largest sibling") << "d1" << "c2" << 6;
        QTest::newRow("to the top level") << "d1" << none << 8;
        QTest::newRow("into a place without children") << "d2" << "d3" << 0;
        QTest::newRow("after siblings sorted below zero") << "d1" << "e" << 1;
        QTest::newRow("a whole cabinet") << "c1" << "s" << 0;
    }

    void moveLocation()
    {
        QFETCH(QString, id);
        QFETCH(QString, newParent);
        QFETCH(int, sortOrder);
        RepositoryFixture f;
        f.seed(moveTree());
        const ArchiveSnapshot before = f.rows();

        await(f.repo->moveLocation(id, idOrNone(newParent)));

        // A refused move leaves every row as it was and records nothing.
        if (sortOrder == -1000) {
            QVERIFY(f.rows().locations == before.locations);
            QCOMPARE(f.recorded(), 0);
            QCOMPARE(f.calls, 0);
            return;
        }
        Location expected = *std::find_if(before.locations.begin(), before.locations.end(),
                                          [&](const Location &l) { return l.id == id; });
        expected.parentId = idOrNone(newParent);
        expected.sortOrder = sortOrder;
        // A moved place loses its cell, since that cell belonged to the old parent's grid.
        expected.cellRow = expected.cellCol = expected.cellRowSpan = expected.cellColSpan = std::nullopt;
        expected.updatedAt = operationAt;
        QCOMPARE(*f.place(id), expected);
        // Only the moved place changes: its children come along under it.
        QCOMPARE(f.repo->history().nextUndo()->locations.size(), 1);
        QCOMPARE(f.repo->history().undoOp(), ArchiveOp::moveLocation);
        const QString m = f.undoRedoMismatch(ArchiveOp::moveLocation, before);
        QVERIFY2(m.isEmpty(), qPrintable(m));
    }

    // Lots in the deleted subtree lose their place, shown as '@-'. They merge with an unplaced lot
    // that matches in part and the next two fields. The twin l0 holding 5 absorbs 2 and 3 to make
    // 10, with notes joined by ' · ' as u, a, b. Without a twin, the first such lot keeps the sum.
    // l3's part 3002 has no match and stays alone.
    void deleteLocation_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("unplacedTwin");
        QTest::addColumn<QStringList>("placesLeft");
        QTest::addColumn<QStringList>("lots");

        QTest::newRow("cabinet, unplaced twin absorbs the pieces")
            << "c" << true << QStringList{"other"}
            << QStringList{"3001/4/N@-=10 u · a · b", "3002/1/U@-=1", "3003/2/N@other=4"};
        QTest::newRow("cabinet, first lot keeps the pieces")
            << "c" << false << QStringList{"other"} << QStringList{"3001/4/N@-=5 a · b", "3002/1/U@-=1", "3003/2/N@other=4"};
        QTest::newRow("one drawer")
            << "d2" << true << QStringList{"c", "d1", "other"}
            << QStringList{"3001/4/N@-=8 u · b", "3001/4/N@d1=2 a", "3002/1/U@-=1", "3003/2/N@other=4"};
        QTest::newRow("unknown place") << "gone" << false << QStringList{"c", "d1", "d2", "other"}
                                       << QStringList{"3001/4/N@d1=2 a", "3001/4/N@d2=3 b", "3002/1/U@d2=1",
                                                      "3003/2/N@other=4"};
    }

    void deleteLocation()
    {
        QFETCH(QString, id);
        QFETCH(bool, unplacedTwin);
        QFETCH(QStringList, placesLeft);
        QFETCH(QStringList, lots);
        RepositoryFixture f;
        QList<Lot> stock{
            storedLot("l1", "d1", "3001", 4, "N", 2, "a"),
            storedLot("l2", "d2", "3001", 4, "N", 3, "b"),
            storedLot("l3", "d2", "3002", 1, "U", 1),
            storedLot("l4", "other", "3003", 2, "N", 4),
        };
        if (unplacedTwin)
            stock.append(storedLot("l0", std::nullopt, "3001", 4, "N", 5, "u"));
        f.seed({storedPlace("c", std::nullopt, LocationKind::cabinet), storedPlace("d1", "c"), storedPlace("d2", "c"),
                storedPlace("other")},
               stock);
        const ArchiveSnapshot before = f.rows();

        await(f.repo->deleteLocation(id));

        QCOMPARE(f.placeIds(), placesLeft);
        QCOMPARE(f.lotsDescribed(), lots);
        // Deleting an unknown place changes nothing and records nothing.
        if (id == "gone") {
            QCOMPARE(f.recorded(), 0);
            return;
        }
        QCOMPARE(f.recorded(), 1);
        QCOMPARE(f.repo->history().undoOp(), ArchiveOp::deleteLocation);
        const QString m = f.undoRedoMismatch(ArchiveOp::deleteLocation, before);
        QVERIFY2(m.isEmpty(), qPrintable(m));
    }

    // Deleting c also removes d, k and the bag b beneath them, leaving only w. The lots from b and
    // k, 1 and 2 pieces, merge into one unplaced lot of 3 that keeps the note x.
    void deleteLocationWithNestedPlaces()
    {
        RepositoryFixture f;
        f.seed({storedPlace("w", std::nullopt, LocationKind::warehouse), storedPlace("c", "w", LocationKind::cabinet),
                storedPlace("d", "c"), storedPlace("k", "d", LocationKind::compartment), storedPlace("b", "k", LocationKind::bag)},
               {storedLot("l1", "b", "3001", 4, "N", 1), storedLot("l2", "k", "3001", 4, "N", 2, "x")});
        const ArchiveSnapshot before = f.rows();

        await(f.repo->deleteLocation("c"));

        QCOMPARE(f.rows().locations.size(), 1);
        QCOMPARE(f.lotsDescribed(), QStringList{"3001/4/N@-=3 x"});
        const QString m = f.undoRedoMismatch(ArchiveOp::deleteLocation, before);
        QVERIFY2(m.isEmpty(), qPrintable(m));
    }
};

QTEST_GUILESS_MAIN(TestPlaceOperations)
#include "tst_place_operations.moc"

/*
 * Tests the read models that turn archive data into display rows: inventory rows built from lots,
 * a location tree and catalogue lookups; wanted rows that total the matching lots; and the search
 * helpers. The helpers in the anonymous namespace build a tiny catalogue, named places, wanted
 * items and lots stamped with a change time, which each test feeds to the builders before
 * comparing fields, order or whole descriptions. The update test checks that matching old rows to
 * new lots and then updating gives exactly what a full rebuild gives, and counts the rows made
 * anew. Each data-driven slot has a matching _data slot that declares its columns and rows.
 */
#include <QtTest>

#include "data/archive/place_fixtures.h"
#include "read_models.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::archive::fixtures;
using kelvara::catalog::CatalogColor;
using kelvara::catalog::CatalogPart;

namespace {

// Category defaults to 11 and the material is fixed, so parts built here differ only by number and
// name.
CatalogPart part(const QString &num, const QString &name, int category = 11)
{
    return CatalogPart{num, name, category, QStringLiteral("Plastic")};
}

// Every colour shares the same hex string and trailing fields, so tests can tell colours apart
// only by id and name.
CatalogColor color(int id, const QString &name)
{
    return CatalogColor{id, name, QStringLiteral("C91A09"), false, 0};
}

// Brick 3001 in red (5) and black (0), with an element for red only.
CatalogLookups smallCatalog()
{
    CatalogLookups c;
    c.parts.insert(QStringLiteral("3001"), part(QStringLiteral("3001"), QStringLiteral("Brick 2 x 4")));
    c.colors.insert(5, color(5, QStringLiteral("Red")));
    c.colors.insert(0, color(0, QStringLiteral("Black")));
    // Only red 3001 has an element id, so black or unknown parts use the ldraw image path instead,
    // as the inventoryRow data expects.
    c.elementIds.insert({QStringLiteral("3001"), 5}, QStringLiteral("300121"));
    return c;
}

Location named(const QString &id, const QString &name, const std::optional<QString> &parent = std::nullopt)
{
    // The name is set after the fixture builds the place, so location paths show "Hall" and "A1"
    // rather than the ids.
    Location l = place(id, parent);
    l.name = name;
    return l;
}

WantedItem wanted(const QString &id, const QString &partNum, int colorId, const QString &notes = QString())
{
    WantedItem w;
    w.id = id;
    w.partNum = partNum;
    w.colorId = colorId;
    // Quantity is fixed at 1 because these tests look at what is held, not at how many are wanted.
    w.quantity = 1;
    w.notes = notes;
    return w;
}

// A lot last changed at `second`, with `quantity` pieces.
Lot changedAt(const char *id, qint64 second, qint64 quantity = 1, const std::optional<QString> &at = QStringLiteral("a1"))
{
    // Every lot made here is part 3001 in red, so lots differ only in id, quantity, place, notes
    // and time.
    Lot l = lot(QLatin1String(id), QStringLiteral("3001"), 5, quantity, at);
    // Created and updated times are equal, offset from one base by whole seconds: second 3 is
    // stored as 1700000003.
    l.createdAt = l.updatedAt = fromStoredTime(1700000000 + second);
    return l;
}

// Every field of every row, in order.
QStringList described(const QList<InventoryRow> &rows)
{
    QStringList lines;
    for (const InventoryRow &r : rows) {
        // A missing path prints "-" while an empty path prints nothing, so the comparison tells an
        // absent place from one not found in the tree.
        lines << QStringLiteral("%1 x%2 @%3 '%4' %5 %6 %7 %8")
                     .arg(r.lot.id)
                     .arg(r.lot.quantity)
                     .arg(r.locationPath.value_or(QStringLiteral("-")), r.lot.notes)
                     .arg(toStoredTime(r.lot.updatedAt))
                     .arg(r.part ? r.part->name : QStringLiteral("-"), r.color ? r.color->name : QStringLiteral("-"),
                          r.elementId.value_or(QStringLiteral("-")));
    }
    return lines;
}

} // namespace

class TestReadModels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyArchive();
    void inventoryRow_data();
    void inventoryRow();
    void inventoryRowsKeepLotOrder();
    void updatedRowsEqualAFullBuild_data();
    void updatedRowsEqualAFullBuild();
    void wantedHaveSumsEveryLotOfThePair();
    void wantedOrder_data();
    void wantedOrder();
    void search_data();
    void search();
};

void TestReadModels::emptyArchive()
{
    // Empty input gives empty output even though the catalogue has entries.
    QVERIFY(buildInventoryRows({}, LocationTree(), smallCatalog()).isEmpty());
    QVERIFY(buildWantedRows({}, {}, smallCatalog()).isEmpty());
}

void TestReadModels::inventoryRow_data()
{
    QTest::addColumn<Lot>("lot");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("colorName");
    QTest::addColumn<std::optional<QString>>("path");
    QTest::addColumn<QString>("imageUrl");
    QTest::addColumn<QString>("searchText");

    Lot known = lot("a", "3001", 5, 4, QStringLiteral("a1"));
    known.notes = QStringLiteral("Sorted BY hand");
    // The search text is the part number, the lower-cased name with the spaces around "x" removed
    // ("brick 2x4"), the colour, the path and the notes, all in lower case and joined by single
    // spaces.
    QTest::newRow("known part in a drawer of a root cabinet")
        << known << "Brick 2 x 4" << "Red" << std::optional<QString>(QStringLiteral("Hall › A1"))
        << "/media/parts/elements/300121.jpg" << "3001 brick 2x4 red hall › a1 sorted by hand";
    // For an unknown part, the name is its number and the colour is "#" plus the colour id, and
    // the image falls back to ldraw/<colour>/<part>.png.
    QTest::newRow("part and colour the catalogue lacks")
        << lot("b", "99x", 1050, 1, QStringLiteral("hall")) << "99x" << "#1050"
        << std::optional<QString>(QStringLiteral("Hall")) << "/media/parts/ldraw/1050/99x.png" << "99x 99x #1050 hall ";
    Lot loose = lot("c", "3001", 0, 2, std::nullopt);
    loose.notes = QStringLiteral("spare");
    // With no place, the path field in the search text is empty, which leaves two spaces between
    // the colour and the notes.
    QTest::newRow("no place: two blanks before the notes")
        << loose << "Brick 2 x 4" << "Black" << std::optional<QString>() << "/media/parts/ldraw/0/3001.png"
        << "3001 brick 2x4 black  spare";
    // A location id missing from the tree gives an empty path that is present, unlike the absent
    // path of a lot with no place.
    QTest::newRow("place not in the tree") << lot("d", "3001", 5, 1, QStringLiteral("gone")) << "Brick 2 x 4"
                                           << "Red" << std::optional<QString>(QString())
                                           << "/media/parts/elements/300121.jpg" << "3001 brick 2x4 red  ";
}

void TestReadModels::inventoryRow()
{
    QFETCH(Lot, lot);
    QFETCH(QString, displayName);
    QFETCH(QString, colorName);
    QFETCH(std::optional<QString>, path);
    QFETCH(QString, imageUrl);
    QFETCH(QString, searchText);

    // Hall is a root with A1 as its child, and the path joins them with " › ".
    const LocationTree tree({named(QStringLiteral("hall"), QStringLiteral("Hall")),
                             named(QStringLiteral("a1"), QStringLiteral("A1"), QStringLiteral("hall"))});
    const QList<InventoryRow> rows = buildInventoryRows({lot}, tree, smallCatalog());
    QCOMPARE(rows.size(), 1);
    const InventoryRow &row = rows.first();
    QCOMPARE(row.lot, lot);
    // A known part displays its catalogue name, so the part is present exactly when the name
    // differs from the part number.
    QCOMPARE(row.part.has_value(), displayName != lot.partNum);
    QCOMPARE(row.color.has_value(), !colorName.startsWith(QLatin1Char('#')));
    QCOMPARE(row.displayName(), displayName);
    QCOMPARE(row.colorName(), colorName);
    QCOMPARE(row.locationPath, path);
    // Only the end of the URL is compared, so its prefix is not fixed by this test.
    QVERIFY2(row.imageUrl().endsWith(imageUrl), qPrintable(row.imageUrl()));
    QCOMPARE(row.searchText(), searchText);
}

void TestReadModels::inventoryRowsKeepLotOrder()
{
    // The lots come newest first and the rows are not sorted further.
    const QList<Lot> lots = {lot("z", "3001", 5, 1, std::nullopt), lot("a", "0001", 0, 1, std::nullopt),
                             lot("m", "3001", 0, 1, std::nullopt)};
    QStringList ids;
    for (const InventoryRow &row : buildInventoryRows(lots, LocationTree(), smallCatalog()))
        ids << row.lot.id;
    QCOMPARE(ids, QStringList({"z", "a", "m"}));
}

void TestReadModels::updatedRowsEqualAFullBuild_data()
{
    QTest::addColumn<QList<Lot>>("before");
    QTest::addColumn<QList<Lot>>("after");
    QTest::addColumn<bool>("renamed"); // the drawer A1 is renamed between the two
    QTest::addColumn<int>("made");     // rows made anew; -1: not checked

    // Newest change first, as the archive lists them.
    const QList<Lot> three = {changedAt("c", 3), changedAt("b", 2), changedAt("a", 1)};
    QTest::newRow("nothing changed") << three << three << false << 0;
    // Lot d is new at second 4 and goes first; only its row is made, and the other three are
    // reused.
    QTest::newRow("a new lot") << three << (QList<Lot>{changedAt("d", 4)} + three) << false << 1;
    // Lot a's quantity and time both change, so only its row is rebuilt.
    QTest::newRow("pieces added to an old lot")
        << three << QList<Lot>{changedAt("a", 4, 5), changedAt("c", 3), changedAt("b", 2)} << false << 1;
    QTest::newRow("a lot deleted") << three << QList<Lot>{changedAt("c", 3), changedAt("a", 1)} << false << 0;
    // Lot b returns with the same time it had before and needs a new row because the previous rows
    // lack it.
    QTest::newRow("undo brings an old lot back in the middle")
        << QList<Lot>{changedAt("c", 3), changedAt("a", 1)} << three << false << 1;
    // Lot b's quantity changes without a new time, so matching must compare more than the change
    // second.
    QTest::newRow("changed within the same second")
        << three << QList<Lot>{changedAt("c", 3), changedAt("b", 2, 9), changedAt("a", 1)} << false << 1;
    Lot moved = changedAt("b", 5);
    moved.locationId = QStringLiteral("hall");
    QTest::newRow("moved to another place")
        << three << QList<Lot>{moved, changedAt("c", 3), changedAt("a", 1)} << false << 1;
    // Three lots share second 7; putting them in another order must still reuse every row.
    const QList<Lot> tied = {changedAt("x", 7), changedAt("y", 7), changedAt("z", 7), changedAt("a", 1)};
    QTest::newRow("lots of one second in another order")
        << tied << QList<Lot>{changedAt("z", 7), changedAt("x", 7), changedAt("y", 7), changedAt("a", 1)} << false
        << 0;
    Lot noted = changedAt("y", 7);
    noted.notes = QStringLiteral("top");
    QTest::newRow("one of a second changed")
        << tied << QList<Lot>{changedAt("z", 7), noted, changedAt("x", 7), changedAt("a", 1)} << false << 1;
    // The previous lots are in ascending order, so only equality with a full build is checked, not
    // the number made.
    QTest::newRow("out of order still right")
        << QList<Lot>{changedAt("a", 1), changedAt("b", 2), changedAt("c", 3)} << three << false << -1;
    QTest::newRow("another archive") << three << QList<Lot>{changedAt("p", 9), changedAt("q", 1)} << false << 2;
    // No lot changes, but every path must show the new name, so the update is told about the
    // rename.
    QTest::newRow("paths follow a renamed place") << three << three << true << 0;
    QTest::newRow("all gone") << three << QList<Lot>{} << false << 0;
}

void TestReadModels::updatedRowsEqualAFullBuild()
{
    QFETCH(QList<Lot>, before);
    QFETCH(QList<Lot>, after);
    QFETCH(bool, renamed);
    QFETCH(int, made);

    const LocationTree tree({named(QStringLiteral("hall"), QStringLiteral("Hall")),
                             named(QStringLiteral("a1"), QStringLiteral("A1"), QStringLiteral("hall"))});
    const LocationTree next = renamed ? LocationTree({named(QStringLiteral("hall"), QStringLiteral("Hall")),
                                                      named(QStringLiteral("a1"), QStringLiteral("Top"),
                                                            QStringLiteral("hall"))})
                                      : tree;
    const QList<InventoryRow> previous = buildInventoryRows(before, tree, smallCatalog());
    // Shown rows have their search text made: the update must not depend on it.
    for (const InventoryRow &row : previous)
        row.searchText();
    // For each lot in after, matched holds the index of the reused previous row, or -1 when a row
    // must be made.
    const QList<qsizetype> matched = matchInventoryRows(after, previous);
    const QList<InventoryRow> updated = updateInventoryRows(after, next, smallCatalog(), previous, matched, renamed);
    QCOMPARE(described(updated), described(buildInventoryRows(after, next, smallCatalog())));
    if (made >= 0)
        QCOMPARE(matched.count(-1), qsizetype(made));
    // A previous row is reused only when its lot equals the new lot field for field.
    for (qsizetype i = 0; i < matched.size(); ++i) {
        if (matched[i] >= 0)
            QCOMPARE(previous[matched[i]].lot, after[i]);
    }
}

void TestReadModels::wantedHaveSumsEveryLotOfThePair()
{
    // Lots 1 and 2 are both red 3001, so their 10 and 5 count together whatever their place and
    // condition; lot 3 is black and lot 4 is another part.
    Lot placedNew = lot("1", "3001", 5, 10, QStringLiteral("box"));
    Lot looseUsed = lot("2", "3001", 5, 5, std::nullopt);
    looseUsed.condition = condition::used;
    const QList<Lot> lots = {placedNew, looseUsed, lot("3", "3001", 0, 7, QStringLiteral("box")),
                             lot("4", "3002", 5, 9, QStringLiteral("box")),
                             lot("5", "3001", 5, std::numeric_limits<qint64>::max(), QStringLiteral("bin"))};

    // mid(0, 4) leaves out lot 5, whose huge quantity is only used in the overflow check below.
    const QList<WantedRow> rows = buildWantedRows({wanted("w", "3001", 5), wanted("x", "3003", 5)}, lots.mid(0, 4),
                                                  smallCatalog());
    QCOMPARE(rows.size(), 2);
    // The unknown part sorts by its number, before "brick".
    QCOMPARE(rows.at(1).item.id, QStringLiteral("w"));
    QCOMPARE(rows.at(1).have, 15);
    QCOMPARE(rows.at(1).elementId, std::optional<QString>(QStringLiteral("300121")));
    // Nothing in the lots is part 3003, so the first row holds none.
    QCOMPARE(rows.at(0).have, 0);

    // A sum past the 64-bit limit stops there instead of turning negative.
    QCOMPARE(buildWantedRows({wanted("w", "3001", 5)}, lots, smallCatalog()).first().have,
             std::numeric_limits<qint64>::max());
}

void TestReadModels::wantedOrder_data()
{
    QTest::addColumn<QList<WantedItem>>("items");
    QTest::addColumn<QStringList>("order");

    // Names compare by character code: numbers are not compared by value.
    QTest::newRow("Brick 2 x 10 before Brick 2 x 2")
        << QList<WantedItem>{wanted("2x2", "3003", 5), wanted("2x10", "3006", 5)} << QStringList{"2x10", "2x2"};
    // Colour names keep their letter case: "R" comes before "b".
    QTest::newRow("Red before black")
        << QList<WantedItem>{wanted("black", "3001", 0), wanted("red", "3001", 5)} << QStringList{"red", "black"};
    // Part names compare in lower case ("Brick 2 x 4" after "brick 1 x 4"); an unknown part
    // sorts by its number.
    QTest::newRow("name case ignored, number for an unknown part")
        << QList<WantedItem>{wanted("unknown", "zz9", 5), wanted("upper", "3001", 5), wanted("lower", "3010", 5)}
        << QStringList{"lower", "upper", "unknown"};
    // Both items share part and colour, and the expected order is the input order.
    QTest::newRow("equal keys keep their order")
        << QList<WantedItem>{wanted("first", "3001", 5, "a"), wanted("second", "3001", 5, "b")}
        << QStringList{"first", "second"};
}

void TestReadModels::wantedOrder()
{
    QFETCH(QList<WantedItem>, items);
    QFETCH(QStringList, order);

    // Black is put back in lower case so the case test compares "Red" with "black".
    CatalogLookups catalog = smallCatalog();
    catalog.parts.insert(QStringLiteral("3003"), part(QStringLiteral("3003"), QStringLiteral("Brick 2 x 2")));
    catalog.parts.insert(QStringLiteral("3006"), part(QStringLiteral("3006"), QStringLiteral("Brick 2 x 10")));
    catalog.parts.insert(QStringLiteral("3010"), part(QStringLiteral("3010"), QStringLiteral("brick 1 x 4")));
    catalog.colors.insert(0, color(0, QStringLiteral("black")));
    QStringList ids;
    for (const WantedRow &row : buildWantedRows(items, {}, catalog))
        ids << row.item.id;
    QCOMPARE(ids, order);
}

void TestReadModels::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("matches");

    // Extra spaces and capitals are ignored, and "2" and "x" match parts of "brick 2x4".
    QTest::newRow("every word somewhere") << "  RED   2 x" << true;
    // The path is in the search text with its separator, so a query copied from it matches.
    QTest::newRow("path with its separator") << "hall › a1" << true;
    // "blue" is absent, and every word must be found for the row to match.
    QTest::newRow("one word missing") << "red blue" << false;
    // A query of only spaces gives no words, and the row still matches.
    QTest::newRow("nothing typed") << "   " << true;
}

void TestReadModels::search()
{
    QFETCH(QString, query);
    QFETCH(bool, matches);

    const LocationTree tree({named(QStringLiteral("hall"), QStringLiteral("Hall")),
                             named(QStringLiteral("a1"), QStringLiteral("A1"), QStringLiteral("hall"))});
    const InventoryRow row =
        buildInventoryRows({lot("a", "3001", 5, 1, QStringLiteral("a1"))}, tree, smallCatalog()).first();
    QCOMPARE(matchesSearch(row.searchText(), searchWords(query)), matches);

    const WantedRow wantedRow = buildWantedRows({wanted("w", "3001", 5, "for the hall")}, {}, smallCatalog()).first();
    // The wanted search text is the part number, lower-cased name, colour and notes, with no
    // location field.
    QCOMPARE(wantedRow.searchText(), QStringLiteral("3001 brick 2x4 red for the hall"));
}

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestReadModels)
#include "tst_read_models.moc"

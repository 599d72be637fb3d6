#include <QtTest>

#include "data/archive/place_fixtures.h"
#include "read_models.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::archive::fixtures;
using kelvara::catalog::CatalogColor;
using kelvara::catalog::CatalogPart;

namespace {

CatalogPart part(const QString &num, const QString &name, int category = 11)
{
    return CatalogPart{num, name, category, QStringLiteral("Plastic")};
}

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
    c.elementIds.insert({QStringLiteral("3001"), 5}, QStringLiteral("300121"));
    return c;
}

Location named(const QString &id, const QString &name, const std::optional<QString> &parent = std::nullopt)
{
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
    w.quantity = 1;
    w.notes = notes;
    return w;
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
    void wantedHaveSumsEveryLotOfThePair();
    void wantedOrder_data();
    void wantedOrder();
    void search_data();
    void search();
};

void TestReadModels::emptyArchive()
{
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
    QTest::newRow("known part in a drawer of a root cabinet")
        << known << "Brick 2 x 4" << "Red" << std::optional<QString>(QStringLiteral("Hall › A1"))
        << "/media/parts/elements/300121.jpg" << "3001 brick 2 x 4 red hall › a1 sorted by hand";
    QTest::newRow("part and colour the catalogue lacks")
        << lot("b", "99x", 1050, 1, QStringLiteral("hall")) << "99x" << "#1050"
        << std::optional<QString>(QStringLiteral("Hall")) << "/media/parts/ldraw/1050/99x.png" << "99x 99x #1050 hall ";
    Lot loose = lot("c", "3001", 0, 2, std::nullopt);
    loose.notes = QStringLiteral("spare");
    QTest::newRow("no place: two blanks before the notes")
        << loose << "Brick 2 x 4" << "Black" << std::optional<QString>() << "/media/parts/ldraw/0/3001.png"
        << "3001 brick 2 x 4 black  spare";
    QTest::newRow("place not in the tree") << lot("d", "3001", 5, 1, QStringLiteral("gone")) << "Brick 2 x 4"
                                           << "Red" << std::optional<QString>(QString())
                                           << "/media/parts/elements/300121.jpg" << "3001 brick 2 x 4 red  ";
}

void TestReadModels::inventoryRow()
{
    QFETCH(Lot, lot);
    QFETCH(QString, displayName);
    QFETCH(QString, colorName);
    QFETCH(std::optional<QString>, path);
    QFETCH(QString, imageUrl);
    QFETCH(QString, searchText);

    const LocationTree tree({named(QStringLiteral("hall"), QStringLiteral("Hall")),
                             named(QStringLiteral("a1"), QStringLiteral("A1"), QStringLiteral("hall"))});
    const QList<InventoryRow> rows = buildInventoryRows({lot}, tree, smallCatalog());
    QCOMPARE(rows.size(), 1);
    const InventoryRow &row = rows.first();
    QCOMPARE(row.lot, lot);
    QCOMPARE(row.part.has_value(), displayName != lot.partNum);
    QCOMPARE(row.color.has_value(), !colorName.startsWith(QLatin1Char('#')));
    QCOMPARE(row.displayName(), displayName);
    QCOMPARE(row.colorName(), colorName);
    QCOMPARE(row.locationPath, path);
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

void TestReadModels::wantedHaveSumsEveryLotOfThePair()
{
    Lot placedNew = lot("1", "3001", 5, 10, QStringLiteral("box"));
    Lot looseUsed = lot("2", "3001", 5, 5, std::nullopt);
    looseUsed.condition = condition::used;
    const QList<Lot> lots = {placedNew, looseUsed, lot("3", "3001", 0, 7, QStringLiteral("box")),
                             lot("4", "3002", 5, 9, QStringLiteral("box")),
                             lot("5", "3001", 5, std::numeric_limits<qint64>::max(), QStringLiteral("bin"))};

    const QList<WantedRow> rows = buildWantedRows({wanted("w", "3001", 5), wanted("x", "3003", 5)}, lots.mid(0, 4),
                                                  smallCatalog());
    QCOMPARE(rows.size(), 2);
    // The unknown part sorts by its number, before "brick".
    QCOMPARE(rows.at(1).item.id, QStringLiteral("w"));
    QCOMPARE(rows.at(1).have, 15);
    QCOMPARE(rows.at(1).elementId, std::optional<QString>(QStringLiteral("300121")));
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
    QTest::newRow("equal keys keep their order")
        << QList<WantedItem>{wanted("first", "3001", 5, "a"), wanted("second", "3001", 5, "b")}
        << QStringList{"first", "second"};
}

void TestReadModels::wantedOrder()
{
    QFETCH(QList<WantedItem>, items);
    QFETCH(QStringList, order);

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

    QTest::newRow("every word somewhere") << "  RED   2 x" << true;
    QTest::newRow("path with its separator") << "hall › a1" << true;
    QTest::newRow("one word missing") << "red blue" << false;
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
    QCOMPARE(wantedRow.searchText(), QStringLiteral("3001 brick 2 x 4 red for the hall"));
}

QTEST_GUILESS_MAIN(TestReadModels)
#include "tst_read_models.moc"

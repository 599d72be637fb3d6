/*
 * Tests of the catalogue SQLite schema set up by openCatalogDatabase. A new file gets every table
 * and index at user_version 5, and files at versions 1 to 4 are upgraded to it. Upgrades keep
 * existing rows and fill the search's own tables from them. A unique set number, spare lines and
 * row readers are checked as well. The helpers run single queries through Database::run and wait
 * for them with await.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "data/catalog/catalog_database.h"
#include "data/catalog/catalog_repository.h"
#include "support/test_support.h"

using namespace kelvara;
using namespace kelvara::catalog;
using kelvara::test::await;
using kelvara::test::failureOf;

namespace {

// Lists objects as "type:name" in rowid order, which is creation order. It skips SQLite's internal
// objects and the fts5 tables named parts_fts_*, so the list can match allObjects exactly.
QStringList schemaObjects(db::Database &database)
{
    return await(database.run([](db::Connection &c) {
        QStringList names;
        c.query(QStringLiteral("SELECT type || ':' || name FROM sqlite_schema "
                               "WHERE name NOT LIKE 'sqlite_%' AND name NOT LIKE 'parts_fts_%' ORDER BY rowid"),
                [&](db::Statement &row) { names << row.text(0); });
        return names;
    }));
}

int userVersion(db::Database &database)
{
    return int(await(database.run([](db::Connection &c) { return *c.scalarInteger(QStringLiteral("PRAGMA user_version")); })));
}

int rowCount(db::Database &database, const QString &table)
{
    // Table names come from the test's own fixed list.
    return int(await(database.run([table](db::Connection &c) {
        return *c.scalarInteger(QStringLiteral("SELECT count(*) FROM ") + table);
    })));
}

// The order in which a new file creates its objects. newFileGetsWholeSchema compares against it in
// this order, and the upgrade test sorts both lists first.
const QStringList allObjects = {
    QStringLiteral("table:colors"),
    QStringLiteral("table:part_categories"),
    QStringLiteral("table:parts"),
    QStringLiteral("table:elements"),
    QStringLiteral("table:part_colors"),
    QStringLiteral("table:themes"),
    QStringLiteral("table:sets"),
    QStringLiteral("table:inventories"),
    QStringLiteral("table:inventory_parts"),
    QStringLiteral("table:inventory_minifigs"),
    QStringLiteral("table:catalog_info"),
    QStringLiteral("index:elements_part_color"),
    QStringLiteral("index:inventories_set_num"),
    QStringLiteral("table:parts_fts"),
    QStringLiteral("table:part_counts"),
    QStringLiteral("table:part_heads"),
};

} // namespace

class TestCatalogDatabase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newFileGetsWholeSchema()
    {
        QTemporaryDir dir;
        auto database = openCatalogDatabase(dir.filePath(QStringLiteral("catalog.db")));
        QCOMPARE(schemaObjects(*database), allObjects);
        // 5 is the version every test here expects after opening.
        QCOMPARE(userVersion(*database), 5);
        // Nothing was written yet, so every table, the search tables included, must be empty.
        for (const QString &object : allObjects) {
            if (object.startsWith(QStringLiteral("table:")))
                QCOMPARE(rowCount(*database, object.mid(6)), 0);
        }
    }

    void upgradeAddsMissingTables_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("from 1") << 1;
        QTest::newRow("from 2") << 2;
        QTest::newRow("from 3") << 3;
        QTest::newRow("from 4") << 4;
    }

    // An older file gains the tables it lacks, empty but for the search's own, worked out from its
    // part colours, part numbers and names, which the search then ranks by; the counts of a file
    // that kept them without the printed parts are written anew; its rows and index stay.
    void upgradeAddsMissingTables()
    {
        QFETCH(int, version);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("catalog.db"));
        {
            // Builds a file at an older version by giving db::Database a schema whose create runs
            // only for that new file.
            db::Schema old;
            old.version = version;
            old.create = [version](db::Connection &c) {
                // Versions 3 and 4 are today's schema without part_heads and part_counts. Version
                // 4 also gets an older part_counts with no decorated column and a stale row (1,
                // 99), which the upgrade must rewrite.
                if (version >= 3) {
                    catalogSchema().create(c);
                    c.exec(QStringLiteral("DROP TABLE part_heads; DROP TABLE part_counts"));
                    if (version == 4)
                        c.exec(QStringLiteral("CREATE TABLE part_counts (fts_rowid INTEGER NOT NULL, "
                                              "num_inventories INTEGER NOT NULL, PRIMARY KEY (fts_rowid));"
                                              "INSERT INTO part_counts VALUES (1, 99)"));
                } else {
                    // Versions 1 and 2 are built by hand, without themes, sets or inventories.
                    // Only version 2 adds part_colors.
                    c.exec(QStringLiteral(
                        "CREATE TABLE colors (id INTEGER NOT NULL, name TEXT NOT NULL, rgb TEXT NOT NULL, "
                        "is_trans INTEGER NOT NULL, num_parts INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (id));"
                        "CREATE TABLE part_categories (id INTEGER NOT NULL, name TEXT NOT NULL, PRIMARY KEY (id));"
                        "CREATE TABLE parts (part_num TEXT NOT NULL, name TEXT NOT NULL, category_id INTEGER NOT NULL, "
                        "material TEXT NOT NULL DEFAULT '', PRIMARY KEY (part_num));"
                        "CREATE TABLE elements (element_id TEXT NOT NULL, part_num TEXT NOT NULL, "
                        "color_id INTEGER NOT NULL, PRIMARY KEY (element_id));"
                        "CREATE TABLE catalog_info (key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (key));"
                        "CREATE INDEX elements_part_color ON elements (part_num, color_id);"
                        "CREATE VIRTUAL TABLE parts_fts USING fts5(part_num UNINDEXED, terms, tokenize = 'unicode61');"));
                    if (version == 2)
                        c.exec(QStringLiteral("CREATE TABLE part_colors (part_num TEXT NOT NULL, "
                                              "color_id INTEGER NOT NULL, num_inventories INTEGER NOT NULL DEFAULT 0, "
                                              "PRIMARY KEY (part_num, color_id))"));
                }
                // Three parts in every version: two plain bricks and the printed 3001pr0001, each
                // with its full-text row.
                c.exec(QStringLiteral("INSERT INTO colors VALUES (0, 'Black', '05131D', 0, 1);"
                                      "INSERT INTO parts VALUES ('3001', 'Brick 2 x 4', 11, 'Plastic');"
                                      "INSERT INTO parts VALUES ('3003', 'Brick 2 x 2', 11, 'Plastic');"
                                      "INSERT INTO parts_fts VALUES ('3001', '3001 brick 2 x 4 brick 2x4');"
                                      "INSERT INTO parts_fts VALUES ('3003', '3003 brick 2 x 2 brick 2x2');"
                                      "INSERT INTO parts VALUES ('3001pr0001', 'Brick 2 x 4 with Face print', 11, '');"
                                      "INSERT INTO parts_fts VALUES ('3001pr0001', "
                                      "'3001pr0001 brick 2 x 4 with face print brick 2x4 with face print');"));
                // Two colour rows for part 3003 with 7 and 5 inventories, which the upgrade sums
                // to 12.
                if (version >= 2)
                    c.exec(QStringLiteral("INSERT INTO part_colors VALUES ('3003', 0, 7), ('3003', 4, 5)"));
            };
            // An empty run is awaited before close so the file exists at the old version before
            // the current schema reopens it.
            db::Database database(path, old);
            await(database.run([](db::Connection &) {}));
            await(database.close());
        }
        // Reopening with the current schema upgrades the file in place.
        auto database = openCatalogDatabase(path);
        QCOMPARE(userVersion(*database), 5);
        QStringList expected = allObjects;
        QStringList actual = schemaObjects(*database);
        expected.sort();
        actual.sort();
        // Compared sorted, because the upgrade creates the missing objects in a different order
        // than a new file does.
        QCOMPARE(actual, expected);
        QCOMPARE(rowCount(*database, QStringLiteral("colors")), 1);
        QCOMPARE(rowCount(*database, QStringLiteral("parts")), 3);
        QCOMPARE(rowCount(*database, QStringLiteral("parts_fts")), 3);
        // Brick 2 x 4 and Brick 2 x 2 by their two words, the printed brick by two to five.
        QCOMPARE(rowCount(*database, QStringLiteral("part_heads")), 6);
        // Version 2 and later keep their two part_colors rows; version 1 gets the table new and
        // empty.
        QCOMPARE(rowCount(*database, QStringLiteral("part_colors")), version >= 2 ? 2 : 0);
        // Tables that versions 1 and 2 lacked are added empty.
        if (version < 3) {
            for (const char *table : {"themes", "sets", "inventories", "inventory_parts", "inventory_minifigs"})
                QCOMPARE(rowCount(*database, QString::fromLatin1(table)), 0);
        }
        const auto counts = await(database->run([](db::Connection &c) {
            QStringList rows;
            c.query(QStringLiteral("SELECT f.part_num, n.num_inventories, n.decorated FROM part_counts n "
                                   "JOIN parts_fts f ON f.rowid = n.fts_rowid ORDER BY f.part_num"),
                    [&](db::Statement &row) {
                        rows << row.text(0) + QLatin1Char('=') + row.text(1) + QLatin1Char('/') + row.text(2);
                    });
            return rows;
        }));
        // 3003 gets 12, from 7 + 5, and parts without part_colors get an empty count. Only the
        // printed part is marked decorated. The stale version 4 row (1, 99) does not survive.
        QCOMPARE(counts, (QStringList{"3001=/0", "3001pr0001=/1", version >= 2 ? "3003=12/0" : "3003=/0"}));
        // The used part first; without counts the numbers decide; the printed part last.
        QStringList found;
        for (const PartSearchResult &hit : await(CatalogRepository(database).search(QStringLiteral("brick"))))
            found << hit.part.partNum;
        // With counts, 3003 leads. Version 1 has none, so 3001 comes before 3003 by number, and
        // the printed part is last either way.
        QCOMPARE(found, version >= 2 ? QStringList({"3003", "3001", "3001pr0001"})
                                     : QStringList({"3001", "3003", "3001pr0001"}));
    }

    // Two inventories of one set number are refused: the second insert fails with a UNIQUE error.
    void setNumberHasOneInventory()
    {
        QTemporaryDir dir;
        auto database = openCatalogDatabase(dir.filePath(QStringLiteral("catalog.db")));
        await(database->write([](db::Connection &c) {
            c.execute(QStringLiteral("INSERT INTO inventories (id, set_num) VALUES (?1, ?2)"), 1, QStringLiteral("7922-1"));
        }));
        const auto failure = failureOf(database->write([](db::Connection &c) {
            c.execute(QStringLiteral("INSERT INTO inventories (id, set_num) VALUES (?1, ?2)"), 2, QStringLiteral("7922-1"));
        }));
        QVERIFY(failure);
        QVERIFY2(failure->contains(QStringLiteral("UNIQUE")), qPrintable(*failure));
    }

    // Spare and regular lines of one part and colour are separate rows; defaults and
    // the nullable parent read back as stored.
    void rowsReadBack()
    {
        QTemporaryDir dir;
        auto database = openCatalogDatabase(dir.filePath(QStringLiteral("catalog.db")));
        await(database->write([](db::Connection &c) {
            const QString line = QStringLiteral("INSERT INTO inventory_parts VALUES (?1, ?2, ?3, ?4, ?5)");
            c.execute(line, 1, QStringLiteral("3001"), 0, false, 4);
            c.execute(line, 1, QStringLiteral("3001"), 0, true, 1);
            c.execute(QStringLiteral("INSERT INTO themes (id, name, parent_id) VALUES (?1, ?2, ?3)"), 1,
                      QStringLiteral("Technic"), db::null);
            c.execute(QStringLiteral("INSERT INTO parts (part_num, name, category_id) VALUES (?1, ?2, ?3)"),
                      QStringLiteral("3001"), QStringLiteral("Brick 2 x 4"), 11);
            c.execute(QStringLiteral("INSERT INTO sets (set_num, name, year, theme_id, num_parts) "
                                     "VALUES (?1, ?2, ?3, ?4, ?5)"),
                      QStringLiteral("001-1"), QStringLiteral("Gears"), 1965, 756, 43);
        }));
        const auto rows = await(database->run([](db::Connection &c) {
            QList<CatalogInventoryPart> lines;
            // is_spare sorts false before true, so the regular line comes first.
            c.query(QStringLiteral("SELECT * FROM inventory_parts ORDER BY is_spare"),
                    [&](db::Statement &row) { lines << CatalogInventoryPart::read(row); });
            CatalogTheme theme;
            c.query(QStringLiteral("SELECT * FROM themes"), [&](db::Statement &row) { theme = CatalogTheme::read(row); });
            CatalogPart part;
            c.query(QStringLiteral("SELECT * FROM parts"), [&](db::Statement &row) { part = CatalogPart::read(row); });
            CatalogSet set;
            c.query(QStringLiteral("SELECT * FROM sets"), [&](db::Statement &row) { set = CatalogSet::read(row); });
            return std::make_tuple(lines, theme, part, set);
        }));
        const auto &[lines, theme, part, set] = rows;
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], (CatalogInventoryPart{1, QStringLiteral("3001"), 0, false, 4}));
        QCOMPARE(lines[1], (CatalogInventoryPart{1, QStringLiteral("3001"), 0, true, 1}));
        // The parent stored as NULL reads back as std::nullopt.
        QVERIFY(theme == (CatalogTheme{1, QStringLiteral("Technic"), std::nullopt}));
        // material was left out of the insert. Its default '' reads back as an empty string, not a
        // null one.
        QCOMPARE(part.material, QString());
        QVERIFY(!part.material.isNull());
        // img_url was left out and reads back empty, while the given year reads back as stored.
        QCOMPARE(set.imgUrl, QString());
        QCOMPARE(set.year, 1965);
    }
};

QTEST_GUILESS_MAIN(TestCatalogDatabase)
#include "tst_catalog_database.moc"

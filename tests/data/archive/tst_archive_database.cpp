/*
 * Tests ArchiveDatabase, the SQLite layer under the archive: the schema it creates at version 4,
 * upgrades of files written at versions 1 to 3, the refusal of newer files, the companion row
 * helpers, the storing of times and place kinds, and foreign keys. Older files come from the
 * generic Database given a Schema whose create step runs the earlier SQL at the earlier version.
 * onRawFile reopens a file with a Schema that claims the file's own version, so it is read without
 * an upgrade. readState takes the schema SQL, every row as typed literals and user_version, so a
 * file before and after an upgrade compares exactly.
 */
#include <chrono>
#include <ctime>
#include <thread>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "data/archive/archive_database.h"
#include "support/test_support.h"

using namespace kelvara::archive;
using kelvara::db::Connection;
using kelvara::db::Database;
using kelvara::db::Schema;
using kelvara::test::await;
using kelvara::test::failureOf;

namespace {

// The archive files of earlier versions, as those versions wrote them.
const char *const version1Sql = R"(
CREATE TABLE IF NOT EXISTS "locations" ("id" TEXT NOT NULL, "parent_id" TEXT NULL REFERENCES locations (id),
  "kind" INTEGER NOT NULL, "name" TEXT NOT NULL, "code" TEXT NOT NULL DEFAULT '',
  "sort_order" INTEGER NOT NULL DEFAULT 0, "notes" TEXT NOT NULL DEFAULT '',
  "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL, PRIMARY KEY ("id"));
CREATE TABLE IF NOT EXISTS "lots" ("id" TEXT NOT NULL, "part_num" TEXT NOT NULL, "color_id" INTEGER NOT NULL,
  "location_id" TEXT NULL REFERENCES locations (id), "quantity" INTEGER NOT NULL,
  "condition" TEXT NOT NULL DEFAULT 'N', "notes" TEXT NOT NULL DEFAULT '', "marker_text" TEXT NOT NULL DEFAULT '',
  "marker_color" INTEGER NULL, "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL, PRIMARY KEY ("id"));
CREATE TABLE IF NOT EXISTS "meta" ("key" TEXT NOT NULL, "value" TEXT NOT NULL, PRIMARY KEY ("key"));
CREATE INDEX lots_part_color ON lots (part_num, color_id);
CREATE INDEX lots_location ON lots (location_id);
INSERT INTO meta VALUES ('archive_id', '5a0f6c1e-3d2b-4c8e-9f71-2b6d8e4a9c03'), ('fill_factor', '0.650');
INSERT INTO locations (id, parent_id, kind, name, code, sort_order, notes, created_at, updated_at) VALUES
  ('11111111-1111-4111-8111-111111111111', NULL, 1, 'Schrank', 'S', 2, 'Keller · links', 1600000000, 1600000100),
  ('22222222-2222-4222-8222-222222222222', '11111111-1111-4111-8111-111111111111', 2, 'Lade 1', 'S1', 0, '',
   1600000200, 1600000300);
INSERT INTO lots VALUES
  ('33333333-3333-4333-8333-333333333333', '3001', 4, '22222222-2222-4222-8222-222222222222', 12, 'U', 'grün',
   'x', 7, 1600000400, 1600000500),
  ('44444444-4444-4444-8444-444444444444', '3001b', 0, NULL, 0, 'N', '', '', NULL, 1600000600, 1600000700);
)";

// Adds the grid and cell columns; the second place gets a column span of two, which the upgrade
// test reads back for versions 2 and up, while its row span stays NULL.
const char *const version2Sql = R"(
ALTER TABLE locations ADD COLUMN "grid_rows" INTEGER NULL;
ALTER TABLE locations ADD COLUMN "grid_cols" INTEGER NULL;
ALTER TABLE locations ADD COLUMN "cell_row" INTEGER NULL;
ALTER TABLE locations ADD COLUMN "cell_col" INTEGER NULL;
ALTER TABLE locations ADD COLUMN "cell_row_span" INTEGER NULL;
ALTER TABLE locations ADD COLUMN "cell_col_span" INTEGER NULL;
UPDATE locations SET grid_rows = 4, grid_cols = 6 WHERE id = '11111111-1111-4111-8111-111111111111';
UPDATE locations SET cell_row = 1, cell_col = 2, cell_col_span = 2 WHERE id = '22222222-2222-4222-8222-222222222222';
)";

// Adds the inner sizes, set only on the second place; its height of 42.25 is read back after the
// upgrade.
const char *const version3Sql = R"(
ALTER TABLE locations ADD COLUMN "inner_width" REAL NULL;
ALTER TABLE locations ADD COLUMN "inner_depth" REAL NULL;
ALTER TABLE locations ADD COLUMN "inner_height" REAL NULL;
UPDATE locations SET inner_width = 120.5, inner_depth = 80, inner_height = 42.25
  WHERE id = '22222222-2222-4222-8222-222222222222';
)";

// Every column of locations at the current version; upgraded files place the added columns last,
// so the tests compare this list as a set.
const QStringList locationColumns = {
    "id", "parent_id", "kind", "name", "code", "sort_order", "notes", "grid_rows", "grid_cols",
    "cell_row", "cell_col", "cell_row_span", "cell_col_span", "inner_width", "inner_depth", "inner_height",
    "created_at", "updated_at"};

// Writes a file of an earlier version with the rows above.
void writeFixture(const QString &path, int version)
{
    Schema schema;
    schema.version = version;
    // Each script runs up to the requested version, so version 3 runs all three and version 1 only
    // the first.
    schema.create = [version](Connection &c) {
        c.exec(QString::fromUtf8(version1Sql));
        if (version >= 2)
            c.exec(QString::fromUtf8(version2Sql));
        if (version >= 3)
            c.exec(QString::fromUtf8(version3Sql));
    };
    // The layer stamps the file with schema.version, which the upgrade test checks as the file's
    // user_version.
    Database db(path, schema);
    // An empty job makes the database open and run the create step before it closes.
    await(db.run([](Connection &) {}));
    await(db.close());
}

// Runs job on a file without creating or upgrading it (the schema claims its own version).
template<class Job>
auto onRawFile(const QString &path, int version, Job job)
{
    Schema schema;
    schema.version = version;
    // No create step: the file must already exist at the claimed version, so nothing is created or
    // upgraded.
    Database db(path, schema);
    auto result = await(db.run(job));
    await(db.close());
    return result;
}

QStringList strings(Connection &c, const QString &sql)
{
    QStringList out;
    // Collects the first column of each row as text.
    c.query(sql, [&](const kelvara::db::Statement &st) { out.append(st.text(0)); });
    return out;
}

// Every row of a table as typed SQL literals, so that a changed type shows as well.
QStringList dumpRows(Connection &c, const QString &table)
{
    // quote() renders each value as an SQL literal, so a lot's part reads '3001', its quantity 12
    // and an empty marker colour NULL; a change of type shows even when the value looks the same.
    QStringList quotedColumns;
    c.query(QStringLiteral("SELECT name FROM pragma_table_info(?1)"),
            [&](const kelvara::db::Statement &st) { quotedColumns.append("quote(" + st.text(0) + ")"); }, table);
    // Columns joined with '|', rows in rowid order, which is insertion order for these tables.
    return strings(c, "SELECT " + quotedColumns.join(" || '|' || ") + " FROM " + table + " ORDER BY rowid");
}

struct FileState
{
    QStringList schemaSql; // sqlite_master, in creation order
    // Keyed by table name, the value of each being the dumped rows of that table.
    QHash<QString, QStringList> rows;
    int userVersion = 0;
};

FileState readState(Connection &c)
{
    FileState state;
    // coalesce keeps a line for objects with no SQL text, such as the automatic primary key
    // indexes.
    state.schemaSql = strings(c, "SELECT type || ' ' || name || ': ' || coalesce(sql, '') FROM sqlite_master "
                                 "ORDER BY rowid");
    // Only tables are dumped; indexes have no rows of their own.
    for (const QString &table : strings(c, "SELECT name FROM sqlite_master WHERE type = 'table'"))
        state.rows.insert(table, dumpRows(c, table));
    state.userVersion = int(*c.scalarInteger(QStringLiteral("PRAGMA user_version")));
    return state;
}

// Created and updated times differ by one second, so a swap of the two would show.
Location databasePlace(const QString &id, LocationKind kind = LocationKind::cabinet)
{
    Location r;
    r.id = id;
    r.kind = kind;
    r.name = "Place " + id;
    r.createdAt = fromStoredTime(1700000000);
    r.updatedAt = fromStoredTime(1700000001);
    return r;
}

} // namespace

class TestArchiveDatabase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void createsTheSchema()
    {
        auto db = ArchiveDatabase::make(m_dir->filePath("kelvara.db"));
        const FileState state = await(db->run(readState));
        QCOMPARE(state.userVersion, 4);
        // Excludes SQLite's internal objects such as the automatic key indexes; rowid gives
        // creation order.
        const QStringList objects = await(db->run([](Connection &c) {
            return strings(c, "SELECT type || ' ' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                              "ORDER BY rowid");
        }));
        QCOMPARE(objects, QStringList({"table locations", "table lots", "table wanted_items", "table meta",
                                       "index lots_part_color", "index lots_location"}));
        // sql IS NOT NULL skips the automatic indexes, which have no SQL text.
        const QStringList indexSql = await(db->run([](Connection &c) {
            return strings(c, "SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid");
        }));
        QCOMPARE(indexSql, QStringList({"CREATE INDEX lots_part_color ON lots (part_num, color_id)",
                                        "CREATE INDEX lots_location ON lots (location_id)"}));

        // A new file gets exactly one meta row, the archive id in random UUID form.
        const auto meta = await(db->run([](Connection &c) { return selectRows<MetaEntry>(c); }));
        QCOMPARE(meta.size(), 1);
        QCOMPARE(meta.first().key, QStringLiteral("archive_id"));
        static const QRegularExpression uuid4(
            "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        QVERIFY2(uuid4.match(meta.first().value).hasMatch(), qPrintable(meta.first().value));
    }

    void columnsAsDeclared_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns"); // name type notnull default pk
        // Read as name, type, not null, default, key: "code TEXT 1 '' 0" is a required text column
        // defaulting to empty text, and "-" marks no default.
        QTest::newRow("locations") << "locations"
                                   << QStringList{"id TEXT 1 - 1", "parent_id TEXT 0 - 0", "kind INTEGER 1 - 0",
                                                  "name TEXT 1 - 0", "code TEXT 1 '' 0",
                                                  "sort_order INTEGER 1 0 0", "notes TEXT 1 '' 0",
                                                  "grid_rows INTEGER 0 - 0", "grid_cols INTEGER 0 - 0",
                                                  "cell_row INTEGER 0 - 0", "cell_col INTEGER 0 - 0",
                                                  "cell_row_span INTEGER 0 - 0", "cell_col_span INTEGER 0 - 0",
                                                  "inner_width REAL 0 - 0", "inner_depth REAL 0 - 0",
                                                  "inner_height REAL 0 - 0", "created_at INTEGER 1 - 0",
                                                  "updated_at INTEGER 1 - 0"};
        QTest::newRow("lots") << "lots"
                              << QStringList{"id TEXT 1 - 1", "part_num TEXT 1 - 0", "color_id INTEGER 1 - 0",
                                             "location_id TEXT 0 - 0", "quantity INTEGER 1 - 0",
                                             "condition TEXT 1 'N' 0", "notes TEXT 1 '' 0",
                                             "marker_text TEXT 1 '' 0", "marker_color INTEGER 0 - 0",
                                             "created_at INTEGER 1 - 0", "updated_at INTEGER 1 - 0"};
        QTest::newRow("wanted_items") << "wanted_items"
                                      << QStringList{"id TEXT 1 - 1", "part_num TEXT 1 - 0",
                                                     "color_id INTEGER 1 - 0", "quantity INTEGER 1 - 0",
                                                     "condition TEXT 1 'X' 0", "notes TEXT 1 '' 0",
                                                     "created_at INTEGER 1 - 0", "updated_at INTEGER 1 - 0"};
        QTest::newRow("meta") << "meta" << QStringList{"key TEXT 1 - 1", "value TEXT 1 - 0"};
    }

    void columnsAsDeclared()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        auto db = ArchiveDatabase::make(m_dir->filePath("kelvara.db"));
        const QStringList actual = await(db->run([table](Connection &c) {
            // Each column of the table becomes one line in cid order, matching the layout of the
            // expected lists.
            QStringList out;
            c.query(QStringLiteral("SELECT name, type, \"notnull\", coalesce(dflt_value, '-'), pk "
                                   "FROM pragma_table_info(?1) ORDER BY cid"),
                    [&](const kelvara::db::Statement &st) {
                        out.append(QStringList{st.text(0), st.text(1), st.text(2), st.text(3), st.text(4)}.join(' '));
                    },
                    table);
            return out;
        }));
        QCOMPARE(actual, columns);
    }

    void referencesAndForeignKeys()
    {
        auto db = ArchiveDatabase::make(m_dir->filePath("kelvara.db"));
        const QStringList references = await(db->run([](Connection &c) {
            // Joins every table with its own foreign key list, so each reference shows as
            // table.column -> table.column.
            return strings(c, "SELECT m.name || '.' || f.\"from\" || ' -> ' || f.\"table\" || '.' || f.\"to\" "
                              "FROM sqlite_master m, pragma_foreign_key_list(m.name) f "
                              "WHERE m.type = 'table' ORDER BY m.rowid");
        }));
        QCOMPARE(references, QStringList({"locations.parent_id -> locations.id", "lots.location_id -> locations.id"}));
        // Enforcement is switched on for the connection; without it the references above would not
        // be checked.
        QCOMPARE(await(db->run([](Connection &c) { return *c.scalarInteger("PRAGMA foreign_keys"); })), 1);
    }

    void archiveIdIsKeptAndDiffersBetweenArchives()
    {
        const QString path = m_dir->filePath("a.db");
        // The dereference assumes a new file always holds the id row, as the schema test checks.
        const auto readId = [](Connection &c) { return *c.scalarText("SELECT value FROM meta WHERE key = 'archive_id'"); };
        QString first;
        {
            auto db = ArchiveDatabase::make(path);
            first = await(db->run(readId));
            await(db->close());
        }
        auto reopened = ArchiveDatabase::make(path);
        QCOMPARE(await(reopened->run(readId)), first);
        // Reopening finds the stored id and does not add a second row.
        QCOMPARE(await(reopened->run([](Connection &c) { return *c.scalarInteger("SELECT count(*) FROM meta"); })), 1);
        auto other = ArchiveDatabase::make(m_dir->filePath("b.db"));
        // Another new file gets an id of its own.
        QVERIFY(await(other->run(readId)) != first);
    }

    void upgradesOlderFiles_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QStringList>("addedColumns");
        const QStringList inner{"inner_width", "inner_depth", "inner_height"};
        // Each row lists the columns the upgrade must add, in order: version 1 gains the grid,
        // cell and inner columns, version 2 only the inner ones, and version 3 none.
        QTest::newRow("version 1") << 1
                                   << (QStringList{"grid_rows", "grid_cols", "cell_row", "cell_col", "cell_row_span",
                                                   "cell_col_span"}
                                       + inner);
        QTest::newRow("version 2") << 2 << inner;
        QTest::newRow("version 3") << 3 << QStringList();
    }

    void upgradesOlderFiles()
    {
        QFETCH(int, version);
        QFETCH(QStringList, addedColumns);
        const QString path = m_dir->filePath(QStringLiteral("v%1.db").arg(version));
        writeFixture(path, version);
        // Read before the upgrade through a Schema that claims the file's own version.
        const FileState before = onRawFile(path, version, readState);
        QCOMPARE(before.userVersion, version);
        // None of the earlier versions has a wanted list.
        QVERIFY(!before.rows.contains("wanted_items"));

        auto db = ArchiveDatabase::make(path);
        const FileState after = await(db->run(readState));
        QCOMPARE(after.userVersion, 4);

        // The only new objects are the added columns and the wanted list; nothing else moved.
        for (int i = 0; i < before.schemaSql.size(); ++i) {
            // Adding columns rewrites the SQL text of locations, so only its line may differ;
            // every other object keeps its text and its place.
            if (!before.schemaSql[i].startsWith("table locations"))
                QCOMPARE(after.schemaSql[i], before.schemaSql[i]);
        }
        QCOMPARE(after.schemaSql.size(), before.schemaSql.size() + 2); // wanted_items and its key index
        // The new table comes right after the old objects, so nothing was rebuilt or reordered.
        QVERIFY(after.schemaSql[before.schemaSql.size()].startsWith("table wanted_items"));
        QCOMPARE(after.rows.value("wanted_items"), QStringList());

        const QStringList columns = await(db->run(
            [](Connection &c) { return strings(c, "SELECT name FROM pragma_table_info('locations') ORDER BY cid"); }));
        // Same columns as a new file, as a set, since upgraded files add theirs at the end.
        QCOMPARE(QSet<QString>(columns.begin(), columns.end()),
                 QSet<QString>(locationColumns.begin(), locationColumns.end()));
        // The last columns are exactly the added ones, in order.
        QCOMPARE(columns.mid(columns.size() - addedColumns.size()), addedColumns);

        // Every existing value stays; the added columns are none.
        for (const QString &table : {QStringLiteral("lots"), QStringLiteral("meta")})
            QCOMPARE(after.rows.value(table), before.rows.value(table));
        // Rows of locations gain one NULL per added column and change in nothing else.
        const QStringList oldPlaces = before.rows.value("locations");
        const QStringList newPlaces = after.rows.value("locations");
        QCOMPARE(newPlaces.size(), oldPlaces.size());
        // For version 2 three columns are added, so each old row gains "|NULL|NULL|NULL".
        const QString nulls = QStringList(addedColumns.size(), "NULL").join('|');
        for (int i = 0; i < oldPlaces.size(); ++i)
            QCOMPARE(newPlaces[i], addedColumns.isEmpty() ? oldPlaces[i] : oldPlaces[i] + '|' + nulls);

        // The rows read as records after the upgrade.
        const auto places = await(db->run([](Connection &c) { return selectRows<Location>(c); }));
        // places[1] is the second place of the fixture, stored with kind 2, read as a drawer.
        QCOMPARE(places.size(), 2);
        QCOMPARE(places[1].kind, LocationKind::drawer);
        // The span from the version 2 script, absent when the file started at version 1.
        QCOMPARE(places[1].cellColSpan, version >= 2 ? std::optional<int>(2) : std::nullopt);
        QCOMPARE(places[1].innerHeight, version >= 3 ? std::optional<double>(42.25) : std::nullopt);
        await(db->close());

        // Reopening an upgraded file changes nothing more.
        auto again = ArchiveDatabase::make(path);
        // A second open finds the file at the current version and runs no further step.
        QCOMPARE(await(again->run(readState)).rows, after.rows);
    }

    void failedUpgradeLeavesTheFileAsItWas()
    {
        // A version-1 file that somehow already has one of the later columns: the upgrade
        // adds the grid columns, then stops on the duplicate.
        const QString path = m_dir->filePath("odd.db");
        {
            // Claims version 1 but already has inner_depth, so the later upgrade step adding it
            // must fail.
            Schema schema;
            schema.version = 1;
            schema.create = [](Connection &c) {
                c.exec(QString::fromUtf8(version1Sql));
                c.exec("ALTER TABLE locations ADD COLUMN inner_depth REAL NULL");
            };
            Database db(path, schema);
            await(db.run([](Connection &) {}));
        }
        // Read without upgrading, as the state the failed upgrade must leave in place.
        const FileState before = onRawFile(path, 1, readState);

        auto db = ArchiveDatabase::make(path);
        // The upgrade runs on the first job, so its failure becomes that job's failure.
        const auto failure = failureOf(db->run([](Connection &c) { return *c.scalarInteger("SELECT 1"); }));
        QVERIFY(failure);
        QVERIFY2(failure->contains("duplicate column name: inner_depth"), qPrintable(*failure));
        // Every later job fails with the same text; the database does not try the upgrade again.
        QCOMPARE(failureOf(db->run([](Connection &c) { return *c.scalarInteger("SELECT 1"); })), failure);
        await(db->close());

        // The whole upgrade is undone: version, schema SQL and rows are as before, including the
        // grid columns it had already added.
        const FileState after = onRawFile(path, 1, readState);
        QCOMPARE(after.userVersion, 1);
        QCOMPARE(after.schemaSql, before.schemaSql);
        QCOMPARE(after.rows, before.rows);
    }

    void refusesNewerFile()
    {
        const QString path = m_dir->filePath("newer.db");
        {
            Schema newer;
            newer.version = 5;
            // A file at version 5 with a table of its own.
            newer.create = [](Connection &c) { c.exec("CREATE TABLE future (x INTEGER)"); };
            Database db(path, newer);
            await(db.run([](Connection &) {}));
        }
        auto db = ArchiveDatabase::make(path);
        const auto failure = failureOf(db->run([](Connection &c) { return *c.scalarInteger("SELECT 1"); }));
        QVERIFY(failure);
        QVERIFY2(failure->contains("newer version"), qPrintable(*failure));
        await(db->close());
        // The refused file stays at version 5.
        QCOMPARE(onRawFile(path, 5, [](Connection &c) { return *c.scalarInteger("PRAGMA user_version"); }), 5);
    }

    void companionInsertFillsDefaults()
    {
        auto db = ArchiveDatabase::make(m_dir->filePath("kelvara.db"));
        const QDateTime t = fromStoredTime(1700000000);
        await(db->write([t](Connection &c) {
            // The companion inserts give only the required columns, so everything else comes from
            // the column defaults.
            insertRow(c, LocationsCompanion::insert("p", LocationKind::box, "Box", t, t));
            insertRow(c, LotsCompanion::insert("l", "3001", 4, 2, t, t));
            insertRow(c, WantedItemsCompanion::insert("w", "3001", 4, 2, t, t));
        }));
        const Location p = await(db->run([](Connection &c) { return selectOne<Location>(c, "WHERE id = ?1", "p"); }));
        QCOMPARE(p.code, QString());
        QCOMPARE(p.notes, QString());
        QCOMPARE(p.sortOrder, 0);
        QCOMPARE(p.parentId, std::nullopt);
        QCOMPARE(p.gridRows, std::nullopt);
        const Lot l = *await(db->run([](Connection &c) { return selectById<Lot>(c, "l"); }));
        // Lots default to condition N and wanted items to X, as declared in the column lists
        // above.
        QCOMPARE(l.condition, QStringLiteral("N"));
        QCOMPARE(l.notes, QString());
        QCOMPARE(l.markerText, QString());
        QCOMPARE(l.markerColor, std::nullopt);
        QCOMPARE(l.locationId, std::nullopt);
        const WantedItem w = *await(db->run([](Connection &c) { return selectById<WantedItem>(c, "w"); }));
        QCOMPARE(w.condition, QStringLiteral("X"));
        QCOMPARE(w.notes, QString());
    }

    void insertWithoutRequiredColumnIsRefused_data()
    {
        // Selects the table: 0 for lots, 1 for places, 2 for wanted items.
        QTest::addColumn<int>("table");
        QTest::addColumn<QString>("missing");
        QTest::newRow("lot without quantity") << 0 << "quantity";
        QTest::newRow("place without kind and name") << 1 << "kind, name";
        QTest::newRow("wanted item without times") << 2 << "created_at, updated_at";
    }

    void insertWithoutRequiredColumnIsRefused()
    {
        QFETCH(int, table);
        QFETCH(QString, missing);
        auto db = ArchiveDatabase::make(m_dir->filePath("kelvara.db"));
        const QDateTime t = fromStoredTime(1);
        const auto failure = failureOf(db->write([table, t](Connection &c) {
            if (table == 0) {
                LotsCompanion row = LotsCompanion::insert("l", "3001", 4, 1, t, t);
                // Reset to none, so the row no longer carries the required quantity.
                row.quantity.reset();
                insertRow(c, row);
            } else if (table == 1) {
                // A place with its id and times but without kind and name.
                LocationsCompanion row;
                row.id = "p";
                row.createdAt = row.updatedAt = t;
                insertRow(c, row);
            } else {
                // A wanted item with everything but its times.
                WantedItemsCompanion row;
                row.id = "w";
                row.partNum = "3001";
                row.colorId = 1;
                row.quantity = 1;
                insertRow(c, row);
            }
        }));
        QVERIFY(failure);
        // The message ends by naming the missing columns, e.g. "without kind, name."
        QVERIFY2(failure->endsWith("without " + missing + "."), qPrintable(*failure));
    }

    void timesAreWholeSeconds_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<qint64>("stored");
        // Times are cut to whole seconds, not rounded: 1900 ms is stored as 1.
        QTest::newRow("1.9 s") << qint64(1900) << qint64(1);
        QTest::newRow("epoch") << qint64(0) << qint64(0);
        QTest::newRow("whole second") << qint64(1700000000000) << qint64(1700000000);
        // The 999 ms above a whole second are dropped as well.
        QTest::newRow("999 ms") << qint64(1700000000999) << qint64(1700000000);
    }

    void timesAreWholeSeconds()
    {
        QFETCH(qint64, msecs);
        QFETCH(qint64, stored);
        auto db = ArchiveDatabase::make(m_dir->filePath("kelvara.db"));
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(msecs);
        await(db->write([time](Connection &c) {
            insertRow(c, LocationsCompanion::insert("p", LocationKind::bag, "Bag", time, time));
        }));
        // The stored value is whole seconds since the epoch.
        QCOMPARE(await(db->run([](Connection &c) { return *c.scalarInteger("SELECT created_at FROM locations"); })),
                 stored);
        const Location p = await(db->run([](Connection &c) { return selectOne<Location>(c, {}); }));
        // Read back at exactly the stored second and as local time.
        QCOMPARE(p.createdAt.toMSecsSinceEpoch(), stored * 1000);
        QCOMPARE(p.createdAt.timeSpec(), Qt::LocalTime);
    }

    // Read times are the values Qt builds for local time, also when read again and after
    // the system's zone changes.
    void timesReadBackInLocalTime()
    {
        const QByteArray savedZone = qgetenv("TZ");
        // Sets TZ and calls tzset so the C library reads the zone again.
        const auto useZone = [](const char *zone) {
            qputenv("TZ", zone);
            tzset();
        };
        // Around both changes of summer time in 2024, the epoch and before it.
        const QList<qint64> seconds = {1711846799, 1711846800, 1729990799, 1729990800, 0, -1, 1700000000};
        // Two passes, so a time read a second time is checked as well as the first read.
        const auto mismatches = [&] {
            QStringList found;
            for (int pass = 0; pass < 2; ++pass) {
                for (qint64 s : seconds) {
                    const QDateTime read = fromStoredTime(s);
                    const QDateTime built = QDateTime::fromSecsSinceEpoch(s);
                    // Compared on equality, time spec, offset, summer time flag and ISO text,
                    // against what Qt builds itself for the same second.
                    if (read != built || read.timeSpec() != Qt::LocalTime || read.offsetFromUtc() != built.offsetFromUtc()
                        || read.isDaylightTime() != built.isDaylightTime()
                        || read.toString(Qt::ISODate) != built.toString(Qt::ISODate))
                        found.append(QString::number(s) + ": " + read.toString(Qt::ISODate));
                }
            }
            return found;
        };
        // A thread of its own starts without any time read before in another zone.
        QStringList berlin;
        QStringList newYork;
        QString spring;
        // A new thread, so its first reads happen in a zone where no time has been read before.
        std::thread reader([&] {
            useZone("Europe/Berlin");
            berlin = mismatches();
            // The first second after the spring change in Berlin.
            spring = fromStoredTime(1711846800).toString(Qt::ISODate);
            useZone("America/New_York");
            std::this_thread::sleep_for(std::chrono::milliseconds(1100)); // the zone is looked at once a second
            newYork = mismatches();
        });
        reader.join();
        // Restores TZ for the rest of the process, unsetting it when it was not set before.
        if (savedZone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", savedZone);
        tzset();
        QCOMPARE(berlin, QStringList());
        // Read in Berlin, that second shows as three o'clock local time, the hour after the gap.
        QCOMPARE(spring, QStringLiteral("2024-03-31T03:00:00"));
        QCOMPARE(newYork, QStringList());
    }

    void kindsAreStoredByPosition_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<LocationKind>("kind");
        // Kinds are stored as their position in the list, from 0 to 7.
        QTest::newRow("warehouse") << 0 << LocationKind::warehouse;
        QTest::newRow("cabinet") << 1 << LocationKind::cabinet;
        QTest::newRow("drawer") << 2 << LocationKind::drawer;
        QTest::newRow("compartment") << 3 << LocationKind::compartment;
        QTest::newRow("furniture") << 4 << LocationKind::furniture;
        QTest::newRow("shelf") << 5 << LocationKind::shelf;
        QTest::newRow("box") << 6 << LocationKind::box;
        QTest::newRow("bag") << 7 << LocationKind::bag;
    }

    void kindsAreStoredByPosition()
    {
        QFETCH(int, stored);
        QFETCH(LocationKind, kind);
        auto db = ArchiveDatabase::make(m_dir->filePath("kelvara.db"));
        // Writing a record stores the kind's position.
        await(db->write([kind](Connection &c) { insertRow(c, toCompanion(databasePlace("a", kind))); }));
        QCOMPARE(await(db->run([](Connection &c) { return *c.scalarInteger("SELECT kind FROM locations"); })),
                 stored);
        // Reading a raw stored position gives back the kind.
        await(db->write([stored](Connection &c) {
            c.execute("INSERT INTO locations (id, kind, name, created_at, updated_at) VALUES ('b', ?1, 'B', 0, 0)",
                      stored);
        }));
        QCOMPARE(await(db->run([](Connection &c) { return *selectById<Location>(c, "b"); })).kind, kind);
    }

    void unknownKindIsAnError_data()
    {
        QTest::addColumn<int>("stored");
        // Values outside 0 to 7, below and above.
        QTest::newRow("8") << 8;
        QTest::newRow("-1") << -1;
        QTest::newRow("large") << 1000;
    }

    void unknownKindIsAnError()
    {
        QFETCH(int, stored);
        auto db = ArchiveDatabase::make(m_dir->filePath("kelvara.db"));
        await(db->write([stored](Connection &c) {
            c.execute("INSERT INTO locations (id, kind, name, created_at, updated_at) VALUES ('odd', ?1, 'X', 0, 0)",
                      stored);
        }));
        // Writing the raw value succeeds; reading the row as a record fails.
        const auto failure = failureOf(db->run([](Connection &c) { return selectRows<Location>(c); }));
        QVERIFY(failure);
        // The error names the place's id and the stored value.
        QVERIFY2(failure->contains(QStringLiteral("place odd has the kind %1,").arg(stored)), qPrintable(*failure));
    }

    void foreignKeysAreEnforced_data()
    {
        QTest::addColumn<QString>("statement");
        // This row and the next run the same statement; the data tag decides whether p holds a lot
        // or a child place.
        QTest::newRow("delete a place a lot is in") << "DELETE FROM locations WHERE id = 'p'";
        QTest::newRow("delete a place with a child") << "DELETE FROM locations WHERE id = 'p'";
        QTest::newRow("lot at an unknown place")
            << "INSERT INTO lots (id, part_num, color_id, location_id, quantity, created_at, updated_at) "
               "VALUES ('l2', '3001', 1, 'nowhere', 1, 0, 0)";
        QTest::newRow("place under an unknown parent")
            << "INSERT INTO locations (id, parent_id, kind, name, created_at, updated_at) "
               "VALUES ('q', 'nowhere', 1, 'Q', 0, 0)";
        QTest::newRow("move a lot to an unknown place") << "UPDATE lots SET location_id = 'nowhere'";
    }

    void foreignKeysAreEnforced()
    {
        QFETCH(QString, statement);
        auto db = ArchiveDatabase::make(m_dir->filePath("kelvara.db"));
        // Read from the tag, so the setup puts a child under p in place of a lot.
        const bool withChild = QString(QTest::currentDataTag()).contains("child");
        await(db->write([withChild](Connection &c) {
            insertRow(c, toCompanion(databasePlace("p")));
            if (withChild) {
                insertRow(c, toCompanion(databasePlace("c").copyWith([](Location &l) { l.parentId = "p"; })));
            } else {
                LotsCompanion lot = LotsCompanion::insert("l", "3001", 1, 1, fromStoredTime(0), fromStoredTime(0));
                lot.locationId = std::optional<QString>("p");
                insertRow(c, lot);
            }
        }));
        // Each statement breaks a reference and fails on the foreign key check.
        const auto failure = failureOf(db->write([statement](Connection &c) { c.execute(statement); }));
        QVERIFY(failure);
        QVERIFY2(failure->contains("FOREIGN KEY"), qPrintable(*failure));
        // The failed write changes nothing: two places with the child, one with the lot.
        QCOMPARE(await(db->run([](Connection &c) { return *c.scalarInteger("SELECT count(*) FROM locations"); })),
                 withChild ? 2 : 1);
    }

    // Rows of different columns, tables and kinds of write, mixed in one write on one thread:
    // each statement binds its own columns (a lot and a wanted item inserted with the same
    // column names are in different tables).
    void mixedWritesKeepTheirColumns()
    {
        auto db = ArchiveDatabase::make(m_dir->filePath("kelvara.db"));
        const QDateTime t = fromStoredTime(1700000000);
        Lot full;
        full.id = "b";
        full.partNum = "3002";
        full.colorId = 5;
        full.quantity = 9;
        full.condition = condition::used;
        full.notes = "full row";
        full.createdAt = full.updatedAt = t;
        // Inserts, an upsert and tables alternate within one write, so each statement must bind
        // only its own columns.
        await(db->write([full, t](Connection &c) {
            insertRow(c, LotsCompanion::insert("a", "3001", 4, 2, t, t));
            insertRow(c, toCompanion(full));
            insertRow(c, WantedItemsCompanion::insert("w", "3003", 6, 3, t, t));
            // An upsert of lot b with quantity 10, between inserts into other tables.
            upsertRow(c, full.copyWith([](Lot &l) { l.quantity = 10; }));
            insertRow(c, LotsCompanion::insert("c", "3004", 7, 4, t, t));
            insertRow(c, WantedItemsCompanion::insert("x", "3005", 8, 5, t, t));
        }));

        const QList<Lot> lots =
            await(db->run([](Connection &c) { return selectRows<Lot>(c, "ORDER BY id"); }));
        QCOMPARE(lots.size(), 3);
        const auto brief = [](const Lot &l) {
            return QStringList{l.id, l.partNum, QString::number(l.colorId), QString::number(l.quantity), l.condition,
                               l.notes}
                .join(u'|');
        };
        // Lot a keeps the defaults: condition N and empty notes.
        QCOMPARE(brief(lots[0]), QStringLiteral("a|3001|4|2|N|"));
        // Lot b holds every value of the full record, with the quantity from the upsert.
        QCOMPARE(lots[1], full.copyWith([](Lot &l) { l.quantity = 10; }));
        QCOMPARE(brief(lots[2]), QStringLiteral("c|3004|7|4|N|"));
        const QList<WantedItem> wanted =
            await(db->run([](Connection &c) { return selectRows<WantedItem>(c, "ORDER BY id"); }));
        QCOMPARE(wanted.size(), 2);
        QCOMPARE(wanted[0].partNum, QStringLiteral("3003"));
        QCOMPARE(wanted[0].quantity, qint64(3));
        QCOMPARE(wanted[1].partNum, QStringLiteral("3005"));
        QCOMPARE(wanted[1].colorId, 8);
    }

    void rowHelpersWriteWhatTheySay()
    {
        // The notes hold quotes and non-ASCII text, which must come back unchanged.
        auto db = ArchiveDatabase::make(m_dir->filePath("kelvara.db"));
        const Location original = databasePlace("p").copyWith([](Location &l) {
            l.gridRows = 3;
            l.innerWidth = 10.5;
            l.notes = "it's \"quoted\" · ü";
        });
        await(db->write([original](Connection &c) { upsertRow(c, original); }));
        QCOMPARE(await(db->run([](Connection &c) { return *selectById<Location>(c, "p"); })), original);

        // An update writes the present columns only; an explicit none clears a column.
        const QList<int> counts = await(db->write([](Connection &c) {
            // Only name and grid rows are set; every column left unset is not written.
            LocationsCompanion changes;
            changes.name = "Renamed";
            // Set to an empty optional, which writes NULL rather than skipping the column.
            changes.gridRows = std::optional<int>();
            return QList<int>{updateById(c, "p", changes), updateById(c, "missing", changes),
                              updateById(c, "p", LocationsCompanion())};
        }));
        // One row updated, none for a missing id, and none for a companion with no columns.
        QCOMPARE(counts, QList<int>({1, 0, 0}));
        const Location updated = await(db->run([](Connection &c) { return *selectById<Location>(c, "p"); }));
        QCOMPARE(updated, original.copyWith([](Location &l) {
            l.name = "Renamed";
            l.gridRows.reset();
        }));

        // An upsert of an existing id overwrites every column.
        await(db->write([original](Connection &c) { upsertRow(c, original); }));
        // The upsert writes every column again, restoring the name and grid rows changed above.
        QCOMPARE(await(db->run([](Connection &c) { return *selectById<Location>(c, "p"); })), original);

        // Sets of ids travel as one parameter.
        await(db->write([](Connection &c) {
            insertRow(c, toCompanion(databasePlace("q")));
            insertRow(c, toCompanion(databasePlace("it's")));
        }));
        // "it's" checks quoting; "none" has no row, so two are found.
        const QStringList ids = {"q", "it's", "none"};
        const auto found = await(db->run([ids](Connection &c) {
            // idsParameter passes the list as one JSON array that json_each unpacks, so any number
            // of ids binds to a single parameter.
            return selectRows<Location>(c, "WHERE id IN (SELECT value FROM json_each(?1)) ORDER BY id", idsParameter(ids));
        }));
        QCOMPARE(found.size(), 2);
        // "it's" sorts before "q".
        QCOMPARE(found[0].id, QStringLiteral("it's"));
        // deleteRows reports the number of rows deleted: 2.
        QCOMPARE(await(db->write([ids](Connection &c) {
                     return deleteRows<Location>(c, "id IN (SELECT value FROM json_each(?1))", idsParameter(ids));
                 })),
                 2);

        // selectOne with no matching row fails, naming the table.
        const auto none = failureOf(db->run([](Connection &c) { return selectOne<Location>(c, "WHERE id = ?1", "x"); }));
        QVERIFY(none && none->contains("No row of locations"));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestArchiveDatabase)
#include "tst_archive_database.moc"

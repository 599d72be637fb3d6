/*
 * Tests the import of the catalogue dump at two levels: the readers that turn gzip CSV bytes into
 * DumpRecords and InventoryPartsData, and a whole build into a database from a local HTTP test
 * server. Reader tests gzip text in memory and call readDumpFile, readInventoryParts or
 * CatalogImporter::firstInventories directly. Build tests use BuildFixture, which serves a dump,
 * runs buildInto into a fresh file, records every reported step, and lets the test inspect tables
 * with SQL through queryRows. A failed build is judged by its text, by how many steps it reached,
 * and by every table being left empty.
 */
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "catalog_test_dump.h"
#include "data/catalog/catalog_database.h"
#include "data/catalog/catalog_download.h"
#include "data/catalog/catalog_dump_reader.h"
#include "data/catalog/catalog_importer.h"
#include "support/test_support.h"

using namespace kelvara;
using namespace kelvara::catalog;
using kelvara::test::await;
using kelvara::test::failureOf;
using kelvara::test::HttpTestServer;

using Steps = QList<std::pair<CatalogImportStep, QString>>;

namespace {

// Runs the SQL through the database's run and waits for it with await. Each row is flattened to
// fields joined by '|', so expected rows read like "3|Competition|1".
QStringList queryRows(db::Database &database, const QString &sql)
{
    return await(database.run([sql](db::Connection &c) {
        QStringList rows;
        c.query(sql, [&](db::Statement &row) {
            QStringList fields;
            for (int i = 0; i < row.columnCount(); ++i)
                fields << (row.isNull(i) ? QStringLiteral("NULL") : row.text(i));
            rows << fields.join(QLatin1Char('|'));
        });
        return rows;
    }));
}

qint64 count(db::Database &database, const QString &table)
{
    // count(*) yields one row with one field. If no row came back, value(0) is empty and
    // toLongLong gives 0.
    return queryRows(database, QStringLiteral("SELECT count(*) FROM ") + table).value(0).toLongLong();
}

// Includes the full-text and derived count tables, so isEmpty sees leftovers from every stage of a
// build.
const QStringList allTables = {"colors",      "part_categories", "parts",           "elements",
                               "part_colors", "themes",          "sets",            "inventories",
                               "inventory_parts", "inventory_minifigs", "catalog_info", "parts_fts",
                               "part_counts", "part_heads"};

// A build into a fresh catalogue file from a server of its own.
struct BuildFixture
{
    // Removed together with the fixture, and with it the catalogue file that was built inside it.
    QTemporaryDir dir;
    HttpTestServer server;
    std::shared_ptr<db::Database> database;
    Steps steps;

    BuildFixture()
    {
        if (!server.listen())
            qFatal("cannot listen");
        // Room for a busy machine; the tests of a silent server shorten it.
        test::useServer(server, 10000);
        // A new file in the fixture's own directory, so each test builds into an empty catalogue.
        database = openCatalogDatabase(dir.filePath(QStringLiteral("catalog.db.new")));
    }

    // Each step and file reported by buildInto is appended to steps as it arrives. The result is
    // the failure text, or nullopt on success, waited for at most timeoutMs.
    std::optional<QString> build(int timeoutMs = 20000)
    {
        return failureOf(CatalogImporter().buildInto(
                             database, [this](CatalogImportStep step, const QString &file) { steps.append({step, file}); }),
                         timeoutMs);
    }

    // Stops at the first table that has any row; it is true only when all tables in allTables are
    // empty.
    bool isEmpty()
    {
        for (const QString &table : allTables) {
            if (count(*database, table) != 0)
                return false;
        }
        return true;
    }
};

// Gzips the text as a dump file would be. The limit of 1 << 30 bytes keeps size from ever stopping
// these small inputs.
InventoryPartsData readParts(const QByteArray &text, const QSet<int> &chosen)
{
    return readInventoryParts(test::gzip(text), chosen, 1 << 30);
}

} // namespace

class TestCatalogImporter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstInventories_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("expected");
        // For set A, id 1 has version 2 and id 2 has version 1, so id 2 is kept even though its
        // line comes later.
        QTest::newRow("lower version wins")
            << QByteArray("id,version,set_num\n1,2,A\n2,1,A\n") << QStringList{"2:A"};
        QTest::newRow("equal versions keep the first")
            << QByteArray("id,version,set_num\n1,1,A\n2,1,A\n") << QStringList{"1:A"};
        // The blank version of id 2 and the "x" of id 3 both count as 1. Id 2 beats id 1 (version
        // 2), and id 3 ties with id 2 and loses to the earlier line.
        QTest::newRow("empty or odd version counts as 1")
            << QByteArray("id,version,set_num\n1,2,A\n2,,A\n3,x,A\n") << QStringList{"2:A"};
        QTest::newRow("missing version column")
            << QByteArray("id,set_num\n1,A\n2,A\n") << QStringList{"1:A"};
        // B first appears as id 5 (version 3) but id 7 (version 1) wins. The result still lists B
        // first, at the place of its first line, then fig-000001.
        QTest::newRow("order of first appearance, minifigures too")
            << QByteArray("id,version,set_num\n5,3,B\n6,1,fig-000001\n7,1,B\n") << QStringList{"7:B", "6:fig-000001"};
    }

    void firstInventories()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, expected);
        QStringList actual;
        for (const auto &[id, setNum] : CatalogImporter::firstInventories(readDumpFile(test::gzip(csv), "inventories.csv.gz", 1 << 20)))
            actual << QString::number(id) + QLatin1Char(':') + setNum;
        QCOMPARE(actual, expected);
    }

    void dumpFileKeysLikeCsvRecords_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("header only") << QByteArray("id,name\n");
        QTest::newRow("no line end at the end") << QByteArray("id,name\n1,a\n2,b");
        // Covers a quoted field holding a comma, doubled quotes and a line end, bare quotes inside
        // an unquoted field, an empty quoted field, and a last record of only "".
        QTest::newRow("quotes") << QByteArray("id,name\n1,\"a,\"\"b\"\"\nc\"\n2,x\"y,z\"w\n3,\"\"\n\"\"");
        QTest::newRow("CR LF and lone CR") << QByteArray("id,name\r\n1,a\rb\r\n2,\"c\rd\"\r\n");
        QTest::newRow("short, long and blank rows") << QByteArray("id,name,rgb\n1\n\n2,b,c,d,e\n3,,\n");
        QTest::newRow("repeated column") << QByteArray("id,name,id\n1,a,2\n");
        QTest::newRow("blank header") << QByteArray("\n1,a\n");
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbfid,name\n1,\xc3\xa9\n");
        QTest::newRow("quote open at the end") << QByteArray("id,name\n1,\"a,b");
        QTest::newRow("quote last in the text") << QByteArray("id,name\n1,\"a\"");
        // The decompressed text arrives in pieces of 256 KiB: a two-byte character, a doubled
        // quote and a CR LF pair each stand across the end of a piece.
        const qsizetype piece = 256 * 1024;
        // piece is 262144. Filler lines bring the text close to the end of the first piece, so the
        // next pieces can be placed byte by byte.
        QByteArray across = "id,name\n";
        while (across.size() < piece - 100)
            across += "1,filler\n";
        across += "2,";
        // The x's run up to index 262143, so the first byte of the two-byte character ends piece
        // one and the second byte starts piece two.
        across += QByteArray(piece - 1 - across.size(), 'x') + "\xc3\xa9\n3,\"";
        // The quoted field of record 3 is padded to 2 * piece - 1 bytes, so of its doubled quote
        // one lies at 524287 and the other at 524288.
        across += QByteArray(2 * piece - 1 - across.size(), 'y') + "\"\"z\"\n4,";
        // The CR lands at 786431 and its LF at 786432, the first byte of the fourth piece.
        across += QByteArray(3 * piece - 1 - across.size(), 'w') + "\r\n5,last\n";
        QTest::newRow("characters across pieces") << across;
    }

    // Ordinary files are read piece by piece into one text; their records must be those
    // of the general CSV reader.
    void dumpFileKeysLikeCsvRecords()
    {
        QFETCH(QByteArray, text);
        const DumpRecords file = readDumpFile(test::gzip(text), QStringLiteral("sets.csv.gz"), 1 << 30);
        // The general reader decodes the whole text at once; it is the reference that the
        // piecewise file must match column by column and record by record.
        const CsvRecords expected = csvRecords(parseCsv(decodeUtf8(text, QStringLiteral("sets.csv.gz"))));
        QCOMPARE(file.columns(), expected.columns());
        qsizetype row = 0;
        for (const CsvRecord &record : expected) {
            // Checked before reading, so a file with fewer rows fails here instead of reading past
            // its end.
            QVERIFY(row < file.size());
            for (const QString &key : record.keys())
                QCOMPARE(file.value(row, key), record.value(key));
            ++row;
        }
        QCOMPARE(file.size(), row);
        // An unknown column reads as an empty QString rather than raising an error.
        QCOMPARE(file.value(0, QStringLiteral("no such column")), QString());
    }

    void inventoryPartsLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        // One line of inventory 1, a quoted part number with a comma, a blank line, and a last
        // line without a line end. Truth values are written True, TRUE, False and false.
        const QByteArray lines = "2,3001,0,4,False\n1,3001,0,9,True\n2,\"32,1\",5,1,TRUE\n\n2,3001,0,1,false";
        const QByteArray header = "inventory_id,part_num,color_id,quantity,is_spare\n";
        QTest::newRow("LF") << header + lines;
        QTest::newRow("CR LF") << QByteArray(header + lines).replace("\n", "\r\n");
        QTest::newRow("CR") << QByteArray(header + lines).replace("\n", "\r");
        // Blank lines ahead of the header are skipped, and the header is still found.
        QTest::newRow("blank lines before the header") << "\n\n" + header + lines + "\n";
    }

    // Kept lines are those of chosen inventories; the counts take every line.
    void inventoryPartsLines()
    {
        QFETCH(QByteArray, text);
        const InventoryPartsData data = readParts(text, {2});
        // Only the three lines of inventory 2 are kept; the line of inventory 1 and the blank line
        // are dropped.
        QCOMPARE(data.inventoryIds, (std::vector<int>{2, 2, 2}));
        QStringList partNums;
        for (qsizetype i = 0; i < data.size(); ++i)
            partNums << data.partNum(i);
        QCOMPARE(partNums, (QStringList{"3001", "32,1", "3001"}));
        QCOMPARE(data.colorIds, (std::vector<int>{0, 5, 0}));
        QCOMPARE(data.quantities, (std::vector<int>{4, 1, 1}));
        // TRUE reads as true and lower-case false as false, so case does not matter.
        QCOMPARE(data.spares, (std::vector<bool>{false, true, false}));
        using Count = InventoryPartsData::PartColorCount;
        // The count is of lines, not quantities. 3001 in colour 0 appears on three lines,
        // including the one of unchosen inventory 1, giving 3 rather than 4 + 9 + 1.
        QCOMPARE(data.partColorCounts, (QList<Count>{{"3001", 0, 3}, {"32,1", 5, 1}}));
        // Equal part numbers share one text.
        QCOMPARE(data.parts, (QList<QString>{"3001", "32,1"}));
    }

    void inventoryPartsErrors_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("no quantity column, chosen line")
            << QByteArray("inventory_id,part_num,color_id,is_spare\n1,3001,0,False\n2,3001,0,False\n")
            << "line 3: the header has no column \"quantity\"";
        // Here and for the colour, the failing line is of unchosen inventory 1. part_num and
        // color_id are read on every line because the counts need them.
        QTest::newRow("no part_num column")
            << QByteArray("inventory_id,color_id,quantity,is_spare\n1,0,1,False\n") << "line 2: the header has no column \"part_num\"";
        QTest::newRow("short line")
            << QByteArray("inventory_id,part_num,color_id,quantity,is_spare\n2,3001\n") << "line 2: the line has no field for \"color_id\"";
        QTest::newRow("colour not a number")
            << QByteArray("inventory_id,part_num,color_id,quantity,is_spare\n1,3001,black,1,False\n")
            << "line 2: \"black\" in column \"color_id\" is not a whole number";
        QTest::newRow("quantity not a number")
            << QByteArray("inventory_id,part_num,color_id,quantity,is_spare\n2,3001,0,1.5,False\n")
            << "line 2: \"1.5\" in column \"quantity\" is not a whole number";
        // The byte 0xff cannot occur in UTF-8 at all.
        QTest::newRow("malformed UTF-8")
            << QByteArray("inventory_id,part_num,color_id,quantity,is_spare\n2,30\xff\x01,0,1,False\n") << "not valid UTF-8";
    }

    void inventoryPartsErrors()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        try {
            readParts(text, {2});
            QFAIL("no error");
        } catch (const DumpError &e) {
            const QString message = QString::fromUtf8(e.what());
            // Every message starts with the file name, whatever the cause.
            QVERIFY2(message.startsWith(QStringLiteral("inventory_parts.csv.gz")), qPrintable(message));
            QVERIFY2(message.contains(error), qPrintable(message));
        }
    }

    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const QByteArray good = test::gzip("id,name\n1,Bricks\n");
        QTest::newRow("not gzip") << QByteArray("id,name\n1,Bricks\n") << "damaged";
        // Drops 6 bytes that fall inside gzip's 8-byte trailer of checksum and length, so the
        // stream ends before it is complete.
        QTest::newRow("cut short") << good.left(good.size() - 6) << "ends too early";
        // 0xc3 opens a two-byte sequence: once it is followed by a line end, and once by the very
        // end of the text.
        QTest::newRow("malformed UTF-8") << test::gzip("id,name\n1,Br\xc3\n") << "not valid UTF-8";
        QTest::newRow("UTF-8 cut by the end") << test::gzip("id,name\n1,Br\xc3") << "not valid UTF-8";
        // 4096 equal bytes compress to far fewer than 1000, so the limit is checked on the
        // decompressed text.
        QTest::newRow("too large") << test::gzip(QByteArray(4096, 'x')) << "more than 1000 bytes";
    }

    void damagedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        try {
            readDumpFile(bytes, QStringLiteral("part_categories.csv.gz"), 1000);
            QFAIL("no error");
        } catch (const DumpError &e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.contains(QStringLiteral("part_categories.csv.gz")) && message.contains(error), qPrintable(message));
        }
    }

    void buildsSmallDump()
    {
        BuildFixture f;
        test::serveDump(f.server, test::smallDump());
        QCOMPARE(f.build(), std::nullopt);

        // Expected order: nine downloads, one per file, then saving and indexing, eleven steps in
        // all. The failure tests count steps against this list.
        Steps expected;
        for (const char *file : {"colors", "part_categories", "parts", "elements", "themes", "sets", "inventories",
                                 "inventory_minifigs", "inventory_parts"})
            expected.append({CatalogImportStep::downloading, QString::fromLatin1(file) + ".csv.gz"});
        expected.append({CatalogImportStep::saving, QString()});
        expected.append({CatalogImportStep::indexing, QString()});
        QCOMPARE(f.steps, expected);

        db::Database &db = *f.database;
        QCOMPARE(queryRows(db, "SELECT * FROM colors ORDER BY id"),
                 (QStringList{"-1|[Unknown]|0033B2|0|0", "0|Black|05131D|0|0", "36|Trans-Red|C91A09|1|0"}));
        QCOMPARE(queryRows(db, "SELECT * FROM parts ORDER BY part_num"),
                 (QStringList{"3001|Brick 2 x 4|11|Plastic", "3003|Brick 2 x 2, \"Classic\"|11|Plastic"}));
        QCOMPARE(queryRows(db, "SELECT * FROM themes ORDER BY id"), (QStringList{"1|Technic|NULL", "3|Competition|1"}));
        QCOMPARE(queryRows(db, "SELECT * FROM sets ORDER BY set_num"),
                 (QStringList{"001-1|Gears|1965|1|43|https://example.org/001-1.jpg", "002-1|Odd|0|3|0|"}));
        QCOMPARE(queryRows(db, "SELECT * FROM inventories ORDER BY id"),
                 (QStringList{"11|001-1", "12|fig-000001", "13|002-1"}));
        QCOMPARE(queryRows(db, "SELECT * FROM inventory_minifigs"), (QStringList{"11|fig-000001|3"}));
        QCOMPARE(queryRows(db, "SELECT * FROM inventory_parts ORDER BY inventory_id, is_spare"),
                 (QStringList{"11|3001|0|0|6", "11|3001|0|1|1", "12|3003|36|0|1", "13|3001|36|0|2"}));
        QCOMPARE(queryRows(db, "SELECT * FROM part_colors ORDER BY part_num, color_id"),
                 (QStringList{"3001|0|4", "3001|36|1", "3003|36|1"}));
        // Each part's lines over its colours, by its full-text row, and the first words of its name.
        QCOMPARE(queryRows(db, "SELECT f.part_num, n.num_inventories, n.decorated FROM part_counts n "
                               "JOIN parts_fts f ON f.rowid = n.fts_rowid ORDER BY f.part_num"),
                 (QStringList{"3001|5|0", "3003|1|0"}));
        QCOMPARE(queryRows(db, "SELECT f.part_num, h.head, h.described FROM part_heads h "
                               "JOIN parts_fts f ON f.rowid = h.fts_rowid ORDER BY f.part_num, h.head"),
                 (QStringList{"3001|2x4 brick|1", "3003|2x2 brick|1", "3003|2x2 brick classic|1"}));
        QCOMPARE(queryRows(db, "SELECT * FROM elements ORDER BY element_id"),
                 (QStringList{"300121|3001|36", "300126|3001|0"}));
        // The terms hold the part number and name, plus "2x4" joined from "2 x 4".
        QCOMPARE(queryRows(db, "SELECT terms FROM parts_fts WHERE part_num = '3001'"),
                 QStringList{"3001 brick 2 x 4 brick 2x4"});
        QCOMPARE(queryRows(db, "SELECT part_num FROM parts_fts WHERE parts_fts MATCH 'classic'"), QStringList{"3003"});
        const QStringList importedAt = queryRows(db, "SELECT value FROM catalog_info WHERE key = 'imported_at'");
        QCOMPARE(importedAt.size(), 1);
        // imported_at is UTC ISO 8601 with milliseconds, and must lie within 60 s of now.
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$").match(importedAt[0]).hasMatch(),
                 qPrintable(importedAt[0]));
        QVERIFY(qAbs(QDateTime::fromString(importedAt[0], Qt::ISODateWithMs).secsTo(QDateTime::currentDateTimeUtc())) < 60);
    }

    void inventoryLinesAcrossStatements_data()
    {
        QTest::addColumn<int>("lines");
        for (int lines : {1, 99, 100, 101, 250})
            QTest::addRow("%d lines", lines) << lines;
    }

    // Lines are written many to a statement: repeated keys still add up across and
    // within statements, and the last, shorter statement writes the rest.
    void inventoryLinesAcrossStatements()
    {
        QFETCH(int, lines);
        BuildFixture f;
        auto dump = test::smallDump();
        QByteArray parts = "inventory_id,part_num,color_id,quantity,is_spare\n";
        for (int i = 0; i < lines; ++i)
            parts += "11,3001,0,1,False\n13,p" + QByteArray::number(i) + ",0,2,False\n";
        // Only inventory_parts is replaced; the other files stay those of the small dump.
        dump["inventory_parts.csv.gz"] = parts;
        test::serveDump(f.server, dump);
        QCOMPARE(f.build(), std::nullopt);
        QCOMPARE(queryRows(*f.database, "SELECT quantity FROM inventory_parts WHERE inventory_id = 11"),
                 QStringList{QString::number(lines)});
        QCOMPARE(queryRows(*f.database, "SELECT count(*), sum(quantity) FROM inventory_parts WHERE inventory_id = 13"),
                 QStringList{QStringLiteral("%1|%2").arg(lines).arg(2 * lines)});
    }

    void buildFailures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("error");
        // The number of steps reported before the failure. 7 means it stopped after downloading
        // inventories, 9 after all nine downloads while reading inventory parts, and 10 after
        // saving had begun.
        QTest::addColumn<int>("steps");
        // Errors while reading leave the database untouched; errors while writing roll back.
        QTest::newRow("inventories without id") << "inventories.csv.gz" << QByteArray("version,set_num\n1,A\n")
                                                << "inventories.csv.gz has no column \"id\"" << 7;
        QTest::newRow("inventory id not a number") << "inventories.csv.gz" << QByteArray("id,version,set_num\nx,1,A\n")
                                                   << "inventories.csv.gz, record 1: \"x\" in column \"id\"" << 7;
        QTest::newRow("colours without rgb") << "colors.csv.gz" << QByteArray("id,name,is_trans\n0,Black,False\n")
                                             << "colors.csv.gz has no column \"rgb\"" << 10;
        QTest::newRow("set name missing") << "sets.csv.gz" << QByteArray("set_num,year,theme_id,num_parts\n1-1,1,1,1\n")
                                          << "sets.csv.gz has no column \"name\"" << 10;
        QTest::newRow("minifig quantity not a number")
            << "inventory_minifigs.csv.gz" << QByteArray("inventory_id,fig_num,quantity\n11,fig-1,some\n")
            << "inventory_minifigs.csv.gz, record 1" << 10;
        // Required columns come from the header, also for a file without records.
        QTest::newRow("empty inventories file") << "inventories.csv.gz" << QByteArray("")
                                                << "inventories.csv.gz has no column \"set_num\"" << 7;
        QTest::newRow("empty parts file") << "parts.csv.gz" << QByteArray("")
                                          << "parts.csv.gz has no column \"part_num\"" << 10;
        QTest::newRow("parts header without part_cat_id") << "parts.csv.gz" << QByteArray("part_num,name\n")
                                                          << "parts.csv.gz has no column \"part_cat_id\"" << 10;
        QTest::newRow("themes header without name") << "themes.csv.gz" << QByteArray("id,parent_id\n")
                                                    << "themes.csv.gz has no column \"name\"" << 10;
        QTest::newRow("empty minifigures file") << "inventory_minifigs.csv.gz" << QByteArray("")
                                                << "inventory_minifigs.csv.gz has no column \"inventory_id\"" << 10;
        // A catalogue without parts or colours is refused.
        QTest::newRow("parts of a header only") << "parts.csv.gz" << QByteArray("part_num,name,part_cat_id\n")
                                                << "parts.csv.gz has no parts" << 10;
        QTest::newRow("colours of a header only") << "colors.csv.gz" << QByteArray("id,name,rgb,is_trans\r\n")
                                                  << "colors.csv.gz has no colors" << 10;
        QTest::newRow("inventory parts without quantity")
            << "inventory_parts.csv.gz" << QByteArray("inventory_id,part_num,color_id,is_spare\n11,3001,0,False\n")
            << "the header has no column \"quantity\"" << 9;
    }

    void buildFailures()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, csv);
        QFETCH(QString, error);
        QFETCH(int, steps);
        BuildFixture f;
        auto dump = test::smallDump();
        dump[file] = csv;
        test::serveDump(f.server, dump);
        const auto failure = f.build();
        QVERIFY(failure);
        QVERIFY2(failure->contains(error), qPrintable(*failure));
        // The step count shows at which stage the build stopped.
        QCOMPARE(f.steps.size(), steps);
        // Whether the failure came while reading or during saving, no table keeps a row.
        QVERIFY(f.isEmpty());
    }

    void downloadFailures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("404") << 0 << "127.0.0.1:%1: HTTP 404 for parts.csv.gz";
        QTest::newRow("no head") << 1 << "did not answer within 0.5 s";
        QTest::newRow("stalls between chunks") << 2 << "stalled for more than 0.5 s";
    }

    void downloadFailures()
    {
        QFETCH(int, kind);
        QFETCH(QString, error);
        BuildFixture f;
        // Shortens the server's timeouts to 500 ms, which the expected messages give as 0.5 s.
        test::useServer(f.server, 500);
        auto dump = test::smallDump();
        // With parts.csv.gz not served, row 0 gets a 404. The other rows stall that same path,
        // before or after the response head.
        dump.remove("parts.csv.gz");
        test::serveDump(f.server, dump);
        if (kind == 1)
            f.server.stall(test::dumpPath("parts.csv.gz"), HttpTestServer::Stall::beforeHead);
        if (kind == 2)
            f.server.stall(test::dumpPath("parts.csv.gz"), HttpTestServer::Stall::afterHead);
        // A silent server ends the build after its 0.5 s (the message says so), long before
        // the wait for the build gives up.
        const auto failure = f.build();
        QVERIFY(failure);
        // Only the 404 text carries the server address, so only it takes the port.
        const QString expected = error.contains("%1") ? error.arg(f.server.port()) : error;
        QVERIFY2(failure->contains(expected), qPrintable(*failure));
        // Colors, part_categories and parts were reported before the failure, and nothing after
        // parts was requested.
        QCOMPARE(f.steps.size(), 3);
        QCOMPARE(f.server.requestCount(test::dumpPath("elements.csv.gz")), 0);
        QVERIFY(f.isEmpty());
    }

    void httpErrorCarriesStatusAndAddress()
    {
        HttpTestServer server;
        QVERIFY(server.listen());
        test::useServer(server);
        try {
            await(CatalogImporter::download(QStringLiteral("colors.csv.gz")));
            QFAIL("no error");
        } catch (const DownloadError &e) {
            // message() holds the cause alone. what() adds the host and port from url() in front,
            // as the failure lines do.
            QCOMPARE(e.message(), QStringLiteral("HTTP 404 for colors.csv.gz"));
            QCOMPARE(e.url(), server.url(QStringLiteral("/media/downloads/colors.csv.gz")));
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("127.0.0.1:%1: HTTP 404 for colors.csv.gz").arg(server.port()));
        }
    }

    void downloadSizeCap()
    {
        HttpTestServer server;
        QVERIFY(server.listen());
        // 5000 raw bytes against a maxBytes of 4096. The download is refused for size, whatever
        // the bytes are.
        server.serveBytes(test::dumpPath("colors.csv.gz"), QByteArray(5000, 'x'));
        CatalogServer settings;
        settings.scheme = "http";
        settings.host = server.host();
        settings.port = server.port();
        settings.maxBytes = 4096;
        const auto failure = failureOf(downloadCatalogFile(QStringLiteral("colors.csv.gz"), settings));
        QVERIFY(failure);
        QVERIFY2(failure->contains("larger than 4096 bytes"), qPrintable(*failure));
    }

    // The eight real files of the dump with a generated inventory parts file.
    void buildsRealDump()
    {
        // Runs only with the shared reference dump; the counts checked below belong to that data.
        KELVARA_REQUIRE_SHARED_DATA(test::referenceDumpPaths());
        BuildFixture f;
        // The whole catalogue: some 15 s here, many times that on a busy machine.
        test::useServer(f.server, 60000);
        for (const QString &file : test::kReferenceDumpFiles) {
            const QString path = test::sharedDataPath(test::referenceDumpPath(file));
            QVERIFY2(f.server.serveFile(test::dumpPath(file + ".csv.gz"), path), qPrintable(path));
        }
        QFile inventoriesFile(test::sharedDataPath(test::referenceDumpPath("inventories")));
        QVERIFY(inventoriesFile.open(QIODevice::ReadOnly));
        const DumpRecords inventories = readDumpFile(inventoriesFile.readAll(), "inventories.csv.gz", 1 << 30);
        QSet<QString> setNums;
        for (qsizetype row = 0; row < inventories.size(); ++row)
            setNums.insert(inventories.value(row, "set_num"));
        // Every 40th inventory, each with the same five lines; one line of an unchosen version.
        QByteArray parts = "inventory_id,part_num,color_id,quantity,is_spare,img_url\n";
        int lines = 0;
        const auto chosen = CatalogImporter::firstInventories(inventories);
        for (qsizetype i = 0; i < chosen.size(); i += 40) {
            const QByteArray id = QByteArray::number(chosen[i].first);
            // Three lines per chosen inventory, two of them 3001 in colour 0, one ordinary and one
            // spare.
            parts += id + ",3001,0,2,False,\n" + id + ",3001,0,1,True,\n" + id + ",3003,4,6,False,\n";
            lines += 3;
        }
        test::serveDump(f.server, {{"inventory_parts.csv.gz", parts}});
        // 400000 ms, well beyond the 60 s server timeout, so a stalled download fails before the
        // wait gives up.
        QCOMPARE(f.build(400000), std::nullopt);

        db::Database &db = *f.database;
        QCOMPARE(count(db, "colors"), 275);
        QCOMPARE(count(db, "part_categories"), 76);
        QCOMPARE(count(db, "parts"), 61770);
        QCOMPARE(count(db, "parts_fts"), 61770);
        QCOMPARE(count(db, "elements"), 108920);
        QCOMPARE(count(db, "themes"), 492);
        QCOMPARE(count(db, "sets"), 26452);
        // One inventory is kept per set number, so the table has as many rows as there are
        // distinct set numbers.
        QCOMPARE(count(db, "inventories"), setNums.size());
        QCOMPARE(count(db, "inventory_parts"), lines);
        QVERIFY(count(db, "inventory_minifigs") > 10000);
        QCOMPARE(queryRows(db, "SELECT name, rgb, is_trans FROM colors WHERE id = 0"), QStringList{"Black|05131D|0"});
        QCOMPARE(queryRows(db, "SELECT name FROM parts WHERE part_num = '3001'"), QStringList{"Brick 2 x 4"});
        QCOMPARE(queryRows(db, "SELECT num_inventories FROM part_colors WHERE part_num = '3001' AND color_id = 0"),
                 QStringList{QString::number(lines / 3 * 2)});
        // A part's count over all colours must equal the sum of its part_colors rows.
        QCOMPARE(queryRows(db, "SELECT n.num_inventories FROM part_counts n JOIN parts_fts f ON f.rowid = n.fts_rowid "
                               "WHERE f.part_num = '3001'"),
                 queryRows(db, "SELECT SUM(num_inventories) FROM part_colors WHERE part_num = '3001'"));
        QCOMPARE(queryRows(db, "SELECT part_num FROM parts_fts WHERE parts_fts MATCH '\"brick\" AND \"2x4\"' "
                               "AND part_num = '3001'"),
                 QStringList{"3001"});
    }
};

QTEST_GUILESS_MAIN(TestCatalogImporter)
#include "tst_catalog_importer.moc"

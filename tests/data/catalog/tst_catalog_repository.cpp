/*
 * Tests the catalog repository against a fixture database that initTestCase fills once and every
 * test then reads. Each repository call returns an asynchronous result, and await resolves it to a
 * value. The tests cover counts and import time, colour and category lists, and batched look-ups
 * by part number. They also cover set inventories with nested minifigures, set search ranking with
 * literal LIKE text, and failure reporting. The chunking test counts the bound parameters of each
 * prepared look-up through an SQLite trace hook, which the StatementLog helper records.
 */
#include <sqlite3.h>

#include <QtTest>

#include "catalog_fixture.h"
#include "data/catalog/catalog_repository.h"

using namespace kelvara::catalog;
using kelvara::db::Connection;
using kelvara::test::await;
using kelvara::test::CatalogFixture;

namespace {

// Keeps only the set numbers, in result order, so a search test compares ranking and membership
// alone.
QStringList setNums(const QList<SetInfo> &sets)
{
    QStringList nums;
    for (const SetInfo &info : sets)
        nums.append(info.set.setNum);
    return nums;
}

// "part/colour[s] xN" per line, spare lines marked with "s".
QStringList describe(const QList<SetPart> &lines)
{
    // For example, the spare 3001 brick in colour 4 with quantity 1 gives "3001/4s x1", while its
    // non-spare line gives "3001/4 x4" because the empty string adds nothing.
    QStringList text;
    for (const SetPart &line : lines) {
        text.append(QStringLiteral("%1/%2%3 x%4")
                        .arg(line.partNum)
                        .arg(line.colorId)
                        .arg(line.isSpare ? QStringLiteral("s") : QString())
                        .arg(line.quantity));
    }
    return text;
}

// Records the statements a connection prepares whose text contains `needle`.
struct StatementLog
{
    QByteArray needle;
    QList<int> parameterCounts;

    // Callback for sqlite3_trace_v2, with the StatementLog passed as context. The bind parameter
    // count of a matching statement equals the number of values in its IN list, so the log shows
    // how large each batch was.
    static int onTrace(unsigned type, void *context, void *statement, void *)
    {
        auto *log = static_cast<StatementLog *>(context);
        auto *stmt = static_cast<sqlite3_stmt *>(statement);
        // The statement argument is a sqlite3_stmt only for SQLITE_TRACE_STMT events, so the type
        // is checked before sqlite3_sql reads it.
        if (type == SQLITE_TRACE_STMT && QByteArray(sqlite3_sql(stmt)).contains(log->needle))
            log->parameterCounts.append(sqlite3_bind_parameter_count(stmt));
        return 0;
    }
};

} // namespace

class TestCatalogRepository : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The data holds several deliberate odd cases. Part 3001 in colour 4 has two elements, '9' and
    // '10000'. Inventory 1 lists 'x-gone', which has no parts row, and includes minifigure
    // fig-000001 twice. Set 6002-1 points at theme 99, which does not exist.
    void initTestCase()
    {
        m_catalog.fill([](Connection &c) {
            c.exec(QStringLiteral(
                "INSERT INTO colors VALUES (-1, '[Unknown]', '0033B2', 0, 900), (0, 'Black', '05131D', 0, 500), "
                "(4, 'Red', 'C91A09', 0, 300), (15, 'White', 'FFFFFF', 0, 500), (36, 'Trans-Red', 'C91A09', 1, 2);"
                "INSERT INTO part_categories VALUES (11, 'Bricks'), (14, 'Plates'), (65, 'Minifig Heads');"
                "INSERT INTO parts VALUES ('3001', 'Brick 2 x 4', 11, 'Plastic'), ('3023', 'Plate 1 x 2', 14, 'Plastic'), "
                "('3020', 'Plate 2 x 4', 14, 'Plastic'), ('3626c', 'Minifig Head', 65, 'Plastic'), "
                "('3005', 'Brick 1 x 1', 11, 'Plastic');"
                "INSERT INTO elements VALUES ('9', '3001', 4), ('10000', '3001', 4), ('300101', '3001', 15), "
                "('302301', '3023', 15), ('362601', '3626c', 14);"
                "INSERT INTO part_colors VALUES ('3001', 4, 10), ('3001', 36, 1), ('3023', 15, 8);"
                "INSERT INTO themes VALUES (1, 'Technic', NULL), (2, 'Star Wars', NULL), (3, 'Town', 1);"
                "INSERT INTO sets (set_num, name, year, theme_id, num_parts) VALUES "
                "('10497-1', 'Galaxy Explorer', 2022, 1, 1254), ('10497-2', 'Galaxy Explorer Mini', 2023, 1, 40), "
                "('104970-1', 'Space Base', 2024, 1, 10), ('7140-1', 'X-wing 10497 Fighter', 1999, 2, 263), "
                "('6000-1', 'star_wars poster', 2001, 2, 1), ('6001-1', 'starXwars mug', 2001, 2, 1), "
                "('6002-1', 'Win 100% sale', 2005, 99, 1), ('6003-1', 'Win 100 percent', 2005, 3, 1), "
                "('fig-000001', 'Astronaut', 2022, 1, 4), ('9999-1', 'Empty Set', 2000, 1, 0);"
                "INSERT INTO inventories VALUES (1, '10497-1'), (2, 'fig-000001'), (3, '6000-1');"
                "INSERT INTO inventory_parts VALUES (1, '3001', 4, 0, 4), (1, '3001', 4, 1, 1), (1, '3023', 15, 0, 2), "
                "(1, 'x-gone', 0, 0, 3), (1, '3005', 4, 0, 1), (2, '3626c', 14, 0, 1), (2, '3023', 15, 0, 1);"
                "INSERT INTO inventory_minifigs VALUES (1, 'fig-000001', 2);"
                "INSERT INTO catalog_info VALUES ('imported_at', '2026-04-02T08:30:00.250Z');"));
        });
    }

    void status()
    {
        CatalogFixture empty;
        CatalogRepository emptyRepository(empty.database());
        // An empty catalogue yields a default-constructed status rather than a failure.
        QCOMPARE(await(emptyRepository.status()), CatalogStatus{});

        const CatalogStatus status = await(m_repository.status());
        // Each count is the number of rows in its table: 5 parts, 5 colours including the -1
        // colour, and 10 sets.
        QCOMPARE(status.parts, 5);
        QCOMPARE(status.colors, 5);
        QCOMPARE(status.sets, 10);
        QVERIFY(status.importedAt);
        QCOMPARE(*status.importedAt, QDateTime(QDate(2026, 4, 2), QTime(8, 30, 0, 250), Qt::UTC));

        // A timestamp that cannot be parsed leaves importedAt empty instead of failing the whole
        // status call.
        empty.fill([](Connection &c) {
            c.exec(QStringLiteral("INSERT INTO catalog_info VALUES ('imported_at', '2026-13-45Tnonsense')"));
        });
        QVERIFY(!await(emptyRepository.status()).importedAt);
    }

    void colors()
    {
        QStringList names;
        for (const CatalogColor &color : await(m_repository.colors()))
            names.append(color.name);
        // The -1 colour is left out. The remaining order matches the fifth colour column,
        // descending (500, 500, 300, 2).
        QCOMPARE(names, (QStringList{"Black", "White", "Red", "Trans-Red"}));
        QCOMPARE(await(m_repository.colors()).last(), (CatalogColor{36, "Trans-Red", "C91A09", true, 2}));
    }

    void categoryNames()
    {
        const QMap<int, QString> names = await(m_repository.categoryNames());
        QCOMPARE(names.size(), 3);
        QCOMPARE(names.value(65), QStringLiteral("Minifig Heads"));
    }

    void partsByNums()
    {
        // Unknown, repeated and empty part numbers simply do not appear, so only 3001 and 3023
        // come back.
        const QHash<QString, CatalogPart> parts =
            await(m_repository.partsByNums({"3001", "nope", "3023", "3001", ""}));
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.value("3023"), (CatalogPart{"3023", "Plate 1 x 2", 14, "Plastic"}));
        // An empty request gives an empty map without error.
        QVERIFY(await(m_repository.partsByNums({})).isEmpty());
    }

    void elementIds()
    {
        // Five keys, one repeated; (3023, 4) names a real part but a colour it has no element in,
        // so only two keys map to ids.
        const QHash<PartColorKey, QString> ids = await(m_repository.elementIds(
            {{"3001", 4}, {"3001", 4}, {"3023", 15}, {"3023", 4}, {"unknown", 4}}));
        QCOMPARE(ids.size(), 2);
        // Text order: "10000" sorts before "9".
        QCOMPARE(ids.value({"3001", 4}), QStringLiteral("10000"));
        QCOMPARE(ids.value({"3023", 15}), QStringLiteral("302301"));
        // 3001 in white has an element but was not asked.
        QVERIFY(!ids.contains({"3001", 15}));
    }

    void lookUpsGoInChunks_data()
    {
        QTest::addColumn<bool>("elements");
        QTest::newRow("partsByNums") << false;
        QTest::newRow("elementIds") << true;
    }
    // Asks for 1201 distinct part numbers, so the expected counts 500, 500, 201 show batches of at
    // most 500. For elementIds the 2402 pairs share those 1201 part numbers and give the same
    // counts. That means only the distinct part numbers are bound, and the 300 repeats added to
    // nums bind nothing extra.
    void lookUpsGoInChunks()
    {
        QFETCH(bool, elements);
        QStringList nums;
        QList<PartColorKey> pairs;
        for (int i = 0; i < 1201; ++i) {
            nums.append(QStringLiteral("p%1").arg(i));
            pairs.append({nums.last(), 1});
            pairs.append({nums.last(), 2});
        }
        nums += nums.mid(0, 300); // asked again: still one look-up each

        // The needle matches only the look-up query's text, so other statements on the connection
        // are not counted.
        StatementLog log{elements ? QByteArray("FROM elements WHERE part_num IN") : QByteArray("FROM parts WHERE part_num IN"), {}};
        // Builds a job for the database's run(). A mask of zero with a null callback removes the
        // hook. The log is captured by reference, so the hook must be removed before this function
        // returns.
        const auto trace = [&log](unsigned mask) {
            return [&log, mask](Connection &c) {
                sqlite3_trace_v2(c.handle(), mask, mask ? &StatementLog::onTrace : nullptr, &log);
            };
        };
        // Installing the hook through run() puts it on the connection handle that the repository's
        // queries use.
        await(m_catalog.database()->run(trace(SQLITE_TRACE_STMT)));
        if (elements)
            QVERIFY(await(m_repository.elementIds(pairs)).isEmpty());
        else
            QVERIFY(await(m_repository.partsByNums(nums)).isEmpty());
        // Removing the hook stops later tests from appending to a log that no longer exists.
        await(m_catalog.database()->run(trace(0)));
        QCOMPARE(log.parameterCounts, (QList<int>{500, 500, 201}));
    }

    void colorIdsForPart()
    {
        // Colours come from both elements (4, 4, 15) and part_colors (4, 36), merged to {4, 15,
        // 36} without a duplicate. The list is sorted because its order is not part of the
        // contract checked here.
        QList<int> ids = await(m_repository.colorIdsForPart("3001"));
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, (QList<int>{4, 15, 36}));
        QVERIFY(await(m_repository.colorIdsForPart("nope")).isEmpty());
    }

    void setInfo()
    {
        const std::optional<SetInfo> info = await(m_repository.setInfo("10497-1"));
        QVERIFY(info);
        // The last field is empty because the insert gave no value for it.
        QCOMPARE(info->set, (CatalogSet{"10497-1", "Galaxy Explorer", 2022, 1, 1254, ""}));
        QCOMPARE(info->themeName, std::optional<QString>("Technic"));
        // Theme 99 has no row, so the set is still found but its theme name is nullopt.
        QCOMPARE(await(m_repository.setInfo("6002-1"))->themeName, std::nullopt);
        QVERIFY(!await(m_repository.setInfo("nope")));
    }

    void setParts_data()
    {
        QTest::addColumn<QString>("setNum");
        QTest::addColumn<bool>("withMinifigs");
        QTest::addColumn<QStringList>("expected");
        // Unknown parts first, then by category, part name and colour.
        QTest::newRow("own inventory") << "10497-1" << false
                                       << QStringList{"x-gone/0 x3", "3005/4 x1", "3001/4 x4", "3001/4s x1",
                                                      "3023/15 x2"};
        // fig-000001 appears with quantity 2, so its lines are doubled and added. Its 3023/15 x1
        // becomes x2, plus the set's own x2, giving x4, and 3626c/14 x1 becomes x2. Sorting puts
        // 3005 "Brick 1 x 1" before 3001 "Brick 2 x 4" in category 11, then 3023 in category 14
        // and 3626c in category 65.
        QTest::newRow("minifigure twice") << "10497-1" << true
                                          << QStringList{"x-gone/0 x3", "3005/4 x1", "3001/4 x4", "3001/4s x1",
                                                         "3023/15 x4", "3626c/14 x2"};
        // A set with no inventory row, and a set number that does not exist, both give an empty
        // list rather than a failure.
        QTest::newRow("set without inventory") << "9999-1" << true << QStringList();
        QTest::newRow("unknown set") << "nope" << true << QStringList();
    }
    void setParts()
    {
        QFETCH(QString, setNum);
        QFETCH(bool, withMinifigs);
        QFETCH(QStringList, expected);
        QList<SetPart> lines = await(m_repository.setParts(setNum, withMinifigs));
        QStringList text = describe(lines);
        // Spare and non-spare lines of one part and colour may come in either order.
        const qsizetype spare = text.indexOf(QStringLiteral("3001/4s x1"));
        // If the spare line came first, swap it behind its partner. For example, with ["x-gone/0
        // x3", "3005/4 x1", "3001/4s x1", "3001/4 x4", …], spare is 2, the line before is not
        // "3001/4 x4", so items 2 and 3 swap. A missing line gives -1 and skips the swap.
        if (spare > 0 && text.at(spare - 1) != QStringLiteral("3001/4 x4"))
            text.swapItemsAt(spare, spare + 1);
        QCOMPARE(text, expected);
    }

    void setPartFields()
    {
        const QList<SetPart> lines = await(m_repository.setParts("10497-1", false));
        // The first line is x-gone, which has no parts row, so it carries neither part data nor an
        // element id. Its image URL is built from the colour and part number under /ldraw/.
        QVERIFY(!lines.first().part);
        QVERIFY(!lines.first().elementId);
        QVERIFY(lines.first().imageUrl().endsWith(QLatin1String("/ldraw/0/x-gone.png")));
        const auto brick = std::find_if(lines.begin(), lines.end(),
                                        [](const SetPart &l) { return l.partNum == "3001" && !l.isSpare; });
        QCOMPARE(brick->part, std::optional<CatalogPart>(CatalogPart{"3001", "Brick 2 x 4", 11, "Plastic"}));
        // Of elements '9' and '10000', the one that sorts first as text is chosen, and its id
        // names the .jpg image.
        QCOMPARE(brick->elementId, std::optional<QString>("10000"));
        QVERIFY(brick->imageUrl().endsWith(QLatin1String("/elements/10000.jpg")));
    }

    void searchSets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // 10497-1 comes first as the exact number. The rest follow newest first: 104970-1 (2024),
        // 10497-2 (2023), then 7140-1 (1999), which matches by name only.
        QTest::newRow("exact number first, then newer")
            << "10497" << QStringList{"10497-1", "104970-1", "10497-2", "7140-1"};
        QTest::newRow("full number first") << " 10497-2 " << QStringList{"10497-2"};
        QTest::newRow("underscore is literal") << "STAR_WARS" << QStringList{"6000-1"};
        QTest::newRow("percent is literal") << "100%" << QStringList{"6002-1"};
        // No name contains a backslash, so nothing matches; the backslash is escaped rather than
        // acting as the escape character.
        QTest::newRow("backslash is literal") << "100\\" << QStringList();
        QTest::newRow("every word in the name") << "galaxy   mini" << QStringList{"10497-2"};
        // Pasted from a web page: words split at any white space.
        QTest::newRow("no-break space between words") << "galaxy\u00A0mini" << QStringList{"10497-2"};
        QTest::newRow("tab, line break and wide spaces") << "mini\t\u3000galaxy\n\u2003" << QStringList{"10497-2"};
        // U+00A0 and U+202F count as white space, so the query is blank and returns nothing.
        QTest::newRow("no-break spaces only") << "\u00A0\u202F" << QStringList();
        QTest::newRow("number prefix of a minifigure") << "fig-" << QStringList{"fig-000001"};
        QTest::newRow("blanks only") << " \t " << QStringList();
        QTest::newRow("nothing") << "zzz" << QStringList();
    }
    void searchSets()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(setNums(await(m_repository.searchSets(text))), expected);
    }

    void searchSetsDetails()
    {
        const QList<SetInfo> sets = await(m_repository.searchSets("poster"));
        // Search results carry the theme name, here joined from theme 2.
        QCOMPARE(sets.size(), 1);
        QCOMPARE(sets.first().themeName, std::optional<QString>("Star Wars"));

        // A separate fixture keeps the 50 extra sets out of the shared catalogue. All 50 match
        // "castle", but only 40 come back.
        CatalogFixture many;
        many.fill([](Connection &c) {
            for (int i = 0; i < 50; ++i)
                c.execute(QStringLiteral("INSERT INTO sets (set_num, name, year, theme_id, num_parts) "
                                         "VALUES (?1, 'Castle', 1990, 1, 1)"),
                          QStringLiteral("%1-1").arg(100 + i));
        });
        QCOMPARE(await(CatalogRepository(many.database()).searchSets("castle")).size(), 40);
    }

    void escapeLike_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "abc" << "abc";
        // Each of _, % and the backslash itself gets one backslash in front, so a LIKE pattern
        // matches them literally.
        QTest::newRow("specials") << "a_b%c\\d" << "a\\_b\\%c\\\\d";
    }
    void escapeLike()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(CatalogRepository::escapeLike(text), expected);
    }

    void failuresReachTheCaller()
    {
        QTemporaryDir dir;
        // The repository is built without error; the failure shows up only when each call's result
        // is awaited.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("catalog.db"))); // a folder cannot be opened as a file
        CatalogRepository repository(openCatalogDatabase(dir.filePath(QStringLiteral("catalog.db"))));
        // failureOf checks that the failure reaches the returned result for both a colour listing
        // and a part search.
        QVERIFY(kelvara::test::failureOf(repository.colors()));
        QVERIFY(kelvara::test::failureOf(repository.search(QStringLiteral("brick"))));
    }

private:
    CatalogFixture m_catalog;
    // Members initialise in declaration order, so m_catalog must stay declared before
    // m_repository, which reads its database.
    CatalogRepository m_repository{m_catalog.database()};
};

// QTEST_GUILESS_MAIN creates a QCoreApplication before the tests run.
QTEST_GUILESS_MAIN(TestCatalogRepository)
#include "tst_catalog_repository.moc"

/*
 * Tests of CatalogController, which downloads a fresh catalogue from a local HTTP test server into
 * a side file and swaps it in for the catalogue in use. Each test builds a ControllerFixture: a
 * temporary folder and a listening server, with downloads pointed at that server and 1000 ms
 * time-outs. It serves the small dump, sometimes writes an old one-colour catalogue first, then
 * runs update. The checks cover the catalogReplaced signal, the repository object, the colour
 * count, and that only catalog.db is left in the folder. Cases cover a first update, leftovers
 * from cut-short updates, replacement, failed downloads and data, a stalled download and a failed
 * rename.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "catalog_test_dump.h"
#include "data/catalog/catalog_controller.h"
#include "data/catalog/catalog_database.h"
#include "data/catalog/catalog_repository.h"
#include "support/test_support.h"

using namespace kelvara;
using namespace kelvara::catalog;
using kelvara::test::await;
using kelvara::test::failureOf;
using kelvara::test::HttpTestServer;

namespace {

// The number of colours the repository's catalogue holds.
qint64 colorCount(const std::shared_ptr<CatalogRepository> &repository)
{
    // The dump's colours file holds three colours and the old catalogue holds one, so this count
    // tells which catalogue a repository reads.
    return await(repository->status()).colors;
}

// An existing catalogue with one colour, standing for the one in use.
void writeOldCatalog(const QString &path)
{
    // The database is closed once the colour is written, before any controller opens the same
    // path.
    auto database = openCatalogDatabase(path);
    await(database->write([](db::Connection &c) {
        c.execute(QStringLiteral("INSERT INTO colors (id, name, rgb, is_trans) VALUES (?1, ?2, ?3, ?4)"), 9,
                  QStringLiteral("Old"), QStringLiteral("000000"), false);
    }));
    await(database->close());
}

QStringList filesIn(const QTemporaryDir &dir)
{
    // Lists files and folders by name, without . and .., so any left-over side file or folder
    // would show up in the comparisons.
    return QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

struct ControllerFixture
{
    QTemporaryDir dir;
    HttpTestServer server;
    QString path;

    // path is built from dir, so dir must be declared before path for the folder to exist first. A
    // server that cannot listen ends the run with qFatal.
    ControllerFixture()
        : path(dir.filePath(QStringLiteral("catalog.db")))
    {
        if (!server.listen())
            qFatal("cannot listen");
        test::useServer(server, 1000);
    }
};

// Progress callback for tests that do not count steps.
void noProgress(CatalogImportStep, const QString &) {}

} // namespace

class TestCatalogController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstUpdateBecomesCatalog_data()
    {
        QTest::addColumn<bool>("leftover");
        QTest::newRow("no catalog yet") << false;
        QTest::newRow("leftover of an interrupted update") << true;
    }

    // The update must succeed whether or not junk ".new" and ".new-journal" files are already in
    // the way.
    void firstUpdateBecomesCatalog()
    {
        QFETCH(bool, leftover);
        ControllerFixture f;
        test::serveDump(f.server, test::smallDump());
        if (leftover) {
            QFile junk(f.path + ".new");
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write("not a database");
            junk.close();
            QFile journal(f.path + ".new-journal");
            QVERIFY(journal.open(QIODevice::WriteOnly));
        }
        CatalogController controller(f.path);
        const auto before = controller.repository();
        QSignalSpy replaced(&controller, &CatalogController::catalogReplaced);
        int steps = 0;
        QCOMPARE(failureOf(controller.update([&](CatalogImportStep, const QString &) { ++steps; })), std::nullopt);
        // Exactly 11 progress calls for the small dump.
        QCOMPARE(steps, 11);
        QCOMPARE(replaced.count(), 1);
        // A successful update hands out a new repository object, but at the same path.
        QVERIFY(controller.repository() != before);
        QCOMPARE(controller.repository()->database()->path(), f.path);
        QCOMPARE(colorCount(controller.repository()), 3);
        QVERIFY(await(controller.repository()->status()).importedAt.has_value());
        // Only catalog.db remains, so the side files of this and any earlier update are gone.
        QCOMPARE(filesIn(f.dir), QStringList{"catalog.db"});
        QVERIFY(!controller.isUpdating());
    }

    // An update cut short by the end of the program leaves its new file behind; the next
    // start removes it, and nothing of the catalogue in use.
    void leftoverUpdateGoesAtStart()
    {
        ControllerFixture f;
        writeOldCatalog(f.path);
        // Writes three side files of a cut-short update next to the old catalogue.
        for (const char *name : {"catalog.db.new", "catalog.db.new-journal", "catalog.db.new-wal"})
            test::writeFile(f.dir.filePath(QLatin1String(name)), "left over");
        CatalogController controller(f.path);
        // Construction alone removes the side files and keeps the old catalogue's single colour.
        QCOMPARE(filesIn(f.dir), QStringList{"catalog.db"});
        QCOMPARE(colorCount(controller.repository()), 1);
    }

    // The old repository belongs to the closed database: its calls fail, never hang.
    void updateReplacesCatalogInUse()
    {
        ControllerFixture f;
        writeOldCatalog(f.path);
        test::serveDump(f.server, test::smallDump());
        CatalogController controller(f.path);
        // Kept to show that the replaced repository fails rather than hangs.
        const auto old = controller.repository();
        QCOMPARE(colorCount(old), 1);
        QCOMPARE(failureOf(controller.update(noProgress)), std::nullopt);
        QCOMPARE(colorCount(controller.repository()), 3);
        // The old repository's database was closed by the swap, so its status call fails with
        // "closed".
        const auto failure = failureOf(old->status());
        QVERIFY(failure);
        QVERIFY2(failure->contains("closed"), qPrintable(*failure));
        QCOMPARE(filesIn(f.dir), QStringList{"catalog.db"});
    }

    void failedUpdateKeepsCatalog_data()
    {
        QTest::addColumn<QString>("file");
        // A null body means the file is left out of the dump, so the server answers 404.
        QTest::addColumn<QByteArray>("body"); // null: not served
        QTest::addColumn<QString>("error");
        QTest::newRow("first download 404") << "colors.csv.gz" << QByteArray() << "HTTP 404";
        QTest::newRow("bad data while writing")
            << "parts.csv.gz" << QByteArray("part_num,part_cat_id\n3001,11\n") << "parts.csv.gz has no column \"name\"";
        // A server answering with empty files must not wipe the catalogue in use.
        QTest::newRow("empty parts file") << "parts.csv.gz" << QByteArray("") << "parts.csv.gz has no column";
        QTest::newRow("parts file of a header only")
            << "parts.csv.gz" << QByteArray("part_num,name,part_cat_id\n") << "parts.csv.gz has no parts";
        QTest::newRow("empty colours file") << "colors.csv.gz" << QByteArray("") << "colors.csv.gz has no column";
    }

    void failedUpdateKeepsCatalog()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        ControllerFixture f;
        writeOldCatalog(f.path);
        auto dump = test::smallDump();
        // The file is always removed, then put back only when the body is not null. QByteArray("")
        // is empty but not null, so it is still served, as a gzipped empty file.
        dump.remove(file);
        if (!body.isNull())
            dump.insert(file, body);
        test::serveDump(f.server, dump);
        CatalogController controller(f.path);
        const auto repository = controller.repository();
        QSignalSpy replaced(&controller, &CatalogController::catalogReplaced);
        const auto failure = failureOf(controller.update(noProgress));
        QVERIFY(failure);
        QVERIFY2(failure->contains(error), qPrintable(*failure));
        // On failure there is no signal, the same repository object is kept, and it still reads
        // the one old colour.
        QCOMPARE(replaced.count(), 0);
        QCOMPARE(controller.repository(), repository);
        QCOMPARE(colorCount(repository), 1);
        QCOMPARE(filesIn(f.dir), QStringList{"catalog.db"});
        QVERIFY(!controller.isUpdating());
    }

    // While a download hangs, the catalogue in use still answers, and a second update
    // is refused.
    void catalogAnswersDuringUpdate()
    {
        ControllerFixture f;
        writeOldCatalog(f.path);
        test::serveDump(f.server, test::smallDump());
        // The server answers the head request for inventory_parts and then sends nothing.
        f.server.stall(test::dumpPath("inventory_parts.csv.gz"), HttpTestServer::Stall::afterHead);
        CatalogController controller(f.path);
        QString current;
        const QFuture<void> update =
            controller.update([&](CatalogImportStep, const QString &file) { current = file; });
        // Waits, running the event loop, until the progress callback reports the stalled file.
        QTRY_COMPARE(current, QStringLiteral("inventory_parts.csv.gz"));
        QVERIFY(controller.isUpdating());
        // Mid-update, the repository still reads the old catalogue.
        QCOMPARE(colorCount(controller.repository()), 1);
        // A second update while one runs fails at once with "already running".
        const auto second = failureOf(controller.update(noProgress));
        QVERIFY(second);
        QVERIFY2(second->contains("already running"), qPrintable(*second));
        // The stalled download ends in a failure naming it "stalled", and the old catalogue stays
        // in use.
        const auto failure = failureOf(update);
        QVERIFY(failure);
        QVERIFY2(failure->contains("stalled"), qPrintable(*failure));
        QCOMPARE(colorCount(controller.repository()), 1);
        QCOMPARE(filesIn(f.dir), QStringList{"catalog.db"});
    }

    // When the finished catalogue cannot be moved into place the error still reaches
    // the caller and the controller reopens what is at the catalogue's path.
    void failedSwapReopensCatalog()
    {
        ControllerFixture f;
        test::serveDump(f.server, test::smallDump());
        // A folder in the way makes the rename fail.
        QVERIFY(QDir().mkpath(f.path + "/blocker"));
        CatalogController controller(f.path);
        QSignalSpy replaced(&controller, &CatalogController::catalogReplaced);
        const auto failure = failureOf(controller.update(noProgress));
        QVERIFY(failure);
        QVERIFY2(failure->contains("Cannot move"), qPrintable(*failure));
        // Even when the rename fails, catalogReplaced fires once, because the controller reopens
        // whatever is at the path.
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(filesIn(f.dir), QStringList{"catalog.db"});
        QVERIFY(!controller.isUpdating());
    }
};

QTEST_GUILESS_MAIN(TestCatalogController)
#include "tst_catalog_controller.moc"

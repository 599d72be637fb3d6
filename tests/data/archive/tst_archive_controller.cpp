/*
 * Tests ArchiveController, which owns the archive file at path() and hands out an
 * ArchiveRepository for it. exportSnapshot copies the open archive to another file, and
 * replaceWith installs a copy in place of the open archive under a new repository and emits
 * archiveReplaced. ArchiveContent reads a file whole through the program's own opening path, so
 * copies and originals compare table by table, and writeArchive builds separate source files. init
 * gives each test a fresh folder and controller, and the change callback counts into m_calls.
 * Several tests queue writes on either side of a replacement to check that earlier ones land on
 * the old file and later ones fail.
 */
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "data/archive/archive_controller.h"
#include "data/archive/archive_copy.h"
#include "support/test_support.h"

using namespace kelvara::archive;
using kelvara::db::Connection;
using kelvara::test::await;
using kelvara::test::failureOf;
using kelvara::test::readFile;
using kelvara::test::settle;
using kelvara::test::writeFile;

namespace {

// Everything an archive file holds, each table in key order.
struct ArchiveContent
{
    QList<Location> places;
    QList<Lot> lots;
    QList<WantedItem> wanted;
    QList<MetaEntry> meta;
    // Compared as well, so two files with equal rows at different schema versions are not equal.
    int userVersion = 0;

    // Member-wise comparison, which relies on the equality of each record type.
    bool operator==(const ArchiveContent &) const = default;
};

ArchiveContent readContent(Connection &c)
{
    return {selectRows<Location>(c, "ORDER BY id"), selectRows<Lot>(c, "ORDER BY id"),
            selectRows<WantedItem>(c, "ORDER BY id"), selectRows<MetaEntry>(c, "ORDER BY key"),
            int(*c.scalarInteger("PRAGMA user_version"))};
}

ArchiveContent contentOf(kelvara::db::Database &database)
{
    // Runs the read as a job on the database and waits for its result with await.
    return await(database.run(readContent));
}

// Opens the file as the program would and reads it whole.
ArchiveContent contentOfFile(const QString &path)
{
    // make opens the file as the program does, creating or upgrading its schema, so a copy below
    // the current version reads back already upgraded.
    const auto database = ArchiveDatabase::make(path);
    const ArchiveContent content = contentOf(*database);
    // Closed before returning, so the file is not held open while the test goes on to replace or
    // reread it.
    await(database->close());
    return content;
}

Location namedPlace(const QString &id, const QString &name)
{
    Location r;
    r.id = id;
    r.kind = LocationKind::drawer;
    r.name = name;
    // Fixed times, so records built for different files still compare equal by value.
    r.createdAt = r.updatedAt = fromStoredTime(1700000000);
    return r;
}

WantedItem wanted(const QString &id)
{
    WantedItem r;
    r.id = id;
    r.partNum = "3003";
    r.colorId = 1;
    r.quantity = 4;
    r.createdAt = r.updatedAt = fromStoredTime(1700000000);
    return r;
}

// A complete archive file of its own, with a place, a lot and a wanted item.
void writeArchive(const QString &path, const QString &placeName)
{
    const auto database = ArchiveDatabase::make(path);
    await(database->write([placeName](Connection &c) {
        insertRow(c, toCompanion(namedPlace("p", placeName)));
        // The arguments are id, part, colour, quantity and the two times; condition, notes and
        // marker keep their column defaults.
        insertRow(c, LotsCompanion::insert("l", "3001", 4, 7, fromStoredTime(1700000000), fromStoredTime(1700000000)));
        insertRow(c, toCompanion(wanted("w")));
    }));
    await(database->close());
}

} // namespace

class TestArchiveController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // A fresh folder and controller for every test, so no test sees another's archive file or
        // callback count.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_calls = 0;
        m_controller = std::make_unique<ArchiveController>(path(), [this] { ++m_calls; });
    }

    void cleanup()
    {
        // The controller goes first because its database file lies inside the folder removed next.
        m_controller.reset();
        m_dir.reset();
    }

    void exportWritesACompactCopy_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("existing");
        QTest::newRow("new file") << "upload.db" << false;
        QTest::newRow("over an older copy") << "upload.db" << true;
        // Quotes and a space in both the folder and the file name, so the path has to reach the
        // copy step intact.
        QTest::newRow("apostrophes in the path") << "it's/a 'copy'.db" << false;
    }

    void exportWritesACompactCopy()
    {
        QFETCH(QString, target);
        QFETCH(bool, existing);
        target = m_dir->filePath(target);
        // Creates the subfolder for the quoted row; for the plain names this is the temporary
        // folder itself, which already exists.
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        if (existing) {
            // An older copy, with a journal left beside it that must not be played back
            // into the new one.
            writeFile(target, "older copy");
            // A journal beside the target that the export must not apply to the new copy.
            writeFile(target + "-journal", "stale journal");
        }
        auto repo = m_controller->repository();
        // One lot through the repository, then a place and a wanted item written straight to the
        // database, so every table of the copy has content.
        await(repo->addStock("3001", 4, 10, "N", std::nullopt));
        await(repo->database()->write([](Connection &c) {
            insertRow(c, toCompanion(namedPlace("p", "Drawer")));
            insertRow(c, toCompanion(wanted("w")));
        }));
        await(repo->setFillFactor(0.75));
        int deliveries = 0;
        // Watching delivers once as soon as it starts; waiting for that delivery means any later
        // count above one comes from a new write.
        repo->watchLots(this, [&deliveries](const QList<Lot> &) { ++deliveries; });
        QTRY_COMPARE(deliveries, 1);

        await(m_controller->exportSnapshot(target));
        const ArchiveContent original = contentOf(*repo->database());
        const ArchiveContent copy = contentOfFile(target);
        // Whole-content equality covers meta and user_version too, so the copy carries the same
        // archive id instead of getting a new one.
        QCOMPARE(copy, original);
        QCOMPARE(copy.userVersion, 4);
        QCOMPARE(copy.lots.size(), 1);
        // meta is ordered by key, and its first entry must be the id the controller reports.
        QCOMPARE(await(m_controller->archiveId()), copy.meta[0].value);
        // Neither the stale journal nor the temporary file written beside the target survives a
        // successful export.
        QVERIFY(!QFile::exists(target + "-journal"));
        QVERIFY(!QFile::exists(target + ".partial"));
        // Copying writes nothing of the archive itself.
        settle(100);
        // Still one: a write to the open archive during the export would have caused a second
        // delivery within the settle wait.
        QCOMPARE(deliveries, 1);
    }

    void failedExportLeavesTheTarget_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("existing");
        // The target's folder does not exist, so there is nowhere to write and nothing may appear.
        QTest::newRow("missing folder") << "missing/upload.db" << false;
        // The temporary copy cannot be written: the older copy stays as it was.
        QTest::newRow("older copy kept") << "upload.db" << true;
    }

    void failedExportLeavesTheTarget()
    {
        QFETCH(QString, target);
        QFETCH(bool, existing);
        target = m_dir->filePath(target);
        if (existing) {
            writeFile(target, "older copy");
            // A non-empty folder sits where the temporary copy would go, so the export fails
            // before it touches the target.
            QVERIFY(QDir().mkpath(target + ".partial/blocked"));
        }
        await(m_controller->repository()->addStock("3001", 4, 10, "N", std::nullopt));

        // failureOf gives the failure text, or nothing when the future succeeded.
        QVERIFY(failureOf(m_controller->exportSnapshot(target)));
        if (existing)
            QCOMPARE(readFile(target), QByteArray("older copy"));
        else
            QVERIFY(!QFile::exists(target));
        // The open archive goes on as before.
        QCOMPARE(contentOf(*m_controller->repository()->database()).lots.size(), 1);
    }

    void replaceInstallsTheCopyWithANewRepository()
    {
        const QString source = m_dir->filePath("download.db");
        writeArchive(source, "Downloaded drawer");
        // Read before the replacement, as the expected content of the installed archive.
        const ArchiveContent incoming = contentOfFile(source);

        const auto old = m_controller->repository();
        const QString oldId = await(old->archiveId());
        await(old->addStock("3001", 4, 10, "N", std::nullopt));
        // One recorded step, which the replacement must not carry over to the new repository.
        QCOMPARE(old->history().undoList().size(), 1);
        int oldDeliveries = 0;
        old->watchLots(this, [&oldDeliveries](const QList<Lot> &) { ++oldDeliveries; });
        QTRY_COMPARE(oldDeliveries, 1);
        QSignalSpy replaced(m_controller.get(), &ArchiveController::archiveReplaced);

        // Writes queued before the replacement finish on the old file; later ones fail on
        // the closed old database, telling why.
        auto before = old->setFillFactor(0.8);
        // Queued between a write that must finish on the old file and a write that must fail
        // afterwards.
        auto replacing = m_controller->replaceWith(source);
        auto after = old->addStock("3002", 1, 1, "N", std::nullopt);
        await(before);
        await(replacing);
        // The write queued after the replacement fails on the closed database and names the
        // reason.
        const auto lateFailure = failureOf(after);
        QVERIFY(lateFailure);
        QVERIFY2(lateFailure->contains("closed"), qPrintable(*lateFailure));
        // Any later job on the old repository fails the same way, reads included.
        QVERIFY(failureOf(old->archiveId())->contains("closed"));

        QCOMPARE(replaced.size(), 1);
        const auto current = m_controller->repository();
        QVERIFY(current != old);
        QVERIFY(current->history().undoList().isEmpty());
        QVERIFY(current->history().redoList().isEmpty());
        // The old repository's watch is released, and the rows installed in its place delivered
        // nothing to it.
        QCOMPARE(old->liveQueryCount(), 0);
        QCOMPARE(oldDeliveries, 1);

        QCOMPARE(contentOf(*current->database()), incoming);
        // The installed archive keeps the copy's own archive id, which differs from the id of the
        // archive it replaced.
        QCOMPARE(await(m_controller->archiveId()), incoming.meta[0].value);
        QVERIFY(incoming.meta[0].value != oldId);
        // No temporary copy remains beside the archive file once the copy is installed.
        QVERIFY(!QFile::exists(path() + ".partial"));
        QCOMPARE(contentOfFile(source), incoming); // the source is only read

        // The new repository records and calls back as the old one did.
        const int calls = m_calls;
        // The new repository starts with an empty history; its first write records one step and
        // calls back once.
        await(current->addStock("3001", 4, 1, "N", std::nullopt));
        QCOMPARE(current->history().undoList().size(), 1);
        QCOMPARE(m_calls, calls + 1);
    }

    void replacementsRunOneAfterAnother()
    {
        const QString first = m_dir->filePath("first.db");
        const QString second = m_dir->filePath("second.db");
        writeArchive(first, "First");
        writeArchive(second, "Second");
        QSignalSpy replaced(m_controller.get(), &ArchiveController::archiveReplaced);
        // As the views do: listen again to each repository as it comes.
        QList<std::shared_ptr<ArchiveRepository>> installed;
        // Each time the signal arrives, the handler takes the repository just installed and starts
        // watching it.
        connect(m_controller.get(), &ArchiveController::archiveReplaced, this, [this, &installed] {
            installed.append(m_controller->repository());
            installed.last()->watchLots(this, [](const QList<Lot> &) {});
        });
        // Started back to back without waiting, so the second request is queued while the first is
        // still running.
        auto one = m_controller->replaceWith(first);
        auto two = m_controller->replaceWith(second);
        await(one);
        await(two);
        // One signal per replacement. The first installed repository was replaced in turn and
        // released its watch, while the second still holds the one watch the handler started.
        QCOMPARE(replaced.size(), 2);
        // The second replacement ran on the repository the first one installed.
        QCOMPARE(installed[0]->liveQueryCount(), 0);
        QCOMPARE(installed[1]->liveQueryCount(), 1);
        QCOMPARE(contentOf(*m_controller->repository()->database()), contentOfFile(second));
    }

    void replaceUpgradesAnOlderCopy()
    {
        const QString source = m_dir->filePath("download.db");
        writeArchive(source, "Old drawer");
        // What the previous version wrote: no wanted list yet.
        {
            // A Schema with no create step that claims the current version, so the file opens with
            // no creation and no upgrade.
            kelvara::db::Schema asIs;
            asIs.version = ArchiveDatabase::schemaVersion;
            kelvara::db::Database raw(source, asIs);
            await(raw.run([](Connection &c) {
                // The layer's authorizer turns a table drop into nothing; this connection is a tool.
                sqlite3_set_authorizer(c.handle(), nullptr, nullptr);
                c.exec("DROP TABLE wanted_items; PRAGMA user_version = 3;");
            }));
            await(raw.close());
        }
        // Installing runs the upgrade from version 3, which adds an empty wanted list back and
        // keeps the place.
        await(m_controller->replaceWith(source));

        const ArchiveContent installed = contentOf(*m_controller->repository()->database());
        QCOMPARE(installed.userVersion, 4);
        QCOMPARE(installed.places.size(), 1);
        QCOMPARE(installed.places[0].name, QStringLiteral("Old drawer"));
        QVERIFY(installed.wanted.isEmpty());
    }

    void failedCopyKeepsTheOldArchive_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("missing source") << "nowhere/download.db";
        QTest::newRow("source is a folder") << "folder";
    }

    void failedCopyKeepsTheOldArchive()
    {
        QFETCH(QString, source);
        // Created for every row, so that in the folder row the source exists but is a directory.
        QVERIFY(QDir(m_dir->path()).mkpath("folder"));
        const auto old = m_controller->repository();
        await(old->addStock("3001", 4, 10, "N", std::nullopt));
        const ArchiveContent before = contentOf(*old->database());
        QSignalSpy replaced(m_controller.get(), &ArchiveController::archiveReplaced);

        // Both a missing source and a directory source fail at the copy step.
        const auto failure = failureOf(m_controller->replaceWith(m_dir->filePath(source)));
        QVERIFY(failure);
        QVERIFY2(failure->contains("Cannot copy"), qPrintable(*failure));

        // Listeners still hear of the new repository, which works on the untouched old file.
        QCOMPARE(replaced.size(), 1);
        const auto current = m_controller->repository();
        QVERIFY(current != old);
        QVERIFY(current->history().undoList().isEmpty());
        // The new repository works on the untouched old file: same rows, same meta.
        QCOMPARE(contentOf(*current->database()), before);
        QVERIFY(!QFile::exists(path() + ".partial"));
        await(current->addStock("3001", 4, 1, "N", std::nullopt));
        // The added stock joins the existing lot of the same part, colour and condition: 10 + 1 =
        // 11 in a single lot.
        QCOMPARE(contentOf(*current->database()).lots[0].quantity, 11);
    }

    void changeCountFollowsTheCallback()
    {
        auto repo = m_controller->repository();
        // The count starts at zero and rises by one for each callback made.
        QCOMPARE(m_controller->changeCount(), quint64(0));
        await(repo->addStock("3001", 4, 10, "N", std::nullopt));
        // A change of nothing is not recorded and not counted.
        await(repo->deleteLots({"no such lot"}));
        await(repo->undo());
        await(repo->redo());
        await(repo->setFillFactor(0.5));
        // addStock, undo, redo and setFillFactor call back once each: 1 + 1 + 1 + 1 = 4; the empty
        // delete adds nothing.
        QCOMPARE(m_controller->changeCount(), quint64(4));
        QCOMPARE(m_calls, 4);

        // A replacement is no change; the new repository counts on.
        const QString source = m_dir->filePath("download.db");
        writeArchive(source, "Drawer");
        // The replacement makes no callback, so the count stays at four.
        await(m_controller->replaceWith(source));
        QCOMPARE(m_controller->changeCount(), quint64(4));
        // The new repository adds to the same count: 4 + 1 = 5.
        await(m_controller->repository()->addStock("3001", 4, 1, "N", std::nullopt));
        QCOMPARE(m_controller->changeCount(), quint64(5));
    }

    void guardDecidesAtTheHeadOfTheWriteQueue_data()
    {
        // The guard is asked once the replacement reaches the head of the write queue, and its
        // answer decides whether the replacement goes on.
        QTest::addColumn<int>("answer"); // 1 go on, 0 refuse, -1 fail
        QTest::newRow("go on") << 1;
        QTest::newRow("refused") << 0;
        QTest::newRow("failed") << -1;
    }

    void guardDecidesAtTheHeadOfTheWriteQueue()
    {
        QFETCH(int, answer);
        const QString source = m_dir->filePath("download.db");
        writeArchive(source, "Downloaded drawer");
        const auto old = m_controller->repository();
        QSignalSpy replaced(m_controller.get(), &ArchiveController::archiveReplaced);

        auto before = old->addStock("3001", 4, 10, "N", std::nullopt);
        std::optional<quint64> countedAtGuard;
        // A future the test settles by hand, so the replacement waits at the guard while the test
        // inspects the write queue.
        QPromise<bool> decision;
        decision.start();
        auto replacing = m_controller->replaceWith(source, [&] {
            countedAtGuard = m_controller->changeCount();
            return decision.future();
        });
        auto after = old->addStock("3002", 1, 1, "N", std::nullopt);
        // The write queued before is done, callback and all, when the guard is asked; the one
        // queued after waits for the answer.
        QTRY_VERIFY(countedAtGuard.has_value());
        // One: the callback of the addStock queued before the replacement has already run when the
        // guard is asked.
        QCOMPARE(*countedAtGuard, quint64(1));
        QVERIFY(before.isFinished());
        // After the wait the later write has still not finished, because it is queued behind the
        // guard.
        settle(50);
        QVERIFY(!after.isFinished());

        // An exception set on the promise becomes the replacement's failure text unchanged.
        if (answer < 0)
            decision.setException(std::make_exception_ptr(kelvara::db::DatabaseError("the guard says no")));
        else
            decision.addResult(answer == 1);
        decision.finish();
        if (answer < 0) {
            QCOMPARE(failureOf(replacing), std::optional<QString>("the guard says no"));
        } else {
            // The replacement yields true when the copy was installed and false when the guard
            // refused.
            QCOMPARE(await(replacing), answer == 1);
        }
        if (answer == 1) {
            QCOMPARE(replaced.size(), 1);
            // Once the guard allows it, the old database is closed and the write queued behind
            // fails.
            QVERIFY(failureOf(after));
            QCOMPARE(contentOf(*m_controller->repository()->database()).places.value(0).name,
                     QStringLiteral("Downloaded drawer"));
        } else {
            // Untouched: the same repository and file, and the write behind goes on.
            QCOMPARE(replaced.size(), 0);
            QCOMPARE(m_controller->repository(), old);
            // Refusal or failure leaves the old repository installed, and the waiting write runs
            // on it: lots 3001 and 3002, two in all.
            await(after);
            QCOMPARE(contentOf(*old->database()).lots.size(), 2);
        }
    }

    void inspectingACopy_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("userVersion");
        QTest::addColumn<bool>("intact");
        QTest::addColumn<bool>("archiveId");
        // Each row lists the damage, then the user_version, integrity and archive id that
        // inspection must report.
        QTest::newRow("sound archive") << "" << 4 << true << true;
        QTest::newRow("newer schema") << "PRAGMA user_version = 5" << 5 << true << true;
        // Without the meta table the copy has no archive id, though the file itself is still
        // intact.
        QTest::newRow("no archive") << "DROP TABLE meta; PRAGMA user_version = 0" << 0 << true << false;
        QTest::newRow("damaged page") << "page" << 4 << false << true;
    }

    void inspectingACopy()
    {
        QFETCH(QString, damage);
        QFETCH(int, userVersion);
        QFETCH(bool, intact);
        QFETCH(bool, archiveId);
        const QString copy = m_dir->filePath("copy.db");
        writeArchive(copy, "Drawer");
        const QString id = contentOfFile(copy).meta.value(0).value;
        if (damage == "page") {
            // The type byte of the last page, a b-tree page, made one that no page has.
            QFile file(copy);
            // Opened for read and write without truncation, so only the single byte written
            // changes.
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Seeks 4096 bytes back from the end, taken here as the start of the last page.
            QVERIFY(file.seek(file.size() - 4096));
            file.write("\x7f");
        } else if (!damage.isEmpty()) {
            // The other damage goes through plain SQLite, outside the program's database layer.
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(copy).constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, qPrintable(damage), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        // Taken after the damage, as the bytes inspection must leave as they are.
        const QByteArray bytes = readFile(copy);

        const ArchiveCopyInfo info = inspectArchiveCopy(copy);
        QCOMPARE(info.userVersion, userVersion);
        QCOMPARE(info.intact, intact);
        QCOMPARE(info.archiveId, archiveId ? std::optional(id) : std::nullopt);
        // Read only: not a byte changes, nothing is left beside it.
        QCOMPARE(readFile(copy), bytes);
        // The pattern also matches journal and -wal files, so only the copy itself may be listed.
        QCOMPARE(QDir(m_dir->path()).entryList({"copy.db*"}, QDir::Files), QStringList{"copy.db"});

        // A file that is not a database makes inspection throw, not return a report.
        writeFile(m_dir->filePath("text.db"), "no database at all, but long enough to have a header");
        QVERIFY_THROWS_EXCEPTION(kelvara::db::DatabaseError, inspectArchiveCopy(m_dir->filePath("text.db")));
    }

    // A replacement or an export cut short by the end of the program leaves its copy
    // behind; the next start removes it, and nothing else.
    void leftoverCopiesGoAtStart()
    {
        // The controller is released, so the archive file can be rewritten and a start run again.
        m_controller.reset();
        writeArchive(path(), "Drawer");
        // Leftovers end in ".partial" or ".partial" with a journal or -wal suffix;
        // "notes.partial.txt" has ".partial" only in the middle and must stay.
        const QStringList leftovers = {"kelvara.db.partial", "kelvara.db.partial-journal", "upload.db.partial",
                                       "backup.db.partial-wal"};
        const QStringList kept = {"download.db", "notes.partial.txt", "kelvara.db"};
        for (const QString &name : leftovers + QStringList{"download.db", "notes.partial.txt"})
            writeFile(m_dir->filePath(name), "left over");

        // Starting the controller removes the leftovers in its folder.
        m_controller = std::make_unique<ArchiveController>(path(), [] {});
        QStringList files = QDir(m_dir->path()).entryList(QDir::Files);
        files.sort();
        QStringList expected = kept;
        expected.sort();
        QCOMPARE(files, expected);
        // The archive opened after the cleanup is still the one written above.
        QCOMPARE(contentOf(*m_controller->repository()->database()).places.value(0).name, QStringLiteral("Drawer"));
    }

private:
    // The archive file every controller in these tests opens, inside the per-test folder.
    QString path() const { return m_dir->filePath("kelvara.db"); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ArchiveController> m_controller;
    int m_calls = 0;
};

QTEST_GUILESS_MAIN(TestArchiveController)
#include "tst_archive_controller.moc"

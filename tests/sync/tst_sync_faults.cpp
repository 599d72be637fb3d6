#include <memory>
#include <optional>

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <QtTest>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_repository.h"
#include "data/db/connection.h"
#include "support/test_support.h"
#include "sync/folder_sync_backend.h"
#include "sync/remote_folder.h"
#include "sync/sync_service.h"
#include "sync/sync_state_store.h"

using namespace kelvara;
using namespace kelvara::sync;
using kelvara::test::await;
using kelvara::test::failureOf;
using kelvara::test::readFile;
using kelvara::test::writeFile;

namespace kelvara::sync {
char *toString(const SyncOutcome &outcome)
{
    return qstrdup(qPrintable(textForm(outcome)));
}
} // namespace kelvara::sync

namespace {

// One computer: its support folder and services, synchronised through the folder `cloud`.
struct Computer
{
    Computer(const QString &home, const QString &cloud)
        : home(home)
        , cloud(cloud)
    {
        start();
    }

    void start() { services = AppServices::initialize(home); }
    // The program ends without a word and starts again.
    void restart()
    {
        services.reset();
        start();
    }

    std::shared_ptr<SyncBackend> backend() { return std::make_shared<FolderSyncBackend>(std::make_shared<LocalDirectoryRemoteFolder>(cloud + "/Kelvara")); }
    SyncResult sync(std::optional<ConflictChoice> choice = std::nullopt)
    {
        const SyncResult result = await(services->syncService().sync(backend(), choice));
        if (result.outcome == SyncOutcome::conflict)
            asked = result;
        return result;
    }
    // The answer to the last question.
    SyncResult choose(ConflictResolution resolution) { return sync(ConflictChoice{resolution, *asked.remote}); }
    SyncStateStore &store() { return services->syncStateStore(); }
    // As the folder chooser does it.
    void chooseFolder()
    {
        makeSyncSubfolder(cloud);
        store().update(store().value().withFolder(cloud));
    }
    void addLot(const QString &part, int quantity = 1)
    {
        await(services->archive().repository()->addStock(part, 4, quantity, QStringLiteral("N"), std::nullopt));
    }
    QStringList parts()
    {
        return await(services->archive().repository()->database()->run([](db::Connection &c) {
            QStringList parts;
            c.query(QStringLiteral("SELECT part_num FROM lots ORDER BY part_num"),
                    [&parts](db::Statement &row) { parts.append(row.text(0)); });
            return parts;
        }));
    }
    QStringList localBackups() const { return QDir(home + "/sync/backup").entryList(QDir::Files, QDir::Name); }

    QString home;
    QString cloud;
    std::unique_ptr<AppServices> services;
    SyncResult asked;
};

// A cloud client that carries one file of the sync folder from one computer's folder to
// another's.
void deliver(const Computer &from, const Computer &to, const QString &name)
{
    const QString target = to.cloud + "/Kelvara/" + name;
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    QVERIFY(QFile::copy(from.cloud + "/Kelvara/" + name, target));
}

} // namespace

class TestSyncFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    void anotherArchiveIsNotTakenUnasked();
    void localBackupsAreNeverDeleted();
    void folderKeepsTheBackupItJustMade();
    void restoredBackupIsALocalChange();
    void choosingTheSameFolderAgainIsNoConflict();
    void vanishedFolderIsNotMadeAgain();
    void descriptorArrivingFirstIsNotTaken();
    void copyArrivingFirstIsNotReplaced();
    void failedUploadLeavesNoTemporaryFile();
    void interleavedUploadsKeepTheirOwnCopies();
    void lostDirtyFlagIsFoundAtStart();
    void choiceHoldsOnlyForTheCopyShown();

private:
    QString file(const QString &relative) const { return m_dir->filePath(relative); }
    std::unique_ptr<Computer> computer(const QString &name, const QString &cloud = QStringLiteral("cloud"))
    {
        return std::make_unique<Computer>(file(name), file(cloud));
    }

    std::optional<QTemporaryDir> m_dir;
};

// A new computer keeps its nearly empty archive over the shared one: a computer that has synced
// the shared archive before asks before it takes the other one.
void TestSyncFaults::anotherArchiveIsNotTakenUnasked()
{
    auto desktop = computer("desktop");
    desktop->addLot("3001");
    desktop->addLot("3002");
    desktop->chooseFolder();
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);

    auto laptop = computer("laptop");
    laptop->addLot("3003");
    laptop->chooseFolder();
    QCOMPARE(laptop->sync().outcome, SyncOutcome::conflict);
    QCOMPARE(laptop->choose(ConflictResolution::keepLocal).outcome, SyncOutcome::uploaded);

    QCOMPARE(desktop->sync().outcome, SyncOutcome::conflict);
    QCOMPARE(desktop->parts(), QStringList({"3001", "3002"}));
}

void TestSyncFaults::localBackupsAreNeverDeleted()
{
    auto desktop = computer("desktop");
    desktop->addLot("3001");
    desktop->chooseFolder();
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);

    auto laptop = computer("laptop");
    for (int i = 0; i < 12; ++i)
        writeFile(laptop->home + QStringLiteral("/sync/backup/kelvara-r%1-20240501-102030.db").arg(i + 1, 6, 10, QLatin1Char('0')),
                  "an older backup");
    const QStringList before = laptop->localBackups();
    laptop->chooseFolder();
    QCOMPARE(laptop->sync().outcome, SyncOutcome::downloaded);
    const QStringList after = laptop->localBackups();
    QCOMPARE(after.size(), before.size() + 1);
    for (const QString &name : before)
        QVERIFY(after.contains(name));
}

void TestSyncFaults::folderKeepsTheBackupItJustMade()
{
    auto desktop = computer("desktop");
    for (int i = 0; i < 10; ++i)
        writeFile(file(QStringLiteral("cloud/Kelvara/backup/kelvara-r%1-20240501-102030.db").arg(i + 1, 6, 10, QLatin1Char('0'))),
                  "an older copy");
    // A copy without its descriptor: it goes to the backups as revision 0.
    writeFile(file("cloud/Kelvara/kelvara.db"), "a copy without descriptor");
    desktop->chooseFolder();
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);
    bool kept = false;
    for (const QString &name : QDir(file("cloud/Kelvara/backup")).entryList(QDir::Files))
        kept = kept || readFile(file("cloud/Kelvara/backup/" + name)) == "a copy without descriptor";
    QVERIFY(kept);
}

void TestSyncFaults::restoredBackupIsALocalChange()
{
    auto desktop = computer("desktop");
    desktop->addLot("3001");
    desktop->chooseFolder();
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);
    const QString saved = file("saved.db");
    await(desktop->services->archive().exportSnapshot(saved));
    desktop->addLot("3002");
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);

    // The user copies the older file over the archive while the program is closed.
    desktop->services.reset();
    QFile::remove(desktop->home + "/kelvara.db");
    QVERIFY(QFile::copy(saved, desktop->home + "/kelvara.db"));
    desktop->start();
    QCOMPARE(desktop->parts(), QStringList{"3001"});
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);

    auto laptop = computer("laptop");
    laptop->chooseFolder();
    QCOMPARE(laptop->sync().outcome, SyncOutcome::downloaded);
    QCOMPARE(laptop->parts(), QStringList{"3001"});
}

void TestSyncFaults::choosingTheSameFolderAgainIsNoConflict()
{
    auto desktop = computer("desktop");
    desktop->addLot("3001");
    desktop->chooseFolder();
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);
    desktop->chooseFolder();
    QCOMPARE(desktop->sync().outcome, SyncOutcome::upToDate);

    auto laptop = computer("laptop");
    laptop->chooseFolder();
    QCOMPARE(laptop->sync().outcome, SyncOutcome::downloaded);
    laptop->chooseFolder();
    QCOMPARE(laptop->sync().outcome, SyncOutcome::upToDate);
}

void TestSyncFaults::vanishedFolderIsNotMadeAgain()
{
    auto desktop = computer("desktop", "drive/cloud");
    desktop->addLot("3001");
    desktop->chooseFolder();
    QVERIFY(QDir().mkpath(file("drive/cloud/Kelvara")));
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);

    // The drive is unplugged.
    QVERIFY(QDir(file("drive")).removeRecursively());
    QVERIFY(failureOf(desktop->services->syncService().sync(desktop->backend())));
    QVERIFY(!QFile::exists(file("drive")));
}

// The cloud client brings the descriptor of a new copy before the copy itself.
void TestSyncFaults::descriptorArrivingFirstIsNotTaken()
{
    auto desktop = computer("desktop", "desktop-cloud");
    auto laptop = computer("laptop", "laptop-cloud");
    desktop->addLot("3001");
    desktop->chooseFolder();
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);
    deliver(*desktop, *laptop, "kelvara.db");
    deliver(*desktop, *laptop, "kelvara.json");
    laptop->chooseFolder();
    QCOMPARE(laptop->sync().outcome, SyncOutcome::downloaded);

    desktop->addLot("3002");
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);
    deliver(*desktop, *laptop, "kelvara.json");
    QVERIFY(failureOf(laptop->services->syncService().sync(laptop->backend())));
    QCOMPARE(laptop->store().value().lastRevision, std::optional<qint64>(1));

    deliver(*desktop, *laptop, "kelvara.db");
    QCOMPARE(laptop->sync().outcome, SyncOutcome::downloaded);
    QCOMPARE(laptop->parts(), QStringList({"3001", "3002"}));
}

// The cloud client brings a new copy before its descriptor: a computer with changes of its own
// must not put them over it.
void TestSyncFaults::copyArrivingFirstIsNotReplaced()
{
    auto desktop = computer("desktop", "desktop-cloud");
    auto laptop = computer("laptop", "laptop-cloud");
    desktop->addLot("3001");
    desktop->chooseFolder();
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);
    deliver(*desktop, *laptop, "kelvara.db");
    deliver(*desktop, *laptop, "kelvara.json");
    laptop->chooseFolder();
    QCOMPARE(laptop->sync().outcome, SyncOutcome::downloaded);

    desktop->addLot("3002");
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);
    const QByteArray desktopCopy = readFile(desktop->cloud + "/Kelvara/kelvara.db");
    deliver(*desktop, *laptop, "kelvara.db");
    laptop->addLot("3003");
    QVERIFY(failureOf(laptop->services->syncService().sync(laptop->backend())));
    QCOMPARE(readFile(laptop->cloud + "/Kelvara/kelvara.db"), desktopCopy);
}

void TestSyncFaults::failedUploadLeavesNoTemporaryFile()
{
    struct NoDescriptor : LocalDirectoryRemoteFolder
    {
        using LocalDirectoryRemoteFolder::LocalDirectoryRemoteFolder;
        QFuture<void> move(const QString &, const QString &) override
        {
            return QtFuture::makeExceptionalFuture(std::make_exception_ptr(FileError(QStringLiteral("The disk is full"))));
        }
    };
    auto desktop = computer("desktop");
    desktop->addLot("3001");
    desktop->chooseFolder();
    QVERIFY(QDir().mkpath(file("cloud/Kelvara")));
    auto backend = std::make_shared<FolderSyncBackend>(std::make_shared<NoDescriptor>(file("cloud/Kelvara")));
    QVERIFY(failureOf(desktop->services->syncService().sync(backend)));
    QCOMPARE(QDir(file("cloud/Kelvara")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Two computers upload at once: each copy travels under a name of its own.
void TestSyncFaults::interleavedUploadsKeepTheirOwnCopies()
{
    // Holds the upload after its copy has arrived, until the test lets it go.
    struct Held : LocalDirectoryRemoteFolder
    {
        using LocalDirectoryRemoteFolder::LocalDirectoryRemoteFolder;
        QFuture<void> uploadFile(const QString &path, const QString &source) override
        {
            return LocalDirectoryRemoteFolder::uploadFile(path, source)
                .then([this] {
                    arrived = true;
                    return gate.future();
                })
                .unwrap();
        }
        QPromise<void> gate;
        bool arrived = false;
    };
    auto desktop = computer("desktop");
    desktop->addLot("3001");
    desktop->chooseFolder();
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);
    auto laptop = computer("laptop");
    laptop->chooseFolder();
    QCOMPARE(laptop->sync().outcome, SyncOutcome::downloaded);

    desktop->addLot("3002");
    laptop->addLot("3003");
    auto desktopFolder = std::make_shared<Held>(file("cloud/Kelvara"));
    auto laptopFolder = std::make_shared<Held>(file("cloud/Kelvara"));
    desktopFolder->gate.start();
    laptopFolder->gate.start();
    QFuture<SyncResult> desktopRun = desktop->services->syncService().sync(std::make_shared<FolderSyncBackend>(desktopFolder));
    QTRY_VERIFY(desktopFolder->arrived);
    QFuture<SyncResult> laptopRun = laptop->services->syncService().sync(std::make_shared<FolderSyncBackend>(laptopFolder));
    QTRY_VERIFY(laptopFolder->arrived);
    desktopFolder->gate.finish();
    QCOMPARE(await(desktopRun).outcome, SyncOutcome::uploaded);
    laptopFolder->gate.finish();
    QCOMPARE(await(laptopRun).outcome, SyncOutcome::conflict);

    // The folder holds what the desktop uploaded.
    auto other = computer("other");
    other->chooseFolder();
    QCOMPARE(other->sync().outcome, SyncOutcome::downloaded);
    QCOMPARE(other->parts(), QStringList({"3001", "3002"}));
}

// The dirty flag could not be written; the program ends before it is: the next start finds the
// change all the same, and the other computer's copy does not overwrite it.
void TestSyncFaults::lostDirtyFlagIsFoundAtStart()
{
    auto desktop = computer("desktop");
    auto laptop = computer("laptop");
    desktop->addLot("3001");
    desktop->chooseFolder();
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);
    laptop->chooseFolder();
    QCOMPARE(laptop->sync().outcome, SyncOutcome::downloaded);

    const QString stateFile = laptop->home + "/sync_state.json";
    const QByteArray clean = readFile(stateFile);
    QVERIFY(QFile::remove(stateFile));
    QVERIFY(QDir().mkdir(stateFile)); // the write of the dirty flag fails
    laptop->addLot("3002");
    QVERIFY(QDir().rmdir(stateFile));
    writeFile(stateFile, clean);
    laptop->restart();
    // Seen at start, before any run.
    QVERIFY(!laptop->store().value().dirty);
    await(laptop->services->syncService().checkForLocalChanges());
    QVERIFY(laptop->store().value().dirty);

    desktop->addLot("3003");
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);
    QCOMPARE(laptop->sync().outcome, SyncOutcome::conflict);
    QVERIFY(laptop->parts().contains("3002"));
}

// The user answered a conflict about one copy; by then the folder holds a newer one.
void TestSyncFaults::choiceHoldsOnlyForTheCopyShown()
{
    auto desktop = computer("desktop");
    auto laptop = computer("laptop");
    desktop->addLot("3001");
    desktop->chooseFolder();
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);
    laptop->chooseFolder();
    QCOMPARE(laptop->sync().outcome, SyncOutcome::downloaded);

    laptop->addLot("3002");
    desktop->addLot("3003");
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);
    const SyncResult asked = laptop->sync();
    QCOMPARE(asked.outcome, SyncOutcome::conflict);
    QCOMPARE(asked.remote->revision, 2);

    desktop->addLot("3004");
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);
    const SyncResult again = laptop->sync(ConflictChoice{ConflictResolution::keepLocal, *asked.remote});
    QCOMPARE(again.outcome, SyncOutcome::conflict);
    QCOMPARE(again.remote->revision, 3);
}

QTEST_GUILESS_MAIN(TestSyncFaults)
#include "tst_sync_faults.moc"

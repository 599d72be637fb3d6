#include <memory>
#include <optional>

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <QtTest>

#include "sync_world.h"

using namespace kelvara;
using namespace kelvara::sync;
using kelvara::test::await;
using kelvara::test::waitFor;
using kelvara::test::failureOf;
using kelvara::test::readFile;
using kelvara::test::writeFile;
using Computer = kelvara::test::FolderComputer;
using kelvara::test::deliver;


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
    void backToAFolderSyncedBefore_data();
    void backToAFolderSyncedBefore();
    void vanishedFolderIsNotMadeAgain();
    void descriptorArrivingFirstIsNotTaken();
    void copyArrivingFirstIsNotReplaced();
    void failedUploadLeavesNoTemporaryFile();
    void interleavedUploadsKeepTheirOwnCopies();
    void lostDirtyFlagIsFoundAtStart();
    void choiceHoldsOnlyForTheCopyShown();

    void uploadHeldAtEachStep_data();
    void uploadHeldAtEachStep();
    void threeComputersOnOneFolder_data();
    void threeComputersOnOneFolder();
    void deliveryInEitherOrder_data();
    void deliveryInEitherOrder();
    void stateWriteFailingAfterAnUpload();
    void runOutlivingItsServiceEndsWithIt_data();
    void runOutlivingItsServiceEndsWithIt();
    void notCompleteIsNeverTakenForNone_data();
    void notCompleteIsNeverTakenForNone();
    void simultaneousUploadsOneWins_data();
    void simultaneousUploadsOneWins();
    void copyStayingNotCompleteIsGotPast_data();
    void copyStayingNotCompleteIsGotPast();
    void emptiedFolderIsFilledOnlyWithChanges();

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
    desktop->change("3001");
    desktop->change("3002");
    desktop->chooseFolder();
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);

    auto laptop = computer("laptop");
    laptop->change("3003");
    laptop->chooseFolder();
    QCOMPARE(laptop->sync().outcome, SyncOutcome::conflict);
    QCOMPARE(laptop->choose(ConflictResolution::keepLocal).outcome, SyncOutcome::uploaded);

    QCOMPARE(desktop->sync().outcome, SyncOutcome::conflict);
    QCOMPARE(desktop->parts(), QStringList({"3001", "3002"}));
}

void TestSyncFaults::localBackupsAreNeverDeleted()
{
    auto desktop = computer("desktop");
    desktop->change("3001");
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

// A copy without its descriptor is no empty folder: nothing goes over it until the user keeps
// this computer's archive, and then it is kept in the folder's backups, which lose nothing of
// theirs either.
void TestSyncFaults::folderKeepsTheBackupItJustMade()
{
    auto desktop = computer("desktop");
    for (int i = 0; i < 10; ++i)
        writeFile(file(QStringLiteral("cloud/Kelvara/backup/kelvara-r%1-20240501-102030.db").arg(i + 1, 6, 10, QLatin1Char('0'))),
                  "an older copy");
    writeFile(file("cloud/Kelvara/kelvara.db"), "a copy without descriptor");
    desktop->chooseFolder();
    QVERIFY_THROWS_EXCEPTION(CopyNotReadyError, desktop->sync());
    QCOMPARE(readFile(file("cloud/Kelvara/kelvara.db")), QByteArray("a copy without descriptor"));
    const std::optional<IncompleteCopyReport> report = desktop->services->syncService().incompleteCopy();
    QVERIFY(report);
    QCOMPARE(report->copy.kind, IncompleteCopyKind::descriptorMissing);

    const SyncResult kept =
        await(desktop->services->syncService().keepArchiveOverIncompleteCopy(desktop->backend(), report->copy));
    QCOMPARE(kept.outcome, SyncOutcome::uploaded);
    QCOMPARE(kept.remote->revision, 11);
    const QStringList backups = QDir(file("cloud/Kelvara/backup")).entryList(QDir::Files);
    QCOMPARE(backups.size(), 11);
    bool found = false;
    for (const QString &name : backups)
        found = found || readFile(file("cloud/Kelvara/backup/" + name)) == "a copy without descriptor";
    QVERIFY(found);
    QVERIFY(!desktop->services->syncService().incompleteCopy());
}

void TestSyncFaults::restoredBackupIsALocalChange()
{
    auto desktop = computer("desktop");
    desktop->change("3001");
    desktop->chooseFolder();
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);
    const QString saved = file("saved.db");
    await(desktop->services->archive().exportSnapshot(saved));
    desktop->change("3002");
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
    desktop->change("3001");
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

void TestSyncFaults::backToAFolderSyncedBefore_data()
{
    QTest::addColumn<bool>("changedAway");
    QTest::addColumn<bool>("syncedAway");
    QTest::addColumn<bool>("otherUploads");
    QTest::addColumn<bool>("dirtyBack");
    QTest::addColumn<SyncOutcome>("outcome");
    QTest::newRow("nothing changed") << false << false << false << false << SyncOutcome::upToDate;
    QTest::newRow("the other computer uploads meanwhile") << false << false << true << false << SyncOutcome::downloaded;
    QTest::newRow("synced in the other folder, the other computer uploads")
        << false << true << true << false << SyncOutcome::downloaded;
    QTest::newRow("changed away") << true << false << false << true << SyncOutcome::uploaded;
    QTest::newRow("changed away, the other computer uploads") << true << true << true << true << SyncOutcome::conflict;
}

// The laptop goes to another folder and comes back to the one it shares with the desk: judged by
// that folder's revision and the digest of its archive, not as a folder never seen.
void TestSyncFaults::backToAFolderSyncedBefore()
{
    QFETCH(bool, changedAway);
    QFETCH(bool, syncedAway);
    QFETCH(bool, otherUploads);
    QFETCH(bool, dirtyBack);
    QFETCH(SyncOutcome, outcome);
    auto laptop = computer("laptop");
    auto desk = computer("desk");
    test::startTogether(*laptop, *desk, "3001");
    const SyncState before = laptop->store().value();

    makeSyncSubfolder(file("away"));
    laptop->store().update(laptop->store().value().withFolder(file("away")));
    QVERIFY(laptop->store().value().dirty); // this archive is not in the other folder
    if (changedAway)
        laptop->change("3002");
    if (syncedAway) {
        const auto away = std::make_shared<LocalDirectoryRemoteFolder>(file("away/Kelvara"));
        QCOMPARE(laptop->take(await(laptop->begin(std::nullopt, away))).outcome, SyncOutcome::uploaded);
    }
    if (otherUploads) {
        desk->change("3003");
        QCOMPARE(desk->sync().outcome, SyncOutcome::uploaded);
    }

    laptop->chooseFolder();
    const SyncState back = laptop->store().value();
    QCOMPARE(back.lastRevision, before.lastRevision);
    QCOMPARE(back.lastSyncAt, before.lastSyncAt);
    QCOMPARE(back.dirty, dirtyBack);
    QCOMPARE(laptop->sync().outcome, outcome);
    QVERIFY(test::converge({laptop.get(), desk.get()}, ConflictResolution::keepLocal));
    test::checkNothingLost({laptop.get(), desk.get()});
    QCOMPARE(laptop->parts(), desk->parts());
}

void TestSyncFaults::vanishedFolderIsNotMadeAgain()
{
    auto desktop = computer("desktop", "drive/cloud");
    desktop->change("3001");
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
    test::startTogether(*desktop, *laptop, "3001");

    desktop->change("3002");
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
    test::startTogether(*desktop, *laptop, "3001");

    desktop->change("3002");
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);
    const QByteArray desktopCopy = readFile(desktop->cloud + "/Kelvara/kelvara.db");
    deliver(*desktop, *laptop, "kelvara.db");
    laptop->change("3003");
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
        QFuture<bool> moveIfFree(const QString &, const QString &) override
        {
            return QtFuture::makeExceptionalFuture<bool>(std::make_exception_ptr(FileError(QStringLiteral("The disk is full"))));
        }
    };
    auto desktop = computer("desktop");
    desktop->change("3001");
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
    auto laptop = computer("laptop");
    test::startTogether(*desktop, *laptop, "3001");

    desktop->change("3002");
    laptop->change("3003");
    auto desktopFolder = std::make_shared<Held>(file("cloud/Kelvara"));
    auto laptopFolder = std::make_shared<Held>(file("cloud/Kelvara"));
    desktopFolder->gate.start();
    laptopFolder->gate.start();
    QFuture<SyncResult> desktopRun = toFuture(desktop->services->syncService().sync(std::make_shared<FolderSyncBackend>(desktopFolder)));
    QTRY_VERIFY(desktopFolder->arrived);
    QFuture<SyncResult> laptopRun = toFuture(laptop->services->syncService().sync(std::make_shared<FolderSyncBackend>(laptopFolder)));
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
    test::startTogether(*desktop, *laptop, "3001");

    const QString stateFile = laptop->home + "/sync_state.json";
    const QByteArray clean = readFile(stateFile);
    QVERIFY(QFile::remove(stateFile));
    QVERIFY(QDir().mkdir(stateFile)); // the write of the dirty flag fails
    laptop->change("3002");
    QVERIFY(QDir().rmdir(stateFile));
    writeFile(stateFile, clean);
    laptop->restart();
    // Seen at start, before any run.
    QVERIFY(!laptop->store().value().dirty);
    await(laptop->services->syncService().checkForLocalChanges());
    QVERIFY(laptop->store().value().dirty);

    desktop->change("3003");
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);
    QCOMPARE(laptop->sync().outcome, SyncOutcome::conflict);
    QVERIFY(laptop->parts().contains("3002"));
}

// The user answered a conflict about one copy; by then the folder holds a newer one.
void TestSyncFaults::choiceHoldsOnlyForTheCopyShown()
{
    auto desktop = computer("desktop");
    auto laptop = computer("laptop");
    test::startTogether(*desktop, *laptop, "3001");

    laptop->change("3002");
    desktop->change("3003");
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);
    const SyncResult asked = laptop->sync();
    QCOMPARE(asked.outcome, SyncOutcome::conflict);
    QCOMPARE(asked.remote->revision, 2);

    desktop->change("3004");
    QCOMPARE(desktop->sync().outcome, SyncOutcome::uploaded);
    const SyncResult again = laptop->sync(ConflictChoice{ConflictResolution::keepLocal, *asked.remote});
    QCOMPARE(again.outcome, SyncOutcome::conflict);
    QCOMPARE(again.remote->revision, 3);
}

namespace {

// The copy a folder holds, none when its descriptor is missing or damaged.
std::optional<RemoteArchiveInfo> copyIn(const Computer &computer)
{
    return RemoteArchiveInfo::tryParse(QString::fromUtf8(readFile(computer.folder() + QStringLiteral("/kelvara.json"))));
}

// A cloud client that brings both files of the newer copy to the other folder.
void carryNewer(const Computer &a, const Computer &b)
{
    const auto infoA = copyIn(a);
    const auto infoB = copyIn(b);
    const qint64 revisionA = infoA ? infoA->revision : 0;
    const qint64 revisionB = infoB ? infoB->revision : 0;
    if (revisionA == revisionB)
        return;
    const Computer &from = revisionA > revisionB ? a : b;
    const Computer &to = revisionA > revisionB ? b : a;
    deliver(from, to, QStringLiteral("kelvara.db"));
    deliver(from, to, QStringLiteral("kelvara.json"));
}

// The answers a user gives to the questions of a scenario.
const ConflictResolution keepLocal = ConflictResolution::keepLocal;
const ConflictResolution keepRemote = ConflictResolution::keepRemote;

} // namespace

void TestSyncFaults::uploadHeldAtEachStep_data()
{
    QTest::addColumn<ConflictResolution>("answer");
    QTest::newRow("questions answered: this computer's") << keepLocal;
    QTest::newRow("questions answered: the other copy") << keepRemote;
}

// The laptop's run is held before each step of its folder in turn while the desk changes its
// archive and syncs; then both go on until they agree. Nothing is lost at any step.
void TestSyncFaults::uploadHeldAtEachStep()
{
    QFETCH(ConflictResolution, answer);
    for (int held = 1;; ++held) {
        QTemporaryDir dir;
        Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
        Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
        test::startTogether(desk, laptop, "D0");
        laptop.change("L1");
        desk.change("D1");

        int steps = 0;
        QString stepHeld;
        QPromise<void> gate;
        gate.start();
        auto folder = std::make_shared<test::SteppedFolder>(laptop.folder(), [&](const QString &step) {
            if (++steps != held)
                return QtFuture::makeReadyFuture();
            stepHeld = step;
            return gate.future();
        });
        QFuture<SyncResult> running = laptop.begin(std::nullopt, folder);
        QTRY_VERIFY(running.isFinished() || !stepHeld.isEmpty());
        if (stepHeld.isEmpty()) {
            await(running);
            QVERIFY2(held > 10, "the laptop's run took fewer steps than an upload");
            break;
        }
        desk.settle(answer);
        gate.finish();
        try {
            laptop.take(await(running));
        } catch (const std::exception &e) {
            qInfo("held before %s: %s", qPrintable(stepHeld), e.what());
        }
        QVERIFY2(test::converge({&desk, &laptop}, answer), qPrintable(stepHeld));
        test::checkNothingLost({&desk, &laptop});
        if (QTest::currentTestFailed())
            qWarning("held before step %d, %s", held, qPrintable(stepHeld));
        QCOMPARE(QDir(laptop.folder()).entryList(QDir::Files | QDir::Hidden), QStringList({"kelvara.db", "kelvara.json"}));
    }
}

void TestSyncFaults::threeComputersOnOneFolder_data()
{
    QTest::addColumn<ConflictResolution>("answer");
    QTest::newRow("questions answered: this computer's") << keepLocal;
    QTest::newRow("questions answered: the other copy") << keepRemote;
}

// Three computers change the one collection between their syncs.
void TestSyncFaults::threeComputersOnOneFolder()
{
    QFETCH(ConflictResolution, answer);
    auto desk = computer("desk");
    auto laptop = computer("laptop");
    auto tablet = computer("tablet");
    const QList<Computer *> all{desk.get(), laptop.get(), tablet.get()};
    test::startTogether(*desk, *laptop, "D0");
    // A new computer with pieces of its own before its first sync.
    tablet->change("T0");
    tablet->chooseFolder();
    QVERIFY(tablet->settle(answer));

    for (int round = 1; round <= 3; ++round) {
        for (Computer *computer : all)
            computer->change(QStringLiteral("%1%2").arg(QFileInfo(computer->home).fileName().left(1).toUpper()).arg(round));
        // Each in turn, one after the other has uploaded.
        for (Computer *computer : round % 2 ? all : QList<Computer *>{tablet.get(), desk.get(), laptop.get()})
            computer->settle(answer);
    }
    // In the end the users take the copy they find: answering every question with their own,
    // computers of two archives would replace each other's for ever.
    QVERIFY(test::converge(all, keepRemote));
    test::checkNothingLost(all);
    // All three hold one collection in the end.
    QCOMPARE(laptop->parts(), desk->parts());
    QCOMPARE(tablet->parts(), desk->parts());
}

void TestSyncFaults::deliveryInEitherOrder_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::newRow("descriptor first") << QStringList{"kelvara.json", "kelvara.db"};
    QTest::newRow("copy first") << QStringList{"kelvara.db", "kelvara.json"};
}

// Each computer syncs with a folder of its own that a cloud client keeps in step one file at a
// time; between the two files the other computer syncs too.
void TestSyncFaults::deliveryInEitherOrder()
{
    QFETCH(QStringList, order);
    auto desk = computer("desk", "desk-cloud");
    auto laptop = computer("laptop", "laptop-cloud");
    test::startTogether(*desk, *laptop, "D0");

    for (int round = 1; round <= 3; ++round) {
        desk->change(QStringLiteral("D%1").arg(round));
        laptop->change(QStringLiteral("L%1").arg(round));
        for (auto [from, to] : {std::pair{desk.get(), laptop.get()}, std::pair{laptop.get(), desk.get()}}) {
            from->settle(round % 2 ? keepLocal : keepRemote);
            for (const QString &name : order) {
                deliver(*from, *to, name);
                to->settle(round % 2 ? keepRemote : keepLocal);
            }
        }
    }
    bool quiet = false;
    for (int round = 0; round < 6 && !quiet; ++round) {
        carryNewer(*desk, *laptop);
        quiet = test::converge({desk.get()}, keepLocal);
        carryNewer(*desk, *laptop);
        quiet = test::converge({laptop.get()}, keepLocal) && quiet;
        carryNewer(*desk, *laptop);
        quiet = quiet && copyIn(*desk) == copyIn(*laptop);
    }
    QVERIFY(quiet);
    test::checkNothingLost({desk.get(), laptop.get()});
}

// The state cannot be written when the laptop's upload has landed; the program ends before it
// ever is. The next start goes on from the copy it knows as its own.
void TestSyncFaults::stateWriteFailingAfterAnUpload()
{
    auto desk = computer("desk");
    auto laptop = computer("laptop");
    test::startTogether(*desk, *laptop, "D0");
    laptop->change("L1");

    const QString stateFile = laptop->home + "/sync_state.json";
    QByteArray lastWritten;
    auto folder = std::make_shared<test::SteppedFolder>(laptop->folder(), [&](const QString &step) {
        if (step == "writeText kelvara.json") {
            // From here on every write of the state fails.
            lastWritten = readFile(stateFile);
            QFile::remove(stateFile);
            QDir().mkdir(stateFile);
        }
        return QtFuture::makeReadyFuture();
    });
    QVERIFY_THROWS_EXCEPTION(SyncStateWriteError, await(laptop->begin(std::nullopt, folder)));
    laptop->services.reset();
    QVERIFY(QDir().rmdir(stateFile));
    writeFile(stateFile, lastWritten);
    laptop->start();

    desk->change("D1");
    QVERIFY(test::converge({desk.get(), laptop.get()}, keepLocal));
    test::checkNothingLost({desk.get(), laptop.get()});
}

void TestSyncFaults::runOutlivingItsServiceEndsWithIt_data()
{
    QTest::addColumn<bool>("download");
    QTest::addColumn<QString>("step");
    QTest::newRow("reading the descriptor") << false << "readText kelvara.json";
    QTest::newRow("uploading") << false << "uploadFile";
    QTest::newRow("putting the copy in place") << false << "move kelvara.db";
    QTest::newRow("writing the descriptor") << false << "writeText kelvara.json";
    QTest::newRow("downloading") << true << "downloadFile kelvara.db";
}

// The program goes (a destination switched, the window closed) while a run waits for the folder:
// what is left of the run ends with the service, and nothing of it reaches the archive or the
// sync state after they have gone.
void TestSyncFaults::runOutlivingItsServiceEndsWithIt()
{
    QFETCH(bool, download);
    QFETCH(QString, step);
    auto desk = computer("desk");
    auto laptop = computer("laptop");
    test::startTogether(*desk, *laptop, "D0");
    (download ? desk : laptop)->change("C1");
    if (download)
        QCOMPARE(desk->sync().outcome, SyncOutcome::uploaded);

    QPromise<void> gate;
    gate.start();
    bool held = false;
    auto folder = std::make_shared<test::SteppedFolder>(laptop->folder(), [&](const QString &name) {
        if (held || !name.startsWith(step))
            return QtFuture::makeReadyFuture();
        held = true;
        return gate.future();
    });
    QFuture<SyncResult> running = laptop->begin(std::nullopt, folder);
    QTRY_VERIFY(held);
    const QByteArray state = readFile(laptop->home + "/sync_state.json");
    const QByteArray archive = readFile(laptop->home + "/kelvara.db");
    laptop->services.reset();
    gate.finish();
    QTRY_VERIFY(running.isFinished());
    QVERIFY(running.isCanceled());
    test::settle(200);
    QCOMPARE(readFile(laptop->home + "/sync_state.json"), state);
    QCOMPARE(readFile(laptop->home + "/kelvara.db"), archive);

    // The next start goes on from there.
    laptop->start();
    QVERIFY(test::converge({desk.get(), laptop.get()}, keepLocal));
    test::checkNothingLost({desk.get(), laptop.get()});
}

void TestSyncFaults::notCompleteIsNeverTakenForNone_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("computers");
    for (const int computers : {2, 3}) {
        QTest::addRow("descriptor cut short beside the copy, %d computers", computers) << "descriptor cut short" << computers;
        QTest::addRow("descriptor without its copy after a killed upload, %d computers", computers)
            << "copy missing" << computers;
    }
}

// The folder holds a copy not complete: the descriptor cut short by a cloud client, or the
// descriptor of a copy an upload put aside before it was killed. Every other computer, with
// changes of its own or with nothing to upload, uploads nothing, downloads nothing and records
// nothing; once the folder is whole again they all agree, and no change is lost.
void TestSyncFaults::notCompleteIsNeverTakenForNone()
{
    QFETCH(QString, state);
    QFETCH(int, computers);
    auto desk = computer("desk");
    auto laptop = computer("laptop");
    auto tablet = computer("tablet");
    test::startTogether(*desk, *laptop, "D0");
    QList<Computer *> all{desk.get(), laptop.get()};
    QList<Computer *> others{laptop.get()};
    if (computers == 3) {
        tablet->chooseFolder();
        QCOMPARE(tablet->sync().outcome, SyncOutcome::downloaded);
        all.append(tablet.get());
        others.append(tablet.get());
    }
    // The laptop one revision behind with a change of its own; the tablet with none.
    desk->change("D1");
    QCOMPARE(desk->sync().outcome, SyncOutcome::uploaded);
    laptop->change("L1");

    const QString descriptor = desk->folder() + "/kelvara.json";
    const QByteArray whole = readFile(descriptor);
    if (state == "descriptor cut short") {
        writeFile(descriptor, whole.left(120));
    } else {
        // The desk's next upload dies once it has put the copy aside: its temporary copy stays.
        desk->change("D2");
        bool killed = false;
        auto dying = std::make_shared<test::SteppedFolder>(desk->folder(), [&killed](const QString &step) {
            killed = killed || step.startsWith("move kelvara.db.");
            if (killed)
                return QtFuture::makeExceptionalFuture(std::make_exception_ptr(FileError(QStringLiteral("killed"))));
            return QtFuture::makeReadyFuture();
        });
        QVERIFY(failureOf(desk->begin(std::nullopt, dying)));
        QVERIFY(!QFile::exists(desk->folder() + "/kelvara.db"));
    }

    const QMap<QString, QByteArray> folder = test::filesIn(desk->folder());
    for (Computer *other : others) {
        const SyncState before = other->store().value();
        const QStringList parts = other->parts();
        for (int run = 0; run < 2; ++run) {
            QVERIFY_THROWS_EXCEPTION(CopyNotReadyError, other->sync());
            QCOMPARE(test::filesIn(desk->folder()), folder);
            QCOMPARE(other->store().value(), before);
            QCOMPARE(other->parts(), parts);
        }
    }

    // The cloud client brings the whole descriptor; the desk goes on with its own upload.
    if (state == "descriptor cut short")
        writeFile(descriptor, whole);
    else
        QCOMPARE(desk->sync().outcome, SyncOutcome::uploaded);
    QVERIFY(test::converge(all, keepRemote));
    test::checkNothingLost(all);
    for (Computer *other : others)
        QCOMPARE(other->parts(), desk->parts());
}

void TestSyncFaults::simultaneousUploadsOneWins_data()
{
    QTest::addColumn<bool>("otherDescribed");
    QTest::newRow("the other copy in place before its descriptor") << false;
    QTest::newRow("the other upload finished") << true;
}

// Two computers upload at the same moment through a shared folder, both past their last look and
// before their first move. The desk's copy goes in place first; the laptop's run then finds it
// where it looked for the first copy: it puts it back and records nothing, keeps its change, and
// meets that copy as a conflict.
void TestSyncFaults::simultaneousUploadsOneWins()
{
    QFETCH(bool, otherDescribed);
    auto desk = computer("desk");
    auto laptop = computer("laptop");
    test::startTogether(*desk, *laptop, "D0");
    desk->change("D1");
    laptop->change("L1");

    test::StepGates gates;
    for (const char *key : {"desk:move kelvara.db#1", "laptop:move kelvara.db#1", "desk:writeText kelvara.json#1"})
        gates.close(key);
    QFuture<SyncResult> deskRun = desk->begin(std::nullopt, std::make_shared<test::SteppedFolder>(desk->folder(), gates.of("desk")));
    QTRY_VERIFY(gates.reached("desk:move kelvara.db#1"));
    QFuture<SyncResult> laptopRun =
        laptop->begin(std::nullopt, std::make_shared<test::SteppedFolder>(laptop->folder(), gates.of("laptop")));
    QTRY_VERIFY(gates.reached("laptop:move kelvara.db#1"));
    gates.open("desk:move kelvara.db#1");
    QTRY_VERIFY(gates.reached("desk:writeText kelvara.json#1"));
    if (otherDescribed) {
        gates.open("desk:writeText kelvara.json#1");
        QCOMPARE(desk->take(await(deskRun)).outcome, SyncOutcome::uploaded);
        gates.open("laptop:move kelvara.db#1");
        QCOMPARE(laptop->take(await(laptopRun)).outcome, SyncOutcome::conflict);
    } else {
        gates.open("laptop:move kelvara.db#1");
        try {
            laptop->take(await(laptopRun));
            QFAIL("the laptop's upload went over the desk's copy");
        } catch (const CopyNotReadyError &e) {
            QVERIFY(e.incomplete().raceLost);
        }
        gates.open("desk:writeText kelvara.json#1");
        QCOMPARE(desk->take(await(deskRun)).outcome, SyncOutcome::uploaded);
    }

    // The desk's copy is in place, described as it is; no backup holds it.
    const std::optional<RemoteArchiveInfo> inPlace = copyIn(*desk);
    QVERIFY(inPlace);
    QCOMPARE(inPlace->sha256, desk->store().value().lastSha256);
    QCOMPARE(desk->store().value().lastRevision, std::optional<qint64>(2));
    const QByteArray deskCopy = readFile(desk->folder() + "/kelvara.db");
    for (const QString &name : QDir(desk->folder() + "/backup").entryList(QDir::Files))
        QVERIFY(readFile(desk->folder() + "/backup/" + name) != deskCopy);
    // The laptop recorded nothing: still at the first copy, its change pending.
    QCOMPARE(laptop->store().value().lastRevision, std::optional<qint64>(1));
    QVERIFY(laptop->store().value().dirty);
    QVERIFY(laptop->parts().contains("L1"));
    QCOMPARE(desk->sync().outcome, SyncOutcome::upToDate);
    QCOMPARE(laptop->sync().outcome, SyncOutcome::conflict);

    QVERIFY(test::converge({desk.get(), laptop.get()}, keepLocal));
    test::checkNothingLost({desk.get(), laptop.get()});
    QCOMPARE(laptop->parts(), desk->parts());
}

void TestSyncFaults::copyStayingNotCompleteIsGotPast_data()
{
    QTest::addColumn<int>("computers");
    QTest::newRow("copy cut short beside its descriptor, 2 computers") << 2;
    QTest::newRow("copy cut short beside its descriptor, 3 computers") << 3;
}

// The copy stays not complete: cut short for good. Runs fail, each saying so, until the user keeps
// this computer's archive: the files go into the folder's "backup/" (never deleted), the archive
// becomes the next copy, and the others take it or are asked.
void TestSyncFaults::copyStayingNotCompleteIsGotPast()
{
    QFETCH(int, computers);
    auto desk = computer("desk");
    auto laptop = computer("laptop");
    auto tablet = computer("tablet");
    test::startTogether(*desk, *laptop, "D0");
    QList<Computer *> all{desk.get(), laptop.get()};
    if (computers == 3) {
        tablet->chooseFolder();
        QCOMPARE(tablet->sync().outcome, SyncOutcome::downloaded);
        all.append(tablet.get());
    }
    desk->change("D1");
    QCOMPARE(desk->sync().outcome, SyncOutcome::uploaded);
    laptop->change("L1");

    const QString copy = QStringLiteral("/kelvara.db");
    const QByteArray bytes = readFile(desk->folder() + copy);
    writeFile(desk->folder() + copy, bytes.left(bytes.size() / 2));
    const QByteArray damaged = readFile(laptop->folder() + copy);
    const QByteArray oldDescriptor = readFile(laptop->folder() + "/kelvara.json");

    SyncService &service = laptop->services->syncService();
    const QMap<QString, QByteArray> folder = test::filesIn(laptop->folder());
    // An upload that was refused may note its copy as this computer's (lastUploadSha256): the
    // rest is the record of the last sync.
    const auto recorded = [&] {
        SyncState state = laptop->store().value();
        state.lastUploadSha256.reset();
        return state;
    };
    const SyncState before = recorded();
    const QStringList parts = laptop->parts();
    for (int run = 1; run <= 3; ++run) {
        QVERIFY_THROWS_EXCEPTION(CopyNotReadyError, laptop->sync());
        QCOMPARE(service.incompleteCopy()->runs, run);
        // Nothing uploaded, downloaded or recorded.
        QCOMPARE(test::filesIn(laptop->folder()), folder);
        QCOMPARE(recorded(), before);
        QCOMPARE(laptop->parts(), parts);
    }
    // The desk's archive is the copy described: nothing to do there; the others wait.
    QCOMPARE(desk->sync().outcome, SyncOutcome::upToDate);
    if (computers == 3)
        QVERIFY_THROWS_EXCEPTION(CopyNotReadyError, tablet->sync());
    const IncompleteCopyReport report = *service.incompleteCopy();
    QCOMPARE(report.copy.kind, IncompleteCopyKind::copyMismatch);
    QCOMPARE(report.copy.described->revision, 2);
    QCOMPARE(report.local->lots, 2);
    // A copy cut short cannot be counted.
    QVERIFY(!report.copy.foundLots);

    // The user keeps this computer's archive.
    const SyncResult kept = await(service.keepArchiveOverIncompleteCopy(laptop->backend(), report.copy));
    QCOMPARE(kept.outcome, SyncOutcome::uploaded);
    QVERIFY(!service.incompleteCopy());
    QCOMPARE(readFile(laptop->folder() + "/kelvara.json").isEmpty(), false);
    const QStringList aside = QDir(laptop->folder() + "/backup").entryList({"incomplete-*"}, QDir::Files, QDir::Name);
    QCOMPARE(aside.size(), 2);
    QCOMPARE(readFile(laptop->folder() + "/backup/" + aside.value(0)), damaged);
    QCOMPARE(readFile(laptop->folder() + "/backup/" + aside.value(1)), oldDescriptor);

    QVERIFY(test::converge(all, keepRemote));
    test::checkNothingLost(all);
    for (Computer *computer : all)
        QCOMPARE(computer->parts(), laptop->parts());
    // The files put aside are still there.
    QCOMPARE(readFile(laptop->folder() + "/backup/" + aside.value(0)), damaged);
}

// The folder is emptied (by hand, or by a cloud client starting over). A computer with nothing to
// upload uploads nothing and says the copy is gone; one with changes fills it, and the others take
// that copy. At the user's word the computer without changes fills it too.
void TestSyncFaults::emptiedFolderIsFilledOnlyWithChanges()
{
    auto desk = computer("desk");
    auto laptop = computer("laptop");
    test::startTogether(*desk, *laptop, "D0");
    const auto empty = [&] {
        for (const QString &name : QDir(desk->folder()).entryList(QDir::Files))
            QVERIFY(QFile::remove(desk->folder() + "/" + name));
    };
    empty();
    const SyncState before = laptop->store().value();
    try {
        laptop->sync();
        QFAIL("a computer without changes filled the emptied folder");
    } catch (const CopyNotReadyError &e) {
        QCOMPARE(e.incomplete().kind, IncompleteCopyKind::copyGone);
    }
    QCOMPARE(QDir(desk->folder()).entryList(QDir::Files), QStringList());
    QCOMPARE(laptop->store().value(), before);

    desk->change("D1");
    QCOMPARE(desk->sync().outcome, SyncOutcome::uploaded);
    QCOMPARE(laptop->sync().outcome, SyncOutcome::downloaded);
    QCOMPARE(laptop->parts(), desk->parts());

    empty();
    QVERIFY_THROWS_EXCEPTION(CopyNotReadyError, laptop->sync());
    SyncService &service = laptop->services->syncService();
    const SyncResult kept = await(service.keepArchiveOverIncompleteCopy(laptop->backend(), service.incompleteCopy()->copy));
    QCOMPARE(kept.outcome, SyncOutcome::uploaded);
    QCOMPARE(desk->sync().outcome, SyncOutcome::downloaded);
    QCOMPARE(desk->parts(), laptop->parts());
}

QTEST_GUILESS_MAIN(TestSyncFaults)
#include "tst_sync_faults.moc"

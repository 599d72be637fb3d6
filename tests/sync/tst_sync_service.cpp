/*
 * Tests how SyncService decides between uploading, downloading, asking about a conflict or
 * refusing, first against a scripted destination and then against a real folder destination shared
 * by two service instances. Each test starts from init: a fresh temporary directory, AppServices
 * under "home", a service whose working directory is "home/sync" and whose clock reads m_now, and
 * a local archive holding one lot. A test sets the destination's descriptor and copy and the sync
 * state, runs a sync, then checks the outcome, the stored state, which archive is installed, its
 * lot count, the working files and the backups. Gates built on QPromise stop an upload or download
 * partway, so a test can change the archive or the folder while a run is under way.
 */
#include <memory>
#include <optional>

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_copy.h"
#include "files/json_file.h"
#include "support/test_support.h"
#include "sync/folder_sync_backend.h"
#include "sync/sync_outcome_text.h"
#include "sync/sync_service.h"
#include "sync/sync_state_store.h"

using namespace kelvara;
using namespace kelvara::sync;
using kelvara::test::await;
using kelvara::test::failureOf;
using kelvara::test::readFile;
using kelvara::test::writeFile;

namespace {

// The archive id that remoteCopy writes into the destination's copy; it differs from the local
// archive's id, so archiveId() shows which copy ended up installed.
const QString remoteId = QStringLiteral("remote-archive");

// A destination as a script: answers readInfo with `info`, writes `copy` into download
// targets, accepts uploads as the next revision unless told otherwise, and can hold either
// until the test lets it go.
class ScriptedBackend : public SyncBackend
{
public:
    // One entry per upload call, kept in `uploads` so a test can check what the service sent.
    struct Upload
    {
        QString archiveId;
        QString device;
        // The descriptor the service said it built on; nullopt when it uploaded with no base.
        std::optional<RemoteArchiveInfo> base;
        // The archive id inside the snapshot as it arrived.
        std::optional<QString> snapshotArchiveId;
    };

    // A nullopt `info` stands for a destination that holds no copy.
    Task<std::optional<RemoteArchiveInfo>> readInfo() override
    {
        const std::optional<RemoteArchiveInfo> described = info;
        co_return described;
    }

    // The call is recorded before anything else, so a refused or held upload is still counted and
    // a test can poll `uploads` to know the run reached this point.
    Task<RemoteArchiveInfo> upload(SnapshotUpload snapshot, std::optional<RemoteArchiveInfo> base) override
    {
        // The archive id is read from the snapshot file itself, so a test can check the file
        // matches the descriptor it came with.
        uploads.append({snapshot.archiveId, snapshot.deviceName, base,
                        archive::inspectArchiveCopy(snapshot.path).archiveId});
        // When `conflict` is set, every upload is refused with that descriptor.
        if (conflict)
            throw RevisionConflict(*conflict);
        // The new revision is the base's plus one, or 1 with no base: base revision 4 gives 5, as
        // "at the copy, dirty" expects, and no copy gives 1. The schema is always 4.
        const RemoteArchiveInfo next{snapshot.archiveId, base ? base->revision + 1 : 1, 4, uploadTime, snapshot.deviceName};
        // Waits only if a test called hold on uploadGate; otherwise the future is already ready.
        co_await finished(held(uploadGate));
        co_return next;
    }

    // Counts the call before waiting at the gate, so `downloads` reaching 1 tells a test the run
    // is held there.
    Task<> download(QString targetPath) override
    {
        ++downloads;
        // The bytes are taken before the wait, so the target gets the copy as it was when the
        // download started.
        const QByteArray bytes = copy;
        co_await finished(held(downloadGate));
        writeFile(targetPath, bytes);
    }

    // Holds the next upload or download until the returned promise finishes.
    static std::shared_ptr<QPromise<void>> hold(std::shared_ptr<QPromise<void>> &gate)
    {
        // The promise is started now and finished by the test; until then the next upload or
        // download waits on its future.
        gate = std::make_shared<QPromise<void>>();
        gate->start();
        return gate;
    }

    std::optional<RemoteArchiveInfo> info;
    QByteArray copy;
    // When set, uploads are refused with this descriptor instead of accepted.
    std::optional<RemoteArchiveInfo> conflict;
    // The time stamped into every accepted upload's descriptor.
    QDateTime uploadTime;
    QList<Upload> uploads;
    int downloads = 0;
    std::shared_ptr<QPromise<void>> uploadGate;
    std::shared_ptr<QPromise<void>> downloadGate;

private:
    // Takes the gate out of its field, so only the one call that finds it waits; later calls get a
    // ready future.
    static QFuture<void> held(std::shared_ptr<QPromise<void>> &gate)
    {
        if (!gate)
            return QtFuture::makeReadyFuture();
        return std::exchange(gate, {})->future();
    }
};

// Runs one statement on an archive file as a plain SQLite tool.
void execute(const QString &path, const char *sql)
{
    // Opens the file straight through SQLite, outside the app's archive code, so a test can alter
    // a copy in ways the app would not.
    sqlite3 *db = nullptr;
    // encodeName turns the path into the local file-name encoding SQLite expects.
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Counts the rows of `lots` through the archive's own connection; the local archive starts with
// one lot and remoteCopy's archive holds two, so the count tells the copies apart.
qint64 lotCount(archive::ArchiveController &archive)
{
    return await(archive.repository()->database()->run(
        [](db::Connection &c) { return *c.scalarInteger(QStringLiteral("SELECT count(*) FROM lots")); }));
}

} // namespace

// Registers the optional resolution type so it can serve as a QTest data column.
Q_DECLARE_METATYPE(std::optional<kelvara::sync::ConflictResolution>)

namespace {
// The answer to a question about `remote`.
std::optional<ConflictChoice> answer(const std::optional<ConflictResolution> &resolution, const RemoteArchiveInfo &remote)
{
    if (!resolution)
        return std::nullopt;
    return ConflictChoice{*resolution, remote};
}
} // namespace

// One fixture per test function: init and cleanup run around each one, so every test starts with
// an empty directory and a fresh backend.
class TestSyncService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void decisions_data();
    void decisions();
    void invalidCopiesAreRefused_data();
    void invalidCopiesAreRefused();
    void refusedUploadIsAConflict();
    void failuresLeaveTheState();
    void changeDuringAnUploadKeepsTheStateDirty();
    void changeBeforeTheReplacementIsAConflict();
    void destinationChangedDuringARun_data();
    void destinationChangedDuringARun();
    void localBackupsAreNeverDeleted();
    void twoComputersOneFolder();

private:
    QString file(const QString &relative) const { return m_dir->filePath(relative); }
    // The clock lambda reads m_now on each call, so a test that moves m_now moves the service's
    // time too; the device name is always "Laptop".
    std::unique_ptr<SyncService> makeService(AppServices &services, const QString &workDir)
    {
        return std::make_unique<SyncService>(services.archive(), services.syncStateStore(), QStringLiteral("Laptop"),
                                             workDir, [this] { return m_now; });
    }
    // Runs one sync against the scripted backend and waits for it to end; a failed run comes out
    // as an exception.
    SyncResult run(std::optional<ConflictChoice> choice = std::nullopt) { return await(m_service->sync(m_backend, choice)); }
    // Lists hidden entries as well, so a working file the run left behind is noticed; the only
    // entry allowed is the backup folder.
    QStringList workFiles() const
    {
        return QDir(file("home/sync")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    QStringList localBackups() const { return QDir(file("home/sync/backup")).entryList(QDir::Files); }
    QString archiveId() { return await(m_services->archive().archiveId()); }
    // The remote copy, a real archive with two lots and the archive id `id`.
    QByteArray remoteCopy(const QString &id = remoteId);

    // Optional so init can make a new directory per test and cleanup can remove it.
    std::optional<QTemporaryDir> m_dir;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<SyncService> m_service;
    std::shared_ptr<ScriptedBackend> m_backend;
    QDateTime m_now;
};

void TestSyncService::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    // A fixed moment, so the backup names in the expected data are known in advance.
    m_now = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), QTimeZone::utc()).toLocalTime();
    m_services = AppServices::initialize(file("home"));
    m_service = makeService(*m_services, file("home/sync"));
    m_backend = std::make_shared<ScriptedBackend>();
    m_backend->uploadTime = m_now;
    // The local archive starts with one lot, against the remote copy's two.
    await(m_services->archive().repository()->addStock("3001", 4, 10, "N", std::nullopt));
}

void TestSyncService::cleanup()
{
    // The service goes before the AppServices it was built from, and the temporary directory goes
    // last, once nothing that uses its files is left.
    m_backend.reset();
    m_service.reset();
    m_services.reset();
    m_dir.reset();
}

QByteArray TestSyncService::remoteCopy(const QString &id)
{
    // Built on the first call in a test and reused after that; each call only renames the copy's
    // archive.
    const QString path = file("remote/kelvara.db");
    if (!QFile::exists(path)) {
        QDir().mkpath(file("remote"));
        // The controller lives only in this block, so the remote archive is closed once its
        // snapshot is exported.
        archive::ArchiveController remote(path, {});
        await(remote.repository()->addStock("3001", 4, 1, "N", std::nullopt));
        await(remote.repository()->addStock("3002", 1, 2, "U", std::nullopt));
        await(remote.exportSnapshot(file("remote/copy.db")));
    }
    // QFile::copy does not overwrite an existing file, so the previous named copy is removed
    // first.
    QFile::remove(file("remote/named.db"));
    QFile::copy(file("remote/copy.db"), file("remote/named.db"));
    // Rewrites the archive id in the copy's meta table, giving a copy of the same two lots under
    // `id`.
    execute(file("remote/named.db"), qPrintable(QStringLiteral("UPDATE meta SET value = '%1' WHERE key = 'archive_id'").arg(id)));
    return readFile(file("remote/named.db"));
}

void TestSyncService::decisions_data()
{
    // The copy's schema version is 4 for the current format, 5 for one too new and 3 for an older
    // one.
    QTest::addColumn<int>("schema");   // of the copy; 0: the destination holds none
    // Bookkeeping 2 records revision 3 of the remote archive, 1 records revision 4, and 3 records
    // revision 4 of an archive named "other".
    QTest::addColumn<int>("bookkeeping"); // 0 never synced, 1 at the copy, 2 an older revision, 3 another archive
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<std::optional<ConflictResolution>>("resolution");
    QTest::addColumn<SyncOutcome>("outcome");
    // The revision recorded afterwards; -1: the state is as it was.
    QTest::addColumn<qint64>("recorded");
    // The local backup made before the replacement; empty when there is none.
    QTest::addColumn<QString>("backup");

    const std::optional<ConflictResolution> none;
    const auto keepLocal = std::optional(ConflictResolution::keepLocal);
    const auto keepRemote = std::optional(ConflictResolution::keepRemote);
    // Backup names carry the run's moment and the revision of the copy being replaced: r3 when the
    // state was at revision 3, r0 when it was never synced, and r4 for the destination's
    // revision-4 copy replaced by an upload or recorded as another archive's revision 4.
    const QString r3 = QStringLiteral("kelvara-20240501-102030-r000003.db");
    const QString r0 = QStringLiteral("kelvara-20240501-102030-r000000.db");
    const QString r4 = QStringLiteral("kelvara-20240501-102030-r000004.db");
    using O = SyncOutcome;

    // With no copy at the destination, the service uploads whatever the state, and with no base
    // the new revision is 1.
    QTest::newRow("no copy, never synced") << 0 << 0 << false << none << O::uploaded << qint64(1) << "";
    QTest::newRow("no copy, resolution ignored") << 0 << 1 << true << keepRemote << O::uploaded << qint64(1) << "";
    // A copy of a newer schema is refused whatever the state or the choice, and nothing is
    // recorded.
    QTest::newRow("newer schema, dirty") << 5 << 2 << true << keepRemote << O::remoteTooNew << qint64(-1) << "";
    QTest::newRow("newer schema, clean") << 5 << 1 << false << none << O::remoteTooNew << qint64(-1) << "";
    // Up to date still records revision 4 and a sync time.
    QTest::newRow("at the copy, clean") << 4 << 1 << false << none << O::upToDate << qint64(4) << "";
    QTest::newRow("at the copy, resolution ignored") << 4 << 1 << false << keepRemote << O::upToDate << qint64(4) << "";
    QTest::newRow("at the copy, dirty") << 4 << 1 << true << none << O::uploaded << qint64(5) << "";
    // A clean archive behind the destination is replaced by its copy, and the local archive goes
    // to the backups first.
    QTest::newRow("older revision, clean") << 4 << 2 << false << none << O::downloaded << qint64(4) << r3;
    QTest::newRow("older schema, clean") << 3 << 2 << false << none << O::downloaded << qint64(4) << r3;
    QTest::newRow("fresh install, clean") << 4 << 0 << false << none << O::downloaded << qint64(4) << r0;
    // A matching revision number is not enough: another archive id counts as a copy never seen.
    QTest::newRow("same revision of another archive") << 4 << 3 << false << none << O::downloaded << qint64(4) << r4;
    // Local changes with a destination copy it has not built on make the service ask instead of
    // choosing.
    QTest::newRow("fresh install, dirty") << 4 << 0 << true << none << O::conflict << qint64(-1) << "";
    QTest::newRow("older revision, dirty") << 4 << 2 << true << none << O::conflict << qint64(-1) << "";
    // The copy it replaces is kept here first.
    QTest::newRow("keep local") << 4 << 2 << true << keepLocal << O::uploaded << qint64(5) << r4;
    // Keeping the destination's copy downloads it even though the local archive is dirty, and the
    // local one is backed up as r3.
    QTest::newRow("keep remote") << 4 << 2 << true << keepRemote << O::downloaded << qint64(4) << r3;
    QTest::newRow("keep remote, never synced") << 4 << 0 << true << keepRemote << O::downloaded << qint64(4) << r0;
}

void TestSyncService::decisions()
{
    QFETCH(int, schema);
    QFETCH(int, bookkeeping);
    QFETCH(bool, dirty);
    QFETCH(std::optional<ConflictResolution>, resolution);
    QFETCH(SyncOutcome, outcome);
    QFETCH(qint64, recorded);
    QFETCH(QString, backup);

    // Captured before the run so the end checks can tell which archive is installed.
    const QString localId = archiveId();
    // The destination's descriptor: revision 4, the row's schema, one day old, from a device named
    // "Desktop".
    const RemoteArchiveInfo remote{remoteId, 4, schema, m_now.addDays(-1), QStringLiteral("Desktop")};
    // With schema 0 both `info` and `copy` stay empty, so the destination holds nothing.
    if (schema > 0) {
        m_backend->info = remote;
        m_backend->copy = remoteCopy();
    }
    SyncState before = SyncState().withFolder(file("Sync"));
    // The state is at revision 3 for bookkeeping 2 and revision 4 otherwise, under "other" for
    // bookkeeping 3.
    if (bookkeeping > 0)
        before = before.copyWith({.lastRevision = bookkeeping == 2 ? 3 : 4,
                                  .lastArchiveId = bookkeeping == 3 ? QStringLiteral("other") : remoteId});
    before.dirty = dirty;
    m_services->syncStateStore().update(before);
    // Read back so `before` is the value exactly as the store holds it.
    before = m_services->syncStateStore().value();
    const qint64 lotsBefore = lotCount(m_services->archive());

    const SyncResult result = run(answer(resolution, remote));
    QCOMPARE(result.outcome, outcome);
    const SyncState after = m_services->syncStateStore().value();
    // What a new start reads is what the run left.
    QCOMPARE(SyncStateStore::load(file("home/sync_state.json"))->value(), after);

    const bool uploaded = outcome == SyncOutcome::uploaded;
    const bool downloaded = outcome == SyncOutcome::downloaded;
    // Only an upload outcome may have called upload, once.
    QCOMPARE(m_backend->uploads.size(), uploaded ? 1 : 0);
    // A conflict fetches the copy to count what it holds, keeping this computer's keeps it.
    QCOMPARE(m_backend->downloads, downloaded || outcome == SyncOutcome::conflict || !backup.isEmpty() ? 1 : 0);
    // The upload carries the local archive id both in its descriptor and inside the snapshot file,
    // the device name, and the destination's descriptor as its base when there was one.
    if (uploaded) {
        const ScriptedBackend::Upload &sent = m_backend->uploads[0];
        QCOMPARE(sent.archiveId, localId);
        QCOMPARE(sent.snapshotArchiveId, std::optional(localId));
        QCOMPARE(sent.device, QStringLiteral("Laptop"));
        QCOMPARE(sent.base, schema > 0 ? std::optional(remote) : std::nullopt);
        QCOMPARE(result.remote->revision, recorded);
    } else {
        // An outcome other than uploaded reports the destination's descriptor as read.
        QCOMPARE(result.remote, std::optional(remote));
    }
    // A download installs the remote copy, with its id and two lots; any other outcome leaves the
    // local archive as it was.
    QCOMPARE(archiveId(), downloaded ? remoteId : localId);
    QCOMPARE(lotCount(m_services->archive()), downloaded ? 2 : lotsBefore);

    // A run that records nothing leaves the state equal to `before`, and only a conflict carries
    // details for the question.
    if (recorded < 0) {
        QCOMPARE(after, before);
        QCOMPARE(result.conflict.has_value(), outcome == SyncOutcome::conflict);
    } else {
        // A run that records sets the revision, the id of the copy both sides now share, a cleared
        // dirty flag, the clock's time and the same folder.
        QCOMPARE(after.lastRevision, std::optional(recorded));
        QCOMPARE(after.lastArchiveId, std::optional(uploaded ? localId : remoteId));
        QCOMPARE(after.dirty, false);
        QCOMPARE(after.lastSyncAt, std::optional(m_now));
        QCOMPARE(after.folderPath, before.folderPath);
    }
    // The working files are gone; what a run replaced is in the backups.
    QCOMPARE(workFiles(), backup.isEmpty() ? QStringList() : QStringList{"backup"});
    QCOMPARE(localBackups(), backup.isEmpty() ? QStringList() : QStringList{backup});
    QCOMPARE(result.backupPath, backup.isEmpty() ? QString() : file("home/sync/backup/" + backup));
    // A backup holds the copy that was replaced: the destination's when this computer's copy was
    // kept, otherwise the local archive.
    if (!backup.isEmpty())
        QCOMPARE(archive::inspectArchiveCopy(file("home/sync/backup/" + backup)).archiveId,
                 std::optional(uploaded ? remoteId : localId));
}

void TestSyncService::invalidCopiesAreRefused_data()
{
    // An empty `copy` means the test builds a real remote copy and applies `problem` to it.
    QTest::addColumn<QByteArray>("copy");
    QTest::addColumn<QString>("problem");

    // Too short to be a database at all.
    QTest::newRow("10 bytes") << QByteArray("0123456789") << "";
    // A wrong header prefix, padded so the file length looks plausible.
    QTest::newRow("SQLite format 2") << QByteArray("SQLite format 2").append(QByteArray(2000, '\0')) << "";
    // The copy claims schema 5 while its descriptor says 4.
    QTest::newRow("schema version 5") << QByteArray() << "PRAGMA user_version = 5";
    // No lots table and no schema version.
    QTest::newRow("schema version 0") << QByteArray() << "DROP TABLE lots; PRAGMA user_version = 0";
    QTest::newRow("damaged page") << QByteArray() << "damage";
    // Without a digest in its descriptor, that may be a descriptor come ahead of its copy.
    QTest::newRow("another archive") << QByteArray() << "UPDATE meta SET value = 'x' WHERE key = 'archive_id'";
}

void TestSyncService::invalidCopiesAreRefused()
{
    QFETCH(QByteArray, copy);
    QFETCH(QString, problem);
    // Rows without bytes of their own start from a real remote copy and break it.
    if (copy.isEmpty()) {
        remoteCopy();
        const QString path = file("remote/named.db");
        if (problem == "damage") {
            // Garbage over the second page, a table's b-tree page, header and all.
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Needs at least two 4096-byte pages, so the garbage lands wholly on the second.
            QVERIFY(f.size() >= 8192);
            f.seek(4096);
            f.write(QByteArray(512, '\x7f'));
            f.close();
        } else {
            execute(path, qPrintable(problem));
        }
        copy = readFile(path);
    }
    // A valid descriptor for a current-schema copy.
    m_backend->info = RemoteArchiveInfo{remoteId, 4, 4, m_now, QStringLiteral("Desktop")};
    m_backend->copy = copy;
    // Never synced and clean, so the service goes for a download and meets the broken copy.
    m_services->syncStateStore().update(SyncState().withFolder(file("Sync")));
    const SyncState before = m_services->syncStateStore().value();
    const QString localId = archiveId();

    // The run must fail with an exception rather than return an outcome.
    try {
        run();
        QFAIL("an invalid copy was installed");
    } catch (const SyncFormatError &e) {
        QVERIFY(problem.startsWith("UPDATE") == false);
        QCOMPARE(e.message(), QStringLiteral("La copia remota non è un database valido"));
    } catch (const CopyNotReadyError &) {
        QVERIFY(problem.startsWith("UPDATE"));
    }
    // After a refusal the copy was fetched once, and the local archive, its one lot, the state and
    // the working directory are all as before.
    QCOMPARE(m_backend->downloads, 1);
    QCOMPARE(archiveId(), localId);
    QCOMPARE(lotCount(m_services->archive()), 1);
    QCOMPARE(m_services->syncStateStore().value(), before);
    QCOMPARE(workFiles(), QStringList());
}

void TestSyncService::refusedUploadIsAConflict()
{
    // The descriptor the refusal reports, at revision 9; `info` stays unset, so the service
    // uploads with no base and is refused.
    const RemoteArchiveInfo moved{remoteId, 9, 4, m_now, QStringLiteral("Desktop")};
    m_backend->conflict = moved;
    m_backend->copy = remoteCopy();
    // Dirty, so the run goes straight for an upload.
    m_services->syncStateStore().update(SyncState().withFolder(file("Sync")).copyWith({.dirty = true}));
    const SyncState before = m_services->syncStateStore().value();

    const SyncResult result = run();
    QCOMPARE(result.outcome, SyncOutcome::conflict);
    QCOMPARE(result.remote, std::optional(moved));
    // The copy that moved on is the one the question counts.
    QCOMPARE(result.conflict->remote.lots, 2);
    // The refused upload was still attempted once.
    QCOMPARE(m_backend->uploads.size(), 1);
    // The state matches except the upload note, which the service writes before uploading, so that
    // field is blanked on both sides.
    QCOMPARE(m_services->syncStateStore().value().copyWith({.lastUploadSha256 = QString()}),
             before.copyWith({.lastUploadSha256 = QString()}));
    QCOMPARE(workFiles(), QStringList());
}

void TestSyncService::failuresLeaveTheState()
{
    m_services->syncStateStore().update(SyncState().withFolder(file("Sync")).copyWith({.dirty = true}));
    const SyncState before = m_services->syncStateStore().value();
    // Noted before an upload starts, so that a copy met later is known as this computer's own.
    const auto withoutUploadNote = [](SyncState state) { return state.copyWith({.lastUploadSha256 = QString()}); };

    // The working folder cannot be made: a file stands in its place.
    writeFile(file("home/sync"), "not a folder");
    // Only that the run fails is checked, not its message.
    QVERIFY(failureOf(m_service->sync(m_backend)));
    // Removed so the next run can create its working folder.
    QVERIFY(QFile::remove(file("home/sync")));

    // The destination fails on its side.
    struct Failing : ScriptedBackend
    {
        Task<RemoteArchiveInfo> upload(SnapshotUpload, std::optional<RemoteArchiveInfo>) override
        {
            // Fails before anything is sent, with a message the test expects to see as the run's
            // failure.
            throw FileError(QStringLiteral("The disk is full"));
            co_return RemoteArchiveInfo();
        }
    };
    // No `info`, so the dirty state leads to an upload that this backend fails.
    const std::optional<QString> failure = failureOf(m_service->sync(std::make_shared<Failing>()));
    QCOMPARE(failure, std::optional<QString>("The disk is full"));
    // The failure changes nothing but the upload note, and leaves no working files.
    QCOMPARE(withoutUploadNote(m_services->syncStateStore().value()), withoutUploadNote(before));
    QCOMPARE(workFiles(), QStringList());
}

void TestSyncService::changeDuringAnUploadKeepsTheStateDirty()
{
    // The destination holds this archive at revision 4 and the state is at 4 and dirty, so the run
    // uploads with base 4.
    m_backend->info = RemoteArchiveInfo{archiveId(), 4, 4, m_now, QStringLiteral("Laptop")};
    m_services->syncStateStore().update(
        SyncState().withFolder(file("Sync")).copyWith({.lastRevision = 4, .lastArchiveId = archiveId(), .dirty = true}));
    const auto gate = ScriptedBackend::hold(m_backend->uploadGate);

    QFuture<SyncResult> running = toFuture(m_service->sync(m_backend));
    // The upload is recorded, so its snapshot is already taken and the run waits at the gate.
    QTRY_COMPARE(m_backend->uploads.size(), 1);
    // A change made after the snapshot was taken.
    await(m_services->archive().repository()->addStock("3003", 2, 5, "N", std::nullopt));
    gate->finish();
    QCOMPARE(await(running).outcome, SyncOutcome::uploaded);
    // The destination holds revision 5, but not the new lot.
    QCOMPARE(m_services->syncStateStore().value().lastRevision, std::optional<qint64>(5));
    // The flag stays set because the new lot was not in what was sent.
    QVERIFY(m_services->syncStateStore().value().dirty);

    // With the destination now at 5, the next run uploads again and only then clears the flag.
    m_backend->info = RemoteArchiveInfo{archiveId(), 5, 4, m_now, QStringLiteral("Laptop")};
    QCOMPARE(run().outcome, SyncOutcome::uploaded);
    QVERIFY(!m_services->syncStateStore().value().dirty);
}

void TestSyncService::changeBeforeTheReplacementIsAConflict()
{
    const QString localId = archiveId();
    const RemoteArchiveInfo remote{remoteId, 4, 4, m_now, QStringLiteral("Desktop")};
    m_backend->info = remote;
    m_backend->copy = remoteCopy();
    // Clean at revision 3 of the destination's archive, so the run goes for a download of revision
    // 4.
    m_services->syncStateStore().update(SyncState().withFolder(file("Sync")).copyWith({.lastRevision = 3, .lastArchiveId = remoteId}));
    const auto gate = ScriptedBackend::hold(m_backend->downloadGate);

    QFuture<SyncResult> running = toFuture(m_service->sync(m_backend));
    // The download has started and waits at the gate.
    QTRY_COMPARE(m_backend->downloads, 1);
    // A local change while the copy is on its way.
    await(m_services->archive().repository()->addStock("3003", 2, 5, "N", std::nullopt));
    gate->finish();
    const SyncResult asked = await(running);
    // The service finds the change and asks instead of replacing the archive.
    QCOMPARE(asked.outcome, SyncOutcome::conflict);
    QCOMPARE(asked.remote, std::optional(remote));
    // Counted with the change that stopped the replacement.
    QCOMPARE(asked.conflict->local.lots, 2);
    // The local archive stays installed with its new lot, and the state stays at revision 3, now
    // marked dirty.
    QCOMPARE(archiveId(), localId);
    QCOMPARE(lotCount(m_services->archive()), 2);
    const SyncState after = m_services->syncStateStore().value();
    QCOMPARE(after.lastRevision, std::optional<qint64>(3));
    QVERIFY(after.dirty);
    QCOMPARE(workFiles(), QStringList());

    // The user chooses the destination's copy: the archive as it was goes to the backups.
    const SyncResult chosen = run(ConflictChoice{ConflictResolution::keepRemote, remote});
    QCOMPARE(chosen.outcome, SyncOutcome::downloaded);
    QCOMPARE(archiveId(), remoteId);
    // The backup is named for revision 3, the one the state recorded, and holds the two lots the
    // changed archive had.
    QCOMPARE(localBackups(), QStringList{"kelvara-20240501-102030-r000003.db"});
    QCOMPARE(chosen.backupPath, file("home/sync/backup/kelvara-20240501-102030-r000003.db"));
    QCOMPARE(archive::inspectArchiveCopy(chosen.backupPath).lots, 2);
    QCOMPARE(m_services->syncStateStore().value().dirty, false);
}

void TestSyncService::destinationChangedDuringARun_data()
{
    QTest::addColumn<bool>("download");
    QTest::newRow("upload") << false;
    QTest::newRow("download") << true;
}

// Another folder is chosen while a run moves a copy to or from the first one: the run ends there,
// and records nothing of the first folder's copy for the other. An archive replaced meanwhile
// counts as changed for it.
void TestSyncService::destinationChangedDuringARun()
{
    QFETCH(bool, download);
    SyncStateStore &store = m_services->syncStateStore();
    // Never synced and clean.
    store.update(SyncState().withFolder(file("Sync")));
    // With a descriptor and copy the run downloads; without them it uploads.
    if (download) {
        m_backend->info = RemoteArchiveInfo{remoteId, 4, 4, m_now, QStringLiteral("Desktop")};
        m_backend->copy = remoteCopy();
    }
    const auto gate = ScriptedBackend::hold(download ? m_backend->downloadGate : m_backend->uploadGate);
    QFuture<SyncResult> running = toFuture(m_service->sync(m_backend));
    // Either the upload or the download has started and is held at its gate.
    QTRY_VERIFY(m_backend->uploads.size() + m_backend->downloads == 1);
    store.update(store.value().withFolder(file("Other")));
    // The state right after the change, before the run ends.
    const SyncState chosen = store.value();
    gate->finish();
    // The run still finishes with the outcome it was heading for.
    QCOMPARE(await(running).outcome, download ? SyncOutcome::downloaded : SyncOutcome::uploaded);

    const SyncState after = store.value();
    QCOMPARE(after.folderPath, std::optional<QString>(file("Other")));
    // Nothing of the first folder's copy is recorded: no revision, and the sync time is the one
    // the change left.
    QCOMPARE(after.lastRevision, std::optional<qint64>());
    QCOMPARE(after.lastSyncAt, chosen.lastSyncAt);
    // A download that replaced the archive marks it dirty for the new folder; an upload leaves the
    // flag as the change left it.
    QCOMPARE(after.dirty, download || chosen.dirty);
    // Only the download installed the remote archive.
    QCOMPARE(archiveId() == remoteId, download);
}

void TestSyncService::localBackupsAreNeverDeleted()
{
    // A file of the user's own in the backup folder, which must survive every run.
    writeFile(file("home/sync/backup/mine.db"), "the user's own");
    m_backend->copy = remoteCopy();
    // Twelve runs, each against a newer revision, each a clean download that backs up the local
    // archive.
    for (int revision = 1; revision <= 12; ++revision) {
        // Never synced, as after every change of folder.
        m_services->syncStateStore().update(SyncState());
        m_backend->info = RemoteArchiveInfo{remoteId, revision, 4, m_now, QStringLiteral("Desktop")};
        QCOMPARE(run().outcome, SyncOutcome::downloaded);
    }
    const QStringList backups = localBackups();
    // Twelve backups and the user's file.
    QCOMPARE(backups.size(), 13);
    QVERIFY(backups.contains("mine.db"));
    // Twelve in the same second: none replaces another.
    QVERIFY(backups.contains("kelvara-20240501-102030-r000000.db"));
    // Names that would clash get a suffix; the twelfth carries -12.
    QVERIFY(backups.contains("kelvara-20240501-102030-r000000-12.db"));
}

// Two support folders share one sync folder; the second upload from the same base is refused.
void TestSyncService::twoComputersOneFolder()
{
    // A real folder destination whose next upload can be held at a gate, so the test can let
    // another computer upload first.
    struct Gated : LocalDirectoryRemoteFolder
    {
        using LocalDirectoryRemoteFolder::LocalDirectoryRemoteFolder;
        QFuture<void> uploadFile(const QString &path, const QString &source) override
        {
            if (!gate)
                return LocalDirectoryRemoteFolder::uploadFile(path, source);
            // Set before waiting, so the test can poll for the held upload.
            held = true;
            // The gate is taken out of its field so only this upload waits; once the promise
            // finishes the real upload runs, and unwrap turns the nested future into one.
            return std::exchange(gate, {})->future().then([this, path, source] {
                return LocalDirectoryRemoteFolder::uploadFile(path, source);
            }).unwrap();
        }
        std::shared_ptr<QPromise<void>> gate;
        // An upload waits at the gate.
        bool held = false;
    };
    const QString synced = file("Sync/Kelvara");
    // Each run gets a new FolderSyncBackend over the given folder, using the fixture's clock.
    const auto backendOf = [&](std::shared_ptr<RemoteFolder> folder) {
        return std::make_shared<FolderSyncBackend>(std::move(folder), 10, [this] { return m_now; });
    };
    SyncService &laptop = *m_service;
    makeSyncSubfolder(file("Sync"));
    m_services->syncStateStore().update(SyncState().withFolder(file("Sync")));
    // The laptop uploads first and makes revision 1.
    QCOMPARE(await(laptop.sync(backendOf(std::make_shared<LocalDirectoryRemoteFolder>(synced)))).outcome,
             SyncOutcome::uploaded);

    // A second set of services with its own archive and working folder, standing for the other
    // computer.
    const std::unique_ptr<AppServices> desktopServices = AppServices::initialize(file("desktop"));
    const std::unique_ptr<SyncService> desktop = makeService(*desktopServices, file("desktop/sync"));
    desktopServices->syncStateStore().update(SyncState().withFolder(file("Sync")));
    auto desktopFolder = std::make_shared<Gated>(synced);
    // Never synced and clean, the desktop downloads the laptop's copy and takes on the same
    // archive id.
    QCOMPARE(await(desktop->sync(backendOf(desktopFolder))).outcome, SyncOutcome::downloaded);
    QCOMPARE(await(desktopServices->archive().archiveId()), archiveId());

    // Both change; the desktop's upload travels while the laptop's lands.
    await(m_services->archive().repository()->addStock("3003", 2, 5, "N", std::nullopt));
    await(desktopServices->archive().repository()->addStock("3004", 2, 5, "N", std::nullopt));
    // Holds the desktop's next upload.
    const auto gate = ScriptedBackend::hold(desktopFolder->gate);
    QFuture<SyncResult> desktopRun = toFuture(desktop->sync(backendOf(desktopFolder)));
    // The desktop has read the folder and holds its copy at the gate before the laptop begins: a
    // read between the laptop's moves would find a copy not complete.
    QTRY_VERIFY(desktopFolder->held || desktopRun.isFinished());
    // The message is worked out only for a run that ended: the run at its gate would be awaited.
    if (desktopRun.isFinished())
        QFAIL(qPrintable(failureOf(desktopRun).value_or("the desktop's run ended early")));
    // Moves the clock a minute on for the laptop's second run.
    m_now = m_now.addSecs(60);
    // The laptop's upload builds on revision 1 and makes revision 2.
    QCOMPARE(await(laptop.sync(backendOf(std::make_shared<LocalDirectoryRemoteFolder>(synced)))).outcome,
             SyncOutcome::uploaded);
    // The desktop's upload, also built on revision 1, now lands after revision 2.
    gate->finish();
    QVERIFY(test::waitFor(desktopRun));
    // The refusal comes back as an outcome, not as a failure.
    QCOMPARE(failureOf(desktopRun), std::optional<QString>());
    const SyncResult refused = desktopRun.result();
    QCOMPARE(refused.outcome, SyncOutcome::conflict);
    QCOMPARE(refused.remote->revision, 2);
    // The desktop records nothing: it stays at revision 1, still dirty.
    QCOMPARE(desktopServices->syncStateStore().value().lastRevision, std::optional<qint64>(1));
    QVERIFY(desktopServices->syncStateStore().value().dirty);

    // The desktop keeps its own; the laptop then takes it.
    const SyncResult kept = await(desktop->sync(backendOf(desktopFolder), ConflictChoice{ConflictResolution::keepLocal, *refused.remote}));
    QCOMPARE(kept.remote->revision, 3);
    // The laptop's copy it replaced is kept on the desktop too.
    QCOMPARE(archive::inspectArchiveCopy(kept.backupPath).lots, 2);
    // The laptop, clean at revision 2, now takes revision 3.
    QCOMPARE(await(laptop.sync(backendOf(std::make_shared<LocalDirectoryRemoteFolder>(synced)))).outcome,
             SyncOutcome::downloaded);
    // Two lots: the first lot and the desktop's new one, without the laptop's change.
    QCOMPARE(lotCount(m_services->archive()), 2);
    QStringList backups = QDir(synced + "/backup").entryList(QDir::Files);
    // The shared folder's backup folder holds two files.
    QCOMPARE(backups.size(), 2);
}

// Builds main without a GUI application object; it runs every private slot, with init and cleanup
// around each.
QTEST_GUILESS_MAIN(TestSyncService)
#include "tst_sync_service.moc"

#include "sync/sync_service.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

#include "app_thread_future.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_copy.h"
#include "data/archive/archive_database.h"
#include "files/file_operations.h"
#include "files/json_file.h"
#include "sync/background_task.h"
#include "sync/folder_sync_backend.h"
#include "sync/sync_state_store.h"

namespace kelvara::sync {

static_assert(supportedSchemaVersion == archive::ArchiveDatabase::schemaVersion);

const QString SyncService::invalidCopyMessage = QStringLiteral("La copia remota non è un database valido");

namespace {

// A working file made ready: its folder there, no older file of that name, nor SQLite's
// side files, which would be played back into it.
QString prepareWorkFile(const QString &workDir, const QString &name)
{
    const QString path = QDir(workDir).filePath(name);
    makeParentFolder(path);
    removeFileIfExists(path);
    removeSideFiles(path);
    return path;
}

[[noreturn]] void refuseCopy(const QString &why)
{
    qWarning("The downloaded copy is refused: %s", qPrintable(why));
    throw SyncFormatError(SyncService::invalidCopyMessage);
}

// Only a sound archive of a schema this program reads, and the very copy the descriptor
// names, may replace the archive. Blocks.
void checkDownloadedCopy(const QString &path, const QString &archiveId)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    // The SQLite header without its final zero byte.
    if (file.read(15) != QByteArrayLiteral("SQLite format 3"))
        refuseCopy(QStringLiteral("no SQLite database"));
    file.close();
    archive::ArchiveCopyInfo copy;
    try {
        copy = archive::inspectArchiveCopy(path);
    } catch (const std::exception &e) {
        refuseCopy(QString::fromUtf8(e.what()));
    }
    if (copy.userVersion < 1 || copy.userVersion > archive::ArchiveDatabase::schemaVersion)
        refuseCopy(QStringLiteral("schema version %1").arg(copy.userVersion));
    if (!copy.intact)
        refuseCopy(QStringLiteral("damaged pages"));
    if (copy.archiveId != archiveId)
        refuseCopy(QStringLiteral("archive id %1 where the descriptor says %2").arg(copy.archiveId.value_or("none"), archiveId));
}

// Keeps the newest local backups; one that cannot be deleted now goes at a later run.
void pruneLocalBackups(const QString &folder)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : FolderSyncBackend::backupsToPrune(names, SyncService::keepLocalBackups)) {
        if (!QFile::remove(dir.filePath(name)))
            qWarning("The old backup %s cannot be deleted", qPrintable(dir.filePath(name)));
    }
}

} // namespace

class SyncService::Run : public std::enable_shared_from_this<Run>
{
public:
    Run(SyncService &service, std::shared_ptr<SyncBackend> backend, std::optional<ConflictResolution> resolution)
        : m_service(service)
        , m_backend(std::move(backend))
        , m_resolution(resolution)
    {
    }

    QFuture<SyncResult> start()
    {
        // Copies an export cut short by the end of the program left behind.
        archive::ArchiveController::removeLeftoverCopies(m_service.m_workDir);
        auto self = shared_from_this();
        return m_backend->readInfo()
            .then(context(), [self](const std::optional<RemoteArchiveInfo> &remote) { return self->decide(remote); })
            .unwrap();
    }

private:
    QObject *context() const { return m_context.get(); }
    SyncStateStore &store() const { return m_service.m_store; }
    archive::ArchiveController &archive() const { return m_service.m_archive; }

    QFuture<SyncResult> decide(const std::optional<RemoteArchiveInfo> &remote)
    {
        if (!remote)
            return upload(std::nullopt);
        if (remote->schemaVersion > supportedSchemaVersion)
            return QtFuture::makeReadyFuture(SyncResult{SyncOutcome::remoteTooNew, remote});
        // Read together: a change marks the state dirty and counts in one step.
        const SyncState state = store().value();
        m_changesAtStart = archive().changeCount();
        const bool changed = state.lastRevision != remote->revision || state.lastArchiveId != remote->archiveId;
        if (!changed && !state.dirty) {
            store().update(state.copyWith({.lastSyncAt = m_service.now()}));
            return QtFuture::makeReadyFuture(SyncResult{SyncOutcome::upToDate, remote});
        }
        if (!changed)
            return upload(remote);
        if (!state.dirty)
            return download(*remote);
        if (!m_resolution)
            return QtFuture::makeReadyFuture(SyncResult{SyncOutcome::conflict, remote});
        if (*m_resolution == ConflictResolution::keepLocal)
            return upload(remote);
        return download(*remote);
    }

    QFuture<SyncResult> upload(const std::optional<RemoteArchiveInfo> &base)
    {
        const QString file = prepareWorkFile(m_service.m_workDir, QStringLiteral("upload.db"));
        // Changes counted after this may be missing from the snapshot: they keep the state dirty.
        const quint64 changes = archive().changeCount();
        auto self = shared_from_this();
        return archive()
            .exportSnapshot(file)
            .then(context(), [self] { return self->archive().archiveId(); })
            .unwrap()
            .then(context(),
                  [self, file, base](const QString &archiveId) {
                      return self->m_backend->upload(file, archiveId, self->m_service.m_deviceName, base);
                  })
            .unwrap()
            .then(context(), [self, file, changes](QFuture<RemoteArchiveInfo> done) {
                // A working file that has served goes as far as it can: the next run clears it anyway.
                removeDatabaseQuietly(file);
                RemoteArchiveInfo uploaded;
                try {
                    uploaded = done.result();
                } catch (const RevisionConflict &conflict) {
                    return SyncResult{SyncOutcome::conflict, conflict.remote()};
                }
                self->record(uploaded, changes);
                return SyncResult{SyncOutcome::uploaded, uploaded};
            });
    }

    QFuture<SyncResult> download(const RemoteArchiveInfo &remote)
    {
        const QString file = prepareWorkFile(m_service.m_workDir, QStringLiteral("download.db"));
        auto self = shared_from_this();
        return m_backend->download(file)
            .then(context(), [file, id = remote.archiveId] { return runInPool([file, id] { checkDownloadedCopy(file, id); }); })
            .unwrap()
            .then(context(), [self, file] { return self->archive().replaceWith(file, [self] { return self->backUp(); }); })
            .unwrap()
            .then(context(), [self, file, remote](QFuture<bool> done) {
                removeDatabaseQuietly(file);
                if (!done.result())
                    return SyncResult{SyncOutcome::conflict, remote};
                self->record(remote, self->m_changesAtStart);
                return SyncResult{SyncOutcome::downloaded, remote};
            });
    }

    // At the head of the archive's write queue, right before the replacement: refuses it
    // when the archive changed since the run decided to download, else keeps the archive
    // as it is now in the local backups.
    QFuture<bool> backUp()
    {
        if (archive().changeCount() != m_changesAtStart)
            return QtFuture::makeReadyFuture(false);
        const QString folder = QDir(m_service.m_workDir).filePath(QStringLiteral("backup"));
        const QString name =
            FolderSyncBackend::backupName(store().value().lastRevision.value_or(0), m_service.now());
        const QString file = prepareWorkFile(folder, name);
        return archive().exportSnapshot(file).then(context(), [folder] {
            pruneLocalBackups(folder);
            return true;
        });
    }

    // The destination's copy is the archive's as of `changes`: a change counted since keeps
    // the state dirty.
    void record(const RemoteArchiveInfo &remote, quint64 changes)
    {
        const bool changedSince = archive().changeCount() != changes;
        store().update(store().value().copyWith({.lastRevision = remote.revision,
                                                 .lastArchiveId = remote.archiveId,
                                                 .dirty = changedSince,
                                                 .lastSyncAt = m_service.now()}));
    }

    SyncService &m_service;
    std::shared_ptr<SyncBackend> m_backend;
    std::optional<ConflictResolution> m_resolution;
    std::shared_ptr<QObject> m_context = makeStepContext();
    quint64 m_changesAtStart = 0;
};

SyncService::SyncService(archive::ArchiveController &archive, SyncStateStore &store, const QString &deviceName,
                         const QString &workDir, Clock clock)
    : m_archive(archive)
    , m_store(store)
    , m_deviceName(deviceName)
    , m_workDir(workDir)
    , m_clock(std::move(clock))
{
}

QDateTime SyncService::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QFuture<SyncResult> SyncService::sync(std::shared_ptr<SyncBackend> backend, std::optional<ConflictResolution> resolution)
{
    try {
        return std::make_shared<Run>(*this, std::move(backend), resolution)->start();
    } catch (...) {
        return QtFuture::makeExceptionalFuture<SyncResult>(std::current_exception());
    }
}

} // namespace kelvara::sync

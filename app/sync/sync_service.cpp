#include "sync/sync_service.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include "app_thread_future.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_copy.h"
#include "data/archive/archive_database.h"
#include "files/file_operations.h"
#include "files/json_file.h"
#include "sync/file_digest.h"
#include "sync/sync_copies.h"
#include "sync/sync_state_store.h"

namespace kelvara::sync {

static_assert(supportedSchemaVersion == archive::ArchiveDatabase::schemaVersion);

const QString SyncService::invalidCopyMessage = QStringLiteral("La copia remota non è un database valido");

namespace {

const QString snapshotName = QStringLiteral("upload.db");
const QString downloadName = QStringLiteral("download.db");
const QString conflictName = QStringLiteral("conflict.db");
const QString checkName = QStringLiteral("check.db");

using copies::CheckedCopy;
using copies::checkCopy;
using copies::keepAsBackup;
using copies::keptLocally;
using copies::prepareWorkFile;
using copies::snapshotWithDigest;

} // namespace

// One run of the service: its steps in the order they happen. The run's data lives here, in the
// frame of the run's task; the service is reached only while the run's lifetime lasts, which the
// guard after each wait checks (step()), and which the backend checks before each of its steps.
class SyncService::Run
{
public:
    // What the user asked the run to do beyond a plain sync.
    struct Request
    {
        // The answer to a conflict, for the copy it showed.
        std::optional<ConflictChoice> choice{};
        // Keep this archive over that copy not complete, while it stays so.
        std::optional<IncompleteCopy> setAside{};
        // Take the copy described, found whole out of its place, in that state.
        std::optional<IncompleteCopy> takeDescribed{};
    };

    Run(SyncService &service, std::shared_ptr<SyncBackend> backend, Request request)
        : m_service(service)
        , m_serviceAlive(service.m_lifetime.guard())
        , m_number(++service.m_runsStarted)
        , m_guard(service.startRunLifetime(m_number))
        , m_workDir(service.m_workDir)
        , m_backend(std::move(backend))
        , m_choice(std::move(request.choice))
        , m_setAside(std::move(request.setAside))
        , m_takeDescribed(std::move(request.takeDescribed))
    {
    }

    ~Run()
    {
        finish();
        if (m_serviceAlive.alive())
            m_service.endRunLifetime(m_number);
    }

    Task<SyncResult> run()
    {
        // Until the file holds the last change of the state, nothing is downloaded over it.
        store().saveIfUnsaved();
        m_service.m_running = true;
        m_started = true;
        m_backend->guardSteps(m_guard);
        m_place = store().value().place();
        // Copies an export cut short by the end of the program left behind.
        archive::ArchiveController::removeLeftoverCopies(m_workDir);
        archive::ArchiveController::removeLeftoverCopies(m_service.backupFolder());

        std::exception_ptr failure;
        try {
            co_await takeSnapshot();
            m_localId = co_await step(archive().archiveId());
            std::optional<CopyNotReadyError> notReady;
            std::optional<RemoteArchiveInfo> remote;
            try {
                remote = co_await step(m_backend->readInfo());
            } catch (const CopyNotReadyError &e) {
                notReady = e;
            }
            SyncResult result;
            if (notReady)
                result = co_await notComplete(*notReady);
            else
                result = co_await decide(remote);
            m_service.m_incomplete.reset();
            finish();
            co_return result;
        } catch (const OwnerGone &) {
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        co_return co_await failed(failure);
    }

private:
    // The guard of every wait: the service gone or the run stopped, the run ends there, touching
    // nothing more.
    template<class T>
    Task<T> step(QFuture<T> future)
    {
        return guarded(std::move(future), m_guard);
    }
    template<class T>
    Task<T> step(Task<T> task)
    {
        return guarded(std::move(task), m_guard);
    }
    void guard() const { m_guard(); }

    SyncStateStore &store() const { return m_service.m_store; }
    archive::ArchiveController &archive() const { return m_service.m_archive; }
    QString snapshotPath() const { return QDir(m_workDir).filePath(snapshotName); }

    // The working files go, whatever happened; a snapshot kept as a backup stays. Nothing once
    // the service has gone: the next run clears them.
    void finish()
    {
        if (!m_started || !m_serviceAlive.alive())
            return;
        m_started = false;
        m_service.m_running = false;
        for (const QString &name : {snapshotName, downloadName, conflictName})
            removeDatabaseQuietly(QDir(m_workDir).filePath(name));
    }

    // Exports the archive as it is now into "upload.db" and reads its digest.
    Task<> takeSnapshot()
    {
        const QString file = prepareWorkFile(m_workDir, snapshotName);
        // Changes counted after this may be missing from the snapshot: they keep the state dirty.
        m_snapshotChanges = archive().changeCount();
        m_snapshot = co_await step(snapshotWithDigest(archive(), file));
    }

    // Whether the archive changed since the last sync: the dirty flag, or a snapshot that differs
    // from the one recorded then. A change the flag missed is shown as one from now on.
    bool localChanged()
    {
        const SyncState state = store().value();
        const bool changed = state.dirty || (state.archiveSha256 && *state.archiveSha256 != m_snapshot.sha256);
        if (changed && !state.dirty)
            store().markDirty();
        return changed;
    }

    // The destination's descriptor read: what the run does about it.
    Task<SyncResult> decide(std::optional<RemoteArchiveInfo> remote)
    {
        m_remote = remote;
        const SyncState state = store().value();
        bool localChanged = this->localChanged();
        if (!remote) {
            // A computer with nothing to upload never uploads: an empty destination where it has
            // synced before is a copy gone, which the user is told of.
            if (localChanged || !state.lastRevision || (m_setAside && m_setAside->kind == IncompleteCopyKind::copyGone))
                co_return co_await upload(std::nullopt);
            throw CopyNotReadyError(QStringLiteral("La destinazione non ha più la copia della revisione %1").arg(*state.lastRevision),
                                    IncompleteCopy{.kind = IncompleteCopyKind::copyGone});
        }
        // The user keeps this archive over the copy that does not match its descriptor.
        if (m_setAside && m_setAside->described && m_setAside->described->sameCopyAs(*remote)
            && (m_setAside->kind == IncompleteCopyKind::copyMismatch || m_setAside->kind == IncompleteCopyKind::copyDamaged)) {
            m_settingAside = true;
            co_return co_await upload(remote);
        }
        if (remote->schemaVersion > supportedSchemaVersion)
            co_return SyncResult{SyncOutcome::remoteTooNew, remote, std::nullopt, QString(), {}};

        const bool ours = remote->archiveId == m_localId;
        // The destination holds exactly this archive: nothing to move either way.
        if (ours && remote->sha256 == m_snapshot.sha256) {
            record(*remote, m_snapshot.sha256, m_snapshot.sha256, m_snapshotChanges);
            co_return SyncResult{SyncOutcome::upToDate, remote, std::nullopt, QString(), {}};
        }
        const bool known = state.lastRevision == remote->revision && state.lastArchiveId == remote->archiveId
                           && (!remote->sha256 || !state.lastSha256 || *remote->sha256 == *state.lastSha256);
        // The very copy this computer last synced or uploaded, met again after the bookkeeping
        // was forgotten (the same folder chosen again, the same account linked again).
        const bool metAgain = !known && ours && remote->sha256
                              && (remote->sha256 == state.lastSha256 || remote->sha256 == state.lastUploadSha256);
        if (metAgain) // the dirty flag of a changed destination does not hold for this one
            localChanged = state.archiveSha256 ? *state.archiveSha256 != m_snapshot.sha256 : state.dirty;
        // The copy a take of another computer's upload came after: this archive holds more than it.
        const bool superseded = !known && !metAgain && ours && remote->sha256 && remote->sha256 == state.supersededSha256;
        if (superseded)
            localChanged = true;
        const bool changed = !known && !metAgain && !superseded;
        m_localChanged = localChanged;

        if (!changed && !localChanged) {
            record(*remote, m_snapshot.sha256, remote->sha256.value_or(state.lastSha256.value_or(QString())),
                   m_snapshotChanges);
            co_return SyncResult{SyncOutcome::upToDate, remote, std::nullopt, QString(), {}};
        }
        if (!changed)
            co_return co_await finishingOwnUpload(upload(remote), *remote);
        // Another archive is never taken unasked by a computer that has synced its own.
        const bool otherArchive = !ours && state.lastSyncAt.has_value();
        if (m_choice && m_choice->shown.sameCopyAs(*remote)) {
            if (m_choice->resolution == ConflictResolution::keepLocal)
                co_return co_await finishingOwnUpload(keepRemoteCopyThenUpload(*remote), *remote);
            co_return co_await finishingOwnUpload(download(*remote), *remote);
        }
        if (!localChanged && !otherArchive)
            co_return co_await finishingOwnUpload(downloadUnlessSetAside(*remote), *remote);
        co_return co_await finishingOwnUpload(ask(*remote), *remote);
    }

    // The destination holds no complete copy. Nothing is taken from it or put over it, but where
    // it is this computer's own upload cut short (the copy it replaced put aside, or its copy in
    // place without a descriptor yet), and where the user keeps this archive over it.
    Task<SyncResult> notComplete(CopyNotReadyError e)
    {
        const IncompleteCopy &found = e.incomplete();
        const SyncState state = store().value();
        const bool changed = localChanged();
        m_localChanged = changed;
        const bool ownUploadCutShort = state.lastUploadSha256 && state.lastUploadSha256 != state.lastSha256;
        if (m_setAside && m_setAside->sameAs(found)) {
            m_settingAside = true;
            co_return co_await upload(found.described);
        }
        // The copy the descriptor describes, whole under another computer's temporary name for a
        // minute: that upload is over, and its copy goes into place.
        if (found.kind == IncompleteCopyKind::copyMissing && found.described && found.describedCopyAt
            && found.incoming.contains(*found.describedCopyAt) && !m_placedOnce) {
            const std::optional<IncompleteCopyReport> before = m_service.m_incomplete;
            if (before && before->copy.sameAs(found) && before->lasted(m_service.now())) {
                m_placedOnce = true;
                const bool placed = co_await step(m_backend->placeFound(*found.describedCopyAt, *found.described));
                if (placed) {
                    const std::optional<RemoteArchiveInfo> now = co_await step(m_backend->readInfo());
                    co_return co_await decide(now);
                }
            }
        }
        // The copy described is gone everywhere, and this archive is exactly that copy: it goes back
        // in place, as the next revision of the same content.
        if (found.kind == IncompleteCopyKind::copyMissing && found.described && found.described->sha256
            && !found.describedCopyAt && found.incoming.isEmpty() && found.described->archiveId == m_localId
            && *found.described->sha256 == m_snapshot.sha256)
            co_return co_await upload(found.described);
        // This computer took the copy of this very state and holds it still: it is in step with the
        // destination as it stands, and a change made since goes over the files left, kept aside
        // as at the user's word, since the change holds what it took.
        // After the program started again a take is known by the sync state alone: the copy it
        // came after is kept until a copy is recorded, and the upload taken is found by its digest.
        if (!holdsTakenCopy(found) && state.supersededSha256 && state.lastSha256 && !found.incoming.isEmpty()) {
            const bool stillThere = co_await step(copies::anyHasDigest(*m_backend, m_workDir, found.incoming, *state.lastSha256));
            if (stillThere) {
                IncompleteCopy taken = found;
                taken.wholeUpload = true;
                m_service.m_held = SyncService::HeldIncomplete{taken, *state.lastSha256, m_place};
            }
        }
        if (holdsTakenCopy(found)) {
            if (!changed)
                co_return inStepWithTaken();
            m_setAside = found;
            m_settingAside = true;
            m_overTaken = true;
            co_return co_await upload(found.described);
        }
        // The user takes the copy the descriptor describes, found whole out of its place, or another
        // computer's upload left unfinished.
        if (m_takeDescribed && m_takeDescribed->sameAs(found) && m_takeDescribed->takeFrom && m_takeDescribed->takeSha256) {
            const QString from = *m_takeDescribed->takeFrom;
            if (found.described && from == found.describedCopyAt) {
                const SyncResult downloaded = co_await download(*found.described, from);
                if (downloaded.outcome == SyncOutcome::downloaded && found.described->sha256)
                    holdTaken(*found.described->sha256);
                co_return downloaded;
            }
            if (found.incoming.contains(from))
                co_return co_await takeUnfinished(from, *m_takeDescribed->takeSha256);
        }
        // The copy described was put aside by this computer's own upload: the copy it last synced
        // (this archive holds it, and its changes on top), or one the user chose to replace with
        // this archive, which a local backup keeps.
        if (found.kind == IncompleteCopyKind::copyMissing && found.described && found.described->sha256
            && ownUploadCutShort && changed) {
            const RemoteArchiveInfo described = *found.described;
            const bool known = state.lastRevision == described.revision && state.lastArchiveId == described.archiveId
                               && described.sha256 == state.lastSha256;
            bool kept = known;
            if (!kept) {
                QFuture<bool> looking = runInPool([folder = m_service.backupFolder(), described] {
                    return keptLocally(folder, described);
                });
                kept = co_await step(looking);
            }
            if (kept)
                co_return co_await upload(described);
        }
        if (found.kind == IncompleteCopyKind::descriptorMissing && ownUploadCutShort
            && found.foundSha256 == state.lastUploadSha256)
            co_return co_await upload(std::nullopt);
        throw e;
    }

    // Whether this computer's last sync is the copy it took of the state `found`, and the
    // destination has stayed in that state.
    bool holdsTakenCopy(const IncompleteCopy &found) const
    {
        const std::optional<SyncService::HeldIncomplete> &held = m_service.m_held;
        return held && held->place == m_place && held->copy.sameAs(found)
               && store().value().lastSha256 == held->sha256;
    }

    // The copy taken of the state the user was shown, of digest `sha256`, is this computer's last
    // sync now.
    void holdTaken(const QString &sha256)
    {
        if (store().value().place() == m_place)
            m_service.m_held = SyncService::HeldIncomplete{*m_takeDescribed, sha256, m_place};
    }

    // Nothing to move either way while the destination holds what this computer took.
    SyncResult inStepWithTaken()
    {
        if (store().value().place() == m_place)
            store().update(store().value().copyWith({.lastSyncAt = m_service.now()}));
        return SyncResult{SyncOutcome::upToDate, std::nullopt, std::nullopt, QString(), {}};
    }

    // A computer whose last sync was its own upload, unchanged since, meets a copy that replaced
    // that upload without holding it: the same revision written again over it, or a later one
    // where the destination keeps that upload set aside (a user kept another archive over it as
    // not complete). It is asked, as for another archive; any other copy is downloaded.
    Task<SyncResult> downloadUnlessSetAside(RemoteArchiveInfo remote)
    {
        const SyncState state = store().value();
        const bool ownUploadLast = state.lastUploadSha256 && state.lastUploadSha256 == state.lastSha256
                                   && state.lastRevision && state.lastArchiveId == remote.archiveId;
        bool replaced = false;
        if (ownUploadLast && remote.revision == *state.lastRevision)
            replaced = remote.sha256.has_value() && remote.sha256 != state.lastSha256;
        else if (ownUploadLast && remote.revision > *state.lastRevision)
            replaced = co_await step(m_backend->holdsSetAside(RemoteArchiveInfo(
                *state.lastArchiveId, *state.lastRevision, 0, QDateTime(), QString(), std::nullopt, state.lastSha256)));
        if (!replaced)
            co_return co_await download(remote);
        qInfo("This computer's upload was set aside in the folder: asking which archive to keep");
        m_localChanged = false;
        co_return co_await ask(remote);
    }

    // A copy that does not match its descriptor but is this computer's last upload, whose end was
    // never recorded, is that upload cut short between the copy and its descriptor (the program
    // ended): it is finished over the copy described, which the upload had already put aside.
    // Any other copy not ready waits for a later run.
    Task<SyncResult> finishingOwnUpload(Task<SyncResult> attempt, RemoteArchiveInfo remote)
    {
        std::optional<CopyNotReadyError> notReady;
        try {
            co_return co_await attempt;
        } catch (const CopyNotReadyError &e) {
            notReady = e;
        }
        const SyncState state = store().value();
        const IncompleteCopy &found = notReady->incomplete();
        // An outdated descriptor beside this computer's own last upload, or beside the copy the
        // user's answer was about: that copy gets its descriptor.
        const bool wholeBesideIt =
            found.kind == IncompleteCopyKind::descriptorOutdated || found.kind == IncompleteCopyKind::copyMismatch;
        if (wholeBesideIt && found.foundSha256 && !m_describedOnce) {
            // Of the descriptor's own archive: this computer's upload of it, by a revision the
            // descriptor has not reached (a newer descriptor may come ahead of its copy), or the
            // copy a question showed as such.
            const bool ownUpload = state.lastUploadSha256 == found.foundSha256 && state.lastSha256 == found.foundSha256
                                   && state.lastArchiveId == remote.archiveId && state.lastRevision
                                   && remote.revision < *state.lastRevision;
            const bool answered = m_choice && m_choice->shown.sha256 == found.foundSha256
                                  && m_choice->shown.archiveId == remote.archiveId;
            if (ownUpload || answered)
                co_return co_await describeThenGoOn(remote, found);
        }
        // An upload whose end was recorded is one the folder has moved on from (a cloud client
        // brings the next descriptor ahead of its copy).
        const bool cutShort = state.lastUploadSha256 && state.lastUploadSha256 != state.lastSha256;
        if (cutShort && notReady->foundSha256() == state.lastUploadSha256)
            co_return co_await upload(remote);
        throw *notReady;
    }

    // Writes the descriptor of the whole copy found beside the outdated descriptor `outdated`, then
    // goes on as with any copy: this computer's own upload is then simply in place, and an answer
    // about that copy holds for it.
    Task<SyncResult> describeThenGoOn(RemoteArchiveInfo outdated, IncompleteCopy found)
    {
        m_describedOnce = true;
        const SyncState state = store().value();
        RemoteArchiveInfo copy(outdated.archiveId, outdated.revision, outdated.schemaVersion, QDateTime(), QString(),
                               found.foundSize, found.foundSha256);
        SnapshotUpload snapshot = snapshotUpload();
        // The revision this computer recorded for that copy, where it is the one it last synced;
        // and who saved it and when, where this computer did.
        if (state.lastSha256 == found.foundSha256 && state.lastArchiveId == outdated.archiveId)
            snapshot.knownRevision = state.lastRevision;
        if (state.lastUploadSha256 == found.foundSha256) {
            copy.device = m_service.m_deviceName;
            copy.deviceId = state.deviceId;
            if (state.lastSha256 == found.foundSha256)
                copy.updatedAt = state.lastSavedAt.value_or(QDateTime());
        }
        std::optional<RevisionConflict> movedOn;
        RemoteArchiveInfo described;
        try {
            described = co_await step(m_backend->describeCopy(copy, outdated, snapshot));
        } catch (const RevisionConflict &conflict) {
            movedOn = conflict;
        }
        // Another computer's copy came in place meanwhile: that one is met now.
        if (movedOn)
            co_return co_await decide(movedOn->remote());
        if (m_choice && m_choice->shown.sha256 == found.foundSha256)
            m_choice->shown = described;
        co_return co_await decide(described);
    }

    // This run's snapshot as the destination gets it.
    SnapshotUpload snapshotUpload() const
    {
        const SyncState state = store().value();
        SnapshotUpload snapshot{snapshotPath(),          m_localId,      m_snapshot.size,        m_snapshot.sha256,
                                m_service.m_deviceName, state.deviceId, state.lastUploadSha256,
                                m_settingAside ? m_setAside : std::nullopt, std::nullopt, state.lastRevision, m_keptOver};
        snapshot.holdsSetAside = m_settingAside && m_overTaken;
        return snapshot;
    }

    Task<SyncResult> upload(std::optional<RemoteArchiveInfo> base)
    {
        const SyncState state = store().value();
        const SnapshotUpload snapshot = snapshotUpload();
        // Noted before the copy leaves: should the run end before its result is recorded, the
        // copy met later is known as this computer's own.
        if (state.lastUploadSha256 != m_snapshot.sha256)
            store().update(state.copyWith({.lastUploadSha256 = m_snapshot.sha256}));
        std::optional<RevisionConflict> refused;
        RemoteArchiveInfo uploaded;
        try {
            uploaded = co_await step(m_backend->upload(snapshot, base));
        } catch (const RevisionConflict &conflict) {
            refused = conflict;
        }
        if (refused)
            co_return co_await ask(refused->remote());
        record(uploaded, m_snapshot.sha256, m_snapshot.sha256, m_snapshotChanges, uploaded.updatedAt);
        SyncResult result{SyncOutcome::uploaded, uploaded, std::nullopt, m_backupPath, {}};
        if (m_settingAside) {
            result.setAside = m_backend->lastSetAside();
            result.unfinishedSetAside = m_overTaken;
        }
        co_return result;
    }

    // Fetches the destination's copy (or its file `from`, where the copy was found out of its
    // place) into the working file `name` and checks it. A copy gone while it was fetched was
    // taken by another computer's run at the same moment: the descriptor has moved on, or, where it
    // has not yet, the next fetch finds the other run's copy (a copy not complete, another computer
    // syncing).
    Task<CheckedCopy> fetch(RemoteArchiveInfo remote, QString name, std::optional<QString> from = std::nullopt)
    {
        const QString file = prepareWorkFile(m_workDir, name);
        Settled<void> fetched = co_await settled(fetchInto(file, from));
        guard();
        // A file out of its place gone while fetched: another computer's run took it meanwhile.
        if (isFileError(fetched.failure) && from)
            throw goneMeanwhile(remote);
        if (isFileError(fetched.failure)) {
            const std::optional<RemoteArchiveInfo> now = co_await step(m_backend->readInfo());
            if (!now || !now->sameCopyAs(remote))
                throw CopyNotReadyError(QStringLiteral("La copia della revisione %1 è stata sostituita mentre si scaricava").arg(remote.revision),
                                        IncompleteCopy{.kind = IncompleteCopyKind::copyMismatch, .described = remote, .raceLost = true});
            fetched = co_await settled(fetchInto(prepareWorkFile(m_workDir, name), from));
            guard();
        }
        if (fetched.failure)
            std::rethrow_exception(fetched.failure);
        QFuture<CheckedCopy> checking = runInPool([file, remote] { return checkCopy(file, remote); });
        co_return co_await step(checking);
    }

    static CopyNotReadyError goneMeanwhile(const std::optional<RemoteArchiveInfo> &described)
    {
        return CopyNotReadyError(QStringLiteral("Il file da prendere non c'è più: un altro computer lo ha spostato"),
                                 IncompleteCopy{.kind = IncompleteCopyKind::copyMismatch, .described = described, .raceLost = true});
    }

    Task<> fetchInto(QString file, std::optional<QString> from)
    {
        if (from)
            co_await m_backend->downloadFound(*from, file);
        else
            co_await m_backend->download(file);
    }

    static bool isFileError(std::exception_ptr failure)
    {
        if (!failure)
            return false;
        try {
            std::rethrow_exception(failure);
        } catch (const FileError &) {
            return true;
        } catch (...) {
            return false;
        }
    }

    Task<SyncResult> download(RemoteArchiveInfo remote, std::optional<QString> from = std::nullopt)
    {
        const CheckedCopy copy = co_await fetch(remote, downloadName, from);
        const bool replaced = co_await replaceArchive(copy.path);
        // The archive changed after the run looked: both sides have.
        if (!replaced)
            co_return co_await ask(remote);
        // The installed copy, as this archive now is, is what the next run compares with.
        const quint64 changes = archive().changeCount();
        const FileDigest installed = co_await step(snapshotWithDigest(archive(), prepareWorkFile(m_workDir, snapshotName)));
        // The sync goes elsewhere now: for that place the archive has changed.
        if (store().value().place() != m_place)
            store().markDirty();
        // This computer's last sync was its upload, which another's word replaced on the way to this
        // copy: said so with the download.
        const SyncState before = store().value();
        const bool keptOver = before.lastUploadSha256 && remote.cameAfterKeepOver(*before.lastUploadSha256)
                              && before.lastSha256 == before.lastUploadSha256;
        record(remote, installed.sha256, copy.digest.sha256, changes, remote.updatedAt);
        SyncResult result{SyncOutcome::downloaded, remote, std::nullopt, m_backupPath, {}};
        result.keptOver = keptOver;
        co_return result;
    }

    // Replaces the archive with the file, at the head of the archive's write queue: refused when
    // the archive changed since its snapshot, else that snapshot is kept in the local backups first.
    Task<bool> replaceArchive(QString file)
    {
        QFuture<bool> replacing = archive().replaceWith(file, [this, alive = m_guard] {
            if (!alive.alive() || archive().changeCount() != m_snapshotChanges)
                return QtFuture::makeReadyFuture(false);
            try {
                m_backupPath = keepAsBackup(snapshotPath(), m_service.backupFolder(),
                                            store().value().lastRevision.value_or(0), m_service.now());
            } catch (...) {
                return QtFuture::makeExceptionalFuture<bool>(std::current_exception());
            }
            return QtFuture::makeReadyFuture(true);
        });
        co_return co_await step(replacing);
    }

    // The user keeps this computer's archive: the copy it replaces goes to the local backups
    // first, whatever the destination keeps of it, and the new copy says which it replaced.
    Task<SyncResult> keepRemoteCopyThenUpload(RemoteArchiveInfo remote)
    {
        const CheckedCopy copy = co_await fetch(remote, conflictName);
        m_backupPath = keepAsBackup(copy.path, m_service.backupFolder(), remote.revision, m_service.now());
        m_keptOver = copy.digest.sha256;
        co_return co_await upload(remote);
    }

    // Another computer's upload left unfinished, the temporary copy `name` of digest `sha256`,
    // replaces the archive (kept in the local backups first). No descriptor describes it: this
    // computer holds exactly that copy, its last sync without a revision, and the copy it synced
    // before is older than it. A file gone or replaced before it was read was taken by another
    // computer's run meanwhile.
    Task<SyncResult> takeUnfinished(QString name, QString sha256)
    {
        const QString file = prepareWorkFile(m_workDir, downloadName);
        const Settled<void> fetched = co_await settled(m_backend->downloadFound(name, file));
        guard();
        if (isFileError(fetched.failure))
            throw goneMeanwhile(std::nullopt);
        if (fetched.failure)
            std::rethrow_exception(fetched.failure);
        QFuture<bool> checking = runInPool([file, sha256] {
            if (digestOfFile(file).sha256 != sha256)
                return false;
            const archive::ArchiveCopyInfo content = archive::inspectArchiveCopy(file);
            if (!content.intact || content.userVersion < 1 || content.userVersion > archive::ArchiveDatabase::schemaVersion)
                throw SyncFormatError(SyncService::invalidCopyMessage);
            return true;
        });
        const bool same = co_await step(checking);
        if (!same)
            throw goneMeanwhile(std::nullopt);
        const bool replaced = co_await replaceArchive(file);
        if (!replaced)
            throw CopyNotReadyError(QStringLiteral("L'archivio è cambiato mentre si prendeva la copia"));
        const quint64 changes = archive().changeCount();
        const FileDigest installed = co_await step(snapshotWithDigest(archive(), prepareWorkFile(m_workDir, snapshotName)));
        // Held here now: a take never offers it again.
        m_service.m_taken.append(sha256);
        const SyncState state = store().value();
        if (state.place() != m_place) {
            store().markDirty();
        } else {
            SyncStateChange change{.dirty = archive().changeCount() != changes,
                                   .lastSyncAt = m_service.now(),
                                   .lastSha256 = sha256,
                                   .archiveSha256 = installed.sha256};
            if (state.lastSha256 && *state.lastSha256 != sha256)
                change.supersededSha256 = state.lastSha256;
            store().update(state.copyWith(change));
            holdTaken(sha256);
        }
        SyncResult result{SyncOutcome::downloaded, std::nullopt, std::nullopt, m_backupPath, {}};
        result.takenFrom = name;
        co_return result;
    }

    // Both sides changed: counts what each holds, in the archive's snapshot and in the copy
    // fetched for it, for the question to the user.
    Task<SyncResult> ask(RemoteArchiveInfo remote)
    {
        // A snapshot older than the last change would count too little.
        const bool changedSince = archive().changeCount() != m_snapshotChanges;
        m_localChanged = m_localChanged || changedSince;
        if (changedSince)
            co_await takeSnapshot();
        const CheckedCopy copy = co_await fetch(remote, conflictName);
        QFuture<archive::ArchiveCopyInfo> counting = runInPool([file = snapshotPath()] { return archive::inspectArchiveCopy(file); });
        const archive::ArchiveCopyInfo local = co_await step(counting);
        const SyncState state = store().value();
        SyncConflict conflict;
        conflict.local = {local.lots, local.pieces, QFileInfo(archive().path()).lastModified()};
        conflict.remote = {copy.content.lots, copy.content.pieces, remote.updatedAt};
        conflict.firstMeeting = !state.lastRevision.has_value();
        conflict.otherArchive = remote.archiveId != m_localId;
        conflict.localChanged = m_localChanged;
        co_return SyncResult{SyncOutcome::conflict, remote, conflict, QString(), {}};
    }

    // The destination's copy `remote` is what this archive is equal to as of `changes`:
    // `localSha256` is the archive's snapshot then, `copySha256` the copy's own digest, `savedAt`
    // when it was saved. A change counted since keeps the state dirty.
    void record(const RemoteArchiveInfo &remote, const QString &localSha256, const QString &copySha256, quint64 changes,
                const QDateTime &savedAt = QDateTime())
    {
        // The destination was changed while the run went on: its copy is not the new one's.
        if (store().value().place() != m_place)
            return;
        const bool changedSince = archive().changeCount() != changes;
        SyncStateChange change{.lastRevision = remote.revision,
                               .lastArchiveId = remote.archiveId,
                               .dirty = changedSince,
                               .lastSyncAt = m_service.now(),
                               .archiveSha256 = localSha256};
        if (!copySha256.isEmpty())
            change.lastSha256 = copySha256;
        if (savedAt.isValid())
            change.lastSavedAt = savedAt;
        SyncState next = store().value().copyWith(change);
        // A copy with its descriptor recorded: no take stands between it and this archive any more.
        next.supersededSha256.reset();
        store().update(next);
        m_service.m_held.reset();
    }

    // The run failed: a copy found not complete is noted, with what this archive and the copy hold,
    // for the question that may get past it; the failure goes on to the caller.
    Task<SyncResult> failed(std::exception_ptr failure)
    {
        std::optional<IncompleteCopy> incomplete;
        try {
            std::rethrow_exception(failure);
        } catch (const CopyNotReadyError &e) {
            incomplete = e.incomplete();
        } catch (const SyncFormatError &) {
            incomplete = IncompleteCopy{.kind = IncompleteCopyKind::copyDamaged, .described = m_remote};
        } catch (...) {
        }
        if (!incomplete) {
            finish();
            std::rethrow_exception(failure);
        }
        const IncompleteCopy noted = co_await noteIncomplete(*incomplete);
        finish();
        // Said as counted: what the copy holds, and whether its descriptor is only outdated.
        try {
            std::rethrow_exception(failure);
        } catch (const CopyNotReadyError &e) {
            throw CopyNotReadyError(QString::fromUtf8(e.what()), noted);
        }
    }

    // Counts what the copy not complete holds (once per state of the destination) and what this
    // archive holds, and notes them in the service; gives the copy as counted.
    Task<IncompleteCopy> noteIncomplete(IncompleteCopy incomplete)
    {
        // The damaged copy is known by its digest: only that one may be put aside.
        const QString downloaded = QDir(m_workDir).filePath(downloadName);
        if (incomplete.kind == IncompleteCopyKind::copyDamaged && QFileInfo(downloaded).isFile()) {
            try {
                const FileDigest damaged = digestOfFile(downloaded);
                incomplete.foundSha256 = damaged.sha256;
                incomplete.foundSize = damaged.size;
            } catch (const std::exception &e) {
                qWarning("The damaged copy cannot be read: %s", e.what());
            }
        }
        const std::optional<IncompleteCopyReport> before = m_service.m_incomplete;
        // A copy found whole beside an outdated descriptor stays known as such.
        if (before && before->copy.kind == IncompleteCopyKind::descriptorOutdated
            && incomplete.kind == IncompleteCopyKind::copyMismatch) {
            IncompleteCopy outdated = incomplete;
            outdated.kind = IncompleteCopyKind::descriptorOutdated;
            if (before->copy.sameAs(outdated))
                incomplete.kind = IncompleteCopyKind::descriptorOutdated;
        }
        if (before && before->copy.sameAs(incomplete) && !incomplete.foundLots) {
            incomplete.foundLots = before->copy.foundLots;
            incomplete.foundPieces = before->copy.foundPieces;
            incomplete.takeFrom = before->copy.takeFrom;
            incomplete.takeSha256 = before->copy.takeSha256;
            incomplete.wholeUpload = before->copy.wholeUpload;
        }
        if (!incomplete.foundLots) {
            try {
                QStringList held = m_service.m_taken;
                if (const std::optional<QString> last = store().value().lastSha256)
                    held.append(*last);
                // The copy a take came after: older than what this archive holds.
                if (const std::optional<QString> superseded = store().value().supersededSha256)
                    held.append(*superseded);
                incomplete = co_await step(copies::countIncomplete(*m_backend, m_workDir, incomplete, held));
            } catch (const OwnerGone &) {
                throw;
            } catch (const std::exception &e) {
                qWarning("The copy not complete cannot be counted: %s", e.what());
            }
        }
        std::optional<ArchiveSummary> local;
        try {
            QFuture<ArchiveSummary> counting = runInPool([snapshot = snapshotPath(), archivePath = archive().path()] {
                const archive::ArchiveCopyInfo counted = archive::inspectArchiveCopy(snapshot);
                // The last change, as a conflict shows it beside the counts.
                return ArchiveSummary{counted.lots, counted.pieces, QFileInfo(archivePath).lastModified()};
            });
            local = co_await step(counting);
        } catch (const OwnerGone &) {
            throw;
        } catch (const std::exception &) {
            // No snapshot to count.
        }
        const SyncState state = store().value();
        const bool behind = incomplete.described && state.lastArchiveId == incomplete.described->archiveId
                            && (!state.lastRevision || incomplete.described->revision > *state.lastRevision);
        m_service.noteIncomplete(incomplete, local, m_localChanged, behind);
        co_return incomplete;
    }

    SyncService &m_service;
    LifetimeGuard m_serviceAlive;
    // The run's number among those the service started.
    quint64 m_number;
    LifetimeGuard m_guard;
    QString m_workDir;
    std::shared_ptr<SyncBackend> m_backend;
    std::optional<ConflictChoice> m_choice;
    std::optional<IncompleteCopy> m_setAside;
    // This run puts the incomplete copy aside.
    bool m_settingAside = false;
    // Unasked, over the copy not complete this computer took.
    bool m_overTaken = false;
    std::optional<IncompleteCopy> m_takeDescribed;
    // This run has written a descriptor for a copy beside an outdated one: once is enough.
    bool m_describedOnce = false;
    // This run has put a described copy found under another computer's temporary name in place.
    bool m_placedOnce = false;
    // The copy this run's upload replaces at the user's word.
    std::optional<QString> m_keptOver;
    // The destination's descriptor as readInfo gave it.
    std::optional<RemoteArchiveInfo> m_remote;
    bool m_started = false;
    // Where the sync went when the run started.
    SyncPlace m_place;
    QString m_localId;
    FileDigest m_snapshot;
    quint64 m_snapshotChanges = 0;
    // Whether this computer's archive has changes the destination does not hold.
    bool m_localChanged = true;
    QString m_backupPath;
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

SyncService::~SyncService() = default;

QDateTime SyncService::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QString SyncService::backupFolder() const
{
    return QDir(m_workDir).filePath(QStringLiteral("backup"));
}

Task<SyncResult> SyncService::sync(std::shared_ptr<SyncBackend> backend, std::optional<ConflictChoice> choice)
{
    Run run(*this, std::move(backend), {.choice = std::move(choice)});
    co_return co_await run.run();
}

Task<SyncResult> SyncService::keepArchiveOverIncompleteCopy(std::shared_ptr<SyncBackend> backend, IncompleteCopy shown)
{
    Run run(*this, std::move(backend), {.setAside = std::move(shown)});
    co_return co_await run.run();
}

Task<SyncResult> SyncService::takeDescribedCopy(std::shared_ptr<SyncBackend> backend, IncompleteCopy shown)
{
    Run run(*this, std::move(backend), {.takeDescribed = std::move(shown)});
    co_return co_await run.run();
}

void SyncService::noteIncomplete(const IncompleteCopy &copy, const std::optional<ArchiveSummary> &local,
                                 bool localChanged, bool behind)
{
    if (m_incomplete && m_incomplete->copy.sameAs(copy)) {
        ++m_incomplete->runs;
        m_incomplete->copy = copy;
        m_incomplete->local = local;
        m_incomplete->localChanged = localChanged;
        m_incomplete->behind = behind;
        return;
    }
    m_incomplete = IncompleteCopyReport{copy, local, 1, now(), false, localChanged, behind};
}

bool SyncService::incompleteCopyStays() const
{
    return m_incomplete && m_incomplete->stays(now());
}

void SyncService::noteIncompleteCopyTold()
{
    if (m_incomplete)
        m_incomplete->told = true;
}

bool SyncService::stopRun()
{
    for (const auto &run : m_runs)
        run.second->end();
    return !m_runs.empty();
}

LifetimeGuard SyncService::startRunLifetime(quint64 run)
{
    auto &lifetime = m_runs[run];
    lifetime = std::make_unique<Lifetime>("La sincronizzazione è stata fermata");
    return lifetime->guard();
}

void SyncService::endRunLifetime(quint64 run)
{
    m_runs.erase(run);
}

Task<> SyncService::checkForLocalChanges()
{
    const SyncState state = m_store.value();
    if (m_running || state.dirty || !state.archiveSha256)
        co_return;
    const quint64 runs = m_runsStarted;
    const QString expected = *state.archiveSha256;
    const LifetimeGuard alive = m_lifetime.guard();
    QString file;
    try {
        file = prepareWorkFile(m_workDir, checkName);
        const FileDigest now = co_await guarded(snapshotWithDigest(m_archive, file), alive);
        const bool overtaken = m_running || m_runsStarted != runs || m_store.value().archiveSha256 != expected;
        if (!overtaken && now.sha256 != expected)
            m_store.markDirty();
    } catch (const OwnerGone &) {
        co_return; // the next start clears the file
    } catch (const std::exception &e) {
        qWarning("The archive cannot be compared with its last sync: %s", e.what());
    }
    if (!file.isEmpty())
        removeDatabaseQuietly(file);
}

} // namespace kelvara::sync

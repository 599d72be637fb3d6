#include "sync/sync_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QtDebug>

#include "app_thread_future.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_copy.h"
#include "data/archive/archive_database.h"
#include "files/file_operations.h"
#include "files/json_file.h"
#include "sync/file_digest.h"
#include "sync/folder_sync_backend.h"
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

// One sync(). Its steps run in a context that is a child of the service's lifetime object: when
// the service goes, the steps still to come go with it, and the run's future ends cancelled.
class SyncService::Run : public std::enable_shared_from_this<Run>
{
public:
    // `setAside`: the user keeps this archive over that copy not complete, while it stays so.
    // `takeDescribed`: the user takes the copy described, found whole out of its place, in that
    // state.
    Run(SyncService &service, std::shared_ptr<SyncBackend> backend, std::optional<ConflictChoice> choice,
        std::optional<IncompleteCopy> setAside = std::nullopt, std::optional<IncompleteCopy> takeDescribed = std::nullopt)
        : m_serviceAt(&service)
        , m_context(new QObject(service.m_lifetime.get()))
        , m_backend(std::move(backend))
        , m_choice(std::move(choice))
        , m_setAside(std::move(setAside))
        , m_takeDescribed(std::move(takeDescribed))
    {
    }

    ~Run()
    {
        finish();
        if (m_context)
            m_context->deleteLater();
    }

    QFuture<SyncResult> start()
    {
        // Until the file holds the last change of the state, nothing is downloaded over it.
        store().saveIfUnsaved();
        ++service().m_runsStarted;
        service().m_running = true;
        m_started = true;
        m_place = store().value().place();
        // Copies an export cut short by the end of the program left behind.
        archive::ArchiveController::removeLeftoverCopies(service().m_workDir);
        archive::ArchiveController::removeLeftoverCopies(service().backupFolder());
        auto self = shared_from_this();
        return takeSnapshot()
            .then(context(), [self] { return self->archive().archiveId(); })
            .unwrap()
            .then(context(),
                  [self](const QString &archiveId) {
                      self->m_localId = archiveId;
                      return self->m_backend->readInfo();
                  })
            .unwrap()
            .then(context(),
                  [self](QFuture<std::optional<RemoteArchiveInfo>> read) {
                      // Failures are handed on as failed futures: one thrown here would not reach
                      // the caller.
                      try {
                          const std::optional<RemoteArchiveInfo> remote = read.result();
                          return self->decide(remote);
                      } catch (const CopyNotReadyError &e) {
                          return self->notComplete(e);
                      } catch (...) {
                          return QtFuture::makeExceptionalFuture<SyncResult>(std::current_exception());
                      }
                  })
            .unwrap()
            .then(context(), [self](QFuture<SyncResult> done) { return self->end(done); })
            .unwrap();
    }

    // The working files go, whatever happened; a snapshot kept as a backup stays. Nothing once
    // the service has gone: the next run clears them.
    void finish()
    {
        if (!m_started || !alive())
            return;
        m_started = false;
        service().m_running = false;
        for (const QString &name : {snapshotName, downloadName, conflictName})
            removeDatabaseQuietly(QDir(service().m_workDir).filePath(name));
    }

private:
    // Whether the service still lives. Every step runs in context(), so no step runs once it has
    // gone; what others call back (the archive's guard) asks first.
    bool alive() const { return !m_context.isNull(); }
    QObject *context() const { return m_context.data(); }
    SyncService &service() const
    {
        Q_ASSERT(alive());
        return *m_serviceAt;
    }
    SyncStateStore &store() const { return service().m_store; }
    archive::ArchiveController &archive() const { return service().m_archive; }

    // Exports the archive as it is now into "upload.db" and reads its digest.
    QFuture<void> takeSnapshot()
    {
        const QString file = prepareWorkFile(service().m_workDir, snapshotName);
        // Changes counted after this may be missing from the snapshot: they keep the state dirty.
        m_snapshotChanges = archive().changeCount();
        auto self = shared_from_this();
        return snapshotWithDigest(archive(), file, context()).then(context(), [self](const FileDigest &digest) {
            self->m_snapshot = digest;
        });
    }

    QString snapshotPath() const { return QDir(service().m_workDir).filePath(snapshotName); }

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

    // Whether the copy not complete is of this computer's archive and past the revision it last
    // synced: what it holds is newer than this archive, which has nothing of its own on top
    // unless it changed.
    bool isBehind(const IncompleteCopy &copy) const
    {
        const SyncState state = store().value();
        return copy.described && state.lastArchiveId == copy.described->archiveId
               && (!state.lastRevision || copy.described->revision > *state.lastRevision);
    }

    // The run's end: the working files go; a copy found not complete is noted, with what this
    // archive holds, for the question that may get past it.
    QFuture<SyncResult> end(QFuture<SyncResult> done)
    {
        std::optional<IncompleteCopy> incomplete;
        std::exception_ptr failure;
        try {
            const SyncResult result = done.result();
            service().m_incomplete.reset();
            finish();
            return ready(result);
        } catch (const CopyNotReadyError &e) {
            incomplete = e.incomplete();
            failure = std::current_exception();
        } catch (const SyncFormatError &) {
            incomplete = IncompleteCopy{.kind = IncompleteCopyKind::copyDamaged, .described = m_remote};
            failure = std::current_exception();
        } catch (...) {
            finish();
            return QtFuture::makeExceptionalFuture<SyncResult>(std::current_exception());
        }
        // The damaged copy is known by its digest: only that one may be put aside.
        const QString downloaded = QDir(service().m_workDir).filePath(downloadName);
        if (incomplete->kind == IncompleteCopyKind::copyDamaged && QFileInfo(downloaded).isFile()) {
            try {
                const FileDigest damaged = digestOfFile(downloaded);
                incomplete->foundSha256 = damaged.sha256;
                incomplete->foundSize = damaged.size;
            } catch (const std::exception &e) {
                qWarning("The damaged copy cannot be read: %s", e.what());
            }
        }
        // What would be set aside, for the question: counted once per state of the destination.
        const std::optional<IncompleteCopyReport> &before = service().m_incomplete;
        // A copy found whole beside an outdated descriptor stays known as such.
        if (before && before->copy.kind == IncompleteCopyKind::descriptorOutdated
            && incomplete->kind == IncompleteCopyKind::copyMismatch) {
            IncompleteCopy outdated = *incomplete;
            outdated.kind = IncompleteCopyKind::descriptorOutdated;
            if (before->copy.sameAs(outdated))
                incomplete->kind = IncompleteCopyKind::descriptorOutdated;
        }
        if (before && before->copy.sameAs(*incomplete) && !incomplete->foundLots) {
            incomplete->foundLots = before->copy.foundLots;
            incomplete->foundPieces = before->copy.foundPieces;
        }
        // The files that may hold it: the described copy found out of its place, the copy in
        // place (where the run did not read it as an archive), other uploads' temporary copies.
        QList<Found> files;
        if (!incomplete->foundLots) {
            if (incomplete->describedCopyAt && incomplete->described && incomplete->described->sha256)
                files.append({*incomplete->describedCopyAt, *incomplete->described->sha256});
            const bool copyInPlace = incomplete->kind == IncompleteCopyKind::copyMismatch
                                     || incomplete->kind == IncompleteCopyKind::descriptorMissing
                                     || incomplete->kind == IncompleteCopyKind::descriptorUnreadable;
            if (incomplete->foundSha256 && copyInPlace)
                files.append({QString(), *incomplete->foundSha256});
            for (const QString &name : std::as_const(incomplete->incoming))
                files.append({name, std::nullopt});
        }
        auto self = shared_from_this();
        return countFound(files, *incomplete)
            .then(context(),
                  [self, snapshot = snapshotPath(), archivePath = archive().path()](const IncompleteCopy &counted) {
                      return runInPool([snapshot, archivePath, counted] {
                          std::pair<std::optional<ArchiveSummary>, IncompleteCopy> sides{std::nullopt, counted};
                          try {
                              const archive::ArchiveCopyInfo local = archive::inspectArchiveCopy(snapshot);
                              // The last change, as a conflict shows it beside the counts.
                              sides.first = ArchiveSummary{local.lots, local.pieces, QFileInfo(archivePath).lastModified()};
                          } catch (const std::exception &) {
                              // No snapshot to count.
                          }
                          return sides;
                      });
                  })
            .unwrap()
            .then(context(), [self, incomplete, failure](QFuture<std::pair<std::optional<ArchiveSummary>, IncompleteCopy>> done) -> SyncResult {
                IncompleteCopy noted = *incomplete;
                std::optional<ArchiveSummary> local;
                try {
                    std::tie(local, noted) = done.result();
                } catch (const std::exception &e) {
                    qWarning("The copy not complete cannot be counted: %s", e.what());
                }
                self->service().noteIncomplete(noted, local, self->m_localChanged, self->isBehind(noted));
                self->finish();
                // Said as counted: what the copy holds, and whether its descriptor is only outdated.
                try {
                    std::rethrow_exception(failure);
                } catch (const CopyNotReadyError &e) {
                    throw CopyNotReadyError(QString::fromUtf8(e.what()), noted);
                }
            });
    }

    // A file of the destination that may hold what a copy not complete holds: its name (empty:
    // the copy in place) and, where known, the digest it must have.
    struct Found
    {
        QString name;
        std::optional<QString> sha256;
    };

    // Fetches the files one after the other and counts what they hold, keeping the largest that
    // opens as an archive; a file that cannot be fetched or read counts nothing.
    QFuture<IncompleteCopy> countFound(QList<Found> files, IncompleteCopy copy)
    {
        if (files.isEmpty())
            return QtFuture::makeReadyFuture(copy);
        const Found file = files.takeFirst();
        QFuture<void> fetching;
        QString fetched;
        try {
            fetched = prepareWorkFile(service().m_workDir, conflictName);
            fetching = file.name.isEmpty() ? m_backend->download(fetched) : m_backend->downloadFound(file.name, fetched);
        } catch (const std::exception &e) {
            qWarning("A copy not complete cannot be fetched to count it: %s", e.what());
            return countFound(files, copy);
        }
        auto self = shared_from_this();
        return fetching
            .then(context(),
                  [fetched, file](QFuture<void> fetch) {
                      const bool arrived = !fetch.isCanceled() && QFileInfo(fetched).isFile();
                      return runInPool([fetched, file, arrived]() -> std::optional<archive::ArchiveCopyInfo> {
                          if (!arrived || (file.sha256 && digestOfFile(fetched).sha256 != *file.sha256))
                              return std::nullopt;
                          try {
                              const archive::ArchiveCopyInfo found = archive::inspectArchiveCopy(fetched);
                              if (found.intact && found.userVersion >= 1)
                                  return found;
                          } catch (const std::exception &) {
                              // No archive: nothing of it to count.
                          }
                          return std::nullopt;
                      });
                  })
            .unwrap()
            .then(context(),
                  [self, files, copy, file](QFuture<std::optional<archive::ArchiveCopyInfo>> counted) mutable {
                      std::optional<archive::ArchiveCopyInfo> found;
                      try {
                          found = counted.result();
                      } catch (const std::exception &e) {
                          qWarning("A copy not complete cannot be counted: %s", e.what());
                      }
                      if (found && (!copy.foundLots || found->lots > *copy.foundLots)) {
                          copy.foundLots = found->lots;
                          copy.foundPieces = found->pieces;
                      }
                      // A whole copy in place of the descriptor's own archive: the descriptor is
                      // the outdated one.
                      if (found && file.name.isEmpty() && copy.kind == IncompleteCopyKind::copyMismatch && copy.described
                          && found->archiveId == copy.described->archiveId
                          && found->userVersion <= archive::ArchiveDatabase::schemaVersion)
                          copy.kind = IncompleteCopyKind::descriptorOutdated;
                      return self->countFound(files, copy);
                  })
            .unwrap();
    }

    // The destination holds no complete copy. Nothing is taken from it or put over it, but where
    // it is this computer's own upload cut short (the copy it replaced put aside, or its copy in
    // place without a descriptor yet), and where the user keeps this archive over it.
    QFuture<SyncResult> notComplete(const CopyNotReadyError &e)
    {
        const IncompleteCopy &found = e.incomplete();
        const SyncState state = store().value();
        const bool changed = localChanged();
        m_localChanged = changed;
        const bool ownUploadCutShort = state.lastUploadSha256 && state.lastUploadSha256 != state.lastSha256;
        if (m_setAside && m_setAside->sameAs(found)) {
            m_settingAside = true;
            return upload(found.described);
        }
        // The user takes the copy the descriptor describes, found whole out of its place.
        if (m_takeDescribed && m_takeDescribed->sameAs(found) && found.described && found.describedCopyAt)
            return download(*found.described, found.describedCopyAt);
        // The copy described was put aside by this computer's own upload: the copy it last synced
        // (this archive holds it, and its changes on top), or one the user chose to replace with
        // this archive, which a local backup keeps.
        if (found.kind == IncompleteCopyKind::copyMissing && found.described && found.described->sha256
            && ownUploadCutShort && changed) {
            const RemoteArchiveInfo described = *found.described;
            const bool known = state.lastRevision == described.revision && state.lastArchiveId == described.archiveId
                               && described.sha256 == state.lastSha256;
            if (known)
                return upload(described);
            auto self = shared_from_this();
            const std::exception_ptr failure = std::make_exception_ptr(e);
            return runInPool([folder = service().backupFolder(), described] { return keptLocally(folder, described); })
                .then(context(), [self, described, failure](bool kept) {
                    return kept ? self->upload(described) : QtFuture::makeExceptionalFuture<SyncResult>(failure);
                })
                .unwrap();
        }
        if (found.kind == IncompleteCopyKind::descriptorMissing && ownUploadCutShort
            && found.foundSha256 == state.lastUploadSha256)
            return upload(std::nullopt);
        return QtFuture::makeExceptionalFuture<SyncResult>(std::make_exception_ptr(e));
    }

    QFuture<SyncResult> decide(const std::optional<RemoteArchiveInfo> &remote)
    {
        m_remote = remote;
        const SyncState state = store().value();
        bool localChanged = this->localChanged();
        if (!remote) {
            // A computer with nothing to upload never uploads: an empty destination where it has
            // synced before is a copy gone, which the user is told of.
            if (localChanged || !state.lastRevision
                || (m_setAside && m_setAside->kind == IncompleteCopyKind::copyGone))
                return upload(std::nullopt);
            throw CopyNotReadyError(QStringLiteral("La destinazione non ha più la copia della revisione %1").arg(*state.lastRevision),
                                    IncompleteCopy{.kind = IncompleteCopyKind::copyGone});
        }
        // The user keeps this archive over the copy that does not match its descriptor.
        if (m_setAside && m_setAside->described && m_setAside->described->sameCopyAs(*remote)
            && (m_setAside->kind == IncompleteCopyKind::copyMismatch || m_setAside->kind == IncompleteCopyKind::copyDamaged)) {
            m_settingAside = true;
            return upload(remote);
        }
        if (remote->schemaVersion > supportedSchemaVersion)
            return ready(SyncResult{SyncOutcome::remoteTooNew, remote, std::nullopt, QString(), {}});

        const bool ours = remote->archiveId == m_localId;
        // The destination holds exactly this archive: nothing to move either way.
        if (ours && remote->sha256 == m_snapshot.sha256) {
            record(*remote, m_snapshot.sha256, m_snapshot.sha256, m_snapshotChanges);
            return ready(SyncResult{SyncOutcome::upToDate, remote, std::nullopt, QString(), {}});
        }
        const bool known = state.lastRevision == remote->revision && state.lastArchiveId == remote->archiveId
                           && (!remote->sha256 || !state.lastSha256 || *remote->sha256 == *state.lastSha256);
        // The very copy this computer last synced or uploaded, met again after the bookkeeping
        // was forgotten (the same folder chosen again, the same account linked again).
        const bool metAgain = !known && ours && remote->sha256
                              && (remote->sha256 == state.lastSha256 || remote->sha256 == state.lastUploadSha256);
        if (metAgain) // the dirty flag of a changed destination does not hold for this one
            localChanged = state.archiveSha256 ? *state.archiveSha256 != m_snapshot.sha256 : state.dirty;
        const bool changed = !known && !metAgain;
        m_localChanged = localChanged;

        if (!changed && !localChanged) {
            record(*remote, m_snapshot.sha256, remote->sha256.value_or(state.lastSha256.value_or(QString())),
                   m_snapshotChanges);
            return ready(SyncResult{SyncOutcome::upToDate, remote, std::nullopt, QString(), {}});
        }
        if (!changed)
            return finishingOwnUpload(upload(remote), *remote);
        // Another archive is never taken unasked by a computer that has synced its own.
        const bool otherArchive = !ours && state.lastSyncAt.has_value();
        QFuture<SyncResult> attempt;
        if (m_choice && m_choice->shown.sameCopyAs(*remote))
            attempt = m_choice->resolution == ConflictResolution::keepLocal ? keepRemoteCopyThenUpload(*remote)
                                                                            : download(*remote);
        else if (!localChanged && !otherArchive)
            attempt = downloadUnlessSetAside(*remote);
        else
            attempt = ask(*remote);
        return finishingOwnUpload(std::move(attempt), *remote);
    }

    // A computer whose last sync was its own upload, unchanged since, meets a copy that replaced
    // that upload without holding it: the same revision written again over it, or a later one
    // where the destination keeps that upload set aside (a user kept another archive over it as
    // not complete). It is asked, as for another archive; any other copy is downloaded.
    QFuture<SyncResult> downloadUnlessSetAside(const RemoteArchiveInfo &remote)
    {
        const SyncState state = store().value();
        const bool ownUploadLast = state.lastUploadSha256 && state.lastUploadSha256 == state.lastSha256
                                   && state.lastRevision && state.lastArchiveId == remote.archiveId;
        QFuture<bool> setAside = QtFuture::makeReadyFuture(false);
        if (ownUploadLast && remote.revision == *state.lastRevision)
            setAside = QtFuture::makeReadyFuture(remote.sha256.has_value() && remote.sha256 != state.lastSha256);
        else if (ownUploadLast && remote.revision > *state.lastRevision)
            setAside = m_backend->holdsSetAside(RemoteArchiveInfo(*state.lastArchiveId, *state.lastRevision, 0, QDateTime(),
                                                                  QString(), std::nullopt, state.lastSha256));
        auto self = shared_from_this();
        return setAside
            .then(context(),
                  [self, remote](bool replaced) {
                      if (!replaced)
                          return self->download(remote);
                      qInfo("This computer's upload was set aside in the folder: asking which archive to keep");
                      self->m_localChanged = false;
                      return self->ask(remote);
                  })
            .unwrap();
    }

    // A copy that does not match its descriptor but is this computer's last upload, whose end was
    // never recorded, is that upload cut short between the copy and its descriptor (the program
    // ended): it is finished over the copy described, which the upload had already put aside.
    // Any other copy not ready waits for a later run.
    QFuture<SyncResult> finishingOwnUpload(QFuture<SyncResult> attempt, const RemoteArchiveInfo &remote)
    {
        auto self = shared_from_this();
        return attempt
            .then(context(),
                  [self, remote](QFuture<SyncResult> done) {
                      // Failures are handed on as failed futures: one thrown here would not reach
                      // the caller.
                      try {
                          return ready(done.result());
                      } catch (const CopyNotReadyError &e) {
                          const SyncState state = self->store().value();
                          const IncompleteCopy &found = e.incomplete();
                          // An outdated descriptor beside this computer's own last upload, or beside
                          // the copy the user's answer was about: that copy gets its descriptor.
                          const bool wholeBesideIt = found.kind == IncompleteCopyKind::descriptorOutdated
                                                     || found.kind == IncompleteCopyKind::copyMismatch;
                          if (wholeBesideIt && found.foundSha256 && !self->m_describedOnce) {
                              // Of the descriptor's own archive: this computer's upload of it, by a
                              // revision the descriptor has not reached (a newer descriptor may come
                              // ahead of its copy), or the copy a question showed as such.
                              const bool ownUpload = state.lastUploadSha256 == found.foundSha256
                                                     && state.lastSha256 == found.foundSha256
                                                     && state.lastArchiveId == remote.archiveId && state.lastRevision
                                                     && remote.revision < *state.lastRevision;
                              const bool answered = self->m_choice && self->m_choice->shown.sha256 == found.foundSha256
                                                    && self->m_choice->shown.archiveId == remote.archiveId;
                              if (ownUpload || answered)
                                  return self->describeThenGoOn(remote, found);
                          }
                          // An upload whose end was recorded is one the folder has moved on from
                          // (a cloud client brings the next descriptor ahead of its copy).
                          const bool cutShort = state.lastUploadSha256 && state.lastUploadSha256 != state.lastSha256;
                          if (cutShort && e.foundSha256() == state.lastUploadSha256)
                              return self->upload(remote);
                          return QtFuture::makeExceptionalFuture<SyncResult>(std::current_exception());
                      } catch (...) {
                          return QtFuture::makeExceptionalFuture<SyncResult>(std::current_exception());
                      }
                  })
            .unwrap();
    }

    // Writes the descriptor of the whole copy found beside the outdated descriptor `outdated`, then
    // goes on as with any copy: this computer's own upload is then simply in place, and an answer
    // about that copy holds for it.
    QFuture<SyncResult> describeThenGoOn(const RemoteArchiveInfo &outdated, const IncompleteCopy &found)
    {
        m_describedOnce = true;
        const SyncState state = store().value();
        const RemoteArchiveInfo copy(outdated.archiveId, outdated.revision, outdated.schemaVersion, outdated.updatedAt,
                                     QString(), found.foundSize, found.foundSha256);
        SnapshotUpload snapshot = snapshotUpload();
        // The revision this computer recorded for that copy, where it is the one it last synced.
        if (state.lastSha256 == found.foundSha256 && state.lastArchiveId == outdated.archiveId)
            snapshot.knownRevision = state.lastRevision;
        auto self = shared_from_this();
        return m_backend->describeCopy(copy, outdated, snapshot)
            .then(context(),
                  [self, found](QFuture<RemoteArchiveInfo> done) {
                      RemoteArchiveInfo described;
                      try {
                          described = done.result();
                      } catch (const RevisionConflict &conflict) {
                          // Another computer's copy came in place meanwhile: that one is met now.
                          return self->decide(conflict.remote());
                      } catch (...) {
                          return QtFuture::makeExceptionalFuture<SyncResult>(std::current_exception());
                      }
                      if (self->m_choice && self->m_choice->shown.sha256 == found.foundSha256)
                          self->m_choice->shown = described;
                      return self->decide(described);
                  })
            .unwrap();
    }

    static QFuture<SyncResult> ready(const SyncResult &result) { return QtFuture::makeReadyFuture(result); }

    // This run's snapshot as the destination gets it.
    SnapshotUpload snapshotUpload() const
    {
        const SyncState state = store().value();
        return SnapshotUpload{snapshotPath(),          m_localId,      m_snapshot.size,        m_snapshot.sha256,
                              service().m_deviceName, state.deviceId, state.lastUploadSha256,
                              m_settingAside ? m_setAside : std::nullopt, std::nullopt, state.lastRevision};
    }

    QFuture<SyncResult> upload(const std::optional<RemoteArchiveInfo> &base)
    {
        const SyncState state = store().value();
        const SnapshotUpload snapshot = snapshotUpload();
        // Noted before the copy leaves: should the run end before its result is recorded, the
        // copy met later is known as this computer's own.
        if (state.lastUploadSha256 != m_snapshot.sha256)
            store().update(state.copyWith({.lastUploadSha256 = m_snapshot.sha256}));
        auto self = shared_from_this();
        return m_backend->upload(snapshot, base)
            .then(context(),
                  [self](QFuture<RemoteArchiveInfo> done) {
                      RemoteArchiveInfo uploaded;
                      try {
                          uploaded = done.result();
                      } catch (const RevisionConflict &conflict) {
                          return self->ask(conflict.remote());
                      } catch (...) {
                          // Handed on as a failed future: one thrown here would not reach the caller.
                          return QtFuture::makeExceptionalFuture<SyncResult>(std::current_exception());
                      }
                      const QString sha256 = self->m_snapshot.sha256;
                      self->record(uploaded, sha256, sha256, self->m_snapshotChanges);
                      SyncResult result{SyncOutcome::uploaded, uploaded, std::nullopt, self->m_backupPath, {}};
                      if (self->m_settingAside)
                          result.setAside = self->m_backend->lastSetAside();
                      return ready(result);
                  })
            .unwrap();
    }

    // Fetches the destination's copy (or its file `from`, where the copy was found out of its
    // place) into the working file `name` and checks it.
    QFuture<CheckedCopy> fetch(const RemoteArchiveInfo &remote, const QString &name,
                               const std::optional<QString> &from = std::nullopt)
    {
        const QString file = prepareWorkFile(service().m_workDir, name);
        return (from ? m_backend->downloadFound(*from, file) : m_backend->download(file))
            .then(context(), [file, remote] { return runInPool([file, remote] { return checkCopy(file, remote); }); })
            .unwrap();
    }

    QFuture<SyncResult> download(const RemoteArchiveInfo &remote, const std::optional<QString> &from = std::nullopt)
    {
        auto self = shared_from_this();
        return fetch(remote, downloadName, from)
            .then(context(),
                  [self, remote](const CheckedCopy &copy) {
                      return self->archive()
                          .replaceWith(copy.path, [self] { return self->keepArchiveBeforeReplacing(); })
                          .then(self->context(),
                                [self, remote, copy](bool replaced) {
                                    // The archive changed after the run looked: both sides have.
                                    if (!replaced)
                                        return self->ask(remote);
                                    return self->recordReplacement(remote, copy);
                                })
                          .unwrap();
                  })
            .unwrap();
    }

    // At the head of the archive's write queue, right before the replacement: refuses it when
    // the archive changed since its snapshot, else keeps that snapshot in the local backups.
    // Not at all once the service has gone.
    QFuture<bool> keepArchiveBeforeReplacing()
    {
        if (!alive() || archive().changeCount() != m_snapshotChanges)
            return QtFuture::makeReadyFuture(false);
        try {
            m_backupPath = keepAsBackup(snapshotPath(), service().backupFolder(),
                                        store().value().lastRevision.value_or(0), service().now());
        } catch (...) {
            return QtFuture::makeExceptionalFuture<bool>(std::current_exception());
        }
        return QtFuture::makeReadyFuture(true);
    }

    // The installed copy, as this archive now is, is what the next run compares with.
    QFuture<SyncResult> recordReplacement(const RemoteArchiveInfo &remote, const CheckedCopy &copy)
    {
        const quint64 changes = archive().changeCount();
        const QString file = prepareWorkFile(service().m_workDir, snapshotName);
        auto self = shared_from_this();
        return snapshotWithDigest(archive(), file, context())
            .then(context(), [self, remote, copy, changes](const FileDigest &installed) {
                // The sync goes elsewhere now: for that place the archive has changed.
                if (self->store().value().place() != self->m_place)
                    self->store().markDirty();
                self->record(remote, installed.sha256, copy.digest.sha256, changes);
                return SyncResult{SyncOutcome::downloaded, remote, std::nullopt, self->m_backupPath, {}};
            });
    }

    // The user keeps this computer's archive: the copy it replaces goes to the local backups
    // first, whatever the destination keeps of it.
    QFuture<SyncResult> keepRemoteCopyThenUpload(const RemoteArchiveInfo &remote)
    {
        auto self = shared_from_this();
        return fetch(remote, conflictName)
            .then(context(),
                  [self, remote](const CheckedCopy &copy) {
                      self->m_backupPath =
                          keepAsBackup(copy.path, self->service().backupFolder(), remote.revision, self->service().now());
                      return self->upload(remote);
                  })
            .unwrap();
    }

    // Both sides changed: counts what each holds, in the archive's snapshot and in the copy
    // fetched for it, for the question to the user.
    QFuture<SyncResult> ask(const RemoteArchiveInfo &remote)
    {
        auto self = shared_from_this();
        // A snapshot older than the last change would count too little.
        const bool changedSince = archive().changeCount() != m_snapshotChanges;
        m_localChanged = m_localChanged || changedSince;
        QFuture<void> fresh = changedSince ? takeSnapshot() : QtFuture::makeReadyFuture();
        return fresh.then(context(), [self, remote] { return self->fetch(remote, conflictName); })
            .unwrap()
            .then(context(),
                  [self, remote](const CheckedCopy &copy) {
                      return runInPool([file = self->snapshotPath()] { return archive::inspectArchiveCopy(file); })
                          .then(self->context(), [self, remote, copy](const archive::ArchiveCopyInfo &local) {
                              const SyncState state = self->store().value();
                              SyncConflict conflict;
                              conflict.local = {local.lots, local.pieces, QFileInfo(self->archive().path()).lastModified()};
                              conflict.remote = {copy.content.lots, copy.content.pieces, remote.updatedAt};
                              conflict.firstMeeting = !state.lastRevision.has_value();
                              conflict.otherArchive = remote.archiveId != self->m_localId;
                              conflict.localChanged = self->m_localChanged;
                              return SyncResult{SyncOutcome::conflict, remote, conflict, QString(), {}};
                          });
                  })
            .unwrap();
    }

    // The destination's copy `remote` is what this archive is equal to as of `changes`:
    // `localSha256` is the archive's snapshot then, `copySha256` the copy's own digest. A
    // change counted since keeps the state dirty.
    void record(const RemoteArchiveInfo &remote, const QString &localSha256, const QString &copySha256, quint64 changes)
    {
        // The destination was changed while the run went on: its copy is not the new one's.
        if (store().value().place() != m_place)
            return;
        const bool changedSince = archive().changeCount() != changes;
        SyncStateChange change{.lastRevision = remote.revision,
                               .lastArchiveId = remote.archiveId,
                               .dirty = changedSince,
                               .lastSyncAt = service().now(),
                               .archiveSha256 = localSha256};
        if (!copySha256.isEmpty())
            change.lastSha256 = copySha256;
        store().update(store().value().copyWith(change));
    }

    SyncService *m_serviceAt;
    // A child of the service's lifetime object; null once the service has gone.
    QPointer<QObject> m_context;
    std::shared_ptr<SyncBackend> m_backend;
    std::optional<ConflictChoice> m_choice;
    std::optional<IncompleteCopy> m_setAside;
    // This run puts the incomplete copy aside.
    bool m_settingAside = false;
    // The user takes the copy described, found whole out of its place in that state.
    std::optional<IncompleteCopy> m_takeDescribed;
    // This run has written a descriptor for a copy beside an outdated one: once is enough.
    bool m_describedOnce = false;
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

SyncService::~SyncService()
{
    // What is left of the runs goes before the archive and the store it would reach.
    m_lifetime.reset();
}

QDateTime SyncService::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QString SyncService::backupFolder() const
{
    return QDir(m_workDir).filePath(QStringLiteral("backup"));
}

QFuture<SyncResult> SyncService::sync(std::shared_ptr<SyncBackend> backend, std::optional<ConflictChoice> choice)
{
    return start(std::make_shared<Run>(*this, std::move(backend), std::move(choice)));
}

QFuture<SyncResult> SyncService::keepArchiveOverIncompleteCopy(std::shared_ptr<SyncBackend> backend,
                                                               const IncompleteCopy &shown)
{
    return start(std::make_shared<Run>(*this, std::move(backend), std::nullopt, shown));
}

QFuture<SyncResult> SyncService::takeDescribedCopy(std::shared_ptr<SyncBackend> backend, const IncompleteCopy &shown)
{
    return start(std::make_shared<Run>(*this, std::move(backend), std::nullopt, std::nullopt, shown));
}

QFuture<SyncResult> SyncService::start(std::shared_ptr<Run> run)
{
    try {
        return run->start();
    } catch (...) {
        run->finish();
        return QtFuture::makeExceptionalFuture<SyncResult>(std::current_exception());
    }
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

QFuture<void> SyncService::checkForLocalChanges()
{
    const SyncState state = m_store.value();
    if (m_running || state.dirty || !state.archiveSha256)
        return QtFuture::makeReadyFuture();
    const quint64 runs = m_runsStarted;
    const QString expected = *state.archiveSha256;
    QString file;
    try {
        file = prepareWorkFile(m_workDir, checkName);
    } catch (const std::exception &e) {
        qWarning("The archive cannot be compared with its last sync: %s", e.what());
        return QtFuture::makeReadyFuture();
    }
    // Steps in the service's own context: none comes after the service has gone.
    QObject *context = m_lifetime.get();
    return snapshotWithDigest(m_archive, file, context)
        .then(context, [this, runs, expected](const FileDigest &now) {
            const bool overtaken = m_running || m_runsStarted != runs || m_store.value().archiveSha256 != expected;
            if (!overtaken && now.sha256 != expected)
                m_store.markDirty();
        })
        .then(context, [file](QFuture<void> done) {
            removeDatabaseQuietly(file);
            try {
                done.waitForFinished();
            } catch (const std::exception &e) {
                qWarning("The archive cannot be compared with its last sync: %s", e.what());
            }
        });
}

} // namespace kelvara::sync

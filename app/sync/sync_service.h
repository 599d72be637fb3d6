#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>

#include "async_task.h"
#include "sync/sync_backend.h"
#include "sync/sync_state.h"

namespace kelvara::archive {
class ArchiveController;
}

namespace kelvara::sync {

class SyncStateStore;

// A destination's copy that runs keep finding not complete (IncompleteCopy), as the service
// has seen it so far in this program run.
struct IncompleteCopyReport
{
    // What is wrong, as the last run found it.
    IncompleteCopy copy;
    // What this computer's archive holds; none where it could not be counted.
    std::optional<ArchiveSummary> local;
    // Runs in a row that found it so, since the first of them.
    int runs = 0;
    QDateTime since;
    // The user has been told of it.
    bool told = false;
    // This computer's archive has changes since its last sync.
    bool localChanged = true;
    // The copy is of this computer's archive, past the revision it last synced.
    bool behind = false;

    // It has stayed so long that an automatic run offers a way past it: three runs over at least
    // ten minutes.
    bool stays(const QDateTime &now) const { return runs >= 3 && since.secsTo(now) >= 600; }
    // It has lasted long enough not to be another computer's upload under way: a minute.
    bool lasted(const QDateTime &now) const { return since.secsTo(now) >= 60; }

    bool operator==(const IncompleteCopyReport &) const = default;
};

// Runs one synchronisation of the whole archive with a destination: compares the
// destination's descriptor with the sync state's bookkeeping, the dirty flag and the digest
// of the archive, then does nothing, uploads a snapshot, downloads the destination's copy in
// place of the archive, or reports a conflict (with what each side holds) or a copy from a
// newer version. Lives for the whole run; one sync at a time (the sync action sees to that).
// UI thread only. A run is one task that ends by its own end, its failure, its service going or
// stopRun(): the run then ends with OwnerGone at its next step, nothing more of it reaches the
// archive or the sync state, and no further step of its destination starts.
//
// The archive counts as changed when the dirty flag says so or when its snapshot differs from
// the one recorded at the last sync (a backup restored by hand, a lost write of the flag). The
// destination counts as changed unless it holds the copy the bookkeeping names, or the very
// copy this computer last synced or uploaded (its archive id and digest): so choosing the same
// folder again, or linking the same account again, is no conflict. A computer that has synced
// before asks before it takes a copy of another archive.
//
// Working files in `workDir`: "upload.db" (the snapshot of each run), "download.db" and
// "conflict.db" while a run needs them, always deleted at its end; and "backup/", every
// archive a download replaced and every copy a conflict choice replaced, named so that they
// sort by the time they were taken, never deleted by the program.
class SyncService
{
public:
    using Clock = std::function<QDateTime()>;

    // The failure of a downloaded copy that is no archive database this program can install.
    static const QString invalidCopyMessage;

    // Creates nothing on disk. `clock` gives the current time (the system clock when empty).
    SyncService(archive::ArchiveController &archive, SyncStateStore &store, const QString &deviceName,
                const QString &workDir, Clock clock = {});
    ~SyncService();

    SyncService(const SyncService &) = delete;
    SyncService &operator=(const SyncService &) = delete;

    QString deviceName() const { return m_deviceName; }
    // The clock the service reads (the system clock when empty), for tests that let time pass.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    QString workDir() const { return m_workDir; }
    // Where the local backups are kept.
    QString backupFolder() const;

    // One run with `backend`; `choice` answers a conflict: it holds only while the destination
    // still has the copy the question showed, else the run asks again. Failures of the backend,
    // the files, the archive and state writes fail the future, with the sync state as it was;
    // an upload refused with RevisionConflict becomes a conflict. A run does nothing while a
    // write of the sync state is failing (saveIfUnsaved's FileError). A downloaded copy that
    // does not match its descriptor fails with CopyNotReadyError, one that is no valid archive
    // (not SQLite, another schema version, damaged) with SyncFormatError, both before the
    // archive is touched. A change of the archive while a run works keeps the state dirty after
    // an upload, and turns a download into a conflict: a download never replaces changes the
    // destination does not hold.
    Task<SyncResult> sync(std::shared_ptr<SyncBackend> backend, std::optional<ConflictChoice> choice = std::nullopt);

    // At start: marks the archive dirty when its snapshot differs from the one recorded at the
    // last sync. Skipped while a run goes on; never fails (a failure goes to the debug log).
    Task<> checkForLocalChanges();

    // The copy the last runs found not complete (each failed with CopyNotReadyError or
    // SyncFormatError); none once a run got through, or before any failed so.
    std::optional<IncompleteCopyReport> incompleteCopy() const { return m_incomplete; }
    // Whether that copy has stayed not complete long enough to offer a way past it.
    bool incompleteCopyStays() const;
    // The user has been told that the copy is not complete.
    void noteIncompleteCopyTold();
    // The user keeps this archive over the copy `shown` not complete: while the destination
    // still holds that very state, what it holds goes aside (a folder moves the files into its
    // "backup/", never deleting them) and this archive is uploaded as the next revision. When
    // the destination holds something else by then, the run goes as sync() without a choice.
    Task<SyncResult> keepArchiveOverIncompleteCopy(std::shared_ptr<SyncBackend> backend, IncompleteCopy shown);
    // The user takes the copy a take of `shown` downloads (IncompleteCopy::takeFrom): while the
    // destination still holds that very state, it replaces the archive (kept in the local backups
    // first). The copy the descriptor describes, found whole out of its place, is recorded; another
    // computer's upload left unfinished is not, and this archive counts as changed, so that the
    // next run offers to keep it over the files left. When the destination holds something else by
    // then, the run goes as sync() without a choice.
    Task<SyncResult> takeDescribedCopy(std::shared_ptr<SyncBackend> backend, IncompleteCopy shown);

    // The time as the service reads it.
    QDateTime now() const;

    // Asks the run under way to stop (the program is closing): it ends at its next step, and no
    // further step of its destination starts, so that it leaves the destination, the archive and
    // the sync state as a run killed there would. Whether a run was under way.
    bool stopRun();

private:
    // The steps of one sync().
    class Run;

    // The lifetime of the run numbered `run`, until it ends.
    LifetimeGuard startRunLifetime(quint64 run);
    void endRunLifetime(quint64 run);

    // A run found the copy not complete.
    void noteIncomplete(const IncompleteCopy &copy, const std::optional<ArchiveSummary> &local, bool localChanged,
                        bool behind);

    archive::ArchiveController &m_archive;
    SyncStateStore &m_store;
    QString m_deviceName;
    QString m_workDir;
    Clock m_clock;
    // Runs started so far, and whether one goes on: a check at start that a run overtakes
    // keeps its result to itself.
    quint64 m_runsStarted = 0;
    bool m_running = false;
    std::optional<IncompleteCopyReport> m_incomplete;
    // Digests of the unfinished uploads taken in this program run.
    QStringList m_taken;
    // The copy not complete whose copy this computer took or downloaded last (another computer's
    // upload left unfinished, the copy described out of its place), with that copy's digest and
    // the place: while the destination stays so, this computer is in step with it.
    struct HeldIncomplete
    {
        IncompleteCopy copy;
        QString sha256;
        SyncPlace place;
    };
    std::optional<HeldIncomplete> m_held;
    // The service's own, and the run under way's, which stopRun() ends: a run sees either end at its
    // next step.
    Lifetime m_lifetime{"Il servizio di sincronizzazione non c'è più"};
    std::map<quint64, std::unique_ptr<Lifetime>> m_runs;
};

} // namespace kelvara::sync

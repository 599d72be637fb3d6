#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QFuture>
#include <QString>

#include "sync/sync_backend.h"

namespace kelvara::archive {
class ArchiveController;
}

namespace kelvara::sync {

class SyncStateStore;

// Runs one synchronisation of the whole archive with a destination: compares the
// destination's descriptor with the sync state's bookkeeping and dirty flag, then does
// nothing, uploads a snapshot, downloads the destination's copy in place of the archive,
// or reports a conflict or a copy from a newer version. Lives for the whole run; one sync
// at a time (the sync action sees to that). UI thread only.
//
// Working files in `workDir`: "upload.db" and "download.db" while a run needs them (always
// deleted at its end) and "backup/", the archive as it was before each download replaced
// it (the newest keepLocalBackups of them).
class SyncService
{
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int keepLocalBackups = 10;
    // The failure of a downloaded copy that is no archive database this program can install.
    static const QString invalidCopyMessage;

    // Creates nothing on disk. `clock` gives the current time (the system clock when empty).
    SyncService(archive::ArchiveController &archive, SyncStateStore &store, const QString &deviceName,
                const QString &workDir, Clock clock = {});

    QString deviceName() const { return m_deviceName; }
    QString workDir() const { return m_workDir; }

    // One run with `backend`; `resolution` answers a conflict (ignored when there is none).
    // Failures of the backend, the files, the archive and state writes fail the future,
    // with the sync state as it was; an upload refused with RevisionConflict gives the
    // outcome conflict. A downloaded copy that is no valid archive (not SQLite, another
    // schema version, damaged, another archive id) fails with SyncFormatError before the
    // archive is touched. A change of the archive while a run works keeps the state dirty
    // after an upload, and turns a download into the outcome conflict: a download never
    // replaces changes the destination does not hold.
    QFuture<SyncResult> sync(std::shared_ptr<SyncBackend> backend,
                             std::optional<ConflictResolution> resolution = std::nullopt);

private:
    // The steps of one sync().
    class Run;

    QDateTime now() const;

    archive::ArchiveController &m_archive;
    SyncStateStore &m_store;
    QString m_deviceName;
    QString m_workDir;
    Clock m_clock;
};

} // namespace kelvara::sync

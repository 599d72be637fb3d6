#pragma once

#include <functional>
#include <memory>

#include <QDateTime>
#include <QStringList>

#include "sync/remote_folder.h"
#include "sync/sync_backend.h"

namespace kelvara::sync {

// The destination of a folder, typically one a cloud-storage client keeps in step between
// computers. The folder holds the copy "kelvara.db", its descriptor "kelvara.json", the
// previous copies in "backup/" and, while an upload runs, "kelvara.db.tmp". Keeps no state
// between calls; make one per run.
class FolderSyncBackend : public SyncBackend
{
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int defaultKeepBackups = 10;

    // `clock` gives the current time (the system clock when empty).
    explicit FolderSyncBackend(std::shared_ptr<RemoteFolder> folder, int keepBackups = defaultKeepBackups,
                               Clock clock = {});

    const std::shared_ptr<RemoteFolder> &folder() const { return m_folder; }

    // The descriptor, when it parses and the copy stands beside it; else none.
    QFuture<std::optional<RemoteArchiveInfo>> readInfo() override;
    // Puts the snapshot in place of the copy, the copy it replaces into "backup/", writes
    // the descriptor of the next revision and prunes the backups. Fails with
    // RevisionConflict, before anything is replaced, when the copy found differs from
    // `base` (another revision or archive id, or a copy where `base` is none); it looks
    // again just before the copy is replaced.
    QFuture<RemoteArchiveInfo> upload(const QString &snapshotPath, const QString &archiveId,
                                      const QString &deviceName,
                                      const std::optional<RemoteArchiveInfo> &base) override;
    QFuture<void> download(const QString &targetPath) override;

    // "kelvara-r" + the revision padded to six digits + "-" + the UTC date and time as
    // yyyyMMdd-HHmmss + ".db".
    static QString backupName(qint64 revision, const QDateTime &time);
    // The backups among `names` beyond the newest `keep`, to delete: only names of
    // backupName()'s pattern count, ordered by revision as a number, then by time.
    static QStringList backupsToPrune(const QStringList &names, int keep);

private:
    QDateTime now() const;

    std::shared_ptr<RemoteFolder> m_folder;
    int m_keepBackups;
    Clock m_clock;
};

} // namespace kelvara::sync

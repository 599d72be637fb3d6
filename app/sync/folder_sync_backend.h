#pragma once

#include <functional>
#include <memory>

#include <QDateTime>
#include <QStringList>

#include "sync/remote_folder.h"
#include "sync/sync_backend.h"

namespace kelvara::sync {

// The destination of a folder, typically one a cloud-storage client keeps in step between
// computers. The folder holds the copy "kelvara.db", its descriptor "kelvara.json" (with the
// copy's size and SHA-256), the previous copies in "backup/" and, while a computer uploads,
// that computer's "kelvara.db.<device id>.tmp". Keeps no state between calls; make one per run.
class FolderSyncBackend : public SyncBackend
{
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int defaultKeepBackups = 10;

    // `clock` gives the current time (the system clock when empty).
    explicit FolderSyncBackend(std::shared_ptr<RemoteFolder> folder, int keepBackups = defaultKeepBackups,
                               Clock clock = {});

    const std::shared_ptr<RemoteFolder> &folder() const { return m_folder; }
    // This installation's id (SyncState::deviceId): readInfo() first removes what an upload of
    // this computer's left in the folder when its program ended halfway.
    void setDeviceId(const QString &deviceId) { m_deviceId = deviceId; }

    // The descriptor, when it parses and the copy stands beside it; else none. A descriptor whose
    // copy an upload put aside before it was cut short, with no upload under way, gets that copy
    // back in its place first, and so does one whose copy stands whole under this computer's own
    // temporary name, which is otherwise removed first as a leftover of its failed upload.
    Task<std::optional<RemoteArchiveInfo>> readInfo() override;
    // Puts the snapshot in place of the copy, the copy it replaces into "backup/", writes
    // the descriptor of a revision above every one the folder shows and prunes the backups. Every
    // file it moves aside is checked to be the one it looked at: another computer's copy found
    // there instead goes back (the upload is then lost, as below). Fails with
    // RevisionConflict, before anything is replaced, when the copy found differs from
    // `base` (another revision or archive id, or a copy where `base` is none); it looks
    // again just before the copy is replaced. Fails with CopyNotReadyError when the copy
    // there does not match its descriptor (unless it is this snapshot or `ownEarlierSha256`,
    // an upload of this computer's own cut short). The snapshot travels under the device's
    // own temporary name, which goes again when the upload fails.
    Task<RemoteArchiveInfo> upload(SnapshotUpload snapshot, std::optional<RemoteArchiveInfo> base) override;
    Task<> download(QString targetPath) override;
    // A copy in "backup/" or another computer's temporary copy, as a look named it.
    Task<> downloadFound(QString name, QString targetPath) override;
    Task<bool> placeFound(QString name, RemoteArchiveInfo described) override;
    // Whether "backup/" holds `copy` among the files a user's keep set aside (their descriptor
    // names it, or a copy has its digest).
    Task<bool> holdsSetAside(RemoteArchiveInfo copy) override;
    // The descriptor written keeps who saved `copy` and when, as `copy` gives them.
    Task<RemoteArchiveInfo> describeCopy(RemoteArchiveInfo copy, RemoteArchiveInfo outdated,
                                         SnapshotUpload snapshot) override;
    QStringList lastSetAside() const override;
    // Every step at the folder checks the guard first.
    void guardSteps(LifetimeGuard guard) override;

    // "kelvara-" + the UTC date and time as yyyyMMdd-HHmmss + "-r" + the revision padded to
    // six digits + ".db": names that sort by the time they were taken.
    static QString backupName(qint64 revision, const QDateTime &time);
    // The backups among `names` beyond the newest `keep`, to delete, oldest first: only names
    // of backupName()'s pattern (and of the older "kelvara-r<revision>-<time>.db") count,
    // ordered by the time in them; `justMade` is never among them, nor another computer's copy
    // an upload set aside by mistake ("-from-"), which may hold a change no archive has.
    static QStringList backupsToPrune(const QStringList &names, int keep, const QString &justMade = QString());
    // The temporary name a device uploads through: "kelvara.db." + its id + ".tmp".
    static QString incomingName(const QString &deviceId);
    // The device id in such a name; empty for the name without one.
    static QString deviceIdOfIncoming(const QString &name);
    // The descriptor alone, as `folder` holds it now: none when it is missing or does not
    // parse. Reads one small file and changes nothing, for the screens that show the sync.
    static Task<std::optional<RemoteArchiveInfo>> peekInfo(std::shared_ptr<RemoteFolder> folder);

private:
    QDateTime now() const;
    // Moves the copy `described` found at `at` back in its place, where nothing stands; whether
    // the folder then holds it beside that descriptor.
    static Task<bool> putBackDescribed(std::shared_ptr<RemoteFolder> remote, QString own, QString at,
                                       RemoteArchiveInfo described);
    // This computer's temporary copy `own` of digest `left`, where the descriptor describes it, goes
    // into place; whether it is kept (in place, or beside another copy in place).
    static Task<bool> placeOwnDescribed(std::shared_ptr<RemoteFolder> remote, QString own, FileDigest left);

    std::shared_ptr<RemoteFolder> m_folder;
    QString m_deviceId;
    // The files the last upload set aside, as the folder names them.
    std::shared_ptr<QStringList> m_setAside = std::make_shared<QStringList>();
    int m_keepBackups;
    Clock m_clock;
};

// A name not in `taken`: `name`, or with "-2", "-3", ... before its ".db".
QString freeBackupName(const QString &name, const QStringList &taken);

} // namespace kelvara::sync

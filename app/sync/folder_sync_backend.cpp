#include "sync/folder_sync_backend.h"

#include <algorithm>

#include <QTimeZone>

#include "sync/background_task.h"
#include "sync/folder_files.h"
#include "sync/folder_upload.h"

namespace kelvara::sync {

QString freeBackupName(const QString &name, const QStringList &taken)
{
    if (!taken.contains(name))
        return name;
    const QString stem = name.chopped(3); // ".db"
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1-%2.db").arg(stem).arg(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

FolderSyncBackend::FolderSyncBackend(std::shared_ptr<RemoteFolder> folder, int keepBackups, Clock clock)
    : m_folder(std::move(folder))
    , m_keepBackups(keepBackups)
    , m_clock(std::move(clock))
{
}

QDateTime FolderSyncBackend::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QString FolderSyncBackend::backupName(qint64 revision, const QDateTime &time)
{
    return QStringLiteral("kelvara-%1-r%2.db")
        .arg(time.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")))
        .arg(revision, 6, 10, QLatin1Char('0'));
}

QString FolderSyncBackend::incomingName(const QString &deviceId)
{
    return deviceId.isEmpty() ? QStringLiteral("kelvara.db.tmp") : QStringLiteral("kelvara.db.%1.tmp").arg(deviceId);
}

QStringList FolderSyncBackend::backupsToPrune(const QStringList &names, int keep, const QString &justMade)
{
    struct Backup
    {
        QString name;
        std::pair<QString, int> taken;
    };
    QList<Backup> backups;
    for (const QString &name : names) {
        const std::optional<std::pair<QString, int>> taken = folder::backupTime(name);
        if (taken && name != justMade)
            backups.append({name, *taken});
    }
    // The one just made counts among those kept.
    const qsizetype kept = qMax<qsizetype>(0, names.contains(justMade) && !justMade.isEmpty() ? keep - 1 : keep);
    if (backups.size() <= kept)
        return {};
    std::sort(backups.begin(), backups.end(), [](const Backup &a, const Backup &b) {
        return a.taken != b.taken ? a.taken < b.taken : a.name < b.name;
    });
    QStringList oldest;
    for (qsizetype i = 0; i < backups.size() - kept; ++i)
        oldest.append(backups[i].name);
    return oldest;
}

QFuture<std::optional<RemoteArchiveInfo>> FolderSyncBackend::readInfo()
{
    const QString own = incomingName(m_deviceId);
    QFuture<void> cleared = QtFuture::makeReadyFuture();
    if (!m_deviceId.isEmpty()) {
        // The copy on its way, and the copy of it the folder was still writing.
        cleared = folder::removeAll(m_folder, {own + QStringLiteral(".tmp"), own});
    }
    auto context = makeStepContext();
    auto remote = m_folder;
    return cleared.then(context.get(), [remote, own, context] { return folder::look(remote, own, false); })
        .unwrap()
        .then(context.get(),
              [remote, context](const folder::Found &found) -> QFuture<std::optional<RemoteArchiveInfo>> {
                  if (found.complete())
                      return QtFuture::makeReadyFuture(found.descriptor);
                  if (found.empty())
                      return QtFuture::makeReadyFuture(std::optional<RemoteArchiveInfo>());
                  // A descriptor without its copy: an upload cut short may have put the copy aside.
                  QFuture<std::optional<QString>> described = QtFuture::makeReadyFuture(std::optional<QString>());
                  if (found.descriptor && !found.hasCopy)
                      described = folder::findAside(remote, *found.descriptor);
                  return described.then(context.get(), [found, context](const std::optional<QString> &at)
                                                           -> std::optional<RemoteArchiveInfo> {
                      CopyNotReadyError error = found.incomplete();
                      IncompleteCopy what = error.incomplete();
                      what.describedCopyAt = at;
                      throw CopyNotReadyError(QString::fromUtf8(error.what()), what);
                  });
              })
        .unwrap();
}

QFuture<void> FolderSyncBackend::download(const QString &targetPath)
{
    return m_folder->downloadFile(folder::copyPath, targetPath);
}

QFuture<void> FolderSyncBackend::downloadFound(const QString &name, const QString &targetPath)
{
    // Only the files a look names: a copy in "backup/", another computer's temporary copy.
    const bool inBackup = name.startsWith(folder::backupFolder + QLatin1Char('/')) && name.count(QLatin1Char('/')) == 1
                          && name.endsWith(QLatin1String(".db"));
    if ((!inBackup && !folder::isIncomingName(name)) || name.contains(QLatin1String("..")))
        return SyncBackend::downloadFound(name, targetPath);
    return m_folder->downloadFile(name, targetPath);
}

QFuture<bool> FolderSyncBackend::holdsSetAside(const RemoteArchiveInfo &copy)
{
    auto remote = m_folder;
    auto context = makeStepContext();
    return remote->list(folder::backupFolder)
        .then(context.get(),
              [remote, copy, context](const QStringList &names) {
                  QStringList descriptors;
                  QStringList copies;
                  for (const QString &name : names) {
                      if (!name.startsWith(QLatin1String("incomplete-")))
                          continue;
                      if (name.endsWith(folder::descriptorPath))
                          descriptors.append(folder::backupFolder + QLatin1Char('/') + name);
                      else if (name.contains(folder::copyPath))
                          copies.append(folder::backupFolder + QLatin1Char('/') + name);
                  }
                  return folder::anyDescribes(remote, descriptors, copy)
                      .then(context.get(),
                            [remote, copies, copy, context](bool described) {
                                if (described || !copy.sha256)
                                    return QtFuture::makeReadyFuture(described);
                                return folder::digestAll(remote, copies)
                                    .then(context.get(), [copy](const QHash<QString, FileDigest> &digests) {
                                        for (const FileDigest &digest : digests) {
                                            if (digest.sha256 == *copy.sha256)
                                                return true;
                                        }
                                        return false;
                                    });
                            })
                      .unwrap();
              })
        .unwrap();
}

QStringList FolderSyncBackend::lastSetAside() const
{
    QStringList paths;
    for (const QString &name : std::as_const(*m_setAside))
        paths.append(m_folder->localPath(name).value_or(name));
    return paths;
}

QFuture<RemoteArchiveInfo> FolderSyncBackend::upload(const SnapshotUpload &snapshot,
                                                     const std::optional<RemoteArchiveInfo> &base)
{
    m_setAside = std::make_shared<QStringList>();
    return folder::runUpload(m_folder, m_keepBackups, now(), snapshot, base, std::nullopt, m_setAside);
}

QFuture<RemoteArchiveInfo> FolderSyncBackend::describeCopy(const RemoteArchiveInfo &copy, const RemoteArchiveInfo &outdated,
                                                           const SnapshotUpload &snapshot)
{
    // The copy's own digest is what is read back.
    SnapshotUpload described = snapshot;
    described.archiveId = copy.archiveId;
    described.size = copy.size.value_or(0);
    described.sha256 = copy.sha256.value_or(QString());
    return folder::runUpload(m_folder, m_keepBackups, now(), described, std::nullopt, outdated,
                             std::make_shared<QStringList>());
}

QFuture<std::optional<RemoteArchiveInfo>> FolderSyncBackend::peekInfo(const std::shared_ptr<RemoteFolder> &remote)
{
    // The folder lives until its answer is in.
    return remote->readText(folder::descriptorPath).then([remote](const std::optional<QString> &text) {
        return RemoteArchiveInfo::tryParse(text);
    });
}

} // namespace kelvara::sync

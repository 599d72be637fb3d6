/*
 * The folder destination's entry points. readInfo first clears what this computer's own cut-short
 * upload left, then looks at the folder; where a descriptor has lost its copy, it tries to put
 * that copy back from "backup/" or a temporary name before reporting what is missing. upload and
 * describeCopy hand the work to folder::runUpload, each with a fresh set-aside list. The static
 * helpers build and parse the names of backups and temporary copies and choose which backups the
 * pruning deletes. Every step goes through m_folder, which guardSteps replaces by a GuardedFolder
 * wrapping it.
 */
#include "sync/folder_sync_backend.h"

#include <algorithm>

#include <QTimeZone>

#include "sync/folder_files.h"
#include "sync/folder_upload.h"
#include "sync/guarded_folder.h"

namespace kelvara::sync {

// Expects `name` to end in ".db", since chopped(3) cuts those three characters blindly. Example:
// with "x.db" and "x-2.db" both taken, this gives "x-3.db". The loop ends because `taken` is
// finite.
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

void FolderSyncBackend::guardSteps(LifetimeGuard guard)
{
    // Coroutines already running keep the folder they copied before this, so only later steps go
    // through the guard. A second call wraps the wrapper again.
    m_folder = std::make_shared<GuardedFolder>(m_folder, std::move(guard));
}

QDateTime FolderSyncBackend::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QString FolderSyncBackend::backupName(qint64 revision, const QDateTime &time)
{
    // The field width is a minimum: revision 42 gives "r000042", while a seven-digit revision
    // keeps all its digits.
    return QStringLiteral("kelvara-%1-r%2.db")
        .arg(time.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")))
        .arg(revision, 6, 10, QLatin1Char('0'));
}

QString FolderSyncBackend::incomingName(const QString &deviceId)
{
    // An empty id gives the bare name, which deviceIdOfIncoming maps back to an empty id.
    return deviceId.isEmpty() ? QStringLiteral("kelvara.db.tmp") : QStringLiteral("kelvara.db.%1.tmp").arg(deviceId);
}

QString FolderSyncBackend::deviceIdOfIncoming(const QString &name)
{
    const QString prefix = QStringLiteral("kelvara.db.");
    const QString suffix = QStringLiteral(".tmp");
    // The size test rejects "kelvara.db.tmp", whose 14 characters match both ends only by
    // overlapping. "kelvara.db.ab.tmp" gives "ab".
    if (!name.startsWith(prefix) || !name.endsWith(suffix) || name.size() <= prefix.size() + suffix.size())
        return QString();
    return name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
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
        // Only names backupTime recognises count. The backup just made and copies set aside from
        // other computers are never candidates.
        if (taken && name != justMade && !name.contains(QLatin1String("-from-")))
            backups.append({name, *taken});
    }
    // The one just made counts among those kept.
    const qsizetype kept = qMax<qsizetype>(0, names.contains(justMade) && !justMade.isEmpty() ? keep - 1 : keep);
    if (backups.size() <= kept)
        return {};
    std::sort(backups.begin(), backups.end(), [](const Backup &a, const Backup &b) {
        // Ordering is by the pair (time text, number). yyyyMMdd-HHmmss text sorts as time does,
        // and the name breaks ties. Example: 12 candidates with 9 kept returns the 3 oldest.
        return a.taken != b.taken ? a.taken < b.taken : a.name < b.name;
    });
    QStringList oldest;
    for (qsizetype i = 0; i < backups.size() - kept; ++i)
        oldest.append(backups[i].name);
    return oldest;
}

Task<std::optional<RemoteArchiveInfo>> FolderSyncBackend::readInfo()
{
    // One folder for the whole run, even if guardSteps swaps m_folder meanwhile.
    const std::shared_ptr<RemoteFolder> remote = m_folder;
    const QString own = incomingName(m_deviceId);
    // What an upload of this computer's left when its program ended halfway: the copy of it the
    // folder was still writing, and the copy on its way, unless the descriptor describes it: then
    // it is this computer's copy, whole, and goes into place.
    if (!m_deviceId.isEmpty()) {
        co_await finished(remote->remove(own + QStringLiteral(".tmp")));
        const std::optional<FileDigest> left = co_await finished(remote->digest(own));
        if (left) {
            // A temporary copy that is not kept, either undescribed or a duplicate of the copy in
            // place, is removed.
            const bool kept = co_await placeOwnDescribed(remote, own, *left);
            if (!kept)
                co_await finished(remote->remove(own));
        }
    }
    // No digests here, to keep the common case to listing and reading the descriptor.
    folder::Found found = co_await folder::look(remote, own, false);
    if (found.complete())
        co_return found.descriptor;
    if (found.empty())
        co_return std::nullopt;
    // A descriptor without its copy: an upload cut short may have put the copy aside, or another
    // computer's copy may stand under its temporary name.
    std::optional<QString> at;
    // The backup is searched before other computers' temporary copies.
    if (found.descriptor && !found.hasCopy) {
        at = co_await folder::findAside(remote, *found.descriptor);
        if (!at)
            at = co_await folder::findDescribed(remote, found.incoming, *found.descriptor);
    }
    // With no upload under way, that copy goes back in its place: the folder is then as it was
    // before the upload, and every computer goes on from there.
    if (at && found.incoming.isEmpty()) {
        // When the put-back does not settle, this falls through to the error below.
        const bool settled = co_await putBackDescribed(remote, own, *at, *found.descriptor);
        if (settled)
            co_return found.descriptor;
    }
    // The error is rebuilt so that it carries where the described copy was found, a name
    // placeFound or downloadFound accept.
    CopyNotReadyError error = found.incomplete();
    IncompleteCopy what = error.incomplete();
    what.describedCopyAt = at;
    throw CopyNotReadyError(QString::fromUtf8(error.what()), what);
}

Task<bool> FolderSyncBackend::placeOwnDescribed(std::shared_ptr<RemoteFolder> remote, QString own, FileDigest left)
{
    const std::optional<QString> text = co_await finished(remote->readText(folder::descriptorPath));
    const std::optional<RemoteArchiveInfo> described = RemoteArchiveInfo::tryParse(text);
    // A descriptor without a digest never matches, so the copy is not placed. Size is compared
    // only where the descriptor gives one.
    if (!described || described->sha256 != left.sha256 || (described->size && *described->size != left.size))
        co_return false;
    const bool moved = co_await finished(remote->moveIfFree(own, folder::copyPath));
    if (moved)
        co_return true;
    // The place holds a copy already: where it is this very one, the temporary copy is only a
    // second of it.
    const std::optional<FileDigest> inPlace = co_await finished(remote->digest(folder::copyPath));
    // Example: the same digest already in place gives false, and readInfo deletes this duplicate.
    // A place that cannot be read, or one holding another digest, keeps it.
    co_return !inPlace || inPlace->sha256 != left.sha256;
}

Task<bool> FolderSyncBackend::placeFound(QString name, RemoteArchiveInfo described)
{
    // Only names a look can report, a temporary copy or something under "backup/", may be moved
    // into place.
    if (!folder::isIncomingName(name) && !name.startsWith(folder::backupFolder + QLatin1Char('/')))
        co_return false;
    co_return co_await putBackDescribed(m_folder, incomingName(m_deviceId), name, described);
}

Task<bool> FolderSyncBackend::putBackDescribed(std::shared_ptr<RemoteFolder> remote, QString own, QString at,
                                               RemoteArchiveInfo described)
{
    const bool moved = co_await finished(remote->moveIfFree(at, folder::copyPath));
    if (!moved)
        co_return false;
    // Still the copy of the descriptor still in place: nothing went by meanwhile.
    const folder::Found now = co_await folder::look(remote, own, true);
    // The look reads digests so that copyMatches can compare the moved copy with the descriptor.
    const bool settled = now.complete() && now.descriptor == described && now.copyMatches();
    if (!settled)
        qWarning("The copy put back in place does not stand beside its descriptor any more");
    co_return settled;
}

Task<> FolderSyncBackend::download(QString targetPath)
{
    co_await finished(m_folder->downloadFile(folder::copyPath, targetPath));
}

Task<> FolderSyncBackend::downloadFound(QString name, QString targetPath)
{
    // Only the files a look names: a copy in "backup/", another computer's temporary copy.
    const bool inBackup = name.startsWith(folder::backupFolder + QLatin1Char('/')) && name.count(QLatin1Char('/')) == 1
                          && name.endsWith(QLatin1String(".db"));
    // Anything not exactly one level under "backup/" with ".db", not a temporary copy, or holding
    // ".." goes to the base class instead.
    if ((!inBackup && !folder::isIncomingName(name)) || name.contains(QLatin1String("..")))
        co_return co_await SyncBackend::downloadFound(name, targetPath);
    co_await finished(m_folder->downloadFile(name, targetPath));
}

Task<bool> FolderSyncBackend::holdsSetAside(RemoteArchiveInfo copy)
{
    const std::shared_ptr<RemoteFolder> remote = m_folder;
    const QStringList names = co_await finished(remote->list(folder::backupFolder));
    QStringList descriptors;
    QStringList copies;
    for (const QString &name : names) {
        // Only files named "incomplete-…" count. A name ending in the descriptor's name is read as
        // a descriptor; one containing the copy's name is read as a copy.
        if (!name.startsWith(QLatin1String("incomplete-")))
            continue;
        if (name.endsWith(folder::descriptorPath))
            descriptors.append(folder::backupFolder + QLatin1Char('/') + name);
        else if (name.contains(folder::copyPath))
            copies.append(folder::backupFolder + QLatin1Char('/') + name);
    }
    const bool described = co_await folder::anyDescribes(remote, descriptors, copy);
    if (described)
        co_return true;
    // Without a digest, only the descriptors could have matched.
    if (!copy.sha256)
        co_return false;
    const QHash<QString, FileDigest> digests = co_await folder::digestAll(remote, copies);
    for (const FileDigest &digest : digests) {
        if (digest.sha256 == *copy.sha256)
            co_return true;
    }
    co_return false;
}

QStringList FolderSyncBackend::lastSetAside() const
{
    QStringList paths;
    // A file without a local path is reported by its folder name.
    for (const QString &name : std::as_const(*m_setAside))
        paths.append(m_folder->localPath(name).value_or(name));
    return paths;
}

Task<RemoteArchiveInfo> FolderSyncBackend::upload(SnapshotUpload snapshot, std::optional<RemoteArchiveInfo> base)
{
    // A fresh list per upload, so lastSetAside shows only this upload's moves. runUpload appends
    // to the same list.
    m_setAside = std::make_shared<QStringList>();
    return folder::runUpload(m_folder, m_keepBackups, now(), snapshot, base, std::nullopt, std::nullopt, m_setAside);
}

Task<RemoteArchiveInfo> FolderSyncBackend::describeCopy(RemoteArchiveInfo copy, RemoteArchiveInfo outdated,
                                                        SnapshotUpload snapshot)
{
    // The copy's own digest is what is read back.
    SnapshotUpload described = snapshot;
    // A missing size or digest becomes 0 or empty, so a copy without a digest is never the one
    // read back.
    described.archiveId = copy.archiveId;
    described.size = copy.size.value_or(0);
    described.sha256 = copy.sha256.value_or(QString());
    // No base here: the revision check goes through `outdated`, and `copy` supplies who saved it.
    return folder::runUpload(m_folder, m_keepBackups, now(), described, std::nullopt, outdated, copy,
                             std::make_shared<QStringList>());
}

Task<std::optional<RemoteArchiveInfo>> FolderSyncBackend::peekInfo(std::shared_ptr<RemoteFolder> remote)
{
    // Only the descriptor is read; whether its copy stands beside it is not checked.
    const std::optional<QString> text = co_await finished(remote->readText(folder::descriptorPath));
    co_return RemoteArchiveInfo::tryParse(text);
}

} // namespace kelvara::sync

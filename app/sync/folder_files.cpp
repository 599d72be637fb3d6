#include "sync/folder_files.h"

#include <QRegularExpression>

#include "sync/folder_sync_backend.h"

namespace kelvara::sync::folder {

bool Found::copyMatches() const
{
    return copy && descriptor && (!descriptor->size || *descriptor->size == copy->size)
           && (!descriptor->sha256 || *descriptor->sha256 == copy->sha256);
}

IncompleteCopy Found::state(IncompleteCopyKind kind) const
{
    return IncompleteCopy{.kind = kind,
                          .described = descriptor,
                          .foundSha256 = copy ? std::optional(copy->sha256) : std::nullopt,
                          .foundSize = copy ? std::optional(copy->size) : std::nullopt,
                          .incoming = incoming};
}

CopyNotReadyError Found::incomplete() const
{
    IncompleteCopy what = state(IncompleteCopyKind::copyMismatch);
    QString why;
    if (text && !descriptor) {
        what.kind = IncompleteCopyKind::descriptorUnreadable;
        why = QStringLiteral("Il descrittore della copia nella cartella non si legge");
    } else if (descriptor && !hasCopy) {
        what.kind = IncompleteCopyKind::copyMissing;
        why = QStringLiteral("Il descrittore della revisione %1 è nella cartella senza la sua copia").arg(descriptor->revision);
    } else if (hasCopy) {
        what.kind = IncompleteCopyKind::descriptorMissing;
        why = QStringLiteral("La copia nella cartella non ha descrittore");
    } else {
        what.kind = IncompleteCopyKind::uploadUnfinished;
        why = QStringLiteral("Nella cartella c'è solo il caricamento non finito di un altro computer (%1)")
                  .arg(incoming.join(QStringLiteral(", ")));
    }
    return CopyNotReadyError(why, what);
}

CopyNotReadyError Found::mismatch(const QString &why) const
{
    return CopyNotReadyError(why, state(IncompleteCopyKind::copyMismatch));
}

bool isIncomingName(const QString &name)
{
    return name.startsWith(QLatin1String("kelvara.db.")) && name.endsWith(QLatin1String(".tmp"));
}

Task<QHash<QString, FileDigest>> digestAll(std::shared_ptr<RemoteFolder> folder, QStringList names)
{
    QHash<QString, FileDigest> digests;
    for (const QString &name : std::as_const(names)) {
        if (const std::optional<FileDigest> digest = co_await finished(folder->digest(name)))
            digests.insert(name, *digest);
    }
    co_return digests;
}

Task<Found> look(std::shared_ptr<RemoteFolder> folder, QString own, bool withDigest)
{
    for (int attempt = 1;; ++attempt) {
        Found found;
        found.text = co_await finished(folder->readText(descriptorPath));
        found.descriptor = RemoteArchiveInfo::tryParse(found.text);
        found.hasCopy = co_await finished(folder->exists(copyPath));
        const QStringList names = co_await finished(folder->list(QString()));
        for (const QString &name : names) {
            if (isIncomingName(name) && name != own && name != own + QStringLiteral(".tmp"))
                found.incoming.append(name);
        }
        found.incoming.sort();
        if (found.hasCopy && (withDigest || !found.descriptor)) {
            found.copy = co_await finished(folder->digest(copyPath));
            found.hasCopy = found.copy.has_value();
        }
        // The other uploads' copies, that a keep may set aside, are known by their digests.
        if (withDigest)
            found.incomingCopies = co_await digestAll(folder, found.incoming);
        // The copy's digest is read after its descriptor: where the descriptor has changed
        // meanwhile, another upload went by between the two reads, and the folder is looked at again.
        if (!withDigest || !found.copy || attempt >= 3)
            co_return found;
        const std::optional<QString> again = co_await finished(folder->readText(descriptorPath));
        if (again == found.text)
            co_return found;
    }
}

// Whether a descriptor read back is the one this upload wrote.
bool isWritten(const std::optional<RemoteArchiveInfo> &descriptor, const RemoteArchiveInfo &next)
{
    return descriptor && descriptor->archiveId == next.archiveId && descriptor->revision == next.revision
           && descriptor->sha256 == next.sha256 && descriptor->deviceId == next.deviceId;
}

// The name a file of a copy that is not complete gets in "backup/" when the user keeps another
// archive over it: a name the pruning of backups never takes.
QString asideName(const QString &name, const QDateTime &time, const QStringList &taken)
{
    const QString stamp = time.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = QStringLiteral("incomplete-%1-%2").arg(stamp, name);
    for (int n = 2; taken.contains(candidate); ++n)
        candidate = QStringLiteral("incomplete-%1-%2-%3").arg(stamp).arg(n).arg(name);
    return candidate;
}

namespace {

// What a backup's name says, in either of the two forms ("kelvara-<time>-r<revision>.db" and the
// older "kelvara-r<revision>-<time>.db"): when it was taken (yyyyMMdd-HHmmss), the number
// freeBackupName added for backups of the same second (1 without) and the revision it holds. A
// copy of another computer's set aside by mistake carries "-from-<device>" too.
struct BackupName
{
    QString time;
    int number = 1;
    qint64 revision = 0;
};

std::optional<BackupName> parseBackupName(const QString &name)
{
    static const QRegularExpression byTime(
        QStringLiteral("^kelvara-(\\d{8}-\\d{6})-r(\\d+)(?:-(\\d{1,9}))?(?:-from-.+)?\\.db$"));
    static const QRegularExpression byRevision(QStringLiteral("^kelvara-r(\\d+)-(\\d{8}-\\d{6})\\.db$"));
    if (const QRegularExpressionMatch match = byTime.match(name); match.hasMatch())
        return BackupName{match.captured(1), match.captured(3).isEmpty() ? 1 : match.captured(3).toInt(),
                          match.captured(2).toLongLong()};
    if (const QRegularExpressionMatch match = byRevision.match(name); match.hasMatch())
        return BackupName{match.captured(2), 1, match.captured(1).toLongLong()};
    return std::nullopt;
}

} // namespace

QString numberedName(const QString &path, int number)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype at = dot > slash ? dot : path.size();
    return path.left(at) + QStringLiteral("-%1").arg(number) + path.mid(at);
}

// The highest revision among the backups' names, 0 without one.
qint64 highestBackupRevision(const QStringList &names)
{
    qint64 highest = 0;
    for (const QString &name : names) {
        if (const std::optional<BackupName> backup = parseBackupName(name))
            highest = qMax(highest, backup->revision);
    }
    return highest;
}

// The name in "backup/" of another computer's copy this upload set aside by mistake and could not
// put back: the revision and the computer its descriptor gives it.
QString displacedName(const RemoteArchiveInfo &described, const QDateTime &time, const QStringList &taken)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]+"));
    QString device = described.device;
    device.replace(unsafe, QStringLiteral("_"));
    if (device.isEmpty())
        device = QStringLiteral("unknown");
    const QString stem = freeBackupName(FolderSyncBackend::backupName(described.revision, time), taken).chopped(3);
    return QStringLiteral("%1-from-%2.db").arg(stem, device.left(40));
}

Task<> removeAll(std::shared_ptr<RemoteFolder> folder, QStringList paths)
{
    for (const QString &path : std::as_const(paths))
        co_await finished(folder->remove(path));
}

Task<std::optional<QString>> findAside(std::shared_ptr<RemoteFolder> folder, RemoteArchiveInfo described)
{
    if (!described.sha256)
        co_return std::nullopt;
    const QStringList names = co_await finished(folder->list(backupFolder));
    QStringList candidates;
    for (const QString &name : names) {
        const std::optional<BackupName> backup = parseBackupName(name);
        if (backup && backup->revision == described.revision)
            candidates.append(backupFolder + QLatin1Char('/') + name);
    }
    const QHash<QString, FileDigest> digests = co_await digestAll(folder, candidates);
    for (auto it = digests.cbegin(); it != digests.cend(); ++it) {
        if (it->sha256 == *described.sha256 && (!described.size || *described.size == it->size))
            co_return it.key();
    }
    co_return std::nullopt;
}

Task<std::optional<QString>> findDescribed(std::shared_ptr<RemoteFolder> folder, QStringList names,
                                           RemoteArchiveInfo described)
{
    if (!described.sha256 || names.isEmpty())
        co_return std::nullopt;
    const QHash<QString, FileDigest> digests = co_await digestAll(folder, names);
    for (const QString &name : std::as_const(names)) {
        const auto digest = digests.constFind(name);
        if (digest != digests.cend() && digest->sha256 == *described.sha256
            && (!described.size || *described.size == digest->size))
            co_return name;
    }
    co_return std::nullopt;
}

Task<bool> anyDescribes(std::shared_ptr<RemoteFolder> folder, QStringList paths, RemoteArchiveInfo copy)
{
    for (const QString &path : std::as_const(paths)) {
        const std::optional<QString> text = co_await finished(folder->readText(path));
        const std::optional<RemoteArchiveInfo> described = RemoteArchiveInfo::tryParse(text);
        if (described && described->sha256 && described->sameCopyAs(copy))
            co_return true;
    }
    co_return false;
}

// When a backup was taken, for the pruning; none for a name of neither form.
std::optional<std::pair<QString, int>> backupTime(const QString &name)
{
    if (const std::optional<BackupName> backup = parseBackupName(name))
        return std::pair(backup->time, backup->number);
    return std::nullopt;
}

} // namespace kelvara::sync::folder

#include "sync/folder_files.h"

#include <QRegularExpression>

#include "sync/background_task.h"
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

QFuture<QHash<QString, FileDigest>> digestAll(const std::shared_ptr<RemoteFolder> &folder, const QStringList &names)
{
    auto digests = std::make_shared<QHash<QString, FileDigest>>();
    auto context = makeStepContext();
    QFuture<void> chain = QtFuture::makeReadyFuture();
    for (const QString &name : names) {
        chain = chain.then(context.get(), [folder, name, digests, context] {
                         return folder->digest(name).then(context.get(), [name, digests](const std::optional<FileDigest> &digest) {
                             if (digest)
                                 digests->insert(name, *digest);
                         });
                     })
                    .unwrap();
    }
    return chain.then(context.get(), [digests, context] { return *digests; });
}

// The copy's digest is read after its descriptor: where the descriptor has changed meanwhile,
// another upload went by between the two reads, and the folder is looked at again.
namespace {

QFuture<Found> lookAgainIfMoved(const std::shared_ptr<RemoteFolder> &folder, const QString &own, bool withDigest,
                                int attempt, const Found &found)
{
    if (!withDigest || !found.copy || attempt >= 3)
        return QtFuture::makeReadyFuture(found);
    auto context = makeStepContext();
    return folder->readText(descriptorPath)
        .then(context.get(),
              [folder, own, withDigest, attempt, found, context](const std::optional<QString> &text) {
                  if (text == found.text)
                      return QtFuture::makeReadyFuture(found);
                  return look(folder, own, withDigest, attempt + 1);
              })
        .unwrap();
}

} // namespace

QFuture<Found> look(const std::shared_ptr<RemoteFolder> &folder, const QString &own, bool withDigest, int attempt)
{
    auto found = std::make_shared<Found>();
    auto context = makeStepContext();
    return folder->readText(descriptorPath)
        .then(context.get(),
              [folder, found](const std::optional<QString> &text) {
                  found->text = text;
                  found->descriptor = RemoteArchiveInfo::tryParse(text);
                  return folder->exists(copyPath);
              })
        .unwrap()
        .then(context.get(),
              [folder, found](bool hasCopy) {
                  found->hasCopy = hasCopy;
                  return folder->list(QString());
              })
        .unwrap()
        .then(context.get(),
              [folder, found, own, withDigest, context](const QStringList &names) {
                  for (const QString &name : names) {
                      if (isIncomingName(name) && name != own && name != own + QStringLiteral(".tmp"))
                          found->incoming.append(name);
                  }
                  found->incoming.sort();
                  if (!found->hasCopy || (!withDigest && found->descriptor))
                      return QtFuture::makeReadyFuture();
                  return folder->digest(copyPath).then(context.get(), [found, context](const std::optional<FileDigest> &copy) {
                      found->copy = copy;
                      found->hasCopy = copy.has_value();
                  });
              })
        .unwrap()
        .then(context.get(),
              [folder, found, withDigest, context] {
                  // The other uploads' copies, that a keep may set aside, are known by their digests.
                  if (!withDigest)
                      return QtFuture::makeReadyFuture();
                  return digestAll(folder, found->incoming).then(context.get(), [found](const QHash<QString, FileDigest> &digests) {
                      found->incomingCopies = digests;
                  });
              })
        .unwrap()
        .then(context.get(),
              [folder, own, withDigest, attempt, found, context] {
                  return lookAgainIfMoved(folder, own, withDigest, attempt, *found);
              })
        .unwrap();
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

// Deletes the names one after the other.
QFuture<void> removeAll(const std::shared_ptr<RemoteFolder> &folder, QStringList paths)
{
    if (paths.isEmpty())
        return QtFuture::makeReadyFuture();
    const QString first = paths.takeFirst();
    auto context = makeStepContext();
    return folder->remove(first).then(context.get(), [folder, paths, context] { return removeAll(folder, paths); }).unwrap();
}

// Where "backup/" holds the copy `described` (by its revision in the name and its digest): an
// upload cut short after it put that copy aside. None where the descriptor gives no digest.
QFuture<std::optional<QString>> findAside(const std::shared_ptr<RemoteFolder> &folder, const RemoteArchiveInfo &described)
{
    if (!described.sha256)
        return QtFuture::makeReadyFuture(std::optional<QString>());
    auto context = makeStepContext();
    return folder->list(backupFolder)
        .then(context.get(),
              [folder, described](const QStringList &names) {
                  QStringList candidates;
                  for (const QString &name : names) {
                      const std::optional<BackupName> backup = parseBackupName(name);
                      if (backup && backup->revision == described.revision)
                          candidates.append(backupFolder + QLatin1Char('/') + name);
                  }
                  return digestAll(folder, candidates);
              })
        .unwrap()
        .then(context.get(), [described, context](const QHash<QString, FileDigest> &digests) -> std::optional<QString> {
            for (auto it = digests.cbegin(); it != digests.cend(); ++it) {
                if (it->sha256 == *described.sha256 && (!described.size || *described.size == it->size))
                    return it.key();
            }
            return std::nullopt;
        });
}

// Whether one of the descriptors `paths` describes `copy`.
QFuture<bool> anyDescribes(const std::shared_ptr<RemoteFolder> &folder, QStringList paths, const RemoteArchiveInfo &copy)
{
    if (paths.isEmpty())
        return QtFuture::makeReadyFuture(false);
    const QString first = paths.takeFirst();
    auto context = makeStepContext();
    return folder->readText(first)
        .then(context.get(),
              [folder, paths, copy, context](const std::optional<QString> &text) {
                  const std::optional<RemoteArchiveInfo> described = RemoteArchiveInfo::tryParse(text);
                  if (described && described->sha256 && described->sameCopyAs(copy))
                      return QtFuture::makeReadyFuture(true);
                  return anyDescribes(folder, paths, copy);
              })
        .unwrap();
}

// When a backup was taken, for the pruning; none for a name of neither form.
std::optional<std::pair<QString, int>> backupTime(const QString &name)
{
    if (const std::optional<BackupName> backup = parseBackupName(name))
        return std::pair(backup->time, backup->number);
    return std::nullopt;
}

} // namespace kelvara::sync::folder

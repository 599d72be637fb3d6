#include "sync/folder_sync_backend.h"

#include <algorithm>
#include <limits>

#include <QPromise>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include "app_thread_future.h"
#include "data/archive/archive_copy.h"
#include "files/json_file.h"
#include "sync/background_task.h"

namespace kelvara::sync {

namespace {

const QString copyPath = QStringLiteral("kelvara.db");
const QString descriptorPath = QStringLiteral("kelvara.json");
const QString backupFolder = QStringLiteral("backup");

// What the folder holds.
struct Found
{
    // The descriptor file's text (none when there is no such file) and what it says.
    std::optional<QString> text;
    std::optional<RemoteArchiveInfo> descriptor;
    bool hasCopy = false;
    // The copy's size and digest, where they were read.
    std::optional<FileDigest> copy;
    // Temporary copies of other computers' uploads, under way or left when a program ended.
    QStringList incoming;

    bool complete() const { return descriptor && hasCopy; }
    bool empty() const { return !text && !hasCopy && incoming.isEmpty(); }
    // Whether the copy is the one the descriptor describes, as far as it says.
    bool copyMatches() const
    {
        return copy && descriptor && (!descriptor->size || *descriptor->size == copy->size)
               && (!descriptor->sha256 || *descriptor->sha256 == copy->sha256);
    }
    // Neither complete nor empty: what is wrong.
    CopyNotReadyError incomplete() const
    {
        IncompleteCopy what{.described = descriptor,
                            .foundSha256 = copy ? std::optional(copy->sha256) : std::nullopt};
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
    // The copy does not match its descriptor.
    CopyNotReadyError mismatch(const QString &why) const
    {
        return CopyNotReadyError(why, IncompleteCopy{.kind = IncompleteCopyKind::copyMismatch,
                                                     .described = descriptor,
                                                     .foundSha256 = copy ? std::optional(copy->sha256) : std::nullopt});
    }
};

// Whether a file name is the temporary copy of an upload: "kelvara.db.tmp", "kelvara.db.<id>.tmp",
// and the copies of them still being written.
bool isIncomingName(const QString &name)
{
    return name.startsWith(QLatin1String("kelvara.db.")) && name.endsWith(QLatin1String(".tmp"));
}

// Looks at the folder; `own` is this computer's temporary copy, which is no one else's upload.
// The copy's digest is read when `withDigest` is set, and for a copy without a descriptor.
QFuture<Found> look(const std::shared_ptr<RemoteFolder> &folder, const QString &own, bool withDigest)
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
                  if (!found->hasCopy || (!withDigest && found->descriptor))
                      return QtFuture::makeReadyFuture(*found);
                  return folder->digest(copyPath).then(context.get(), [found, context](const std::optional<FileDigest> &copy) {
                      found->copy = copy;
                      found->hasCopy = copy.has_value();
                      return *found;
                  });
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

// The highest revision among the backups' names, 0 without one.
qint64 highestBackupRevision(const QStringList &names)
{
    static const QRegularExpression byTime(QStringLiteral("^kelvara-\\d{8}-\\d{6}-r(\\d+)(?:-\\d{1,9})?\\.db$"));
    static const QRegularExpression byRevision(QStringLiteral("^kelvara-r(\\d+)-\\d{8}-\\d{6}\\.db$"));
    qint64 highest = 0;
    for (const QString &name : names) {
        for (const QRegularExpression *pattern : {&byTime, &byRevision}) {
            const QRegularExpressionMatch match = pattern->match(name);
            if (match.hasMatch())
                highest = qMax(highest, match.captured(1).toLongLong());
        }
    }
    return highest;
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

// When a backup was taken, by its name in either of the two forms: the time (yyyyMMdd-HHmmss)
// and, for backups taken in the same second, the number freeBackupName added (1 without).
// None for a name of neither form.
std::optional<std::pair<QString, int>> backupTime(const QString &name)
{
    static const QRegularExpression byTime(QStringLiteral("^kelvara-(\\d{8}-\\d{6})-r\\d+(?:-(\\d{1,9}))?\\.db$"));
    static const QRegularExpression byRevision(QStringLiteral("^kelvara-r\\d+-(\\d{8}-\\d{6})\\.db$"));
    for (const QRegularExpression *pattern : {&byTime, &byRevision}) {
        const QRegularExpressionMatch match = pattern->match(name);
        if (match.hasMatch())
            return std::pair(match.captured(1), match.captured(2).isEmpty() ? 1 : match.captured(2).toInt());
    }
    return std::nullopt;
}

} // namespace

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
        const std::optional<std::pair<QString, int>> taken = backupTime(name);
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
        cleared = removeAll(m_folder, {own + QStringLiteral(".tmp"), own});
    }
    auto context = makeStepContext();
    return cleared.then(context.get(), [folder = m_folder, own, context] { return look(folder, own, false); })
        .unwrap()
        .then([](const Found &found) -> std::optional<RemoteArchiveInfo> {
            if (found.complete())
                return found.descriptor;
            if (found.empty())
                return std::nullopt;
            throw found.incomplete();
        });
}

QFuture<void> FolderSyncBackend::download(const QString &targetPath)
{
    return m_folder->downloadFile(copyPath, targetPath);
}

namespace {

// One upload into the folder, step by step.
struct FolderUpload : std::enable_shared_from_this<FolderUpload>
{
    std::shared_ptr<RemoteFolder> folder;
    std::shared_ptr<QObject> context = makeStepContext();
    SnapshotUpload snapshot;
    std::optional<RemoteArchiveInfo> base;
    RemoteArchiveInfo next;
    QString incoming;
    int keepBackups = 0;
    QDateTime now;
    // What the folder held at the last look before the copy was put in place.
    Found found;
    // Files of a copy that is not complete, to move aside at the user's word.
    QStringList aside;
    // The backup just made, which the pruning keeps.
    QString backup;
    // The incoming copy has been moved into place (it is no temporary file any more).
    bool placed = false;
    // Descriptors written over another's, when this copy is in place.
    int writes = 0;

    QObject *step() const { return context.get(); }

    // Whether this upload may go on over what the folder holds; refuses it otherwise, and sets
    // the revision the new copy gets.
    void admit(const Found &now)
    {
        found = now;
        aside.clear();
        const bool ours = now.copy && (now.copy->sha256 == snapshot.sha256 || now.copy->sha256 == snapshot.ownEarlierSha256);
        qint64 previous = 0;
        if (now.complete()) {
            const RemoteArchiveInfo &current = *now.descriptor;
            if (!base || base->revision != current.revision || base->archiveId != current.archiveId)
                throw RevisionConflict(current);
            if (now.copy && !ours) {
                if (snapshot.setAsideIncomplete) {
                    // Only the very copy the user agreed to put aside: one replaced since, or come
                    // whole, is asked about anew.
                    const bool same = snapshot.setAsideSha256 ? now.copy->sha256 == *snapshot.setAsideSha256
                                                              : !now.copyMatches();
                    if (!same && now.copyMatches())
                        throw RevisionConflict(current);
                    if (!same)
                        throw now.mismatch(QStringLiteral("La copia nella cartella è cambiata"));
                    aside = {copyPath, descriptorPath};
                } else if (!now.copyMatches()) {
                    // A cloud client may have brought the descriptor without its copy, or the copy
                    // without its descriptor: such a copy is not put aside unread. A copy of this
                    // computer's own upload cut short may go.
                    throw now.mismatch(QStringLiteral("La copia nella cartella non corrisponde ancora al suo descrittore"));
                }
            }
            previous = current.revision;
        } else if (!now.empty()) {
            const bool ownCutShort = now.hasCopy && !now.text && now.incoming.isEmpty() && ours;
            // The service names as base the descriptor of a copy this computer's own upload put
            // aside before it was cut short.
            const bool ownCopyAside = now.descriptor && !now.hasCopy && now.incoming.isEmpty() && base
                                      && base->sameCopyAs(*now.descriptor);
            if (snapshot.setAsideIncomplete) {
                if (now.copy && snapshot.setAsideSha256 && now.copy->sha256 != *snapshot.setAsideSha256)
                    throw now.incomplete(); // another copy than the one the user agreed to put aside
                if (now.text)
                    aside.append(descriptorPath);
                if (now.hasCopy)
                    aside.append(copyPath);
                aside.append(now.incoming);
            } else if (!ownCutShort && !ownCopyAside) {
                throw now.incomplete();
            }
            if (now.descriptor)
                previous = now.descriptor->revision;
            else if (base)
                previous = base->revision;
        }
        if (previous == std::numeric_limits<qint64>::max())
            throw FileError(QStringLiteral("The copy in the sync folder has the highest revision there can be"));
        next.revision = previous + 1;
    }

    QFuture<RemoteArchiveInfo> start()
    {
        auto self = shared_from_this();
        return look(folder, incoming, false)
            .then(step(),
                  [self](const Found &now) {
                      self->admit(now);
                      return self->folder->uploadFile(self->incoming, self->snapshot.path);
                  })
            .unwrap()
            // Another computer may have put its copy in place while ours travelled.
            .then(step(), [self] { return look(self->folder, self->incoming, true); })
            .unwrap()
            .then(step(),
                  [self](const Found &now) {
                      self->admit(now);
                      return self->folder->list(backupFolder);
                  })
            .unwrap()
            .then(step(), [self](const QStringList &names) { return self->putAside(names); })
            .unwrap()
            .then(step(),
                  [self] {
                      return self->folder->move(self->incoming, copyPath).then(self->step(), [self] { self->placed = true; });
                  })
            .unwrap()
            .then(step(), [self] { return self->readBack(); })
            .unwrap();
    }

    // The copy the new one replaces goes into "backup/"; a copy that is not complete, at the
    // user's word, goes there whole, its descriptor and other uploads' copies with it.
    QFuture<void> putAside(const QStringList &names)
    {
        QStringList taken = names;
        QList<std::pair<QString, QString>> moves;
        if (!aside.isEmpty()) {
            if (!found.descriptor)
                next.revision = qMax(next.revision, highestBackupRevision(names) + 1);
            for (const QString &name : std::as_const(aside)) {
                const QString target = asideName(name, now, taken);
                taken.append(target);
                moves.append({name, backupFolder + QLatin1Char('/') + target});
            }
        } else if (found.hasCopy) {
            // A copy beside a missing or damaged descriptor is kept as revision 0.
            const qint64 revision = found.descriptor ? found.descriptor->revision : 0;
            backup = freeBackupName(FolderSyncBackend::backupName(revision, now), names);
            moves.append({copyPath, backupFolder + QLatin1Char('/') + backup});
        }
        return moveAll(moves);
    }

    QFuture<void> moveAll(QList<std::pair<QString, QString>> moves)
    {
        if (moves.isEmpty())
            return QtFuture::makeReadyFuture();
        const auto [from, to] = moves.takeFirst();
        auto self = shared_from_this();
        return folder->move(from, to).then(step(), [self, moves] { return self->moveAll(moves); }).unwrap();
    }

    // Reads back what is in place: another upload may have put its copy there at the same time.
    // The descriptor is written only over this copy, and the upload holds only while both are
    // this upload's.
    QFuture<RemoteArchiveInfo> readBack()
    {
        auto self = shared_from_this();
        return folder->digest(copyPath)
            .then(step(),
                  [self](const std::optional<FileDigest> &copy) {
                      if (!copy || copy->sha256 != self->snapshot.sha256)
                          return self->lost();
                      ++self->writes;
                      return self->folder->writeText(descriptorPath, QString::fromUtf8(indentedJson(self->next.toJson())))
                          .then(self->step(), [self] { return look(self->folder, self->incoming, true); })
                          .unwrap()
                          .then(self->step(), [self](const Found &now) { return self->confirm(now); })
                          .unwrap();
                  })
            .unwrap();
    }

    QFuture<RemoteArchiveInfo> confirm(const Found &now)
    {
        const bool copyIsOurs = now.copy && now.copy->sha256 == snapshot.sha256;
        if (copyIsOurs && isWritten(now.descriptor, next))
            return prune();
        if (copyIsOurs) {
            // Another upload wrote its descriptor over this one's: this copy is the one in place.
            if (writes < 3)
                return readBack();
            throw now.mismatch(QStringLiteral("Il descrittore della copia appena caricata è stato sostituito"));
        }
        // Another upload's copy took this one's place after this descriptor was written: the
        // descriptor may stand over that copy now.
        if (isWritten(now.descriptor, next))
            return describeCopyInPlace(now);
        return lost();
    }

    // Another computer's copy is in place: nothing of this upload holds. The destination as it
    // now is: a conflict when it holds a copy whole, else a copy not complete yet.
    QFuture<RemoteArchiveInfo> lost()
    {
        auto self = shared_from_this();
        return look(folder, incoming, true).then(step(), [self](const Found &now) -> RemoteArchiveInfo {
            if (now.complete() && now.copyMatches())
                throw RevisionConflict(*now.descriptor);
            if (now.complete())
                throw now.mismatch(QStringLiteral("La copia di un altro computer ha preso il posto di questa"));
            throw now.incomplete();
        });
    }

    // This upload's descriptor stands over another upload's copy, whose own descriptor it may
    // have replaced: it is written anew for that copy, from the copy itself (the other upload,
    // when it is still going on, writes its own over it), and the upload is lost.
    QFuture<RemoteArchiveInfo> describeCopyInPlace(const Found &now)
    {
        auto scratch = std::make_shared<QTemporaryDir>();
        const QString local = scratch->filePath(QStringLiteral("copy.db"));
        const FileDigest copy = *now.copy;
        auto self = shared_from_this();
        return folder->downloadFile(copyPath, local)
            .then(step(), [local, scratch] { return runInPool([local] { return archive::inspectArchiveCopy(local); }); })
            .unwrap()
            .then(step(),
                  [self, copy, scratch](const archive::ArchiveCopyInfo &content) {
                      RemoteArchiveInfo described = self->next;
                      described.archiveId = content.archiveId.value_or(QString());
                      described.device = QString();
                      described.deviceId = std::nullopt;
                      described.size = copy.size;
                      described.sha256 = copy.sha256;
                      if (!content.archiveId)
                          throw CopyNotReadyError(QStringLiteral("La copia di un altro computer ha preso il posto di questa"),
                                                  IncompleteCopy{.kind = IncompleteCopyKind::copyMismatch,
                                                                 .foundSha256 = copy.sha256});
                      return self->folder->writeText(descriptorPath, QString::fromUtf8(indentedJson(described.toJson())))
                          .then(self->step(), [described]() -> RemoteArchiveInfo { throw RevisionConflict(described); });
                  })
            .unwrap();
    }

    QFuture<RemoteArchiveInfo> prune()
    {
        auto self = shared_from_this();
        return folder->list(backupFolder)
            .then(step(),
                  [self](const QStringList &names) {
                      QStringList paths;
                      for (const QString &name : FolderSyncBackend::backupsToPrune(names, self->keepBackups, self->backup))
                          paths.append(backupFolder + QLatin1Char('/') + name);
                      return removeAll(self->folder, paths);
                  })
            .unwrap()
            .then(step(), [self] { return self->next; });
    }
};

} // namespace

QFuture<RemoteArchiveInfo> FolderSyncBackend::upload(const SnapshotUpload &snapshot,
                                                     const std::optional<RemoteArchiveInfo> &base)
{
    auto run = std::make_shared<FolderUpload>();
    run->folder = m_folder;
    run->snapshot = snapshot;
    run->base = base;
    run->keepBackups = m_keepBackups;
    run->now = now();
    run->incoming = incomingName(snapshot.deviceId);
    run->next = RemoteArchiveInfo{snapshot.archiveId, 0,         supportedSchemaVersion, run->now, snapshot.deviceName,
                                  snapshot.size,      snapshot.sha256, snapshot.deviceId};
    QObject *context = run->step();

    QFuture<RemoteArchiveInfo> done;
    try {
        done = run->start();
    } catch (...) {
        done = QtFuture::makeExceptionalFuture<RemoteArchiveInfo>(std::current_exception());
    }

    // A failed upload takes its temporary copy with it, as far as it can.
    auto promise = std::make_shared<QPromise<RemoteArchiveInfo>>();
    promise->start();
    done.then(context, [run, promise](QFuture<RemoteArchiveInfo> ended) {
        std::exception_ptr failure;
        try {
            promise->addResult(ended.result());
            promise->finish();
            return;
        } catch (...) {
            failure = std::current_exception();
        }
        const auto fail = [promise, failure] {
            promise->setException(failure);
            promise->finish();
        };
        if (run->placed) {
            fail();
            return;
        }
        // The folder's own failure is the one to report, whatever the removal gives.
        run->folder->remove(run->incoming).then(run->step(), [run, fail](QFuture<void>) { fail(); });
    });
    return promise->future();
}

QFuture<std::optional<RemoteArchiveInfo>> FolderSyncBackend::peekInfo(const std::shared_ptr<RemoteFolder> &folder)
{
    // The folder lives until its answer is in.
    return folder->readText(descriptorPath).then([folder](const std::optional<QString> &text) {
        return RemoteArchiveInfo::tryParse(text);
    });
}

} // namespace kelvara::sync

#include "sync/folder_sync_backend.h"

#include <algorithm>
#include <limits>

#include <QPromise>
#include <QRegularExpression>
#include <QTimeZone>

#include "files/json_file.h"
#include "sync/background_task.h"

namespace kelvara::sync {

namespace {

const QString copyPath = QStringLiteral("kelvara.db");
const QString descriptorPath = QStringLiteral("kelvara.json");
const QString backupFolder = QStringLiteral("backup");

// What the folder holds: the descriptor as it parses, and whether the copy is there.
struct Found
{
    std::optional<RemoteArchiveInfo> descriptor;
    bool hasCopy = false;

    // The copy others see: a descriptor with no copy, or a copy with none, is no copy.
    std::optional<RemoteArchiveInfo> current() const { return hasCopy ? descriptor : std::nullopt; }
};

QFuture<Found> look(const std::shared_ptr<RemoteFolder> &folder)
{
    auto context = makeStepContext();
    return folder->readText(descriptorPath)
        .then(context.get(),
              [folder, context](const std::optional<QString> &text) {
                  const std::optional<RemoteArchiveInfo> descriptor = RemoteArchiveInfo::tryParse(text);
                  return folder->exists(copyPath).then([descriptor](bool hasCopy) {
                      return Found{descriptor, hasCopy};
                  });
              })
        .unwrap();
}

// Refuses the upload when the folder's copy is not the one the upload replaces; else the
// revision the new copy gets.
qint64 nextRevision(const Found &found, const std::optional<RemoteArchiveInfo> &base)
{
    if (const std::optional<RemoteArchiveInfo> current = found.current()) {
        if (!base || base->revision != current->revision || base->archiveId != current->archiveId)
            throw RevisionConflict(*current);
    }
    const qint64 revision = found.descriptor ? found.descriptor->revision : 0;
    if (revision == std::numeric_limits<qint64>::max())
        throw FileError(QStringLiteral("The copy in the sync folder has the highest revision there can be"));
    return revision + 1;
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
    QFuture<void> cleared = QtFuture::makeReadyFuture();
    if (!m_deviceId.isEmpty()) {
        // The copy on its way, and the copy of it the folder was still writing.
        const QString incoming = incomingName(m_deviceId);
        cleared = removeAll(m_folder, {incoming + QStringLiteral(".tmp"), incoming});
    }
    auto context = makeStepContext();
    return cleared.then(context.get(), [folder = m_folder, context] { return look(folder); })
        .unwrap()
        .then([](const Found &found) { return found.current(); });
}

QFuture<void> FolderSyncBackend::download(const QString &targetPath)
{
    return m_folder->downloadFile(copyPath, targetPath);
}

QFuture<RemoteArchiveInfo> FolderSyncBackend::upload(const SnapshotUpload &snapshot,
                                                     const std::optional<RemoteArchiveInfo> &base)
{
    struct Upload
    {
        std::shared_ptr<RemoteFolder> folder;
        std::shared_ptr<QObject> context = makeStepContext();
        SnapshotUpload snapshot;
        RemoteArchiveInfo next;
        QString incoming;
        QString backup;
        int keepBackups = 0;
        QDateTime now;
        bool placed = false;
    };
    auto run = std::make_shared<Upload>();
    run->folder = m_folder;
    run->snapshot = snapshot;
    run->keepBackups = m_keepBackups;
    run->now = now();
    run->incoming = incomingName(snapshot.deviceId);
    run->next = RemoteArchiveInfo{snapshot.archiveId, 0,         supportedSchemaVersion, run->now, snapshot.deviceName,
                                  snapshot.size,      snapshot.sha256, snapshot.deviceId};
    QObject *context = run->context.get();

    QFuture<RemoteArchiveInfo> done =
        look(run->folder)
            .then(context,
                  [run, base](const Found &found) {
                      nextRevision(found, base);
                      return run->folder->uploadFile(run->incoming, run->snapshot.path);
                  })
            .unwrap()
            // Another computer may have put its copy in place while ours travelled.
            .then(context, [run] { return look(run->folder); })
            .unwrap()
            .then(context,
                  [run, base](const Found &found) {
                      run->next.revision = nextRevision(found, base);
                      if (!found.hasCopy || !found.descriptor || (!found.descriptor->sha256 && !found.descriptor->size))
                          return QtFuture::makeReadyFuture(found);
                      // A cloud client may have brought the descriptor without its copy, or the
                      // copy without its descriptor: such a copy is not put aside unread.
                      return run->folder->digest(copyPath).then(run->context.get(), [run, found](const std::optional<FileDigest> &copy) {
                          const RemoteArchiveInfo &described = *found.descriptor;
                          const bool matches = copy && (!described.size || *described.size == copy->size)
                                               && (!described.sha256 || *described.sha256 == copy->sha256);
                          const bool ours = copy
                                            && (copy->sha256 == run->snapshot.sha256
                                                || copy->sha256 == run->snapshot.ownEarlierSha256);
                          if (!matches && !ours)
                              throw CopyNotReadyError(
                                  QStringLiteral("La copia nella cartella non corrisponde ancora al suo descrittore"));
                          return found;
                      });
                  })
            .unwrap()
            .then(context,
                  [run](const Found &found) {
                      return run->folder->list(backupFolder).then(run->context.get(), [run, found](const QStringList &names) {
                          if (!found.hasCopy)
                              return QtFuture::makeReadyFuture();
                          // A copy beside a missing or damaged descriptor is kept as revision 0.
                          const qint64 revision = found.descriptor ? found.descriptor->revision : 0;
                          run->backup = freeBackupName(backupName(revision, run->now), names);
                          return run->folder->move(copyPath, backupFolder + QLatin1Char('/') + run->backup);
                      }).unwrap();
                  })
            .unwrap()
            .then(context, [run] { return run->folder->move(run->incoming, copyPath); })
            .unwrap()
            .then(context,
                  [run] {
                      run->placed = true;
                      return run->folder->writeText(descriptorPath, QString::fromUtf8(indentedJson(run->next.toJson())));
                  })
            .unwrap()
            .then(context, [run] { return run->folder->list(backupFolder); })
            .unwrap()
            .then(context,
                  [run](const QStringList &names) {
                      QStringList paths;
                      for (const QString &name : backupsToPrune(names, run->keepBackups, run->backup))
                          paths.append(backupFolder + QLatin1Char('/') + name);
                      return removeAll(run->folder, paths);
                  })
            .unwrap()
            .then([run] { return run->next; });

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
        run->folder->remove(run->incoming).then(run->context.get(), [run, fail](QFuture<void>) { fail(); });
    });
    return promise->future();
}

} // namespace kelvara::sync

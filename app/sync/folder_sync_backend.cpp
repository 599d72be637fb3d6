#include "sync/folder_sync_backend.h"

#include <algorithm>
#include <limits>

#include <QRegularExpression>
#include <QTimeZone>

#include "files/json_file.h"
#include "sync/background_task.h"

namespace kelvara::sync {

namespace {

const QString copyPath = QStringLiteral("kelvara.db");
const QString descriptorPath = QStringLiteral("kelvara.json");
const QString incomingPath = QStringLiteral("kelvara.db.tmp");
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

} // namespace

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
    const QDateTime utc = time.toUTC();
    const QDate date = utc.date();
    const QTime clock = utc.time();
    return QStringLiteral("kelvara-r%1-%2%3%4-%5%6%7.db")
        .arg(revision, 6, 10, QLatin1Char('0'))
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(clock.hour(), 2, 10, QLatin1Char('0'))
        .arg(clock.minute(), 2, 10, QLatin1Char('0'))
        .arg(clock.second(), 2, 10, QLatin1Char('0'));
}

QStringList FolderSyncBackend::backupsToPrune(const QStringList &names, int keep)
{
    static const QRegularExpression pattern(QStringLiteral("^kelvara-r(\\d+)-(\\d{8}-\\d{6})\\.db$"));
    struct Backup
    {
        QString name;
        QString revision; // digits without leading zeros: longer is larger
        QString time;
    };
    QList<Backup> backups;
    for (const QString &name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        QString revision = match.captured(1);
        while (revision.size() > 1 && revision.startsWith(QLatin1Char('0')))
            revision.remove(0, 1);
        backups.append({name, revision, match.captured(2)});
    }
    if (backups.size() <= keep)
        return {};
    std::sort(backups.begin(), backups.end(), [](const Backup &a, const Backup &b) {
        if (a.revision.size() != b.revision.size())
            return a.revision.size() < b.revision.size();
        if (a.revision != b.revision)
            return a.revision < b.revision;
        return a.time < b.time;
    });
    QStringList oldest;
    for (qsizetype i = 0; i < backups.size() - keep; ++i)
        oldest.append(backups[i].name);
    return oldest;
}

QFuture<std::optional<RemoteArchiveInfo>> FolderSyncBackend::readInfo()
{
    return look(m_folder).then([](const Found &found) { return found.current(); });
}

QFuture<void> FolderSyncBackend::download(const QString &targetPath)
{
    return m_folder->downloadFile(copyPath, targetPath);
}

QFuture<RemoteArchiveInfo> FolderSyncBackend::upload(const QString &snapshotPath, const QString &archiveId,
                                                     const QString &deviceName,
                                                     const std::optional<RemoteArchiveInfo> &base)
{
    struct Upload
    {
        std::shared_ptr<RemoteFolder> folder;
        std::shared_ptr<QObject> context = makeStepContext();
        RemoteArchiveInfo next;
        int keepBackups = 0;
        QDateTime now;
    };
    auto run = std::make_shared<Upload>();
    run->folder = m_folder;
    run->keepBackups = m_keepBackups;
    run->now = now();
    run->next = RemoteArchiveInfo{archiveId, 0, supportedSchemaVersion, run->now, deviceName};
    QObject *context = run->context.get();

    return look(run->folder)
        .then(context,
              [run, base, snapshotPath](const Found &found) {
                  nextRevision(found, base);
                  return run->folder->uploadFile(incomingPath, snapshotPath);
              })
        .unwrap()
        // Another computer may have put its copy in place while ours travelled.
        .then(context, [run] { return look(run->folder); })
        .unwrap()
        .then(context,
              [run, base](const Found &found) {
                  run->next.revision = nextRevision(found, base);
                  if (!found.hasCopy)
                      return QtFuture::makeReadyFuture();
                  // A copy beside a missing or damaged descriptor is kept as revision 0.
                  const qint64 revision = found.descriptor ? found.descriptor->revision : 0;
                  return run->folder->move(copyPath, backupFolder + QLatin1Char('/') + backupName(revision, run->now));
              })
        .unwrap()
        .then(context, [run] { return run->folder->move(incomingPath, copyPath); })
        .unwrap()
        .then(context,
              [run] {
                  return run->folder->writeText(descriptorPath, QString::fromUtf8(indentedJson(run->next.toJson())));
              })
        .unwrap()
        .then(context, [run] { return run->folder->list(backupFolder); })
        .unwrap()
        .then(context,
              [run](const QStringList &names) {
                  QStringList paths;
                  for (const QString &name : backupsToPrune(names, run->keepBackups))
                      paths.append(backupFolder + QLatin1Char('/') + name);
                  return removeAll(run->folder, paths);
              })
        .unwrap()
        .then([run] { return run->next; });
}

} // namespace kelvara::sync

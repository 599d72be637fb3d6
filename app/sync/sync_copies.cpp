#include "sync/sync_copies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtDebug>

#include "app_thread_future.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_database.h"
#include "files/file_operations.h"
#include "files/json_file.h"
#include "sync/folder_sync_backend.h"
#include "sync/sync_service.h"

namespace kelvara::sync::copies {

namespace {

[[noreturn]] void refuseCopy(const QString &why)
{
    qWarning("The downloaded copy is refused: %s", qPrintable(why));
    throw SyncFormatError(SyncService::invalidCopyMessage);
}

} // namespace

// A working file made ready: its folder there, no older file of that name, nor SQLite's
// side files, which would be played back into it.
QString prepareWorkFile(const QString &workDir, const QString &name)
{
    const QString path = QDir(workDir).filePath(name);
    makeParentFolder(path);
    removeFileIfExists(path);
    removeSideFiles(path);
    return path;
}

// Only the very copy the descriptor names, whole, a sound archive of a schema this program
// reads, may replace the archive or be counted for a question. Blocks.
CheckedCopy checkCopy(const QString &path, const RemoteArchiveInfo &remote)
{
    CheckedCopy copy{path, digestOfFile(path), {}};
    const bool whole = (!remote.size || *remote.size == copy.digest.size)
                       && (!remote.sha256 || *remote.sha256 == copy.digest.sha256);
    IncompleteCopy incomplete{.kind = IncompleteCopyKind::copyMismatch,
                              .described = remote,
                              .foundSha256 = copy.digest.sha256,
                              .foundSize = copy.digest.size};
    if (!whole) {
        // What the copy found holds, where it is an archive at all (another upload's copy). A whole
        // copy of the descriptor's own archive stands beside an outdated descriptor.
        try {
            const archive::ArchiveCopyInfo found = archive::inspectArchiveCopy(path);
            if (found.intact && found.userVersion >= 1) {
                incomplete.foundLots = found.lots;
                incomplete.foundPieces = found.pieces;
                if (found.archiveId == remote.archiveId && found.userVersion <= archive::ArchiveDatabase::schemaVersion)
                    incomplete.kind = IncompleteCopyKind::descriptorOutdated;
            }
        } catch (const std::exception &) {
            // A damaged copy: nothing of it is counted.
        }
        throw CopyNotReadyError(
            QStringLiteral("La copia della revisione %1 non corrisponde al suo descrittore").arg(remote.revision), incomplete);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()), path);
    // The SQLite header without its final zero byte.
    if (file.read(15) != QByteArrayLiteral("SQLite format 3"))
        refuseCopy(QStringLiteral("no SQLite database"));
    file.close();
    try {
        copy.content = archive::inspectArchiveCopy(path);
    } catch (const std::exception &e) {
        refuseCopy(QString::fromUtf8(e.what()));
    }
    if (copy.content.userVersion < 1 || copy.content.userVersion > archive::ArchiveDatabase::schemaVersion)
        refuseCopy(QStringLiteral("schema version %1").arg(copy.content.userVersion));
    if (!copy.content.intact)
        refuseCopy(QStringLiteral("damaged pages"));
    if (copy.content.archiveId != remote.archiveId) {
        const QString why = QStringLiteral("archivio %1 dove il descrittore dice %2")
                                .arg(copy.content.archiveId.value_or(QStringLiteral("none")), remote.archiveId);
        // Without a digest to say otherwise, the descriptor may have come ahead of its copy.
        if (remote.sha256)
            refuseCopy(why);
        incomplete.foundLots = copy.content.lots;
        incomplete.foundPieces = copy.content.pieces;
        throw CopyNotReadyError(why, incomplete);
    }
    return copy;
}

Task<FileDigest> snapshotWithDigest(archive::ArchiveController &archive, QString file)
{
    co_await finished(archive.exportSnapshot(file));
    QFuture<FileDigest> digesting = runInPool([file] { return digestOfFile(file); });
    co_return co_await finished(digesting);
}

namespace {

// A file of the destination that may hold what a copy not complete holds: its name (empty: the copy
// in place) and, where known, the digest it must have.
struct FoundFile
{
    QString name;
    std::optional<QString> sha256;
};

// A file fetched whole that opens as an archive: what it holds, and its digest.
struct CountedFile
{
    archive::ArchiveCopyInfo content;
    FileDigest digest;
};

// What the file holds, where it arrived whole and opens as an archive.
Task<std::optional<CountedFile>> countFile(SyncBackend &backend, QString workDir, FoundFile file)
{
    const QString fetched = prepareWorkFile(workDir, QStringLiteral("conflict.db"));
    try {
        if (file.name.isEmpty())
            co_await backend.download(fetched);
        else
            co_await backend.downloadFound(file.name, fetched);
    } catch (const std::exception &e) {
        qWarning("A copy not complete cannot be fetched to count it: %s", e.what());
        co_return std::nullopt;
    }
    QFuture<std::optional<CountedFile>> counting = runInPool([fetched, file]() -> std::optional<CountedFile> {
        if (!QFileInfo(fetched).isFile())
            return std::nullopt;
        const FileDigest digest = digestOfFile(fetched);
        if (file.sha256 && digest.sha256 != *file.sha256)
            return std::nullopt;
        try {
            const archive::ArchiveCopyInfo found = archive::inspectArchiveCopy(fetched);
            if (found.intact && found.userVersion >= 1)
                return CountedFile{found, digest};
        } catch (const std::exception &) {
            // No archive: nothing of it to count.
        }
        return std::nullopt;
    });
    co_return co_await finished(counting);
}

} // namespace

Task<IncompleteCopy> countIncomplete(SyncBackend &backend, QString workDir, IncompleteCopy copy, QStringList held)
{
    std::optional<CountedFile> described;
    if (copy.describedCopyAt && copy.described && copy.described->sha256) {
        const FoundFile file{*copy.describedCopyAt, *copy.described->sha256};
        described = co_await countFile(backend, workDir, file);
    }
    QList<FoundFile> files;
    const bool copyInPlace = copy.kind == IncompleteCopyKind::copyMismatch
                             || copy.kind == IncompleteCopyKind::descriptorMissing
                             || copy.kind == IncompleteCopyKind::descriptorUnreadable;
    if (copy.foundSha256 && copyInPlace)
        files.append({QString(), *copy.foundSha256});
    for (const QString &name : std::as_const(copy.incoming))
        files.append({name, std::nullopt});
    std::optional<CountedFile> largest = described;
    std::optional<std::pair<QString, CountedFile>> unfinished;
    for (const FoundFile &file : std::as_const(files)) {
        const std::optional<CountedFile> found = co_await countFile(backend, workDir, file);
        if (!found)
            continue;
        if (!largest || found->content.lots > largest->content.lots)
            largest = found;
        const bool readable = found->content.userVersion <= archive::ArchiveDatabase::schemaVersion;
        if (!file.name.isEmpty() && readable) {
            copy.wholeUpload = true;
            if (!unfinished || found->content.lots > unfinished->second.content.lots)
                unfinished = std::pair(file.name, *found);
        }
        // A whole copy in place of the descriptor's own archive: the descriptor is the outdated one.
        if (file.name.isEmpty() && copy.kind == IncompleteCopyKind::copyMismatch && copy.described
            && found->content.archiveId == copy.described->archiveId && readable)
            copy.kind = IncompleteCopyKind::descriptorOutdated;
    }
    std::optional<CountedFile> counted = largest;
    if (described && !held.contains(described->digest.sha256)) {
        copy.takeFrom = copy.describedCopyAt;
        copy.takeSha256 = described->digest.sha256;
        counted = described;
    } else if (unfinished && !held.contains(unfinished->second.digest.sha256)) {
        copy.takeFrom = unfinished->first;
        copy.takeSha256 = unfinished->second.digest.sha256;
        counted = unfinished->second;
    }
    if (counted) {
        copy.foundLots = counted->content.lots;
        copy.foundPieces = counted->content.pieces;
    }
    co_return copy;
}

Task<bool> anyHasDigest(SyncBackend &backend, QString workDir, QStringList names, QString sha256)
{
    for (const QString &name : std::as_const(names)) {
        const FoundFile file{name, sha256};
        const std::optional<CountedFile> found = co_await countFile(backend, workDir, file);
        if (found)
            co_return true;
    }
    co_return false;
}

// Whether a local backup holds the copy `remote` (its digest; only backups named with its
// revision are read). Blocks.
bool keptLocally(const QString &folder, const RemoteArchiveInfo &remote)
{
    const QRegularExpression named(QStringLiteral("-r0*%1(?:-\\d+)?\\.db$").arg(remote.revision));
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        if (named.match(name).hasMatch() && remote.sha256 == digestOfFile(QDir(folder).filePath(name)).sha256)
            return true;
    }
    return false;
}

// Moves a file into the local backups under a name by the time, never over another backup.
QString keepAsBackup(const QString &file, const QString &folder, qint64 revision, const QDateTime &time)
{
    QDir().mkpath(folder);
    const QStringList taken = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    const QString target = QDir(folder).filePath(freeBackupName(FolderSyncBackend::backupName(revision, time), taken));
    replaceFile(file, target);
    return target;
}

} // namespace kelvara::sync::copies

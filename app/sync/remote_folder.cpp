/*
 * Implements the folder operations every RemoteFolder shares and their local file system form. The
 * base class builds moveIfFree and digest as coroutines from the subclass's exists, move and
 * downloadFile, and hands them out through toFuture; the local folder replaces them with single
 * background tasks. Each local operation copies the cleaned directory and its arguments into a
 * lambda for runInPool, checks that the sync folder exists, and maps the relative path onto it
 * with localFile. Writes make the folders below the sync folder; only makeSyncSubfolder makes the
 * sync folder itself.
 */
#include "sync/remote_folder.h"

#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app_thread_future.h"
#include "files/file_operations.h"
#include "files/json_file.h"
#include "async_task.h"

namespace kelvara::sync {

FolderAccessLostException::FolderAccessLostException()
    : std::runtime_error("FolderAccessLostException")
{
}

SyncFolderMissingError::SyncFolderMissingError(const QString &folder)
    : std::runtime_error(QStringLiteral("La cartella di sincronizzazione %1 non si trova").arg(folder).toStdString())
    , m_folder(folder)
{
}

RemoteFolder::~RemoteFolder() = default;

QFuture<std::optional<FileDigest>> RemoteFolder::digest(const QString &path)
{
    return toFuture(fetchedDigest(path));
}

Task<std::optional<FileDigest>> RemoteFolder::fetchedDigest(QString path)
{
    // Looks first so a missing file gives none without a download; the copy is hashed on a pool
    // thread, and the temporary folder holding it is removed when the coroutine ends.
    const bool found = co_await finished(exists(path));
    if (!found)
        co_return std::nullopt;
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw FileError(QStringLiteral("Cannot make a temporary folder"));
    const QString local = scratch.filePath(QStringLiteral("copy"));
    co_await finished(downloadFile(path, local));
    QFuture<std::optional<FileDigest>> digesting = runInPool([local] { return std::optional(digestOfFile(local)); });
    co_return co_await finished(digesting);
}

std::optional<QString> RemoteFolder::localPath(const QString &) const
{
    return std::nullopt;
}

QFuture<bool> RemoteFolder::moveIfFree(const QString &from, const QString &to)
{
    return toFuture(moveAfterLooking(from, to));
}

Task<bool> RemoteFolder::moveAfterLooking(QString from, QString to)
{
    const bool taken = co_await finished(exists(to));
    if (taken)
        co_return false;
    co_await finished(move(from, to));
    co_return true;
}

namespace {

// Cleaning collapses repeated separators and "." or ".." parts: "/sync" and "backup//a.db" give
// "/sync/backup/a.db".
QString localFile(const QString &directory, const QString &path)
{
    return QDir::cleanPath(directory + QLatin1Char('/') + path);
}

// The folder must be there; it is never made again here.
void requireFolder(const QString &directory)
{
    if (!QFileInfo(directory).isDir())
        throw SyncFolderMissingError(QDir::toNativeSeparators(directory));
}

// The local file for the path, its folders below the sync folder made when missing; the
// sync folder itself must exist.
QString prepareTarget(const QString &directory, const QString &path)
{
    requireFolder(directory);
    const QString file = localFile(directory, path);
    QDir folder(directory);
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Makes every part but the last, which is the file name: "backup/a/b.db" makes "backup", then
    // steps into it and makes "a".
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        // Another computer may make the same folder at the same moment.
        if (!folder.mkdir(parts[i]) && !QFileInfo(folder.filePath(parts[i])).isDir())
            throw FileError(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder.filePath(parts[i]))));
        folder.cd(parts[i]);
    }
    return file;
}

} // namespace

// Example: "/d/Kelvara" holding "kelvara.json" and no "Kelvara/kelvara.json" of its own gives
// "/d"; where it also holds a nested copy it stays as picked, so the nested copy is used.
QString syncFolderFor(const QString &picked)
{
    const QFileInfo folder(picked);
    if (folder.fileName() == syncSubfolder && QFileInfo(QDir(picked).filePath(QStringLiteral("kelvara.json"))).isFile()
        && !QFileInfo(QDir(picked).filePath(syncSubfolder + QStringLiteral("/kelvara.json"))).isFile())
        return QDir::cleanPath(folder.absolutePath());
    return QDir::cleanPath(picked);
}

void makeSyncSubfolder(const QString &chosen)
{
    const QString folder = QDir(chosen).filePath(syncSubfolder);
    // mkpath makes missing parents too and succeeds where the folder already exists, so choosing a
    // folder that already holds a copy is no error.
    if (!QDir().mkpath(folder))
        throw FileError(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)), folder);
}

LocalDirectoryRemoteFolder::LocalDirectoryRemoteFolder(const QString &directory)
    : m_directory(QDir::cleanPath(directory))
{
}

QString LocalDirectoryRemoteFolder::description() const
{
    return QDir::toNativeSeparators(m_directory);
}

std::optional<QString> LocalDirectoryRemoteFolder::localPath(const QString &path) const
{
    return localFile(m_directory, path);
}

QFuture<std::optional<QString>> LocalDirectoryRemoteFolder::readText(const QString &path)
{
    return runInPool([directory = m_directory, path]() -> std::optional<QString> {
        // Checked first so a disconnected drive fails with SyncFolderMissingError instead of
        // reading as a file that does not exist.
        requireFolder(directory);
        if (const std::optional<QByteArray> bytes = readFileIfExists(localFile(directory, path)))
            return QString::fromUtf8(*bytes);
        return std::nullopt;
    });
}

QFuture<void> LocalDirectoryRemoteFolder::writeText(const QString &path, const QString &content)
{
    return runInPool([directory = m_directory, path, content] {
        // prepareTarget checks the sync folder and makes the file's folders before the write.
        writeFileAtomically(prepareTarget(directory, path), content.toUtf8());
    });
}

QFuture<void> LocalDirectoryRemoteFolder::uploadFile(const QString &path, const QString &source)
{
    return runInPool([directory = m_directory, path, source] {
        copyFileReplacing(source, prepareTarget(directory, path));
    });
}

QFuture<void> LocalDirectoryRemoteFolder::downloadFile(const QString &path, const QString &target)
{
    return runInPool([directory = m_directory, path, target] {
        // Checked before the copy so a missing sync folder is reported as such, not as a missing
        // file.
        requireFolder(directory);
        makeParentFolder(target);
        copyFileReplacing(localFile(directory, path), target);
    });
}

QFuture<void> LocalDirectoryRemoteFolder::remove(const QString &path)
{
    return runInPool([directory = m_directory, path] {
        requireFolder(directory);
        removeFileIfExists(localFile(directory, path));
    });
}

QFuture<QStringList> LocalDirectoryRemoteFolder::list(const QString &path)
{
    // A path naming no folder gives an empty list from QDir.
    return runInPool([directory = m_directory, path] {
        requireFolder(directory);
        // Plain files only: no folders, no links, in the order the file system gives.
        return QDir(localFile(directory, path)).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted);
    });
}

QFuture<void> LocalDirectoryRemoteFolder::move(const QString &from, const QString &to)
{
    return runInPool([directory = m_directory, from, to] {
        // The target's folders are made through prepareTarget before the replace.
        replaceFile(localFile(directory, from), prepareTarget(directory, to));
    });
}

QFuture<bool> LocalDirectoryRemoteFolder::moveIfFree(const QString &from, const QString &to)
{
    return runInPool([directory = m_directory, from, to] {
        return moveFileIfFree(localFile(directory, from), prepareTarget(directory, to));
    });
}

QFuture<bool> LocalDirectoryRemoteFolder::exists(const QString &path)
{
    return runInPool([directory = m_directory, path] {
        requireFolder(directory);
        // Only a plain file counts: a folder of that name gives false.
        return QFileInfo(localFile(directory, path)).isFile();
    });
}

QFuture<std::optional<FileDigest>> LocalDirectoryRemoteFolder::digest(const QString &path)
{
    return runInPool([directory = m_directory, path]() -> std::optional<FileDigest> {
        requireFolder(directory);
        const QString file = localFile(directory, path);
        if (!QFileInfo(file).isFile())
            return std::nullopt;
        try {
            // Hashed in place, without the temporary copy the base class needs; a FileError is
            // rethrown unless the file has gone since the isFile check.
            return digestOfFile(file);
        } catch (const FileError &) {
            // Moved away between the two reads, by another computer's run.
            if (!QFileInfo(file).exists())
                return std::nullopt;
            throw;
        }
    });
}

} // namespace kelvara::sync

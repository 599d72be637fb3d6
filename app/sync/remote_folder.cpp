#include "sync/remote_folder.h"

#include <QDir>
#include <QFileInfo>

#include "files/file_operations.h"
#include "files/json_file.h"
#include "app_thread_future.h"

namespace kelvara::sync {

FolderAccessLostException::FolderAccessLostException()
    : std::runtime_error("FolderAccessLostException")
{
}

RemoteFolder::~RemoteFolder() = default;

namespace {

QString localFile(const QString &directory, const QString &path)
{
    return QDir::cleanPath(directory + QLatin1Char('/') + path);
}

// The local file for the path, its folder made when missing.
QString prepareTarget(const QString &directory, const QString &path)
{
    const QString file = localFile(directory, path);
    makeParentFolder(file);
    return file;
}

} // namespace

LocalDirectoryRemoteFolder::LocalDirectoryRemoteFolder(const QString &directory)
    : m_directory(QDir::cleanPath(directory))
{
}

QString LocalDirectoryRemoteFolder::description() const
{
    return QDir::toNativeSeparators(m_directory);
}

QFuture<std::optional<QString>> LocalDirectoryRemoteFolder::readText(const QString &path)
{
    return runInPool([file = localFile(m_directory, path)]() -> std::optional<QString> {
        if (const std::optional<QByteArray> bytes = readFileIfExists(file))
            return QString::fromUtf8(*bytes);
        return std::nullopt;
    });
}

QFuture<void> LocalDirectoryRemoteFolder::writeText(const QString &path, const QString &content)
{
    return runInPool([directory = m_directory, path, content] {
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
    return runInPool([file = localFile(m_directory, path), target] {
        makeParentFolder(target);
        copyFileReplacing(file, target);
    });
}

QFuture<void> LocalDirectoryRemoteFolder::remove(const QString &path)
{
    return runInPool([file = localFile(m_directory, path)] { removeFileIfExists(file); });
}

QFuture<QStringList> LocalDirectoryRemoteFolder::list(const QString &path)
{
    return runInPool([folder = localFile(m_directory, path)] {
        // Plain files only: no folders, no links, in the order the file system gives.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted);
    });
}

QFuture<void> LocalDirectoryRemoteFolder::move(const QString &from, const QString &to)
{
    return runInPool([directory = m_directory, from, to] {
        replaceFile(localFile(directory, from), prepareTarget(directory, to));
    });
}

QFuture<bool> LocalDirectoryRemoteFolder::exists(const QString &path)
{
    return runInPool([file = localFile(m_directory, path)] { return QFileInfo(file).isFile(); });
}

} // namespace kelvara::sync

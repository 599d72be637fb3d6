#pragma once

#include <optional>
#include <stdexcept>

#include <QFuture>
#include <QString>
#include <QStringList>

#include "async_task.h"
#include "sync/file_digest.h"

namespace kelvara::sync {

// The permission for a folder picked through the platform is gone: the user must pick it again.
class FolderAccessLostException : public std::runtime_error
{
public:
    FolderAccessLostException();
};

// The sync folder is not there (a drive not connected, a folder moved or deleted). It is
// never made again but by choosing it: a folder made in its place would take the copies
// that no other computer ever sees.
class SyncFolderMissingError : public std::runtime_error
{
public:
    explicit SyncFolderMissingError(const QString &folder);
    // As the settings show it.
    QString folder() const { return m_folder; }

private:
    QString m_folder;
};

// One folder reached by relative paths with "/" between their parts. Every operation runs
// asynchronously and is called from the UI thread; its future fails with FileError (or
// FolderAccessLostException) when the file system refuses.
class RemoteFolder
{
public:
    virtual ~RemoteFolder();

    // The whole file as UTF-8 text; none when it does not exist.
    virtual QFuture<std::optional<QString>> readText(const QString &path) = 0;
    // Replaces the file with the text.
    virtual QFuture<void> writeText(const QString &path, const QString &content) = 0;
    // Replaces the file with a copy of the local file `source`.
    virtual QFuture<void> uploadFile(const QString &path, const QString &source) = 0;
    // Copies the file over the local file `target`.
    virtual QFuture<void> downloadFile(const QString &path, const QString &target) = 0;
    // Deletes the file when it exists.
    virtual QFuture<void> remove(const QString &path) = 0;
    // The names of the plain files directly in the subfolder; empty when it does not exist.
    virtual QFuture<QStringList> list(const QString &path) = 0;
    // Moves a file, replacing the target.
    virtual QFuture<void> move(const QString &from, const QString &to) = 0;
    // Moves a file only where nothing stands at `to`: false, with nothing moved, when something
    // does. This one looks first, then moves.
    virtual QFuture<bool> moveIfFree(const QString &from, const QString &to);
    virtual QFuture<bool> exists(const QString &path) = 0;
    // The file's size and SHA-256, none when it does not exist. This one fetches the file
    // into a temporary folder to read it.
    virtual QFuture<std::optional<FileDigest>> digest(const QString &path);
    // How the folder is shown in the settings.
    virtual QString description() const = 0;
    // The file's path on this computer, where the folder is one of its own; else none.
    virtual std::optional<QString> localPath(const QString &path) const;

private:
    // The defaults of moveIfFree and digest, step by step; the folder lives until they end.
    Task<bool> moveAfterLooking(QString from, QString to);
    Task<std::optional<FileDigest>> fetchedDigest(QString path);
};

// A folder of the local file system. Files are replaced in one step: written or copied
// beside the target, then renamed over it, so a reader never finds the target missing or
// half written. The folder itself must exist: without it every operation fails with
// SyncFolderMissingError, and only subfolders below it are made. The work runs on a
// background thread.
class LocalDirectoryRemoteFolder : public RemoteFolder
{
public:
    // `directory` is the folder itself (the chosen folder joined with "Kelvara").
    explicit LocalDirectoryRemoteFolder(const QString &directory);

    QString directory() const { return m_directory; }

    QFuture<std::optional<QString>> readText(const QString &path) override;
    QFuture<void> writeText(const QString &path, const QString &content) override;
    QFuture<void> uploadFile(const QString &path, const QString &source) override;
    QFuture<void> downloadFile(const QString &path, const QString &target) override;
    QFuture<void> remove(const QString &path) override;
    QFuture<QStringList> list(const QString &path) override;
    QFuture<void> move(const QString &from, const QString &to) override;
    // In one step: nothing put at `to` at the same moment is replaced.
    QFuture<bool> moveIfFree(const QString &from, const QString &to) override;
    QFuture<bool> exists(const QString &path) override;
    QFuture<std::optional<FileDigest>> digest(const QString &path) override;
    // The folder's full path, in the platform's notation.
    QString description() const override;
    std::optional<QString> localPath(const QString &path) const override;

private:
    QString m_directory;
};

// The subfolder of the chosen folder that holds the copy.
inline const QString syncSubfolder = QStringLiteral("Kelvara");

// The folder to keep as the chosen one when the user picked `picked`: `picked` itself, or its
// parent when `picked` is already the "Kelvara" folder of a copy (it holds "kelvara.json"), so
// that the copy is used where it is.
QString syncFolderFor(const QString &picked);
// Makes the "Kelvara" subfolder of a folder the user has just chosen; throws FileError. Only
// choosing makes it: a sync folder that goes missing later is an error, never made again.
void makeSyncSubfolder(const QString &chosen);

} // namespace kelvara::sync

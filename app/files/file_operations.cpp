/*
 * Wraps file-system steps that either finish or throw FileError with the path and the system's
 * reason. They cover replacing a file by rename, moving without replacing, flushing to disk, and
 * removing a database with its side files. copyFileReplacing chains them: it clears an old
 * temporary copy, copies, flushes, then renames over the target. Windows uses MoveFileExW and
 * _commit; other systems use rename, link and fsync.
 */
#include "files/file_operations.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "files/json_file.h"

namespace kelvara {

namespace {

[[noreturn]] void fail(const QString &what, const QString &path, const QString &reason)
{
    // The message reads "Cannot <what> <path>: <reason>", with the path in native separators.
    throw FileError(QStringLiteral("Cannot %1 %2: %3").arg(what, QDir::toNativeSeparators(path), reason));
}

const char *const sideFileSuffixes[] = {"-journal", "-wal", "-shm"};

QString systemError()
{
    // Must be called right after the failing call, before anything else can change errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

void makeParentFolder(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("create the folder"), folder, QStringLiteral("no permission or no such drive"));
}

void replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has reached the disk.
    if (!MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                     reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail(QStringLiteral("move a file over"), to, QStringLiteral("error %1").arg(GetLastError()));
#else
    // On these systems, rename replaces an existing target in a single step.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        fail(QStringLiteral("move %1 over").arg(QDir::toNativeSeparators(from)), to, systemError());
#endif
}

void flushToDisk(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        fail(QStringLiteral("open"), path, file.errorString());
#ifdef Q_OS_WIN
    const int rc = _commit(file.handle());
#else
    const int rc = ::fsync(file.handle());
#endif
    if (rc != 0)
        fail(QStringLiteral("flush"), path, systemError());
}

bool moveFileIfFree(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    if (MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                    reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()), MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD error = GetLastError();
    // Without MOVEFILE_REPLACE_EXISTING, a taken target fails with one of these codes. That means
    // "not free" rather than an error.
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return false;
    fail(QStringLiteral("move %1 to").arg(QDir::toNativeSeparators(from)), to, QStringLiteral("error %1").arg(error));
#else
    // A hard link is made only where nothing stands; the old name goes after it.
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        // If the unlink fails, the file stays under both names and the call throws.
        if (::unlink(QFile::encodeName(from).constData()) != 0)
            fail(QStringLiteral("remove"), from, systemError());
        return true;
    }
    // link refuses an existing name with EEXIST, so here the check and the move are one step.
    if (errno == EEXIST)
        return false;
    // File systems without hard links: a look, then a rename.
    if (QFileInfo::exists(to))
        return false;
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        fail(QStringLiteral("move %1 to").arg(QDir::toNativeSeparators(from)), to, systemError());
    return true;
#endif
}

void copyFileReplacing(const QString &source, const QString &target)
{
    // The temporary name is fixed, so a copy left over from an earlier failed run is removed
    // first.
    const QString copy = target + QStringLiteral(".tmp");
    try {
        removeFileIfExists(copy);
        QFile file(source);
        if (!file.copy(copy))
            fail(QStringLiteral("copy %1 to").arg(QDir::toNativeSeparators(source)), copy, file.errorString());
        flushToDisk(copy);
        replaceFile(copy, target);
    } catch (...) {
        // QFile::remove reports failure only through its return value, so this cleanup cannot
        // throw over the original error.
        QFile::remove(copy);
        throw;
    }
}

void removeFileIfExists(const QString &path)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        fail(QStringLiteral("delete"), path, file.errorString());
}

void removeSideFiles(const QString &path)
{
    // The suffixes are appended to the full name; for example, "x.db" gives "x.db-journal",
    // "x.db-wal" and "x.db-shm".
    for (const char *suffix : sideFileSuffixes)
        removeFileIfExists(path + QLatin1String(suffix));
}

void removeDatabaseQuietly(const QString &path)
{
    // Return values are ignored, so a file that cannot be removed is simply left.
    QFile::remove(path);
    for (const char *suffix : sideFileSuffixes)
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace kelvara

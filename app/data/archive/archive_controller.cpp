#include "data/archive/archive_controller.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QtConcurrent>

#include "data/archive/archive_database.h"

namespace kelvara::archive {

namespace {

[[noreturn]] void failOnFile(const QString &what, const QString &path, const QString &reason)
{
    throw db::DatabaseError(QStringLiteral("Cannot %1 %2: %3").arg(what, path, reason));
}

void removeFile(const QString &path)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        failOnFile(QStringLiteral("delete"), path, file.errorString());
}

// The journal and write-ahead files SQLite keeps beside a database. Left behind, they
// would be played back into whatever file takes that name next.
void removeSideFiles(const QString &path)
{
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        removeFile(path + QLatin1String(suffix));
}

// The file and its side files, as far as they can be deleted.
void removeQuietly(const QString &path)
{
    QFile::remove(path);
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Puts the file's content on the disk, so that a crash after the rename cannot leave a
// partly written file under the final name.
void flushToDisk(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        failOnFile(QStringLiteral("open"), path, file.errorString());
#ifdef Q_OS_WIN
    const int rc = _commit(file.handle());
#else
    const int rc = ::fsync(file.handle());
#endif
    if (rc != 0)
        failOnFile(QStringLiteral("flush"), path, QString::fromLocal8Bit(std::strerror(errno)));
}

const QString partialSuffix = QStringLiteral(".partial");

// Writes the file with `write` under a temporary name beside `target` and only then
// moves it over `target` in one step, so that `target` is always either the old file or
// the complete new one. On failure the temporary file goes and `target` is untouched.
template<class Write>
void writeThenMove(const QString &target, Write write)
{
    const QString partial = target + partialSuffix;
    try {
        removeFile(partial);
        removeSideFiles(partial);
        write(partial);
        flushToDisk(partial);
        removeSideFiles(target);
        if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0)
            failOnFile(QStringLiteral("move a file over"), target, QString::fromLocal8Bit(std::strerror(errno)));
    } catch (...) {
        removeQuietly(partial);
        throw;
    }
}

void copyFile(const QString &source, const QString &target)
{
    QFile file(source);
    if (!file.copy(target))
        failOnFile(QStringLiteral("copy"), source, file.errorString());
}

} // namespace

ArchiveController::ArchiveController(const QString &path, ArchiveRepository::ChangeCallback onChanged,
                                     QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_onChanged(std::move(onChanged))
{
    // Nothing of this controller runs yet, so whatever is left is an earlier run's.
    removeLeftoverCopies(QFileInfo(m_path).absolutePath());
    openCurrent();
}

void ArchiveController::removeLeftoverCopies(const QString &folder)
{
    const QDir dir(folder);
    QStringList patterns;
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        patterns.append(QLatin1Char('*') + partialSuffix + QLatin1String(suffix));
    // A side file may outlive its copy; each is found through the copy's name.
    for (const QString &name : dir.entryList(patterns, QDir::Files | QDir::Hidden))
        removeQuietly(dir.filePath(name.left(name.lastIndexOf(partialSuffix) + partialSuffix.size())));
}

ArchiveController::~ArchiveController() = default;

void ArchiveController::openCurrent()
{
    m_database = ArchiveDatabase::make(m_path);
    m_repository = std::make_shared<ArchiveRepository>(m_database, m_onChanged);
}

QFuture<QString> ArchiveController::archiveId()
{
    return m_repository->archiveId();
}

QFuture<void> ArchiveController::exportSnapshot(const QString &target)
{
    // On the worker, between two jobs: the copy holds exactly the committed changes.
    return m_database->run([target](db::Connection &connection) {
        writeThenMove(target, [&connection](const QString &partial) {
            connection.execute(QStringLiteral("VACUUM INTO ?1"), partial);
        });
    });
}

QFuture<void> ArchiveController::replaceWith(const QString &source)
{
    // Behind every write already queued on the repository; later ones fail on the closed file.
    const std::shared_ptr<ArchiveRepository> old = m_repository;
    return old->enqueueWrite([this, old, source] {
        // Queued behind another replacement: wait for the writes of the repository it installed.
        if (m_repository != old)
            return replaceWith(source);
        return installCopy(old, source);
    });
}

QFuture<void> ArchiveController::installCopy(const std::shared_ptr<ArchiveRepository> &old, const QString &source)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> result = promise->future();
    const auto fail = [promise] {
        promise->setException(std::current_exception());
        promise->finish();
    };
    const auto reopen = [this, old, promise](std::exception_ptr error) {
        openCurrent();
        Q_EMIT archiveReplaced();
        if (error)
            promise->setException(error);
        promise->finish();
        // The old repository finishes its write queue after this; it may go only then.
        QMetaObject::invokeMethod(this, [old] {}, Qt::QueuedConnection);
    };
    old->detach()
        .then(this,
              [this, source, reopen, fail] {
                  m_database->close()
                      .then(this,
                            [this, source, reopen] {
                                // Off the UI thread; the error comes back as a value, as
                                // QtConcurrent would hide its message.
                                QtConcurrent::run([source, target = m_path]() -> std::exception_ptr {
                                    try {
                                        writeThenMove(target, [&source](const QString &partial) {
                                            copyFile(source, partial);
                                        });
                                    } catch (...) {
                                        return std::current_exception();
                                    }
                                    return nullptr;
                                }).then(this, reopen);
                            })
                      .onFailed(this, fail);
              })
        .onFailed(this, fail);
    return result;
}

} // namespace kelvara::archive

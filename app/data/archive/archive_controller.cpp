#include "data/archive/archive_controller.h"

#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>

#include "app_thread_future.h"
#include "data/archive/archive_database.h"
#include "files/file_operations.h"
#include "future_failure.h"

namespace kelvara::archive {

namespace {

[[noreturn]] void failOnFile(const QString &what, const QString &path, const QString &reason)
{
    throw db::DatabaseError(QStringLiteral("Cannot %1 %2: %3").arg(what, path, reason));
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
        removeFileIfExists(partial);
        removeSideFiles(partial);
        write(partial);
        flushToDisk(partial);
        removeSideFiles(target);
        replaceFile(partial, target);
    } catch (...) {
        removeDatabaseQuietly(partial);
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
    , m_changeCount(std::make_shared<quint64>(0))
    , m_onChanged([count = m_changeCount, onChanged = std::move(onChanged)] {
        ++*count;
        if (onChanged)
            onChanged();
    })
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
        removeDatabaseQuietly(dir.filePath(name.left(name.lastIndexOf(partialSuffix) + partialSuffix.size())));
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
    return replaceWith(source, {}).then([](bool) {});
}

QFuture<bool> ArchiveController::replaceWith(const QString &source, ReplaceGuard guard)
{
    // Behind every write already queued on the repository; later ones fail on the closed file.
    const std::shared_ptr<ArchiveRepository> old = m_repository;
    return old->enqueueWrite([this, old, source, guard]() -> QFuture<bool> {
        // Queued behind another replacement: wait for the writes of the repository it installed.
        if (m_repository != old)
            return replaceWith(source, guard);
        QFuture<bool> allowed = guard ? guard() : QtFuture::makeReadyFuture(true);
        return allowed
            .then(this,
                  [this, old, source](bool go) {
                      if (!go)
                          return QtFuture::makeReadyFuture(false);
                      return installCopy(old, source).then([] { return true; });
                  })
            .unwrap();
    });
}

QFuture<void> ArchiveController::installCopy(const std::shared_ptr<ArchiveRepository> &old, const QString &source)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> result = promise->future();
    // The old repository is let go on the UI thread only: copies of the steps below may be
    // destroyed on its database's own worker, which cannot take that database down.
    auto kept = std::make_shared<std::shared_ptr<ArchiveRepository>>(old);
    const auto letGo = [this, kept] {
        // It finishes its write queue after this; it may go only then.
        QMetaObject::invokeMethod(this, [repository = std::exchange(*kept, nullptr)] {}, Qt::QueuedConnection);
    };
    const auto fail = [promise, letGo] {
        promise->setException(std::current_exception());
        promise->finish();
        letGo();
    };
    const auto reopen = [this, promise, letGo](std::exception_ptr error) {
        openCurrent();
        Q_EMIT archiveReplaced();
        if (error)
            promise->setException(error);
        promise->finish();
        letGo();
    };
    onFailure(
        old->detach().then(
            this,
            [this, source, reopen, fail] {
                onFailure(m_database->close().then(this,
                            [this, source, reopen] {
                                // Off the UI thread; the error comes back as a value, as
                                // QtConcurrent would hide its message.
                                runInPool([source, target = m_path]() -> std::exception_ptr {
                                    try {
                                        writeThenMove(target, [&source](const QString &partial) {
                                            copyFile(source, partial);
                                        });
                                    } catch (...) {
                                        return std::current_exception();
                                    }
                                    return nullptr;
                                }).then(this, reopen);
                            }),
                          this, fail);
            }),
        this, fail);
    return result;
}

} // namespace kelvara::archive

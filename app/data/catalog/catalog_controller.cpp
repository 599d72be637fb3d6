#include "data/catalog/catalog_controller.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QFile>
#include <QPromise>

#include "data/catalog/catalog_database.h"
#include "data/catalog/catalog_repository.h"
#include "future_failure.h"

namespace kelvara::catalog {

namespace {

// A database file and the side files SQLite may leave beside it. A stale journal left
// next to a file would be played back into whatever file later takes that name.
void removeDatabaseFiles(const QString &path, bool withMain)
{
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    if (withMain && QFile::exists(path) && !QFile::remove(path))
        throw db::DatabaseError(QStringLiteral("Cannot delete %1.").arg(path));
}

// Replaces `to` by `from` in one step, so that some complete catalogue is always there.
void renameOver(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw db::DatabaseError(
            QStringLiteral("Cannot move %1 to %2: %3").arg(from, to, QString::fromLocal8Bit(std::strerror(errno))));
}

QFuture<void> failed(std::exception_ptr error)
{
    QPromise<void> promise;
    promise.start();
    promise.setException(error);
    promise.finish();
    return promise.future();
}

} // namespace

CatalogController::CatalogController(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
{
    // Nothing of this controller runs yet; a file that cannot go now goes at the next update.
    try {
        removeDatabaseFiles(newPath(), true);
    } catch (const db::DatabaseError &) {
    }
    openCurrent();
}

CatalogController::~CatalogController() = default;

void CatalogController::openCurrent()
{
    m_database = openCatalogDatabase(m_path);
    m_repository = std::make_shared<CatalogRepository>(m_database);
}

QFuture<void> CatalogController::update(CatalogProgress progress)
{
    if (m_updating)
        return failed(std::make_exception_ptr(db::DatabaseError(QStringLiteral("A catalog update is already running."))));
    // A leftover of an interrupted update goes first.
    try {
        removeDatabaseFiles(newPath(), true);
    } catch (...) {
        return failed(std::current_exception());
    }
    m_updating = true;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    auto built = openCatalogDatabase(newPath());
    onFailure(
        CatalogImporter().buildInto(built, std::move(progress)).then(this, [this, built, promise] { swapIn(built, promise); }),
        this, [this, built, promise] {
            const std::exception_ptr error = std::current_exception();
            built->close().then(this, [this, built, promise, error] {
                try {
                    removeDatabaseFiles(newPath(), true);
                } catch (...) {
                    // The build's error is the one the caller needs; the next update retries.
                }
                finishUpdate(promise, error);
            });
        });
    return future;
}

void CatalogController::swapIn(std::shared_ptr<db::Database> built, std::shared_ptr<QPromise<void>> promise)
{
    built->close().then(this, [this, built, promise] {
        m_database->close().then(this, [this, promise] {
            std::exception_ptr error;
            try {
                removeDatabaseFiles(m_path, false);
                renameOver(newPath(), m_path);
                removeDatabaseFiles(newPath(), false);
            } catch (...) {
                error = std::current_exception();
                try {
                    removeDatabaseFiles(newPath(), true);
                } catch (...) {
                }
            }
            // The new catalogue after a good swap, else the old one (or a new empty one
            // when there was none); either way the closed repository is replaced.
            openCurrent();
            Q_EMIT catalogReplaced();
            finishUpdate(promise, error);
        });
    });
}

void CatalogController::finishUpdate(const std::shared_ptr<QPromise<void>> &promise, std::exception_ptr error)
{
    m_updating = false;
    if (error)
        promise->setException(error);
    promise->finish();
}

} // namespace kelvara::catalog

/*
 * Turns QtKeychain jobs into futures and puts a per-run memory of tokens in front of them.
 * KeychainSecureStorage starts one self-deleting job per call, and runJob ends the job's promise
 * with a result or an exception once the job signals finished. SecureTokenStore keeps its cache
 * and a change counter per key in a State that is shared with the storage continuations, so a
 * continuation that ends after the store is gone still has that State. Reads go to the cache
 * first. A read that returns after a write or remove of the same key defers to what that change
 * left in the cache.
 */
#include "sync/online/token_store.h"

#include <QCoreApplication>
#include <QHash>
#include <QPromise>

#include <qt6keychain/keychain.h>

namespace kelvara::sync {

namespace {

const QString keychainService = QStringLiteral("Kelvara");

// Gives the enumerator's own name for SecureStorageError::kind; OtherError, and any value not
// listed, ends up as "OtherError" after the switch.
QString errorName(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return QStringLiteral("NoError");
    case QKeychain::EntryNotFound:
        return QStringLiteral("EntryNotFound");
    case QKeychain::CouldNotDeleteEntry:
        return QStringLiteral("CouldNotDeleteEntry");
    case QKeychain::AccessDeniedByUser:
        return QStringLiteral("AccessDeniedByUser");
    case QKeychain::AccessDenied:
        return QStringLiteral("AccessDenied");
    case QKeychain::NoBackendAvailable:
        return QStringLiteral("NoBackendAvailable");
    case QKeychain::NotImplemented:
        return QStringLiteral("NotImplemented");
    case QKeychain::OtherError:
        break;
    }
    return QStringLiteral("OtherError");
}

// Starts the job and ends the future with what `finish` makes of it once it is done.
template<class T, class Finish>
QFuture<T> runJob(QKeychain::Job *job, const QString &key, Finish finish)
{
    // The shared_ptr lets the finished lambda, which outlives this call, own the promise that the
    // returned future belongs to.
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    // The job deletes itself once it has signalled finished, so nothing else frees it.
    job->setAutoDelete(true);
    // A secret kept in the clear is no secret: without a keychain the call fails.
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [promise, finish](QKeychain::Job *done) {
        try {
            // For void, finish only checks the job and throws on an error; otherwise its return is
            // the one result. Either way a throw becomes the future's exception, and the promise
            // is always finished.
            if constexpr (std::is_void_v<T>)
                finish(done);
            else
                promise->addResult(finish(done));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    // The job is started only after the connection exists, so its finished signal cannot be
    // missed.
    job->start();
    return promise->future();
}

[[noreturn]] void fail(const QKeychain::Job *job)
{
    throw SecureStorageError(errorName(job->error()), job->errorString());
}

// For the log lines, this names only the kind of failure: the exception class, plus the kind for
// SecureStorageError, and never the message text.
QString failureName(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SecureStorageError &e) {
        return QStringLiteral("SecureStorageError ") + e.kind();
    } catch (const std::exception &) {
        return QStringLiteral("std::exception");
    } catch (...) {
    }
    return QStringLiteral("sconosciuto");
}

} // namespace

// The full text becomes what(), as "Portachiavi non disponibile (kind): detail"; the kind is also
// kept apart, so kind() returns it without parsing.
SecureStorageError::SecureStorageError(const QString &kind, const QString &detail)
    : std::runtime_error(QStringLiteral("Portachiavi non disponibile (%1): %2").arg(kind, detail).toStdString())
    , m_kind(kind)
{
}

SecureStorage::~SecureStorage() = default;

QFuture<std::optional<QString>> KeychainSecureStorage::read(const QString &key)
{
    return runJob<std::optional<QString>>(new QKeychain::ReadPasswordJob(keychainService), key,
                                          [](QKeychain::Job *job) -> std::optional<QString> {
                                              // EntryNotFound is the one error that means nothing
                                              // is stored, so it becomes none; every other error
                                              // throws.
                                              if (job->error() == QKeychain::EntryNotFound)
                                                  return std::nullopt;
                                              if (job->error() != QKeychain::NoError)
                                                  fail(job);
                                              return static_cast<QKeychain::ReadPasswordJob *>(job)->textData();
                                          });
}

QFuture<void> KeychainSecureStorage::write(const QString &key, const QString &secret)
{
    auto *job = new QKeychain::WritePasswordJob(keychainService);
    job->setTextData(secret);
    return runJob<void>(job, key, [](QKeychain::Job *done) {
        if (done->error() != QKeychain::NoError)
            fail(done);
    });
}

QFuture<void> KeychainSecureStorage::remove(const QString &key)
{
    return runJob<void>(new QKeychain::DeletePasswordJob(keychainService), key, [](QKeychain::Job *done) {
        // EntryNotFound passes here as well, so removing an absent key, or removing one twice,
        // succeeds.
        if (done->error() != QKeychain::NoError && done->error() != QKeychain::EntryNotFound)
            fail(done);
    });
}

struct SecureTokenStore::State
{
    std::shared_ptr<SecureStorage> storage;
    // A key that is missing from the cache has not been read yet. An entry that holds none is
    // known to be empty and is answered without asking the storage.
    QHash<QString, std::optional<QString>> cache;
    // Raised by every write and remove of a key, so that a read begun before them cannot put
    // an older token back.
    QHash<QString, quint64> changes;
};

SecureTokenStore::SecureTokenStore(std::shared_ptr<SecureStorage> storage)
    : m_state(std::make_shared<State>())
{
    m_state->storage = std::move(storage);
}

SecureTokenStore::~SecureTokenStore() = default;

QFuture<std::optional<QString>> SecureTokenStore::read(const QString &key)
{
    if (const auto cached = m_state->cache.constFind(key); cached != m_state->cache.cend())
        return QtFuture::makeReadyFuture(*cached);
    // value() gives 0 for a key that has never changed. The snapshot is compared when the storage
    // answers.
    const quint64 changes = m_state->changes.value(key);
    return m_state->storage->read(key).then(
        QCoreApplication::instance(), [state = m_state, key, changes](QFuture<std::optional<QString>> done) {
            std::optional<QString> token;
            try {
                token = done.result();
            } catch (...) {
                qWarning("Token di Kelvara Online illeggibile (%s)", qPrintable(failureName(std::current_exception())));
                // Rethrowing fails the returned future and leaves the cache untouched.
                throw;
            }
            // Example: the read starts with counter 0. While it waits, remove raises the counter
            // to 1 and caches none, and then the storage returns the old token. The counters
            // differ, so the cached none is given and the old token is not cached. If the cache
            // has no entry, the token read is used.
            if (state->changes.value(key) != changes)
                return state->cache.value(key, token);
            state->cache.insert(key, token);
            return token;
        });
}

QFuture<void> SecureTokenStore::write(const QString &key, const QString &token)
{
    // The counter and the cache change only after the storage write succeeds; a failed write skips
    // this continuation, and its exception reaches the caller.
    return m_state->storage->write(key, token).then(QCoreApplication::instance(), [state = m_state, key, token] {
        ++state->changes[key];
        state->cache.insert(key, token);
    });
}

QFuture<void> SecureTokenStore::remove(const QString &key)
{
    // The counter is raised and none is cached before the storage is asked, so reads already in
    // flight and any new read see none at once.
    ++m_state->changes[key];
    m_state->cache.insert(key, std::nullopt);
    return m_state->storage->remove(key).then(QCoreApplication::instance(), [](QFuture<void> done) {
        try {
            // waitForFinished rethrows the storage's failure. Catching it here means the returned
            // future always succeeds.
            done.waitForFinished();
        } catch (...) {
            qWarning("Token di Kelvara Online non cancellato (%s)", qPrintable(failureName(std::current_exception())));
        }
    });
}

} // namespace kelvara::sync

/*
 * Answers the storage calls from the secrets hash in memory, failing each kind of call with the
 * same SecureStorageError when its flag is set. A held read takes its value from secrets when it
 * is asked, keeps it with a shared promise in m_held, and stays unfinished until releaseReads()
 * finishes it.
 */
#include "support/memory_secure_storage.h"

namespace kelvara::test {

namespace {

template<class T>
QFuture<T> locked()
{
    return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(
        sync::SecureStorageError(QStringLiteral("AccessDenied"), QStringLiteral("The keyring is locked"))));
}

} // namespace

QFuture<std::optional<QString>> MemorySecureStorage::read(const QString &key)
{
    // Counted before the flags are checked, so a read that then fails or is held still counts.
    ++reads;
    if (failReads)
        return locked<std::optional<QString>>();
    const auto found = secrets.constFind(key);
    const std::optional<QString> value = found == secrets.cend() ? std::nullopt : std::optional(*found);
    if (!holdReads)
        return QtFuture::makeReadyFuture(value);
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    m_held.append({promise, value});
    return promise->future();
}

QFuture<void> MemorySecureStorage::write(const QString &key, const QString &secret)
{
    if (failWrites)
        return locked<void>();
    secrets.insert(key, secret);
    return QtFuture::makeReadyFuture();
}

QFuture<void> MemorySecureStorage::remove(const QString &key)
{
    if (failRemoves)
        return locked<void>();
    secrets.remove(key);
    return QtFuture::makeReadyFuture();
}

void MemorySecureStorage::releaseReads()
{
    // m_held is emptied before any promise finishes, so a read asked by a continuation of one of
    // these lands in the new list and waits for the next releaseReads().
    for (const HeldRead &held : std::exchange(m_held, {})) {
        held.promise->addResult(held.value);
        held.promise->finish();
    }
}

} // namespace kelvara::test

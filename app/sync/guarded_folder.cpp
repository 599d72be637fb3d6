/*
 * Wraps a RemoteFolder so that every asynchronous step first calls the lifetime guard. If the
 * guard throws, the step returns a future that has already failed with that same exception, and
 * the wrapped folder is never called. Otherwise the call is forwarded unchanged. description and
 * localPath are forwarded without consulting the guard.
 */
#include "sync/guarded_folder.h"

namespace kelvara::sync {

namespace {

// Pulls T out of QFuture<T> so checked can build a failed future of exactly the type the step
// would return. Only the QFuture specialization is defined, so a step that returns anything else
// does not compile.
template<class Future>
struct GuardedStepResult;
template<class T>
struct GuardedStepResult<QFuture<T>>
{
    using type = T;
};

} // namespace

GuardedFolder::GuardedFolder(std::shared_ptr<RemoteFolder> folder, LifetimeGuard guard)
    : m_folder(std::move(folder))
    , m_guard(std::move(guard))
{
}

template<class Step>
auto GuardedFolder::checked(Step step) -> decltype(step())
{
    try {
        // The guard signals an ended or stopped run only by throwing; a normal return lets the
        // step run.
        m_guard();
    } catch (...) {
        // std::current_exception keeps the guard's own exception, so callers see the same error
        // type the guard threw.
        return QtFuture::makeExceptionalFuture<typename GuardedStepResult<decltype(step())>::type>(std::current_exception());
    }
    return step();
}

QFuture<std::optional<QString>> GuardedFolder::readText(const QString &path)
{
    // The lambda runs inside checked, before readText returns, so capturing the parameters by
    // reference holds for that call; the same pattern is used by every forwarding method below.
    return checked([&] { return m_folder->readText(path); });
}

QFuture<void> GuardedFolder::writeText(const QString &path, const QString &content)
{
    return checked([&] { return m_folder->writeText(path, content); });
}

QFuture<void> GuardedFolder::uploadFile(const QString &path, const QString &source)
{
    return checked([&] { return m_folder->uploadFile(path, source); });
}

QFuture<void> GuardedFolder::downloadFile(const QString &path, const QString &target)
{
    return checked([&] { return m_folder->downloadFile(path, target); });
}

QFuture<void> GuardedFolder::remove(const QString &path)
{
    return checked([&] { return m_folder->remove(path); });
}

QFuture<QStringList> GuardedFolder::list(const QString &path)
{
    return checked([&] { return m_folder->list(path); });
}

QFuture<void> GuardedFolder::move(const QString &from, const QString &to)
{
    return checked([&] { return m_folder->move(from, to); });
}

QFuture<bool> GuardedFolder::moveIfFree(const QString &from, const QString &to)
{
    return checked([&] { return m_folder->moveIfFree(from, to); });
}

QFuture<bool> GuardedFolder::exists(const QString &path)
{
    return checked([&] { return m_folder->exists(path); });
}

QFuture<std::optional<FileDigest>> GuardedFolder::digest(const QString &path)
{
    return checked([&] { return m_folder->digest(path); });
}

// Not guarded: it starts no step on the folder and returns at once.
QString GuardedFolder::description() const
{
    return m_folder->description();
}

std::optional<QString> GuardedFolder::localPath(const QString &path) const
{
    return m_folder->localPath(path);
}

} // namespace kelvara::sync

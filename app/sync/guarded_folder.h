#pragma once

#include <memory>

#include "async_task.h"
#include "sync/remote_folder.h"

namespace kelvara::sync {

// A folder whose every step first checks the guard of the run it works for: once the run has
// ended or was asked to stop, no step starts any more (each fails at once with OwnerGone), so that
// the folder stays as the last step left it, as when the program is killed there.
class GuardedFolder : public RemoteFolder
{
public:
    GuardedFolder(std::shared_ptr<RemoteFolder> folder, LifetimeGuard guard);

    QFuture<std::optional<QString>> readText(const QString &path) override;
    QFuture<void> writeText(const QString &path, const QString &content) override;
    QFuture<void> uploadFile(const QString &path, const QString &source) override;
    QFuture<void> downloadFile(const QString &path, const QString &target) override;
    QFuture<void> remove(const QString &path) override;
    QFuture<QStringList> list(const QString &path) override;
    QFuture<void> move(const QString &from, const QString &to) override;
    QFuture<bool> moveIfFree(const QString &from, const QString &to) override;
    QFuture<bool> exists(const QString &path) override;
    QFuture<std::optional<FileDigest>> digest(const QString &path) override;
    QString description() const override;
    std::optional<QString> localPath(const QString &path) const override;

private:
    // The step, unless the run has ended: then a failure without touching the folder.
    template<class Step>
    auto checked(Step step) -> decltype(step());

    std::shared_ptr<RemoteFolder> m_folder;
    LifetimeGuard m_guard;
};

} // namespace kelvara::sync

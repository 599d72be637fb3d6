#pragma once

#include <functional>

#include <QFuture>
#include <QStringList>

#include "sync/platform_remote_folder.h"
#include "sync/sync_state.h"

namespace kelvara::test {

// The channel of folders picked through the platform, served by a folder of this computer: the
// token of a picked folder is its path. The program then builds its own backend over the folder
// (AppServices::remoteFolder), and a test still holds or watches each of its steps: every call
// first asks `before`, with the step's name ("checkAccess", "list ", "readText kelvara.json",
// "move kelvara.db", the path below the "Kelvara" subfolder), for a future to wait on; a failed
// future fails the step.
class LocalFolderChannel : public sync::PlatformChannel
{
public:
    using Before = std::function<QFuture<void>(const QString &step)>;

    explicit LocalFolderChannel(Before before = {});

    QString name() const override;
    QFuture<QCborValue> invoke(const QString &method, const QCborMap &arguments) override;

    // The steps asked for so far, in order.
    const QStringList &steps() const { return m_steps; }

    // `state` with the folder `folder` picked through this kind of channel.
    static sync::SyncState picking(const sync::SyncState &state, const QString &folder);

private:
    Before m_before;
    QStringList m_steps;
};

} // namespace kelvara::test

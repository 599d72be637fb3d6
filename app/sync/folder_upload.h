#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QFuture>
#include <QStringList>

#include "sync/remote_folder.h"
#include "sync/sync_backend.h"

namespace kelvara::sync::folder {

// One upload of `snapshot` into the folder over `base` (FolderSyncBackend::upload), or, with
// `outdated`, only the descriptor of the copy in place beside that outdated one
// (FolderSyncBackend::describeCopy: `snapshot` then names that copy). The files it sets aside go
// into `setAside`, as the folder names them. A failed upload takes its temporary copy with it, as
// far as it can.
QFuture<RemoteArchiveInfo> runUpload(const std::shared_ptr<RemoteFolder> &folder, int keepBackups, const QDateTime &now,
                                     const SnapshotUpload &snapshot, const std::optional<RemoteArchiveInfo> &base,
                                     const std::optional<RemoteArchiveInfo> &outdated,
                                     const std::shared_ptr<QStringList> &setAside);

} // namespace kelvara::sync::folder

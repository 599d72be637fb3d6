#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QStringList>

#include "async_task.h"
#include "sync/remote_folder.h"
#include "sync/sync_backend.h"

namespace kelvara::sync::folder {

// One upload of `snapshot` into the folder over `base` (FolderSyncBackend::upload), or, with
// `outdated`, only the descriptor of the copy in place beside that outdated one
// (FolderSyncBackend::describeCopy: `snapshot` then names that copy, `described` who saved it and
// when). The files it sets aside go into `setAside`, as the folder names them. A failed upload
// takes its temporary copy with it, as far as it can.
Task<RemoteArchiveInfo> runUpload(std::shared_ptr<RemoteFolder> folder, int keepBackups, QDateTime now,
                                  SnapshotUpload snapshot, std::optional<RemoteArchiveInfo> base,
                                  std::optional<RemoteArchiveInfo> outdated, std::optional<RemoteArchiveInfo> described,
                                  std::shared_ptr<QStringList> setAside);

} // namespace kelvara::sync::folder

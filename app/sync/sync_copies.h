#pragma once

// The files of one sync run on this computer: its working files, the check of a copy fetched from
// the destination and the local backups. For the sync service only.

#include <QDateTime>
#include <QFuture>
#include <QString>

#include "data/archive/archive_copy.h"
#include "sync/file_digest.h"
#include "sync/sync_backend.h"

class QObject;

namespace kelvara::archive {
class ArchiveController;
}

namespace kelvara::sync::copies {

// A working file made ready: its folder there, no older file of that name, nor SQLite's side
// files, which would be played back into it. Gives its path.
QString prepareWorkFile(const QString &workDir, const QString &name);

// A copy fetched from the destination and found whole.
struct CheckedCopy
{
    QString path;
    FileDigest digest;
    archive::ArchiveCopyInfo content;
};

// Only the very copy the descriptor names, whole, a sound archive of a schema this program reads,
// may replace the archive or be counted for a question: fails with CopyNotReadyError (a whole copy
// of the descriptor's own archive beside it: descriptorOutdated) or SyncFormatError. Blocks.
CheckedCopy checkCopy(const QString &path, const RemoteArchiveInfo &remote);

// A snapshot of the archive as it is now, written to `file`, and its digest; the step after the
// export runs in `context`.
QFuture<FileDigest> snapshotWithDigest(archive::ArchiveController &archive, const QString &file, QObject *context);

// Whether a local backup holds the copy `remote` (its digest; only backups named with its
// revision are read). Blocks.
bool keptLocally(const QString &folder, const RemoteArchiveInfo &remote);

// Moves a file into the local backups under a name by the time, never over another backup; gives
// its path.
QString keepAsBackup(const QString &file, const QString &folder, qint64 revision, const QDateTime &time);

} // namespace kelvara::sync::copies

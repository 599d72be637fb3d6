#pragma once

// The files of one sync run on this computer: its working files, the check of a copy fetched from
// the destination and the local backups. For the sync service only.

#include <QDateTime>
#include <QString>

#include "async_task.h"
#include "data/archive/archive_copy.h"
#include "sync/file_digest.h"
#include "sync/sync_backend.h"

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

// A snapshot of the archive as it is now, written to `file`, and its digest. The archive
// controller lives until it ends.
Task<FileDigest> snapshotWithDigest(archive::ArchiveController &archive, QString file);

// What the copy not complete holds, for the question about it: each file that may hold it (the
// described copy found out of its place, the copy in place, other uploads' temporary copies) is
// fetched into the working file "conflict.db" and counted; a file that cannot be fetched or read
// counts nothing. The file a take would download (IncompleteCopy::takeFrom, with its digest) is the
// described copy, or where this computer holds that one already, the largest whole temporary copy;
// the counts are that file's, else the largest of the files a keep would set aside. A whole copy
// in place of the descriptor's own archive marks the descriptor outdated. The backend lives until
// it ends.
// `held` are the digests of the copies this computer holds already (the one it last synced, one it
// took) or holds more than (the one a take came after): a take never offers those.
Task<IncompleteCopy> countIncomplete(SyncBackend &backend, QString workDir, IncompleteCopy copy, QStringList held);
// Whether one of the files `names` the destination holds beside its copy has the digest `sha256`;
// a file that cannot be fetched has none.
Task<bool> anyHasDigest(SyncBackend &backend, QString workDir, QStringList names, QString sha256);

// Whether a local backup holds the copy `remote` (its digest; only backups named with its
// revision are read). Blocks.
bool keptLocally(const QString &folder, const RemoteArchiveInfo &remote);

// Moves a file into the local backups under a name by the time, never over another backup; gives
// its path.
QString keepAsBackup(const QString &file, const QString &folder, qint64 revision, const QDateTime &time);

} // namespace kelvara::sync::copies

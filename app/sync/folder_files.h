#pragma once

// The files of a sync folder as its uploads and runs see them: what a look at the folder finds,
// the names of its backups and the small steps the folder destination is made of. For the folder
// destination's own files only.

#include <memory>
#include <optional>
#include <utility>

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include "async_task.h"
#include "sync/file_digest.h"
#include "sync/remote_folder.h"
#include "sync/sync_backend.h"

namespace kelvara::sync::folder {

inline const QString copyPath = QStringLiteral("kelvara.db");
inline const QString descriptorPath = QStringLiteral("kelvara.json");
inline const QString backupFolder = QStringLiteral("backup");

// What the folder holds.
struct Found
{
    // The descriptor file's text (none when there is no such file) and what it says.
    std::optional<QString> text;
    std::optional<RemoteArchiveInfo> descriptor;
    bool hasCopy = false;
    // The copy's size and digest, where they were read.
    std::optional<FileDigest> copy;
    // Temporary copies of other computers' uploads, under way or left when a program ended, and
    // their digests where they were read.
    QStringList incoming;
    QHash<QString, FileDigest> incomingCopies;

    bool complete() const { return descriptor && hasCopy; }
    bool empty() const { return !text && !hasCopy && incoming.isEmpty(); }
    // Whether the copy is the one the descriptor describes, as far as it says.
    bool copyMatches() const;
    // What is found, for a CopyNotReadyError of `kind`.
    IncompleteCopy state(IncompleteCopyKind kind) const;
    // Neither complete nor empty: what is wrong.
    CopyNotReadyError incomplete() const;
    // The copy does not match its descriptor.
    CopyNotReadyError mismatch(const QString &why) const;
};

// Whether a file name is the temporary copy of an upload: "kelvara.db.tmp", "kelvara.db.<id>.tmp",
// and the copies of them still being written.
bool isIncomingName(const QString &name);
// The digests of `names`, read one after the other; a file gone meanwhile has none.
Task<QHash<QString, FileDigest>> digestAll(std::shared_ptr<RemoteFolder> folder, QStringList names);
// Looks at the folder; `own` is this computer's temporary copy, which is no one else's upload.
// The copy's digest is read when `withDigest` is set (then the other uploads' copies' too), and
// for a copy without a descriptor.
Task<Found> look(std::shared_ptr<RemoteFolder> folder, QString own, bool withDigest);
// Whether a descriptor read back is the one an upload wrote.
bool isWritten(const std::optional<RemoteArchiveInfo> &descriptor, const RemoteArchiveInfo &next);
// The name a file of a copy that is not complete gets in "backup/" when the user keeps another
// archive over it: a name the pruning of backups never takes.
QString asideName(const QString &name, const QDateTime &time, const QStringList &taken);
// `path` with "-<number>" before its last extension: another name for a file of "backup/".
QString numberedName(const QString &path, int number);
// The highest revision among the backups' names, 0 without one.
qint64 highestBackupRevision(const QStringList &names);
// The name in "backup/" of another computer's copy an upload set aside by mistake and could not
// put back: the revision and the computer its descriptor gives it.
QString displacedName(const RemoteArchiveInfo &described, const QDateTime &time, const QStringList &taken);
// When a backup was taken (yyyyMMdd-HHmmss, and the number freeBackupName added, 1 without), for
// the pruning; none for a name of no backup.
std::optional<std::pair<QString, int>> backupTime(const QString &name);
// Deletes the paths one after the other.
Task<> removeAll(std::shared_ptr<RemoteFolder> folder, QStringList paths);
// Where "backup/" holds the copy `described` (by its revision in the name and its digest): an
// upload cut short after it put that copy aside. None where the descriptor gives no digest.
Task<std::optional<QString>> findAside(std::shared_ptr<RemoteFolder> folder, RemoteArchiveInfo described);
// Which of the temporary copies `names` is the copy `described` (its size and digest); none where
// the descriptor gives no digest.
Task<std::optional<QString>> findDescribed(std::shared_ptr<RemoteFolder> folder, QStringList names,
                                           RemoteArchiveInfo described);
// Whether one of the descriptors `paths` describes `copy`.
Task<bool> anyDescribes(std::shared_ptr<RemoteFolder> folder, QStringList paths, RemoteArchiveInfo copy);

} // namespace kelvara::sync::folder

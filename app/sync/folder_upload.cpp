#include "sync/folder_upload.h"

#include <limits>

#include <QTemporaryDir>
#include <QTimeZone>
#include <QtDebug>

#include "app_thread_future.h"
#include "data/archive/archive_copy.h"
#include "files/json_file.h"
#include "sync/folder_files.h"
#include "sync/folder_sync_backend.h"

namespace kelvara::sync::folder {

namespace {

// A move of a file of the folder that must take the file the look found there: its digest (a
// copy) or its text (a descriptor).
struct CheckedMove
{
    QString from;
    QString to;
    std::optional<QString> sha256;
    std::optional<QString> text;
};

// The step of an upload that found another computer's copy where it looked for what it had seen:
// nothing of this upload holds.
struct RaceLost
{
};

QString descriptorText(const RemoteArchiveInfo &descriptor)
{
    return QString::fromUtf8(indentedJson(descriptor.toJson()));
}

// One upload into the folder: what it knows, and its steps in the order they happen.
class FolderUpload
{
public:
    std::shared_ptr<RemoteFolder> folder;
    SnapshotUpload snapshot;
    std::optional<RemoteArchiveInfo> base;
    RemoteArchiveInfo next;
    QString incoming;
    int keepBackups = 0;
    QDateTime now;
    // Only the descriptor of the copy in place is written (describeCopy): the copy that
    // `outdated` stands beside.
    std::optional<RemoteArchiveInfo> outdated;
    // When the copy described anew was saved is known (else it is looked for in the folder).
    bool savedAtKnown = false;
    std::shared_ptr<QStringList> setAside;

    Task<RemoteArchiveInfo> run()
    {
        std::exception_ptr failure;
        bool raceLost = false;
        try {
            if (outdated)
                co_return co_await describe();
            co_return co_await upload();
        } catch (const RaceLost &) {
            raceLost = true;
        } catch (...) {
            failure = std::current_exception();
        }
        // What was met in place of what the look found: another computer's upload won, or moved
        // this one's copy out and back.
        std::optional<RemoteArchiveInfo> held;
        if (raceLost) {
            try {
                co_await putBackAside();
                held = co_await lost();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (held)
            co_return std::move(*held);
        // The folder's own failure is the one to report, whatever the removal gives.
        if (!placed && !outdated) {
            try {
                co_await finished(folder->remove(incoming));
            } catch (const std::exception &e) {
                qWarning("The temporary copy of a failed upload stays: %s", e.what());
            }
        }
        std::rethrow_exception(failure);
    }

private:
    // What the folder held at the last look before the copy was put in place.
    Found found;
    // Files of a copy that is not complete, to move aside at the user's word.
    QStringList aside;
    // The backup just made, which the pruning keeps.
    QString backup;
    // The incoming copy has been moved into place (it is no temporary file any more).
    bool placed = false;
    // Descriptors written over another's, when this copy is in place.
    int writes = 0;
    // The files of a copy not complete this upload has moved aside so far: where each was, and
    // where it went.
    QList<std::pair<QString, QString>> movedAside;

    Task<RemoteArchiveInfo> upload()
    {
        admit(co_await look(folder, incoming, false));
        co_await finished(folder->uploadFile(incoming, snapshot.path));
        // Another computer may have put its copy in place while ours travelled.
        admit(co_await look(folder, incoming, true));
        const QStringList backups = co_await finished(folder->list(backupFolder));
        chooseRevision(backups);
        co_await putAside(backups);
        // The incoming copy takes the place made free for it; one that another computer's copy
        // took meanwhile is not replaced.
        const bool placedHere = co_await finished(folder->moveIfFree(incoming, copyPath));
        if (!placedHere)
            throw RaceLost();
        placed = true;
        co_return co_await readBack();
    }

    Task<RemoteArchiveInfo> describe()
    {
        admitDescribing(co_await look(folder, incoming, true));
        const QStringList backups = co_await finished(folder->list(backupFolder));
        chooseRevision(backups);
        if (next.device.isEmpty() || !savedAtKnown)
            co_await findWhoSaved(backups);
        co_return co_await readBack();
    }

    // Who saved the copy in place, and when, where this computer does not know: from a descriptor
    // of it the folder still holds (a cloud client keeps the one it replaced under another name),
    // else the time from the backup of the copy it replaced, which its upload took.
    Task<> findWhoSaved(QStringList backups)
    {
        const QStringList names = co_await finished(folder->list(QString()));
        QStringList descriptors;
        for (const QString &name : names) {
            if (name.endsWith(QLatin1String(".json")) && name != descriptorPath)
                descriptors.append(name);
        }
        for (const QString &name : std::as_const(backups)) {
            if (name.endsWith(QLatin1String(".json")))
                descriptors.append(backupFolder + QLatin1Char('/') + name);
        }
        for (const QString &path : std::as_const(descriptors)) {
            const std::optional<QString> text = co_await finished(folder->readText(path));
            const std::optional<RemoteArchiveInfo> saved = RemoteArchiveInfo::tryParse(text);
            if (saved && saved->sha256 == snapshot.sha256 && saved->archiveId == next.archiveId) {
                next.device = saved->device;
                next.deviceId = saved->deviceId;
                next.updatedAt = saved->updatedAt;
                co_return;
            }
        }
        const std::optional<QDateTime> replacedAt = replacedAtOf(backups);
        if (replacedAt && !savedAtKnown)
            next.updatedAt = *replacedAt;
    }

    // When the copy the outdated descriptor describes went into the backups: the time of the
    // upload that replaced it.
    std::optional<QDateTime> replacedAtOf(const QStringList &backups) const
    {
        for (const QString &name : backups) {
            const std::optional<std::pair<QString, int>> taken = backupTime(name);
            if (taken && name.contains(QStringLiteral("-r%1").arg(outdated->revision, 6, 10, QLatin1Char('0')))
                && !name.contains(QLatin1String("-from-"))) {
                QDateTime time = QDateTime::fromString(taken->first, QStringLiteral("yyyyMMdd-HHmmss"));
                time.setTimeZone(QTimeZone::utc());
                if (time.isValid())
                    return time.toLocalTime();
            }
        }
        return std::nullopt;
    }

    // Whether this upload may go on over what the folder holds; refuses it otherwise, and sets
    // the revision the new copy gets.
    void admit(const Found &now)
    {
        found = now;
        aside.clear();
        const bool ours = now.copy && (now.copy->sha256 == snapshot.sha256 || now.copy->sha256 == snapshot.ownEarlierSha256);
        const std::optional<IncompleteCopy> &shown = snapshot.setAside;
        qint64 previous = 0;
        if (now.complete()) {
            const RemoteArchiveInfo &current = *now.descriptor;
            if (!base || base->revision != current.revision || base->archiveId != current.archiveId)
                throw RevisionConflict(current);
            // An upload that another's word replaced on the way to this copy is said on, for its
            // computer to be told at its next download whatever came on top since.
            if (!outdated)
                next.carryKeptOver(current, snapshot.keptOver, snapshot.ownEarlierSha256);
            if (now.copy && !ours) {
                if (shown) {
                    // Only the very copy the user agreed to put aside: one replaced since, or come
                    // whole, is asked about anew.
                    const bool same = shown->foundSha256 ? now.copy->sha256 == *shown->foundSha256 : !now.copyMatches();
                    if (!same && now.copyMatches())
                        throw RevisionConflict(current);
                    if (!same)
                        throw now.mismatch(QStringLiteral("La copia nella cartella è cambiata"));
                    aside = {copyPath, descriptorPath};
                } else if (!now.copyMatches()) {
                    // A cloud client may have brought the descriptor without its copy, or the copy
                    // without its descriptor: such a copy is not put aside unread. A copy of this
                    // computer's own upload cut short may go.
                    throw now.mismatch(QStringLiteral("La copia nella cartella non corrisponde ancora al suo descrittore"));
                }
            }
            previous = current.revision;
        } else if (!now.empty()) {
            const bool ownCutShort = now.hasCopy && !now.text && now.incoming.isEmpty() && ours;
            // The service names as base the descriptor of a copy this computer's own upload put
            // aside before it was cut short.
            const bool ownCopyAside = now.descriptor && !now.hasCopy && now.incoming.isEmpty() && base
                                      && base->sameCopyAs(*now.descriptor);
            if (shown) {
                // The state the user was shown, and nothing more: another upload's copy come or
                // gone since, another copy in place, is asked about anew.
                if ((now.copy && shown->foundSha256 && now.copy->sha256 != *shown->foundSha256)
                    || now.incoming != shown->incoming || (snapshot.holdsSetAside && now.descriptor != shown->described))
                    throw now.incomplete();
                if (now.hasCopy)
                    aside.append(copyPath);
                if (now.text && !snapshot.holdsSetAside)
                    aside.append(descriptorPath);
                aside.append(now.incoming);
            } else if (!ownCutShort && !ownCopyAside) {
                throw now.incomplete();
            }
            if (now.descriptor)
                previous = now.descriptor->revision;
            else if (base)
                previous = base->revision;
        }
        if (previous == std::numeric_limits<qint64>::max())
            throw FileError(QStringLiteral("The copy in the sync folder has the highest revision there can be"));
        next.revision = previous + 1;
    }

    // The copy in place is the one this descriptor is written for, beside the outdated one.
    void admitDescribing(const Found &now)
    {
        found = now;
        const bool same = now.copy && now.copy->sha256 == snapshot.sha256 && now.descriptor && *now.descriptor == *outdated
                          && now.incoming.isEmpty();
        if (!same) {
            if (now.complete() && now.copyMatches())
                throw RevisionConflict(*now.descriptor);
            throw now.incomplete();
        }
        next.revision = outdated->revision + 1;
    }

    // A revision is written once: the new one comes above every revision the folder shows, in its
    // descriptor and in the names of its backups, and above the last this computer synced.
    void chooseRevision(const QStringList &backups)
    {
        const qint64 highest = qMax(highestBackupRevision(backups), outdated ? 0 : snapshot.lastRevision.value_or(0));
        if (highest == std::numeric_limits<qint64>::max())
            throw FileError(QStringLiteral("The copy in the sync folder has the highest revision there can be"));
        next.revision = qMax(next.revision, highest + 1);
        // The copy this computer knows by a revision keeps it, where nothing above stands.
        if (outdated && snapshot.knownRevision && *snapshot.knownRevision >= next.revision)
            next.revision = *snapshot.knownRevision;
    }

    // The copy the new one replaces goes into "backup/"; a copy that is not complete, at the
    // user's word, goes there whole, its descriptor and other uploads' copies with it. Each file
    // moved is checked to be the one the look found.
    Task<> putAside(QStringList names)
    {
        QStringList taken = names;
        QList<CheckedMove> moves;
        if (!aside.isEmpty()) {
            for (const QString &name : std::as_const(aside)) {
                const QString target = asideName(name, now, taken);
                taken.append(target);
                CheckedMove move{name, backupFolder + QLatin1Char('/') + target, std::nullopt, std::nullopt};
                if (name == copyPath)
                    move.sha256 = found.copy ? std::optional(found.copy->sha256) : std::nullopt;
                else if (name == descriptorPath)
                    move.text = found.text;
                else if (found.incomingCopies.contains(name))
                    move.sha256 = found.incomingCopies.value(name).sha256;
                moves.append(move);
            }
        } else if (found.hasCopy) {
            // A copy beside a missing or damaged descriptor is kept as revision 0.
            const qint64 revision = found.descriptor ? found.descriptor->revision : 0;
            backup = freeBackupName(FolderSyncBackend::backupName(revision, now), names);
            moves.append({copyPath, backupFolder + QLatin1Char('/') + backup,
                          found.copy ? std::optional(found.copy->sha256) : std::nullopt, std::nullopt});
        }
        for (const CheckedMove &move : std::as_const(moves)) {
            const QString movedTo = co_await moveChecked(move);
            if (!aside.isEmpty()) {
                setAside->append(movedTo);
                movedAside.append({move.from, movedTo});
            }
        }
    }

    // A keep that lost its race before its copy was in place puts back what it set aside, the
    // last moved first, where nothing has taken its place: the folder keeps the copy not complete
    // as it was. What cannot go back stays under its name in "backup/", which no prune takes.
    Task<> putBackAside()
    {
        if (placed)
            co_return;
        while (!movedAside.isEmpty()) {
            const std::pair<QString, QString> moved = movedAside.takeLast();
            const Settled<bool> back = co_await settled(folder->moveIfFree(moved.second, moved.first));
            if (back.failure || !*back.value)
                qWarning("A file set aside stays in the backups: %s", qPrintable(moved.second));
        }
        setAside->clear();
    }

    // Moves the file, never over another one (another computer may have set one aside under the
    // same name in the same second: the move then takes the next free number), and checks that it
    // is the one the look found. Gives where it went.
    Task<QString> moveChecked(CheckedMove wanted)
    {
        // What describes the copy to move, read right before it moves: should it be another
        // computer's copy come meanwhile, its own descriptor names it.
        std::optional<QString> describedBefore;
        if (wanted.sha256 && wanted.from == copyPath)
            describedBefore = co_await finished(folder->readText(descriptorPath));
        std::exception_ptr failure;
        for (int attempt = 1; attempt <= 20 && !failure; ++attempt) {
            CheckedMove move = wanted;
            if (attempt > 1)
                move.to = numberedName(wanted.to, attempt);
            const Settled<bool> moved = co_await settled(folder->moveIfFree(move.from, move.to));
            failure = moved.failure;
            if (!failure && *moved.value) {
                co_await check(move, describedBefore);
                co_return move.to;
            }
        }
        // Gone or replaced from under this upload: another computer took it first.
        const bool still = co_await stillThere(wanted);
        if (!still)
            throw RaceLost();
        if (failure)
            std::rethrow_exception(failure);
        throw FileError(QStringLiteral("No free name in the backup folder"), wanted.to);
    }

    // Whether the file the move wanted still stands where it was.
    Task<bool> stillThere(CheckedMove move)
    {
        if (move.text) {
            const std::optional<QString> text = co_await finished(folder->readText(move.from));
            co_return text == move.text;
        }
        const std::optional<FileDigest> standing = co_await finished(folder->digest(move.from));
        co_return standing && (!move.sha256 || standing->sha256 == *move.sha256);
    }

    // Another computer's file moved by mistake goes back to its place; where that place has been
    // taken meanwhile, a copy stays in "backup/" under a name that says what it holds. The upload
    // is lost either way.
    Task<> check(CheckedMove move, std::optional<QString> describedBefore)
    {
        if (move.sha256) {
            const std::optional<FileDigest> moved = co_await finished(folder->digest(move.to));
            if (moved && moved->sha256 == *move.sha256)
                co_return;
            // Its own descriptor, read before the move, or standing in place yet: read before
            // anything else moves.
            std::optional<RemoteArchiveInfo> described = RemoteArchiveInfo::tryParse(describedBefore);
            if (!described || !moved || described->sha256 != moved->sha256) {
                const std::optional<QString> now = co_await finished(folder->readText(descriptorPath));
                described = RemoteArchiveInfo::tryParse(now);
            }
            const bool back = co_await finished(folder->moveIfFree(move.to, move.from));
            if (!back && move.from == copyPath && moved)
                co_await nameDisplaced(move.to, *moved, described);
            throw RaceLost();
        }
        if (move.text) {
            const std::optional<QString> moved = co_await finished(folder->readText(move.to));
            if (moved == move.text)
                co_return;
            co_await finished(folder->moveIfFree(move.to, move.from));
            throw RaceLost();
        }
    }

    // Another computer's copy left in "backup/" is named by its own revision and the computer that
    // wrote it, as its descriptor gives them (the one read right before or after the move, or the
    // one in place now), else by its computer's temporary copy seen in the look, revision 0: never as a
    // backup of this upload's, and so never pruned.
    Task<> nameDisplaced(QString path, FileDigest moved, std::optional<RemoteArchiveInfo> described)
    {
        if (!described || described->sha256 != moved.sha256) {
            const std::optional<QString> inPlace = co_await finished(folder->readText(descriptorPath));
            described = RemoteArchiveInfo::tryParse(inPlace);
            if (!described || described->sha256 != moved.sha256) {
                described = RemoteArchiveInfo(QString(), 0);
                for (auto it = found.incomingCopies.cbegin(); it != found.incomingCopies.cend(); ++it) {
                    if (it->sha256 == moved.sha256)
                        described->device = FolderSyncBackend::deviceIdOfIncoming(it.key());
                }
            }
        }
        const QStringList names = co_await finished(folder->list(backupFolder));
        const QString name = displacedName(*described, now, names);
        for (int attempt = 1; attempt <= 20; ++attempt) {
            const QString target = backupFolder + QLatin1Char('/') + (attempt > 1 ? numberedName(name, attempt) : name);
            const bool moved = co_await finished(folder->moveIfFree(path, target));
            if (moved)
                co_return;
        }
    }

    // Reads back what is in place: another upload may have put its copy there at the same time.
    // The descriptor is written only over this copy, and the upload holds only while both are
    // this upload's.
    Task<RemoteArchiveInfo> readBack()
    {
        for (;;) {
            const std::optional<FileDigest> copy = co_await finished(folder->digest(copyPath));
            if (!copy || copy->sha256 != snapshot.sha256)
                throw RaceLost();
            // A descriptor written anew replaces only the outdated one it read, never one written
            // since by another computer's upload.
            if (outdated && writes == 0) {
                const std::optional<QString> standing = co_await finished(folder->readText(descriptorPath));
                if (standing != found.text)
                    throw RaceLost();
            }
            ++writes;
            co_await finished(folder->writeText(descriptorPath, descriptorText(next)));
            const Found now = co_await look(folder, incoming, true);
            const bool copyIsOurs = now.copy && now.copy->sha256 == snapshot.sha256;
            if (copyIsOurs && isWritten(now.descriptor, next)) {
                co_await prune();
                const RemoteArchiveInfo written = next;
                co_return written;
            }
            if (!copyIsOurs) {
                // A descriptor written anew for a copy found beside an outdated one names only that
                // copy: over another's, what it replaced goes back, so that no revision names two
                // archives.
                if (outdated) {
                    co_await restoreOutdated();
                    throw RaceLost();
                }
                // Another upload's copy took this one's place after this descriptor was written: the
                // descriptor may stand over that copy now. A place found empty is looked at again.
                if (now.copy && isWritten(now.descriptor, next))
                    co_return co_await describeCopyInPlace(now);
                throw RaceLost();
            }
            // Another upload wrote its descriptor over this one's: this copy is the one in place.
            if (writes >= 3)
                throw now.mismatch(QStringLiteral("Il descrittore della copia appena caricata è stato sostituito"));
        }
    }

    // The descriptor this rewrite read gets its place back, while this rewrite's own still stands.
    Task<> restoreOutdated()
    {
        const std::optional<QString> standing = co_await finished(folder->readText(descriptorPath));
        if (!found.text || !isWritten(RemoteArchiveInfo::tryParse(standing), next))
            co_return;
        co_await finished(folder->writeText(descriptorPath, *found.text));
    }

    // Another computer's copy is in place: nothing of this upload holds. The destination as it
    // now is: a conflict when it holds a copy whole, else a copy not complete yet, from a race.
    // Where this upload's copy stands in place again under its descriptor (another computer's
    // move took it out and put it back), the upload holds.
    Task<std::optional<RemoteArchiveInfo>> lost()
    {
        const Found now = co_await look(folder, incoming, true);
        const bool ownInPlace = placed && writes > 0 && now.copy && now.copy->sha256 == snapshot.sha256;
        if (ownInPlace && isWritten(now.descriptor, next)) {
            const std::optional<RemoteArchiveInfo> written = next;
            co_return written;
        }
        if (now.complete() && now.copyMatches())
            throw RevisionConflict(*now.descriptor);
        const CopyNotReadyError error =
            now.complete() ? now.mismatch(QStringLiteral("La copia di un altro computer ha preso il posto di questa"))
                           : now.incomplete();
        IncompleteCopy what = error.incomplete();
        what.raceLost = true;
        throw CopyNotReadyError(QString::fromUtf8(error.what()), what);
    }

    // This upload's descriptor stands over another upload's copy, whose own descriptor it may
    // have replaced: it is written anew for that copy, from the copy itself (the other upload,
    // when it is still going on, writes its own over it), and the upload is lost.
    Task<RemoteArchiveInfo> describeCopyInPlace(Found now)
    {
        QTemporaryDir scratch;
        const QString local = scratch.filePath(QStringLiteral("copy.db"));
        const FileDigest copy = *now.copy;
        const Settled<void> fetched = co_await settled(folder->downloadFile(copyPath, local));
        if (fetched.failure) {
            // Gone from under the download: another computer's run moved it on.
            const std::optional<FileDigest> standing = co_await finished(folder->digest(copyPath));
            if (!standing || standing->sha256 != copy.sha256)
                throw RaceLost();
            std::rethrow_exception(fetched.failure);
        }
        QFuture<archive::ArchiveCopyInfo> inspecting = runInPool([local] { return archive::inspectArchiveCopy(local); });
        const archive::ArchiveCopyInfo content = co_await finished(inspecting);
        if (!content.archiveId)
            throw CopyNotReadyError(QStringLiteral("La copia di un altro computer ha preso il posto di questa"),
                                    IncompleteCopy{.kind = IncompleteCopyKind::copyMismatch, .foundSha256 = copy.sha256});
        RemoteArchiveInfo described = next;
        described.archiveId = *content.archiveId;
        described.device = QString();
        described.deviceId = std::nullopt;
        described.size = copy.size;
        described.sha256 = copy.sha256;
        // Only over this upload's own descriptor: one the other upload wrote since stays.
        const std::optional<QString> standing = co_await finished(folder->readText(descriptorPath));
        if (!isWritten(RemoteArchiveInfo::tryParse(standing), next))
            throw RaceLost();
        co_await finished(folder->writeText(descriptorPath, descriptorText(described)));
        throw RevisionConflict(described);
    }

    Task<> prune()
    {
        const QStringList names = co_await finished(folder->list(backupFolder));
        QStringList paths;
        for (const QString &name : FolderSyncBackend::backupsToPrune(names, keepBackups, backup))
            paths.append(backupFolder + QLatin1Char('/') + name);
        co_await removeAll(folder, paths);
    }
};

} // namespace

Task<RemoteArchiveInfo> runUpload(std::shared_ptr<RemoteFolder> folder, int keepBackups, QDateTime now,
                                  SnapshotUpload snapshot, std::optional<RemoteArchiveInfo> base,
                                  std::optional<RemoteArchiveInfo> outdated, std::optional<RemoteArchiveInfo> described,
                                  std::shared_ptr<QStringList> setAside)
{
    FolderUpload upload;
    upload.folder = std::move(folder);
    upload.snapshot = snapshot;
    upload.base = std::move(base);
    upload.keepBackups = keepBackups;
    upload.now = now;
    upload.outdated = std::move(outdated);
    upload.incoming = FolderSyncBackend::incomingName(snapshot.deviceId);
    upload.setAside = std::move(setAside);
    upload.next = RemoteArchiveInfo{snapshot.archiveId, 0,         supportedSchemaVersion, now, snapshot.deviceName,
                                    snapshot.size,      snapshot.sha256, snapshot.deviceId, snapshot.keptOver};
    // A copy described anew keeps who saved it and when.
    if (upload.outdated && described) {
        upload.next.device = described->device;
        upload.next.deviceId = described->deviceId;
        upload.savedAtKnown = described->updatedAt.isValid();
        if (upload.savedAtKnown)
            upload.next.updatedAt = described->updatedAt;
    }
    co_return co_await upload.run();
}

} // namespace kelvara::sync::folder

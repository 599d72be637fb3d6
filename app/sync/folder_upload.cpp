#include "sync/folder_upload.h"

#include <limits>

#include <QPromise>
#include <QTemporaryDir>

#include "app_thread_future.h"
#include "data/archive/archive_copy.h"
#include "files/json_file.h"
#include "sync/background_task.h"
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

// One upload into the folder, step by step.
struct FolderUpload : std::enable_shared_from_this<FolderUpload>
{
    std::shared_ptr<RemoteFolder> folder;
    std::shared_ptr<QObject> context = makeStepContext();
    SnapshotUpload snapshot;
    std::optional<RemoteArchiveInfo> base;
    RemoteArchiveInfo next;
    QString incoming;
    int keepBackups = 0;
    QDateTime now;
    // Only the descriptor of the copy in place is written (describeCopy): the copy that
    // `outdated` stands beside.
    std::optional<RemoteArchiveInfo> outdated;
    // What the folder held at the last look before the copy was put in place.
    Found found;
    // Files of a copy that is not complete, to move aside at the user's word.
    QStringList aside;
    // The backup just made, which the pruning keeps, and the files set aside.
    QString backup;
    std::shared_ptr<QStringList> setAside;
    // The incoming copy has been moved into place (it is no temporary file any more).
    bool placed = false;
    // Descriptors written over another's, when this copy is in place.
    int writes = 0;

    QObject *step() const { return context.get(); }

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
                    || now.incoming != shown->incoming)
                    throw now.incomplete();
                if (now.hasCopy)
                    aside.append(copyPath);
                if (now.text)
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

    QFuture<RemoteArchiveInfo> start()
    {
        auto self = shared_from_this();
        QFuture<RemoteArchiveInfo> steps;
        if (outdated) {
            steps = look(folder, incoming, true)
                        .then(step(),
                              [self](const Found &now) {
                                  self->admitDescribing(now);
                                  return self->folder->list(backupFolder);
                              })
                        .unwrap()
                        .then(step(),
                              [self](const QStringList &names) {
                                  self->chooseRevision(names);
                                  return self->readBack();
                              })
                        .unwrap();
        } else {
            steps = look(folder, incoming, false)
                        .then(step(),
                              [self](const Found &now) {
                                  self->admit(now);
                                  return self->folder->uploadFile(self->incoming, self->snapshot.path);
                              })
                        .unwrap()
                        // Another computer may have put its copy in place while ours travelled.
                        .then(step(), [self] { return look(self->folder, self->incoming, true); })
                        .unwrap()
                        .then(step(),
                              [self](const Found &now) {
                                  self->admit(now);
                                  return self->folder->list(backupFolder);
                              })
                        .unwrap()
                        .then(step(),
                              [self](const QStringList &names) {
                                  self->chooseRevision(names);
                                  return self->putAside(names);
                              })
                        .unwrap()
                        .then(step(), [self] { return self->place(); })
                        .unwrap()
                        .then(step(), [self] { return self->readBack(); })
                        .unwrap();
        }
        // What was met in place of what the look found: another computer's upload won.
        return steps
            .then(step(),
                  [self](QFuture<RemoteArchiveInfo> done) {
                      try {
                          return QtFuture::makeReadyFuture(done.result());
                      } catch (const RaceLost &) {
                          return self->lost();
                      }
                  })
            .unwrap();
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

    // The copy the new one replaces goes into "backup/"; a copy that is not complete, at the
    // user's word, goes there whole, its descriptor and other uploads' copies with it. Each file
    // moved is checked to be the one the look found.
    QFuture<void> putAside(const QStringList &names)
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
        return moveAll(moves);
    }

    QFuture<void> moveAll(QList<CheckedMove> moves)
    {
        if (moves.isEmpty())
            return QtFuture::makeReadyFuture();
        const CheckedMove move = moves.takeFirst();
        auto self = shared_from_this();
        return moveChecked(move).then(step(), [self, moves] { return self->moveAll(moves); }).unwrap();
    }

    // Moves the file and checks that it is the one the look found. Another computer's file moved
    // by mistake goes back to its place, or where that place has been taken meanwhile, stays in
    // "backup/" under a name that says what it holds; the upload is lost.
    QFuture<void> moveChecked(const CheckedMove &wanted, int attempt = 1)
    {
        // Never over another file: another computer may have set one aside under the same name in
        // the same second. The move then takes the next free number.
        CheckedMove move = wanted;
        if (attempt > 1)
            move.to = numberedName(wanted.to, attempt);
        auto self = shared_from_this();
        return folder->moveIfFree(move.from, move.to)
            .then(step(),
                  [self, wanted, move, attempt](QFuture<bool> moved) {
                      try {
                          if (!moved.result() && attempt < 20)
                              return self->moveChecked(wanted, attempt + 1);
                          if (!moved.result())
                              throw FileError(QStringLiteral("No free name in the backup folder"), move.to);
                      } catch (...) {
                          // Gone from under this upload: another computer took it first.
                          const std::exception_ptr failure = std::current_exception();
                          return self->folder->exists(move.from).then(self->step(), [failure](bool still) {
                              if (still)
                                  std::rethrow_exception(failure);
                              throw RaceLost();
                          });
                      }
                      return self->check(move).then(self->step(), [self, move] {
                          if (!self->aside.isEmpty())
                              self->setAside->append(move.to);
                      });
                  })
            .unwrap();
    }

    QFuture<void> check(const CheckedMove &move)
    {
        auto self = shared_from_this();
        if (move.sha256) {
            return folder->digest(move.to)
                .then(step(),
                      [self, move](const std::optional<FileDigest> &moved) {
                          if (moved && moved->sha256 == *move.sha256)
                              return QtFuture::makeReadyFuture();
                          return self->putBack(move, moved);
                      })
                .unwrap();
        }
        if (move.text) {
            return folder->readText(move.to)
                .then(step(),
                      [self, move](const std::optional<QString> &moved) {
                          if (moved == move.text)
                              return QtFuture::makeReadyFuture();
                          return self->putBack(move, std::nullopt);
                      })
                .unwrap();
        }
        return QtFuture::makeReadyFuture();
    }

    QFuture<void> putBack(const CheckedMove &move, const std::optional<FileDigest> &moved)
    {
        auto self = shared_from_this();
        return folder->moveIfFree(move.to, move.from)
            .then(step(),
                  [self, move, moved](bool back) {
                      if (back || move.from != copyPath || !moved)
                          return QtFuture::makeReadyFuture();
                      return self->nameDisplaced(move.to, *moved);
                  })
            .unwrap()
            .then(step(), []() { throw RaceLost(); });
    }

    // Another computer's copy left in "backup/": named by the revision and the computer its
    // descriptor gives it, where the descriptor in place describes it.
    QFuture<void> nameDisplaced(const QString &path, const FileDigest &moved)
    {
        auto self = shared_from_this();
        return folder->readText(descriptorPath)
            .then(step(),
                  [self, path, moved](const std::optional<QString> &text) {
                      const std::optional<RemoteArchiveInfo> described = RemoteArchiveInfo::tryParse(text);
                      if (!described || described->sha256 != moved.sha256)
                          return QtFuture::makeReadyFuture();
                      return self->folder->list(backupFolder)
                          .then(self->step(),
                                [self, path, described](const QStringList &names) {
                                    const QString name = displacedName(*described, self->now, names);
                                    return self->folder->move(path, backupFolder + QLatin1Char('/') + name);
                                })
                          .unwrap();
                  })
            .unwrap();
    }

    // The incoming copy takes the place made free for it; one that another computer's copy took
    // meanwhile is not replaced.
    QFuture<void> place()
    {
        auto self = shared_from_this();
        return folder->moveIfFree(incoming, copyPath).then(step(), [self](bool moved) {
            if (!moved)
                throw RaceLost();
            self->placed = true;
        });
    }

    // Reads back what is in place: another upload may have put its copy there at the same time.
    // The descriptor is written only over this copy, and the upload holds only while both are
    // this upload's.
    QFuture<RemoteArchiveInfo> readBack()
    {
        auto self = shared_from_this();
        return folder->digest(copyPath)
            .then(step(),
                  [self](const std::optional<FileDigest> &copy) {
                      if (!copy || copy->sha256 != self->snapshot.sha256)
                          return self->lost();
                      ++self->writes;
                      return self->folder->writeText(descriptorPath, QString::fromUtf8(indentedJson(self->next.toJson())))
                          .then(self->step(), [self] { return look(self->folder, self->incoming, true); })
                          .unwrap()
                          .then(self->step(), [self](const Found &now) { return self->confirm(now); })
                          .unwrap();
                  })
            .unwrap();
    }

    QFuture<RemoteArchiveInfo> confirm(const Found &now)
    {
        const bool copyIsOurs = now.copy && now.copy->sha256 == snapshot.sha256;
        if (copyIsOurs && isWritten(now.descriptor, next))
            return prune();
        if (copyIsOurs) {
            // Another upload wrote its descriptor over this one's: this copy is the one in place.
            if (writes < 3)
                return readBack();
            throw now.mismatch(QStringLiteral("Il descrittore della copia appena caricata è stato sostituito"));
        }
        // Another upload's copy took this one's place after this descriptor was written: the
        // descriptor may stand over that copy now.
        if (isWritten(now.descriptor, next))
            return describeCopyInPlace(now);
        return lost();
    }

    // Another computer's copy is in place: nothing of this upload holds. The destination as it
    // now is: a conflict when it holds a copy whole, else a copy not complete yet, from a race.
    QFuture<RemoteArchiveInfo> lost()
    {
        auto self = shared_from_this();
        return look(folder, incoming, true).then(step(), [self](const Found &now) -> RemoteArchiveInfo {
            if (now.complete() && now.copyMatches())
                throw RevisionConflict(*now.descriptor);
            CopyNotReadyError error = now.complete() ? now.mismatch(QStringLiteral("La copia di un altro computer ha preso il posto di questa"))
                                                     : now.incomplete();
            IncompleteCopy what = error.incomplete();
            what.raceLost = true;
            throw CopyNotReadyError(QString::fromUtf8(error.what()), what);
        });
    }

    // This upload's descriptor stands over another upload's copy, whose own descriptor it may
    // have replaced: it is written anew for that copy, from the copy itself (the other upload,
    // when it is still going on, writes its own over it), and the upload is lost.
    QFuture<RemoteArchiveInfo> describeCopyInPlace(const Found &now)
    {
        auto scratch = std::make_shared<QTemporaryDir>();
        const QString local = scratch->filePath(QStringLiteral("copy.db"));
        const FileDigest copy = *now.copy;
        auto self = shared_from_this();
        return folder->downloadFile(copyPath, local)
            .then(step(), [local, scratch] { return runInPool([local] { return archive::inspectArchiveCopy(local); }); })
            .unwrap()
            .then(step(),
                  [self, copy, scratch](const archive::ArchiveCopyInfo &content) {
                      RemoteArchiveInfo described = self->next;
                      described.archiveId = content.archiveId.value_or(QString());
                      described.device = QString();
                      described.deviceId = std::nullopt;
                      described.size = copy.size;
                      described.sha256 = copy.sha256;
                      if (!content.archiveId)
                          throw CopyNotReadyError(QStringLiteral("La copia di un altro computer ha preso il posto di questa"),
                                                  IncompleteCopy{.kind = IncompleteCopyKind::copyMismatch,
                                                                 .foundSha256 = copy.sha256});
                      return self->folder->writeText(descriptorPath, QString::fromUtf8(indentedJson(described.toJson())))
                          .then(self->step(), [described]() -> RemoteArchiveInfo { throw RevisionConflict(described); });
                  })
            .unwrap();
    }

    QFuture<RemoteArchiveInfo> prune()
    {
        auto self = shared_from_this();
        return folder->list(backupFolder)
            .then(step(),
                  [self](const QStringList &names) {
                      QStringList paths;
                      for (const QString &name : FolderSyncBackend::backupsToPrune(names, self->keepBackups, self->backup))
                          paths.append(backupFolder + QLatin1Char('/') + name);
                      return removeAll(self->folder, paths);
                  })
            .unwrap()
            .then(step(), [self] { return self->next; });
    }
};


} // namespace

QFuture<RemoteArchiveInfo> runUpload(const std::shared_ptr<RemoteFolder> &folder, int keepBackups, const QDateTime &now,
                                     const SnapshotUpload &snapshot, const std::optional<RemoteArchiveInfo> &base,
                                     const std::optional<RemoteArchiveInfo> &outdated,
                                     const std::shared_ptr<QStringList> &setAside)
{
    auto run = std::make_shared<FolderUpload>();
    run->folder = folder;
    run->snapshot = snapshot;
    run->base = base;
    run->keepBackups = keepBackups;
    run->now = now;
    run->outdated = outdated;
    run->incoming = FolderSyncBackend::incomingName(snapshot.deviceId);
    run->setAside = setAside;
    run->next = RemoteArchiveInfo{snapshot.archiveId, 0,         supportedSchemaVersion, now, snapshot.deviceName,
                                  snapshot.size,      snapshot.sha256, snapshot.deviceId};
    if (outdated) {
        // Another computer's copy is described without saying who saved it.
        const bool own = snapshot.ownEarlierSha256 == snapshot.sha256;
        if (!own) {
            run->next.device = QString();
            run->next.deviceId = std::nullopt;
        }
    }
    QObject *context = run->step();
    QFuture<RemoteArchiveInfo> done;
    try {
        done = run->start();
    } catch (...) {
        done = QtFuture::makeExceptionalFuture<RemoteArchiveInfo>(std::current_exception());
    }

    auto promise = std::make_shared<QPromise<RemoteArchiveInfo>>();
    promise->start();
    done.then(context, [run, promise](QFuture<RemoteArchiveInfo> ended) {
        std::exception_ptr failure;
        try {
            promise->addResult(ended.result());
            promise->finish();
            return;
        } catch (...) {
            failure = std::current_exception();
        }
        const auto fail = [promise, failure] {
            promise->setException(failure);
            promise->finish();
        };
        if (run->placed || run->outdated) {
            fail();
            return;
        }
        // The folder's own failure is the one to report, whatever the removal gives.
        run->folder->remove(run->incoming).then(run->step(), [run, fail](QFuture<void>) { fail(); });
    });
    return promise->future();
}

} // namespace kelvara::sync::folder

#pragma once

#include <functional>
#include <memory>

#include <QFuture>
#include <QObject>
#include <QString>

#include "data/archive/archive_repository.h"
#include "data/db/database.h"

namespace kelvara::archive {

// Owns the archive file for the whole run: the open database and the current repository
// over it. Makes consistent copies of the file and installs copies received from
// elsewhere, after which a new repository with an empty history is current.
class ArchiveController : public QObject
{
    Q_OBJECT
public:
    // Opens nothing yet: the file is opened (and created or upgraded) by the first query.
    // `onChanged` is handed to every repository the controller makes. Copies that an
    // export or replacement of an earlier run left unfinished in the file's folder go first.
    ArchiveController(const QString &path, ArchiveRepository::ChangeCallback onChanged, QObject *parent = nullptr);
    ~ArchiveController() override;

    QString path() const { return m_path; }
    std::shared_ptr<ArchiveRepository> repository() const { return m_repository; }
    // How many times the change callback was called since the controller was made: every
    // recorded change, undo, redo and fill-factor write of any of its repositories. A value
    // read before some work and compared after it tells whether the archive changed meanwhile.
    quint64 changeCount() const { return *m_changeCount; }

    // Writes a compact copy of the open database holding every committed change to
    // `target`, replacing what is there only once the copy is complete.
    QFuture<void> exportSnapshot(const QString &target);
    // Replaces the archive file with a copy of `source` and opens it with a new repository.
    // Waits for the writes queued before it. When the copy fails the old file is left as it
    // was, opened again with a new repository, and the copy's error is the result. Either
    // way the listeners hear archiveReplaced() first.
    QFuture<void> replaceWith(const QString &source);
    // Decides at the head of the write queue whether a replacement goes ahead: called once
    // every write queued before it has finished, and no write starts until the replacement
    // is over. Its future gives true to go on, false to leave the archive untouched; when it
    // fails, the replacement fails with its error and the archive is untouched too.
    using ReplaceGuard = std::function<QFuture<bool>()>;
    // replaceWith() behind a guard; true when the archive was replaced, false when the
    // guard said no.
    QFuture<bool> replaceWith(const QString &source, ReplaceGuard guard);
    QFuture<QString> archiveId();

    // Deletes what an export or a replacement cut short by the end of the program leaves in
    // `folder`: files ending in ".partial" with SQLite's side files. Only while no export or
    // replacement into that folder runs. A file that cannot be deleted stays for a later try.
    static void removeLeftoverCopies(const QString &folder);

Q_SIGNALS:
    // A new repository is current: read repository() anew and listen again.
    void archiveReplaced();

private:
    QFuture<void> installCopy(const std::shared_ptr<ArchiveRepository> &old, const QString &source);
    void openCurrent();

    QString m_path;
    // Shared with the callback, which the repositories may keep past the controller.
    std::shared_ptr<quint64> m_changeCount;
    ArchiveRepository::ChangeCallback m_onChanged;
    std::shared_ptr<db::Database> m_database;
    std::shared_ptr<ArchiveRepository> m_repository;
};

} // namespace kelvara::archive

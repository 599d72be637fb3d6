#pragma once

#include <QString>

// Files replaced in one step, and database files removed with SQLite's side files. Every
// function throws FileError (json_file.h) on failure unless it says otherwise.
namespace kelvara {

// Creates the folder that will hold `path`, with its missing parents.
void makeParentFolder(const QString &path);
// Moves `from` over `to` with one rename: `to` is the old file or the new one at every
// moment, never missing.
void replaceFile(const QString &from, const QString &to);
// Moves `from` to `to` with one rename that never replaces: false, with nothing moved, when a
// file stands at `to` (also one put there at the same moment by another program).
bool moveFileIfFree(const QString &from, const QString &to);
// Copies `source` beside `target` (its name with ".tmp" appended), puts the copy on the
// disk and renames it over `target`. The copy goes again when anything fails.
void copyFileReplacing(const QString &source, const QString &target);
// Deletes the file when it exists.
void removeFileIfExists(const QString &path);
// Deletes the journal and write-ahead files SQLite keeps beside a database: left behind, they
// would be played back into whatever file takes that name next.
void removeSideFiles(const QString &path);
// Deletes the database file and its side files as far as it can; throws nothing.
void removeDatabaseQuietly(const QString &path);
// Puts the file's content on the disk, so that a crash after a rename cannot leave a
// partly written file under the final name.
void flushToDisk(const QString &path);

} // namespace kelvara

#pragma once

#include <optional>

#include <QString>

namespace kelvara::archive {

// What a copy of an archive file received from elsewhere holds, read without changing it.
struct ArchiveCopyInfo
{
    // PRAGMA user_version: the schema version, 0 for a database that is no archive yet.
    int userVersion = 0;
    // PRAGMA quick_check found every page sound.
    bool intact = false;
    // meta.archive_id; none when the table or the row is missing.
    std::optional<QString> archiveId;
    // Its lots, and the pieces in them; 0 when there is no table of lots.
    qint64 lots = 0;
    qint64 pieces = 0;
};

// Opens the file read-only and reads it; nothing is written beside it. Blocks: run it off
// the UI thread. Throws DatabaseError when the file cannot be opened or read as a database.
ArchiveCopyInfo inspectArchiveCopy(const QString &path);

} // namespace kelvara::archive

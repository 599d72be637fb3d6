/*
 * Reads a database file received from elsewhere without writing to it. It opens the file
 * read-only, takes its schema version and runs SQLite's quick check. It then reads the archive id
 * when a meta table exists, and counts lots and their pieces only when a lots table exists and the
 * check passed.
 */
#include "data/archive/archive_copy.h"

#include <memory>

#include <sqlite3.h>

#include <QFile>

#include "data/db/connection.h"

namespace kelvara::archive {

ArchiveCopyInfo inspectArchiveCopy(const QString &path)
{
    sqlite3 *handle = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails; that handle carries the
        // detailed message and must be closed. Without a handle, only the error code's generic
        // text is available.
        const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(handle);
        throw db::DatabaseError(QStringLiteral("Cannot open the database %1: %2").arg(path, message), rc);
    }
    db::Connection connection(handle);
    ArchiveCopyInfo info;
    info.userVersion = int(connection.scalarInteger(QStringLiteral("PRAGMA user_version")).value_or(0));
    // One row "ok" when sound, else one row per problem found; a page too damaged to be
    // read at all stops the check itself.
    QStringList problems;
    try {
        connection.query(QStringLiteral("PRAGMA quick_check"),
                         [&problems](db::Statement &row) { problems.append(row.text(0)); });
    } catch (const db::DatabaseError &) {
        // A check that cannot even run counts as a problem, so the file reads as not intact
        // instead of the whole inspection throwing.
        problems.append(QStringLiteral("unreadable"));
    }
    // Intact only when the sole row is exactly "ok"; any problem row, or no row at all, leaves it
    // false.
    info.intact = problems == QStringList{QStringLiteral("ok")};
    const bool hasMeta =
        connection.scalarInteger(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'meta'"))
            .value_or(0)
        > 0;
    if (hasMeta)
        info.archiveId = connection.scalarText(QStringLiteral("SELECT value FROM meta WHERE key = 'archive_id'"));
    const bool hasLots =
        connection.scalarInteger(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'lots'"))
            .value_or(0)
        > 0;
    // A damaged file gets no counts, so lots and pieces stay 0, the same as for a file without the
    // table.
    if (hasLots && info.intact) {
        connection.query(QStringLiteral("SELECT count(*), coalesce(sum(quantity), 0) FROM lots"), [&info](db::Statement &row) {
            info.lots = row.integer(0);
            info.pieces = row.integer(1);
        });
    }
    return info;
}

} // namespace kelvara::archive

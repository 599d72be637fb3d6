#pragma once

#include <array>
#include <initializer_list>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "data/catalog/catalog_dump_reader.h"
#include "data/catalog/catalog_importer.h"
#include "data/catalog/csv.h"
#include "data/db/connection.h"

namespace kelvara::catalog {

// Everything a build read from the dump, waiting to be written. `files` holds the
// ordinary files in download order (the inventories file is emptied once chosen).
struct DumpTables
{
    std::array<DumpRecords, 8> files;
    ChosenInventories chosen;
    InventoryPartsData inventoryParts;
};

// The records of one dump file with checked field access: a required column missing from
// the header (also of a file without records) or a field that is not a whole number is an
// error naming the file and the record.
class DumpFile
{
public:
    DumpFile(QString name, const DumpRecords &file, std::initializer_list<const char *> requiredColumns);

    qsizetype size() const { return m_records.size(); }
    // A column the file must have.
    QString text(qsizetype row, const char *column) const;
    int number(qsizetype row, const char *column) const;
    int numberOr(qsizetype row, const char *column, int fallback) const;
    bool flag(qsizetype row, const char *column) const;
    // A column the file may lack.
    QString optionalText(qsizetype row, const char *column) const;
    std::optional<int> optionalNumber(qsizetype row, const char *column) const;

private:
    QString required(qsizetype row, const char *column) const;
    [[noreturn]] void missing(const char *column) const;

    QString m_name;
    const DumpRecords &m_records;
};

// Writes every table but the full-text index. Runs inside the build's transaction.
void writeTables(db::Connection &connection, const DumpTables &tables);
// Refills `parts_fts` from the parts file, and the counts of its rows' parts from the part
// colours written before.
void writeSearchIndex(db::Connection &connection, const DumpTables &tables);
// Records when the file was built, as ISO-8601 UTC ending in "Z".
void writeImportTime(db::Connection &connection, const QDateTime &now);

} // namespace kelvara::catalog

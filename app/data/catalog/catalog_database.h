#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QString>

#include "data/db/database.h"

namespace kelvara::catalog {

// The catalogue file's schema version, kept in the SQLite header's user_version.
inline constexpr int catalogSchemaVersion = 5;

// The schema of "catalog.db": eleven tables, two indices, the full-text table `parts_fts` and
// the two tables the search reads beside it (writeSearchTables): `part_counts` and
// `part_heads`. An upgrade adds the tables a version lacks, empty but for the search's own,
// which it works out from the file; the next catalogue update fills them by replacing the
// whole file.
db::Schema catalogSchema();

// A catalogue database on `path`, opened on its own worker at the first job.
std::shared_ptr<db::Database> openCatalogDatabase(const QString &path);

// Rows of the catalogue tables, as plain values in column order. `read` takes the
// row's columns from `first` on, so a join can read several rows from one statement.

struct CatalogColor
{
    int id = 0;
    QString name;
    QString rgb;
    bool isTrans = false;
    int numParts = 0;

    static CatalogColor read(const db::Statement &row, int first = 0);
    bool operator==(const CatalogColor &) const = default;
};

struct CatalogCategory
{
    int id = 0;
    QString name;

    static CatalogCategory read(const db::Statement &row, int first = 0);
    bool operator==(const CatalogCategory &) const = default;
};

struct CatalogPart
{
    QString partNum;
    QString name;
    int categoryId = 0;
    QString material;

    static CatalogPart read(const db::Statement &row, int first = 0);
    bool operator==(const CatalogPart &) const = default;
};

struct CatalogElement
{
    QString elementId;
    QString partNum;
    int colorId = 0;

    static CatalogElement read(const db::Statement &row, int first = 0);
    bool operator==(const CatalogElement &) const = default;
};

struct CatalogPartColor
{
    QString partNum;
    int colorId = 0;
    int numInventories = 0;

    static CatalogPartColor read(const db::Statement &row, int first = 0);
    bool operator==(const CatalogPartColor &) const = default;
};

struct CatalogTheme
{
    int id = 0;
    QString name;
    std::optional<int> parentId;

    static CatalogTheme read(const db::Statement &row, int first = 0);
    bool operator==(const CatalogTheme &) const = default;
};

struct CatalogSet
{
    QString setNum;
    QString name;
    int year = 0;
    int themeId = 0;
    int numParts = 0;
    QString imgUrl;

    static CatalogSet read(const db::Statement &row, int first = 0);
    bool operator==(const CatalogSet &) const = default;
};

struct CatalogInventory
{
    int id = 0;
    QString setNum;

    static CatalogInventory read(const db::Statement &row, int first = 0);
    bool operator==(const CatalogInventory &) const = default;
};

struct CatalogInventoryPart
{
    int inventoryId = 0;
    QString partNum;
    int colorId = 0;
    bool isSpare = false;
    int quantity = 0;

    static CatalogInventoryPart read(const db::Statement &row, int first = 0);
    bool operator==(const CatalogInventoryPart &) const = default;
};

struct CatalogInventoryMinifig
{
    int inventoryId = 0;
    QString figNum;
    int quantity = 0;

    static CatalogInventoryMinifig read(const db::Statement &row, int first = 0);
    bool operator==(const CatalogInventoryMinifig &) const = default;
};

struct CatalogInfoEntry
{
    QString key;
    QString value;

    static CatalogInfoEntry read(const db::Statement &row, int first = 0);
    bool operator==(const CatalogInfoEntry &) const = default;
};

// The one key of `catalog_info` in use: when the file was last built.
inline const QString importedAtKey = QStringLiteral("imported_at");

} // namespace kelvara::catalog

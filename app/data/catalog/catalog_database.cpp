#include "data/catalog/catalog_database.h"

#include "data/catalog/index_tokenizer.h"
#include "data/catalog/part_ranking.h"

namespace kelvara::catalog {

namespace {

const char *const colorsTable = R"(CREATE TABLE IF NOT EXISTS colors (
    id INTEGER NOT NULL,
    name TEXT NOT NULL,
    rgb TEXT NOT NULL,
    is_trans INTEGER NOT NULL CHECK (is_trans IN (0, 1)),
    num_parts INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (id)
))";

const char *const partCategoriesTable = R"(CREATE TABLE IF NOT EXISTS part_categories (
    id INTEGER NOT NULL,
    name TEXT NOT NULL,
    PRIMARY KEY (id)
))";

const char *const partsTable = R"(CREATE TABLE IF NOT EXISTS parts (
    part_num TEXT NOT NULL,
    name TEXT NOT NULL,
    category_id INTEGER NOT NULL,
    material TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (part_num)
))";

const char *const elementsTable = R"(CREATE TABLE IF NOT EXISTS elements (
    element_id TEXT NOT NULL,
    part_num TEXT NOT NULL,
    color_id INTEGER NOT NULL,
    PRIMARY KEY (element_id)
))";

const char *const partColorsTable = R"(CREATE TABLE IF NOT EXISTS part_colors (
    part_num TEXT NOT NULL,
    color_id INTEGER NOT NULL,
    num_inventories INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (part_num, color_id)
))";

const char *const themesTable = R"(CREATE TABLE IF NOT EXISTS themes (
    id INTEGER NOT NULL,
    name TEXT NOT NULL,
    parent_id INTEGER NULL,
    PRIMARY KEY (id)
))";

const char *const setsTable = R"(CREATE TABLE IF NOT EXISTS sets (
    set_num TEXT NOT NULL,
    name TEXT NOT NULL,
    year INTEGER NOT NULL,
    theme_id INTEGER NOT NULL,
    num_parts INTEGER NOT NULL,
    img_url TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (set_num)
))";

const char *const inventoriesTable = R"(CREATE TABLE IF NOT EXISTS inventories (
    id INTEGER NOT NULL,
    set_num TEXT NOT NULL,
    PRIMARY KEY (id)
))";

const char *const inventoryPartsTable = R"(CREATE TABLE IF NOT EXISTS inventory_parts (
    inventory_id INTEGER NOT NULL,
    part_num TEXT NOT NULL,
    color_id INTEGER NOT NULL,
    is_spare INTEGER NOT NULL CHECK (is_spare IN (0, 1)),
    quantity INTEGER NOT NULL,
    PRIMARY KEY (inventory_id, part_num, color_id, is_spare)
))";

const char *const inventoryMinifigsTable = R"(CREATE TABLE IF NOT EXISTS inventory_minifigs (
    inventory_id INTEGER NOT NULL,
    fig_num TEXT NOT NULL,
    quantity INTEGER NOT NULL,
    PRIMARY KEY (inventory_id, fig_num)
))";

const char *const catalogInfoTable = R"(CREATE TABLE IF NOT EXISTS catalog_info (
    key TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (key)
))";

// What the search orders thousands of full-text hits by without reading their parts, keyed by
// the part's full-text row: how many inventory lines list the part (none when no line does) and
// whether it is printed or decorated (decoratedPartBase).
const char *const partCountsTable = R"(CREATE TABLE IF NOT EXISTS part_counts (
    fts_rowid INTEGER NOT NULL,
    num_inventories INTEGER NULL,
    decorated INTEGER NOT NULL CHECK (decorated IN (0, 1)),
    PRIMARY KEY (fts_rowid)
))";

// The heads of the parts' names (nameHeads), by which the search finds the names that begin with
// the typed words, in any order, and whether a description follows them, without reading names.
const char *const partHeadsTable = R"(CREATE TABLE IF NOT EXISTS part_heads (
    head TEXT NOT NULL,
    fts_rowid INTEGER NOT NULL,
    described INTEGER NOT NULL CHECK (described IN (0, 1)),
    PRIMARY KEY (head, fts_rowid)
) WITHOUT ROWID)";

const char *const elementsPartColorIndex = "CREATE INDEX elements_part_color ON elements (part_num, color_id)";
const char *const inventoriesSetNumIndex = "CREATE UNIQUE INDEX inventories_set_num ON inventories (set_num)";
// The prefix index answers the prefix phrases of one to three characters from index
// entries of their own, where FTS5 would otherwise merge the entries of every token
// beginning with them (thousands for a single letter). It changes no result.
// Its tokenizer is the one the search reads typed words and names with.
const QString partsFtsTable = QStringLiteral("CREATE VIRTUAL TABLE parts_fts USING fts5(part_num UNINDEXED, terms, "
                                             "tokenize = '%1', prefix = '1 2 3')")
                                  .arg(QLatin1String(indexTokenizer));

void run(db::Connection &connection, const char *sql)
{
    connection.exec(QString::fromUtf8(sql));
}

void createSetTables(db::Connection &connection)
{
    for (const char *sql : {themesTable, setsTable, inventoriesTable, inventoryPartsTable, inventoryMinifigsTable})
        run(connection, sql);
}

void create(db::Connection &connection)
{
    for (const char *sql : {colorsTable, partCategoriesTable, partsTable, elementsTable, partColorsTable})
        run(connection, sql);
    createSetTables(connection);
    run(connection, catalogInfoTable);
    run(connection, elementsPartColorIndex);
    run(connection, inventoriesSetNumIndex);
    connection.exec(partsFtsTable);
    run(connection, partCountsTable);
    run(connection, partHeadsTable);
}

// Rules act only on versions below the current one, so a newer file gets no statement here.
void upgrade(db::Connection &connection, int from)
{
    if (from < 2)
        run(connection, partColorsTable);
    if (from < 3) {
        createSetTables(connection);
        run(connection, inventoriesSetNumIndex);
    }
    // A file built before the search's own tables were kept, or kept as they are now, gets them
    // from what it holds, on its worker.
    if (from < 5) {
        run(connection, "DROP TABLE IF EXISTS part_counts");
        run(connection, partCountsTable);
        run(connection, partHeadsTable);
        writeSearchTables(connection);
    }
}

int integerAt(const db::Statement &row, int column)
{
    return int(row.integer(column));
}

} // namespace

db::Schema catalogSchema()
{
    db::Schema schema;
    schema.version = catalogSchemaVersion;
    schema.create = create;
    schema.upgrade = upgrade;
    // Reads of thousands of parts jump all over a file of 100 MB: mapped, they cost no
    // system call per page, which halves the look-ups of a large inventory.
    schema.open = [](db::Connection &connection) {
        connection.exec(QStringLiteral("PRAGMA mmap_size = 268435456"));
    };
    return schema;
}

std::shared_ptr<db::Database> openCatalogDatabase(const QString &path)
{
    return std::make_shared<db::Database>(path, catalogSchema());
}

CatalogColor CatalogColor::read(const db::Statement &row, int first)
{
    return {integerAt(row, first), row.text(first + 1), row.text(first + 2), row.integer(first + 3) != 0,
            integerAt(row, first + 4)};
}

CatalogCategory CatalogCategory::read(const db::Statement &row, int first)
{
    return {integerAt(row, first), row.text(first + 1)};
}

CatalogPart CatalogPart::read(const db::Statement &row, int first)
{
    return {row.text(first), row.text(first + 1), integerAt(row, first + 2), row.text(first + 3)};
}

CatalogElement CatalogElement::read(const db::Statement &row, int first)
{
    return {row.text(first), row.text(first + 1), integerAt(row, first + 2)};
}

CatalogPartColor CatalogPartColor::read(const db::Statement &row, int first)
{
    return {row.text(first), integerAt(row, first + 1), integerAt(row, first + 2)};
}

CatalogTheme CatalogTheme::read(const db::Statement &row, int first)
{
    std::optional<int> parent;
    if (!row.isNull(first + 2))
        parent = integerAt(row, first + 2);
    return {integerAt(row, first), row.text(first + 1), parent};
}

CatalogSet CatalogSet::read(const db::Statement &row, int first)
{
    return {row.text(first),           row.text(first + 1),           integerAt(row, first + 2),
            integerAt(row, first + 3), integerAt(row, first + 4), row.text(first + 5)};
}

CatalogInventory CatalogInventory::read(const db::Statement &row, int first)
{
    return {integerAt(row, first), row.text(first + 1)};
}

CatalogInventoryPart CatalogInventoryPart::read(const db::Statement &row, int first)
{
    return {integerAt(row, first), row.text(first + 1), integerAt(row, first + 2), row.integer(first + 3) != 0,
            integerAt(row, first + 4)};
}

CatalogInventoryMinifig CatalogInventoryMinifig::read(const db::Statement &row, int first)
{
    return {integerAt(row, first), row.text(first + 1), integerAt(row, first + 2)};
}

CatalogInfoEntry CatalogInfoEntry::read(const db::Statement &row, int first)
{
    return {row.text(first), row.text(first + 1)};
}

} // namespace kelvara::catalog

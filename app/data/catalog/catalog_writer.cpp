/*
 * Fills the catalogue tables from parsed dump files through a connection the caller supplies.
 * DumpFile wraps one file's records with its name, checks required columns when constructed, and
 * converts fields, throwing DumpError that names the file, record and column. writeTables inserts
 * in a fixed sequence: colours, categories, parts, elements, part-colour counts, themes, sets, the
 * chosen inventories, their minifig lines, then their part lines. writeSearchIndex rebuilds
 * parts_fts from the parts file. writeImportTime records the time that the repository's status
 * reads back.
 */
#include "data/catalog/catalog_writer.h"

#include <algorithm>

#include "data/catalog/catalog_database.h"
#include "data/catalog/part_ranking.h"
#include "data/catalog/part_search.h"

namespace kelvara::catalog {

namespace {

// The enumerators index tables.files, so their order must match the positions of the files there.
enum File { colors, partCategories, parts, elements, themes, sets, inventories, inventoryMinifigs };

QString columnName(const char *column)
{
    return QString::fromLatin1(column);
}

// Runs `bindRow(statement, row)` and the statement for every record of `file`.
template<class BindRow>
void insertAll(db::Connection &connection, const char *sql, qsizetype rows, BindRow bindRow)
{
    // One statement is prepared and reused. A row whose bindRow returns false is skipped without
    // running. reset after each run lets the statement be bound again.
    db::Statement statement = connection.prepare(QString::fromLatin1(sql));
    for (qsizetype row = 0; row < rows; ++row) {
        if (bindRow(statement, row)) {
            statement.run();
            statement.reset();
        }
    }
}

// The kept inventory lines, many per statement: stepping one statement per line costs
// more than SQLite's own work here. Rows of one statement are still inserted one after
// another, so a repeated key adds its quantity as it would line by line.
void writeInventoryParts(db::Connection &connection, const InventoryPartsData &lines)
{
    // 100 rows of 5 values gives 500 parameters per statement.
    const int rowsPerStatement = 100;
    const auto statementFor = [](qsizetype rows) {
        QString sql = QStringLiteral("INSERT INTO inventory_parts (inventory_id, part_num, color_id, is_spare, quantity) VALUES ");
        for (qsizetype i = 0; i < rows; ++i)
            sql += i == 0 ? QStringLiteral("(?, ?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?, ?)");
        // A row that collides with a uniqueness constraint of the table adds its quantity to the
        // stored one instead of failing.
        return sql + QStringLiteral(" ON CONFLICT DO UPDATE SET quantity = quantity + excluded.quantity");
    };
    const QString fullSql = statementFor(rowsPerStatement);
    for (qsizetype first = 0; first < lines.size(); first += rowsPerStatement) {
        // 250 lines run as 100, 100 and 50. Only the last batch builds a statement sized for its
        // own row count.
        const qsizetype rows = std::min<qsizetype>(rowsPerStatement, lines.size() - first);
        db::Statement statement = connection.prepare(rows == rowsPerStatement ? fullSql : statementFor(rows));
        for (qsizetype i = 0; i < rows; ++i) {
            const std::size_t line = std::size_t(first + i);
            // Row i of a batch uses parameters 5i+1 to 5i+5. For example, row 2 binds ?11 to ?15.
            const int column = int(i) * 5;
            statement.bind(column + 1, lines.inventoryIds[line])
                .bind(column + 2, lines.partNum(qsizetype(line)))
                .bind(column + 3, lines.colorIds[line])
                .bind(column + 4, bool(lines.spares[line]))
                .bind(column + 5, lines.quantities[line]);
        }
        statement.run();
    }
}

} // namespace

DumpFile::DumpFile(QString name, const DumpRecords &file, std::initializer_list<const char *> requiredColumns)
    : m_name(std::move(name))
    , m_records(file)
{
    // Checked against the header, so that an empty file or one of only a header fails too.
    for (const char *column : requiredColumns) {
        // A negative position means the header lacks the column.
        if (file.column(columnName(column)) < 0)
            missing(column);
    }
}

void DumpFile::missing(const char *column) const
{
    throw DumpError(QStringLiteral("%1 has no column \"%2\".").arg(m_name, columnName(column)));
}

QString DumpFile::required(qsizetype row, const char *column) const
{
    const int position = m_records.column(columnName(column));
    // The position is looked up anew on every call. An absent column throws, even if the
    // constructor did not require it.
    if (position < 0)
        missing(column);
    return m_records.field(row, position);
}

QString DumpFile::text(qsizetype row, const char *column) const
{
    return required(row, column);
}

int DumpFile::number(qsizetype row, const char *column) const
{
    const QString field = required(row, column);
    // The error counts records from 1, so row 0 is reported as record 1.
    const auto value = wholeNumber(field);
    if (!value)
        throw DumpError(QStringLiteral("%1, record %2: \"%3\" in column \"%4\" is not a whole number.")
                            .arg(m_name)
                            .arg(row + 1)
                            .arg(field, columnName(column)));
    return *value;
}

int DumpFile::numberOr(qsizetype row, const char *column, int fallback) const
{
    // Any field that is not a whole number, an empty one included, gives the fallback. The column
    // itself must still exist.
    return wholeNumber(required(row, column)).value_or(fallback);
}

bool DumpFile::flag(qsizetype row, const char *column) const
{
    // Compared case-insensitively: "True" and "TRUE" give true, while "t", "1" or an empty field
    // give false.
    return required(row, column).toLower() == QLatin1String("true");
}

QString DumpFile::optionalText(qsizetype row, const char *column) const
{
    return m_records.value(row, columnName(column));
}

std::optional<int> DumpFile::optionalNumber(qsizetype row, const char *column) const
{
    // An empty or non-numeric field gives no number.
    return wholeNumber(optionalText(row, column));
}

void writeTables(db::Connection &connection, const DumpTables &tables)
{
    // The build's connection writes a whole file at once; a larger page cache spares
    // re-reading the index pages of the keyed tables.
    connection.exec(QStringLiteral("PRAGMA cache_size = -32768"));
    const DumpFile colorsFile(QStringLiteral("colors.csv.gz"), tables.files[colors], {"id", "name", "rgb", "is_trans"});
    // An empty answer of the server must not replace the catalogue in use with one that has nothing.
    if (colorsFile.size() == 0)
        throw DumpError(QStringLiteral("colors.csv.gz has no colors."));
    insertAll(connection, "INSERT OR REPLACE INTO colors (id, name, rgb, is_trans, num_parts) VALUES (?1, ?2, ?3, ?4, ?5)",
              colorsFile.size(), [&](db::Statement &st, qsizetype row) {
                  st.bindAll(colorsFile.number(row, "id"), colorsFile.text(row, "name"), colorsFile.text(row, "rgb"),
                             colorsFile.flag(row, "is_trans"), colorsFile.optionalNumber(row, "num_parts").value_or(0));
                  return true;
              });

    const DumpFile categoriesFile(QStringLiteral("part_categories.csv.gz"), tables.files[partCategories], {"id", "name"});
    insertAll(connection, "INSERT OR REPLACE INTO part_categories (id, name) VALUES (?1, ?2)", categoriesFile.size(),
              [&](db::Statement &st, qsizetype row) {
                  st.bindAll(categoriesFile.number(row, "id"), categoriesFile.text(row, "name"));
                  return true;
              });

    const DumpFile partsFile(QStringLiteral("parts.csv.gz"), tables.files[parts], {"part_num", "name", "part_cat_id"});
    if (partsFile.size() == 0)
        throw DumpError(QStringLiteral("parts.csv.gz has no parts."));
    insertAll(connection,
              "INSERT OR REPLACE INTO parts (part_num, name, category_id, material) VALUES (?1, ?2, ?3, ?4)",
              partsFile.size(), [&](db::Statement &st, qsizetype row) {
                  st.bindAll(partsFile.text(row, "part_num"), partsFile.text(row, "name"),
                             partsFile.number(row, "part_cat_id"), partsFile.optionalText(row, "part_material"));
                  return true;
              });

    const DumpFile elementsFile(QStringLiteral("elements.csv.gz"), tables.files[elements],
                                {"element_id", "part_num", "color_id"});
    insertAll(connection, "INSERT OR REPLACE INTO elements (element_id, part_num, color_id) VALUES (?1, ?2, ?3)",
              elementsFile.size(), [&](db::Statement &st, qsizetype row) {
                  st.bindAll(elementsFile.text(row, "element_id"), elementsFile.text(row, "part_num"),
                             elementsFile.number(row, "color_id"));
                  return true;
              });

    // part_colors comes from counts computed while reading inventory parts, not from a dump file.
    const auto &counts = tables.inventoryParts.partColorCounts;
    insertAll(connection,
              "INSERT OR REPLACE INTO part_colors (part_num, color_id, num_inventories) VALUES (?1, ?2, ?3)",
              counts.size(), [&](db::Statement &st, qsizetype row) {
                  st.bindAll(counts[row].partNum, counts[row].colorId, counts[row].count);
                  return true;
              });

    const DumpFile themesFile(QStringLiteral("themes.csv.gz"), tables.files[themes], {"id", "name"});
    insertAll(connection, "INSERT OR REPLACE INTO themes (id, name, parent_id) VALUES (?1, ?2, ?3)",
              themesFile.size(), [&](db::Statement &st, qsizetype row) {
                  st.bindAll(themesFile.number(row, "id"), themesFile.text(row, "name"),
                             themesFile.optionalNumber(row, "parent_id"));
                  return true;
              });

    const DumpFile setsFile(QStringLiteral("sets.csv.gz"), tables.files[sets],
                            {"set_num", "name", "year", "theme_id", "num_parts"});
    insertAll(connection,
              "INSERT OR REPLACE INTO sets (set_num, name, year, theme_id, num_parts, img_url) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
              setsFile.size(), [&](db::Statement &st, qsizetype row) {
                  // A year, theme or part count that is empty or not a whole number is stored as
                  // 0, not rejected.
                  st.bindAll(setsFile.text(row, "set_num"), setsFile.text(row, "name"),
                             setsFile.numberOr(row, "year", 0), setsFile.numberOr(row, "theme_id", 0),
                             setsFile.numberOr(row, "num_parts", 0), setsFile.optionalText(row, "img_url"));
                  return true;
              });

    // Only the chosen inventories, as pairs of id and set number, are written.
    insertAll(connection, "INSERT OR REPLACE INTO inventories (id, set_num) VALUES (?1, ?2)", tables.chosen.size(),
              [&](db::Statement &st, qsizetype row) {
                  st.bindAll(tables.chosen[row].first, tables.chosen[row].second);
                  return true;
              });

    // Ids are collected into a set, so each minifig line checks membership without scanning the
    // list.
    QSet<int> chosen;
    for (const auto &[id, setNum] : tables.chosen)
        chosen.insert(id);
    const DumpFile minifigsFile(QStringLiteral("inventory_minifigs.csv.gz"), tables.files[inventoryMinifigs],
                                {"inventory_id", "fig_num", "quantity"});
    insertAll(connection,
              "INSERT INTO inventory_minifigs (inventory_id, fig_num, quantity) VALUES (?1, ?2, ?3) "
              "ON CONFLICT DO UPDATE SET quantity = quantity + excluded.quantity",
              minifigsFile.size(), [&](db::Statement &st, qsizetype row) {
                  const int inventory = minifigsFile.number(row, "inventory_id");
                  // Lines of inventories that were not chosen are skipped, so no statement runs
                  // for them.
                  if (!chosen.contains(inventory))
                      return false;
                  st.bindAll(inventory, minifigsFile.text(row, "fig_num"), minifigsFile.number(row, "quantity"));
                  return true;
              });

    // Part lines are written last, in batches, from the data already filtered when the dump was
    // read.
    writeInventoryParts(connection, tables.inventoryParts);
}

void writeSearchIndex(db::Connection &connection, const DumpTables &tables)
{
    // Clearing first keeps a rebuild from adding a second row per part.
    connection.exec(QStringLiteral("DELETE FROM parts_fts"));
    const DumpFile partsFile(QStringLiteral("parts.csv.gz"), tables.files[parts], {"part_num", "name"});
    insertAll(connection, "INSERT INTO parts_fts (part_num, terms) VALUES (?1, ?2)", partsFile.size(),
              [&](db::Statement &st, qsizetype row) {
                  const QString partNum = partsFile.text(row, "part_num");
                  const QString name = partsFile.text(row, "name");
                  // Terms join the part number, the lower-cased name and its normalized form with
                  // spaces. For part "3001" named "Brick 2 x 4", this gives "3001 brick 2 x 4 "
                  // followed by normalizeSearchText("Brick 2 x 4").
                  st.bindAll(partNum, partNum + QLatin1Char(' ') + name.toLower() + QLatin1Char(' ')
                                          + normalizeSearchText(name));
                  return true;
              });
    // The other search tables are written after the full-text rows are in place.
    writeSearchTables(connection);
}

void writeImportTime(db::Connection &connection, const QDateTime &now)
{
    // The upsert keeps one row per key. The time is stored in UTC as ISO with milliseconds, which
    // is the form parseImportTime accepts.
    connection.execute(QStringLiteral("INSERT INTO catalog_info (key, value) VALUES (?1, ?2) "
                                      "ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
                       importedAtKey, now.toUTC().toString(Qt::ISODateWithMs));
}

} // namespace kelvara::catalog

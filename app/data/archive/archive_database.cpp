/*
 * Defines the archive schema as column tables, and builds the CREATE statements, the upgrade steps
 * and the SELECT column lists from them. It also maps records to and from SQL values. A companion
 * turns a partial row into an ordered list of ColumnValue, and insertColumns, upsertColumns and
 * prepareUpdate turn that list into statements with numbered parameters. The readers turn a
 * statement row, or a copied StoredRow, back into a record by column position, so each column
 * table, its reader's offsets and its companion's columns() order must agree. Insert and upsert
 * texts are kept per thread and reused.
 */
#include "data/archive/archive_database.h"

#include <span>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>

namespace kelvara::archive {

namespace {

// A column as its table definition writes it, after the quoted name.
struct ColumnDef
{
    // Unquoted; quoted() adds the double quotes wherever SQL text is made.
    const char *name;
    const char *definition;
};

// Table order for locations: readLocation reads entry i at offset f+i, and tableInfo lists the
// SELECT columns in this order. A column added here also needs its place in readLocation, in
// columns() and in toCompanion.
constexpr ColumnDef locationColumns[] = {
    {"id", "TEXT NOT NULL"},
    {"parent_id", "TEXT NULL REFERENCES locations (id)"},
    {"kind", "INTEGER NOT NULL"},
    {"name", "TEXT NOT NULL"},
    {"code", "TEXT NOT NULL DEFAULT ''"},
    {"sort_order", "INTEGER NOT NULL DEFAULT 0"},
    {"notes", "TEXT NOT NULL DEFAULT ''"},
    {"grid_rows", "INTEGER NULL"},
    {"grid_cols", "INTEGER NULL"},
    {"cell_row", "INTEGER NULL"},
    {"cell_col", "INTEGER NULL"},
    {"cell_row_span", "INTEGER NULL"},
    {"cell_col_span", "INTEGER NULL"},
    {"inner_width", "REAL NULL"},
    {"inner_depth", "REAL NULL"},
    {"inner_height", "REAL NULL"},
    {"created_at", "INTEGER NOT NULL"},
    {"updated_at", "INTEGER NOT NULL"},
};

// Table order for lots: readLot reads entry i at offset f+i.
constexpr ColumnDef lotColumns[] = {
    {"id", "TEXT NOT NULL"},
    {"part_num", "TEXT NOT NULL"},
    {"color_id", "INTEGER NOT NULL"},
    {"location_id", "TEXT NULL REFERENCES locations (id)"},
    {"quantity", "INTEGER NOT NULL"},
    {"condition", "TEXT NOT NULL DEFAULT 'N'"},
    {"notes", "TEXT NOT NULL DEFAULT ''"},
    {"marker_text", "TEXT NOT NULL DEFAULT ''"},
    {"marker_color", "INTEGER NULL"},
    {"created_at", "INTEGER NOT NULL"},
    {"updated_at", "INTEGER NOT NULL"},
};

constexpr ColumnDef wantedColumns[] = {
    {"id", "TEXT NOT NULL"},
    {"part_num", "TEXT NOT NULL"},
    {"color_id", "INTEGER NOT NULL"},
    {"quantity", "INTEGER NOT NULL"},
    {"condition", "TEXT NOT NULL DEFAULT 'X'"},
    {"notes", "TEXT NOT NULL DEFAULT ''"},
    {"created_at", "INTEGER NOT NULL"},
    {"updated_at", "INTEGER NOT NULL"},
};

// One row per key, the key being the primary key; create() writes the archive_id row.
constexpr ColumnDef metaColumns[] = {
    {"key", "TEXT NOT NULL"},
    {"value", "TEXT NOT NULL"},
};

struct TableDef
{
    const char *name;
    std::span<const ColumnDef> columns;
    const char *primaryKey;
};

constexpr TableDef locationsTable{"locations", locationColumns, "id"};
constexpr TableDef lotsTable{"lots", lotColumns, "id"};
constexpr TableDef wantedTable{"wanted_items", wantedColumns, "id"};
constexpr TableDef metaTable{"meta", metaColumns, "key"};

// Double quotes make the text an identifier, so column names that are also SQL words, such as key,
// are accepted.
QString quoted(const char *name)
{
    return QLatin1Char('"') + QLatin1String(name) + QLatin1Char('"');
}

QString columnDefinition(const ColumnDef &column)
{
    return quoted(column.name) + QLatin1Char(' ') + QLatin1String(column.definition);
}

// For metaTable this gives: CREATE TABLE IF NOT EXISTS "meta" ("key" TEXT NOT NULL, "value" TEXT
// NOT NULL, PRIMARY KEY ("key")); IF NOT EXISTS leaves an existing table as it is.
QString createTableSql(const TableDef &table)
{
    QStringList parts;
    for (const ColumnDef &column : table.columns)
        parts.append(columnDefinition(column));
    parts.append(QStringLiteral("PRIMARY KEY (%1)").arg(quoted(table.primaryKey)));
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2);").arg(quoted(table.name), parts.join(QStringLiteral(", ")));
}

// For metaTable: name meta, primary key key, columns "\"key\", \"value\"" for a SELECT, and
// columnNames {key, value}. The name and primary key stay unquoted and are pasted into SQL as they
// are.
TableInfo tableInfo(const TableDef &table)
{
    QStringList names;
    for (const ColumnDef &column : table.columns)
        names.append(quoted(column.name));
    QStringList plain;
    for (const ColumnDef &column : table.columns)
        plain.append(QLatin1String(column.name));
    return {QLatin1String(table.name), QLatin1String(table.primaryKey), names.join(QStringLiteral(", ")), plain};
}

// Adds the named columns of `locations` one at a time, as the older files lack them.
void addLocationColumns(db::Connection &connection, std::initializer_list<const char *> names)
{
    // Each name is looked up in locationColumns, so an added column gets the same definition a new
    // file has. A name not found there adds nothing and raises no error.
    for (const char *name : names) {
        for (const ColumnDef &column : locationColumns) {
            if (qstrcmp(column.name, name) == 0)
                connection.exec(QStringLiteral("ALTER TABLE locations ADD COLUMN ") + columnDefinition(column)
                                + QLatin1Char(';'));
        }
    }
}

// Builds a new file at the current version: all four tables, two indexes on lots for lookups by
// part and color and by place, and the archive_id row in meta with the id from newId().
void create(db::Connection &connection)
{
    for (const TableDef *table : {&locationsTable, &lotsTable, &wantedTable, &metaTable})
        connection.exec(createTableSql(*table));
    connection.exec(QStringLiteral("CREATE INDEX lots_part_color ON lots (part_num, color_id)"));
    connection.exec(QStringLiteral("CREATE INDEX lots_location ON lots (location_id)"));
    insertRow(connection, MetaEntriesCompanion::insert(QStringLiteral("archive_id"), newId()));
}

// Steps are cumulative and run in order: a file at version 1 gets the grid columns, then the inner
// sizes, then the wanted table. A file at version 3 only gets the wanted table.
void upgrade(db::Connection &connection, int from)
{
    if (from < 2) {
        addLocationColumns(connection, {"grid_rows", "grid_cols", "cell_row", "cell_col", "cell_row_span",
                                        "cell_col_span"});
    }
    if (from < 3)
        addLocationColumns(connection, {"inner_width", "inner_depth", "inner_height"});
    if (from < 4)
        connection.exec(createTableSql(wantedTable));
}

// Each sqlValue overload picks one alternative of SqlValue: ints are widened to int64, while kinds
// and times are stored through their stored forms.
SqlValue sqlValue(const QString &value)
{
    return value;
}

SqlValue sqlValue(int value)
{
    return std::int64_t(value);
}

SqlValue sqlValue(qint64 value)
{
    return std::int64_t(value);
}

SqlValue sqlValue(double value)
{
    return value;
}

SqlValue sqlValue(LocationKind kind)
{
    return std::int64_t(toStoredKind(kind));
}

SqlValue sqlValue(const QDateTime &time)
{
    return std::int64_t(toStoredTime(time));
}

// Serves the NullableField columns, whose present value is itself an optional: an empty inner
// value becomes SQL NULL instead of being skipped.
template<class T>
SqlValue sqlValue(const std::optional<T> &value)
{
    return value ? sqlValue(*value) : SqlValue(db::null);
}

// Collects the present columns of a companion in table order.
class ColumnWriter
{
public:
    // An absent field adds nothing, so the list holds only the present columns, in the order of
    // the calls, which follows the table order.
    template<class T>
    ColumnWriter &add(const char *name, const std::optional<T> &field)
    {
        if (field)
            m_values.append({QLatin1String(name), sqlValue(*field)});
        return *this;
    }
    QList<ColumnValue> values() const { return m_values; }

private:
    QList<ColumnValue> m_values;
};

// Names the columns among `required` that are absent.
class MissingColumns
{
public:
    template<class T>
    MissingColumns &check(const char *name, const std::optional<T> &field)
    {
        if (!field)
            m_names.append(QLatin1String(name));
        return *this;
    }
    QStringList names() const { return m_names; }

private:
    QStringList m_names;
};

// Copied column values read like a statement's columns, so one reader serves both.
class StoredColumns
{
public:
    // Keeps a reference to the row, which therefore must outlive it; it is only made for the
    // length of one read call.
    explicit StoredColumns(const StoredRow &row)
        : m_row(row)
    {
    }
    bool isNull(int column) const { return m_row.at(column).isNull(); }
    std::int64_t integer(int column) const { return m_row.at(column).integer(); }
    QString text(int column) const { return m_row.at(column).text(); }
    std::optional<std::int64_t> optionalInteger(int column) const { return m_row.at(column).optionalInteger(); }
    std::optional<double> optionalReal(int column) const { return m_row.at(column).optionalReal(); }
    std::optional<QString> optionalText(int column) const { return m_row.at(column).optionalText(); }

private:
    const StoredRow &m_row;
};

// Narrows a stored int64 to int with a plain cast; NULL stays none.
template<class Columns>
std::optional<int> optionalInt(const Columns &row, int column)
{
    const auto value = row.optionalInteger(column);
    return value ? std::optional<int>(int(*value)) : std::nullopt;
}

template<class Columns>
QDateTime storedTime(const Columns &row, int column)
{
    return fromStoredTime(row.integer(column));
}

// Parameters are numbered from 1, matching ?1 to ?n from placeholders() and prepareUpdate().
// std::visit picks the bind overload that fits the value's alternative.
void bindValues(db::Statement &statement, const QList<ColumnValue> &values)
{
    int index = 0;
    for (const ColumnValue &column : values) {
        ++index;
        std::visit([&](const auto &value) { statement.bind(index, value); }, column.value);
    }
}

// For count 3 this gives "?1, ?2, ?3"; a count of 0 gives an empty text.
QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 1; i <= count; ++i)
        marks.append(QStringLiteral("?%1").arg(i));
    return marks.join(QStringLiteral(", "));
}

QString quotedNames(const QList<ColumnValue> &values)
{
    QStringList names;
    for (const ColumnValue &column : values)
        names.append(QLatin1Char('"') + column.name + QLatin1Char('"'));
    return names.join(QStringLiteral(", "));
}

// The text of a write statement, made once per thread for each table, kind of write and set
// of columns: a write of thousands of rows would otherwise spend a third of its time making
// the same text again for every row. `key` tells the kinds of write on a table apart.
template<class Make>
QString statementText(const QString &key, const QList<ColumnValue> &values, Make make)
{
    struct Made
    {
        QString key;
        QStringList names;
        QString text;
    };
    // Few tables, and few sets of columns each: the oldest goes should there ever be more.
    constexpr std::size_t kept = 32;
    // One list per thread, so threads never share it and no lock is needed.
    thread_local std::vector<Made> made;
    // Only names and their order are compared, never values, so rows with the same columns share
    // one text.
    const auto sameColumns = [&values](const QStringList &names) {
        if (names.size() != values.size())
            return false;
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names.at(i) != values.at(i).name)
                return false;
        }
        return true;
    };
    // A linear search, good enough for at most 32 entries.
    for (const Made &entry : made) {
        if (entry.key == key && sameColumns(entry.names))
            return entry.text;
    }
    QStringList names;
    names.reserve(values.size());
    for (const ColumnValue &column : values)
        names.append(column.name);
    // When full, the entry at the front, the oldest added, makes room.
    if (made.size() == kept)
        made.erase(made.begin());
    // make() runs only on a miss; a hit returns the stored text without building it again.
    made.push_back({key, names, make()});
    return made.back().text;
}

template<class Columns>
Location readLocation(const Columns &row, int f)
{
    Location r;
    r.id = row.text(f + 0);
    r.parentId = row.optionalText(f + 1);
    const qint64 storedKind = row.integer(f + 2);
    const auto kind = locationKindFromStored(storedKind);
    // A NULL kind, or a stored number that locationKindFromStored does not map, stops the read
    // with a DatabaseError naming the place's id, the value found and the highest known kind.
    if (!kind || row.isNull(f + 2)) {
        throw db::DatabaseError(QStringLiteral("The place %1 has the kind %2, which is not a known kind of place "
                                               "(0 to %3). The archive may come from a newer version.")
                                    .arg(r.id)
                                    .arg(row.isNull(f + 2) ? QStringLiteral("NULL") : QString::number(storedKind))
                                    .arg(locationKindCount - 1));
    }
    r.kind = *kind;
    r.name = row.text(f + 3);
    r.code = row.text(f + 4);
    r.sortOrder = int(row.integer(f + 5));
    r.notes = row.text(f + 6);
    r.gridRows = optionalInt(row, f + 7);
    r.gridCols = optionalInt(row, f + 8);
    r.cellRow = optionalInt(row, f + 9);
    r.cellCol = optionalInt(row, f + 10);
    r.cellRowSpan = optionalInt(row, f + 11);
    r.cellColSpan = optionalInt(row, f + 12);
    r.innerWidth = row.optionalReal(f + 13);
    r.innerDepth = row.optionalReal(f + 14);
    r.innerHeight = row.optionalReal(f + 15);
    r.createdAt = storedTime(row, f + 16);
    r.updatedAt = storedTime(row, f + 17);
    return r;
}

// Reads lotColumns in table order from offset f: f+0 is id, and so on up to f+10, updated_at.
template<class Columns>
Lot readLot(const Columns &row, int f)
{
    Lot r;
    r.id = row.text(f + 0);
    r.partNum = row.text(f + 1);
    r.colorId = int(row.integer(f + 2));
    r.locationId = row.optionalText(f + 3);
    r.quantity = row.integer(f + 4);
    r.condition = row.text(f + 5);
    r.notes = row.text(f + 6);
    r.markerText = row.text(f + 7);
    r.markerColor = row.optionalInteger(f + 8);
    r.createdAt = storedTime(row, f + 9);
    r.updatedAt = storedTime(row, f + 10);
    return r;
}

// Reads wantedColumns in table order from offset f, from f+0 for id to f+7 for updated_at.
template<class Columns>
WantedItem readWanted(const Columns &row, int f)
{
    WantedItem r;
    r.id = row.text(f + 0);
    r.partNum = row.text(f + 1);
    r.colorId = int(row.integer(f + 2));
    r.quantity = row.integer(f + 3);
    r.condition = row.text(f + 4);
    r.notes = row.text(f + 5);
    r.createdAt = storedTime(row, f + 6);
    r.updatedAt = storedTime(row, f + 7);
    return r;
}

} // namespace

// Hands db::Database the version together with the create and upgrade steps for this file.
db::Schema ArchiveDatabase::schema()
{
    db::Schema schema;
    schema.version = schemaVersion;
    schema.create = create;
    schema.upgrade = upgrade;
    // Foreign keys are a setting of the connection, not of the file.
    schema.open = [](db::Connection &connection) { connection.exec(QStringLiteral("PRAGMA foreign_keys = ON")); };
    return schema;
}

std::shared_ptr<db::Database> ArchiveDatabase::make(const QString &path)
{
    return std::make_shared<db::Database>(path, schema());
}

// Sets only the columns that have no default and may not be NULL; the others stay absent, so the
// insert leaves them to their defaults.
LocationsCompanion LocationsCompanion::insert(const QString &id, LocationKind kind, const QString &name,
                                              const QDateTime &createdAt, const QDateTime &updatedAt)
{
    LocationsCompanion row;
    row.id = id;
    row.kind = kind;
    row.name = name;
    row.createdAt = createdAt;
    row.updatedAt = updatedAt;
    return row;
}

// Lists the present columns in the order of locationColumns; insert and upsert texts are cached by
// these names in this order.
QList<ColumnValue> LocationsCompanion::columns() const
{
    return ColumnWriter()
        .add("id", id)
        .add("parent_id", parentId)
        .add("kind", kind)
        .add("name", name)
        .add("code", code)
        .add("sort_order", sortOrder)
        .add("notes", notes)
        .add("grid_rows", gridRows)
        .add("grid_cols", gridCols)
        .add("cell_row", cellRow)
        .add("cell_col", cellCol)
        .add("cell_row_span", cellRowSpan)
        .add("cell_col_span", cellColSpan)
        .add("inner_width", innerWidth)
        .add("inner_depth", innerDepth)
        .add("inner_height", innerHeight)
        .add("created_at", createdAt)
        .add("updated_at", updatedAt)
        .values();
}

// Names the required columns that are absent. A companion with only id and name set gives kind,
// created_at and updated_at, and insertColumns then throws before any SQL runs.
QStringList LocationsCompanion::missingForInsert() const
{
    return MissingColumns()
        .check("id", id)
        .check("kind", kind)
        .check("name", name)
        .check("created_at", createdAt)
        .check("updated_at", updatedAt)
        .names();
}

LotsCompanion LotsCompanion::insert(const QString &id, const QString &partNum, int colorId, qint64 quantity,
                                    const QDateTime &createdAt, const QDateTime &updatedAt)
{
    LotsCompanion row;
    row.id = id;
    row.partNum = partNum;
    row.colorId = colorId;
    row.quantity = quantity;
    row.createdAt = createdAt;
    row.updatedAt = updatedAt;
    return row;
}

QList<ColumnValue> LotsCompanion::columns() const
{
    return ColumnWriter()
        .add("id", id)
        .add("part_num", partNum)
        .add("color_id", colorId)
        .add("location_id", locationId)
        .add("quantity", quantity)
        .add("condition", condition)
        .add("notes", notes)
        .add("marker_text", markerText)
        .add("marker_color", markerColor)
        .add("created_at", createdAt)
        .add("updated_at", updatedAt)
        .values();
}

QStringList LotsCompanion::missingForInsert() const
{
    return MissingColumns()
        .check("id", id)
        .check("part_num", partNum)
        .check("color_id", colorId)
        .check("quantity", quantity)
        .check("created_at", createdAt)
        .check("updated_at", updatedAt)
        .names();
}

WantedItemsCompanion WantedItemsCompanion::insert(const QString &id, const QString &partNum, int colorId,
                                                  qint64 quantity, const QDateTime &createdAt,
                                                  const QDateTime &updatedAt)
{
    WantedItemsCompanion row;
    row.id = id;
    row.partNum = partNum;
    row.colorId = colorId;
    row.quantity = quantity;
    row.createdAt = createdAt;
    row.updatedAt = updatedAt;
    return row;
}

QList<ColumnValue> WantedItemsCompanion::columns() const
{
    return ColumnWriter()
        .add("id", id)
        .add("part_num", partNum)
        .add("color_id", colorId)
        .add("quantity", quantity)
        .add("condition", condition)
        .add("notes", notes)
        .add("created_at", createdAt)
        .add("updated_at", updatedAt)
        .values();
}

QStringList WantedItemsCompanion::missingForInsert() const
{
    return MissingColumns()
        .check("id", id)
        .check("part_num", partNum)
        .check("color_id", colorId)
        .check("quantity", quantity)
        .check("created_at", createdAt)
        .check("updated_at", updatedAt)
        .names();
}

MetaEntriesCompanion MetaEntriesCompanion::insert(const QString &key, const QString &value)
{
    MetaEntriesCompanion row;
    row.key = key;
    row.value = value;
    return row;
}

QList<ColumnValue> MetaEntriesCompanion::columns() const
{
    return ColumnWriter().add("key", key).add("value", value).values();
}

QStringList MetaEntriesCompanion::missingForInsert() const
{
    return MissingColumns().check("key", key).check("value", value).names();
}

// Makes every column present. Assigning the row's optional to a NullableField makes the column
// present even when the optional is empty, so the column is written as NULL, and an upsert clears
// it.
LocationsCompanion toCompanion(const Location &row)
{
    LocationsCompanion c = LocationsCompanion::insert(row.id, row.kind, row.name, row.createdAt, row.updatedAt);
    c.parentId = row.parentId;
    c.code = row.code;
    c.sortOrder = row.sortOrder;
    c.notes = row.notes;
    c.gridRows = row.gridRows;
    c.gridCols = row.gridCols;
    c.cellRow = row.cellRow;
    c.cellCol = row.cellCol;
    c.cellRowSpan = row.cellRowSpan;
    c.cellColSpan = row.cellColSpan;
    c.innerWidth = row.innerWidth;
    c.innerDepth = row.innerDepth;
    c.innerHeight = row.innerHeight;
    return c;
}

LotsCompanion toCompanion(const Lot &row)
{
    LotsCompanion c = LotsCompanion::insert(row.id, row.partNum, row.colorId, row.quantity, row.createdAt,
                                            row.updatedAt);
    c.locationId = row.locationId;
    c.condition = row.condition;
    c.notes = row.notes;
    c.markerText = row.markerText;
    c.markerColor = row.markerColor;
    return c;
}

WantedItemsCompanion toCompanion(const WantedItem &row)
{
    WantedItemsCompanion c = WantedItemsCompanion::insert(row.id, row.partNum, row.colorId, row.quantity,
                                                          row.createdAt, row.updatedAt);
    c.condition = row.condition;
    c.notes = row.notes;
    return c;
}

MetaEntriesCompanion toCompanion(const MetaEntry &row)
{
    return MetaEntriesCompanion::insert(row.key, row.value);
}

// Built once, on first use; C++ makes the initialization of a function-local static run only once,
// even across threads.
const TableInfo &RowTable<Location>::table()
{
    static const TableInfo info = tableInfo(locationsTable);
    return info;
}

Location RowTable<Location>::read(const db::Statement &row, int first)
{
    return readLocation(row, first);
}

// A copied row always starts at column 0.
Location RowTable<Location>::read(const StoredRow &row)
{
    return readLocation(StoredColumns(row), 0);
}

const TableInfo &RowTable<Lot>::table()
{
    static const TableInfo info = tableInfo(lotsTable);
    return info;
}

Lot RowTable<Lot>::read(const db::Statement &row, int first)
{
    return readLot(row, first);
}

Lot RowTable<Lot>::read(const StoredRow &row)
{
    return readLot(StoredColumns(row), 0);
}

const TableInfo &RowTable<WantedItem>::table()
{
    static const TableInfo info = tableInfo(wantedTable);
    return info;
}

WantedItem RowTable<WantedItem>::read(const db::Statement &row, int first)
{
    return readWanted(row, first);
}

WantedItem RowTable<WantedItem>::read(const StoredRow &row)
{
    return readWanted(StoredColumns(row), 0);
}

const TableInfo &RowTable<MetaEntry>::table()
{
    static const TableInfo info = tableInfo(metaTable);
    return info;
}

// Reads key at f and value at f+1.
MetaEntry RowTable<MetaEntry>::read(const db::Statement &row, int f)
{
    MetaEntry r;
    r.key = row.text(f + 0);
    r.value = row.text(f + 1);
    return r;
}

// Gives a compact JSON array: {"a", "b"} becomes ["a","b"] and an empty list becomes [].
QString idsParameter(const QStringList &ids)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

namespace detail {

// Refuses before preparing anything. For lots with id and part_num present, the text is INSERT
// INTO lots ("id", "part_num") VALUES (?1, ?2), cached under "insert lots".
void insertColumns(db::Connection &connection, const QString &table, const QList<ColumnValue> &values,
                   const QStringList &missing)
{
    if (!missing.isEmpty()) {
        throw db::DatabaseError(QStringLiteral("A row of %1 cannot be inserted without %2.")
                                    .arg(table, missing.join(QStringLiteral(", "))));
    }
    db::Statement statement =
        connection.prepare(statementText(QStringLiteral("insert ") + table, values, [&] {
            return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, quotedNames(values), placeholders(values.size()));
        }));
    bindValues(statement, values);
    statement.run();
}

// The cache key includes the primary key, and that key is left out of the SET list. For meta with
// both columns present: INSERT INTO meta ("key", "value") VALUES (?1, ?2) ON CONFLICT ("key") DO
// UPDATE SET "value" = excluded."value".
void upsertColumns(db::Connection &connection, const QString &table, const QString &primaryKey,
                   const QList<ColumnValue> &values)
{
    const QString key = QStringLiteral("upsert ") + table + QLatin1Char(' ') + primaryKey;
    db::Statement statement = connection.prepare(statementText(key, values, [&] {
        QStringList assignments;
        for (const ColumnValue &column : values) {
            if (column.name != primaryKey)
                assignments.append(QStringLiteral("\"%1\" = excluded.\"%1\"").arg(column.name));
        }
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (\"%4\") DO UPDATE SET %5")
            .arg(table, quotedNames(values), placeholders(values.size()), primaryKey,
                 assignments.join(QStringLiteral(", ")));
    }));
    bindValues(statement, values);
    statement.run();
}

// Not cached, as `where` varies. The changes take ?1 to ?n; a plain ? in `where` gets the next
// free number under SQLite's rule, so updateRows binds it at n+1. With two changes and "id = ?",
// the id is bound at 3.
db::Statement prepareUpdate(db::Connection &connection, const QString &table, const QList<ColumnValue> &values,
                            const QString &where)
{
    QStringList assignments;
    int index = 0;
    for (const ColumnValue &column : values)
        assignments.append(QStringLiteral("\"%1\" = ?%2").arg(column.name).arg(++index));
    db::Statement statement = connection.prepare(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, assignments.join(QStringLiteral(", ")), where));
    bindValues(statement, values);
    return statement;
}

// For lots with "WHERE location_id = ?1" this gives SELECT "id", … FROM lots WHERE location_id =
// ?1; an empty clause leaves the query without a condition.
QString selectSql(const TableInfo &table, const QString &clause)
{
    QString sql = QStringLiteral("SELECT ") + table.columns + QStringLiteral(" FROM ") + table.name;
    if (!clause.isEmpty())
        sql += QLatin1Char(' ') + clause;
    return sql;
}

// `none` true means no row matched; false means a second row followed the first.
void failNotOne(const QString &table, bool none)
{
    throw db::DatabaseError(none ? QStringLiteral("No row of %1 matches.").arg(table)
                                 : QStringLiteral("More than one row of %1 matches where one was expected.").arg(table));
}

} // namespace detail

} // namespace kelvara::archive

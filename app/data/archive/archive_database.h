#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "data/archive/archive_records.h"
#include "data/db/database.h"

namespace kelvara::archive {

// The archive file ("kelvara.db"): its schema version, the creation and upgrade steps and
// the setup of every connection.
class ArchiveDatabase
{
public:
    static constexpr int schemaVersion = 4;

    static db::Schema schema();
    // A database on `path`; the file is created or upgraded by its first job.
    static std::shared_ptr<db::Database> make(const QString &path);
};

// A value bound to one column.
using SqlValue = std::variant<db::Null, std::int64_t, double, QString>;

struct ColumnValue
{
    QString name;
    SqlValue value;
};

// A companion column: absent (not written) or the value to write.
template<class T>
using Field = std::optional<T>;
// A nullable companion column: absent, none (written as SQL NULL) or a value. Set none
// with `= std::optional<T>()`; `= std::nullopt` makes the column absent again.
template<class T>
using NullableField = std::optional<std::optional<T>>;

// Companions: partial rows for inserts and updates. Absent columns keep their default
// (insert) or their value (update). `columns()` lists the present ones in table order.
struct LocationsCompanion
{
    using Row = Location;
    Field<QString> id;
    NullableField<QString> parentId;
    Field<LocationKind> kind;
    Field<QString> name;
    Field<QString> code;
    Field<int> sortOrder;
    Field<QString> notes;
    NullableField<int> gridRows;
    NullableField<int> gridCols;
    NullableField<int> cellRow;
    NullableField<int> cellCol;
    NullableField<int> cellRowSpan;
    NullableField<int> cellColSpan;
    NullableField<double> innerWidth;
    NullableField<double> innerDepth;
    NullableField<double> innerHeight;
    Field<QDateTime> createdAt;
    Field<QDateTime> updatedAt;

    // The columns an insert cannot do without.
    static LocationsCompanion insert(const QString &id, LocationKind kind, const QString &name,
                                     const QDateTime &createdAt, const QDateTime &updatedAt);
    QList<ColumnValue> columns() const;
    QStringList missingForInsert() const;
};

struct LotsCompanion
{
    using Row = Lot;
    Field<QString> id;
    Field<QString> partNum;
    Field<int> colorId;
    NullableField<QString> locationId;
    Field<qint64> quantity;
    Field<QString> condition;
    Field<QString> notes;
    Field<QString> markerText;
    NullableField<qint64> markerColor;
    Field<QDateTime> createdAt;
    Field<QDateTime> updatedAt;

    static LotsCompanion insert(const QString &id, const QString &partNum, int colorId, qint64 quantity,
                                const QDateTime &createdAt, const QDateTime &updatedAt);
    QList<ColumnValue> columns() const;
    QStringList missingForInsert() const;
};

struct WantedItemsCompanion
{
    using Row = WantedItem;
    Field<QString> id;
    Field<QString> partNum;
    Field<int> colorId;
    Field<qint64> quantity;
    Field<QString> condition;
    Field<QString> notes;
    Field<QDateTime> createdAt;
    Field<QDateTime> updatedAt;

    static WantedItemsCompanion insert(const QString &id, const QString &partNum, int colorId, qint64 quantity,
                                       const QDateTime &createdAt, const QDateTime &updatedAt);
    QList<ColumnValue> columns() const;
    QStringList missingForInsert() const;
};

struct MetaEntriesCompanion
{
    using Row = MetaEntry;
    Field<QString> key;
    Field<QString> value;

    static MetaEntriesCompanion insert(const QString &key, const QString &value);
    QList<ColumnValue> columns() const;
    QStringList missingForInsert() const;
};

// Every column present.
LocationsCompanion toCompanion(const Location &row);
LotsCompanion toCompanion(const Lot &row);
WantedItemsCompanion toCompanion(const WantedItem &row);
MetaEntriesCompanion toCompanion(const MetaEntry &row);

// A table's name, its primary key and all its columns in table order, quoted and
// comma-separated, for "SELECT <columns> FROM <name>".
struct TableInfo
{
    QString name;
    QString primaryKey;
    QString columns;
    QStringList columnNames; // unquoted, in table order
};

// A row's column values in table order, as copied by a write hook.
using StoredRow = std::vector<db::Value>;

// The table of each row class and its reader. `read` takes the columns in table order
// from `first` on, so a joined query can read a row from the middle of its result.
template<class Row>
struct RowTable;

template<>
struct RowTable<Location>
{
    using Companion = LocationsCompanion;
    static const TableInfo &table();
    static Location read(const db::Statement &row, int first = 0);
    static Location read(const StoredRow &row);
};

template<>
struct RowTable<Lot>
{
    using Companion = LotsCompanion;
    static const TableInfo &table();
    static Lot read(const db::Statement &row, int first = 0);
    static Lot read(const StoredRow &row);
};

template<>
struct RowTable<WantedItem>
{
    using Companion = WantedItemsCompanion;
    static const TableInfo &table();
    static WantedItem read(const db::Statement &row, int first = 0);
    static WantedItem read(const StoredRow &row);
};

template<>
struct RowTable<MetaEntry>
{
    using Companion = MetaEntriesCompanion;
    static const TableInfo &table();
    static MetaEntry read(const db::Statement &row, int first = 0);
};

// The text to bind for a set of ids, used as "... IN (SELECT value FROM json_each(?))",
// so that the statement text stays the same whatever the ids.
QString idsParameter(const QStringList &ids);

namespace detail {
void insertColumns(db::Connection &connection, const QString &table, const QList<ColumnValue> &values,
                   const QStringList &missing);
void upsertColumns(db::Connection &connection, const QString &table, const QString &primaryKey,
                   const QList<ColumnValue> &values);
db::Statement prepareUpdate(db::Connection &connection, const QString &table, const QList<ColumnValue> &values,
                            const QString &where);
QString selectSql(const TableInfo &table, const QString &clause);
[[noreturn]] void failNotOne(const QString &table, bool none);
} // namespace detail

// Worker-side row access on an open connection. Clauses and conditions are fixed SQL
// text; values are always parameters. `clause` follows "SELECT ... FROM <table>", e.g.
// "WHERE location_id = ?1 ORDER BY name".

template<class Row, class... Args>
QList<Row> selectRows(db::Connection &connection, const QString &clause = {}, const Args &...args)
{
    QList<Row> rows;
    connection.query(detail::selectSql(RowTable<Row>::table(), clause),
                     [&rows](const db::Statement &row) { rows.append(RowTable<Row>::read(row)); }, args...);
    return rows;
}

// The first row, or none.
template<class Row, class... Args>
std::optional<Row> selectFirst(db::Connection &connection, const QString &clause = {}, const Args &...args)
{
    db::Statement statement = connection.prepare(
        detail::selectSql(RowTable<Row>::table(), clause));
    statement.bindAll(args...);
    if (!statement.next())
        return std::nullopt;
    return RowTable<Row>::read(statement);
}

// Exactly one row; no row or more than one is an error.
template<class Row, class... Args>
Row selectOne(db::Connection &connection, const QString &clause, const Args &...args)
{
    db::Statement statement = connection.prepare(
        detail::selectSql(RowTable<Row>::table(), clause));
    statement.bindAll(args...);
    if (!statement.next())
        detail::failNotOne(RowTable<Row>::table().name, true);
    Row row = RowTable<Row>::read(statement);
    if (statement.next())
        detail::failNotOne(RowTable<Row>::table().name, false);
    return row;
}

template<class Row>
std::optional<Row> selectById(db::Connection &connection, const QString &id)
{
    return selectFirst<Row>(connection, QStringLiteral("WHERE ") + RowTable<Row>::table().primaryKey + QStringLiteral(" = ?1"),
                            id);
}

// Inserts the present columns; refused before any SQL runs when a required one is absent.
template<class Companion>
void insertRow(db::Connection &connection, const Companion &row)
{
    detail::insertColumns(connection, RowTable<typename Companion::Row>::table().name, row.columns(),
                          row.missingForInsert());
}

// Writes every column of the row, inserting it or overwriting the row with its key.
template<class Row>
void upsertRow(db::Connection &connection, const Row &row)
{
    const TableInfo &table = RowTable<Row>::table();
    detail::upsertColumns(connection, table.name, table.primaryKey, toCompanion(row).columns());
}

// Sets the present columns on the rows matching `where`, whose parameters are written as
// plain "?" (they follow the numbered ones of the changes). Returns the rows changed.
template<class Companion, class... Args>
int updateRows(db::Connection &connection, const Companion &changes, const QString &where, const Args &...args)
{
    const QList<ColumnValue> values = changes.columns();
    if (values.isEmpty())
        return 0;
    db::Statement statement =
        detail::prepareUpdate(connection, RowTable<typename Companion::Row>::table().name, values, where);
    int index = int(values.size());
    (statement.bind(++index, args), ...);
    return statement.run();
}

template<class Companion>
int updateById(db::Connection &connection, const QString &id, const Companion &changes)
{
    return updateRows(connection, changes, RowTable<typename Companion::Row>::table().primaryKey + QStringLiteral(" = ?"),
                      id);
}

// Deletes the rows matching `where` (numbered or plain parameters). Returns the rows deleted.
template<class Row, class... Args>
int deleteRows(db::Connection &connection, const QString &where, const Args &...args)
{
    return connection.execute(QStringLiteral("DELETE FROM ") + RowTable<Row>::table().name + QStringLiteral(" WHERE ") + where,
                              args...);
}

template<class Row>
int deleteById(db::Connection &connection, const QString &id)
{
    return deleteRows<Row>(connection, RowTable<Row>::table().primaryKey + QStringLiteral(" = ?1"), id);
}

} // namespace kelvara::archive

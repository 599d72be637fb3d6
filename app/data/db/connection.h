#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include "data/db/written_rows.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace kelvara::db {

// Every failure of the database layer; carries SQLite's own message where there is one.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString &message, int code = 0);
    QString message() const { return m_message; }
    int code() const { return m_code; }
    // Another connection (another program) held the file for longer than the busy wait: the
    // statement was refused and wrote nothing; the same may go through later.
    bool isBusy() const;

private:
    QString m_message;
    int m_code;
};

// Whether `failure` is a DatabaseError that isBusy(): what failed may go through later as it is.
bool isBusyFailure(const std::exception_ptr &failure);

// The SQL NULL, for binding.
struct Null
{
};
inline constexpr Null null{};

class Connection;

// An owned copy of one column value, read with the same conversions as a Statement's
// columns.
class Value
{
public:
    Value() = default;
    explicit Value(sqlite3_value *source);
    Value(Value &&other) noexcept;
    Value &operator=(Value &&other) noexcept;
    Value(const Value &other);
    Value &operator=(const Value &other);
    ~Value();

    bool isNull() const;
    std::int64_t integer() const;
    double real() const;
    QString text() const;
    std::optional<std::int64_t> optionalInteger() const;
    std::optional<double> optionalReal() const;
    std::optional<QString> optionalText() const;

private:
    sqlite3_value *m_value = nullptr;
};

// One row of the main database about to be inserted, updated or deleted, as a write hook
// sees it. Valid only during the hook call.
class RowWrite
{
public:
    enum class Kind { insert, update, remove };

    RowWrite(sqlite3 *handle, Kind kind, const char *table, std::int64_t oldRowId, std::int64_t newRowId);

    Kind kind() const { return m_kind; }
    const char *table() const { return m_table; }
    // The rowid before an update or delete, and after an insert or update.
    std::int64_t oldRowId() const { return m_oldRowId; }
    std::int64_t newRowId() const { return m_newRowId; }
    // Columns in the table's stored order.
    int columnCount() const;
    // The column before the write (update, remove) and after it (insert, update).
    Value oldValue(int column) const;
    Value newValue(int column) const;

private:
    sqlite3 *m_db;
    Kind m_kind;
    const char *m_table;
    std::int64_t m_oldRowId;
    std::int64_t m_newRowId;
};

using WriteHook = std::function<void(const RowWrite &)>;

// A prepared statement with numbered parameters (?1, ?2, ...). Only valid on the worker thread.
// It is reset and its bindings cleared when the wrapper goes out of scope, so cached
// statements can be reused.
class Statement
{
public:
    Statement(Connection &connection, sqlite3_stmt *stmt);
    Statement(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();

    Statement &bind(int index, Null);
    Statement &bind(int index, std::int64_t value);
    Statement &bind(int index, int value) { return bind(index, std::int64_t(value)); }
    Statement &bind(int index, bool value) { return bind(index, std::int64_t(value ? 1 : 0)); }
    Statement &bind(int index, double value);
    Statement &bind(int index, const QString &value);
    Statement &bind(int index, const char *value) { return bind(index, QString::fromUtf8(value)); }
    Statement &bind(int index, const QByteArray &blob);
    template<class T>
    Statement &bind(int index, const std::optional<T> &value)
    {
        return value ? bind(index, *value) : bind(index, null);
    }

    // Binds the arguments to ?1, ?2, ... in order.
    template<class... Args>
    Statement &bindAll(const Args &...args)
    {
        int i = 0;
        (bind(++i, args), ...);
        return *this;
    }

    // Steps once; true while a row is available.
    bool next();
    // Runs to the end; returns the number of rows changed.
    int run();
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;
    std::optional<std::int64_t> optionalInteger(int column) const;
    std::optional<double> optionalReal(int column) const;
    std::optional<QString> optionalText(int column) const;

private:
    Connection *m_connection;
    sqlite3_stmt *m_stmt;
};

// The open SQLite connection; lives on the database's worker thread and is only
// handed to jobs running there.
class Connection
{
public:
    explicit Connection(sqlite3 *handle);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() const { return m_db; }

    // Runs one or more statements without parameters (schema text, pragmas).
    void exec(const QString &sql);
    // A cached prepared statement for fixed SQL text.
    Statement prepare(const QString &sql);
    // Prepares, binds and runs; returns the number of rows changed.
    template<class... Args>
    int execute(const QString &sql, const Args &...args)
    {
        return prepare(sql).bindAll(args...).run();
    }
    // Calls rowFn(Statement&) for each row of the query.
    template<class RowFn, class... Args>
    void query(const QString &sql, RowFn &&rowFn, const Args &...args)
    {
        Statement st = prepare(sql);
        st.bindAll(args...);
        while (st.next())
            rowFn(st);
    }
    // The first column of the first row, or none.
    template<class... Args>
    std::optional<std::int64_t> scalarInteger(const QString &sql, const Args &...args)
    {
        Statement st = prepare(sql);
        st.bindAll(args...);
        if (!st.next())
            return std::nullopt;
        return st.optionalInteger(0);
    }
    template<class... Args>
    std::optional<QString> scalarText(const QString &sql, const Args &...args)
    {
        Statement st = prepare(sql);
        st.bindAll(args...);
        if (!st.next())
            return std::nullopt;
        return st.optionalText(0);
    }

    // Runs body inside BEGIN IMMEDIATE ... COMMIT (a savepoint when already inside a
    // transaction); rolls back and rethrows on any exception.
    template<class Body>
    auto transaction(Body &&body) -> decltype(body())
    {
        beginTransaction();
        try {
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                commitTransaction();
            } else {
                auto result = body();
                commitTransaction();
                return result;
            }
        } catch (...) {
            rollbackTransaction();
            throw;
        }
    }
    bool inTransaction() const;

    std::int64_t lastInsertRowId() const;
    int changes() const;

    // Tables written since the last committed change was announced; the rows committed
    // meanwhile become one change of writtenRows().
    QSet<QString> takeChangedTables();
    void noteChangedTable(const QString &table) { m_changed.insert(table); }
    // The open transaction rolls back: neither its tables nor its rows were written.
    void dropChangedTables();

    // The rows every announced change wrote, for readers that follow a table row by row.
    const WrittenRows &writtenRows() const { return m_written; }
    // Rowids known so far lose their meaning (a table's structure changes).
    void forgetWrittenRows() { m_written.forgetAll(); }

    // Calls `hook` before every row a statement inserts, updates or deletes in the main
    // database, including deletes made by REPLACE conflict resolution; an empty hook
    // removes it. One at a time; the hook must not use the connection. An exception it
    // throws cannot cross SQLite: the first one is kept for takeWriteHookError().
    void setWriteHook(WriteHook hook);
    std::exception_ptr takeWriteHookError() { return std::exchange(m_writeHookError, nullptr); }

    [[noreturn]] void fail(int code) const;

private:
    friend class Statement;
    void release(sqlite3_stmt *stmt);
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    static void onPreupdate(void *self, sqlite3 *handle, int op, const char *database, const char *table,
                            long long oldRowId, long long newRowId);
    static int onCommit(void *self);

    sqlite3 *m_db;
    QHash<QString, sqlite3_stmt *> m_cache;
    QSet<sqlite3_stmt *> m_cached;
    QSet<sqlite3_stmt *> m_busy;
    QSet<QString> m_changed;
    WrittenRows m_written;
    WriteHook m_writeHook;
    std::exception_ptr m_writeHookError;
    int m_depth = 0;
};

} // namespace kelvara::db

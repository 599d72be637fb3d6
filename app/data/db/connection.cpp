/*
 * Wraps one SQLite handle: DatabaseError carries SQLite's message and code, Value and Statement
 * read and bind values, and Connection owns the handle. The constructor registers the
 * saturating_sum aggregate and installs the pre-update and commit hooks. prepare caches statements
 * by their SQL text and marks each one busy until its Statement is destroyed, and then release
 * resets it and finalizes it unless it is cached. The pre-update hook records each written rowid
 * in m_written and passes the row to the optional write hook, and the commit hook marks those rows
 * committed. Nested transactions use a depth counter: the outermost level uses BEGIN IMMEDIATE and
 * COMMIT, and inner levels use savepoints named after the depth.
 */
#include "data/db/connection.h"

#include <limits>

// The write hook needs the pre-update interface, which Debian's SQLite is built with.
#define SQLITE_ENABLE_PREUPDATE_HOOK
#include <sqlite3.h>

#include <QtNumeric>

#include "data/db/utf8_text.h"

namespace kelvara::db {

namespace {

// saturating_sum(x): SUM() of integers that stops at the limits of 64 bits where SUM()
// fails the whole statement with "integer overflow". NULL for no rows, like SUM().
struct SaturatingSum
{
    // Both fields start zeroed, because sqlite3_aggregate_context zero-fills the memory it
    // allocates.
    sqlite3_int64 total;
    bool any;
};

void saturatingSumStep(sqlite3_context *context, int, sqlite3_value **values)
{
    auto *sum = static_cast<SaturatingSum *>(sqlite3_aggregate_context(context, sizeof(SaturatingSum)));
    // A null context means the allocation failed, and the row is then not counted. NULL arguments
    // are skipped, so input that is entirely NULL leaves any false.
    if (!sum || sqlite3_value_type(values[0]) == SQLITE_NULL)
        return;
    const sqlite3_int64 value = sqlite3_value_int64(values[0]);
    // qAddOverflow stores the wrapped sum and reports the overflow, and the sign of the added
    // value then picks the limit. For example, max − 1 plus 5 becomes max. Saturation does not
    // stick: a later −3 brings max down to max − 3.
    if (qAddOverflow(sum->total, value, &sum->total))
        sum->total = value > 0 ? std::numeric_limits<sqlite3_int64>::max() : std::numeric_limits<sqlite3_int64>::min();
    sum->any = true;
}

void saturatingSumFinal(sqlite3_context *context)
{
    // Zero-filled on first use; no rows allocate nothing.
    const auto *sum = static_cast<SaturatingSum *>(sqlite3_aggregate_context(context, 0));
    if (sum && sum->any)
        sqlite3_result_int64(context, sum->total);
    else
        sqlite3_result_null(context);
}

} // namespace

DatabaseError::DatabaseError(const QString &message, int code)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_code(code)
{
}

bool DatabaseError::isBusy() const
{
    // The primary code, under any extended one (SQLITE_BUSY_SNAPSHOT and the like).
    return (m_code & 0xff) == SQLITE_BUSY;
}

// The exception is rethrown only to test its type. A null pointer and any other exception type
// both give false.
bool isBusyFailure(const std::exception_ptr &failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseError &error) {
        return error.isBusy();
    } catch (...) {
    }
    return false;
}

// sqlite3_value_dup makes a copy that outlives the statement or hook that produced it. A null
// source gives an empty Value, which reads as NULL, 0 or an empty string.
Value::Value(sqlite3_value *source)
    : m_value(source ? sqlite3_value_dup(source) : nullptr)
{
    if (source && !m_value)
        throw DatabaseError(QStringLiteral("Out of memory copying a value."), SQLITE_NOMEM);
}

Value::Value(const Value &other)
    : Value(other.m_value)
{
}

// The copy is built first and then moved in, so if the copy throws, *this is left as it was.
Value &Value::operator=(const Value &other)
{
    if (this != &other)
        *this = Value(other);
    return *this;
}

Value::Value(Value &&other) noexcept
    : m_value(std::exchange(other.m_value, nullptr))
{
}

Value &Value::operator=(Value &&other) noexcept
{
    if (this != &other) {
        // The value already held is freed before the other one is taken, and the self-check keeps
        // x = std::move(x) from freeing the value it keeps.
        sqlite3_value_free(m_value);
        m_value = std::exchange(other.m_value, nullptr);
    }
    return *this;
}

Value::~Value()
{
    sqlite3_value_free(m_value);
}

bool Value::isNull() const
{
    return !m_value || sqlite3_value_type(m_value) == SQLITE_NULL;
}

std::int64_t Value::integer() const
{
    return m_value ? sqlite3_value_int64(m_value) : 0;
}

double Value::real() const
{
    return m_value ? sqlite3_value_double(m_value) : 0.0;
}

QString Value::text() const
{
    if (!m_value)
        return QString();
    // The text is fetched before the byte count, since converting to text can change the count.
    const auto *data = reinterpret_cast<const char *>(sqlite3_value_text(m_value));
    return utf8Text(QByteArrayView(data, sqlite3_value_bytes(m_value)));
}

std::optional<std::int64_t> Value::optionalInteger() const
{
    return isNull() ? std::nullopt : std::optional<std::int64_t>(integer());
}

std::optional<double> Value::optionalReal() const
{
    return isNull() ? std::nullopt : std::optional<double>(real());
}

std::optional<QString> Value::optionalText() const
{
    return isNull() ? std::nullopt : std::optional<QString>(text());
}

RowWrite::RowWrite(sqlite3 *handle, Kind kind, const char *table, std::int64_t oldRowId, std::int64_t newRowId)
    : m_db(handle)
    , m_kind(kind)
    , m_table(table)
    , m_oldRowId(oldRowId)
    , m_newRowId(newRowId)
{
}

int RowWrite::columnCount() const
{
    return sqlite3_preupdate_count(m_db);
}

Value RowWrite::oldValue(int column) const
{
    sqlite3_value *value = nullptr;
    // An insert has no old row and a delete has no new one, so those requests throw. They also
    // throw when SQLite refuses, for example when the column is out of range.
    if (m_kind == Kind::insert || sqlite3_preupdate_old(m_db, column, &value) != SQLITE_OK)
        throw DatabaseError(
            QStringLiteral("No earlier value of column %1 of %2.").arg(column).arg(QLatin1String(m_table)));
    return Value(value);
}

Value RowWrite::newValue(int column) const
{
    sqlite3_value *value = nullptr;
    if (m_kind == Kind::remove || sqlite3_preupdate_new(m_db, column, &value) != SQLITE_OK)
        throw DatabaseError(
            QStringLiteral("No new value of column %1 of %2.").arg(column).arg(QLatin1String(m_table)));
    return Value(value);
}

Statement::Statement(Connection &connection, sqlite3_stmt *stmt)
    : m_connection(&connection)
    , m_stmt(stmt)
{
}

Statement::Statement(Statement &&other) noexcept
    : m_connection(other.m_connection)
    , m_stmt(std::exchange(other.m_stmt, nullptr))
{
}

Statement::~Statement()
{
    if (m_stmt)
        m_connection->release(m_stmt);
}

namespace {

// Any result other than SQLITE_OK throws through Connection::fail, with the connection's last
// error message.
int checkBind(Connection &c, int rc)
{
    if (rc != SQLITE_OK)
        c.fail(rc);
    return rc;
}

} // namespace

Statement &Statement::bind(int index, Null)
{
    checkBind(*m_connection, sqlite3_bind_null(m_stmt, index));
    return *this;
}

Statement &Statement::bind(int index, std::int64_t value)
{
    checkBind(*m_connection, sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    checkBind(*m_connection, sqlite3_bind_double(m_stmt, index, value));
    return *this;
}

Statement &Statement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is freed when
    // this function returns.
    checkBind(*m_connection, sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement &Statement::bind(int index, const QByteArray &blob)
{
    checkBind(*m_connection, sqlite3_bind_blob(m_stmt, index, blob.constData(), int(blob.size()), SQLITE_TRANSIENT));
    return *this;
}

bool Statement::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Every other result code throws, and fail never returns, so no return value is needed here.
    m_connection->fail(rc);
}

int Statement::run()
{
    // The rows are stepped through and discarded. sqlite3_changes then gives the count of the
    // connection's most recent insert, update or delete.
    while (next()) {
    }
    return sqlite3_changes(m_connection->handle());
}

void Statement::reset()
{
    // This resets the statement but keeps the bound values, unlike release.
    sqlite3_reset(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString Statement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // As written: a value that starts with U+FEFF keeps it.
    return utf8Text(QByteArrayView(data, sqlite3_column_bytes(m_stmt, column)));
}

QByteArray Statement::blob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    return QByteArray(data, sqlite3_column_bytes(m_stmt, column));
}

std::optional<std::int64_t> Statement::optionalInteger(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return integer(column);
}

std::optional<double> Statement::optionalReal(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return real(column);
}

std::optional<QString> Statement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

Connection::Connection(sqlite3 *handle)
    : m_db(handle)
{
    // If registration fails, the constructor closes the handle itself before rethrowing, since the
    // destructor does not run when a constructor throws.
    const int rc = sqlite3_create_function_v2(m_db, "saturating_sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                              nullptr, saturatingSumStep, saturatingSumFinal, nullptr);
    if (rc != SQLITE_OK) {
        try {
            fail(rc);
        } catch (...) {
            sqlite3_close_v2(m_db);
            throw;
        }
    }
    // Unlike the update hook, the preupdate hook also sees rows that REPLACE deletes.
    sqlite3_preupdate_hook(m_db, &onPreupdate, this);
    sqlite3_commit_hook(m_db, &onCommit, this);
}

Connection::~Connection()
{
    // Only cached statements are finalized here. sqlite3_close_v2 defers the actual close while
    // any other statement is still unfinalized.
    for (sqlite3_stmt *stmt : std::as_const(m_cache))
        sqlite3_finalize(stmt);
    sqlite3_close_v2(m_db);
}

void Connection::fail(int code) const
{
    QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    // The fallback to the generic text for the code is used when the handle holds no message or
    // reports "not an error".
    if (message.isEmpty() || message == QLatin1String("not an error"))
        message = QString::fromUtf8(sqlite3_errstr(code));
    throw DatabaseError(message, code);
}

void Connection::exec(const QString &sql)
{
    char *error = nullptr;
    // sqlite3_exec runs every statement in the text in turn. The message it allocates must be
    // freed with sqlite3_free.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        throw DatabaseError(message, rc);
    }
}

Statement Connection::prepare(const QString &sql)
{
    // A cached statement that is still stepping (a nested query with the same text)
    // gets a fresh one-off statement beside it.
    sqlite3_stmt *cached = m_cache.value(sql);
    // For example, when a query walks the rows of text A and its row callback calls prepare(A)
    // again, the second call gets a one-off statement. That statement is prepared without the
    // persistent flag, is never cached, and is finalized on release.
    if (cached && !m_busy.contains(cached)) {
        m_busy.insert(cached);
        return Statement(*this, cached);
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()),
                                      cached ? 0 : SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    // Text that holds only blanks or comments prepares with SQLITE_OK but yields no statement.
    if (!stmt)
        throw DatabaseError(QStringLiteral("Empty SQL statement"));
    if (!cached) {
        m_cache.insert(sql, stmt);
        m_cached.insert(stmt);
    }
    m_busy.insert(stmt);
    return Statement(*this, stmt);
}

void Connection::release(sqlite3_stmt *stmt)
{
    m_busy.remove(stmt);
    // The statement is reset and its bindings cleared, so that the next user of a cached statement
    // starts from the first row with every parameter NULL.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (!m_cached.contains(stmt))
        sqlite3_finalize(stmt);
}

bool Connection::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

std::int64_t Connection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Connection::changes() const
{
    return sqlite3_changes(m_db);
}

QSet<QString> Connection::takeChangedTables()
{
    // The written rows are sealed as one announced change before the table set is handed back and
    // emptied.
    m_written.seal();
    return std::exchange(m_changed, {});
}

void Connection::dropChangedTables()
{
    m_changed.clear();
    m_written.rolledBack();
}

int Connection::onCommit(void *self)
{
    static_cast<Connection *>(self)->m_written.committed();
    // A nonzero result would make SQLite turn the commit into a rollback.
    return 0;
}

void Connection::onPreupdate(void *self, sqlite3 *handle, int op, const char *database, const char *table,
                             long long oldRowId, long long newRowId)
{
    // Writes to the temp database or to attached databases are ignored.
    if (qstrcmp(database, "main") != 0)
        return;
    auto *connection = static_cast<Connection *>(self);
    const RowWrite::Kind kind = op == SQLITE_INSERT   ? RowWrite::Kind::insert
                                : op == SQLITE_DELETE ? RowWrite::Kind::remove
                                                      : RowWrite::Kind::update;
    // The old rowid means nothing for an insert.
    if (kind != RowWrite::Kind::insert)
        connection->m_written.note(table, oldRowId);
    if (kind == RowWrite::Kind::insert || (kind == RowWrite::Kind::update && newRowId != oldRowId))
        connection->m_written.note(table, newRowId);
    if (!connection->m_writeHook)
        return;
    try {
        connection->m_writeHook(RowWrite(handle, kind, table, oldRowId, newRowId));
    } catch (...) {
        if (!connection->m_writeHookError)
            connection->m_writeHookError = std::current_exception();
    }
}

void Connection::setWriteHook(WriteHook hook)
{
    m_writeHook = std::move(hook);
    // Setting a new hook, or removing the hook, also discards any error kept from the old one.
    m_writeHookError = nullptr;
}

void Connection::beginTransaction()
{
    // BEGIN IMMEDIATE takes the write lock at once. For example, an outer call runs BEGIN and
    // depth becomes 1, then a nested call runs SAVEPOINT kelvara_1 and depth becomes 2.
    if (m_depth == 0)
        exec(QStringLiteral("BEGIN IMMEDIATE"));
    else
        exec(QStringLiteral("SAVEPOINT kelvara_%1").arg(m_depth));
    ++m_depth;
}

void Connection::commitTransaction()
{
    if (m_depth == 1)
        exec(QStringLiteral("COMMIT"));
    else
        exec(QStringLiteral("RELEASE kelvara_%1").arg(m_depth - 1));
    // The depth drops only after exec succeeds. A failing COMMIT therefore leaves it unchanged,
    // and the rollback in transaction() then undoes the right level.
    --m_depth;
}

void Connection::rollbackTransaction()
{
    // The rollback runs at the level being left: depth 2 undoes and removes kelvara_1.
    --m_depth;
    try {
        if (m_depth == 0) {
            // SQLite may already have rolled back the whole transaction after some errors, so a
            // ROLLBACK is issued only while one is still open.
            if (inTransaction())
                exec(QStringLiteral("ROLLBACK"));
        } else {
            // ROLLBACK TO undoes the savepoint's work but leaves it open, so RELEASE removes it.
            exec(QStringLiteral("ROLLBACK TO kelvara_%1; RELEASE kelvara_%1").arg(m_depth));
        }
    } catch (const DatabaseError &) {
        // The original failure is the one worth reporting.
    }
    // The changed tables are forgotten only when the outermost transaction rolls back.
    if (m_depth == 0)
        m_changed.clear();
}

} // namespace kelvara::db

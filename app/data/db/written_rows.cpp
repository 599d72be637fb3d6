/*
 * Rows noted during a transaction collect in the pending list, move into the committed list on
 * commit or are dropped on rollback, and seal turns the committed rows into one numbered change in
 * a bounded deque. since answers a reader with every row written after its change number, or
 * nothing when that number is outside the kept window. A table that passes tableLimit rows keeps
 * only an overflow flag, counted as tableLimit rows toward keptLimit.
 */
#include "data/db/written_rows.h"

#include <algorithm>

namespace kelvara::db {

void WrittenRows::note(const char *table, std::int64_t rowId)
{
    // A handful of tables, so a scan beats hashing the name of every row written.
    auto it = std::find_if(m_pending.begin(), m_pending.end(),
                           [table](const TableRows &t) { return qstrcmp(t.table, table) == 0; });
    if (it == m_pending.end()) {
        m_pending.push_back({QByteArray(table), {}, false});
        it = std::prev(m_pending.end());
    }
    if (it->overflow)
        return;
    it->rows.insert(rowId);
    // Past 10000 rows the set is emptied and only the flag stays; later notes for this table then
    // return early.
    if (it->rows.size() > tableLimit) {
        it->overflow = true;
        it->rows = {};
    }
}

void WrittenRows::committed()
{
    for (const TableRows &t : m_pending)
        add(m_committed, t.table, t.rows, t.overflow);
    m_pending.clear();
}

void WrittenRows::rolledBack()
{
    m_pending.clear();
}

void WrittenRows::seal()
{
    if (m_committed.empty())
        return;
    const qsizetype rows = rowCount(m_committed);
    m_changes.push_back({++m_lastChange, std::exchange(m_committed, {})});
    m_kept += rows;
    // When more than 64 changes or 50000 rows are kept, the oldest go. Dropping change 5 sets
    // m_knownFrom to 5, so a reader at 4 gets no answer.
    while (!m_changes.empty() && (m_changes.size() > size_t(keptChanges) || m_kept > keptLimit)) {
        m_knownFrom = m_changes.front().number;
        m_kept -= rowCount(m_changes.front().tables);
        m_changes.pop_front();
    }
}

void WrittenRows::forgetAll()
{
    m_pending.clear();
    m_committed.clear();
    m_changes.clear();
    m_kept = 0;
    // A reader at the old latest number, say 7, is now below m_knownFrom of 8 and must read whole.
    m_knownFrom = ++m_lastChange;
}

std::optional<QSet<std::int64_t>> WrittenRows::since(const QString &table, std::uint64_t change) const
{
    // A number above m_lastChange was never issued, so it is not answered either.
    if (change < m_knownFrom || change > m_lastChange)
        return std::nullopt;
    const QByteArray name = table.toUtf8();
    QSet<std::int64_t> rows;
    // Newest last: the changes after `change` are the tail.
    for (auto it = m_changes.crbegin(); it != m_changes.crend() && it->number > change; ++it) {
        for (const TableRows &t : it->tables) {
            if (t.table != name)
                continue;
            // One overflowed entry after `change` makes the whole answer unknown.
            if (t.overflow)
                return std::nullopt;
            rows.unite(t.rows);
        }
    }
    return rows;
}

void WrittenRows::add(Tables &into, const QByteArray &table, const QSet<std::int64_t> &rows, bool overflow)
{
    auto it = std::find_if(into.begin(), into.end(), [&table](const TableRows &t) { return t.table == table; });
    if (it == into.end()) {
        into.push_back({table, rows, overflow});
        return;
    }
    if (it->overflow)
        return;
    it->rows.unite(rows);
    // Several committed transactions merged into one change can pass the limit together.
    if (overflow || it->rows.size() > tableLimit) {
        it->overflow = true;
        it->rows = {};
    }
}

qsizetype WrittenRows::rowCount(const Tables &tables)
{
    qsizetype count = 0;
    for (const TableRows &t : tables)
        count += t.overflow ? tableLimit : t.rows.size();
    return count;
}

} // namespace kelvara::db

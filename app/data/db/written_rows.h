#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QSet>
#include <QString>

namespace kelvara::db {

// Which rows (by rowid) the committed changes of one connection wrote, table by table, so
// that a reader can bring a list it read earlier up to date by reading only those rows
// again. A row named needlessly costs such a reader one read; a row missed leaves its list
// wrong, so whatever is not known for sure is answered as unknown. Worker thread only.
class WrittenRows
{
public:
    // Rows one change may name per table, and rows kept over all changes remembered; past
    // them a reader reads its table whole.
    static constexpr qsizetype tableLimit = 10000;
    static constexpr qsizetype keptLimit = 50000;
    static constexpr int keptChanges = 64;

    // A row about to be inserted, updated or deleted by the open transaction.
    void note(const char *table, std::int64_t rowId);
    // The open transaction commits (the rows it wrote count), or rolls back (they do not).
    void committed();
    void rolledBack();
    // Makes the committed rows noted since the last call one change, numbered after the
    // ones before; nothing when there are none.
    void seal();
    // Rowids lose their meaning (a table dropped, renamed or rebuilt): every reader must
    // read whole again. Counts as a change of its own.
    void forgetAll();

    // The number of the latest change sealed.
    std::uint64_t lastChange() const { return m_lastChange; }
    // The rowids of `table` written by the changes numbered after `change`; none when that
    // is no longer known.
    std::optional<QSet<std::int64_t>> since(const QString &table, std::uint64_t change) const;

private:
    struct TableRows
    {
        QByteArray table;
        QSet<std::int64_t> rows;
        bool overflow = false; // more rows than tableLimit: rows dropped
    };
    using Tables = std::vector<TableRows>;
    struct Change
    {
        std::uint64_t number = 0;
        Tables tables;
    };

    static void add(Tables &into, const QByteArray &table, const QSet<std::int64_t> &rows, bool overflow);
    static qsizetype rowCount(const Tables &tables);

    Tables m_pending;
    Tables m_committed;
    std::deque<Change> m_changes;
    qsizetype m_kept = 0;
    std::uint64_t m_lastChange = 0;
    // Readers that last read at a change before this one cannot be answered.
    std::uint64_t m_knownFrom = 0;
};

} // namespace kelvara::db

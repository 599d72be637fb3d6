/*
 * Computes which location, lot and wanted rows differ between two snapshots and keeps those
 * differences as bounded undo and redo lists. `diff` pairs rows by id through `diffRows`.
 * `ArchiveHistory` receives each new change through `push`, and `undone` and `redone` move the
 * newest entry between the two lists, emitting `changed()` each time. `nextUndo` and `nextRedo`
 * return copies of the list ends.
 */
#include "data/archive/archive_history.h"

#include <QHash>
#include <QSet>

namespace kelvara::archive {

namespace {

template<class Row>
QList<RowChange<Row>> diffRows(const QList<Row> &before, const QList<Row> &after)
{
    // The pointers point into `after`, which is not modified here. If `after` holds duplicate ids,
    // the last row with that id wins.
    QHash<QString, const Row *> afterById;
    afterById.reserve(after.size());
    for (const Row &row : after)
        afterById.insert(row.id, &row);

    QList<RowChange<Row>> changes;
    QSet<QString> seen;
    seen.reserve(before.size());
    // Example: before {A, B} and after {B', C} give A deleted (A, none), then B changed if B'
    // differs from B, then C inserted.
    for (const Row &old : before) {
        seen.insert(old.id);
        const Row *now = afterById.value(old.id);
        if (!now)
            changes.append({old.id, old, std::nullopt});
        else if (!(*now == old))
            changes.append({old.id, old, *now});
    }
    // Ids never seen in `before` are insertions, appended in the order of `after`.
    for (const Row &row : after) {
        if (!seen.contains(row.id))
            changes.append({row.id, std::nullopt, row});
    }
    return changes;
}

template<class T>
std::optional<T> newest(const QList<T> &list)
{
    return list.isEmpty() ? std::nullopt : std::optional<T>(list.last());
}

} // namespace

ArchiveChange ArchiveChange::diff(ArchiveOp op, const ArchiveSnapshot &before, const ArchiveSnapshot &after)
{
    ArchiveChange change;
    change.op = op;
    change.locations = diffRows(before.locations, after.locations);
    change.lots = diffRows(before.lots, after.lots);
    change.wanted = diffRows(before.wanted, after.wanted);
    return change;
}

ArchiveHistory::ArchiveHistory(QObject *parent)
    : QObject(parent)
{
}

void ArchiveHistory::push(const ArchiveChange &change)
{
    m_undo.append(change);
    // With `limit` at 50, the 51st push drops the oldest change.
    if (m_undo.size() > limit)
        m_undo.removeFirst();
    m_redo.clear();
    Q_EMIT changed();
}

void ArchiveHistory::undone()
{
    // Only the record moves. The repository calls this after it has written the restored rows.
    if (m_undo.isEmpty())
        return;
    m_redo.append(m_undo.takeLast());
    Q_EMIT changed();
}

void ArchiveHistory::redone()
{
    if (m_redo.isEmpty())
        return;
    m_undo.append(m_redo.takeLast());
    Q_EMIT changed();
}

std::optional<ArchiveChange> ArchiveHistory::nextUndo() const
{
    return newest(m_undo);
}

std::optional<ArchiveChange> ArchiveHistory::nextRedo() const
{
    return newest(m_redo);
}

std::optional<ArchiveOp> ArchiveHistory::undoOp() const
{
    return m_undo.isEmpty() ? std::nullopt : std::optional<ArchiveOp>(m_undo.last().op);
}

std::optional<ArchiveOp> ArchiveHistory::redoOp() const
{
    return m_redo.isEmpty() ? std::nullopt : std::optional<ArchiveOp>(m_redo.last().op);
}

} // namespace kelvara::archive

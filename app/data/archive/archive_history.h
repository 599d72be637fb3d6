#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include "data/archive/archive_records.h"

namespace kelvara::archive {

// The whole content of the three tracked tables at one moment, each in reading order.
// `meta` is not tracked.
struct ArchiveSnapshot
{
    QList<Location> locations;
    QList<Lot> lots;
    QList<WantedItem> wanted;
};

// One row that differs: no `before` for an inserted row, no `after` for a deleted one.
template<class Row>
struct RowChange
{
    QString id;
    std::optional<Row> before;
    std::optional<Row> after;

    bool operator==(const RowChange &) const = default;
};

// One undo unit: every row of places, lots and wanted items that an operation changed.
struct ArchiveChange
{
    ArchiveOp op = ArchiveOp::addLocation;
    QList<RowChange<Location>> locations;
    QList<RowChange<Lot>> lots;
    QList<RowChange<WantedItem>> wanted;

    bool isEmpty() const { return locations.isEmpty() && lots.isEmpty() && wanted.isEmpty(); }
    bool operator==(const ArchiveChange &) const = default;

    // The rows that differ between the two snapshots, compared over every field: first the
    // rows of `before` in their order, then the rows only `after` holds.
    static ArchiveChange diff(ArchiveOp op, const ArchiveSnapshot &before, const ArchiveSnapshot &after);
};

// The undo and redo lists, oldest first; together they never hold more than `limit`
// changes. Emits changed() after every move.
class ArchiveHistory : public QObject
{
    Q_OBJECT
public:
    static constexpr int limit = 50;

    explicit ArchiveHistory(QObject *parent = nullptr);

    // Records a new change: the oldest falls off past the limit, and the redo list empties.
    void push(const ArchiveChange &change);
    // Moves the newest undo change to the redo list.
    void undone();
    // Moves the newest redo change back to the undo list.
    void redone();

    std::optional<ArchiveChange> nextUndo() const;
    std::optional<ArchiveChange> nextRedo() const;
    std::optional<ArchiveOp> undoOp() const;
    std::optional<ArchiveOp> redoOp() const;

    const QList<ArchiveChange> &undoList() const { return m_undo; }
    const QList<ArchiveChange> &redoList() const { return m_redo; }

Q_SIGNALS:
    void changed();

private:
    QList<ArchiveChange> m_undo;
    QList<ArchiveChange> m_redo;
};

} // namespace kelvara::archive

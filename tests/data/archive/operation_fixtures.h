#pragma once

// For the tests of the lot and wanted-list operations: an archive with the places "a", "b"
// and "c", rows written as one readable line each, and the check that an operation
// recorded exactly what it should.

#include <functional>
#include <optional>

#include <QSet>
#include <QStringList>
#include <QUuid>

#include "repository_fixture.h"

namespace kelvara::archive::fixtures {

using Operation = std::function<QFuture<void>(ArchiveRepository &)>;
// The kind a case records; none when it must record nothing.
using RecordedOp = std::optional<ArchiveOp>;

inline const QString N = condition::newPart;
inline const QString U = condition::used;
inline const QString X = condition::any;
inline const std::optional<QString> unplaced;

inline WantedItem storedWanted(const QString &id, const QString &partNum, int colorId, const QString &condition,
                               qint64 quantity, const QString &notes = QString())
{
    WantedItem w;
    w.id = id;
    w.partNum = partNum;
    w.colorId = colorId;
    w.condition = condition;
    w.quantity = quantity;
    w.notes = notes;
    w.createdAt = w.updatedAt = seededAt;
    return w;
}

// The places "a", "b" and "c", then the rows, none of it recorded.
inline void seedArchive(RepositoryFixture &fx, const QList<Lot> &lots, const QList<WantedItem> &wanted = {})
{
    fx.seed({storedPlace("a"), storedPlace("b"), storedPlace("c")}, lots);
    test::await(fx.database->write([wanted](db::Connection &c) {
        for (const WantedItem &w : wanted)
            insertRow(c, toCompanion(w));
    }));
}

inline QString timeName(const QDateTime &time)
{
    if (time == seededAt)
        return QStringLiteral("1");
    if (time == operationAt)
        return QStringLiteral("2");
    return QString::number(toStoredTime(time));
}

// "id part/colour/condition@place xQuantity 'notes' [marker] cCreated uUpdated", times as
// 1 (seeded) or 2 (the operation's); an id not in `seeded` shows as "new".
inline QString line(const Lot &l, const QSet<QString> &seeded)
{
    QString marker;
    if (!l.markerText.isEmpty() || l.markerColor)
        marker = QStringLiteral(" [%1 %2]").arg(l.markerText).arg(l.markerColor.value_or(-1));
    return QStringLiteral("%1 %2/%3/%4@%5 x%6 '%7'%8 c%9 u%10")
        .arg(seeded.contains(l.id) ? l.id : QStringLiteral("new"), l.partNum)
        .arg(l.colorId)
        .arg(l.condition, l.locationId.value_or(QStringLiteral("-")))
        .arg(l.quantity)
        .arg(l.notes, marker, timeName(l.createdAt), timeName(l.updatedAt));
}

inline QString line(const WantedItem &w, const QSet<QString> &seeded)
{
    return QStringLiteral("%1 %2/%3/%4 x%5 '%6' c%7 u%8")
        .arg(seeded.contains(w.id) ? w.id : QStringLiteral("new"), w.partNum)
        .arg(w.colorId)
        .arg(w.condition)
        .arg(w.quantity)
        .arg(w.notes, timeName(w.createdAt), timeName(w.updatedAt));
}

template<class Row>
QSet<QString> idsOf(const QList<Row> &rows)
{
    QSet<QString> ids;
    for (const Row &row : rows)
        ids.insert(row.id);
    return ids;
}

// The rows' lines, sorted; a made id that is not a random UUID shows as its own line.
template<class Row>
QStringList linesOf(const QList<Row> &rows, const QList<Row> &seeded)
{
    const QSet<QString> seededIds = idsOf(seeded);
    QStringList lines;
    for (const Row &row : rows) {
        if (!seededIds.contains(row.id) && QUuid::fromString(row.id).version() != QUuid::Random)
            lines.append(QStringLiteral("bad id ") + row.id);
        lines.append(line(row, seededIds));
    }
    lines.sort();
    return lines;
}

inline QStringList sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

inline bool sameRows(const ArchiveSnapshot &a, const ArchiveSnapshot &b)
{
    return a.locations == b.locations && a.lots == b.lots && a.wanted == b.wanted;
}

// After one operation on `before`: with no kind, nothing written, recorded or called back;
// with a kind, exactly one change of it, given back exactly by undo and redo. The empty
// text when all holds, else what went wrong.
inline QString recordingMismatch(RepositoryFixture &fx, const ArchiveSnapshot &before, const RecordedOp &op)
{
    if (!op) {
        if (!sameRows(fx.rows(), before))
            return QStringLiteral("rows changed");
        if (fx.calls != 0 || fx.recorded() != 0)
            return QStringLiteral("a change without rows was recorded or called back");
        return QString();
    }
    if (fx.calls != 1 || fx.recorded() != 1)
        return QStringLiteral("%1 call-backs and %2 changes instead of one").arg(fx.calls).arg(fx.recorded());
    return fx.undoRedoMismatch(*op, before);
}

} // namespace kelvara::archive::fixtures

Q_DECLARE_METATYPE(kelvara::archive::fixtures::Operation)
Q_DECLARE_METATYPE(kelvara::archive::fixtures::RecordedOp)

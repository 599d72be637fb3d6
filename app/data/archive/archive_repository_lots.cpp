// The named operations on lots and on the wanted list.
#include "data/archive/archive_repository.h"

#include <QHash>
#include <QSet>

#include "data/archive/quantity_limit.h"

namespace kelvara::archive {

namespace {

const QString noteSeparator = QStringLiteral(" \u00B7 ");

// Part, colour and condition: what makes two lots at one place, or two wanted entries, the same.
struct PieceKey
{
    QString partNum;
    int colorId = 0;
    QString condition;

    bool operator==(const PieceKey &) const = default;
};

size_t qHash(const PieceKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.partNum, key.colorId, key.condition);
}

// A piece key with the place (none: unplaced), for lookups over the whole table.
struct LotKey
{
    PieceKey piece;
    std::optional<QString> locationId;

    bool operator==(const LotKey &) const = default;
};

size_t qHash(const LotKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.piece, key.locationId.has_value(), key.locationId.value_or(QString()));
}

PieceKey pieceKey(const Lot &lot)
{
    return {lot.partNum, lot.colorId, lot.condition};
}

PieceKey pieceKey(const WantedItem &item)
{
    return {item.partNum, item.colorId, item.condition};
}

// Rows combined in memory under a key, written once each in the order their keys were first touched.
template<class Key, class Row>
class TouchedRows
{
public:
    explicit TouchedRows(QHash<Key, Row> index = {})
        : m_index(std::move(index))
    {
    }

    const Row *find(const Key &key) const
    {
        const auto it = m_index.constFind(key);
        return it == m_index.cend() ? nullptr : &*it;
    }

    void put(const Key &key, const Row &row)
    {
        if (!m_touched.contains(key)) {
            m_touched.insert(key);
            m_order.append(key);
        }
        m_index.insert(key, row);
    }

    // Each touched row as an insert that overwrites the row with its id.
    void write(db::Connection &connection) const
    {
        for (const Key &key : m_order)
            upsertRow(connection, m_index.value(key));
    }

private:
    QHash<Key, Row> m_index;
    QSet<Key> m_touched;
    QList<Key> m_order;
};

// Notes of merged lots: each distinct whole text once.
QString joinWholeNotes(const QString &first, const QString &second)
{
    if (second.isEmpty() || second == first)
        return first;
    if (first.isEmpty())
        return second;
    return first + noteSeparator + second;
}

Lot newLot(const PieceKey &key, qint64 quantity, const std::optional<QString> &locationId, const QString &notes,
           const QDateTime &now)
{
    Lot lot;
    lot.id = newId();
    lot.partNum = key.partNum;
    lot.colorId = key.colorId;
    lot.condition = key.condition;
    lot.quantity = quantity;
    lot.locationId = locationId;
    lot.notes = notes;
    lot.createdAt = lot.updatedAt = now;
    return lot;
}

// The lots at a place, or the unplaced ones for none: IS matches NULL with NULL.
QList<Lot> lotsAt(db::Connection &connection, const std::optional<QString> &locationId)
{
    return selectRows<Lot>(connection, QStringLiteral("WHERE location_id IS ?1"), locationId);
}

template<class Row>
QList<Row> rowsWithIds(db::Connection &connection, const QStringList &ids)
{
    return selectRows<Row>(connection, QStringLiteral("WHERE id IN (SELECT value FROM json_each(?1))"),
                           idsParameter(ids));
}

template<class Row>
void deleteWithIds(db::Connection &connection, const QStringList &ids)
{
    deleteRows<Row>(connection, QStringLiteral("id IN (SELECT value FROM json_each(?1))"), idsParameter(ids));
}

// The lots that a move to `target` takes away from where they are: a lot already there is not
// moved, so that a move to the lots' own place changes nothing; it still takes in the equal lots
// that come.
QList<Lot> leavingFor(const QList<Lot> &lots, const std::optional<QString> &target)
{
    QList<Lot> leaving;
    for (const Lot &lot : lots) {
        if (lot.locationId != target)
            leaving.append(lot);
    }
    return leaving;
}

bool isLotCondition(const QString &condition)
{
    return condition == condition::newPart || condition == condition::used;
}

// A quantity to be stored: the sum, or a failure of the whole operation when it would pass the
// 64-bit limit. Stopping at the limit would lose the pieces above it without a word.
qint64 storedSum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (qAddOverflow(a, b, &sum)) {
        throw db::DatabaseError(
            QStringLiteral("Quantity too large: %1 and %2 pieces add up to more than one lot or wanted item can hold.")
                .arg(a)
                .arg(b));
    }
    return sum;
}

// What an addition leaves in a lot or a wanted-list row: the sum, refused past what the editors
// take, so that no addition makes a quantity the user could not type.
qint64 lotAfterAdding(const PieceKey &piece, const std::optional<QString> &locationId, qint64 stored, qint64 added)
{
    return limitedSum(QuantityLimitError::Holder::lot, piece.partNum, piece.colorId, locationId, stored, added);
}

qint64 wantedAfterAdding(const PieceKey &piece, qint64 stored, qint64 added)
{
    return limitedSum(QuantityLimitError::Holder::wantedRow, piece.partNum, piece.colorId, std::nullopt, stored,
                      added);
}

} // namespace

// --- lots ---

QFuture<Lot> ArchiveRepository::addStock(const QString &partNum, int colorId, qint64 quantity,
                                         const QString &condition, const std::optional<QString> &locationId)
{
    return tracked(ArchiveOp::addStock, [=](WriteContext &w) {
        // As the other additions skip lines below one piece: fewer would take pieces away, make a
        // lot of fewer than none, or record a change of nothing.
        if (quantity < 1) {
            throw db::DatabaseError(
                QStringLiteral("Adding pieces takes at least 1, not %1 (part %2).").arg(quantity).arg(partNum));
        }
        const PieceKey piece{partNum, colorId, condition};
        const std::optional<Lot> found = selectFirst<Lot>(
            w.db, QStringLiteral("WHERE part_num = ?1 AND color_id = ?2 AND condition = ?3 AND location_id IS ?4"),
            partNum, colorId, condition, locationId);
        if (found) {
            const Lot lot = found->copyWith([&](Lot &l) {
                l.quantity = lotAfterAdding(piece, locationId, l.quantity, quantity);
                l.updatedAt = w.now;
            });
            LotsCompanion changes;
            changes.quantity = lot.quantity;
            changes.updatedAt = lot.updatedAt;
            updateById(w.db, lot.id, changes);
            return lot;
        }
        const Lot lot = newLot(piece, lotAfterAdding(piece, locationId, 0, quantity), locationId, QString(), w.now);
        insertRow(w.db, toCompanion(lot));
        return lot;
    });
}

QFuture<void> ArchiveRepository::addStockBatch(const QList<StockBatchItem> &items, const QString &condition,
                                               const std::optional<QString> &locationId)
{
    return tracked(ArchiveOp::partOut, [=](WriteContext &w) {
        QHash<PieceKey, Lot> there;
        for (const Lot &lot : selectRows<Lot>(w.db, QStringLiteral("WHERE location_id IS ?1 AND condition = ?2"),
                                              locationId, condition))
            there.insert(pieceKey(lot), lot);

        QHash<PieceKey, qint64> sums;
        QList<PieceKey> order;
        for (const StockBatchItem &item : items) {
            if (item.quantity <= 0)
                continue;
            const PieceKey key{item.partNum, item.colorId, condition};
            if (!sums.contains(key))
                order.append(key);
            sums[key] = addQuantities(sums.value(key), item.quantity);
        }

        for (const PieceKey &key : order) {
            const auto twin = there.constFind(key);
            if (twin != there.cend()) {
                upsertRow(w.db, twin->copyWith([&](Lot &l) {
                    l.quantity = lotAfterAdding(key, locationId, l.quantity, sums.value(key));
                    l.updatedAt = w.now;
                }));
            } else {
                insertRow(w.db, toCompanion(newLot(key, lotAfterAdding(key, locationId, 0, sums.value(key)), locationId,
                                                   QString(), w.now)));
            }
        }
    });
}

QFuture<void> ArchiveRepository::importLots(const QList<LotImportRow> &rows, ArchiveOp op)
{
    return tracked(op, [=](WriteContext &w) {
        QHash<LotKey, Lot> index;
        for (const Lot &lot : selectRows<Lot>(w.db))
            index.insert({pieceKey(lot), lot.locationId}, lot);
        TouchedRows<LotKey, Lot> lots(std::move(index));

        for (const LotImportRow &row : rows) {
            if (row.quantity <= 0)
                continue;
            const LotKey key{{row.partNum, row.colorId, row.condition}, row.locationId};
            const Lot *existing = lots.find(key);
            if (!existing) {
                lots.put(key, newLot(key.piece, lotAfterAdding(key.piece, row.locationId, 0, row.quantity), row.locationId,
                                     row.notes, w.now));
                continue;
            }
            lots.put(key, existing->copyWith([&](Lot &l) {
                l.quantity = lotAfterAdding(key.piece, row.locationId, l.quantity, row.quantity);
                l.notes = joinWholeNotes(l.notes, row.notes);
                l.updatedAt = w.now;
            }));
        }
        lots.write(w.db);
    });
}

QFuture<void> ArchiveRepository::updateLot(const QString &id, qint64 quantity, const QString &condition,
                                           const std::optional<QString> &locationId, const QString &notes)
{
    return tracked(ArchiveOp::editLot, [=](WriteContext &w) {
        const Lot lot = selectOne<Lot>(w.db, QStringLiteral("WHERE id = ?1"), id).copyWith([&](Lot &l) {
            l.quantity = quantity;
            l.condition = condition;
            l.notes = notes;
        });
        mergeLotsInto(w.db, {lot}, locationId, w.now);
    });
}

QFuture<void> ArchiveRepository::moveLots(const QStringList &ids, const std::optional<QString> &locationId)
{
    return tracked(ArchiveOp::moveLots, [=](WriteContext &w) {
        mergeLotsInto(w.db, leavingFor(rowsWithIds<Lot>(w.db, ids), locationId), locationId, w.now);
    });
}

QFuture<void> ArchiveRepository::placeLots(const QMap<QString, QString> &placements)
{
    return tracked(ArchiveOp::moveLots, [=](WriteContext &w) {
        // Groups by target place, in the order each place first occurs among the lots.
        QList<QString> places;
        QHash<QString, QList<Lot>> groups;
        QSet<QString> leaving;
        for (const Lot &lot : rowsWithIds<Lot>(w.db, placements.keys())) {
            const QString place = placements.value(lot.id);
            // A lot already there stays as it is (others may still join it).
            if (lot.locationId == place)
                continue;
            if (!groups.contains(place))
                places.append(place);
            groups[place].append(lot);
            leaving.insert(lot.id);
        }
        // A lot of a later group that lies at this group's place is on its way out: pieces
        // merged into it here would travel on with it, or be overwritten by its stale copy
        // (two lots trading places would lose one lot's pieces). Kept apart, it is untouched
        // until its own group moves it, so the copies read above stay current.
        for (const QString &place : places) {
            const QList<Lot> group = groups.value(place);
            for (const Lot &lot : group)
                leaving.remove(lot.id);
            mergeLotsInto(w.db, group, place, w.now, leaving);
        }
    });
}

QFuture<void> ArchiveRepository::deleteLots(const QStringList &ids)
{
    return tracked(ArchiveOp::deleteLots, [=](WriteContext &w) { deleteWithIds<Lot>(w.db, ids); });
}

QFuture<void> ArchiveRepository::deleteLot(const QString &id)
{
    return deleteLots({id});
}

void ArchiveRepository::mergeLotsInto(db::Connection &connection, const QList<Lot> &lots,
                                      const std::optional<QString> &target, const QDateTime &now,
                                      const QSet<QString> &leaving)
{
    if (lots.isEmpty())
        return;
    QSet<QString> moving = leaving;
    for (const Lot &lot : lots)
        moving.insert(lot.id);
    QHash<PieceKey, Lot> there;
    for (const Lot &lot : lotsAt(connection, target)) {
        if (!moving.contains(lot.id))
            there.insert(pieceKey(lot), lot);
    }

    for (const Lot &lot : lots) {
        const PieceKey key = pieceKey(lot);
        const auto twin = there.find(key);
        if (twin == there.end()) {
            const Lot moved = lot.copyWith([&](Lot &l) {
                l.locationId = target;
                l.updatedAt = now;
            });
            upsertRow(connection, moved);
            there.insert(key, moved);
            continue;
        }
        twin->quantity = storedSum(twin->quantity, lot.quantity);
        twin->notes = joinWholeNotes(twin->notes, lot.notes);
        twin->updatedAt = now;
        upsertRow(connection, *twin);
        deleteById<Lot>(connection, lot.id);
    }
}

void ArchiveRepository::moveLotsOfPlaces(db::Connection &connection, const QStringList &placeIds,
                                         const std::optional<QString> &target, const QDateTime &now)
{
    const QList<Lot> lots = selectRows<Lot>(
        connection, QStringLiteral("WHERE location_id IN (SELECT value FROM json_each(?1))"), idsParameter(placeIds));
    mergeLotsInto(connection, lots, target, now);
}

// --- wanted list ---

QString ArchiveRepository::joinNotes(const QString &first, const QString &second)
{
    QStringList kept;
    for (const QString &text : {first, second}) {
        for (const QString &piece : text.split(noteSeparator)) {
            if (!piece.isEmpty() && !kept.contains(piece))
                kept.append(piece);
        }
    }
    return kept.join(noteSeparator);
}

QFuture<void> ArchiveRepository::addWanted(const QList<WantedImportRow> &rows)
{
    return tracked(ArchiveOp::addWanted, [=](WriteContext &w) {
        QHash<PieceKey, WantedItem> index;
        for (const WantedItem &item : selectRows<WantedItem>(w.db))
            index.insert(pieceKey(item), item);
        TouchedRows<PieceKey, WantedItem> entries(std::move(index));

        for (const WantedImportRow &row : rows) {
            if (row.quantity <= 0)
                continue;
            const PieceKey key{row.partNum, row.colorId, row.condition};
            if (const WantedItem *existing = entries.find(key)) {
                entries.put(key, existing->copyWith([&](WantedItem &e) {
                    e.quantity = wantedAfterAdding(key, e.quantity, row.quantity);
                    e.notes = joinNotes(e.notes, row.notes);
                    e.updatedAt = w.now;
                }));
                continue;
            }
            WantedItem item;
            item.id = newId();
            item.partNum = row.partNum;
            item.colorId = row.colorId;
            item.quantity = wantedAfterAdding(key, 0, row.quantity);
            item.condition = row.condition;
            item.notes = row.notes;
            item.createdAt = item.updatedAt = w.now;
            entries.put(key, item);
        }
        entries.write(w.db);
    });
}

QFuture<void> ArchiveRepository::updateWanted(const QString &id, qint64 quantity, const QString &condition,
                                              const QString &notes)
{
    return tracked(ArchiveOp::editWanted, [=](WriteContext &w) {
        const WantedItem item = selectOne<WantedItem>(w.db, QStringLiteral("WHERE id = ?1"), id);
        const std::optional<WantedItem> twin = selectFirst<WantedItem>(
            w.db, QStringLiteral("WHERE part_num = ?1 AND color_id = ?2 AND condition = ?3 AND id <> ?4"),
            item.partNum, item.colorId, condition, id);
        if (!twin) {
            upsertRow(w.db, item.copyWith([&](WantedItem &e) {
                e.quantity = quantity;
                e.condition = condition;
                e.notes = notes;
                e.updatedAt = w.now;
            }));
            return;
        }
        upsertRow(w.db, twin->copyWith([&](WantedItem &e) {
            e.quantity = storedSum(e.quantity, quantity);
            e.notes = joinNotes(e.notes, notes);
            e.updatedAt = w.now;
        }));
        deleteById<WantedItem>(w.db, id);
    });
}

QFuture<void> ArchiveRepository::deleteWanted(const QStringList &ids)
{
    return tracked(ArchiveOp::deleteWanted, [=](WriteContext &w) { deleteWithIds<WantedItem>(w.db, ids); });
}

QFuture<void> ArchiveRepository::receiveWanted(const QMap<QString, WantedReceipt> &receipts,
                                               const std::optional<QString> &locationId)
{
    return tracked(ArchiveOp::receiveWanted, [=](WriteContext &w) {
        // A lot has a real condition: an "X" receipt would make a lot no view can show.
        for (auto it = receipts.cbegin(); it != receipts.cend(); ++it) {
            if (!isLotCondition(it->condition)) {
                throw db::DatabaseError(
                    QStringLiteral("Received pieces need the condition \"N\" or \"U\", not \"%1\" (wanted item %2).")
                        .arg(it->condition, it.key()));
            }
        }

        QHash<PieceKey, Lot> index;
        for (const Lot &lot : lotsAt(w.db, locationId))
            index.insert(pieceKey(lot), lot);
        TouchedRows<PieceKey, Lot> lots(std::move(index));

        for (const WantedItem &item : rowsWithIds<WantedItem>(w.db, receipts.keys())) {
            const WantedReceipt receipt = receipts.value(item.id);
            if (receipt.quantity < 1)
                continue;
            const PieceKey key{item.partNum, item.colorId, receipt.condition};
            if (const Lot *existing = lots.find(key)) {
                lots.put(key, existing->copyWith([&](Lot &l) {
                    l.quantity = lotAfterAdding(key, locationId, l.quantity, receipt.quantity);
                    l.updatedAt = w.now;
                }));
            } else {
                lots.put(key, newLot(key, lotAfterAdding(key, locationId, 0, receipt.quantity), locationId, QString(),
                                     w.now));
            }

            // Only compared: an entry lowered past the limit is gone either way.
            const qint64 left = addQuantities(item.quantity, -receipt.quantity);
            if (left < 1) {
                deleteById<WantedItem>(w.db, item.id);
            } else {
                WantedItemsCompanion changes;
                changes.quantity = left;
                changes.updatedAt = w.now;
                updateById(w.db, item.id, changes);
            }
        }
        lots.write(w.db);
    });
}

} // namespace kelvara::archive

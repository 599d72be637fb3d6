/*
 * Pure functions turn a move or an editor save into the values written: the fields changed, the
 * lot after them, and the stock changes the capacity check counts. Nothing here reads the archive;
 * callers pass the lot as it was opened and as it is now.
 */
#include "ui/lots/lot_writes.h"

#include "ui/shared/quantity_field.h"

namespace kelvara::ui::lots {

QList<archive::Lot> selectedLots(const QList<archive::Lot> &lots, const QSet<QString> &ids)
{
    QList<archive::Lot> selected;
    for (const archive::Lot &lot : lots) {
        if (ids.contains(lot.id))
            selected.append(lot);
    }
    return selected;
}

QList<archive::StockChange> moveChanges(const QList<archive::Lot> &moved, const std::optional<QString> &destination)
{
    QList<archive::StockChange> changes;
    changes.reserve(2 * moved.size());
    for (const archive::Lot &lot : moved) {
        // Minus comes before plus: 5 pieces moved from A to B give {-5, A} and then {+5, B}.
        changes.append({-lot.quantity, lot.locationId, lot.partNum});
        changes.append({lot.quantity, destination, lot.partNum});
    }
    return changes;
}

std::optional<LotFieldChanges> editorChanges(const archive::Lot &opened, const LotEditorInput &input)
{
    LotFieldChanges changes;
    // The typed text is compared with the quantity the lot opened with; text left as it was counts
    // as untouched, however large the quantity.
    if (const QuantityEdit quantity = quantityEdit(opened.quantity, input.quantityText, 0); !quantity.untouched) {
        // A touched but refused quantity refuses the whole save, not only the quantity.
        if (!quantity.typed)
            return std::nullopt;
        changes.quantity = *quantity.typed;
    }
    if (input.condition != opened.condition)
        changes.condition = input.condition;
    // Without the place drop-down, the place is never written.
    if (input.placeShown && input.locationId != opened.locationId)
        changes.locationId = input.locationId;
    // The comparison uses the untrimmed text but the written value is trimmed, so adding only a
    // trailing space yields a change equal to the old notes.
    if (input.notes != opened.notes)
        changes.notes = input.notes.trimmed();
    return changes;
}

archive::Lot editedLot(const archive::Lot &current, const LotFieldChanges &changes)
{
    // A copy of the current lot, so the fields left unchanged keep their present values rather
    // than those at opening.
    archive::Lot lot = current;
    if (changes.quantity)
        lot.quantity = *changes.quantity;
    if (changes.condition)
        lot.condition = *changes.condition;
    if (changes.locationId)
        lot.locationId = *changes.locationId;
    if (changes.notes)
        lot.notes = *changes.notes;
    return lot;
}

QList<archive::StockChange> editChanges(const archive::Lot &current, const archive::Lot &edited)
{
    // Both changes are returned even when only the notes changed; then the minus and the plus
    // cancel out at the same place.
    return {{-current.quantity, current.locationId, current.partNum},
            {edited.quantity, edited.locationId, edited.partNum}};
}

} // namespace kelvara::ui::lots

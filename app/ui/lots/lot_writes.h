#pragma once

#include <optional>

#include <QList>
#include <QSet>
#include <QString>

#include "data/archive/archive_records.h"
#include "data/archive/occupancy.h"

// What moving lots and saving the lot editor write, and what they ask the capacity check, as
// plain values.
namespace kelvara::ui::lots {

// The lots of `lots` whose id is selected, in the order of `lots` (most recently changed first).
QList<archive::Lot> selectedLots(const QList<archive::Lot> &lots, const QSet<QString> &ids);

// The stock changes of moving `moved` to `destination` (none: no place): for each lot in turn,
// minus its quantity at its place, then plus it at the destination. A lot already there gives
// two changes that cancel out.
QList<archive::StockChange> moveChanges(const QList<archive::Lot> &moved, const std::optional<QString> &destination);

// The lot editor's fields as the user left them.
struct LotEditorInput
{
    QString quantityText;
    QString condition;
    // Whether the place drop-down is shown (the place tree is there); without it the place is
    // not the user's to change.
    bool placeShown = true;
    std::optional<QString> locationId;
    QString notes;
};

// Each field the user changed since the editor opened, with its new value; none for a field
// that still shows the lot's value at opening.
struct LotFieldChanges
{
    std::optional<qint64> quantity;
    std::optional<QString> condition;
    std::optional<std::optional<QString>> locationId;
    std::optional<QString> notes;

    bool operator==(const LotFieldChanges &) const = default;
};

// The changes in `input` against `opened`, the lot as the editor opened it; none when the typed
// quantity is refused (not a whole number within 0 … 999999). A quantity text left as it was is
// never refused, whatever the lot holds. Notes are written trimmed.
std::optional<LotFieldChanges> editorChanges(const archive::Lot &opened, const LotEditorInput &input);

// The lot to write: `current` (the lot as the archive holds it now, after an undo or a sync
// meanwhile) with the user's changes over it.
archive::Lot editedLot(const archive::Lot &current, const LotFieldChanges &changes);

// The stock changes of saving: minus the current quantity at the current place, plus the new
// quantity at the new place.
QList<archive::StockChange> editChanges(const archive::Lot &current, const archive::Lot &edited);

} // namespace kelvara::ui::lots

#pragma once

#include <optional>

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include "data/archive/archive_inputs.h"
#include "data/archive/occupancy.h"
#include "read_models.h"
#include "ui/shared/selection.h"

namespace kelvara::l10n {
class AppLocalizations;
}

// What the wanted list page and its dialogs decide, as plain functions of the rows: which rows a
// search shows, what the summary counts, what a tile says, which selected rows still exist and
// what receiving them writes.
namespace kelvara::ui::wanted {

// "New" for "N", "Used" for "U", "Any" for any other code.
QString wantedConditionLabel(const l10n::AppLocalizations &l, const QString &condition);

// The positions of the rows whose search text holds every word of `query`, in list order; all of
// them when the query has no words (empty, or blanks only).
QList<qsizetype> visibleWantedRows(const QList<WantedRow> &rows, const QString &query);

// The visible rows and their pieces to buy (saturating at the 64-bit limit).
struct WantedSummary
{
    qsizetype rows = 0;
    qint64 pieces = 0;

    bool operator==(const WantedSummary &) const = default;
};
WantedSummary summarizeWanted(const QList<WantedRow> &rows, const QList<qsizetype> &visible);

// A tile's colour line: the colour name, " · " and the part number.
QString wantedColorLine(const WantedRow &row);
// The notes as a row shows them: their first line with text (notes of several lines, such as the
// remarks of an imported wanted list, have room for one), trimmed; empty when they have none.
QString wantedNoteLine(const QString &notes);
// A tile's second line: "You already have n" when some pieces are held, and the notes' first line
// when there is one, joined with " · "; empty when there is neither (the tile is then two lines
// high).
QString wantedSecondLine(const l10n::AppLocalizations &l, const QString &languageCode, const WantedRow &row);

// The selection after the rows changed: ids of rows that no longer exist go; emptied so, the
// mode ends.
Selection prunedWantedSelection(const Selection &selection, const QList<WantedRow> &rows);
// The selected rows that still exist, whatever the search shows, in list order.
QList<WantedRow> selectedWantedRows(const QList<WantedRow> &rows, const Selection &selection);

// The row editor's fields as the user left them.
struct WantedEditorInput
{
    QString quantityText;
    QString condition;
    QString notes;
};

// Each field the user changed since the editor opened, with its new value; none for a field
// that still shows the row's value at opening.
struct WantedFieldChanges
{
    std::optional<qint64> quantity;
    std::optional<QString> condition;
    std::optional<QString> notes;

    bool operator==(const WantedFieldChanges &) const = default;
};

// The changes in `input` against `opened`, the row as the editor opened it; none when the typed
// quantity is refused (not a whole number within 1 … 999999). A quantity text left as it was is
// never refused, whatever the row holds. Notes are written trimmed.
std::optional<WantedFieldChanges> wantedEditorChanges(const archive::WantedItem &opened,
                                                      const WantedEditorInput &input);
// The row to write: `current` (the row as the archive holds it now, after a sync or an undo
// meanwhile) with the user's changes over it.
archive::WantedItem editedWantedItem(const archive::WantedItem &current, const WantedFieldChanges &changes);

// The pieces of the rows to receive (saturating) and whether one of them is wanted in any
// condition (the receive dialog then asks which condition they came in).
qint64 wantedPieces(const QList<WantedRow> &rows);
bool hasAnyCondition(const QList<WantedRow> &rows);
// What receiving writes: one receipt per row, its whole quantity, in its own condition, or in
// `anyCondition` ("N" or "U") when it was wanted in any.
QMap<QString, archive::WantedReceipt> wantedReceipts(const QList<WantedRow> &rows, const QString &anyCondition);
// What the capacity check weighs before it: each row's pieces into the place (none: no place).
QList<archive::StockChange> receiveChanges(const QList<WantedRow> &rows, const std::optional<QString> &locationId);

} // namespace kelvara::ui::wanted

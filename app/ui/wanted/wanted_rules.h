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

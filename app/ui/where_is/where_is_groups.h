#pragma once

#include <QList>
#include <QString>

#include "read_models.h"

namespace kelvara::l10n {
class AppLocalizations;
}

// What the where-is search shows for a text, without widgets.
namespace kelvara::ui::where_is {

// The lots of one part that match a search: one result card.
struct PartGroup
{
    QString partNum;
    // The pieces of all its rows, placed or not.
    qint64 pieces = 0;
    // Distinct places among the rows; all lots without a place count as one.
    int places = 0;
    // By colour name (code units, so "#" names and capitals first), then by place path, lots
    // without a place last.
    QList<InventoryRow> rows;
};

// The rows whose search text holds every word of `text`, grouped by part number. A group whose
// number is the whole text (trimmed, any case) comes first, then the most pieces first; groups
// with equal pieces keep the order of their first row. Blank text: no groups. UI thread only
// (it builds the rows' search texts).
QList<PartGroup> groupRows(const QList<InventoryRow> &rows, const QString &text);

// A lot's line under its place: its colour name, and " · Used" for a used lot.
QString lotColorLine(const l10n::AppLocalizations &l, const InventoryRow &row);

} // namespace kelvara::ui::where_is

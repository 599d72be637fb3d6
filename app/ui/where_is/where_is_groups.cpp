/*
 * Turns the inventory rows and a search text into part groups: rows holding every search word are
 * gathered by part number in first-seen order, their pieces added up through
 * archive::addQuantities. Each group's rows are then sorted and its places counted, and the groups
 * are ranked with an exact part-number match first and more pieces next. lotColorLine builds a
 * lot's colour text, adding the used condition.
 */
#include "ui/where_is/where_is_groups.h"

#include <algorithm>
#include <QHash>
#include <QSet>

#include "data/catalog/part_search.h"
#include "l10n/app_localizations.h"

namespace kelvara::ui::where_is {

namespace {

// Rows by colour name, then place path; a lot without a place after every placed one of its
// colour.
bool rowBefore(const InventoryRow &a, const InventoryRow &b)
{
    // Case-sensitive code-unit order, so "Black" sorts before "black".
    const int colors = QString::compare(a.colorName(), b.colorName(), Qt::CaseSensitive);
    if (colors != 0)
        return colors < 0;
    // When only one of the two has a path, the placed one goes first.
    if (a.locationPath.has_value() != b.locationPath.has_value())
        return a.locationPath.has_value();
    return a.locationPath.value_or(QString()) < b.locationPath.value_or(QString());
}

int distinctPlaces(const QList<InventoryRow> &rows)
{
    QSet<QString> places;
    bool unplaced = false;
    for (const InventoryRow &row : rows) {
        if (row.lot.locationId)
            places.insert(*row.lot.locationId);
        else
            unplaced = true;
    }
    // All unplaced lots together count as one place: two rows in place A, one in B and one without
    // a place give 3.
    return int(places.size()) + (unplaced ? 1 : 0);
}

} // namespace

QList<PartGroup> groupRows(const QList<InventoryRow> &rows, const QString &text)
{
    const QStringList words = searchWords(text);
    if (words.isEmpty())
        return {};

    QList<PartGroup> groups;
    // Part number to its index in groups, so groups keep the order of each part's first matching
    // row; the stable sort below keeps that order among ties.
    QHash<QString, qsizetype> groupOf;
    for (const InventoryRow &row : rows) {
        if (!matchesSearch(row.searchText(), words))
            continue;
        auto found = groupOf.constFind(row.lot.partNum);
        if (found == groupOf.cend()) {
            found = groupOf.insert(row.lot.partNum, groups.size());
            groups.append({row.lot.partNum, 0, 0, {}});
        }
        PartGroup &group = groups[*found];
        group.pieces = archive::addQuantities(group.pieces, row.lot.quantity);
        group.rows.append(row);
    }

    for (PartGroup &group : groups) {
        std::stable_sort(group.rows.begin(), group.rows.end(), rowBefore);
        group.places = distinctPlaces(group.rows);
    }
    // As the words are read: a number typed in full width is the plain number.
    const QString whole = catalog::foldSearchText(text).trimmed();
    std::stable_sort(groups.begin(), groups.end(), [&whole](const PartGroup &a, const PartGroup &b) {
        // whole is the folded text, trimmed, so " 3001 " makes part "3001" an exact match.
        const bool aExact = a.partNum.toLower() == whole;
        const bool bExact = b.partNum.toLower() == whole;
        if (aExact != bExact)
            return aExact;
        // Among groups equal in exactness, more pieces come first.
        return a.pieces > b.pieces;
    });
    return groups;
}

QString lotColorLine(const l10n::AppLocalizations &l, const InventoryRow &row)
{
    if (row.lot.condition == archive::condition::used)
        return row.colorName() + QStringLiteral(" · ") + l.conditionUsed();
    return row.colorName();
}

} // namespace kelvara::ui::where_is

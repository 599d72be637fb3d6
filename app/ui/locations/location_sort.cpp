/*
 * Orders sibling places by a chosen key. Each sibling first becomes a SortEntry holding its
 * lowered name and the one figure the key needs. A stable sort then compares the entries, negating
 * the key comparison when descending and breaking ties by ascending natural name order. The sorted
 * places are written back into the caller's list. The file also works out the next order when a
 * column is chosen, and the label of each key.
 */
#include "ui/locations/location_sort.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "l10n/app_localizations.h"
#include "ui/locations/location_filters.h"
#include "ui/locations/natural_order.h"

namespace kelvara::ui::locations {

namespace {

// What one sibling is sorted by, worked out once rather than at every comparison.
struct SortEntry
{
    const archive::Location *place = nullptr;
    QString lowerName;
    qint64 whole = 0;
    // Only the field the key reads is filled; fill keeps −1 unless the key is fill.
    double fill = -1;
};

double fillOf(const archive::OccupancyModel *occupancy, const QString &placeId)
{
    if (!occupancy)
        return -1;
    const std::optional<archive::Occupancy> estimate = occupancy->of(placeId);
    if (!estimate)
        return -1;
    // Worked example: volume 10 with fill factor 0.8 gives a capacity of 8, and used 6 then gives
    // a fill of 0.75. A capacity of zero or below yields −1 instead of a division.
    const double capacity = estimate->volume * estimate->fillFactor;
    const double fill = capacity > 0 ? estimate->used / capacity : -1;
    // A damaged figure must not break the ordering the sort relies on.
    return std::isnan(fill) ? -1 : fill;
}

// A three-way comparison built only on operator<. A NaN would compare equal to every value, which
// is why fillOf turns NaN into −1.
template<class T>
int compareValues(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

SortOrder SortOrder::chosen(std::optional<SortKey> newKey) const
{
    // A nullopt key never takes this branch, so choosing archive order twice keeps no key and
    // ascending order.
    if (newKey && newKey == key)
        return {key, !descending};
    const bool mostFirst = newKey && (*newKey == SortKey::pieces || *newKey == SortKey::lots || *newKey == SortKey::fill);
    return {newKey, mostFirst};
}

QString sortLabel(const l10n::AppLocalizations &l, SortKey key)
{
    switch (key) {
    case SortKey::name:
        return l.name();
    case SortKey::kind:
        return l.locationKind();
    case SortKey::pieces:
        return l.locationsColPieces();
    case SortKey::lots:
        return l.locationsColLots();
    case SortKey::fill:
        return l.locationsColFill();
    }
    return {};
}

archive::LocationTotal totalOf(const LocationTotals &totals, const QString &placeId)
{
    return totals.value(placeId);
}

void sortSiblings(QList<const archive::Location *> &siblings, const SortOrder &order, const LocationTotals &subtreeTotals,
                  const archive::OccupancyModel *occupancy)
{
    // With no key, or with fewer than two siblings, the list keeps the caller's order.
    if (!order.key || siblings.size() < 2)
        return;
    const SortKey key = *order.key;
    std::vector<SortEntry> entries;
    entries.reserve(std::size_t(siblings.size()));
    for (const archive::Location *place : siblings) {
        // The lowered name is stored for every key, since ties always fall back to the name.
        SortEntry entry{place, place->name.toLower()};
        switch (key) {
        case SortKey::name:
            break;
        case SortKey::kind:
            entry.whole = displayPosition(place->kind);
            break;
        case SortKey::pieces:
            entry.whole = totalOf(subtreeTotals, place->id).pieces;
            break;
        case SortKey::lots:
            entry.whole = totalOf(subtreeTotals, place->id).lots;
            break;
        case SortKey::fill:
            entry.fill = fillOf(occupancy, place->id);
            break;
        }
        entries.push_back(std::move(entry));
    }
    const bool descending = order.descending;
    std::stable_sort(entries.begin(), entries.end(), [key, descending](const SortEntry &a, const SortEntry &b) {
        int result = 0;
        if (key == SortKey::fill)
            result = compareValues(a.fill, b.fill);
        else if (key != SortKey::name)
            result = compareValues(a.whole, b.whole);
        else
            result = compareNaturalLowered(a.lowerName, b.lowerName);
        // Only the key comparison is negated. The name tie-break below stays ascending, so with a
        // descending pieces sort two places holding 5 pieces each still list A2 before A10.
        if (descending)
            result = -result;
        if (result == 0)
            result = compareNaturalLowered(a.lowerName, b.lowerName);
        return result < 0;
    });
    // entries holds exactly one item per sibling in sorted order, so the indexes match one to one.
    for (qsizetype i = 0; i < siblings.size(); ++i)
        siblings[i] = entries[std::size_t(i)].place;
}

} // namespace kelvara::ui::locations

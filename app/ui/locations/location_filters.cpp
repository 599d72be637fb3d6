/*
 * Holds the rules that narrow the place list: a kind's position in display order, the normalized
 * search text, toggling of the chips, and the test each place must pass. LocationFilters keeps the
 * search and chip state. passes reads that state together with the place's subtree total and
 * occupancy estimate, and it relies on the query being normalized already.
 */
#include "ui/locations/location_filters.h"

#include <algorithm>

#include "ui/occupancy/occupancy_display.h"
#include "ui/shared/location_kinds.h"

namespace kelvara::ui::locations {

int displayPosition(archive::LocationKind kind)
{
    // A kind missing from locationKindOrder gets the order's length and sorts after every listed
    // kind.
    return int(std::find(locationKindOrder.begin(), locationKindOrder.end(), kind) - locationKindOrder.begin());
}

QString LocationFilters::normalizedQuery(const QString &searchText)
{
    return searchText.trimmed().toLower();
}

void LocationFilters::setState(StateFilter filter, bool on)
{
    if (!on) {
        states.remove(filter);
        return;
    }
    states.insert(filter);
    if (filter == StateFilter::empty)
        states.remove(StateFilter::nearlyFull);
    else if (filter == StateFilter::nearlyFull)
        states.remove(StateFilter::empty);
}

void LocationFilters::setKind(archive::LocationKind kind, bool on)
{
    if (on)
        kinds.insert(kind);
    else
        kinds.remove(kind);
}

bool matchesQuery(const archive::Location &place, const QString &query)
{
    // Only the place's name and code are lowered, so the query must already be in lower case
    // (normalizedQuery).
    return place.name.toLower().contains(query) || place.code.toLower().contains(query);
}

bool passes(const archive::Location &place, const archive::LocationTotal &subtreeTotal,
            const std::optional<archive::Occupancy> &occupancy, const LocationFilters &filters)
{
    // Separate filters combine as all-of, while the kind chips combine as any-of: a place passes
    // when its kind is one of those chosen.
    if (!filters.query.isEmpty() && !matchesQuery(place, filters.query))
        return false;
    if (!filters.kinds.isEmpty() && !filters.kinds.contains(place.kind))
        return false;
    // "Empty" looks at the subtree total, so a place whose own shelf is bare but whose children
    // hold lots is not empty.
    if (filters.states.contains(StateFilter::empty) && subtreeTotal.lots > 0)
        return false;
    if (filters.states.contains(StateFilter::nearlyFull) && !occupancy::isNearlyFull(occupancy))
        return false;
    // A place without grid rows fails the grid chip.
    if (filters.states.contains(StateFilter::grid) && !place.gridRows)
        return false;
    return true;
}

} // namespace kelvara::ui::locations

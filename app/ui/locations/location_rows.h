#pragma once

#include <optional>

#include <QList>
#include <QSet>
#include <QString>

#include "data/archive/archive_records.h"
#include "data/archive/location_tree.h"
#include "data/archive/occupancy.h"
#include "ui/locations/location_filters.h"
#include "ui/locations/location_sort.h"

// The place tree as the flat list of rows the places page shows: subtree totals, the search
// and the chips with the ancestors of every match forced open, the tree lines in front of each
// row, runs of alike sibling leaves folded into one series row, and siblings in the chosen
// order. Plain values in, plain values out: safe to build off the UI thread as long as nothing
// else reads the same OccupancyModel meanwhile (it fills a cache as it answers).
namespace kelvara::ui::locations {

// One segment of the tree lines in front of a row, one per level below the top.
enum class Guide {
    blank, // the ancestor at this level was the last of its siblings: nothing
    pipe,  // the ancestor at this level has later siblings: a line through the row
    tee,   // the row has later siblings: a line through the row and a branch to it
    elbow, // the row is the last of its siblings: a line down to the middle and a branch
};

// Runs of at least this many alike sibling leaves fold into one series row.
inline constexpr int minSeriesLength = 6;

struct LocationRow
{
    enum class Type { place, series };

    Type type = Type::place;
    // Empty for a top-level row; else one per level, the row's own segment last.
    QList<Guide> guides;
    // A place row's place; a series row's first member.
    archive::Location location;
    // Place rows: the place has children in the listed tree (while filtering: shown ones).
    bool hasChildren = false;
    // Its children, or the series' members, follow it. Never true without children.
    bool expanded = false;
    // Series rows: the key that stands for the series in the open set, and its members in
    // listed order.
    QString key;
    QList<archive::Location> members;

    bool isSeries() const { return type == Type::series; }
};

// "s:" and the id of the run's first place.
QString seriesKey(const archive::Location &first);

// Lots and pieces of each place together with every place below it. Places that cannot be
// reached from the top level get no entry.
LocationTotals subtreeTotals(const archive::LocationTree &tree, const LocationTotals &ownTotals);

// A place can start a series: no grid and no children.
bool seriesable(const archive::LocationTree &tree, const archive::Location &place);
// `other` joins a series started by `first`: seriesable, the same kind and the same inside
// dimensions (unset equals unset).
bool sameSeries(const archive::LocationTree &tree, const archive::Location &first, const archive::Location &other);

// A stretch of one sibling list: one place, or a series of minSeriesLength or more.
struct SiblingGroup
{
    qsizetype first = 0;
    qsizetype count = 1;

    bool isSeries() const { return count >= minSeriesLength; }
    bool operator==(const SiblingGroup &) const = default;
};
// Every member of a run is compared with its first place, not with its neighbour.
QList<SiblingGroup> groupSeries(const archive::LocationTree &tree, const QList<const archive::Location *> &siblings);

// The visible rows. `open` holds the ids and series keys the user opened (openLocations);
// `subtreeTotals` comes from subtreeTotals; `occupancy` is null while the estimate is not
// available (no place then has one). Without filters and without a sort key, alike leaves fold
// into series. While filtering, the matches are listed with all their ancestors, which are open
// whatever the open set says; with the search text alone the places below each match are
// listed too, as far as the open set opens them.
QList<LocationRow> locationRows(const archive::LocationTree &tree, const QSet<QString> &open,
                                const LocationTotals &subtreeTotals, const archive::OccupancyModel *occupancy,
                                const LocationFilters &filters, const SortOrder &sort);

} // namespace kelvara::ui::locations

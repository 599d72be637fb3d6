#pragma once

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QHash>
#include <QList>
#include <QString>

#include "data/archive/archive_records.h"
#include "data/archive/occupancy.h"

namespace kelvara::archive {

// Catalogue category id of a part, or none when the catalogue does not know the part.
using PartCategoryLookup = std::function<std::optional<int>(const QString &partNum)>;

// Why a place is suggested; the order is the rank of the suggestion, best first.
enum class PlacementReason {
    samePartColor, // holds or will receive this part in this colour
    samePart,      // holds this part in another colour
    sameCategory,  // holds a part of the same category
    nextTo,        // a sibling holds this part or this category
    empty,         // nothing lies or is planned directly in it
    mixed,         // holds or will receive other pieces
};

struct PlacementOption
{
    std::optional<Occupancy> after; // with this lot and everything planned before; none without a volume
    QString locationId;
    PlacementReason reason = PlacementReason::mixed;
};

// The plan for one unplaced lot: at most five options, best first.
struct Placement
{
    Lot lot;
    QList<PlacementOption> options; // empty when nothing fits or the user leaves the lot unplaced
    bool pinned = false;            // the user chose the place

    std::optional<PlacementOption> best() const;
};

// The user's choice per lot id: a place, or none to leave the lot without a place.
using PlacementPins = QHash<QString, std::optional<QString>>;

// Suggests places for the lots without one, using where the same part, colour and category
// already lie and the fill estimate. Volume planned for one lot is no longer free for the next.
// Ties are broken by the order of the places in the tree, and among lots by their order in the
// given list, so the same input always gives the same plan.
class PlacementPlanner
{
public:
    PlacementPlanner(PartCategoryLookup categoryOf, const QList<Lot> &lots, OccupancyModel occupancy);
    // The same with the category of every lot's part beside it (`categories[i]` for `lots[i]`),
    // as the inventory rows hold them: nothing is looked up per lot.
    PlacementPlanner(const QList<std::optional<int>> &categories, const QList<Lot> &lots, OccupancyModel occupancy);

    QList<Lot> unplaced() const { return m_unplaced; }
    // False when no place that could take lots has a known inside volume.
    bool hasMeasuredCandidates() const { return m_hasMeasuredCandidates; }
    // One placement per unplaced lot, in the order of `unplaced`. Each call starts afresh.
    QList<Placement> plan(const PlacementPins &pins = {}) const;

    const OccupancyModel &occupancy() const { return m_occupancy; }

private:
    // A place by its position in the tree; positions stand in for ids while planning.
    struct Place
    {
        int parent = -1;                    // -1: none in the tree
        LocationTree::IndexChain chain;     // itself and its ancestors, each once
        std::optional<Occupancy> occupancy; // as stored today
    };

    // Pieces lying directly at places, per counter: each part, part in a colour and category of
    // an unplaced lot has a counter of its own, numbered when the planner is built.
    struct Counters
    {
        QHash<quint64, qint64> pieces; // counter and place -> pieces
        QList<QList<int>> holders;     // by counter: the places with an entry
        std::vector<bool> inUse;       // by place
    };

    // What the planner knows of one lot, looked up once.
    struct LotInfo
    {
        int partCounter = -1;
        int colorCounter = -1;
        int categoryCounter = -1; // -1: category unknown
        qint64 quantity = 0;
        double volume = 0;
    };

    struct PartInfo
    {
        int counter = -1;
        int categoryCounter = -1;
        double pieceVolume = 0; // 0 when unknown
    };

    class Run;

    // Numbers the counters of an unplaced lot's part, colour and category.
    LotInfo intern(const Lot &lot, std::optional<int> category);
    // The counters a stored lot adds to: those of the unplaced lots' parts, colours and
    // categories it shares, -1 for the others.
    LotInfo storedInfo(const Lot &lot, std::optional<int> category) const;
    QString placeId(int place) const;
    void remember(Counters &counters, const LotInfo &lot, int place) const;

    OccupancyModel m_occupancy;
    QList<Lot> m_unplaced;
    std::vector<LotInfo> m_unplacedInfo;
    std::vector<Place> m_places;
    std::vector<int> m_candidates; // place positions, depth first
    bool m_hasMeasuredCandidates = false;

    std::unordered_map<QString, PartInfo, TextHash> m_parts;
    QHash<quint64, int> m_colorCounters; // part counter and colour id -> counter
    QHash<int, int> m_categoryCounters;  // category id -> counter
    int m_counterCount = 0;
    int m_readCounters = 0; // the counters of the unplaced lots' parts, colours and categories
    Counters m_stored; // the counters of the stored lots, copied by every run
};

} // namespace kelvara::archive

/*
 * Plans places for the lots that have none. The constructor turns the tree into per-place records
 * (parent, ancestor chain, today's occupancy) and picks the candidate places. It numbers a counter
 * for every part, part-colour pair and category of the unplaced lots, then counts the stored lots
 * into those counters. plan() copies the counters into a Run, applies the user's pins first, then
 * places the remaining lots part by part, bulkiest part first. Each chosen place is charged with
 * the lot's volume and counted as holding its part, so later lots see it.
 */
#include "data/archive/placement_planner.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace kelvara::archive {

namespace {

// The number of options kept per lot; optionsFor() sorts only this many.
constexpr qsizetype maxOptions = 5;

// Places of any other kind are never offered as candidates.
bool holdsLots(LocationKind kind)
{
    return kind == LocationKind::drawer || kind == LocationKind::compartment || kind == LocationKind::box
        || kind == LocationKind::bag;
}

// Packs two ids into one hash key, the first in the upper 32 bits. The low id goes through quint32
// so a negative value cannot sign-extend over the high half; pairKey(3, 7) is 3 << 32 | 7 =
// 12884901895.
quint64 pairKey(int high, int low)
{
    return (quint64(quint32(high)) << 32) | quint32(low);
}

// The category of every lot's part, each part looked up once.
QList<std::optional<int>> categoriesOf(const PartCategoryLookup &categoryOf, const QList<Lot> &lots)
{
    // Kept in step with `lots`, so categories[i] belongs to lots[i], as the second constructor
    // asserts.
    QList<std::optional<int>> categories;
    categories.reserve(lots.size());
    // A part seen before reuses its first answer, so a part spread over many lots is looked up
    // once; an empty categoryOf gives none for every lot.
    std::unordered_map<QString, std::optional<int>, TextHash> known;
    for (const Lot &lot : lots) {
        auto it = known.find(lot.partNum);
        if (it == known.end())
            it = known.emplace(lot.partNum, categoryOf ? categoryOf(lot.partNum) : std::nullopt).first;
        categories.append(it->second);
    }
    return categories;
}

} // namespace

std::optional<PlacementOption> Placement::best() const
{
    // The options are already ranked, so the first is the best; none when no candidate was kept or
    // a pin left the lot without a place.
    if (options.isEmpty())
        return std::nullopt;
    return options.first();
}

// The working state of one planning run: the stored counters plus what the run has planned.
class PlacementPlanner::Run
{
public:
    struct Options
    {
        QList<PlacementOption> options;
        // The tree position of the top-ranked option, -1 when no candidate was kept; plan()
        // charges the lot's volume there.
        int bestPlace = -1;
    };

    // Copies the stored counters so planned lots can be counted into them without changing the
    // planner, which keeps plan() const and lets each call start afresh. The per-place arrays
    // start at zero, one slot per tree position.
    explicit Run(const PlacementPlanner &planner)
        : m_planner(planner)
        , m_counters(planner.m_stored)
        , m_planned(planner.m_places.size(), 0.0)
        , m_colorAt(planner.m_places.size(), 0)
        , m_partAt(planner.m_places.size(), 0)
        , m_categoryAt(planner.m_places.size(), 0)
        , m_siblingHolds(planner.m_places.size(), false)
    {
    }

    // Spreads the counters of one lot's part, colour and category over the places, so that
    // every place's reason is a few array reads instead of hash look-ups per candidate.
    void look(const LotInfo &lot)
    {
        // Clears only the slots the previous lot set, not every place, so each look() costs in
        // proportion to the holders rather than to the tree.
        for (int place : std::as_const(m_touched)) {
            m_colorAt[place] = m_partAt[place] = m_categoryAt[place] = 0;
            if (const int parent = m_planner.m_places[place].parent; parent >= 0)
                m_siblingHolds[parent] = false;
        }
        m_touched.clear();
        // Unplaced lots always have part and colour counters from intern(); the category counter
        // is -1 when the category is unknown, and holders must not be indexed with it.
        m_hasCategory = lot.categoryCounter >= 0;
        // Copies each holder's piece count into the per-place array; with marksSiblings, a holder
        // with pieces flags its parent so that its siblings read as nextTo.
        const auto spread = [&](int counter, std::vector<qint64> &into, bool marksSiblings) {
            for (int place : m_counters.holders[counter]) {
                const qint64 pieces = m_counters.pieces.value(pairKey(counter, place));
                into[place] = pieces;
                m_touched.append(place);
                const int parent = m_planner.m_places[place].parent;
                if (marksSiblings && pieces > 0 && parent >= 0)
                    m_siblingHolds[parent] = true;
            }
        };
        // The colour counter marks no siblings: a place that holds the colour also holds the part,
        // whose counter marks them.
        spread(lot.colorCounter, m_colorAt, false);
        spread(lot.partCounter, m_partAt, true);
        if (m_hasCategory)
            spread(lot.categoryCounter, m_categoryAt, true);
    }

    // The reason of a place for the lot last passed to look().
    PlacementReason reasonFor(int place) const
    {
        // Checks run in the enum's rank order, so a place gets its strongest reason; a count of 0
        // or less does not qualify.
        if (m_colorAt[place] > 0)
            return PlacementReason::samePartColor;
        if (m_partAt[place] > 0)
            return PlacementReason::samePart;
        if (m_hasCategory && m_categoryAt[place] > 0)
            return PlacementReason::sameCategory;
        // The place itself holds neither the part nor the category here, so any holder is a sibling.
        if (const int parent = m_planner.m_places[place].parent; parent >= 0 && m_siblingHolds[parent])
            return PlacementReason::nextTo;
        // inUse covers anything stored or planned directly at the place, of any part.
        return m_counters.inUse[place] ? PlacementReason::mixed : PlacementReason::empty;
    }

    // The piece count behind the reason, used to prefer the place that already holds the most;
    // reasons without a counter score 0.
    qint64 affinity(PlacementReason reason, int place) const
    {
        switch (reason) {
        case PlacementReason::samePartColor:
            return m_colorAt[place];
        case PlacementReason::samePart:
            return m_partAt[place];
        case PlacementReason::sameCategory:
            return m_categoryAt[place];
        default:
            return 0;
        }
    }

    // Today's occupancy plus everything this run has planned at or below the place plus the
    // candidate volume; none when the place has no known inside volume.
    std::optional<Occupancy> occupancyWith(int place, double volume) const
    {
        std::optional<Occupancy> occupancy = m_planner.m_places[place].occupancy;
        if (occupancy)
            occupancy->used += m_planned[place] + volume;
        return occupancy;
    }

    // Whether the volume fits in the place and in every ancestor of known volume.
    bool fits(int place, double volume) const
    {
        // The chain holds the place and its ancestors, so a lot that fits a compartment but would
        // overfill the drawer around it is rejected. Places of unknown volume or zero capacity
        // never block.
        for (int ancestor : m_planner.m_places[place].chain) {
            const std::optional<Occupancy> occupancy = occupancyWith(ancestor, volume);
            if (occupancy && occupancy->volume * occupancy->fillFactor > 0 && occupancy->fraction() > 1)
                return false;
        }
        return true;
    }

    // `remaining`: the volume of this lot and of the rest of its part's lots still to plan.
    Options optionsFor(const LotInfo &lot, double remaining)
    {
        struct Ranked
        {
            // The position in m_candidates, the final tie-break that keeps the plan repeatable.
            int order;
            int place;
            PlacementReason reason;
            std::optional<Occupancy> after;
            qint64 affinity;
            bool roomForRest;
            double freeRoom;
        };
        look(lot);
        const double volume = lot.volume;
        std::vector<Ranked> kept;
        const std::vector<int> &candidates = m_planner.m_candidates;
        for (int order = 0; order < int(candidates.size()); ++order) {
            const int place = candidates[order];
            const PlacementReason reason = reasonFor(place);
            std::optional<Occupancy> after = occupancyWith(place, volume);
            // Measured places must fit up the whole chain; unmeasured places are kept only when
            // they already hold the part, because no fill check can be made there.
            if (after ? !fits(place, volume)
                      : reason != PlacementReason::samePartColor && reason != PlacementReason::samePart)
                continue;
            // The capacity left after this lot: inside volume times fill factor, minus used.
            // Unmeasured places get infinity, so they sort as the loosest fit.
            const double freeRoom = after ? after->volume * after->fillFactor - after->used
                                          : std::numeric_limits<double>::infinity();
            // Whether the room before this lot takes the rest of the part. Example: remaining 500
            // (this lot 200, later lots 300) and freeRoom 350 after it; 500 <= 350 + 200, so true.
            const bool roomForRest = after && remaining <= freeRoom + volume;
            kept.push_back({order, place, reason, std::move(after), affinity(reason, place), roomForRest, freeRoom});
        }

        // Ranks by reason, then measured over unmeasured, then more pieces already held, then room
        // for the rest of the part, then tightest fit, then candidate order.
        const auto better = [](const Ranked &a, const Ranked &b) {
            if (a.reason != b.reason)
                return a.reason < b.reason;
            if (a.after.has_value() != b.after.has_value())
                return a.after.has_value();
            if (a.affinity != b.affinity)
                return a.affinity > b.affinity;
            if (a.roomForRest != b.roomForRest)
                return a.roomForRest;
            if (a.freeRoom != b.freeRoom)
                return a.freeRoom < b.freeRoom; // the tightest fit first
            return a.order < b.order;
        };
        // Only the first maxOptions are sorted; when fewer candidates are kept, all of them are.
        const auto top = kept.begin() + std::min<qsizetype>(maxOptions, qsizetype(kept.size()));
        std::partial_sort(kept.begin(), top, kept.end(), better);

        Options result;
        for (auto it = kept.begin(); it != top; ++it)
            result.options.append({it->after, m_planner.placeId(it->place), it->reason});
        // After the partial sort the front is the best kept place, even when more than five were
        // kept.
        if (!kept.empty())
            result.bestPlace = kept.front().place;
        return result;
    }

    // Charges the place and every ancestor, so later occupancyWith() calls on a parent see the
    // volume planned below it.
    void occupy(int place, double volume)
    {
        for (int ancestor : m_planner.m_places[place].chain)
            m_planned[ancestor] += volume;
    }

    // Counts the lot into the run's own counters, so the next lot of the same part and colour
    // reads this place as samePartColor.
    void remember(const LotInfo &lot, int place) { m_planner.remember(m_counters, lot, place); }

private:
    const PlacementPlanner &m_planner;
    Counters m_counters;
    std::vector<double> m_planned; // by place, including what is planned below it

    // Per lot, see look().
    bool m_hasCategory = false;
    std::vector<qint64> m_colorAt;
    std::vector<qint64> m_partAt;
    std::vector<qint64> m_categoryAt;
    std::vector<bool> m_siblingHolds; // by parent place
    // The places set by the last look(); a place may appear twice, which only resets it twice.
    QList<int> m_touched;
};

// Looks up each part's category once, then builds as the other constructor does.
PlacementPlanner::PlacementPlanner(PartCategoryLookup categoryOf, const QList<Lot> &lots, OccupancyModel occupancy)
    : PlacementPlanner(categoriesOf(categoryOf, lots), lots, std::move(occupancy))
{
}

PlacementPlanner::PlacementPlanner(const QList<std::optional<int>> &categories, const QList<Lot> &lots,
                                   OccupancyModel occupancy)
    : m_occupancy(std::move(occupancy))
{
    Q_ASSERT(categories.size() == lots.size());
    const LocationTree &tree = m_occupancy.tree();
    const QList<Location> &places = tree.places();
    // One Place per tree position, so ids become indices into the run's arrays.
    m_places.resize(std::size_t(places.size()));
    for (qsizetype i = 0; i < places.size(); ++i) {
        Place &place = m_places[i];
        place.parent = int(tree.parentIndexOf(i));
        place.chain = tree.chainIndicesOf(i);
        place.occupancy = m_occupancy.of(places[i].id);
    }

    // A container split into measured parts is not a candidate itself; its parts are.
    for (const TreeEntry &entry : tree.flatten()) {
        if (!holdsLots(entry.location.kind))
            continue;
        const QList<Location> &children = tree.childrenOf(entry.location.id);
        if (std::any_of(children.cbegin(), children.cend(),
                        [&](const Location &child) { return m_occupancy.volumeOf(child.id).has_value(); }))
            continue;
        // Candidates follow flatten()'s order, which becomes the last tie-break in optionsFor().
        const int place = int(tree.indexOf(entry.location.id));
        m_candidates.push_back(place);
        m_hasMeasuredCandidates = m_hasMeasuredCandidates || m_places[place].occupancy.has_value();
    }

    // The unplaced lots first: only their part, colour and category counters are ever read, so
    // the stored lots count only into those (counters below m_readCounters).
    for (qsizetype i = 0; i < lots.size(); ++i) {
        const Lot &lot = lots[i];
        if (lot.locationId)
            continue;
        m_unplaced.append(lot);
        m_unplacedInfo.push_back(intern(lot, categories.value(i)));
    }
    // Every counter numbered so far belongs to an unplaced lot; stored lots number none, and
    // remember() drops any counter at or above this bound.
    m_readCounters = m_counterCount;
    m_stored.holders.resize(m_readCounters);
    // inUse is set for every stored lot in the tree, whatever its part, so a place holding only
    // unrelated pieces reads as mixed rather than empty.
    m_stored.inUse.assign(m_places.size(), false);
    for (qsizetype i = 0; i < lots.size(); ++i) {
        const Lot &lot = lots[i];
        if (!lot.locationId)
            continue;
        // Counters of places outside the tree could never be read: no candidate or sibling is there.
        if (const qsizetype place = tree.indexOf(*lot.locationId); place >= 0)
            remember(m_stored, storedInfo(lot, categories.value(i)), int(place));
    }
}

QString PlacementPlanner::placeId(int place) const
{
    return m_occupancy.tree().places()[place].id;
}

PlacementPlanner::LotInfo PlacementPlanner::intern(const Lot &lot, std::optional<int> category)
{
    // Counters are numbered in order of first use. Example: the first lot of a part in category 5
    // and colour 11 gets part counter 0, category counter 1 and colour counter 2; a second lot of
    // that part in colour 4 adds only colour counter 3.
    auto part = m_parts.find(lot.partNum);
    if (part == m_parts.end()) {
        PartInfo info;
        info.counter = m_counterCount++;
        // An unknown piece size counts as 0, so the lot adds no volume to any place.
        info.pieceVolume = m_occupancy.partVolume(lot.partNum).value_or(0.0);
        if (category) {
            // Parts of one category share one category counter.
            info.categoryCounter = m_categoryCounters.value(*category, -1);
            if (info.categoryCounter < 0) {
                info.categoryCounter = m_counterCount++;
                m_categoryCounters.insert(*category, info.categoryCounter);
            }
        }
        part = m_parts.emplace(lot.partNum, info).first;
    }
    const PartInfo &known = part->second;
    const quint64 colorKey = pairKey(known.counter, lot.colorId);
    int colorCounter = m_colorCounters.value(colorKey, -1);
    if (colorCounter < 0) {
        colorCounter = m_counterCount++;
        m_colorCounters.insert(colorKey, colorCounter);
    }
    return {known.counter, colorCounter, known.categoryCounter, lot.quantity, known.pieceVolume * lot.quantity};
}

PlacementPlanner::LotInfo PlacementPlanner::storedInfo(const Lot &lot, std::optional<int> category) const
{
    // Thousands of stored lots, most of other parts: those count only into a category of an
    // unplaced lot, and nothing is numbered or looked up for them beyond that.
    LotInfo info;
    info.quantity = lot.quantity;
    // A colour of an unplaced part that no unplaced lot has stays -1; a part no unplaced lot has
    // gets only the category counter, if that category is shared.
    if (const auto part = m_parts.find(lot.partNum); part != m_parts.end()) {
        info.partCounter = part->second.counter;
        info.colorCounter = m_colorCounters.value(pairKey(part->second.counter, lot.colorId), -1);
        info.categoryCounter = part->second.categoryCounter;
    } else if (category) {
        info.categoryCounter = m_categoryCounters.value(*category, -1);
    }
    return info;
}

void PlacementPlanner::remember(Counters &counters, const LotInfo &lot, int place) const
{
    // The place is marked in use even when none of the lot's counters is read.
    counters.inUse[place] = true;
    const auto add = [&](int counter) {
        // -1 means no counter; counters at or above m_readCounters have no holders slot.
        if (counter < 0 || counter >= m_readCounters)
            return;
        const quint64 key = pairKey(counter, place);
        const auto it = counters.pieces.find(key);
        // The first entry for a counter and place also lists the place as a holder, so holders
        // never repeats a place for a counter.
        if (it == counters.pieces.end()) {
            counters.pieces.insert(key, lot.quantity);
            counters.holders[counter].append(place);
        } else {
            *it = addQuantities(*it, lot.quantity);
        }
    };
    add(lot.partCounter);
    add(lot.colorCounter);
    add(lot.categoryCounter);
}

QList<Placement> PlacementPlanner::plan(const PlacementPins &pins) const
{
    QList<Placement> placements;
    placements.reserve(m_unplaced.size());
    // Every unplaced lot gets an entry in order, even when it ends with no option.
    for (const Lot &lot : m_unplaced)
        placements.append({lot, {}, false});
    if (placements.isEmpty())
        return placements;
    const std::vector<LotInfo> &infos = m_unplacedInfo;
    const LocationTree &tree = m_occupancy.tree();

    Run run(*this);
    // The user's choices go first, fitting or not, and take their room from everything else.
    for (qsizetype i = 0; i < placements.size(); ++i) {
        const auto pin = pins.constFind(m_unplaced[i].id);
        if (pin == pins.cend())
            continue;
        placements[i].pinned = true;
        // A pin to no place, or to a place the tree does not know, leaves the lot pinned with no
        // options and takes no room.
        const int place = pin->has_value() ? int(tree.indexOf(**pin)) : -1;
        if (place < 0)
            continue;
        run.look(infos[i]);
        const PlacementReason reason = run.reasonFor(place);
        // The pinned place is the only option, with its reason worked out as for a suggestion and
        // its occupancy shown even when overfilled.
        placements[i].options = {{run.occupancyWith(place, infos[i].volume), placeId(place), reason}};
        run.occupy(place, infos[i].volume);
        run.remember(infos[i], place);
    }

    // The other lots by part, the bulkiest part first; ties keep the order of first appearance.
    struct Group
    {
        double volume = 0;
        QList<qsizetype> lots;
    };
    std::vector<Group> groups;
    QHash<int, qsizetype> groupOfPart;
    for (qsizetype i = 0; i < placements.size(); ++i) {
        if (placements[i].pinned)
            continue;
        // The part counter is shared by all lots of a part, so each part forms exactly one group.
        qsizetype index = groupOfPart.value(infos[i].partCounter, -1);
        if (index < 0) {
            index = qsizetype(groups.size());
            groupOfPart.insert(infos[i].partCounter, index);
            groups.emplace_back();
        }
        Group &group = groups[index];
        group.volume += infos[i].volume;
        group.lots.append(i);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const Group &a, const Group &b) { return a.volume > b.volume; });

    for (Group &group : groups) {
        // Within a part the largest lot chooses first, and remaining shrinks after each lot, so
        // roomForRest weighs the lot being placed plus those still after it.
        std::stable_sort(group.lots.begin(), group.lots.end(),
                         [&](qsizetype a, qsizetype b) { return infos[a].volume > infos[b].volume; });
        double remaining = group.volume;
        for (qsizetype i : std::as_const(group.lots)) {
            const LotInfo &lot = infos[i];
            Run::Options options = run.optionsFor(lot, remaining);
            placements[i].options = std::move(options.options);
            // A lot with no kept candidate takes no room and keeps empty options, but its volume
            // still leaves remaining.
            if (options.bestPlace >= 0) {
                run.occupy(options.bestPlace, lot.volume);
                run.remember(lot, options.bestPlace);
            }
            remaining -= lot.volume;
        }
    }
    return placements;
}

} // namespace kelvara::archive

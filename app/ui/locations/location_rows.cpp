/*
 * Turns the place tree into the flat rows the list draws, and sums totals over subtrees. Adjacency
 * is built once and stores every place's children as a slice of one array. preorder walks that
 * structure depth first with an explicit stack and visits each reachable place only once, even
 * when parent links form a loop. RowBuilder first marks what a filter shows. It then recurses from
 * the top level, and for each sibling list it sorts the siblings, folds runs of alike leaf
 * siblings into series rows when neither filtering nor sorting, and descends only into open or
 * forced-open places, building tree guides as it goes. subtreeTotals adds totals bottom-up over
 * the same pre-order.
 */
#include "ui/locations/location_rows.h"

#include <utility>
#include <vector>

namespace kelvara::ui::locations {

namespace {

// The tree's children by position, as compact arrays: the row build walks them many times.
class Adjacency
{
public:
    // A counting sort by parent. Each parent's child count is stored one slot later in m_start,
    // and a running sum turns those counts into start offsets; each child then goes into its
    // parent's next free slot. For parents [-1, 0, 0, 1], the counts are [0,2,1,0,0] and the
    // offsets [0,2,3,3,3], so place 0 has children [1,2] and place 1 has child [3].
    explicit Adjacency(const archive::LocationTree &tree)
    {
        const qsizetype n = tree.places().size();
        m_start.assign(std::size_t(n) + 1, 0);
        for (qsizetype i = 0; i < n; ++i) {
            const qsizetype parent = tree.parentIndexOf(i);
            if (parent >= 0)
                ++m_start[std::size_t(parent) + 1];
            else
                m_topLevel.append(i);
        }
        for (std::size_t i = 1; i < m_start.size(); ++i)
            m_start[i] += m_start[i - 1];
        // Every place with a parent fills exactly one slot, so the array holds all places but the
        // top-level ones.
        m_children.resize(std::size_t(n) - std::size_t(m_topLevel.size()));
        // next[p] is the next free slot for p's children, starting at p's offset.
        std::vector<qsizetype> next(m_start.begin(), m_start.end() - 1);
        // In list order, so siblings keep the order of the tree.
        for (qsizetype i = 0; i < n; ++i) {
            const qsizetype parent = tree.parentIndexOf(i);
            if (parent >= 0)
                m_children[std::size_t(next[std::size_t(parent)]++)] = i;
        }
    }

    const QList<qsizetype> &topLevel() const { return m_topLevel; }
    const qsizetype *childrenBegin(qsizetype i) const { return m_children.data() + m_start[std::size_t(i)]; }
    const qsizetype *childrenEnd(qsizetype i) const { return m_children.data() + m_start[std::size_t(i) + 1]; }
    // This counts all children in the tree, including ones a filter hides.
    bool hasChildren(qsizetype i) const { return m_start[std::size_t(i)] != m_start[std::size_t(i) + 1]; }

private:
    QList<qsizetype> m_topLevel;
    std::vector<qsizetype> m_start;
    std::vector<qsizetype> m_children;
};

struct Visit
{
    // Position in tree.places(); depth is 0 for top-level places.
    qsizetype index;
    int depth;
};

// Every place reachable from the top level, depth first, each once.
std::vector<Visit> preorder(const Adjacency &adjacency, qsizetype placeCount)
{
    std::vector<Visit> order;
    order.reserve(std::size_t(placeCount));
    std::vector<bool> seen(std::size_t(placeCount), false);
    std::vector<Visit> pending;
    // Top-level places are pushed in reverse so the stack pops them in list order.
    for (auto it = adjacency.topLevel().crbegin(); it != adjacency.topLevel().crend(); ++it)
        pending.push_back({*it, 0});
    while (!pending.empty()) {
        const Visit visit = pending.back();
        pending.pop_back();
        // A place met again, through a loop or a place listed under itself, is skipped. Places
        // with no path from the top level never enter the order.
        if (seen[std::size_t(visit.index)])
            continue;
        seen[std::size_t(visit.index)] = true;
        order.push_back(visit);
        // Children are pushed last to first so the first child is visited next.
        for (const qsizetype *c = adjacency.childrenEnd(visit.index); c != adjacency.childrenBegin(visit.index);)
            pending.push_back({*--c, visit.depth + 1});
    }
    return order;
}

bool sameInside(const archive::Location &a, const archive::Location &b)
{
    // Exact comparison of all three inner dimensions.
    return a.innerWidth == b.innerWidth && a.innerDepth == b.innerDepth && a.innerHeight == b.innerHeight;
}

// Folds runs over one sibling list, given whether a member can be in a series at all and
// whether it is alike the run's first member.
template<class Seriesable, class Alike>
QList<SiblingGroup> groupRuns(qsizetype count, Seriesable &&canJoin, Alike &&alike)
{
    QList<SiblingGroup> groups;
    qsizetype j = 0;
    while (j < count) {
        // A run starts at j. A member that cannot join stays alone, and each later member is
        // compared with the run's first member rather than its neighbour.
        qsizetype end = j + 1;
        if (canJoin(j)) {
            while (end < count && canJoin(end) && alike(j, end))
                ++end;
        }
        // A run shorter than minSeriesLength is split into one single group per member. As a
        // result every sibling lands in exactly one group, and groups keep sibling order.
        if (end - j >= minSeriesLength) {
            groups.append({j, end - j});
        } else {
            for (qsizetype k = j; k < end; ++k)
                groups.append({k, 1});
        }
        j = end;
    }
    return groups;
}

// Guides for the row's own line: the ancestors' guides plus an elbow for the last sibling or a tee
// otherwise. Top-level rows get none.
QList<Guide> guideOf(const QList<Guide> &guides, int depth, bool last)
{
    if (depth == 0)
        return {};
    QList<Guide> result = guides;
    result.append(last ? Guide::elbow : Guide::tee);
    return result;
}

// Guides handed down to children. The column stays blank under a last sibling, and otherwise a
// pipe runs on to the later siblings. For example, a last child at depth 1 draws [elbow] and its
// children start from [blank].
QList<Guide> guidesBelow(const QList<Guide> &guides, int depth, bool last)
{
    if (depth == 0)
        return {};
    QList<Guide> result = guides;
    result.append(last ? Guide::blank : Guide::pipe);
    return result;
}

class RowBuilder
{
public:
    // Every argument but sort is held by reference and must outlive the builder; locationRows only
    // uses it as a temporary.
    RowBuilder(const archive::LocationTree &tree, const QSet<QString> &open, const LocationTotals &totals,
               const archive::OccupancyModel *occupancy, const LocationFilters &filters, const SortOrder &sort)
        : m_places(tree.places())
        , m_adjacency(tree)
        , m_open(open)
        , m_totals(totals)
        , m_occupancy(occupancy)
        , m_filters(filters)
        , m_sort(sort)
        , m_descended(std::size_t(m_places.size()), false)
    {
    }

    QList<LocationRow> build()
    {
        // When a filter matches nothing, there are no rows at all, not even ancestors.
        if (m_filters.isFiltering() && !selectShown())
            return {};
        m_rows.reserve(m_places.size());
        // Parent -1 stands for the top level.
        visit(-1, {}, 0);
        return std::move(m_rows);
    }

private:
    // An empty m_shown means no filter is active, so every place is shown.
    bool isShown(qsizetype index) const { return m_shown.empty() || m_shown[std::size_t(index)]; }
    bool isForcedOpen(qsizetype index) const { return !m_forced.empty() && m_forced[std::size_t(index)]; }

    // Decides whether the row gets a chevron. A place whose children are all filtered out shows
    // none.
    bool hasShownChildren(qsizetype index) const
    {
        for (const qsizetype *c = m_adjacency.childrenBegin(index); c != m_adjacency.childrenEnd(index); ++c) {
            if (isShown(*c))
                return true;
        }
        return false;
    }

    // Marks the matches, with their ancestors (forced open) and, for the search text alone,
    // everything below them. False when nothing matches.
    bool selectShown()
    {
        const std::size_t n = std::size_t(m_places.size());
        m_shown.assign(n, false);
        m_forced.assign(n, false);
        // With only search text and no state or kind filter, a match also shows everything below
        // it.
        const bool searchOnly = m_filters.states.isEmpty() && m_filters.kinds.isEmpty();
        bool anyMatch = false;
        // The path from the top level down to the current place, and whether a match lies on it.
        std::vector<qsizetype> path;
        std::vector<bool> belowMatch;
        for (const Visit &visit : preorder(m_adjacency, m_places.size())) {
            // Trimming the path to the visit's depth leaves exactly this place's ancestors, since
            // pre-order arrives here straight from its parent.
            path.resize(std::size_t(visit.depth));
            belowMatch.resize(std::size_t(visit.depth));
            const archive::Location &place = m_places[visit.index];
            const bool match = passes(place, totalOf(m_totals, place.id), occupancyOf(place), m_filters);
            if (match) {
                anyMatch = true;
                // Up through the ancestors, stopping at the first one already marked.
                for (auto it = path.rbegin(); it != path.rend() && !m_forced[std::size_t(*it)]; ++it)
                    m_forced[std::size_t(*it)] = true;
            }
            // Example: in A > B > C, with a search matching only B, A is forced, B matches, and C
            // is shown because B lies above it. With a kind filter added, C stays hidden.
            const bool inMatchedSubtree = match || (!belowMatch.empty() && belowMatch.back());
            m_shown[std::size_t(visit.index)] = match || (searchOnly && inMatchedSubtree);
            path.push_back(visit.index);
            belowMatch.push_back(inMatchedSubtree);
        }
        // Forced ancestors are shown even when they do not match themselves.
        for (std::size_t i = 0; i < n; ++i)
            m_shown[i] = m_shown[i] || m_forced[i];
        return anyMatch;
    }

    std::optional<archive::Occupancy> occupancyOf(const archive::Location &place) const
    {
        // Without an occupancy model every place has no estimate.
        return m_occupancy ? m_occupancy->of(place.id) : std::nullopt;
    }

    QList<const archive::Location *> siblingsOf(qsizetype parent) const
    {
        QList<const archive::Location *> siblings;
        const auto add = [&](qsizetype index) {
            if (isShown(index))
                siblings.append(&m_places[index]);
        };
        if (parent < 0) {
            for (qsizetype index : m_adjacency.topLevel())
                add(index);
        } else {
            for (const qsizetype *c = m_adjacency.childrenBegin(parent); c != m_adjacency.childrenEnd(parent); ++c)
                add(*c);
        }
        return siblings;
    }

    // Valid only because `place` points into m_places, which is how siblingsOf builds its list.
    qsizetype indexOf(const archive::Location *place) const { return place - m_places.constData(); }

    QList<SiblingGroup> groupsOf(const QList<const archive::Location *> &siblings) const
    {
        // Series appear only in the plain view; while filtering or sorting, each sibling stands
        // alone.
        if (m_filters.isFiltering() || m_sort.key) {
            QList<SiblingGroup> single;
            single.reserve(siblings.size());
            for (qsizetype i = 0; i < siblings.size(); ++i)
                single.append({i, 1});
            return single;
        }
        const auto canJoin = [&](qsizetype i) {
            // Children count even when hidden, so a place with any children never joins a series.
            return !siblings[i]->gridRows && !m_adjacency.hasChildren(indexOf(siblings[i]));
        };
        const auto alike = [&](qsizetype first, qsizetype other) {
            return siblings[first]->kind == siblings[other]->kind && sameInside(*siblings[first], *siblings[other]);
        };
        return groupRuns(siblings.size(), canJoin, alike);
    }

    void visit(qsizetype parent, const QList<Guide> &guides, int depth)
    {
        QList<const archive::Location *> siblings = siblingsOf(parent);
        sortSiblings(siblings, m_sort, m_totals, m_occupancy);
        const QList<SiblingGroup> groups = groupsOf(siblings);
        for (qsizetype g = 0; g < groups.size(); ++g) {
            const SiblingGroup &group = groups[g];
            // A series counts as one sibling here, so it can take the last-sibling elbow.
            const bool last = g == groups.size() - 1;
            if (group.isSeries())
                addSeries(siblings.mid(group.first, group.count), guides, depth, last);
            else
                addPlace(*siblings[group.first], guides, depth, last);
        }
    }

    void addPlace(const archive::Location &place, const QList<Guide> &guides, int depth, bool last)
    {
        const qsizetype index = indexOf(&place);
        LocationRow row;
        row.guides = guideOf(guides, depth, last);
        row.location = place;
        row.hasChildren = hasShownChildren(index);
        // A damaged file may list a place under itself: open each place once.
        row.expanded = row.hasChildren && !m_descended[std::size_t(index)]
            && (isForcedOpen(index) || m_open.contains(place.id));
        m_rows.append(std::move(row));
        // row was moved from, so the flag is read back from the stored row.
        if (m_rows.constLast().expanded) {
            m_descended[std::size_t(index)] = true;
            visit(index, guidesBelow(guides, depth, last), depth + 1);
        }
    }

    void addSeries(const QList<const archive::Location *> &members, const QList<Guide> &guides, int depth, bool last)
    {
        LocationRow row;
        row.type = LocationRow::Type::series;
        row.guides = guideOf(guides, depth, last);
        // The series row stands for its first member, whose id also makes its key.
        row.location = *members.constFirst();
        row.key = seriesKey(row.location);
        // Always true, so a series row always shows a chevron.
        row.hasChildren = true;
        // A series opens by its key in the open set, not by the first member's id.
        row.expanded = m_open.contains(row.key);
        row.members.reserve(members.size());
        for (const archive::Location *member : members)
            row.members.append(*member);
        // Read before the move empties row.
        const bool expanded = row.expanded;
        m_rows.append(std::move(row));
        if (!expanded)
            return;
        const QList<Guide> memberGuides = guidesBelow(guides, depth, last);
        for (qsizetype i = 0; i < members.size(); ++i) {
            // Member rows sit one level deeper and never have children or expand, since only
            // places without children can join a series.
            LocationRow memberRow;
            memberRow.guides = guideOf(memberGuides, depth + 1, i == members.size() - 1);
            memberRow.location = *members[i];
            m_rows.append(std::move(memberRow));
        }
    }

    const QList<archive::Location> &m_places;
    const Adjacency m_adjacency;
    const QSet<QString> &m_open;
    const LocationTotals &m_totals;
    const archive::OccupancyModel *m_occupancy;
    const LocationFilters &m_filters;
    const SortOrder m_sort;
    // By position in the tree; empty when not filtering (every place is listed).
    std::vector<bool> m_shown;
    // Ancestors of a match, which open whatever m_open says.
    std::vector<bool> m_forced;
    // Places already expanded in this build.
    std::vector<bool> m_descended;
    QList<LocationRow> m_rows;
};

} // namespace

QString seriesKey(const archive::Location &first)
{
    // The key is looked up in the same open set as place ids. The prefix keeps it apart from the
    // first member's own id.
    return QStringLiteral("s:") + first.id;
}

LocationTotals subtreeTotals(const archive::LocationTree &tree, const LocationTotals &ownTotals)
{
    const QList<archive::Location> &places = tree.places();
    const Adjacency adjacency(tree);
    // Walks the same pre-order, so places not reachable from the top level get no entry in the
    // result.
    const std::vector<Visit> order = preorder(adjacency, places.size());
    std::vector<archive::LocationTotal> totals(std::size_t(places.size()));
    std::vector<bool> reached(std::size_t(places.size()), false);
    for (const Visit &visit : order)
        reached[std::size_t(visit.index)] = true;
    // Children come after their parent in pre-order: add up from the end.
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        // Each place starts from its own total: lot counts are added with plus, and piece counts
        // are combined with addQuantities.
        archive::LocationTotal total = totalOf(ownTotals, places[it->index].id);
        for (const qsizetype *c = adjacency.childrenBegin(it->index); c != adjacency.childrenEnd(it->index); ++c) {
            if (!reached[std::size_t(*c)])
                continue;
            total.lots += totals[std::size_t(*c)].lots;
            total.pieces = archive::addQuantities(total.pieces, totals[std::size_t(*c)].pieces);
        }
        // The reverse pass reaches every child before its parent, so each child's subtree sum is
        // complete when the parent reads it.
        totals[std::size_t(it->index)] = total;
    }
    LocationTotals result;
    result.reserve(qsizetype(order.size()));
    for (const Visit &visit : order)
        result.insert(places[visit.index].id, totals[std::size_t(visit.index)]);
    return result;
}

bool seriesable(const archive::LocationTree &tree, const archive::Location &place)
{
    // The same rule as canJoin in groupsOf, but asked through the tree API: no grid rows and no
    // children.
    return !place.gridRows && tree.childrenOf(place.id).isEmpty();
}

bool sameSeries(const archive::LocationTree &tree, const archive::Location &first, const archive::Location &other)
{
    // Only `other` is checked for joining; `first` is expected to have passed seriesable already,
    // as groupRuns does.
    return seriesable(tree, other) && first.kind == other.kind && sameInside(first, other);
}

QList<SiblingGroup> groupSeries(const archive::LocationTree &tree, const QList<const archive::Location *> &siblings)
{
    // The same folding as the list's unfiltered, unsorted view, for any list of siblings.
    return groupRuns(
        siblings.size(), [&](qsizetype i) { return seriesable(tree, *siblings[i]); },
        [&](qsizetype first, qsizetype other) { return sameSeries(tree, *siblings[first], *siblings[other]); });
}

QList<LocationRow> locationRows(const archive::LocationTree &tree, const QSet<QString> &open,
                                const LocationTotals &subtreeTotals, const archive::OccupancyModel *occupancy,
                                const LocationFilters &filters, const SortOrder &sort)
{
    // Filters and sorting judge each place by these totals, and occupancy may be null.
    return RowBuilder(tree, open, subtreeTotals, occupancy, filters, sort).build();
}

} // namespace kelvara::ui::locations

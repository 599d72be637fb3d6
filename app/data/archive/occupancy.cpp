/*
 * Estimates how full storage places are and predicts which changes would overfill them. The
 * constructor tallies each lot's pieces into its place and every ancestor, looking up each part's
 * piece volume once. A place's volume comes from its own inner dimensions or, failing that, as its
 * grid cell's share of its parent's volume; volumeAt works it out on demand and caches it in
 * m_volumes. Occupancy::fraction compares used volume with volume times fill factor. The
 * overfilledBy functions build hypothetical usage against that capacity and return reports sorted
 * fullest first.
 */
#include "data/archive/occupancy.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include <QSet>

namespace kelvara::archive {

namespace {

// Bounds for calibratedFillFactor.
constexpr double minCalibratedFactor = 0.05;
constexpr double maxCalibratedFactor = 2.0;
// A new layout must raise an already overfilled cell by more than rounding noise to be reported.
constexpr double fractionTolerance = 1e-9;

bool hasOwnDimensions(const Location &place)
{
    // All three inner dimensions are required; with any missing, the volume comes from the
    // parent's grid.
    return place.innerWidth && place.innerDepth && place.innerHeight;
}

std::optional<double> positive(double volume)
{
    // Also turns NaN from damaged dimensions into unknown.
    return volume > 0 ? std::optional(volume) : std::nullopt;
}

// Number of cells of a grid, or none when it has no usable size.
std::optional<qint64> gridArea(std::optional<int> rows, std::optional<int> cols)
{
    // Each side on its own: two negative sides must not make a positive area.
    if (!rows || !cols || *rows < 1 || *cols < 1)
        return std::nullopt;
    // Computed in 64 bits: 3 rows by 4 columns give 12.
    return qint64(*rows) * *cols;
}

double cellShare(double containerVolume, const GridCell &cell, qint64 area)
{
    // Proportional to the cells covered: a 1200 container with a 12-cell grid gives a 2x1 cell
    // 1200 * 2 / 12 = 200.
    return containerVolume * double(cell.rowSpan) * double(cell.colSpan) / double(area);
}

void sortFullestFirst(QList<OverfillReport> &reports)
{
    // Stable: equal fractions keep the order in which the places were reached.
    std::stable_sort(reports.begin(), reports.end(), [](const OverfillReport &a, const OverfillReport &b) {
        // Descending by fraction after the change.
        return a.after.fraction() > b.after.fraction();
    });
}

} // namespace

double Occupancy::fraction() const
{
    // Example: volume 1000 at fill factor 0.6 gives capacity 600, so 300 used reads as 0.5. A
    // capacity of zero reads as 0 rather than dividing by zero.
    const double capacity = volume * fillFactor;
    return capacity > 0 ? used / capacity : 0;
}

OccupancyModel::Usage OccupancyModel::Usage::operator+(const Usage &other) const
{
    return {volume + other.volume, addQuantities(pieces, other.pieces), addQuantities(unmeasured, other.unmeasured)};
}

OccupancyModel::UsageMap::UsageMap(qsizetype places)
    : byPlace(std::size_t(places))
    , present(std::size_t(places), false)
{
}

OccupancyModel::Usage &OccupancyModel::UsageMap::at(qsizetype index)
{
    // `order` records the first touch of each place, so callers can visit only touched places in
    // the order they were reached.
    if (!present[index]) {
        present[index] = true;
        order.append(index);
    }
    return byPlace[index];
}

const OccupancyModel::Usage *OccupancyModel::UsageMap::find(qsizetype index) const
{
    // Null for a place no lot has reached.
    return present[index] ? &byPlace[index] : nullptr;
}

OccupancyModel::OccupancyModel(const QList<Lot> &lots, LocationTree tree, PartVolumeLookup partVolume,
                               double fillFactor)
    : m_tree(std::move(tree))
    , m_partVolume(std::move(partVolume))
    , m_fillFactor(isUsableFillFactor(fillFactor) ? fillFactor : defaultFillFactor)
    , m_usage(m_tree.places().size())
    , m_volumes(std::size_t(m_tree.places().size()))
{
    // The same parts recur across many lots: each size is looked up once.
    std::unordered_map<QString, std::optional<double>, TextHash> sizes;
    for (const Lot &lot : lots) {
        // A lot with no place counts nowhere.
        if (!lot.locationId)
            continue;
        auto size = sizes.find(lot.partNum);
        // Unknown sizes are cached too, so a part without a size is also looked up only once.
        if (size == sizes.end())
            size = sizes.emplace(lot.partNum, this->partVolume(lot.partNum)).first;
        add(m_usage, *lot.locationId, size->second, lot.quantity);
    }
}

std::optional<double> OccupancyModel::partVolume(const QString &partNum) const
{
    // With no lookup function, every part's size is unknown.
    return m_partVolume ? m_partVolume(partNum) : std::nullopt;
}

void OccupancyModel::add(UsageMap &usage, const QString &placeId, std::optional<double> pieceVolume,
                         qint64 quantity) const
{
    // Pieces always count; volume counts only for a known size, otherwise the pieces go to
    // `unmeasured`.
    const auto count = [&](Usage &entry) {
        entry.pieces = addQuantities(entry.pieces, quantity);
        if (pieceVolume)
            entry.volume += *pieceVolume * double(quantity);
        else
            entry.unmeasured = addQuantities(entry.unmeasured, quantity);
    };
    const qsizetype index = m_tree.indexOf(placeId);
    if (index < 0) {
        // An id the tree does not know is still tallied, under that id in `outside`.
        count(usage.outside[placeId]);
        return;
    }
    const LocationTree::IndexChain chain = m_tree.chainIndicesOf(index);
    // The lot counts once toward the place and each ancestor; the chain stops at a parent loop.
    for (qsizetype link : chain)
        count(usage.at(link));
    // A parent id the tree does not know still gets its own entry; the walk ends there.
    const std::optional<QString> &beyond = m_tree.places()[chain.last()].parentId;
    // chain.last() is the outermost place reached. When the chain ended at a loop, its parent is
    // known, so nothing extra is counted.
    if (beyond && m_tree.parentIndexOf(chain.last()) < 0)
        count(usage.outside[*beyond]);
}

std::optional<double> OccupancyModel::volumeOf(const QString &placeId) const
{
    return volumeAt(m_tree.indexOf(placeId));
}

std::optional<double> OccupancyModel::volumeAt(qsizetype index) const
{
    if (index < 0)
        return std::nullopt;
    // A finished result, known or unknown, is returned straight from the cache.
    if (m_volumes[index].done)
        return m_volumes[index].value;

    // Places whose volume is a share of their parent's grid, innermost first. Walked up without
    // recursion, then worked out from the outermost known volume down.
    struct Share
    {
        qsizetype index;
        GridCell cell;
        qint64 parentArea;
    };
    QList<Share> shares;
    std::optional<double> volume;
    for (qsizetype at = index;;) {
        CachedVolume &cached = m_volumes[at];
        if (cached.done) {
            volume = cached.value;
            break;
        }
        // Unknown until worked out: a loop of parents reaching this place again ends as unknown.
        cached.done = true;
        const Location &place = m_tree.places()[at];
        if (hasOwnDimensions(place)) {
            // Volume is width * depth * height; zero, negative or NaN products become unknown.
            volume = positive(*place.innerWidth * *place.innerDepth * *place.innerHeight);
            cached.value = volume;
            break;
        }
        const qsizetype parent = m_tree.parentIndexOf(at);
        const std::optional<GridCell> cell = gridCellOf(place);
        const std::optional<qint64> area =
            parent >= 0 ? gridArea(m_tree.places()[parent].gridRows, m_tree.places()[parent].gridCols) : std::nullopt;
        // With no cell, no parent or an unusable parent grid, the walk ends with the volume
        // unknown, and every share below stays unknown.
        if (!cell || !area)
            break;
        shares.append({at, *cell, *area});
        at = parent;
    }
    // Worked from the outermost down. Example: a cabinet of 1200 with a 3x4 grid gives a 2x1
    // drawer 200; with a 2x2 grid in the drawer, a 1x1 compartment gets 50.
    for (auto it = shares.crbegin(); it != shares.crend(); ++it) {
        if (volume)
            volume = positive(cellShare(*volume, it->cell, it->parentArea));
        // Each place on the walk is cached, whether the result is known or unknown.
        m_volumes[it->index].value = volume;
    }
    return m_volumes[index].value;
}

const OccupancyModel::Usage *OccupancyModel::usageOf(const QString &placeId) const
{
    // A tree id gives its usage, or null when nothing was counted there; other ids are looked up
    // in `outside`.
    if (const qsizetype index = m_tree.indexOf(placeId); index >= 0)
        return m_usage.find(index);
    const auto it = m_usage.outside.constFind(placeId);
    return it == m_usage.outside.cend() ? nullptr : &*it;
}

Occupancy OccupancyModel::withUsage(double volume, const Usage &usage) const
{
    return {volume, m_fillFactor, usage.volume, usage.pieces, usage.unmeasured};
}

std::optional<Occupancy> OccupancyModel::occupancyAt(qsizetype index, const Usage *usage) const
{
    const std::optional<double> volume = volumeAt(index);
    if (!volume)
        return std::nullopt;
    // A place with a volume but no lots reads as empty rather than as unknown.
    return withUsage(*volume, usage ? *usage : Usage{});
}

std::optional<Occupancy> OccupancyModel::of(const QString &placeId) const
{
    // Ids outside the tree have no volume.
    const qsizetype index = m_tree.indexOf(placeId);
    return index < 0 ? std::nullopt : occupancyAt(index, m_usage.find(index));
}

QList<OverfillReport> OccupancyModel::overfilledBy(const QList<StockChange> &changes) const
{
    // A separate tally of the changes alone, rolled up the same way as lots through add.
    UsageMap added(m_tree.places().size());
    for (const StockChange &change : changes) {
        if (change.locationId)
            add(added, *change.locationId, partVolume(change.partNum), change.delta);
    }

    // Ids outside the tree are left out: their volume is unknown.
    QList<OverfillReport> reports;
    for (qsizetype index : std::as_const(added.order)) {
        const Usage &extra = added.byPlace[index];
        // Pieces of unknown size or pieces taken away cannot overfill anything.
        if (!(extra.volume > 0))
            continue;
        const std::optional<double> volume = volumeAt(index);
        if (!volume)
            continue;
        const Usage *current = m_usage.find(index);
        // The change is added to the present usage; a place with no lots yet uses the change
        // alone.
        const Occupancy after = withUsage(*volume, current ? *current + extra : extra);
        // Only places strictly over capacity are reported, with their present occupancy as the
        // before value.
        if (after.fraction() > 1)
            reports.append({after, occupancyAt(index, current), m_tree.places()[index]});
    }
    sortFullestFirst(reports);
    return reports;
}

QList<OverfillReport> OccupancyModel::overfilledByLayout(const QString &containerId,
                                                         const QHash<QString, GridCell> &cells, int gridCols,
                                                         int gridRows) const
{
    // The parameters take columns before rows, while gridArea takes rows before columns.
    const std::optional<double> containerVolume = volumeOf(containerId);
    const std::optional<qint64> area = gridArea(gridRows, gridCols);
    if (!containerVolume || !area)
        return {};

    QList<OverfillReport> reports;
    for (const Location &child : m_tree.childrenOf(containerId)) {
        // A child measured on its own does not depend on the grid.
        if (hasOwnDimensions(child))
            continue;
        const auto proposed = cells.constFind(child.id);
        // A proposed cell overrides the stored one; children not in `cells` keep their stored
        // rectangle.
        const std::optional<GridCell> cell = proposed != cells.cend() ? std::optional(*proposed) : gridCellOf(child);
        const Usage *usage = usageOf(child.id);
        // Children with no cell or no counted usage cannot overfill.
        if (!cell || !usage)
            continue;
        // The before value uses the present layout and may be unknown.
        const std::optional<Occupancy> before = occupancyAt(m_tree.indexOf(child.id), usage);
        const double volume = cellShare(*containerVolume, *cell, *area);
        const Occupancy after = withUsage(volume, *usage);
        // Skips a zero or NaN capacity and any cell that stays within capacity.
        if (!(volume * m_fillFactor > 0) || after.fraction() <= 1)
            continue;
        // A cell left as overfilled as it already was raises nothing.
        if (before && after.fraction() <= before->fraction() + fractionTolerance)
            continue;
        reports.append({after, before, child});
    }
    sortFullestFirst(reports);
    return reports;
}

std::optional<OverfillReport> OccupancyModel::overfilledByMerge(const QString &survivorId,
                                                                const QStringList &mergedIds,
                                                                const GridCell &cell) const
{
    const Location *survivor = m_tree[survivorId];
    if (!survivor)
        return std::nullopt;

    std::optional<double> volume;
    // A measured survivor keeps its own volume; otherwise it gets the merged cell's share of its
    // parent's grid. A survivor with no known parent stays unknown.
    if (hasOwnDimensions(*survivor)) {
        volume = volumeOf(survivorId);
    } else if (const Location *parent = m_tree[survivor->parentId]) {
        const std::optional<qint64> area = gridArea(parent->gridRows, parent->gridCols);
        const std::optional<double> parentVolume = volumeOf(parent->id);
        if (area && parentVolume)
            volume = positive(cellShare(*parentVolume, cell, *area));
    }
    if (!volume || !(*volume > 0))
        return std::nullopt;

    Usage merged;
    QSet<QString> counted;
    // The survivor comes first, and ids listed twice count once: survivor A with merged [B, A]
    // sums A and B.
    for (const QString &id : QStringList{survivorId} + mergedIds) {
        if (counted.contains(id))
            continue;
        counted.insert(id);
        if (const Usage *usage = usageOf(id))
            merged = merged + *usage;
    }

    // When the survivor's present volume is unknown, the before value is an empty place at the new
    // volume.
    const Occupancy before = of(survivorId).value_or(withUsage(*volume, Usage{}));
    const Occupancy after = withUsage(*volume, merged);
    // The merge must also raise the used volume; a place already overfilled by its own contents
    // alone is not reported.
    if (after.fraction() > 1 && merged.volume > before.used)
        return OverfillReport{after, before, *survivor};
    return std::nullopt;
}

std::optional<double> OccupancyModel::calibratedFillFactor(const QString &placeId) const
{
    const std::optional<Occupancy> occupancy = of(placeId);
    if (!occupancy || !(occupancy->used > 0))
        return std::nullopt;
    // used / volume is the factor that would make the place read exactly full: 300 used in 1000
    // gives 0.3, while 10 in 1000 is raised to the 0.05 floor.
    return std::clamp(occupancy->used / occupancy->volume, minCalibratedFactor, maxCalibratedFactor);
}

} // namespace kelvara::archive

#include "data/archive/occupancy.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QSet>

namespace kelvara::archive {

namespace {

constexpr double minCalibratedFactor = 0.05;
constexpr double maxCalibratedFactor = 2.0;
// A new layout must raise an already overfilled cell by more than rounding noise to be reported.
constexpr double fractionTolerance = 1e-9;

bool hasOwnDimensions(const Location &place)
{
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
    return qint64(*rows) * *cols;
}

double cellShare(double containerVolume, const GridCell &cell, qint64 area)
{
    return containerVolume * double(cell.rowSpan) * double(cell.colSpan) / double(area);
}

void sortFullestFirst(QList<OverfillReport> &reports)
{
    // Stable: equal fractions keep the order in which the places were reached.
    std::stable_sort(reports.begin(), reports.end(), [](const OverfillReport &a, const OverfillReport &b) {
        return a.after.fraction() > b.after.fraction();
    });
}

} // namespace

double Occupancy::fraction() const
{
    const double capacity = volume * fillFactor;
    return capacity > 0 ? used / capacity : 0;
}

OccupancyModel::Usage OccupancyModel::Usage::operator+(const Usage &other) const
{
    return {volume + other.volume, pieces + other.pieces, unmeasured + other.unmeasured};
}

OccupancyModel::Usage &OccupancyModel::UsageMap::operator[](const QString &placeId)
{
    const auto it = index.constFind(placeId);
    if (it != index.cend())
        return entries[*it].second;
    index.insert(placeId, entries.size());
    entries.append({placeId, Usage{}});
    return entries.last().second;
}

OccupancyModel::OccupancyModel(const QList<Lot> &lots, LocationTree tree, PartVolumeLookup partVolume,
                               double fillFactor)
    : m_tree(std::move(tree))
    , m_partVolume(std::move(partVolume))
    , m_fillFactor(std::isfinite(fillFactor) && fillFactor > 0 ? fillFactor : defaultFillFactor)
{
    for (const Lot &lot : lots)
        add(m_usage, lot.locationId, lot.partNum, lot.quantity);
}

std::optional<double> OccupancyModel::partVolume(const QString &partNum) const
{
    return m_partVolume ? m_partVolume(partNum) : std::nullopt;
}

void OccupancyModel::add(UsageMap &usage, const std::optional<QString> &placeId, const QString &partNum,
                         qint64 quantity) const
{
    if (!placeId)
        return;
    const std::optional<double> pieceVolume = partVolume(partNum);
    const auto count = [&](const QString &id) {
        Usage &entry = usage[id];
        entry.pieces += quantity;
        if (pieceVolume)
            entry.volume += *pieceVolume * double(quantity);
        else
            entry.unmeasured += quantity;
    };
    const QList<const Location *> chain = m_tree.chainOf(*placeId);
    if (chain.isEmpty()) {
        count(*placeId);
        return;
    }
    for (const Location *place : chain)
        count(place->id);
    // A parent id the tree does not know still gets its own entry; the walk ends there.
    const std::optional<QString> &beyond = chain.last()->parentId;
    if (beyond && !m_tree[*beyond])
        count(*beyond);
}

std::optional<double> OccupancyModel::volumeOf(const QString &placeId) const
{
    if (const auto cached = m_volumes.constFind(placeId); cached != m_volumes.cend())
        return *cached;

    // Places whose volume is a share of their parent's grid, innermost first. Walked up without
    // recursion, then worked out from the outermost known volume down.
    struct Share
    {
        QString id;
        GridCell cell;
        qint64 parentArea;
    };
    QList<Share> shares;
    std::optional<double> volume;
    QString current = placeId;
    for (;;) {
        if (const auto cached = m_volumes.constFind(current); cached != m_volumes.cend()) {
            volume = *cached;
            break;
        }
        // Unknown until worked out: a loop of parents reaching this place again ends as unknown.
        m_volumes.insert(current, std::nullopt);
        const Location *place = m_tree[current];
        if (!place)
            break;
        if (hasOwnDimensions(*place)) {
            volume = positive(*place->innerWidth * *place->innerDepth * *place->innerHeight);
            m_volumes.insert(current, volume);
            break;
        }
        const std::optional<GridCell> cell = gridCellOf(*place);
        const Location *parent = m_tree[place->parentId];
        const std::optional<qint64> area = parent ? gridArea(parent->gridRows, parent->gridCols) : std::nullopt;
        if (!cell || !area)
            break;
        shares.append({current, *cell, *area});
        current = parent->id;
    }
    for (auto it = shares.crbegin(); it != shares.crend(); ++it) {
        if (volume)
            volume = positive(cellShare(*volume, it->cell, it->parentArea));
        m_volumes.insert(it->id, volume);
    }
    return m_volumes.value(placeId);
}

const OccupancyModel::Usage *OccupancyModel::usageOf(const QString &placeId) const
{
    const auto it = m_usage.index.constFind(placeId);
    return it == m_usage.index.cend() ? nullptr : &m_usage.entries[*it].second;
}

Occupancy OccupancyModel::withUsage(double volume, const Usage &usage) const
{
    return {volume, m_fillFactor, usage.volume, usage.pieces, usage.unmeasured};
}

std::optional<Occupancy> OccupancyModel::occupancy(const QString &placeId, const Usage *usage) const
{
    const std::optional<double> volume = volumeOf(placeId);
    if (!volume)
        return std::nullopt;
    return withUsage(*volume, usage ? *usage : Usage{});
}

std::optional<Occupancy> OccupancyModel::of(const QString &placeId) const
{
    return occupancy(placeId, usageOf(placeId));
}

QList<OverfillReport> OccupancyModel::overfilledBy(const QList<StockChange> &changes) const
{
    UsageMap added;
    for (const StockChange &change : changes)
        add(added, change.locationId, change.partNum, change.delta);

    QList<OverfillReport> reports;
    for (const auto &[placeId, extra] : std::as_const(added.entries)) {
        // Pieces of unknown size or pieces taken away cannot overfill anything.
        if (!(extra.volume > 0))
            continue;
        const std::optional<double> volume = volumeOf(placeId);
        if (!volume)
            continue;
        const Usage *current = usageOf(placeId);
        const Occupancy after = withUsage(*volume, current ? *current + extra : extra);
        if (after.fraction() > 1)
            reports.append({after, occupancy(placeId, current), *m_tree[placeId]});
    }
    sortFullestFirst(reports);
    return reports;
}

QList<OverfillReport> OccupancyModel::overfilledByLayout(const QString &containerId,
                                                         const QHash<QString, GridCell> &cells, int gridCols,
                                                         int gridRows) const
{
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
        const std::optional<GridCell> cell = proposed != cells.cend() ? std::optional(*proposed) : gridCellOf(child);
        const Usage *usage = usageOf(child.id);
        if (!cell || !usage)
            continue;
        const std::optional<Occupancy> before = occupancy(child.id, usage);
        const double volume = cellShare(*containerVolume, *cell, *area);
        const Occupancy after = withUsage(volume, *usage);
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
    for (const QString &id : QStringList{survivorId} + mergedIds) {
        if (counted.contains(id))
            continue;
        counted.insert(id);
        if (const Usage *usage = usageOf(id))
            merged = merged + *usage;
    }

    const Occupancy before = of(survivorId).value_or(withUsage(*volume, Usage{}));
    const Occupancy after = withUsage(*volume, merged);
    if (after.fraction() > 1 && merged.volume > before.used)
        return OverfillReport{after, before, *survivor};
    return std::nullopt;
}

std::optional<double> OccupancyModel::calibratedFillFactor(const QString &placeId) const
{
    const std::optional<Occupancy> occupancy = of(placeId);
    if (!occupancy || !(occupancy->used > 0))
        return std::nullopt;
    return std::clamp(occupancy->used / occupancy->volume, minCalibratedFactor, maxCalibratedFactor);
}

} // namespace kelvara::archive

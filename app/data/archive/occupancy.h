#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "data/archive/archive_records.h"
#include "data/archive/fill_factor.h"
#include "data/archive/grid_geometry.h"
#include "data/archive/location_tree.h"

namespace kelvara::archive {

// Volume of one piece in mm³, or none when the part's size is unknown.
using PartVolumeLookup = std::function<std::optional<double>(const QString &partNum)>;

// The fill estimate of one place. Volumes in mm³.
struct Occupancy
{
    double volume = 0;     // inside volume, always above 0
    double fillFactor = 0;
    double used = 0;       // volume of the pieces of known size
    qint64 pieces = 0;     // all pieces counted, sized or not
    qint64 unmeasured = 0; // pieces without a known size

    // 1 is full, above 1 overfilled.
    double fraction() const;
};

// One planned change of stock: pieces added (negative: taken away) at a place (none: unplaced).
struct StockChange
{
    qint64 delta = 0;
    std::optional<QString> locationId;
    QString partNum;
};

struct OverfillReport
{
    Occupancy after;
    std::optional<Occupancy> before; // none when the place has no known volume today
    Location location;
};

// How full every place is: the pieces stored in a place and everything below it, against its
// inside volume times the fill factor. An immutable snapshot, rebuilt when lots, places, part
// sizes or the fill factor change. Unknown places, sizes and volumes leave places out of the
// checks rather than failing.
class OccupancyModel
{
public:
    // A fill factor that is not a finite number above 0 falls back to the default.
    OccupancyModel(const QList<Lot> &lots, LocationTree tree, PartVolumeLookup partVolume, double fillFactor);

    // None when the place's inside volume is unknown.
    std::optional<Occupancy> of(const QString &placeId) const;
    // Inside volume: the place's own dimensions, else its share of the parent's grid.
    std::optional<double> volumeOf(const QString &placeId) const;

    // The places these changes would overfill, fullest first.
    QList<OverfillReport> overfilledBy(const QList<StockChange> &changes) const;
    // The children of a container that a new grid would overfill, fullest first. Children not
    // in `cells` keep their present cell.
    QList<OverfillReport> overfilledByLayout(const QString &containerId, const QHash<QString, GridCell> &cells,
                                             int gridCols, int gridRows) const;
    // Whether merging places into `survivorId`, which then covers `cell`, overfills it.
    std::optional<OverfillReport> overfilledByMerge(const QString &survivorId, const QStringList &mergedIds,
                                                    const GridCell &cell) const;
    // The fill factor at which the place would read exactly full, within 0.05 and 2.0.
    std::optional<double> calibratedFillFactor(const QString &placeId) const;

    const LocationTree &tree() const { return m_tree; }
    double fillFactor() const { return m_fillFactor; }
    std::optional<double> partVolume(const QString &partNum) const;

private:
    struct Usage
    {
        double volume = 0;
        qint64 pieces = 0;
        qint64 unmeasured = 0;

        Usage operator+(const Usage &other) const;
    };

    // Usage per place by its position in the tree, with the order in which places were first
    // reached; ids the tree does not know are kept apart.
    struct UsageMap
    {
        explicit UsageMap(qsizetype places);

        Usage &at(qsizetype index);
        const Usage *find(qsizetype index) const;

        std::vector<Usage> byPlace;
        std::vector<bool> present;
        QList<qsizetype> order;
        QHash<QString, Usage> outside;
    };

    struct CachedVolume
    {
        bool done = false;
        std::optional<double> value;
    };

    // Counts pieces at a place and every place above it.
    void add(UsageMap &usage, const QString &placeId, std::optional<double> pieceVolume, qint64 quantity) const;
    std::optional<double> volumeAt(qsizetype index) const;
    std::optional<Occupancy> occupancyAt(qsizetype index, const Usage *usage) const;
    Occupancy withUsage(double volume, const Usage &usage) const;
    const Usage *usageOf(const QString &placeId) const;

    LocationTree m_tree;
    PartVolumeLookup m_partVolume;
    double m_fillFactor = defaultFillFactor;
    UsageMap m_usage;
    mutable std::vector<CachedVolume> m_volumes; // by position in the tree, worked out on first use
};

} // namespace kelvara::archive

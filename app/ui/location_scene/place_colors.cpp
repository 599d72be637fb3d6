#include "ui/location_scene/place_colors.h"

#include <algorithm>
#include <utility>

#include <QHash>
#include <QVarLengthArray>

namespace kelvara::ui::scene {

PlaceColors::PlaceColors(const archive::LocationTree &tree, const QList<ColoredLot> &lots)
{
    const qsizetype count = tree.places().size();
    // Per place: (colour id, pieces) in the order first met; a place holds few colours, so a
    // scan beats hashing here.
    std::vector<QVarLengthArray<std::pair<int, qint64>, 8>> tallies(static_cast<std::size_t>(count));
    QHash<int, std::optional<catalog::CatalogColor>> colorOf;
    for (const ColoredLot &entry : lots) {
        const archive::Lot &lot = entry.lot;
        colorOf.insert(lot.colorId, entry.color);
        if (!lot.locationId || lot.quantity <= 0)
            continue;
        qsizetype at = tree.indexOf(*lot.locationId);
        for (int step = 0; at >= 0 && step < maxWalk; ++step, at = tree.parentIndexOf(at)) {
            auto &tally = tallies[std::size_t(at)];
            auto it = std::find_if(tally.begin(), tally.end(), [&](const auto &c) { return c.first == lot.colorId; });
            if (it == tally.end())
                tally.append({lot.colorId, lot.quantity});
            else
                it->second += lot.quantity;
        }
    }
    m_byPlace.resize(std::size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        auto &tally = tallies[std::size_t(i)];
        if (tally.isEmpty())
            continue;
        std::stable_sort(tally.begin(), tally.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
        Colors &colors = m_byPlace[std::size_t(i)];
        colors.reserve(tally.size());
        for (const auto &[colorId, pieces] : tally)
            colors.append(colorOf.value(colorId));
    }
}

const PlaceColors::Colors &PlaceColors::at(qsizetype placeIndex) const
{
    static const Colors none;
    if (placeIndex < 0 || std::size_t(placeIndex) >= m_byPlace.size())
        return none;
    return m_byPlace[std::size_t(placeIndex)];
}

} // namespace kelvara::ui::scene

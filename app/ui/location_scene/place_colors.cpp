#include "ui/location_scene/place_colors.h"

#include <algorithm>
#include <utility>

#include <QHash>
#include <QVarLengthArray>

namespace kelvara::ui::scene {

PlaceColors::PlaceColors(const archive::LocationTree &tree, const QList<InventoryRow> &rows)
{
    const std::size_t count = std::size_t(tree.places().size());
    m_byPlace.resize(count);

    // Colours in the order first met; each keeps the catalogue colour of its last row.
    QHash<int, int> denseOf;
    denseOf.reserve(256);
    std::vector<const std::optional<catalog::CatalogColor> *> colorOf;
    // The lots that count, as (place, pieces), bucketed by colour.
    std::vector<std::vector<std::pair<qsizetype, qint64>>> lotsOf;
    for (const InventoryRow &row : rows) {
        const archive::Lot &lot = row.lot;
        auto it = denseOf.constFind(lot.colorId);
        if (it == denseOf.cend()) {
            it = denseOf.insert(lot.colorId, int(colorOf.size()));
            colorOf.push_back(nullptr);
            lotsOf.emplace_back();
        }
        colorOf[std::size_t(*it)] = &row.color;
        if (!lot.locationId || lot.quantity <= 0)
            continue;
        const qsizetype place = tree.indexOf(*lot.locationId);
        if (place >= 0)
            lotsOf[std::size_t(*it)].emplace_back(place, lot.quantity);
    }

    // One colour at a time: every lot walks up from its place (at most maxWalk places, so a
    // loop of parents ends), adding its pieces to one counter per place.
    std::vector<QVarLengthArray<std::pair<int, qint64>, 8>> tallies(count);
    std::vector<qint64> pieces(count, 0);
    std::vector<qsizetype> touched;
    for (std::size_t color = 0; color < lotsOf.size(); ++color) {
        for (const auto &[place, quantity] : lotsOf[color]) {
            qsizetype at = place;
            for (int step = 0; at >= 0 && step < maxWalk; ++step, at = tree.parentIndexOf(at)) {
                if (pieces[std::size_t(at)] == 0)
                    touched.push_back(at);
                pieces[std::size_t(at)] += quantity;
            }
        }
        for (qsizetype at : touched) {
            tallies[std::size_t(at)].append({int(color), pieces[std::size_t(at)]});
            pieces[std::size_t(at)] = 0;
        }
        touched.clear();
    }

    for (std::size_t i = 0; i < count; ++i) {
        auto &tally = tallies[i];
        if (tally.isEmpty())
            continue;
        // Most pieces first; equal tallies keep the order in which their colours were first met.
        std::stable_sort(tally.begin(), tally.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
        Colors &colors = m_byPlace[i];
        colors.reserve(tally.size());
        for (const auto &[color, total] : tally)
            colors.append(*colorOf[std::size_t(color)]);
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

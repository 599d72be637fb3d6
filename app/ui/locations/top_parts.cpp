/*
 * Finds the largest lots for each place in one pass over all lots. Each lot with a place is
 * offered to a short ranked list for every place in the chain the tree returns for its place. A
 * lot whose place id the tree does not know goes to a list under that id. Only places that
 * received at least one lot appear in the result.
 */
#include "ui/locations/top_parts.h"

#include <vector>

#include <QVarLengthArray>

namespace kelvara::ui::locations {

namespace {

using Best = QVarLengthArray<qsizetype, topPartsPerPlace>;

// Keeps the largest lots, earlier ones first among equals.
void offer(Best &best, qsizetype position, const std::function<const archive::Lot &(qsizetype)> &lotAt)
{
    // Walks back from the end past smaller quantities only, so a lot goes after its equals. With
    // quantities [9, 5, 5, 3], offering 5 stops at 3, drops the 3 and gives [9, 5, 5, 5]. Offering
    // 2 to that full list reaches 4 and is discarded.
    const qint64 quantity = lotAt(position).quantity;
    qsizetype at = best.size();
    while (at > 0 && lotAt(best[at - 1]).quantity < quantity)
        --at;
    if (at >= topPartsPerPlace)
        return;
    if (best.size() == topPartsPerPlace)
        best.removeLast();
    best.insert(at, position);
}

} // namespace

QHash<QString, QList<qsizetype>> topLotPositions(const archive::LocationTree &tree, qsizetype lotCount,
                                                 const std::function<const archive::Lot &(qsizetype)> &lotAt)
{
    const QList<archive::Location> &places = tree.places();
    std::vector<Best> byPlace(std::size_t(places.size()));
    // Marks the places that received any lot, so that places with empty lists are left out of the
    // result.
    std::vector<bool> held(std::size_t(places.size()), false);
    // Lots at places the tree does not know count for that id alone.
    QHash<QString, Best> elsewhere;
    for (qsizetype i = 0; i < lotCount; ++i) {
        const archive::Lot &lot = lotAt(i);
        if (!lot.locationId)
            continue;
        const qsizetype index = tree.indexOf(*lot.locationId);
        if (index < 0) {
            offer(elsewhere[*lot.locationId], i, lotAt);
            continue;
        }
        // The lot is offered to every place in the chain the tree returns for its place.
        for (qsizetype at : tree.chainIndicesOf(index)) {
            offer(byPlace[std::size_t(at)], i, lotAt);
            held[std::size_t(at)] = true;
        }
    }
    QHash<QString, QList<qsizetype>> result;
    for (qsizetype p = 0; p < places.size(); ++p) {
        if (held[std::size_t(p)])
            result.insert(places[p].id, QList<qsizetype>(byPlace[std::size_t(p)].cbegin(), byPlace[std::size_t(p)].cend()));
    }
    // These ids have no index in the tree, so they cannot collide with the tree's own places.
    for (auto it = elsewhere.cbegin(); it != elsewhere.cend(); ++it)
        result.insert(it.key(), QList<qsizetype>(it->cbegin(), it->cend()));
    return result;
}

} // namespace kelvara::ui::locations

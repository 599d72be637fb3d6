/*
 * Builds an immutable index over storage places and answers tree queries by position in the list.
 * Construction maps each id to its last position, then resolves each place's parent id to a
 * position. Each place is filed under that parent's children, or under the top level when the
 * parent is unknown, keeping list order. The walks (chainIndicesOf, subtreeOf, flatten) use loops
 * with visited marks, so parent loops and shared ids end instead of repeating. Copies share one
 * Data through shared_ptr<const>.
 */
#include "data/archive/location_tree.h"

#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QSet>

namespace kelvara::archive {

namespace {

const QList<Location> &emptyPlaces()
{
    // A function-local static, so childrenOf can return a reference for unknown ids that outlives
    // the call.
    static const QList<Location> empty;
    return empty;
}

} // namespace

LocationKind defaultChild(LocationKind parentKind)
{
    // Each kind proposes the next smaller one; compartments and bags propose bags, so the chain
    // bottoms out there.
    switch (parentKind) {
    case LocationKind::warehouse:
        return LocationKind::furniture;
    case LocationKind::furniture:
        return LocationKind::shelf;
    case LocationKind::shelf:
        return LocationKind::cabinet;
    case LocationKind::cabinet:
        return LocationKind::drawer;
    case LocationKind::drawer:
    case LocationKind::box:
        return LocationKind::compartment;
    case LocationKind::compartment:
    case LocationKind::bag:
        return LocationKind::bag;
    }
    // Reached only for a value outside the listed enumerators.
    return LocationKind::bag;
}

std::size_t TextHash::operator()(const QString &text) const noexcept
{
    // Hashes the UTF-16 units in place without copying; equal QStrings hold the same units, so
    // they hash equally.
    return std::hash<std::u16string_view>{}(
        std::u16string_view(reinterpret_cast<const char16_t *>(text.constData()), std::size_t(text.size())));
}

// Walks go by position in `places`; the first map of the tree is `indexById`, the second
// `children` (by the position of the parent) with `topLevel`.
struct LocationTree::Data
{
    QList<Location> places;
    QList<qsizetype> parentIndex; // position of the place the parent id names, or -1
    QList<qsizetype> canonical;   // position the place's own id names (differs only for shared ids)
    std::unordered_map<QString, qsizetype, TextHash> indexById;
    // Filled only at canonical positions, because parents are resolved through indexById; a place
    // whose id is shared by a later one keeps empty lists here.
    QList<QList<Location>> children;
    QList<QList<qsizetype>> childPositions;
    QList<Location> topLevel;
    QList<qsizetype> topLevelPositions;
};

// d is never null: a default tree holds empty Data, so every lookup reads as unknown or empty.
LocationTree::LocationTree()
    : d(std::make_shared<const Data>())
{
}

LocationTree::LocationTree(const QList<Location> &places)
{
    auto data = std::make_shared<Data>();
    data->places = places;
    data->indexById.reserve(std::size_t(places.size()));
    // A later place with the same id wins, as in any map by id.
    for (qsizetype i = 0; i < places.size(); ++i)
        data->indexById.insert_or_assign(places[i].id, i);
    const auto positionOf = [&](const QString &id) {
        const auto it = data->indexById.find(id);
        return it == data->indexById.end() ? qsizetype(-1) : it->second;
    };
    data->parentIndex.reserve(places.size());
    data->canonical.reserve(places.size());
    data->children.resize(places.size());
    data->childPositions.resize(places.size());
    for (qsizetype i = 0; i < places.size(); ++i) {
        const Location &place = places[i];
        // A parent id that names no place gives -1, which files the place as top-level.
        const qsizetype parent = place.parentId ? positionOf(*place.parentId) : -1;
        data->parentIndex.append(parent);
        // For a repeated id, the earlier copies point to the later position.
        data->canonical.append(positionOf(place.id));
        if (parent >= 0) {
            data->children[parent].append(place);
            data->childPositions[parent].append(i);
        } else {
            data->topLevel.append(place);
            data->topLevelPositions.append(i);
        }
    }
    // Frozen as const only after it is fully built.
    d = std::move(data);
}

const QList<Location> &LocationTree::places() const
{
    return d->places;
}

qsizetype LocationTree::indexOf(const QString &id) const
{
    const auto it = d->indexById.find(id);
    return it == d->indexById.end() ? -1 : it->second;
}

qsizetype LocationTree::parentIndexOf(qsizetype index) const
{
    // No bounds check: index must be a valid position.
    return d->parentIndex[index];
}

const Location *LocationTree::operator[](const QString &id) const
{
    const qsizetype index = indexOf(id);
    // For a shared id this is the last place with it.
    return index < 0 ? nullptr : &d->places[index];
}

const Location *LocationTree::operator[](const std::optional<QString> &id) const
{
    return id ? (*this)[*id] : nullptr;
}

const QList<Location> &LocationTree::childrenOf(const std::optional<QString> &id) const
{
    if (!id)
        return d->topLevel;
    const qsizetype index = indexOf(*id);
    // An unknown id gets the shared empty list rather than a new temporary.
    return index < 0 ? emptyPlaces() : d->children[index];
}

LocationTree::IndexChain LocationTree::chainIndicesOf(qsizetype index) const
{
    // Real chains are a handful of places deep: scan them; switch to a set only for long ones.
    constexpr qsizetype scanLimit = 16;
    IndexChain chain;
    QSet<qsizetype> seen;
    // Follows parentIndex until -1 or a repeat. Example: positions 5 -> 2 -> 5 give [5, 2]. An
    // index of -1 gives an empty chain, which makes chainOf empty for unknown ids.
    for (qsizetype at = index; at >= 0; at = d->parentIndex[at]) {
        if (chain.size() < scanLimit) {
            if (chain.contains(at))
                break;
        } else {
            // Past 16 links the set is seeded once from the chain and then grows, so long damaged
            // chains avoid quadratic scans.
            if (seen.isEmpty())
                seen = QSet<qsizetype>(chain.cbegin(), chain.cend());
            if (seen.contains(at))
                break;
            seen.insert(at);
        }
        chain.append(at);
    }
    return chain;
}

QList<const Location *> LocationTree::chainOf(const QString &id) const
{
    QList<const Location *> chain;
    for (qsizetype index : chainIndicesOf(indexOf(id)))
        chain.append(&d->places[index]);
    return chain;
}

QString LocationTree::pathOf(const QString &id) const
{
    QStringList names;
    const QList<const Location *> chain = chainOf(id);
    // Reversed so the root comes first: the chain [Drawer, Cabinet, Warehouse] gives "Warehouse ›
    // Cabinet › Drawer".
    for (auto it = chain.crbegin(); it != chain.crend(); ++it)
        names.append((*it)->name);
    return names.join(QStringLiteral(" \u203A "));
}

QStringList LocationTree::subtreeOf(const QString &id) const
{
    const qsizetype start = indexOf(id);
    // An unknown id still yields itself, so callers acting on the subtree still act on that id.
    if (start < 0)
        return {id};
    QStringList result;
    std::vector<bool> seen(std::size_t(d->places.size()), false);
    // An explicit stack: a long damaged chain must not exhaust the call stack.
    QList<qsizetype> pending{start};
    while (!pending.isEmpty()) {
        // A stack: children are pushed in reverse, so they pop in list order and the result is
        // pre-order.
        const qsizetype current = pending.takeLast();
        if (seen[current])
            continue;
        seen[current] = true;
        result.append(d->places[current].id);
        const QList<qsizetype> &children = d->childPositions[current];
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            pending.append(d->canonical[*it]);
    }
    return result;
}

QList<TreeEntry> LocationTree::flatten() const
{
    QList<TreeEntry> result;
    result.reserve(d->places.size());
    // Each id's children are listed once, so places sharing an id cannot make the walk repeat.
    std::vector<bool> expanded(std::size_t(d->places.size()), false);
    QList<std::pair<int, qsizetype>> pending;
    // Pushed in reverse so the first top-level place is emitted first.
    for (auto it = d->topLevelPositions.crbegin(); it != d->topLevelPositions.crend(); ++it)
        pending.append({0, *it});
    while (!pending.isEmpty()) {
        const auto [depth, position] = pending.takeLast();
        // Each popped position is emitted, even when its id was already expanded. Places reachable
        // only through a parent loop never appear.
        result.append({depth, d->places[position]});
        // Children are filed under canonical positions, so both the lookup and the expanded mark
        // go by that position.
        const qsizetype index = d->canonical[position];
        if (expanded[index])
            continue;
        expanded[index] = true;
        const QList<qsizetype> &children = d->childPositions[index];
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            pending.append({depth + 1, *it});
    }
    return result;
}

} // namespace kelvara::archive

#include "data/archive/location_tree.h"

#include <utility>

#include <QSet>

namespace kelvara::archive {

namespace {

const QList<Location> &emptyPlaces()
{
    static const QList<Location> empty;
    return empty;
}

} // namespace

LocationKind defaultChild(LocationKind parentKind)
{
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
    return LocationKind::bag;
}

LocationTree::LocationTree(const QList<Location> &places)
    : m_places(places)
{
    m_indexById.reserve(places.size());
    for (qsizetype i = 0; i < places.size(); ++i)
        m_indexById.insert(places[i].id, i);
    for (const Location &place : places) {
        if (place.parentId && m_indexById.contains(*place.parentId))
            m_children[*place.parentId].append(place);
        else
            m_topLevel.append(place);
    }
}

const Location *LocationTree::operator[](const QString &id) const
{
    const auto it = m_indexById.constFind(id);
    return it == m_indexById.cend() ? nullptr : &m_places[*it];
}

const Location *LocationTree::operator[](const std::optional<QString> &id) const
{
    return id ? (*this)[*id] : nullptr;
}

const QList<Location> &LocationTree::childrenOf(const std::optional<QString> &id) const
{
    if (!id)
        return m_topLevel;
    const auto it = m_children.constFind(*id);
    return it == m_children.cend() ? emptyPlaces() : *it;
}

QList<const Location *> LocationTree::chainOf(const QString &id) const
{
    // Real chains are a handful of places deep: scan them; switch to a set only for long ones.
    constexpr qsizetype scanLimit = 16;
    QList<const Location *> chain;
    QSet<const Location *> seen;
    for (const Location *place = (*this)[id]; place; place = (*this)[place->parentId]) {
        if (chain.size() < scanLimit) {
            if (chain.contains(place))
                break;
        } else {
            if (seen.isEmpty())
                seen = QSet<const Location *>(chain.cbegin(), chain.cend());
            if (seen.contains(place))
                break;
            seen.insert(place);
        }
        chain.append(place);
    }
    return chain;
}

QString LocationTree::pathOf(const QString &id) const
{
    QStringList names;
    const QList<const Location *> chain = chainOf(id);
    for (auto it = chain.crbegin(); it != chain.crend(); ++it)
        names.append((*it)->name);
    return names.join(QStringLiteral(" \u203A "));
}

QStringList LocationTree::subtreeOf(const QString &id) const
{
    QStringList result;
    QSet<QString> seen;
    // An explicit stack: a long damaged chain must not exhaust the call stack.
    QList<QString> pending{id};
    while (!pending.isEmpty()) {
        const QString current = pending.takeLast();
        if (seen.contains(current))
            continue;
        seen.insert(current);
        result.append(current);
        const QList<Location> &children = childrenOf(current);
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            pending.append(it->id);
    }
    return result;
}

QList<TreeEntry> LocationTree::flatten() const
{
    QList<TreeEntry> result;
    result.reserve(m_places.size());
    // Each id's children are listed once, so places sharing an id cannot make the walk repeat.
    QSet<QString> expanded;
    QList<std::pair<int, const Location *>> pending;
    for (auto it = m_topLevel.crbegin(); it != m_topLevel.crend(); ++it)
        pending.append({0, &*it});
    while (!pending.isEmpty()) {
        const auto [depth, place] = pending.takeLast();
        result.append({depth, *place});
        if (expanded.contains(place->id))
            continue;
        expanded.insert(place->id);
        const QList<Location> &children = childrenOf(place->id);
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            pending.append({depth + 1, &*it});
    }
    return result;
}

} // namespace kelvara::archive

/*
 * Keeps the set of open places and series as a list of ids in the stored preferences.
 * openLocations reads that list, falling back to the top-level places while nothing was ever
 * stored, and the pure helpers toggledEntry and allParents compute a new list. Each transition
 * reads the store's current value, builds the new list and writes the whole list back through
 * saveOpenLocations.
 */
#include "ui/locations/open_locations.h"

#include <QFuture>

#include "preferences_store.h"

namespace kelvara::ui::locations {

QStringList openLocations(const Preferences &preferences, const archive::LocationTree &tree)
{
    // Any stored list wins, even an empty one: after collapseAll nothing is open, not even the
    // top-level places.
    if (preferences.expandedLocations)
        return *preferences.expandedLocations;
    QStringList topLevel;
    for (const archive::Location &place : tree.childrenOf(std::nullopt))
        topLevel.append(place.id);
    return topLevel;
}

QStringList toggledEntry(QStringList open, const QString &entry)
{
    // removeAll returns how many copies it dropped. Zero means the entry was closed, so it is
    // added once; otherwise every copy goes at once.
    if (open.removeAll(entry) == 0)
        open.append(entry);
    return open;
}

QStringList allParents(const archive::LocationTree &tree)
{
    QStringList ids;
    QSet<QString> seen;
    for (const archive::Location &place : tree.places()) {
        // Each parent id is listed once, in the order its first child appears, and only when
        // looking it up in the tree succeeds.
        if (place.parentId && !seen.contains(*place.parentId) && tree[*place.parentId]) {
            seen.insert(*place.parentId);
            ids.append(*place.parentId);
        }
    }
    return ids;
}

QFuture<void> saveOpenLocations(PreferencesStore &store, const QStringList &open)
{
    // The new preferences are built from the store's current value, with only expandedLocations
    // given.
    return store.update(store.value().copyWith({.expandedLocations = open}));
}

QFuture<void> toggleOpen(PreferencesStore &store, const archive::LocationTree &tree, const QString &entry)
{
    return saveOpenLocations(store, toggledEntry(openLocations(store.value(), tree), entry));
}

QFuture<void> revealLocation(PreferencesStore &store, const archive::LocationTree *tree, const QString &placeId)
{
    // Without a tree the top-level fallback cannot be computed, so nothing is saved and the future
    // is ready at once.
    if (!tree)
        return QtFuture::makeReadyFuture();
    QStringList open = openLocations(store.value(), *tree);
    if (open.contains(placeId))
        return QtFuture::makeReadyFuture();
    // Only the place itself is added; its ancestors keep whatever state they had.
    open.append(placeId);
    return saveOpenLocations(store, open);
}

QFuture<void> expandAll(PreferencesStore &store, const archive::LocationTree &tree)
{
    return saveOpenLocations(store, allParents(tree));
}

QFuture<void> collapseAll(PreferencesStore &store)
{
    return saveOpenLocations(store, {});
}

} // namespace kelvara::ui::locations

#pragma once

#include <optional>

#include <QFuture>
#include <QSet>
#include <QString>
#include <QStringList>

#include "data/archive/location_tree.h"
#include "preferences.h"

namespace kelvara {
class PreferencesStore;
}

// The set of open places and series of the place list, kept in the preferences so that it
// survives restarts. It is never cleaned: ids of deleted places stay and change nothing.
namespace kelvara::ui::locations {

// The stored set; while nothing was ever stored, the top-level places (not stored).
QStringList openLocations(const Preferences &preferences, const archive::LocationTree &tree);
inline QSet<QString> openSet(const QStringList &open)
{
    return QSet<QString>(open.cbegin(), open.cend());
}

// The set with the entry (a place id or series key) removed, or added when it was not there.
QStringList toggledEntry(QStringList open, const QString &entry);
// The ids of every place with at least one child: series keys are not among them, so every
// series folds.
QStringList allParents(const archive::LocationTree &tree);

// Each transition reads the store's current value and saves the new set through it; the
// future fails when preferences.json could not be written (the new set stays current).
QFuture<void> saveOpenLocations(PreferencesStore &store, const QStringList &open);
QFuture<void> toggleOpen(PreferencesStore &store, const archive::LocationTree &tree, const QString &entry);
// Opens a place (the parent of a new child, the target of a drop). Nothing without a tree yet
// (null), or when the place is open already.
QFuture<void> revealLocation(PreferencesStore &store, const archive::LocationTree *tree, const QString &placeId);
QFuture<void> expandAll(PreferencesStore &store, const archive::LocationTree &tree);
// Saves the empty set: from then on even the top-level places are closed.
QFuture<void> collapseAll(PreferencesStore &store);

} // namespace kelvara::ui::locations

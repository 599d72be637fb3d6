#pragma once

#include <optional>

#include <QList>
#include <QSet>
#include <QString>

// The selection of the lists with bulk actions (the inventory's lots, the wanted list's rows):
// a set of row ids, none while selection mode is off, an empty set while it is on with nothing
// selected. Pure functions of the selection before and what happened.
namespace kelvara::ui {

using Selection = std::optional<QSet<QString>>;

// A tap in the mode, a long press anywhere: the mode starts when it was off; the id goes in, or
// out when it was in; unticking the last selected row ends the mode.
Selection toggledSelection(const Selection &selection, const QString &id);

// "Select all": the rows shown now join the selection (the mode starts when it was off); rows
// selected earlier and hidden now stay selected.
Selection withAllSelected(const Selection &selection, const QList<QString> &shownIds);

// What a list does when pruning leaves its selection empty.
enum class EmptiedSelection {
    // The mode stays on with nothing selected (the inventory).
    keepMode,
    // The mode ends (the wanted list).
    endMode,
};

// The selection without the ids of rows that no longer exist (rows hidden by a search or a
// filter still exist and stay). An empty selection stays as it is.
Selection prunedSelection(const Selection &selection, const QSet<QString> &existingIds, EmptiedSelection whenEmptied);

} // namespace kelvara::ui

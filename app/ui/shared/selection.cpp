/*
 * Computes the next selection from the previous one and an event, without touching any widget;
 * std::nullopt means selection mode is off.
 */
#include "ui/shared/selection.h"

namespace kelvara::ui {

Selection toggledSelection(const Selection &selection, const QString &id)
{
    QSet<QString> ids = selection.value_or(QSet<QString>());
    // remove returns false when the id was absent, so one call both tests membership and takes the
    // id out.
    if (!ids.remove(id))
        ids.insert(id);
    if (ids.isEmpty())
        return std::nullopt;
    return ids;
}

Selection withAllSelected(const Selection &selection, const QList<QString> &shownIds)
{
    QSet<QString> ids = selection.value_or(QSet<QString>());
    ids.reserve(ids.size() + shownIds.size());
    for (const QString &id : shownIds)
        ids.insert(id);
    return ids;
}

Selection prunedSelection(const Selection &selection, const QSet<QString> &existingIds, EmptiedSelection whenEmptied)
{
    // Mode off or nothing selected comes back unchanged.
    if (!selection || selection->isEmpty())
        return selection;
    QSet<QString> kept;
    for (const QString &id : *selection) {
        if (existingIds.contains(id))
            kept.insert(id);
    }
    // Nothing was pruned, so the selection comes back as passed.
    if (kept.size() == selection->size())
        return selection;
    if (kept.isEmpty() && whenEmptied == EmptiedSelection::endMode)
        return std::nullopt;
    return kept;
}

} // namespace kelvara::ui

/*
 * The placement page's decisions without widgets. PinnedPlan holds the user's pins and the
 * placements planned with them, planning again only when the planner object changes or a pin
 * changes; the free functions then read those placements for the counts, the list to apply, what
 * applying writes, a card's checkbox and suggestion line, and an option's detail line. A pin made
 * before any planner is only stored and takes effect at the next placementsFor.
 */
#include "ui/placement/placement_decisions.h"

#include <utility>

#include <QSet>

#include "l10n/app_localizations.h"
#include "ui/occupancy/occupancy_display.h"

namespace kelvara::ui::placement {

using archive::Placement;
using archive::PlacementReason;

const QList<Placement> &PinnedPlan::placementsFor(std::shared_ptr<const archive::PlacementPlanner> planner)
{
    // A null planner, or the very same planner object, returns the stored placements, which are
    // empty before any planner arrived.
    if (!planner || planner == m_planner)
        return m_placements;
    m_planner = std::move(planner);
    // A pin lives until its lot has a place, whichever way it got one.
    QSet<QString> unplaced;
    for (const archive::Lot &lot : m_planner->unplaced())
        unplaced.insert(lot.id);
    // For example, with pins for lots A and B and a new planner listing only A as unplaced, B's
    // pin is dropped.
    m_pins.removeIf([&](const auto &pin) { return !unplaced.contains(pin.key()); });
    m_placements = m_planner->plan(m_pins);
    return m_placements;
}

void PinnedPlan::pin(const QString &lotId, const std::optional<QString> &place, bool automatic)
{
    // Automatic removes the pin; otherwise a pin is stored even for no place, which means the lot
    // stays without one.
    if (automatic)
        m_pins.remove(lotId);
    else
        m_pins.insert(lotId, place);
    // Without a planner the placements stay as they are until placementsFor gets one.
    if (m_planner)
        m_placements = m_planner->plan(m_pins);
}

PlacementCounts countPlacements(const QList<Placement> &placements)
{
    PlacementCounts counts;
    counts.lots = int(placements.size());
    // For example, one unpinned placement with options, one pinned with options and one without
    // options give lots 3, toApply 2 and suggested 1.
    for (const Placement &placement : placements) {
        if (!placement.options.isEmpty()) {
            ++counts.toApply;
            if (!placement.pinned)
                ++counts.suggested;
        }
    }
    return counts;
}

QList<Placement> placementsToApply(const QList<Placement> &placements)
{
    QList<Placement> chosen;
    for (const Placement &placement : placements) {
        if (!placement.options.isEmpty())
            chosen.append(placement);
    }
    return chosen;
}

PlacementWrite placementWrite(const QList<Placement> &placements)
{
    PlacementWrite write;
    for (const Placement &placement : placements) {
        const std::optional<archive::PlacementOption> best = placement.best();
        // A placement whose best() gives nothing is left out of both the targets and the changes.
        if (!best)
            continue;
        write.targets.insert(placement.lot.id, best->locationId);
        // The change carries the lot's quantity and part number to the target, for the capacity
        // check.
        write.changes.append({placement.lot.quantity, best->locationId, placement.lot.partNum});
    }
    return write;
}

PlacementCheck placementCheck(const Placement &placement)
{
    const bool hasPlace = !placement.options.isEmpty();
    // Examples: options present gives checked and enabled; pinned with no options gives unchecked
    // but enabled; unpinned with no options gives neither.
    return {hasPlace, hasPlace || placement.pinned};
}

SuggestionLine suggestionLine(const Placement &placement)
{
    if (!placement.options.isEmpty())
        return SuggestionLine::place;
    // Without options, a pin means the user left the lot there; otherwise no place had room.
    return placement.pinned ? SuggestionLine::left : SuggestionLine::noRoom;
}

QString placementReasonLabel(const l10n::AppLocalizations &l, PlacementReason reason)
{
    switch (reason) {
    case PlacementReason::samePartColor:
        return l.placementReasonSamePartColor();
    case PlacementReason::samePart:
        return l.placementReasonSamePart();
    case PlacementReason::sameCategory:
        return l.placementReasonSameCategory();
    case PlacementReason::nextTo:
        return l.placementReasonNextTo();
    case PlacementReason::empty:
        return l.placementReasonEmpty();
    case PlacementReason::mixed:
        // Mixed, and any value not listed, end at the final return.
        break;
    }
    return l.placementReasonMixed();
}

QString optionDetail(const l10n::AppLocalizations &l, const QString &languageCode,
                     const archive::PlacementOption &option, bool pinned)
{
    // A pinned lot shows the user's choice instead of the planner's reason.
    const QString why = pinned ? l.placementChosen() : placementReasonLabel(l, option.reason);
    // The fraction of the place's occupancy after the move is formatted as a percentage in
    // `languageCode`.
    const QString room = option.after
                             ? l.occupancyFull(occupancy::formatPercent(languageCode, option.after->fraction()))
                             : l.placementUnknownSpace();
    return why + QStringLiteral(" · ") + room;
}

} // namespace kelvara::ui::placement

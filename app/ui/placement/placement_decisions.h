#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QMap>
#include <QString>

#include "data/archive/occupancy.h"
#include "data/archive/placement_planner.h"

namespace kelvara::l10n {
class AppLocalizations;
}

// What the placement page decides, without widgets: the user's pins and the plan made with
// them, the counts of the header and the button, a card's checkbox and suggestion line, and
// what applying writes.
namespace kelvara::ui::placement {

// The user's choices for the life of the page and the placements planned with them. Planning
// runs only for a new planner or a changed pin; every other rebuild reuses the placements.
class PinnedPlan
{
public:
    // The placements for `planner`. A planner other than the last one (the provider makes a new
    // one on every change of the lots, rows or estimate) drops the pins of lots it no longer
    // lists as unplaced and plans again; the same planner gives the stored placements.
    const QList<archive::Placement> &placementsFor(std::shared_ptr<const archive::PlacementPlanner> planner);

    // Automatic: the lot follows the suggestion again; else it goes to `place`, or stays
    // without a place for none. Plans again with the last planner.
    void pin(const QString &lotId, const std::optional<QString> &place, bool automatic);

    const archive::PlacementPins &pins() const { return m_pins; }
    const QList<archive::Placement> &placements() const { return m_placements; }
    const std::shared_ptr<const archive::PlacementPlanner> &planner() const { return m_planner; }

private:
    // Kept alive, so that a later planner can never come at the same address.
    std::shared_ptr<const archive::PlacementPlanner> m_planner;
    archive::PlacementPins m_pins;
    QList<archive::Placement> m_placements;
};

struct PlacementCounts
{
    int lots = 0;      // lots without a place
    int suggested = 0; // with a suggestion the user did not pin
    int toApply = 0;   // with a place to go to, suggested or chosen
};
PlacementCounts countPlacements(const QList<archive::Placement> &placements);

// The placements that have a place to go to, in order.
QList<archive::Placement> placementsToApply(const QList<archive::Placement> &placements);

// What applying writes: each lot to the place of its best option, and the pieces that arrive
// there for the capacity check. Placements without a best option are left out.
struct PlacementWrite
{
    QMap<QString, QString> targets; // lot id -> place id
    QList<archive::StockChange> changes;
};
PlacementWrite placementWrite(const QList<archive::Placement> &placements);

// A card's checkbox: checked while the lot has a place to go to; it can be unchecked then, and
// checked again only when the user left the lot without a place (a lot with no room anywhere
// has nothing to check).
struct PlacementCheck
{
    bool checked = false;
    bool enabled = false;

    bool operator==(const PlacementCheck &) const = default;
};
PlacementCheck placementCheck(const archive::Placement &placement);

enum class SuggestionLine {
    left,   // "Stays without a location": the user's choice
    noRoom, // "No place with enough room"
    place,  // the best option's place
};
SuggestionLine suggestionLine(const archive::Placement &placement);

QString placementReasonLabel(const l10n::AppLocalizations &l, archive::PlacementReason reason);

// The line under an option's place: why (or "your choice" for a pinned lot), " · ", and how
// full the place would be, or that its room cannot be estimated.
QString optionDetail(const l10n::AppLocalizations &l, const QString &languageCode,
                     const archive::PlacementOption &option, bool pinned);

} // namespace kelvara::ui::placement

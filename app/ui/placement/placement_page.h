#pragma once

#include <memory>

#include <QHash>
#include <QList>
#include <QWidget>

#include "data/archive/placement_planner.h"
#include "read_models.h"
#include "ui/placement/placement_decisions.h"
#include "ui/shared/page_states.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kelvara {
class Providers;
}

namespace kelvara::ui {
class Card;
class EmptyState;
class TopBar;
} // namespace kelvara::ui

namespace kelvara::ui::placement {

class PlacementTile;

// "Where do they go?": every lot without a place with the place the planner suggests for it.
// The user may pick another suggested place, any place, or none, lot by lot (the pins, kept for
// the life of the page), and then places every lot that has a place in one undoable change,
// after the capacity check. Follows the planner, the rows and the tree: a change of the archive
// plans again with the pins that remain.
class PlacementPage : public QWidget
{
    Q_OBJECT
public:
    explicit PlacementPage(Providers &providers, QWidget *parent = nullptr);

    // The state, for tests and screens.
    const PinnedPlan &plan() const { return m_plan; }
    bool isBusy() const { return m_busy; }
    QList<PlacementTile *> tiles() const;
    QPushButton *applyButton() const { return m_apply; }
    QLabel *summaryLabel() const { return m_summary; }
    Card *noMeasuresCard() const { return m_noMeasures; }
    QWidget *emptyState() const;
    // The page's body now: loading, failed, empty or the plan.
    QWidget *currentBody() const;
    QLabel *errorLabel() const { return m_body->failureLabel(); }
    bool isLoading() const;
    TopBar *topBar() const { return m_topBar; }

private:
    void scheduleRebuild();
    void rebuild();
    void showPlacements();
    void choose(const archive::Placement &placement);
    void pin(const QString &lotId, const std::optional<QString> &place, bool automatic);
    void apply();
    void setBusy(bool busy);
    void updateApplyButton();

    Providers &m_providers;
    PinnedPlan m_plan;
    bool m_busy = false;
    // The planner whose placements were last written; they stay disabled until the next plan
    // arrives, so that a click meanwhile cannot write them again.
    std::shared_ptr<const archive::PlacementPlanner> m_written;
    QHash<QString, InventoryRow> m_rows;
    bool m_rebuildScheduled = false;

    TopBar *m_topBar;
    PageStates *m_body;
    QWidget *m_planView;
    QLabel *m_summary;
    QLabel *m_help;
    Card *m_noMeasures;
    QLabel *m_noMeasuresText;
    QWidget *m_noMeasuresGap;
    QVBoxLayout *m_tileList;
    QList<PlacementTile *> m_tiles;
    QPushButton *m_apply;
};

} // namespace kelvara::ui::placement

/*
 * Lists each placement of the current plan as a reusable tile, lets the user pin a lot to a chosen
 * place or leave it unplaced, and writes the placements in one call after a capacity confirmation.
 * Changes from the planner, inventory-row and location-tree providers are merged through
 * scheduleRebuild into one queued rebuild. That rebuild refreshes the row lookup, hands the
 * planner to m_plan and calls showPlacements. A language change calls showPlacements directly from
 * the stored plan. m_busy and m_written together gate the apply button: it is off from the click
 * until the write settles, and a planner written with success stays off until m_plan holds a
 * different planner.
 */
#include "ui/placement/placement_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "providers.h"
#include "ui/icons.h"
#include "ui/occupancy/capacity_check.h"
#include "ui/placement/placement_choice_dialog.h"
#include "ui/placement/placement_tile.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/message_area.h"
#include "ui/shared/page_states.h"
#include "ui/shared/top_bar.h"
#include "ui/theme/theme_widgets.h"
#include "ui/undo/undo_buttons.h"

namespace kelvara::ui::placement {

using archive::Placement;

namespace {

// Handed to PageBody together with the plan view.
constexpr int maxBodyWidth = 1100;

} // namespace

PlacementPage::PlacementPage(Providers &providers, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_topBar = new TopBar(this);
    m_topBar->addAction(new UndoButtons(m_providers));
    column->addWidget(m_topBar);

    // The page's stack: rebuild and showPlacements switch it between loading, query failure, empty
    // state and m_planView.
    m_body = new PageStates(QStringLiteral("check_circle"), this);
    column->addWidget(m_body, 1);

    // The plan: header, the lots' cards, and below them, always in view, the apply button.
    auto *plan = new QWidget;
    auto *planLayout = new QVBoxLayout(plan);
    planLayout->setContentsMargins(0, 0, 0, 0);
    planLayout->setSpacing(0);

    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(16, 16, 16, 16);
    listLayout->setSpacing(0);
    m_summary = createLabel(TextRole::bodyLarge, ColorRole::onSurface, list);
    listLayout->addWidget(m_summary);
    listLayout->addSpacing(4);
    m_help = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, list);
    listLayout->addWidget(m_help);

    // Shown only when the planner has no measured candidates. m_noMeasuresGap is toggled with it,
    // so a hidden card leaves no 12 px gap above the tiles.
    m_noMeasures = new Card(ColorRole::tertiaryContainer, list);
    auto *noMeasuresRow = new QHBoxLayout(m_noMeasures);
    noMeasuresRow->setContentsMargins(16, 12, 16, 12);
    noMeasuresRow->setSpacing(12);
    noMeasuresRow->addWidget(createSymbol(QStringLiteral("straighten"), ColorRole::onTertiaryContainer, 24,
                                          IconForm::outlined, m_noMeasures),
                             0, Qt::AlignTop);
    m_noMeasuresText = createLabel(TextRole::bodyMedium, ColorRole::onTertiaryContainer, m_noMeasures);
    noMeasuresRow->addWidget(m_noMeasuresText, 1);
    m_noMeasuresGap = new QWidget(list);
    m_noMeasuresGap->setFixedHeight(12);
    listLayout->addWidget(m_noMeasuresGap);
    listLayout->addWidget(m_noMeasures);
    listLayout->addSpacing(8);

    // Tiles are parented to this layout's widget (list) and kept in m_tiles in the same order as
    // the plan's placements.
    m_tileList = new QVBoxLayout;
    m_tileList->setSpacing(8);
    listLayout->addLayout(m_tileList);
    // Keeps a short list of tiles at the top of the scroll area instead of spreading them out.
    listLayout->addStretch(1);

    auto *scroll = new QScrollArea(plan);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    planLayout->addWidget(scroll, 1);

    auto *applyRow = new QWidget(plan);
    auto *applyLayout = new QVBoxLayout(applyRow);
    applyLayout->setContentsMargins(16, 8, 16, 16);
    m_apply = new QPushButton(applyRow);
    styleButton(m_apply, ButtonKind::filled);
    m_apply->setIcon(icon(QStringLiteral("move_to_inbox")));
    applyLayout->addWidget(m_apply);
    planLayout->addWidget(applyRow);

    m_planView = new PageBody(plan, maxBodyWidth, m_body);
    m_body->addWidget(m_planView);

    connect(m_apply, &QPushButton::clicked, this, &PlacementPage::apply);

    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_topBar->setTitle(l.placementTitle());
        m_body->emptyState()->setTitle(l.placementEmpty());
        m_help->setText(l.placementHelp());
        m_noMeasuresText->setText(l.placementNoMeasures());
        // Numbers and reasons follow the language: the cards again, from the stored plan.
        showPlacements();
    });
    // All three providers go through scheduleRebuild, so a change that touches several of them is
    // planned and drawn once.
    m_providers.placementPlannerProvider().watch(this, [this] { scheduleRebuild(); });
    m_providers.inventoryRowsProvider().watch(this, [this] { scheduleRebuild(); });
    m_providers.locationTreeProvider().watch(this, [this] { scheduleRebuild(); });
    // Runs synchronously, so the page opens already in its loading, failed or plan state.
    rebuild();
}

QList<PlacementTile *> PlacementPage::tiles() const
{
    return m_tiles;
}

QWidget *PlacementPage::emptyState() const
{
    return m_body->emptyState();
}

QWidget *PlacementPage::currentBody() const
{
    return m_body->currentWidget();
}

bool PlacementPage::isLoading() const
{
    return m_body->isLoading();
}

void PlacementPage::scheduleRebuild()
{
    // The providers of one change follow each other: one rebuild for all of them.
    if (m_rebuildScheduled)
        return;
    // Cleared at the start of rebuild, so a change arriving after that schedules another rebuild
    // and is not lost.
    m_rebuildScheduled = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void PlacementPage::rebuild()
{
    m_rebuildScheduled = false;
    Provider<archive::PlacementPlanner> &planner = m_providers.placementPlannerProvider();
    Provider<archive::LocationTree> &tree = m_providers.locationTreeProvider();
    // A planner error wins over everything else, even when older values are still present.
    if (planner.hasError()) {
        m_body->showQueryFailure(planner);
        return;
    }
    // Planner and tree are required. Inventory rows are optional: without them, tiles fall back to
    // the lot's part number and colour id.
    if (!planner.value() || !tree.value()) {
        m_body->showLoading();
        return;
    }
    m_rows.clear();
    // Keyed by lot id. If two rows share a lot id, the later one replaces the earlier.
    if (const QList<InventoryRow> *rows = m_providers.inventoryRowsProvider().value()) {
        for (const InventoryRow &row : *rows)
            m_rows.insert(row.lot.id, row);
    }
    // Plans again from the provider's current planner; showPlacements then draws from m_plan.
    m_plan.placementsFor(planner.sharedValue());
    showPlacements();
}

void PlacementPage::showPlacements()
{
    const archive::LocationTree *tree = m_providers.locationTreeProvider().value();
    // Also called from the language callback, which can run before any plan or localization scope
    // exists. It then draws nothing and leaves the body as it is.
    if (!m_plan.planner() || !tree || !l10n::LocalizationScope::find(this))
        return;
    const QList<Placement> &placements = m_plan.placements();
    if (placements.isEmpty()) {
        m_body->showEmpty();
        return;
    }
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    const QString language = languageOf(this);
    // One count feeds three places: the summary (lots, suggested), the apply button text and its
    // enabled state (toApply).
    const PlacementCounts counts = countPlacements(placements);
    m_summary->setText(l.placementSummary(counts.lots, counts.suggested));
    const bool noMeasures = !m_plan.planner()->hasMeasuredCandidates();
    m_noMeasures->setVisible(noMeasures);
    m_noMeasuresGap->setVisible(noMeasures);

    // The cards are kept and refilled; only the surplus goes.
    while (m_tiles.size() > placements.size())
        delete m_tiles.takeLast();
    while (m_tiles.size() < placements.size()) {
        auto *tile = new PlacementTile(m_tileList->parentWidget());
        const int index = int(m_tiles.size());
        // The handler captures the tile's position, not a placement, so it picks whatever sits at
        // that index when tapped. The bounds check covers a plan that shrank while showPlacements
        // returned early.
        connect(tile, &PlacementTile::tapped, this, [this, index] {
            if (index < m_plan.placements().size())
                choose(m_plan.placements().at(index));
        });
        // Unchecking pins the lot with no place; checking pins it back to automatic.
        // tile->placement() is the one last given to setPlacement.
        connect(tile, &PlacementTile::checkToggled, this, [this, tile](bool checked) {
            pin(tile->placement().lot.id, std::nullopt, checked);
        });
        m_tileList->addWidget(tile);
        m_tiles.append(tile);
    }
    for (qsizetype i = 0; i < placements.size(); ++i) {
        const Placement &placement = placements[i];
        const auto row = m_rows.constFind(placement.lot.id);
        // A null row tells the tile that the rows are missing, so it shows fallback texts.
        m_tiles[i]->setPlacement(l, language, placement, row == m_rows.cend() ? nullptr : &*row, *tree);
    }
    m_apply->setText(l.placementApply(counts.toApply));
    updateApplyButton();
    m_body->setCurrentWidget(m_planView);
}

void PlacementPage::updateApplyButton()
{
    // A null m_written never matches, so before the first write only the busy flag and the count
    // decide.
    const bool written = m_written && m_written == m_plan.planner();
    m_apply->setEnabled(!m_busy && !written && countPlacements(m_plan.placements()).toApply > 0);
}

void PlacementPage::setBusy(bool busy)
{
    m_busy = busy;
    updateApplyButton();
}

void PlacementPage::choose(const Placement &placement)
{
    const archive::LocationTree *tree = m_providers.locationTreeProvider().value();
    if (!tree)
        return;
    const auto row = m_rows.constFind(placement.lot.id);
    // The dialog title prefers the catalogue part name and falls back to the lot's part number.
    const QString name = row != m_rows.cend() && row->part ? row->part->name : placement.lot.partNum;
    // Copied: the placement reference points into m_plan, which can change while the dialog is
    // open.
    const QString lotId = placement.lot.id;
    choosePlacement(this, placement, name, *tree)
        .then(this, [this, lotId](const std::optional<PlacementChoice> &choice) {
            // An empty choice means the dialog was dismissed and nothing is pinned.
            if (choice)
                pin(lotId, choice->place, choice->automatic);
        });
}

void PlacementPage::pin(const QString &lotId, const std::optional<QString> &place, bool automatic)
{
    m_plan.pin(lotId, place, automatic);
    showPlacements();
}

void PlacementPage::apply()
{
    // Repeats the button's gate, because apply can be reached while the button still looks
    // enabled.
    if (m_busy || !m_plan.planner() || m_written == m_plan.planner())
        return;
    const PlacementWrite write = placementWrite(m_plan.placements());
    if (write.targets.isEmpty())
        return;
    // Busy from here on, through the capacity question: a second click cannot ask, or write,
    // the same placements again.
    setBusy(true);
    // Captured at the click, so the write goes to the repository of that moment, and m_written
    // records the planner these placements came from even if a new plan arrives meanwhile.
    const std::shared_ptr<const archive::PlacementPlanner> planner = m_plan.planner();
    const std::shared_ptr<archive::ArchiveRepository> repository = m_providers.archiveRepoProvider().current();
    occupancy::confirmCapacity(this, m_providers, write.changes, {WriteAction::placeLots, write.targets.size()})
        .then(this,
              [this, planner, repository, targets = write.targets](QFuture<bool> asked) {
                  // A future that throws counts as a refusal, just like a "no", and clears the
                  // busy state.
                  bool proceed = false;
                  try {
                      proceed = asked.result();
                  } catch (...) {
                  }
                  if (!proceed) {
                      setBusy(false);
                      return;
                  }
                  const WriteAction action{WriteAction::placeLots, targets.size()};
                  // reportFailure is given the write's future and the action; success is checked
                  // on its result below.
                  QFuture<void> written = reportFailure(this, repository->placeLots(targets), action);
                  written.then(this, [this, planner](QFuture<void> done) {
                      // The placements shown stay until the lots' new places arrive; they are
                      // not to be written again meanwhile.
                      if (succeeded(done))
                          m_written = planner;
                      setBusy(false);
                  });
              })
        .onCanceled(this, [this] { setBusy(false); });
}

} // namespace kelvara::ui::placement

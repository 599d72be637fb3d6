/*
 * Shows one container's grid page and carries out what its grid view, top bar and add button ask
 * for. Changes from the three providers run through scheduleRebuild into rebuild, which picks the
 * stacked body's page. That page is the loading bar (index 0) until the place tree exists, the
 * not-found notice (index 1) when the place is missing, the set-up screen for a place without a
 * grid, or else the grid view fed a fresh GridView::State. The user's choices kept between
 * rebuilds are m_chosenMode and m_placingId. Each write goes through the repository taken when the
 * request was made, and layout changes from resizing, merging and placing pass a capacity check
 * first.
 */
#include "ui/grid/grid_page.h"

#include <algorithm>
#include <memory>

#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "providers.h"
#include "ui/grid/grid_area.h"
#include "ui/grid/grid_setup.h"
#include "ui/grid/grid_summaries.h"
#include "ui/grid/grid_view.h"
#include "ui/grid/merge_dialog.h"
#include "ui/icons.h"
#include "ui/occupancy/capacity_check.h"
#include "ui/routes.h"
#include "ui/shared/add_button.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/bottom_sheet.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/failed_reads.h"
#include "ui/shared/language.h"
#include "ui/shared/menu_item.h"
#include "ui/shared/message_area.h"
#include "ui/shared/navigator.h"
#include "ui/shared/read_failure_card.h"
#include "ui/shared/screen_size.h"
#include "ui/shared/segmented_switch.h"
#include "ui/shared/top_bar.h"
#include "ui/theme/theme_widgets.h"
#include "ui/undo/undo_buttons.h"

namespace kelvara::ui::grid {

using archive::GridCell;
using archive::GridOccupancy;
using archive::Location;
using archive::LocationTree;

namespace {

// Maps each cell menu action to the icon name its sheet entry shows; the empty string after the
// switch covers a value outside the enumerators.
QString menuSymbol(CellAction action)
{
    switch (action) {
    case CellAction::open:
        return QStringLiteral("inventory_2");
    case CellAction::move:
        return QStringLiteral("open_with");
    case CellAction::split:
        return QStringLiteral("call_split");
    case CellAction::unplace:
        return QStringLiteral("grid_off");
    case CellAction::edit:
        return QStringLiteral("edit");
    case CellAction::remove:
        return QStringLiteral("delete");
    }
    return {};
}

// The localized entry text for each action, switched over the same cases as menuSymbol; tileMenu
// pairs the two for every entry it adds.
QString menuLabel(const l10n::AppLocalizations &l, CellAction action)
{
    switch (action) {
    case CellAction::open:
        return l.showContents();
    case CellAction::move:
        return l.gridMove();
    case CellAction::split:
        return l.gridSplit();
    case CellAction::unplace:
        return l.gridUnplace();
    case CellAction::edit:
        return l.edit();
    case CellAction::remove:
        return l.deleteAction();
    }
    return {};
}

} // namespace

// Builds every fixed widget once and wires the signals, then calls rebuild directly so the first
// frame already shows loading, not-found or the place; later updates come through scheduleRebuild.
GridPage::GridPage(Providers &providers, const QString &locationId, const std::optional<QString> &highlightId,
                   QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
    , m_locationId(locationId)
    , m_highlightId(highlightId)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new TopBar(this);
    m_bar->addAction(new UndoButtons(m_providers));
    m_modeSwitch = new SegmentedSwitch;
    m_bar->addAction(m_modeSwitch);
    m_edit = m_bar->addIconAction(QStringLiteral("edit"), QString());
    m_labels = m_bar->addIconAction(QStringLiteral("qr_code"), QString());
    m_contents = m_bar->addIconAction(QStringLiteral("inventory_2"), QString());
    // On a narrow window the place's actions wait in a menu: the title keeps the room for the name.
    m_more = m_bar->addIconAction(QStringLiteral("more_vert"), QString());
    // Hidden until showPlace finds the window narrow; rebuild hides it again while no place is
    // shown.
    m_more->hide();
    column->addWidget(m_bar);
    // What the page could not read (the places, the fill, the pieces) is said under its bar, with
    // Retry; the page reads it again by itself too.
    const QList<ProviderBase *> cells{&m_providers.locationTreeProvider(), &m_providers.inventoryRowsProvider(),
                                      &m_providers.occupancyProvider()};
    m_reads = new FailedReads(this, cells);
    // The card's Retry hands over to m_reads, which covers the same three providers as the card.
    m_failure = new ReadFailureCard(cells, [this] { m_reads->retry(); }, QMargins(16, 8, 16, 0));
    column->addWidget(m_failure);

    m_body = new QStackedWidget(this);
    m_loading = new QProgressBar(m_body);
    // A 0..0 range makes the bar indeterminate, since there is no progress figure while the tree
    // is unread.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setMaximumWidth(160);
    auto *loadingBox = new QWidget(m_body);
    auto *loadingLayout = new QVBoxLayout(loadingBox);
    loadingLayout->addWidget(m_loading, 0, Qt::AlignCenter);
    // The order of the body's pages matters: isLoading and rebuild address the loading box as
    // index 0 and the not-found notice as index 1; the set-up screen is appended later, only when
    // needed.
    m_body->addWidget(loadingBox);
    m_notFound = new EmptyState(QStringLiteral("search_off"), QString(), QString(), nullptr, m_body);
    m_body->addWidget(m_notFound);
    m_view = new GridView(m_body);
    m_body->addWidget(m_view);
    column->addWidget(m_body, 1);

    // Made on the body so it floats over the grid; it stays hidden until showPlace shows a grid in
    // use mode.
    m_fab = new AddButton(m_body, this);
    m_fab->hide();

    connect(m_modeSwitch, &SegmentedSwitch::chosen, this,
            [this](int index) { setMode(index == 0 ? GridMode::use : GridMode::design); });
    connect(m_view, &GridView::modeChosen, this, &GridPage::setMode);
    connect(m_view, &GridView::resizeRequested, this, &GridPage::resizeGrid);
    connect(m_view, &GridView::fillRequested, this, &GridPage::fillEmptyCells);
    connect(m_view, &GridView::removeRequested, this, &GridPage::removeGrid);
    connect(m_view, &GridView::placingChosen, this, &GridPage::setPlacingId);
    connect(m_view->area(), &GridArea::tileTapped, this, &GridPage::onTileTapped);
    connect(m_view->area(), &GridArea::tileLongPressed, this,
            [this](const QString &id) { routes::openQuickAdd(this, m_providers, {.placeId = id}); });
    connect(m_view->area(), &GridArea::selectionCommitted, this, &GridPage::commit);
    connect(m_edit, &QToolButton::clicked, this, [this] {
        // Each button reads the place at click time, so a click while the place is missing does
        // nothing.
        if (const std::optional<Location> place = currentPlace())
            routes::openPlaceEditor(this, m_providers, std::nullopt, *place);
    });
    connect(m_labels, &QToolButton::clicked, this, [this] {
        if (const std::optional<Location> place = currentPlace())
            routes::openLabels(this, m_providers, place->id);
    });
    connect(m_contents, &QToolButton::clicked, this, [this] {
        if (const std::optional<Location> place = currentPlace())
            routes::openInventory(this, m_providers, place->id);
    });
    connect(m_more, &QToolButton::clicked, this, &GridPage::showMoreMenu);
    connect(m_fab, &QPushButton::clicked, this,
            [this] { routes::openQuickAdd(this, m_providers, {.placeId = m_locationId}); });

    // The texts are set only here, so they follow a language change without any rebuild.
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_modeSwitch->setSegments({l.gridModeUse(), l.gridModeEdit()});
        m_edit->setToolTip(l.editLocation());
        m_labels->setToolTip(l.printLabels());
        m_contents->setToolTip(l.showContents());
        m_more->setToolTip(l.moreActions());
        m_fab->setLabel(l.quickAddTitle());
        m_notFound->setTitle(l.labelLocationNotFound());
    });
    // Each of the three providers leads to the same queued rebuild, so a change that touches
    // several of them shows once.
    m_providers.locationTreeProvider().watch(this, [this] { scheduleRebuild(); });
    m_providers.inventoryRowsProvider().watch(this, [this] { scheduleRebuild(); });
    m_providers.occupancyProvider().watch(this, [this] { scheduleRebuild(); });
    rebuild();
}

GridMode GridPage::mode() const
{
    const std::optional<Location> place = currentPlace();
    // effectiveMode combines the user's choice, if any, with whether the current place has a grid
    // at this moment.
    return effectiveMode(m_chosenMode, place && hasGrid(*place));
}

bool GridPage::isLoading() const
{
    // True while the body shows the loading box, which rebuild picks only when the place tree has
    // no value yet.
    return m_body->currentIndex() == 0;
}

bool GridPage::isNarrow() const
{
    // Measures the top-level window, not the page, so the page follows the window's width wherever
    // it sits.
    return window()->width() < narrowBelow;
}

std::optional<Location> GridPage::currentPlace() const
{
    // Looks the page's place up in the current tree on every call, so callers see renames and
    // deletions.
    return placeById(m_locationId);
}

std::optional<Location> GridPage::placeById(const QString &id) const
{
    const LocationTree *tree = m_providers.locationTreeProvider().value();
    const Location *place = tree ? (*tree)[id] : nullptr;
    // Returns a copy, so callers hold no pointer into the tree; empty when the tree is unread or
    // has no such id.
    return place ? std::optional(*place) : std::nullopt;
}

void GridPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The base handler runs first; followWidth then rebuilds only if narrowness changed.
    followWidth();
}

bool GridPage::event(QEvent *event)
{
    // A page made before it joins its window took its own width for the window's: it looks
    // again as soon as it joins, before its wide title bar can widen a narrow window.
    if (event->type() == QEvent::ParentChange)
        followWidth();
    return QWidget::event(event);
}

void GridPage::followWidth()
{
    // m_shownNarrow is empty until a place was shown, so nothing rebuilds before then; afterwards
    // a rebuild follows only a crossing of narrowBelow in either direction, e.g. shown at 640 wide
    // and now 580.
    if (m_shownNarrow && *m_shownNarrow != isNarrow())
        rebuild();
}

void GridPage::scheduleRebuild()
{
    // The providers of one change follow each other: one rebuild for all of them.
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    // Queued, the call runs only after the current event handling returns, so providers reporting
    // one after another land in one rebuild; rebuild clears the flag so any later change schedules
    // anew.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void GridPage::rebuild()
{
    // Cleared first so a change after this point can schedule the next rebuild; direct calls clear
    // it too, and a call already queued then rebuilds once more.
    m_rebuildScheduled = false;
    const LocationTree *tree = m_providers.locationTreeProvider().value();
    const Location *place = tree ? (*tree)[m_locationId] : nullptr;
    if (!place) {
        // No tree yet means still loading (index 0); a tree without this id means the place is
        // unknown or deleted (index 1).
        m_body->setCurrentIndex(tree ? 1 : 0);
        m_bar->setTitle(QString());
        // Every bar action and the add button are hidden, since none of them has a place to act
        // on.
        for (QWidget *action : {static_cast<QWidget *>(m_modeSwitch), static_cast<QWidget *>(m_edit),
                                static_cast<QWidget *>(m_labels), static_cast<QWidget *>(m_contents),
                                static_cast<QWidget *>(m_more), static_cast<QWidget *>(m_fab)})
            action->hide();
        return;
    }
    showPlace(*tree, *place);
}

void GridPage::showPlace(const LocationTree &tree, const Location &place)
{
    const bool narrow = isNarrow();
    // Remembered for followWidth, which compares later widths against it.
    m_shownNarrow = narrow;
    const bool grid = hasGrid(place);
    m_bar->setTitle(pageTitle(narrow, place, tree));
    m_edit->setVisible(!narrow);
    m_labels->setVisible(!narrow);
    m_contents->setVisible(!narrow);
    m_more->setVisible(narrow);
    // Shown only when the place has a grid and the window is wide.
    m_modeSwitch->setVisible(grid && !narrow);

    if (!grid) {
        // Created on first need and reused by later rebuilds, where setPlace refreshes it while
        // the user's choices stay.
        if (!m_setup) {
            m_setup = new GridSetup(place, [this](int rows, int cols, bool fill) { return createGrid(rows, cols, fill); },
                                    m_body);
            m_body->addWidget(m_setup);
        }
        m_setup->setPlace(place);
        m_body->setCurrentWidget(m_setup);
        m_fab->hide();
        return;
    }
    if (m_setup) {
        // The set-up keeps its choices only while it is shown.
        m_setup->deleteLater();
        m_setup = nullptr;
    }

    const QList<Location> &children = tree.childrenOf(place.id);
    // A pending move is dropped when its place is no longer one of this container's children, for
    // example after it was deleted or moved elsewhere meanwhile.
    if (m_placingId && !std::any_of(children.cbegin(), children.cend(),
                                    [this](const Location &child) { return child.id == *m_placingId; }))
        m_placingId.reset();
    // true, because only a place with a grid gets this far.
    const GridMode mode = effectiveMode(m_chosenMode, true);
    m_modeSwitch->setSelected(mode == GridMode::design ? 1 : 0);

    GridView::State state;
    state.place = place;
    state.path = tree.pathOf(place.id);
    // The occupancy of the place's rows and columns by its children; commit, fillEmptyCells and
    // place later read it back from the view's state.
    state.grid = GridOccupancy(*place.gridRows, *place.gridCols, children);
    const QList<InventoryRow> *rows = m_providers.inventoryRowsProvider().value();
    // Pieces not yet read count as none, so tiles still show while the inventory read is pending
    // or failed; the occupancy value is passed as it stands.
    state.tiles = gridTiles(tree, place.id, state.grid, summarize(tree, place.id, rows ? *rows : QList<InventoryRow>()),
                            m_providers.occupancyProvider().value());
    state.unplaced = unplacedChildren(children);
    state.mode = mode;
    state.placingId = m_placingId;
    state.highlight = highlightedId(mode, m_placingId, m_highlightId);
    state.narrow = narrow;
    // The add button floats over the end of the grid in use mode: the grid keeps clear of it.
    state.bottomRoom = mode == GridMode::use ? m_fab->coveredHeight() - kFabMargin : 0;
    m_view->setState(std::move(state));
    m_body->setCurrentWidget(m_view);
    m_fab->setVisible(mode == GridMode::use);
}

void GridPage::showMoreMenu()
{
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    // The menu deletes itself on close, so each tap builds a fresh one in the current language.
    QMenu *menu = createMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The same actions as the buttons a wider window shows.
    const QList<QToolButton *> buttons{m_edit, m_labels, m_contents};
    menuItem(menu, 0, QStringLiteral("edit"), l.editLocation());
    menuItem(menu, 1, QStringLiteral("qr_code"), l.printLabels());
    menuItem(menu, 2, QStringLiteral("inventory_2"), l.showContents());
    // Each entry's data is its index in buttons, so choosing one clicks the matching hidden button
    // and runs the same handler as on a wide window.
    connect(menu, &QMenu::triggered, this, [buttons](QAction *entry) { buttons.value(entry->data().toInt())->click(); });
    // Lines the menu's right edge up with the button's and opens it just below the button.
    menu->popup(m_more->mapToGlobal(QPoint(m_more->width() - menu->sizeHint().width(), m_more->height())));
}

// Returns a future that GridSetup awaits to re-enable its Create button: it finishes at once when
// the place or tree is missing, and otherwise after the writes, whether they succeeded or failed.
QFuture<void> GridPage::createGrid(int rows, int cols, bool fill)
{
    const std::optional<Location> place = currentPlace();
    const LocationTree *tree = m_providers.locationTreeProvider().value();
    if (!place || !tree)
        return QtFuture::makeReadyFuture();
    // Shared so the nested continuations can finish the promise after this function has returned.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    const std::shared_ptr<archive::ArchiveRepository> repository = m_providers.archiveRepoProvider().current();
    // The cells to fill are those the place's children leave free in the new size.
    const QList<archive::GridPosition> cells = GridOccupancy(rows, cols, tree->childrenOf(place->id)).freeCells();
    const archive::LocationKind kind = archive::defaultChild(place->kind);
    const QString id = place->id;
    // reportFailure shows a failed write to the user; the continuation only checks succeeded so it
    // can stop.
    QFuture<void> setting = reportFailure(this, repository->setGrid(id, rows, cols), WriteAction::editGrid);
    setting.then(this, [=, this](QFuture<void> set) {
        if (!succeeded(set))
            return done->finish();
        if (!fill) {
            // Without a fill the page switches to design mode for laying out cells; after a
            // successful fill it switches to use mode.
            setMode(GridMode::design);
            return done->finish();
        }
        QFuture<void> filling =
            reportFailure(this, repository->addGridCells(id, cells, kind), WriteAction::editGrid);
        filling.then(this, [=, this](QFuture<void> filled) {
            if (succeeded(filled))
                setMode(GridMode::use);
            done->finish();
        });
    });
    return done->future();
}

// Asks occupancy::confirmLayoutCapacity first, which takes columns before rows; the grid is
// rewritten only if it allows going on.
void GridPage::resizeGrid(int rows, int cols)
{
    // Repository and id are taken now, so the write after the dialog goes to the repository and
    // place of the request even if those change meanwhile.
    const std::shared_ptr<archive::ArchiveRepository> repository = m_providers.archiveRepoProvider().current();
    const QString id = m_locationId;
    occupancy::confirmLayoutCapacity(this, m_providers, id, cols, rows).then(this, [=, this](bool proceed) {
        if (proceed)
            reportFailure(this, repository->setGrid(id, rows, cols), WriteAction::editGrid);
    });
}

void GridPage::fillEmptyCells()
{
    const std::optional<Location> place = currentPlace();
    if (!place)
        return;
    // The free cells come from the state the view last showed, so they match what the user saw
    // when asking.
    const QList<archive::GridPosition> cells = m_view->state().grid.freeCells();
    // A full grid writes nothing.
    if (cells.isEmpty())
        return;
    reportFailure(this,
                  m_providers.archiveRepoProvider().current()->addGridCells(place->id, cells,
                                                                            archive::defaultChild(place->kind)),
                  WriteAction::editGrid);
}

// Asks for confirmation and then clears the grid; on success it drops the mode choice and any
// pending move and rebuilds at once rather than waiting for the providers.
void GridPage::removeGrid()
{
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    Confirmation question;
    question.icon = QStringLiteral("grid_off");
    question.title = l.gridRemove();
    question.message = l.gridRemoveMessage();
    question.confirmLabel = l.gridRemove();
    question.cancelLabel = l.cancel();
    const std::shared_ptr<archive::ArchiveRepository> repository = m_providers.archiveRepoProvider().current();
    const QString id = m_locationId;
    confirm(this, question).then(this, [=, this](bool yes) {
        if (!yes)
            return;
        reportFailure(this, repository->clearGrid(id), WriteAction::editGrid).then(this, [this](QFuture<void> cleared) {
            if (!succeeded(cleared))
                return;
            m_chosenMode.reset();
            m_placingId.reset();
            rebuild();
        });
    });
}

void GridPage::setMode(GridMode mode)
{
    // Any mode choice, even the mode already shown, cancels a pending move before the rebuild.
    m_chosenMode = mode;
    m_placingId.reset();
    rebuild();
}

void GridPage::setPlacingId(const std::optional<QString> &id)
{
    m_placingId = id;
    rebuild();
}

void GridPage::onTileTapped(const QString &id)
{
    // Taps on ids no longer in the tree are dropped.
    const std::optional<Location> place = placeById(id);
    if (!place)
        return;
    // In design mode a tap opens the place's menu; in use mode it opens the place itself.
    if (mode() == GridMode::design)
        tileMenu(*place);
    else
        open(*place);
}

void GridPage::commit(const GridCell &selection)
{
    const std::optional<Location> container = currentPlace();
    // Selections count only while the current place still has a grid.
    if (!container || !hasGrid(*container))
        return;
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    // decideCommit weighs the selection against the shown occupancy and any place being moved;
    // this switch only carries out its verdict.
    const CommitDecision decision = decideCommit(m_view->state().grid, selection, m_placingId);
    switch (decision.action) {
    case CommitAction::create: {
        archive::LocationInput input;
        // A new place takes the decided code as both code and name, the container's default child
        // kind, and the selected cell.
        input.code = decision.code;
        input.name = decision.code;
        input.kind = archive::defaultChild(container->kind);
        input.parentId = container->id;
        input.cell = selection;
        reportFailure(this, m_providers.archiveRepoProvider().current()->addLocation(input), WriteAction::addLocation);
        break;
    }
    case CommitAction::merge:
        merge(decision.ids, selection);
        break;
    case CommitAction::cutsPlace:
        // Refusals are only reported in a message; nothing is written.
        showMessage(this, l.gridSelectionCutsDrawer());
        break;
    case CommitAction::place:
        place(decision.ids.constFirst(), selection);
        break;
    case CommitAction::busy:
        showMessage(this, l.gridCellsBusy());
        break;
    case CommitAction::nothing:
        break;
    }
}

void GridPage::merge(const QStringList &ids, const GridCell &selection)
{
    const LocationTree *tree = m_providers.locationTreeProvider().value();
    if (!tree || ids.isEmpty())
        return;
    QList<Location> places;
    for (const QString &id : ids) {
        // Ids missing from the tree are skipped here, so places can be shorter than ids, while
        // mergeLocations still gets every id.
        if (const Location *place = (*tree)[id])
            places.append(*place);
    }
    const std::shared_ptr<archive::ArchiveRepository> repository = m_providers.archiveRepoProvider().current();
    // Every merge passes the capacity check first; the survivor remains and the ids are merged
    // into it over the selection.
    const auto mergeInto = [this, repository, ids, selection](const QString &survivor) {
        occupancy::confirmMergeCapacity(this, m_providers, survivor, ids, selection).then(this, [=, this](bool proceed) {
            if (proceed)
                reportFailure(this, repository->mergeLocations(survivor, ids, selection), WriteAction::editGrid);
        });
    };
    // With a single found place there is no survivor to choose.
    if (places.size() == 1) {
        mergeInto(places.constFirst().id);
        return;
    }
    chooseMergeSurvivor(this, places, selection).then(this, [mergeInto](const QString &survivor) {
        // An empty survivor ends it without any write.
        if (!survivor.isEmpty())
            mergeInto(survivor);
    });
}

void GridPage::place(const QString &id, const GridCell &selection)
{
    // The pending move ends once the cell is chosen, whether or not the check then lets it
    // through.
    setPlacingId(std::nullopt);
    const std::shared_ptr<archive::ArchiveRepository> repository = m_providers.archiveRepoProvider().current();
    const GridOccupancy &grid = m_view->state().grid;
    // Only the moved place gets a new cell and the size stays as shown, so the check sees the
    // layout with just that change.
    const QHash<QString, GridCell> moved{{id, selection}};
    occupancy::confirmLayoutCapacity(this, m_providers, m_locationId, grid.gridCols(), grid.gridRows(), moved)
        .then(this, [=, this](bool proceed) {
            if (proceed)
                reportFailure(this, repository->placeInGrid(id, selection), WriteAction::editGrid);
        });
}

void GridPage::tileMenu(const Location &place)
{
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    auto *sheet = new BottomSheet;
    // Header, divider, then the entries; an empty entry from cellMenuEntries adds a divider
    // instead of an item.
    sheet->addWidget(routes::placeMenuHeader(this, m_providers, place));
    sheet->addDivider();
    for (const std::optional<CellAction> &entry : cellMenuEntries(place)) {
        if (!entry) {
            sheet->addDivider();
            continue;
        }
        const QString help = *entry == CellAction::split ? l.gridSplitHelp() : QString();
        // Only the split entry gets a help line, and only the remove entry gets true as the last
        // argument.
        sheet->addItem(menuSymbol(*entry), menuLabel(l, *entry), cellActionResult(*entry), help,
                       *entry == CellAction::remove);
    }
    const std::shared_ptr<archive::ArchiveRepository> repository = m_providers.archiveRepoProvider().current();
    // place is captured by value, so the answer acts on the place as it was when the menu opened.
    showDialog(this, sheet).then(this, [this, place, repository](const QVariant &answer) {
        const std::optional<CellAction> action = cellActionFromResult(answer.toString());
        // An answer that maps to no action does nothing.
        if (!action)
            return;
        switch (*action) {
        case CellAction::edit:
            routes::openPlaceEditor(this, m_providers, std::nullopt, place);
            break;
        case CellAction::move:
            // Move only marks the place as pending; the next committed selection takes it to
            // place.
            setPlacingId(place.id);
            break;
        case CellAction::split:
            reportFailure(this, repository->splitLocation(place.id), WriteAction::editGrid);
            break;
        case CellAction::unplace:
            reportFailure(this, repository->placeInGrid(place.id, std::nullopt), WriteAction::editGrid);
            break;
        case CellAction::open:
            open(place);
            break;
        case CellAction::remove:
            routes::confirmDeletePlace(this, m_providers, place);
            break;
        }
    });
}

void GridPage::open(const Location &place)
{
    // A child with its own grid rows opens a nested grid page without a highlight; any other child
    // opens its inventory.
    if (place.gridRows)
        pushPage(this, new GridPage(m_providers, place.id));
    else
        routes::openInventory(this, m_providers, place.id);
}

} // namespace kelvara::ui::grid

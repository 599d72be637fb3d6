/*
 * Shows the archive's places as a stacked page: a waiting state until the tree arrives (or its
 * failure with Retry), an empty-archive state, and the content, which holds the toolbar, search
 * line, chips, a read-failure card and a second stack of the list pane (table header over the
 * list), the map scene and a no-match state, with a side panel to the right. Every change of the
 * watched providers, the language or the selection goes through scheduleRebuild, which collapses
 * them into one queued rebuild that picks the visible page and feeds either the list or the scene.
 * relayout decides the page's forms from its width and the window through decidePageLayout, then
 * shows or hides the parts to match. The view and the sort order live in file statics, so every
 * page instance in the run shares them.
 */
#include "ui/locations/locations_page.h"

#include <algorithm>

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "providers.h"
#include "ui/location_scene/location_scene.h"
#include "ui/locations/location_list.h"
#include "ui/locations/location_row_drag.h"
#include "ui/locations/location_rows.h"
#include "ui/locations/location_tiles.h"
#include "ui/locations/open_locations.h"
#include "ui/locations/side_panel.h"
#include "ui/locations/tree_row.h"
#include "ui/routes.h"
#include "ui/shared/chip_strip.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/failed_reads.h"
#include "ui/shared/filters_toggle.h"
#include "ui/shared/grid_place.h"
#include "ui/shared/input_field.h"
#include "ui/shared/language.h"
#include "ui/shared/page_states.h"
#include "ui/shared/read_failure_card.h"
#include "ui/shared/segmented_switch.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::locations {

namespace {

// The view and the order chosen last, for the rest of the run.
bool s_mapView = false;
// Changed only by setMapView and setSortKey, and read by every page, so a page made later starts
// with the last choice.
SortOrder s_sortOrder;

} // namespace

// Puts back the list view and a default sort order; pages already built keep showing the old
// values until something rebuilds them.
void LocationsPage::resetRunSettings()
{
    s_mapView = false;
    s_sortOrder = {};
}

LocationsPage::LocationsPage(Providers &providers, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
{
    // Three pages in the order waiting, empty archive, content; rebuild chooses among them by
    // whether the tree exists and whether it is empty.
    m_stack = new QStackedLayout(this);

    // Loading until the first tree, or the tree's failure with Retry.
    m_waiting = new PageStates(QStringLiteral("warehouse"), this);
    m_stack->addWidget(m_waiting);

    auto *newPlace = new QPushButton;
    styleButton(newPlace, ButtonKind::filled);
    newPlace->setIcon(icon(QStringLiteral("add")));
    connect(newPlace, &QPushButton::clicked, this, [this] { editPlace(std::nullopt, std::nullopt); });
    m_emptyArchive = new EmptyState(QStringLiteral("warehouse"), QString(), QString(), newPlace, this);
    m_stack->addWidget(m_emptyArchive);

    m_content = new QWidget(this);
    auto *row = new QHBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    // The column is capped at bodyMaxWidth for now; relayout later sets the cap from the layout's
    // bodyMaxWidth, or lifts it.
    m_body = new PageBody(column, bodyMaxWidth);
    row->addWidget(m_body, 1);
    m_divider = createDivider(Qt::Vertical, m_content);
    row->addWidget(m_divider);
    m_panel = new LocationSidePanel(m_content);
    row->addWidget(m_panel);
    m_stack->addWidget(m_content);

    // Must run before the three adds below, which use the toolbar, search line and chips box that
    // it sets up.
    buildHeader();
    columnLayout->addWidget(m_toolbar);
    columnLayout->addWidget(m_searchLine);
    columnLayout->addWidget(m_chipsBox);
    // With the tree shown, a failure of what else the list shows (the fill, the totals, the
    // pieces), which the page reads again by itself.
    const QList<ProviderBase *> cells{&m_providers.locationTreeProvider(), &m_providers.locationTotalsProvider(),
                                      &m_providers.occupancyProvider(), &m_providers.inventoryRowsProvider()};
    // The failure card's Retry and the waiting state's Retry in rebuild both go through m_reads,
    // so the four providers are read again the same way.
    m_reads = new FailedReads(this, cells);
    m_failure = new ReadFailureCard(cells, [this] { m_reads->retry(); },
                                    QMargins(int(pageMargin), 8, int(pageMargin), 0));
    columnLayout->addWidget(m_failure);

    m_main = new QStackedWidget;
    m_listPane = new QWidget;
    auto *listLayout = new QVBoxLayout(m_listPane);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    m_tableHeader = new TableHeader;
    m_list = new LocationList;
    // Each place row the list makes is passed to joinPageDrag with this page.
    m_list->setPlaceRowMade([this](TreeRow &row) { joinPageDrag(*this, row); });
    listLayout->addWidget(m_tableHeader);
    listLayout->addWidget(m_list, 1);
    m_main->addWidget(m_listPane);
    m_scene = new LocationScene;
    m_main->addWidget(m_scene);
    m_noMatch = new EmptyState(QStringLiteral("search_off"), QString());
    m_main->addWidget(m_noMatch);
    columnLayout->addWidget(m_main, 1);

    // Resizes of the viewport or the header realign the header's end inset, and a resize of the
    // list pane moves the root drop strip; see eventFilter.
    m_list->viewport()->installEventFilter(this);
    m_tableHeader->installEventFilter(this);
    m_listPane->installEventFilter(this);
    // A header tap goes through setSortKey, so the new order lands in the shared static and
    // outlives this page.
    connect(m_tableHeader, &TableHeader::sortRequested, this, [this](SortKey key) { setSortKey(key); });
    connect(m_list, &LocationList::toggleRequested, this, &LocationsPage::toggleOpen);
    connect(m_list, &LocationList::actionRequested, this, &LocationsPage::runAction);
    connect(m_list, &LocationList::menuRequested, this, &LocationsPage::showMenuAt);
    // The scene's open and menu handlers take the same paths as the list's action and menu
    // signals.
    m_scene->setOpenHandler([this](const archive::Location &place) { runAction(LocationAction::open, place); });
    m_scene->setMenuHandler([this](const archive::Location &place, const QPoint &global) { showMenuAt(place, global); });
    connect(m_panel, &LocationSidePanel::closeRequested, this, [this] { select(std::nullopt); });
    connect(m_panel, &LocationSidePanel::gridRequested, this, [this](const archive::Location &place) {
        // The container whose grid holds the place (or an ancestor), that cell highlighted; else
        // the place's own grid.
        const archive::LocationTree *tree = m_providers.locationTreeProvider().value();
        // With no tree yet, gridPlaceOf is not called and the place's own grid page opens.
        if (const std::optional<GridPlace> cell = tree ? gridPlaceOf(*tree, place.id) : std::nullopt)
            routes::openGrid(this, m_providers, cell->gridId, cell->cellId);
        else
            openGridPage(place);
    });
    connect(m_panel, &LocationSidePanel::addRequested, this, &LocationsPage::openQuickAdd);

    // Row texts come from the localizations, so a language change also rebuilds the rows, not only
    // the labels set here.
    onLanguageChanged(this, [this, newPlace](const l10n::AppLocalizations &l) {
        newPlace->setText(l.newLocation());
        m_emptyArchive->setTitle(l.locationsEmptyTitle());
        m_emptyArchive->setMessage(l.locationsEmptyMessage());
        applyTexts();
        scheduleRebuild();
    });

    // Each change of any of these five providers only queues a rebuild; several changes in one
    // pass of the event loop lead to a single rebuild.
    const auto follow = [this](ProviderBase &provider) { provider.watch(this, [this] { scheduleRebuild(); }); };
    follow(m_providers.locationTreeProvider());
    follow(m_providers.locationTotalsProvider());
    follow(m_providers.preferencesProvider());
    follow(m_providers.occupancyProvider());
    follow(m_providers.inventoryRowsProvider());
    // Only the parts of the first layout show, so that hidden ones never widen the window.
    relayout();
    // Runs at once rather than queued, so the page shows its waiting, empty or content state from
    // the start.
    rebuild();
}

LocationsPage::~LocationsPage() = default;

bool LocationsPage::isMapView() const
{
    return s_mapView;
}

SortOrder LocationsPage::sortOrder() const
{
    return s_sortOrder;
}

bool LocationsPage::isLoading() const
{
    // False while the waiting page shows a failure instead of the spinner.
    return m_stack->currentWidget() == m_waiting && m_waiting->isLoading();
}

void LocationsPage::scheduleRebuild()
{
    // The flag stays set until the queued rebuild starts; rebuild clears it first, so a change
    // made during a rebuild queues another one.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    // A delay of 0 runs after the events already waiting; with this page as context, the call is
    // dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

void LocationsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void LocationsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Needed because relayout clamps the page's width to the window's only while the page is
    // hidden.
    relayout();
}

bool LocationsPage::event(QEvent *event)
{
    // Joining the window: the forms follow its width before its layout asks this page for room.
    if (event->type() == QEvent::ParentChange)
        relayout();
    return QWidget::event(event);
}

bool LocationsPage::eventFilter(QObject *watched, QEvent *event)
{
    // The header can be resized or the scroll bar can appear, and either one moves the two right
    // edges apart.
    if (event->type() == QEvent::Resize && (watched == m_list->viewport() || watched == m_tableHeader))
        alignTableHeader();
    if (event->type() == QEvent::Resize && watched == m_listPane)
        placeRootTarget();
    return QWidget::eventFilter(watched, event);
}

void LocationsPage::alignTableHeader()
{
    // The inset is how far the header's right edge reaches past the viewport's, in page
    // coordinates: a header ending at 800 over a viewport ending at 786 (a scroll bar 14 wide)
    // gets 14, and a viewport reaching further gets 0.
    const QWidget *rows = m_list->viewport();
    const int headerEnd = m_tableHeader->mapTo(this, QPoint(m_tableHeader->width(), 0)).x();
    const int rowsEnd = rows->mapTo(this, QPoint(rows->width(), 0)).x();
    m_tableHeader->setEndInset(std::max(0, headerEnd - rowsEnd));
}

QStringList LocationsPage::openEntries() const
{
    // With no tree yet, no place counts as open.
    const archive::LocationTree *tree = m_providers.locationTreeProvider().value();
    return tree ? openLocations(m_providers.preferencesProvider().current(), *tree) : QStringList();
}

void LocationsPage::rebuild()
{
    // Cleared first so that any scheduleRebuild during this run queues again instead of being
    // lost.
    m_rebuildQueued = false;
    Provider<archive::LocationTree> &trees = m_providers.locationTreeProvider();
    const archive::LocationTree *tree = trees.value();
    if (!tree) {
        // Out of a window there are no texts yet; joining one rebuilds.
        if (trees.hasError() && l10n::LocalizationScope::find(this))
            m_waiting->showQueryFailure(trees, l10n::AppLocalizations::of(this).retryRead(),
                                        [this] { m_reads->retry(); });
        else
            m_waiting->showLoading();
        m_stack->setCurrentWidget(m_waiting);
        return;
    }
    // std::exchange returns the old value, so contentReady is emitted once per page, the first
    // time a tree exists (even an empty one), and queued until after this rebuild returns.
    if (!std::exchange(m_contentShown, true))
        QMetaObject::invokeMethod(this, &LocationsPage::contentReady, Qt::QueuedConnection);
    // An empty tree shows the empty-archive state and leaves the chips, layout and list as they
    // were.
    if (tree->isEmpty()) {
        m_stack->setCurrentWidget(m_emptyArchive);
        return;
    }
    m_stack->setCurrentWidget(m_content);
    // The chips and the layout are brought up to date before the list is filled, so the list
    // receives the form it will be shown in.
    refreshChips();
    relayout();

    // Totals not loaded yet count as an empty set, so the list still shows while they load.
    const LocationTotals totals =
        subtreeTotals(*tree, m_providers.locationTotalsProvider().valueOr(LocationTotals()));
    const archive::OccupancyModel *model = m_providers.occupancyProvider().value();
    const QList<InventoryRow> inventory = m_providers.inventoryRowsProvider().valueOr({});

    // In the map view the scene receives the inputs; the list rows are neither computed nor
    // changed.
    if (s_mapView) {
        m_scene->setInputs(*tree, totals, inventory, model);
        m_main->setCurrentWidget(m_scene);
        return;
    }

    const QList<LocationRow> rows =
        locationRows(*tree, openSet(openEntries()), totals, model, m_filters, s_sortOrder);
    if (rows.isEmpty()) {
        const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
        // With no search text the filters alone left nothing to show; otherwise the title names
        // the trimmed search text as typed.
        m_noMatch->setTitle(m_filters.query.isEmpty() ? l.locationsNoFilterMatch()
                                                      : l.locationsNoMatch(m_search->text().trimmed()));
        m_main->setCurrentWidget(m_noMatch);
        return;
    }
    ListContent content;
    content.rows.reserve(rows.size());
    for (const LocationRow &row : rows) {
        // A series row gets one occupancy per member, in the members' order, and any other row a
        // single occupancy; without a model both stay empty.
        ListRow listed{row, std::nullopt, {}};
        if (model && row.isSeries()) {
            listed.memberOccupancies.reserve(row.members.size());
            for (const archive::Location &member : row.members)
                listed.memberOccupancies.append(model->of(member.id));
        } else if (model) {
            listed.occupancy = model->of(row.location.id);
        }
        content.rows.append(std::move(listed));
    }
    content.totals = totals;
    content.topParts = m_topParts.get(*tree, inventory, [](const InventoryRow &r) -> const archive::Lot & { return r.lot; });
    content.query = m_filters.query;
    // The selection is highlighted in the rows only when the side panel form shows it.
    if (m_layout.sidePanel)
        content.selectedId = m_selectedId;
    m_list->setContent(std::move(content));
    // The header takes the order here, so a sort change reaches it only through the rebuild that
    // setSortKey queues.
    m_tableHeader->setOrder(s_sortOrder);
    m_main->setCurrentWidget(m_listPane);
}

void LocationsPage::relayout()
{
    const archive::LocationTree *tree = m_providers.locationTreeProvider().value();
    // A selected place that is no longer in the tree counts as no selection, so its panel closes.
    const bool hasSelection = m_selectedId && tree && (*tree)[*m_selectedId];
    const QSize window = this->window()->size();
    // A page made before it joins its window has a size of its own that says nothing: until it
    // is shown it takes itself for no wider than that window, so that its wider forms cannot
    // widen a narrow window.
    const int pageWidth = isVisible() ? width() : std::min(width(), window.width());
    const PageLayout layout = decidePageLayout({double(pageWidth), window, s_mapView, hasSelection, m_showFilters});
    // The rows' selection highlight depends on m_layout.sidePanel (see rebuild), so a change in
    // whether the selection shows needs a rebuild, not only a relayout.
    const bool selectionShownChanged = layout.sidePanel != m_layout.sidePanel || layout.panelWidth.has_value() != m_layout.panelWidth.has_value();
    m_layout = layout;

    const bool panel = layout.panelWidth.has_value();
    m_panel->setVisible(panel);
    m_divider->setVisible(panel);
    // The dereferences of tree and m_selectedId below rely on the layout giving a panel width only
    // when hasSelection is true.
    if (panel) {
        m_panel->setFixedWidth(int(std::lround(*layout.panelWidth)));
        // The panel shows the place at once, not only after the next rebuild.
        const archive::Location &place = *(*tree)[*m_selectedId];
        const bool inGrid = gridPlaceOf(*tree, place.id).has_value();
        m_panel->setPlace(place, tree->pathOf(place.id), place.gridRows.has_value() || inGrid);
        // Each place gets an inventory of its own: a fresh search, sort, filters and selection.
        if (!m_panel->body() || m_panel->bodyPlaceId() != place.id)
            m_panel->setBody(routes::createInventoryPanel(m_providers, place.id, [this] { select(std::nullopt); }),
                             place.id);
    } else if (m_panel->body()) {
        // Without a panel the body is removed and its place id cleared, so reopening the same
        // place builds a fresh inventory.
        m_panel->setBody(nullptr, QString());
    }
    // An empty bodyMaxWidth lifts the cap on the body's width.
    m_body->setMaxWidth(layout.bodyMaxWidth ? std::optional<int>(int(*layout.bodyMaxWidth)) : std::nullopt);

    m_toolbar->setVisible(layout.toolbar.has_value());
    m_toolbarFull->setVisible(layout.toolbar == ToolbarForm::full);
    m_toolbarCompact->setVisible(layout.toolbar == ToolbarForm::compact);
    m_searchLine->setVisible(layout.searchLine);
    m_searchSwitch->setVisible(layout.compactHeader);
    m_searchSwitchGap->setVisible(layout.compactHeader);
    m_searchActions->setVisible(layout.compactHeader);
    m_filtersButton->setVisible(layout.filtersButton);
    m_expandAll->setVisible(!layout.narrowSearchRow);
    m_collapseAll->setVisible(!layout.narrowSearchRow);
    // The chips show only under a visible search line, even when the layout asks for chips.
    m_chipsBox->setVisible(layout.searchLine && layout.chips);
    m_tableHeader->setVisible(layout.list.table);
    m_list->setListLayout(layout.list);
    applyTexts();
    // Plain resizes that leave the selection's visibility alone do not rebuild the rows.
    if (selectionShownChanged)
        scheduleRebuild();
}

void LocationsPage::select(const std::optional<QString> &placeId)
{
    // relayout comes first so that m_layout.sidePanel is current when the queued rebuild reads it
    // for content.selectedId.
    m_selectedId = placeId;
    relayout();
    scheduleRebuild();
}

void LocationsPage::setDragging(const std::optional<QString> &placeId)
{
    // Stored even without a strip, so that a strip set later with setRootTarget can show the drag
    // already in progress.
    m_draggingId = placeId;
    if (!m_rootTarget)
        return;
    placeRootTarget();
    m_rootTarget->setVisible(placeId.has_value());
}

void LocationsPage::placeRootTarget()
{
    if (!m_rootTarget)
        return;
    // Spans the list pane's full width at its top, as tall as the strip asks; raise keeps it above
    // the list.
    m_rootTarget->setGeometry(0, 0, m_listPane->width(), m_rootTarget->sizeHint().height());
    m_rootTarget->raise();
}

void LocationsPage::setRootTarget(QWidget *strip)
{
    // The page owns the strip, so the previous one is deleted; passing null only removes it.
    delete m_rootTarget;
    m_rootTarget = strip;
    if (!strip)
        return;
    // Laid over the top of the list rather than above it, so that no row moves away from the
    // pointer as a drag starts; on the page's ground, so that no row shows through its margins.
    strip->setParent(m_listPane);
    strip->setAutoFillBackground(true);
    placeRootTarget();
    strip->setVisible(m_draggingId.has_value());
}

void LocationsPage::setMapView(bool map)
{
    // Choosing the current view again neither relays out nor rebuilds.
    if (map == s_mapView)
        return;
    s_mapView = map;
    relayout();
    scheduleRebuild();
}

void LocationsPage::setSortKey(std::optional<SortKey> key)
{
    // The new order is derived by SortOrder::chosen from the current one and the key, then shared
    // by every page through the static.
    s_sortOrder = s_sortOrder.chosen(key);
    refreshSortButton();
    scheduleRebuild();
}

} // namespace kelvara::ui::locations

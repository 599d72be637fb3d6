/*
 * Shows the inventory's lots as a searchable, sortable and filterable list, either across all
 * places or, given a location id, for one place with a top bar, edit and grid buttons and an add
 * button. Changes from the rows, location-tree and category-names providers are merged by
 * scheduleRebuild into one queued rebuild. rebuild derives its output in cached stages: m_scope
 * when the rows or the tree change, m_sortedScope when the sort changes, and m_visible from the
 * search and filters on every call. Chips, pickers and the clear button all change filters through
 * setFilters. The list or grid layout is a file-level static shared by every page.
 */
#include "ui/inventory/inventory_page.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "providers.h"
#include "ui/icons.h"
#include "ui/inventory/filter_chip.h"
#include "ui/inventory/filter_pickers.h"
#include "ui/lots/lot_list_area.h"
#include "ui/routes.h"
#include "ui/shared/add_button.h"
#include "ui/shared/chip_strip.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/failed_reads.h"
#include "ui/shared/filters_toggle.h"
#include "ui/shared/grid_place.h"
#include "ui/shared/input_field.h"
#include "ui/shared/language.h"
#include "ui/shared/menu_item.h"
#include "ui/shared/screen_size.h"
#include "ui/shared/top_bar.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::inventory {

namespace {

// The width the page body is capped at.
constexpr int maxBodyWidth = 1100;

// One choice for every inventory page of the run; never stored.
lots::LotLayout s_layout = lots::LotLayout::list;

QString sortSymbol(InventorySort sort)
{
    switch (sort) {
    case InventorySort::recent:
        return QStringLiteral("schedule");
    case InventorySort::part:
        return QStringLiteral("sort_by_alpha");
    case InventorySort::quantity:
        return QStringLiteral("numbers");
    case InventorySort::color:
        return QStringLiteral("palette");
    case InventorySort::location:
        return QStringLiteral("location_on");
    }
    return {};
}

QString sortLabel(const l10n::AppLocalizations &l, InventorySort sort)
{
    switch (sort) {
    case InventorySort::recent:
        return l.sortRecent();
    case InventorySort::part:
        return l.sortPart();
    case InventorySort::quantity:
        return l.sortQuantity();
    case InventorySort::color:
        return l.sortColor();
    case InventorySort::location:
        return l.sortLocation();
    }
    return {};
}

QToolButton *iconButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    return button;
}

QPushButton *textButton(const QString &symbol, const QString &label)
{
    auto *button = new QPushButton(label);
    styleButton(button, ButtonKind::text);
    button->setIcon(icon(symbol));
    return button;
}

} // namespace

InventoryPage::InventoryPage(Providers &providers, const std::optional<QString> &locationId,
                             std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
    , m_locationId(locationId)
    , m_onClose(std::move(onClose))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Only a place page gets the bar, its edit and grid buttons and the add button; elsewhere
    // m_bar, m_editButton, m_gridButton and m_addButton stay null, and later uses check m_bar or
    // m_addButton first.
    if (isPlacePage()) {
        m_bar = new TopBar(this);
        m_editButton = m_bar->addIconAction(QStringLiteral("edit"), QString());
        m_gridButton = m_bar->addIconAction(QStringLiteral("grid_view"), QString());
        outer->addWidget(m_bar);
        connect(m_editButton, &QToolButton::clicked, this, [this] {
            // The tree may not have loaded yet or may no longer hold this place; the press then
            // does nothing.
            const archive::Location *place = m_tree ? (*m_tree)[m_locationId] : nullptr;
            if (place)
                routes::openPlaceEditor(this, m_providers, std::nullopt, *place);
        });
        connect(m_gridButton, &QToolButton::clicked, this, [this] {
            if (!m_tree)
                return;
            // No value means the place is not a cell of any grid, so the press does nothing.
            if (const std::optional<GridPlace> cell = gridPlaceOf(*m_tree, *m_locationId))
                routes::openGrid(this, m_providers, cell->gridId, cell->cellId);
        });
    }

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopRow());
    column->addWidget(buildFiltersRow());

    m_body = new PageStates(QStringLiteral("inventory_2"), content);
    m_listArea = new lots::LotListArea(m_providers, m_body);
    m_listArea->setLayoutKind(s_layout);
    m_body->addWidget(m_listArea);
    column->addWidget(m_body, 1);

    auto *body = new PageBody(content, maxBodyWidth, this);
    outer->addWidget(body, 1);

    if (isPlacePage()) {
        // Quick add opens pre-filled with this page's place.
        m_addButton = new AddButton(body, this);
        connect(m_addButton, &QPushButton::clicked, this,
                [this] { routes::openQuickAdd(this, m_providers, {.placeId = m_locationId}); });
    }

    connect(m_listArea, &lots::LotListArea::selectionChanged, this, [this] { refreshSelectButton(); });
    // Besides setting the texts, this refreshes the view button's tooltip and rebuilds, because
    // the chip labels and empty-state texts are localized.
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_search->setPlaceholderText(l.inventorySearchHint());
        m_searchField->setHint(l.inventorySearchHint());
        m_selectButton->setToolTip(l.select());
        m_sortButton->setToolTip(l.sortBy());
        m_filtersButton->setToolTip(l.filters());
        if (m_clearButton)
            m_clearButton->setText(l.clearFilters());
        if (m_placementButton)
            m_placementButton->setText(l.placementOpen());
        if (m_bar) {
            m_editButton->setToolTip(l.editLocation());
            m_gridButton->setToolTip(l.showInGrid());
            m_addButton->setLabel(l.quickAddTitle());
        }
        refreshViewButton();
        rebuild();
    });
    // Each provider change only schedules a rebuild, so several changes arriving together cost one
    // rebuild.
    m_providers.inventoryRowsProvider().watch(this, [this] { scheduleRebuild(); });
    m_providers.locationTreeProvider().watch(this, [this] { scheduleRebuild(); });
    m_providers.categoryNamesProvider().watch(this, [this] { scheduleRebuild(); });
    // The failure view's retry and a search edit both go through m_reads to read all three
    // providers again.
    m_reads = new FailedReads(this, {&m_providers.inventoryRowsProvider(), &m_providers.locationTreeProvider(),
                                     &m_providers.categoryNamesProvider()});
    rebuild();
}

InventoryPage::~InventoryPage() = default;

QWidget *InventoryPage::buildTopRow()
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 8, 8, 0);
    line->setSpacing(0);

    m_search = new QLineEdit;
    m_searchField = new InputField(m_search, QString());
    m_searchField->setDense(true);
    m_searchField->setLeading(createSymbol(QStringLiteral("search"), ColorRole::onSurfaceVariant, 24));
    // A search edit also retries failed reads, so new typing after an error tries loading again.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        m_reads->retry();
        rebuild();
    });
    line->addWidget(m_searchField, 1, Qt::AlignVCenter);
    line->addSpacing(8);

    m_viewButton = iconButton(row);
    onThemeChanged(m_viewButton, [this](const Theme &) { refreshViewButton(); });
    connect(m_viewButton, &QToolButton::clicked, this, [this] {
        // Only this page's list switches now; other pages read the shared layout when they are
        // built.
        setSharedLayout(s_layout == lots::LotLayout::grid ? lots::LotLayout::list : lots::LotLayout::grid);
        m_listArea->setLayoutKind(s_layout);
        refreshViewButton();
    });
    line->addWidget(m_viewButton, 0, Qt::AlignVCenter);

    m_selectButton = iconButton(row);
    m_selectButton->setCheckable(true);
    onThemeChanged(m_selectButton, [this](const Theme &) { refreshSelectButton(); });
    connect(m_selectButton, &QToolButton::clicked, this, &InventoryPage::toggleSelectionMode);
    line->addWidget(m_selectButton, 0, Qt::AlignVCenter);

    m_filtersButton = new FiltersToggle(row);
    m_filtersButton->hide();
    // The toggle only matters on compact screens, where this button shows; rebuild decides from it
    // whether the filters row is visible.
    connect(m_filtersButton, &FiltersToggle::clicked, this, [this] {
        m_filtersToggled = !m_filtersToggled;
        m_filtersButton->setOpen(m_filtersToggled);
        rebuild();
    });
    line->addWidget(m_filtersButton, 0, Qt::AlignVCenter);

    m_sortButton = iconButton(row);
    onThemeChanged(m_sortButton, [this](const Theme &theme) {
        m_sortButton->setIcon(icon(QStringLiteral("sort"), theme.colors.onSurfaceVariant()));
    });
    connect(m_sortButton, &QToolButton::clicked, this, &InventoryPage::showSortMenu);
    line->addWidget(m_sortButton, 0, Qt::AlignVCenter);
    return row;
}

QWidget *InventoryPage::buildFiltersRow()
{
    m_filtersRow = new QWidget;
    auto *layout = new QVBoxLayout(m_filtersRow);
    layout->setContentsMargins(16, 4, 4, 0);
    m_chips = new ChipStrip(m_filtersRow);
    m_chips->setSpacing(8);
    layout->addWidget(m_chips);

    // open and clear may be member pointers or lambdas, since connect accepts both.
    const auto chip = [this](auto open, auto clear) {
        auto *made = new FilterChip;
        connect(made, &FilterChip::openRequested, this, open);
        connect(made, &FilterChip::clearRequested, this, clear);
        return made;
    };
    m_categoryChip = chip(&InventoryPage::pickCategories, [this] {
        InventoryFilters filters = m_filters;
        filters.categories.clear();
        setFilters(filters);
    });
    m_colorChip = chip(&InventoryPage::pickColors, [this] {
        InventoryFilters filters = m_filters;
        filters.colors.clear();
        setFilters(filters);
    });
    // The condition chip opens no dialog; each press steps the filter on through nextCondition.
    m_conditionChip = chip(
        [this] {
            InventoryFilters filters = m_filters;
            filters.condition = nextCondition(filters.condition);
            setFilters(filters);
        },
        [this] {
            InventoryFilters filters = m_filters;
            filters.condition.reset();
            setFilters(filters);
        });
    // The place chip exists only on the general page. On a place page m_placeChip stays null, and
    // every use checks it.
    if (!m_locationId) {
        m_placeChip = chip(&InventoryPage::pickPlace, [this] {
            InventoryFilters filters = m_filters;
            filters.place = {};
            setFilters(filters);
        });
    }
    // The row stays hidden until a rebuild has both rows and tree and decides to show it.
    m_filtersRow->hide();
    return m_filtersRow;
}

lots::LotLayout InventoryPage::sharedLayout()
{
    return s_layout;
}

void InventoryPage::setSharedLayout(lots::LotLayout layout)
{
    s_layout = layout;
}

void InventoryPage::close()
{
    if (m_onClose)
        m_onClose();
}

QString InventoryPage::searchText() const
{
    return m_search->text();
}

void InventoryPage::setSearchText(const QString &text)
{
    m_search->setText(text);
}

void InventoryPage::setSort(InventorySort sort)
{
    if (sort == m_sort)
        return;
    m_sort = sort;
    rebuild();
}

void InventoryPage::setFilters(const InventoryFilters &filters)
{
    // An answer equal to the current filters causes no rebuild, for example a picker applied
    // without changes.
    if (filters == m_filters)
        return;
    m_filters = filters;
    rebuild();
}

void InventoryPage::clearFilters()
{
    // The search and the sort stay.
    setFilters({});
}

bool InventoryPage::isLoading() const
{
    return m_body->isLoading();
}

QString InventoryPage::failureText() const
{
    return m_body->shownFailure();
}

QWidget *InventoryPage::currentBody() const
{
    return m_body->currentWidget();
}

void InventoryPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The filters row and its button follow the window's size.
    if (m_tree && m_filtersButton->isVisible() != isCompactScreen(this))
        rebuild();
}

void InventoryPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Before the tree loads there is nothing to lay out. After that, only crossing the compact
    // threshold rebuilds, which shows as a mismatch with the button visibility that rebuild last
    // set from isCompactScreen.
    if (m_tree && m_filtersButton->isVisible() != isCompactScreen(this))
        rebuild();
}

void InventoryPage::scheduleRebuild()
{
    // The providers of one change follow each other: one rebuild for all of them.
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    // rebuild clears the flag first thing, so any rebuild, queued or direct, lets the next change
    // schedule again.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void InventoryPage::rebuild()
{
    m_rebuildScheduled = false;
    // The texts come from the enclosing LocalizationScope. Until the page sits under one, rebuild
    // does nothing.
    if (!l10n::LocalizationScope::find(this))
        return;
    FutureProvider<QList<InventoryRow>> &rowsProvider = m_providers.inventoryRowsProvider();
    FutureProvider<archive::LocationTree> &treeProvider = m_providers.locationTreeProvider();
    std::shared_ptr<const archive::LocationTree> tree = treeProvider.sharedValue();
    // A new tree object changes the scope even when the rows are the same; resetting m_rows forces
    // the rows branch below to run.
    if (tree != m_tree) {
        m_tree = tree;
        m_rows.reset(); // the scope follows the tree
    }
    refreshFrame();
    const bool compact = isCompactScreen(this);
    m_filtersButton->setVisible(compact);
    m_filtersButton->setCount(m_filters.count());
    m_filtersButton->setOpen(m_filtersToggled);

    // An error is shown even if an older value exists, and the filters row is hidden with it.
    if (rowsProvider.hasError()) {
        m_body->showQueryFailure(rowsProvider, l10n::AppLocalizations::of(this).retryRead(),
                                 [this] { m_reads->retry(); });
        m_filtersRow->hide();
        return;
    }
    std::shared_ptr<const QList<InventoryRow>> rows = rowsProvider.sharedValue();
    if (!rows || !tree) {
        m_body->showLoading();
        m_filtersRow->hide();
        return;
    }
    // A new rows list drops every cache built from the old one and restarts the search-text
    // warm-up from row 0.
    if (rows != m_rows) {
        m_rows = rows;
        m_scope = scopedRows(*rows, *tree, m_locationId);
        m_sortedBy.reset();
        m_counts.reset();
        m_warmed = 0;
        QMetaObject::invokeMethod(this, &InventoryPage::warmSearchTexts, Qt::QueuedConnection);
    }
    // After a reset m_sortedBy is empty and never equals m_sort, so new rows always sort. A sort
    // change alone re-sorts the cached scope without scoping again.
    if (m_sortedBy != m_sort) {
        m_sortedScope = m_scope;
        sortRows(*rows, m_sortedScope, m_sort);
        m_sortedBy = m_sort;
    }
    m_visible = visibleRows(*rows, m_sortedScope, m_search->text(), m_filters, *tree, InventorySort::recent);

    const bool showFilters = showsFiltersRow(true, m_scope.size(), compact, m_filtersToggled);
    if (showFilters)
        refreshFiltersRow(*tree);
    m_filtersRow->setVisible(showFilters);

    // The list keeps its lots (and so its selection and scroll) while the empty state shows.
    m_listArea->setLots({rows, m_visible, tree});
    // The empty state tells "nothing stored" apart from "nothing matches", as emptyKind decides
    // from whether the rows are empty and whether this is a place page.
    if (m_visible.isEmpty()) {
        const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
        const bool noPieces = emptyKind(rows->isEmpty(), m_locationId.has_value()) == EmptyKind::noPieces;
        m_body->emptyState()->setTitle(noPieces ? l.inventoryEmptyTitle() : l.noResults());
        m_body->emptyState()->setMessage(noPieces ? l.inventoryEmptyMessage() : QString());
        m_body->showEmpty();
    } else {
        m_body->setCurrentWidget(m_listArea);
    }
}

void InventoryPage::warmSearchTexts()
{
    // A slice at a time, so that the window stays responsive meanwhile.
    constexpr qsizetype slice = 2000;
    if (!m_rows)
        return;
    // Resumes at m_warmed: 4500 rows take three queued passes of 2000, 2000 and 500.
    const qsizetype end = std::min(m_rows->size(), m_warmed + slice);
    for (; m_warmed < end; ++m_warmed)
        m_rows->at(m_warmed).searchText();
    if (m_warmed < m_rows->size())
        QMetaObject::invokeMethod(this, &InventoryPage::warmSearchTexts, Qt::QueuedConnection);
}

void InventoryPage::refreshFrame()
{
    // Only a place page has a bar to refresh.
    if (!m_bar)
        return;
    const archive::Location *place = m_tree ? (*m_tree)[m_locationId] : nullptr;
    // The title is the place's path, and empty until the tree loads.
    m_bar->setTitle(m_tree ? m_tree->pathOf(*m_locationId) : QString());
    m_editButton->setVisible(place != nullptr);
    m_gridButton->setVisible(m_tree && gridPlaceOf(*m_tree, *m_locationId).has_value());
}

void InventoryPage::refreshFiltersRow(const archive::LocationTree &tree)
{
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    // Counts are computed at most once per rows list and shared with the two pickers, which fill
    // the cache too if it is empty.
    if (!m_counts)
        m_counts = countFilters(*m_rows, m_scope);
    const QMap<int, QString> names = m_providers.categoryNamesProvider().valueOr({});
    const auto show = [](FilterChip *chip, const ChipFace &face) { chip->setFace(face.label, face.active); };
    show(m_categoryChip, inventory::categoryChip(l, m_filters.categories, names));
    show(m_colorChip, inventory::colorChip(l, m_filters.colors, *m_rows, *m_counts));
    show(m_conditionChip, inventory::conditionChip(l, m_filters.condition));
    if (m_placeChip)
        show(m_placeChip, inventory::placeChip(l, m_filters.place, tree));

    // The two buttons come and go with the filters; the chips stay.
    const std::pair buttons{m_filters.isFiltered(), m_filters.place.kind == PlaceFilter::Kind::unplaced};
    // Chip faces refresh on every call; the strip's widget list is rebuilt only when the clear or
    // placement button appears or disappears.
    if (m_stripButtons == buttons)
        return;
    m_stripButtons = buttons;
    // The chips are always listed first, in a fixed order, with the buttons after them.
    QList<QWidget *> items{m_categoryChip, m_colorChip, m_conditionChip};
    if (m_placeChip)
        items.append(m_placeChip);
    m_clearButton = nullptr;
    m_placementButton = nullptr;
    if (buttons.first) {
        m_clearButton = textButton(QStringLiteral("filter_alt_off"), l.clearFilters());
        connect(m_clearButton, &QPushButton::clicked, this, &InventoryPage::clearFilters);
        items.append(m_clearButton);
    }
    if (buttons.second) {
        m_placementButton = textButton(QStringLiteral("inbox"), l.placementOpen());
        connect(m_placementButton, &QPushButton::clicked, this, [this] { routes::openPlacement(this, m_providers); });
        items.append(m_placementButton);
    }
    m_chips->setChips(items);
}

void InventoryPage::refreshViewButton()
{
    const bool grid = s_layout == lots::LotLayout::grid;
    m_viewButton->setIcon(icon(grid ? QStringLiteral("list") : QStringLiteral("grid_view"),
                               Theme::current().colors.onSurfaceVariant()));
    // A theme change can call this before a localization scope exists. The tooltip then waits for
    // the language callback, which calls this again.
    if (const l10n::LocalizationScope *scope = l10n::LocalizationScope::find(this)) {
        const l10n::AppLocalizations &l = scope->localizations();
        m_viewButton->setToolTip(grid ? l.locationsViewList() : l.inventoryViewGrid());
    }
}

void InventoryPage::refreshSelectButton()
{
    // buildTopRow's theme hook calls this before m_listArea is created, so it may still be null
    // here.
    const bool on = m_listArea && m_listArea->selection().has_value();
    m_selectButton->setChecked(on);
    m_selectButton->setIcon(icon(QStringLiteral("checklist"),
                                 on ? Theme::current().colors.primary() : Theme::current().colors.onSurfaceVariant()));
}

void InventoryPage::toggleSelectionMode()
{
    // An empty set turns selection mode on with nothing picked; a default Selection turns it off.
    m_listArea->setSelection(m_listArea->selection() ? Selection() : Selection(QSet<QString>()));
    refreshSelectButton();
}

void InventoryPage::showSortMenu()
{
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    QMenu *menu = createMenu(this);
    // The menu deletes itself once closed, so each press builds a fresh one with the current sort
    // checked.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const InventorySort sort : inventorySorts)
        menuItem(menu, int(sort), sortSymbol(sort), sortLabel(l, sort), false, true, sort == m_sort);
    connect(menu, &QMenu::triggered, this, [this](QAction *entry) { setSort(InventorySort(entry->data().toInt())); });
    // The menu opens at the button's bottom-left corner.
    menu->popup(m_sortButton->mapToGlobal(QPoint(0, m_sortButton->height())));
}

void InventoryPage::pickCategories()
{
    // Before the rows load there are no counts to offer, so the press does nothing.
    if (!m_rows)
        return;
    if (!m_counts)
        m_counts = countFilters(*m_rows, m_scope);
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    const QMap<int, QString> names = m_providers.categoryNamesProvider().valueOr({});
    // An answer of nullopt leaves the filters alone; an empty set clears the category filter.
    showDialog(this, new MultiPickDialog(l.filterCategory(), categoryOptions(*m_counts, names), m_filters.categories))
        .then(this, [this](const QVariant &answer) {
            if (const std::optional<QSet<int>> values = MultiPickDialog::valuesOf(answer)) {
                InventoryFilters filters = m_filters;
                filters.categories = *values;
                setFilters(filters);
            }
        });
}

void InventoryPage::pickColors()
{
    if (!m_rows)
        return;
    if (!m_counts)
        m_counts = countFilters(*m_rows, m_scope);
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    // Colour options come from the rows and counts, so only colours present in the scope are
    // offered.
    showDialog(this, new MultiPickDialog(l.filterColor(), colorOptions(*m_rows, *m_counts), m_filters.colors))
        .then(this, [this](const QVariant &answer) {
            if (const std::optional<QSet<int>> values = MultiPickDialog::valuesOf(answer)) {
                InventoryFilters filters = m_filters;
                filters.colors = *values;
                setFilters(filters);
            }
        });
}

void InventoryPage::pickPlace()
{
    // The picker lists the tree's places, so the press does nothing until the tree has loaded.
    if (!m_tree)
        return;
    showDialog(this, new PlacePickDialog(*m_tree)).then(this, [this](const QVariant &answer) {
        if (const std::optional<PlaceFilter> choice = PlacePickDialog::choiceOf(answer)) {
            InventoryFilters filters = m_filters;
            filters.place = *choice;
            setFilters(filters);
        }
    });
}

} // namespace kelvara::ui::inventory

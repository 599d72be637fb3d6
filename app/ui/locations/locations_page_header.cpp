// The toolbar, the search line, the sort menu and the chips of the places page.
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "providers.h"
#include "ui/locations/location_list.h"
#include "ui/locations/location_tiles.h"
#include "ui/locations/locations_page.h"
#include "ui/shared/chip_strip.h"
#include "ui/shared/filters_toggle.h"
#include "ui/shared/formatting.h"
#include "ui/shared/input_field.h"
#include "ui/shared/location_kinds.h"
#include "ui/shared/menu_item.h"
#include "ui/shared/message_area.h"
#include "ui/shared/segmented_switch.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::locations {

namespace {

// The sort menu's values besides the keys (0 to 4).
constexpr int archiveOrderValue = -1;
// Negative so they can never collide with a sort key, since keys run from 0 up to sortKeyCount -
// 1.
constexpr int expandAllValue = -2;
constexpr int collapseAllValue = -3;

// A 40 by 40 borderless button with a 24 pixel icon. The icon is drawn again on each theme change
// in the given role, or onSurfaceVariant when none is given. Callers pass no parent because the
// layout that receives the button takes ownership of it.
QToolButton *iconButton(const QString &name, QWidget *parent, std::optional<ColorRole> color = std::nullopt)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(40, 40);
    onThemeChanged(button, [button, name, color](const Theme &theme) {
        button->setIcon(icon(name, theme.colors.color(color.value_or(ColorRole::onSurfaceVariant))));
    });
    return button;
}

// The widget is created without a parent and gets one only when it is added to a layout.
QWidget *box(QLayout *layout)
{
    auto *widget = new QWidget;
    widget->setLayout(layout);
    return widget;
}

} // namespace

// Three switches exist (full toolbar, compact toolbar, search line) and each one sets the view
// from its segment, index 1 meaning the map; applyTexts keeps all three showing the same
// selection.
SegmentedSwitch *LocationsPage::makeViewSwitch()
{
    auto *viewSwitch = new SegmentedSwitch;
    viewSwitch->setFixedWidth(int(viewSwitchWidth));
    connect(viewSwitch, &SegmentedSwitch::chosen, this, [this](int index) { setMapView(index == 1); });
    return viewSwitch;
}

// Fills buttons as info, labels, add. applyTexts and the button accessors read them by index 0, 1
// and 2, so this order must not change.
QWidget *LocationsPage::makeCompactActions(QList<QToolButton *> &buttons)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QToolButton *info = iconButton(QStringLiteral("info"), nullptr);
    connect(info, &QToolButton::clicked, this, &LocationsPage::showHowItWorks);
    QToolButton *labels = iconButton(QStringLiteral("qr_code"), nullptr);
    connect(labels, &QToolButton::clicked, this, [this] { openLabelsPage(std::nullopt); });
    // Drawn in onPrimary because the style sheet below fills the button with primary.
    QToolButton *add = iconButton(QStringLiteral("add"), nullptr, ColorRole::onPrimary);
    // A filled round button.
    onThemeChanged(add, [add](const Theme &theme) {
        // A radius of 20 is half of the 40 pixel fixed size, which makes the button a circle. On
        // hover the fill mixes 8% of onPrimary into primary.
        add->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 20px; padding: 0px; }"
                                          "QToolButton:hover { background: %2; }")
                               .arg(theme.colors.primary().name(QColor::HexArgb),
                                    blend(theme.colors.primary(), theme.colors.onPrimary(), 0.08).name(QColor::HexArgb)));
    });
    connect(add, &QToolButton::clicked, this, [this] { editPlace(std::nullopt, std::nullopt); });
    row->addWidget(info);
    row->addWidget(labels);
    row->addSpacing(4);
    row->addWidget(add);
    buttons = {info, labels, add};
    QWidget *actions = box(row);
    actions->setFixedWidth(int(compactActionsWidth));
    return actions;
}

// Builds the toolbar with its full and compact forms, the search line and the chips box. Only the
// clear button is hidden here; every other part is shown or hidden by other code.
void LocationsPage::buildHeader()
{
    // Toolbar.
    m_toolbar = new QWidget;
    auto *toolbarLayout = new QHBoxLayout(m_toolbar);
    // No bottom margin, because the search line below adds its own 8 pixel top margin.
    toolbarLayout->setContentsMargins(int(pageMargin), int(pageMargin), int(pageMargin), 0);
    toolbarLayout->setSpacing(0);

    auto *full = new QHBoxLayout;
    full->setContentsMargins(0, 0, 0, 0);
    full->setSpacing(12);
    m_hint = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant);
    m_toolbarSwitch = makeViewSwitch();
    m_toolbarLabels = iconButton(QStringLiteral("qr_code"), nullptr);
    connect(m_toolbarLabels, &QToolButton::clicked, this, [this] { openLabelsPage(std::nullopt); });
    m_toolbarNew = new QPushButton;
    styleButton(m_toolbarNew, ButtonKind::filled);
    m_toolbarNew->setIcon(icon(QStringLiteral("add")));
    connect(m_toolbarNew, &QPushButton::clicked, this, [this] { editPlace(std::nullopt, std::nullopt); });
    full->addWidget(m_hint, 1);
    full->addWidget(m_toolbarSwitch);
    full->addWidget(m_toolbarLabels);
    full->addWidget(m_toolbarNew);
    m_toolbarFull = box(full);
    // Shown only where it fits: a page laid out before it knows its width must not widen the window.
    m_toolbarFull->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto *compact = new QHBoxLayout;
    compact->setContentsMargins(0, 0, 0, 0);
    compact->setSpacing(0);
    m_compactToolbarSwitch = makeViewSwitch();
    compact->addWidget(m_compactToolbarSwitch);
    compact->addStretch(1);
    compact->addWidget(makeCompactActions(m_toolbarCompactActions));
    m_toolbarCompact = box(compact);
    toolbarLayout->addWidget(m_toolbarFull);
    toolbarLayout->addWidget(m_toolbarCompact);

    // Search line.
    m_searchLine = new QWidget;
    auto *line = new QHBoxLayout(m_searchLine);
    line->setContentsMargins(int(pageMargin), 8, int(pageMargin), 0);
    line->setSpacing(0);
    m_searchSwitch = makeViewSwitch();
    line->addWidget(m_searchSwitch, 0, Qt::AlignVCenter);
    // A widget rather than layout spacing, so the gap can be shown or hidden on its own.
    m_searchSwitchGap = new QWidget;
    m_searchSwitchGap->setFixedWidth(int(viewSwitchGap));
    line->addWidget(m_searchSwitchGap);

    m_search = new QLineEdit;
    // InputField wraps the line edit; m_search stays the widget that holds and edits the text.
    m_searchField = new InputField(m_search, QString());
    m_searchField->setDense(true);
    m_searchField->setLeading(createSymbol(QStringLiteral("search"), ColorRole::onSurfaceVariant, 24));
    m_clearSearch = iconButton(QStringLiteral("close"), nullptr);
    m_searchField->setTrailing(m_clearSearch);
    // Hidden until there is a query; refreshSearchControls shows it again.
    m_clearSearch->hide();
    // Clearing emits textChanged, so the filter, the clear button and the rebuild are updated
    // through the handler below.
    connect(m_clearSearch, &QToolButton::clicked, m_search, &QLineEdit::clear);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The stored query is the normalized text. Each keystroke schedules a rebuild, and
        // scheduleRebuild folds fast typing into a single rebuild.
        m_filters.query = LocationFilters::normalizedQuery(text);
        refreshSearchControls();
        scheduleRebuild();
    });
    line->addWidget(m_searchField, 1, Qt::AlignVCenter);
    line->addSpacing(8);

    m_filtersButton = new FiltersToggle;
    connect(m_filtersButton, &FiltersToggle::clicked, this, [this] {
        // Opening or closing the filters changes only what is laid out, not the filters, so
        // relayout is enough and no rebuild is needed.
        m_showFilters = !m_showFilters;
        m_filtersButton->setOpen(m_showFilters);
        relayout();
    });
    line->addWidget(m_filtersButton, 0, Qt::AlignVCenter);

    m_sortButton = iconButton(QStringLiteral("sort"), nullptr);
    // Tinted while a key is chosen, in every theme.
    onThemeChanged(m_sortButton, [this](const Theme &) { refreshSortButton(); });
    connect(m_sortButton, &QToolButton::clicked, this, &LocationsPage::showSortMenu);
    line->addWidget(m_sortButton, 0, Qt::AlignVCenter);
    m_expandAll = iconButton(QStringLiteral("unfold_more"), nullptr);
    connect(m_expandAll, &QToolButton::clicked, this, &LocationsPage::expandEverything);
    line->addWidget(m_expandAll, 0, Qt::AlignVCenter);
    m_collapseAll = iconButton(QStringLiteral("unfold_less"), nullptr);
    connect(m_collapseAll, &QToolButton::clicked, this, &LocationsPage::collapseEverything);
    line->addWidget(m_collapseAll, 0, Qt::AlignVCenter);
    // A second set of compact actions sits in the search line, used when the header is compact;
    // the toolbar keeps its own set.
    m_searchActions = makeCompactActions(m_searchCompactActions);
    line->addWidget(m_searchActions, 0, Qt::AlignVCenter);

    // Chips.
    m_chipsBox = new QWidget;
    auto *chipsLayout = new QVBoxLayout(m_chipsBox);
    chipsLayout->setContentsMargins(int(pageMargin), 8, int(pageMargin), 0);
    m_chips = new ChipStrip;
    m_chips->setSpacing(8);
    chipsLayout->addWidget(m_chips);

    // Gives the sort button its first tint; the table header may not exist yet, and
    // refreshSortButton checks for that.
    refreshSortButton();
}

void LocationsPage::applyTexts()
{
    // Without a LocalizationScope above the page nothing is set, and the texts keep whatever
    // values they had.
    const l10n::LocalizationScope *scope = l10n::LocalizationScope::find(this);
    if (!scope)
        return;
    const l10n::AppLocalizations &l = scope->localizations();
    m_hint->setText(isMapView() ? l.locationsSceneHint() : l.locationsListHint());
    const QStringList tips{l.locationsViewList(), l.locationsViewMap()};
    // All three switches get the same segments and selection, so whichever one is visible matches
    // the view.
    for (SegmentedSwitch *viewSwitch : {m_toolbarSwitch, m_compactToolbarSwitch, m_searchSwitch}) {
        viewSwitch->setIconSegments({QStringLiteral("list"), QStringLiteral("dashboard")}, tips);
        viewSwitch->setSelected(isMapView() ? 1 : 0);
    }
    m_toolbarLabels->setToolTip(l.printLabels());
    m_toolbarNew->setText(l.newLocation());
    // Indices 0 to 2 follow the order in which makeCompactActions fills each list.
    for (const QList<QToolButton *> *actions : {&m_toolbarCompactActions, &m_searchCompactActions}) {
        (*actions)[0]->setToolTip(l.howItWorks());
        (*actions)[1]->setToolTip(l.printLabels());
        (*actions)[2]->setToolTip(l.newLocation());
    }
    m_search->setPlaceholderText(l.locationsSearchHint());
    m_searchField->setHint(l.locationsSearchHint());
    m_clearSearch->setToolTip(l.cancel());
    m_sortButton->setToolTip(l.sortBy());
    m_expandAll->setToolTip(l.expandAll());
    m_collapseAll->setToolTip(l.collapseAll());
}

SegmentedSwitch *LocationsPage::viewSwitch() const
{
    // A compact header puts the switch in the search line; otherwise it follows the toolbar form
    // in use.
    if (m_layout.compactHeader)
        return m_searchSwitch;
    return m_layout.toolbar == ToolbarForm::compact ? m_compactToolbarSwitch : m_toolbarSwitch;
}

QToolButton *LocationsPage::howItWorksButton() const
{
    // QList::value returns nullptr when the list is empty, rather than reading out of range.
    return (m_layout.compactHeader ? m_searchCompactActions : m_toolbarCompactActions).value(0);
}

QToolButton *LocationsPage::labelsButton() const
{
    // With the full toolbar its own labels button is the answer, whatever the header form.
    if (m_layout.toolbar == ToolbarForm::full)
        return m_toolbarLabels;
    return (m_layout.compactHeader ? m_searchCompactActions : m_toolbarCompactActions).value(1);
}

QAbstractButton *LocationsPage::newPlaceButton() const
{
    if (m_layout.toolbar == ToolbarForm::full)
        return m_toolbarNew;
    return (m_layout.compactHeader ? m_searchCompactActions : m_toolbarCompactActions).value(2);
}

void LocationsPage::refreshSearchControls()
{
    m_clearSearch->setVisible(!m_filters.query.isEmpty());
}

void LocationsPage::refreshSortButton()
{
    // Primary while a sort key is chosen; the plain colour when the archive order is used.
    const ColorRole tint = sortOrder().key ? ColorRole::primary : ColorRole::onSurfaceVariant;
    m_sortButton->setIcon(icon(QStringLiteral("sort"), Theme::current().colors.color(tint)));
    if (m_tableHeader)
        m_tableHeader->setOrder(sortOrder());
}

QList<int> LocationsPage::sortMenuValues() const
{
    // With five keys this gives -1, 0, 1, 2, 3, 4, then -2 and -3 on a narrow search row. It must
    // list the same entries as showSortMenu builds.
    QList<int> values{archiveOrderValue};
    for (int key = 0; key < sortKeyCount; ++key)
        values << key;
    if (m_layout.narrowSearchRow)
        values << expandAllValue << collapseAllValue;
    return values;
}

void LocationsPage::showSortMenu()
{
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    QMenu *menu = createMenu(this);
    // The menu deletes itself once closed, so each opening builds a fresh one.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const SortOrder order = sortOrder();
    menuItem(menu, archiveOrderValue, QStringLiteral("account_tree"), l.locationsSortDefault(), false, true,
             !order.key.has_value());
    for (int value = 0; value < sortKeyCount; ++value) {
        const SortKey key = SortKey(value);
        const bool current = order.key == key;
        // The current key shows its direction; the other keys show the neutral swap icon.
        const QString symbol = !current ? QStringLiteral("swap_vert")
            : order.descending          ? QStringLiteral("arrow_downward")
                                        : QStringLiteral("arrow_upward");
        menuItem(menu, value, symbol, sortLabel(l, key), false, true, current);
    }
    // On a narrow search row the expand and collapse buttons are moved into this menu.
    if (m_layout.narrowSearchRow) {
        menuDivider(menu);
        menuItem(menu, expandAllValue, QStringLiteral("unfold_more"), l.expandAll());
        menuItem(menu, collapseAllValue, QStringLiteral("unfold_less"), l.collapseAll());
    }
    connect(menu, &QMenu::triggered, this, [this](QAction *entry) {
        if (entry->isSeparator())
            return;
        // Reads the value the entry was built with and sends it to the matching action; anything
        // not negative is a sort key.
        const int value = entry->data().toInt();
        if (value == collapseAllValue)
            collapseEverything();
        else if (value == expandAllValue)
            expandEverything();
        else if (value == archiveOrderValue)
            setSortKey(std::nullopt);
        else
            setSortKey(SortKey(value));
    });
    // Opens just below the sort button.
    menu->popup(m_sortButton->mapToGlobal(QPoint(0, m_sortButton->height())));
}

void LocationsPage::refreshChips()
{
    // Collects the kinds that occur in the tree, ordered by locationKindOrder; with no tree the
    // list is empty and only the state chips remain.
    const archive::LocationTree *tree = m_providers.locationTreeProvider().value();
    QList<archive::LocationKind> kinds;
    if (tree) {
        bool present[archive::locationKindCount] = {};
        for (const archive::Location &place : tree->places())
            present[int(place.kind)] = true;
        for (archive::LocationKind kind : locationKindOrder) {
            if (present[int(kind)])
                kinds << kind;
        }
    }
    const l10n::LocalizationScope *scope = l10n::LocalizationScope::find(this);
    if (!scope)
        return;
    const l10n::AppLocalizations &l = scope->localizations();
    // Chips are rebuilt only when the set of kinds changes, or when there are none yet. On the
    // first call both kind lists are empty, but the strip is empty too, so the three state chips
    // and the divider are still built.
    if (kinds != m_chipKinds || m_chips->chips().isEmpty()) {
        m_chipKinds = kinds;
        QList<QWidget *> chips;
        const auto stateChip = [&](StateFilter filter, const QString &label) {
            auto *chip = new QPushButton(label);
            styleChip(chip);
            // These properties tell state chips from kind chips when checking them below; the
            // divider is not a QPushButton, so qobject_cast skips it.
            chip->setProperty("stateFilter", int(filter));
            connect(chip, &QPushButton::toggled, this, [this, filter](bool on) { toggleState(filter, on); });
            chips << chip;
        };
        stateChip(StateFilter::empty, l.locationsFilterEmpty());
        stateChip(StateFilter::nearlyFull, l.locationsFilterNearlyFull());
        stateChip(StateFilter::grid, l.locationsFilterGrid());
        auto *divider = createDivider(Qt::Vertical);
        divider->setFixedSize(1, 32);
        chips << divider;
        for (archive::LocationKind kind : kinds) {
            auto *chip = new QPushButton(locationKindLabel(l, kind));
            styleChip(chip);
            chip->setIcon(locationKindIcon(kind, LocationKindBadge::symbolColor(kind)));
            chip->setIconSize(QSize(18, 18));
            chip->setProperty("kindFilter", int(kind));
            connect(chip, &QPushButton::toggled, this, [this, kind](bool on) { toggleKind(kind, on); });
            chips << chip;
        }
        m_chips->setChips(chips);
    }
    // Checked as the filters are, without calling back.
    for (QWidget *widget : m_chips->chips()) {
        auto *chip = qobject_cast<QPushButton *>(widget);
        if (!chip)
            continue;
        // Blocks toggled, so setting the checked state does not call toggleState or toggleKind,
        // which would run refreshChips again.
        const QSignalBlocker blocker(chip);
        if (chip->property("stateFilter").isValid())
            chip->setChecked(m_filters.states.contains(StateFilter(chip->property("stateFilter").toInt())));
        else
            chip->setChecked(m_filters.kinds.contains(archive::LocationKind(chip->property("kindFilter").toInt())));
    }
    // The filters button shows the number of active chips.
    m_filtersButton->setCount(m_filters.chipCount());
    m_filtersButton->setOpen(m_showFilters);
}

void LocationsPage::toggleState(StateFilter filter, bool on)
{
    // Applies the change, checks the chips to match and schedules one rebuild; toggleKind does the
    // same for kinds.
    m_filters.setState(filter, on);
    refreshChips();
    scheduleRebuild();
}

void LocationsPage::toggleKind(archive::LocationKind kind, bool on)
{
    m_filters.setKind(kind, on);
    refreshChips();
    scheduleRebuild();
}

void LocationsPage::showHowItWorks()
{
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    MessageArea &messages = MessageArea::of(this);
    // Clears any current message first, so the hint replaces it instead of waiting behind it.
    messages.clearMessage();
    messages.showMessage(isMapView() ? l.locationsSceneHint() : l.locationsListHint(), MessageArea::hintDuration);
}

} // namespace kelvara::ui::locations

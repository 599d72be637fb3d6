#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <QWidget>

#include "data/archive/location_tree.h"
#include "ui/inventory/inventory_rules.h"
#include "ui/lots/lot_list_view.h"
#include "ui/shared/page_states.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kelvara {
class Providers;
}

namespace kelvara::ui {
class AddButton;
class ChipStrip;
class EmptyState;
class FailedReads;
class FiltersToggle;
class InputField;
class TopBar;
} // namespace kelvara::ui

namespace kelvara::ui::lots {
class LotListArea;
}

namespace kelvara::ui::inventory {

class FilterChip;

// The lots of the archive, or of one place and the places below it, as a list or a grid that
// the search, four filters and five sort orders narrow and order; selected and acted on in bulk
// through the lot views' selection bar, opened one by one in the lot editor. Three frames:
//   - without a place: the home page's inventory (the body alone);
//   - with a place: a page of its own, the place's path as title, "Edit location" and "Show in
//     the cabinet" when they apply, and the "Add pieces" button;
//   - with a place and `onClose`: the body of the places page's side panel, whose header the
//     places page draws.
// The page writes nothing itself. Its state (search, sort, filters, selection) lives as long as
// the page; only the list or grid choice is shared by every inventory page until the program ends.
class InventoryPage : public QWidget
{
    Q_OBJECT
public:
    InventoryPage(Providers &providers, const std::optional<QString> &locationId = std::nullopt,
                  std::function<void()> onClose = {}, QWidget *parent = nullptr);
    ~InventoryPage() override;

    const std::optional<QString> &locationId() const { return m_locationId; }
    // Runs the side panel's close action (nothing outside the side panel).
    void close();

    // The list or grid choice of every inventory page.
    static lots::LotLayout sharedLayout();
    static void setSharedLayout(lots::LotLayout layout);

    // The state; each setter rebuilds as the user's change would.
    QString searchText() const;
    void setSearchText(const QString &text);
    InventorySort sort() const { return m_sort; }
    void setSort(InventorySort sort);
    const InventoryFilters &filters() const { return m_filters; }
    void setFilters(const InventoryFilters &filters);
    void clearFilters();
    bool filtersRowToggled() const { return m_filtersToggled; }

    // The rows shown now, as positions in the provider's rows.
    const QList<qsizetype> &visible() const { return m_visible; }
    bool isLoading() const;
    // The failure's text while the rows failed, else empty.
    QString failureText() const;
    // Under the failure: reads the rows again.
    QPushButton *retryButton() const { return m_body->retryButton(); }

    // Open the filters' pickers as their chips do.
    void pickCategories();
    void pickColors();
    void pickPlace();

    QLineEdit *searchEdit() const { return m_search; }
    QToolButton *viewButton() const { return m_viewButton; }
    QToolButton *selectButton() const { return m_selectButton; }
    FiltersToggle *filtersButton() const { return m_filtersButton; }
    QToolButton *sortButton() const { return m_sortButton; }
    QWidget *filtersRow() const { return m_filtersRow; }
    ChipStrip *chipStrip() const { return m_chips; }
    FilterChip *categoryChip() const { return m_categoryChip; }
    FilterChip *colorChip() const { return m_colorChip; }
    FilterChip *conditionChip() const { return m_conditionChip; }
    // Null on a place's page and in the side panel.
    FilterChip *placeChip() const { return m_placeChip; }
    QPushButton *clearFiltersButton() const { return m_clearButton; }
    QPushButton *placementButton() const { return m_placementButton; }
    lots::LotListArea *listArea() const { return m_listArea; }
    EmptyState *emptyState() const { return m_body->emptyState(); }
    QWidget *currentBody() const;
    // The page frame's parts; null in the other frames.
    TopBar *topBar() const { return m_bar; }
    QToolButton *editButton() const { return m_editButton; }
    QToolButton *gridButton() const { return m_gridButton; }
    AddButton *addButton() const { return m_addButton; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildTopRow();
    QWidget *buildFiltersRow();
    void scheduleRebuild();
    void warmSearchTexts();
    void rebuild();
    void refreshFiltersRow(const archive::LocationTree &tree);
    void refreshFrame();
    void refreshViewButton();
    void refreshSelectButton();
    void showSortMenu();
    void toggleSelectionMode();
    bool isPlacePage() const { return m_locationId && !m_onClose; }

    Providers &m_providers;
    std::optional<QString> m_locationId;
    std::function<void()> m_onClose;

    InventorySort m_sort = InventorySort::recent;
    InventoryFilters m_filters;
    bool m_filtersToggled = false;
    bool m_rebuildScheduled = false;

    // What the last rebuild worked from; the scope and the counts are kept while the rows and
    // the tree stay the same.
    std::shared_ptr<const QList<InventoryRow>> m_rows;
    std::shared_ptr<const archive::LocationTree> m_tree;
    QList<qsizetype> m_scope;
    // The scope in the order of m_sortedBy: a keystroke then only filters it (a stable sort of
    // the scope keeps the order of any part of it).
    QList<qsizetype> m_sortedScope;
    std::optional<InventorySort> m_sortedBy;
    std::optional<FilterCounts> m_counts;
    // Rows whose search text is made ahead of the first keystroke, a slice per pass of the loop.
    qsizetype m_warmed = 0;
    QList<qsizetype> m_visible;

    TopBar *m_bar = nullptr;
    QToolButton *m_editButton = nullptr;
    QToolButton *m_gridButton = nullptr;
    AddButton *m_addButton = nullptr;

    QLineEdit *m_search = nullptr;
    InputField *m_searchField = nullptr;
    QToolButton *m_viewButton = nullptr;
    QToolButton *m_selectButton = nullptr;
    FiltersToggle *m_filtersButton = nullptr;
    QToolButton *m_sortButton = nullptr;

    QWidget *m_filtersRow = nullptr;
    ChipStrip *m_chips = nullptr;
    FilterChip *m_categoryChip = nullptr;
    FilterChip *m_colorChip = nullptr;
    FilterChip *m_conditionChip = nullptr;
    FilterChip *m_placeChip = nullptr;
    QPushButton *m_clearButton = nullptr;
    QPushButton *m_placementButton = nullptr;
    // Which of the two buttons the strip holds now.
    std::optional<std::pair<bool, bool>> m_stripButtons;

    PageStates *m_body = nullptr;
    FailedReads *m_reads = nullptr;
    lots::LotListArea *m_listArea = nullptr;
};

} // namespace kelvara::ui::inventory

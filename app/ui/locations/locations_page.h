#pragma once

#include <optional>

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "data/archive/archive_records.h"
#include "read_models.h"
#include "ui/locations/location_actions.h"
#include "ui/locations/location_filters.h"
#include "ui/locations/location_sort.h"
#include "ui/locations/page_layout.h"
#include "ui/locations/top_parts.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QStackedWidget;
class QToolButton;

namespace kelvara {
class Providers;
}

namespace kelvara::ui {
class ChipStrip;
class EmptyState;
class FailedReads;
class FiltersToggle;
class InputField;
class LocationScene;
class PageBody;
class PageStates;
class ReadFailureCard;
class SegmentedSwitch;
} // namespace kelvara::ui

namespace kelvara::ui::locations {

class LocationList;
class LocationSidePanel;
class TableHeader;

// The places destination: the whole storage as a tree list or as a drawn map, with a search
// field, filter chips, a sort menu, opening and closing every place, labels and a new place. On
// wide windows the selected place's contents stay open in a side panel beside the list.
//
// The page follows the providers (tree, totals, open set, estimate, inventory rows) and writes
// only through the repository and the preferences store; what of them failed it says, with
// Retry, and reads again by itself (FailedReads). What it does to a place goes through
// runAction, whose effects on other screens are the open* functions below; the places menu at a
// position is showMenuAt (the map calls it too).
class LocationsPage : public QWidget
{
    Q_OBJECT
public:
    explicit LocationsPage(Providers &providers, QWidget *parent = nullptr);
    ~LocationsPage() override;

    Providers &providers() const { return m_providers; }

    // --- actions on one place ---
    // Runs one action: opening (or, with the side panel, selecting), the grid page, adding
    // pieces, new places inside it, labels, the calibration, the editor, deleting.
    void runAction(LocationAction action, const archive::Location &place);
    // The place's menu with its header at a position on the screen; the chosen action runs.
    void showMenuAt(const archive::Location &place, const QPoint &globalPosition);
    // The editor: a new place inside `parent`, the place `existing`, or a new top-level place.
    void editPlace(const std::optional<archive::Location> &parent, const std::optional<archive::Location> &existing);

    // --- state (tests and screenshots) ---
    const PageLayout &pageLayout() const { return m_layout; }
    // While the list shows at 1000 or more, opening a place selects it for the side panel.
    bool sidePanelActive() const { return m_layout.sidePanel; }
    std::optional<QString> selectedId() const { return m_selectedId; }
    bool isMapView() const;
    const LocationFilters &filters() const { return m_filters; }
    SortOrder sortOrder() const;
    bool filtersOpen() const { return m_showFilters; }

    // The views of the page.
    QWidget *toolbar() const { return m_toolbar; }
    QLabel *hint() const { return m_hint; }
    QLineEdit *searchField() const { return m_search; }
    QToolButton *clearSearchButton() const { return m_clearSearch; }
    QToolButton *sortButton() const { return m_sortButton; }
    QToolButton *expandAllButton() const { return m_expandAll; }
    QToolButton *collapseAllButton() const { return m_collapseAll; }
    FiltersToggle *filtersButton() const { return m_filtersButton; }
    ChipStrip *chips() const { return m_chips; }
    QWidget *searchLine() const { return m_searchLine; }
    // The view switch and the compact actions shown now (the toolbar's or the search line's).
    SegmentedSwitch *viewSwitch() const;
    QToolButton *howItWorksButton() const;
    QToolButton *labelsButton() const;
    QAbstractButton *newPlaceButton() const;
    LocationList *list() const { return m_list; }
    TableHeader *tableHeader() const { return m_tableHeader; }
    LocationScene *scene() const { return m_scene; }
    EmptyState *noMatch() const { return m_noMatch; }
    EmptyState *emptyArchive() const { return m_emptyArchive; }
    LocationSidePanel *sidePanel() const { return m_panel; }
    // Whether the page waits for its first tree.
    bool isLoading() const;
    // Loading, or the failure of the first tree with Retry, while there is none.
    PageStates *waitingView() const { return m_waiting; }
    // Above the list: what else the list shows that could not be read, with Retry.
    ReadFailureCard *failureCard() const { return m_failure; }

    // The sort menu's entries as it would open now (values as the menu carries them).
    QList<int> sortMenuValues() const;

    // Forgets the view and the sort order chosen during the run (tests).
    static void resetRunSettings();

    // --- moving places by dragging (each place row joins through joinPageDrag) ---
    // The place being dragged; while one is, the strip for the top level shows over the top of
    // the list (the rows stay where they are).
    void setDragging(const std::optional<QString> &placeId);
    std::optional<QString> draggingId() const { return m_draggingId; }
    // The strip that takes a place to the top level; taken over, shown only while dragging.
    void setRootTarget(QWidget *strip);
    QWidget *rootTarget() const { return m_rootTarget; }

Q_SIGNALS:
    // An action opened a screen or a dialog for a place (whether or not that screen is built
    // yet): the effect and the place.
    void openRequested(kelvara::ui::locations::ActionEffect effect, const kelvara::archive::Location &place);
    // The labels page for every place.
    void allLabelsRequested();
    // The first content is shown (the tree, or the empty archive).
    void contentReady();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Keeps the header's columns over the rows': the rows are as wide as the list's viewport,
    // which gives up a lane on the right while the scroll bar shows.
    void alignTableHeader();
    // Lays the strip for the top level over the top of the list pane, as wide as the pane.
    void placeRootTarget();
    void buildHeader();
    QWidget *makeCompactActions(QList<QToolButton *> &buttons);
    SegmentedSwitch *makeViewSwitch();
    void applyTexts();

    // Rebuilds once the events now queued have run: a burst of changes makes one rebuild.
    void scheduleRebuild();
    void rebuild();
    void relayout();
    void refreshChips();
    void refreshSortButton();
    void refreshSearchControls();
    void showSortMenu();
    void setMapView(bool map);
    void setSortKey(std::optional<SortKey> key);
    void toggleState(StateFilter filter, bool on);
    void toggleKind(archive::LocationKind kind, bool on);
    void showHowItWorks();
    void select(const std::optional<QString> &placeId);

    // The other screens the actions open, through the routes.
    void openGridPage(const archive::Location &place);
    void openInventoryPage(const archive::Location &place);
    void openLabelsPage(const std::optional<archive::Location> &place);
    void openQuickAdd(const archive::Location &place);
    void openSeriesDialog(const archive::Location &parent);
    void calibrate(const archive::Location &place);

    // The open set as stored (or its default), for the tree shown.
    QStringList openEntries() const;
    void toggleOpen(const QString &entry);
    void reveal(const QString &placeId);
    void expandEverything();
    void collapseEverything();

    Providers &m_providers;
    LocationFilters m_filters;
    bool m_showFilters = false;
    std::optional<QString> m_selectedId;
    std::optional<QString> m_draggingId;
    PageLayout m_layout;
    bool m_contentShown = false;
    bool m_rebuildQueued = false;
    TopPartsCache<InventoryRow> m_topParts;

    QStackedLayout *m_stack = nullptr;
    PageStates *m_waiting = nullptr;
    FailedReads *m_reads = nullptr;
    ReadFailureCard *m_failure = nullptr;
    EmptyState *m_emptyArchive = nullptr;
    QWidget *m_content = nullptr;
    PageBody *m_body = nullptr;
    QWidget *m_divider = nullptr;
    LocationSidePanel *m_panel = nullptr;

    QWidget *m_toolbar = nullptr;
    QWidget *m_toolbarFull = nullptr;
    QWidget *m_toolbarCompact = nullptr;
    QLabel *m_hint = nullptr;
    SegmentedSwitch *m_toolbarSwitch = nullptr;
    SegmentedSwitch *m_compactToolbarSwitch = nullptr;
    QToolButton *m_toolbarLabels = nullptr;
    QPushButton *m_toolbarNew = nullptr;
    QList<QToolButton *> m_toolbarCompactActions;

    QWidget *m_searchLine = nullptr;
    SegmentedSwitch *m_searchSwitch = nullptr;
    QWidget *m_searchSwitchGap = nullptr;
    InputField *m_searchField = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clearSearch = nullptr;
    FiltersToggle *m_filtersButton = nullptr;
    QToolButton *m_sortButton = nullptr;
    QToolButton *m_expandAll = nullptr;
    QToolButton *m_collapseAll = nullptr;
    QWidget *m_searchActions = nullptr;
    QList<QToolButton *> m_searchCompactActions;
    QWidget *m_chipsBox = nullptr;
    ChipStrip *m_chips = nullptr;
    // The kinds the chips were made for.
    QList<archive::LocationKind> m_chipKinds;

    QStackedWidget *m_main = nullptr;
    QWidget *m_listPane = nullptr;
    QWidget *m_rootTarget = nullptr;
    TableHeader *m_tableHeader = nullptr;
    LocationList *m_list = nullptr;
    LocationScene *m_scene = nullptr;
    EmptyState *m_noMatch = nullptr;
};

// Asks before deleting a place and deletes it with everything below it: first whether to delete
// it (and how many places below it), then, when any of them hold lots, that the pieces stay
// without a place. Waits for the current totals of the places (a change just made is counted).
// Does nothing before the place tree is loaded; stops quietly when `context` goes; a failed
// delete shows its error for 4 s. The grid page asks through it too.
QFuture<void> confirmDeleteLocation(QWidget *context, Providers &providers, const archive::Location &place);

} // namespace kelvara::ui::locations

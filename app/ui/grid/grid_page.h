#pragma once

#include <optional>

#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>

#include "data/archive/archive_records.h"
#include "data/archive/grid_geometry.h"
#include "data/archive/location_tree.h"
#include "ui/grid/grid_decisions.h"

class QProgressBar;
class QStackedWidget;
class QToolButton;

namespace kelvara {
class Providers;
}

namespace kelvara::ui {
class AddButton;
class EmptyState;
class FailedReads;
class ReadFailureCard;
class TopBar;
}

namespace kelvara::ui {
class SegmentedSwitch;
}

namespace kelvara::ui::grid {

class GridSetup;
class GridView;

// The page of one container divided into a grid of cells: its child places in their cells with
// what they hold and how full they are. In use mode a tap opens a place and a long press adds
// pieces to it; in design mode the user selects cells to create, merge, move and resize places,
// and resizes, fills or removes the grid. A place without a grid gets the set-up screen, an
// unknown or deleted place a notice. The page follows the providers, says what of them failed and
// reads it again (FailedReads); it writes only through the archive repository, every layout
// change after the capacity check.
class GridPage : public QWidget
{
    Q_OBJECT
public:
    // Below this width the title shows the name alone and the mode switch moves into the body.
    static constexpr int narrowBelow = 600;

    GridPage(Providers &providers, const QString &locationId, const std::optional<QString> &highlightId = {},
             QWidget *parent = nullptr);

    QString locationId() const { return m_locationId; }
    std::optional<QString> highlightId() const { return m_highlightId; }

    // The state, for tests and screens.
    GridMode mode() const;
    std::optional<QString> placingId() const { return m_placingId; }
    TopBar *topBar() const { return m_bar; }
    SegmentedSwitch *modeSwitch() const { return m_modeSwitch; }
    // The menu of the place's actions that stands for their buttons on a narrow window.
    QToolButton *moreButton() const { return m_more; }
    QToolButton *editButton() const { return m_edit; }
    QToolButton *labelsButton() const { return m_labels; }
    QToolButton *contentsButton() const { return m_contents; }
    AddButton *addButton() const { return m_fab; }
    GridSetup *setup() const { return m_setup; }
    GridView *gridView() const { return m_view; }
    EmptyState *notFound() const { return m_notFound; }
    // Under the bar: what the page could not read, with Retry.
    ReadFailureCard *failureCard() const { return m_failure; }
    bool isLoading() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void showPlace(const archive::LocationTree &tree, const archive::Location &place);
    // Rebuilds when the window crossed the narrow width since the place was last shown.
    void followWidth();
    void showMoreMenu();
    bool isNarrow() const;

    // Set-up and toolbar.
    QFuture<void> createGrid(int rows, int cols, bool fill);
    void resizeGrid(int rows, int cols);
    void fillEmptyCells();
    void removeGrid();
    void setMode(GridMode mode);
    void setPlacingId(const std::optional<QString> &id);

    // Cells.
    void onTileTapped(const QString &id);
    void commit(const archive::GridCell &selection);
    void merge(const QStringList &ids, const archive::GridCell &selection);
    void place(const QString &id, const archive::GridCell &selection);
    void tileMenu(const archive::Location &place);
    void open(const archive::Location &place);


    std::optional<archive::Location> currentPlace() const;
    std::optional<archive::Location> placeById(const QString &id) const;

    Providers &m_providers;
    QString m_locationId;
    std::optional<QString> m_highlightId;
    std::optional<GridMode> m_chosenMode;
    std::optional<QString> m_placingId;
    bool m_rebuildScheduled = false;
    // Whether the place was last shown for a narrow window; none before it was shown.
    std::optional<bool> m_shownNarrow;

    TopBar *m_bar;
    SegmentedSwitch *m_modeSwitch;
    QToolButton *m_edit;
    QToolButton *m_labels;
    QToolButton *m_contents;
    QToolButton *m_more;
    FailedReads *m_reads;
    ReadFailureCard *m_failure;
    QStackedWidget *m_body;
    QProgressBar *m_loading;
    EmptyState *m_notFound;
    GridSetup *m_setup = nullptr;
    GridView *m_view;
    AddButton *m_fab;
};

} // namespace kelvara::ui::grid

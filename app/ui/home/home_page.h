#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

#include "ui/home/home_layout.h"

class QToolButton;

namespace kelvara {
class Providers;
}

namespace kelvara::sync {
class AutoSyncScheduler;
}

namespace kelvara::ui {

class AddButton;
class NavigationBottomBar;
class NavigationRail;
class TopBar;
class UndoButtons;

// The first screen and the hub to every other: one of the five destinations, the top bar with
// the logo and title, undo and redo, the photo part finder and the where-is search, and on the
// overview and the inventory the extended "Add pieces" button. From 800 wide the destinations
// stand in a side rail beside the page, below that in a bottom bar.
//
// Only the current destination's page exists: choosing another destroys it, and coming back
// makes it anew (home_destinations.h makes the pages). A page whose content arrives later may
// declare a signal `void contentReady()` and emit it (queued, or from a provider's change) once it
// shows its content; the start-up measure waits for it.
class HomePage : public QWidget
{
    Q_OBJECT
public:
    explicit HomePage(Providers &providers, QWidget *parent = nullptr);
    ~HomePage() override;

    HomeDestination destination() const { return m_destination; }
    // Makes `destination` current; choosing the current one again keeps its page.
    void setDestination(HomeDestination destination);
    QWidget *currentPage() const { return m_page; }

    bool isWideLayout() const;
    TopBar *topBar() const { return m_bar; }
    UndoButtons *undoButtons() const { return m_undo; }
    QToolButton *photoButton() const { return m_photo; }
    QToolButton *whereIsButton() const { return m_whereIs; }
    NavigationRail *rail() const { return m_rail; }
    NavigationBottomBar *bottomBar() const { return m_bottomBar; }
    // Hidden on the destinations without it.
    AddButton *addButton() const { return m_add; }
    // Runs the automatic sync while the page lives (it is the process's current one meanwhile).
    sync::AutoSyncScheduler *autoSync() const { return m_autoSync.get(); }

Q_SIGNALS:
    void destinationChanged(kelvara::ui::HomeDestination destination);
    // The current destination's page shows its content.
    void pageReady();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void makePage();
    void applyLayout();
    void updateTitle();
    void setMessageInset(int inset);
    void startAutoSync();

    Providers &m_providers;
    HomeDestination m_destination = HomeDestination::overview;
    QPointer<QWidget> m_page;

    TopBar *m_bar;
    UndoButtons *m_undo;
    QToolButton *m_photo;
    QToolButton *m_whereIs;
    NavigationRail *m_rail;
    QWidget *m_railDivider;
    QWidget *m_pageHost;
    NavigationBottomBar *m_bottomBar;
    AddButton *m_add;
    std::unique_ptr<sync::AutoSyncScheduler> m_autoSync;
    bool m_lifecycleFollowed = false;
};

} // namespace kelvara::ui

#pragma once

#include <memory>

#include <QList>
#include <QWidget>

#include "read_models.h"
#include "ui/shared/page_states.h"
#include "ui/shared/selection.h"
#include "ui/wanted/wanted_rules.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace kelvara {
class Providers;
}

namespace kelvara::ui {
class AddButton;
class FailedReads;
class EmptyState;
class SelectionBar;
class SelectionHeader;
class TopBar;
} // namespace kelvara::ui

namespace kelvara::ui::wanted {

class WantedListView;

// The wanted list: the pieces still to buy, searched by words, each row opening its editor; rows
// selected by a long press are received into the inventory, exported or deleted together. The
// menu imports a file into the list or exports all of it; "Add" opens the quick-add panel for the
// wanted list. Follows the rows: the selection keeps only rows that still exist, and ends when
// none do.
class WantedPage : public QWidget
{
    Q_OBJECT
public:
    explicit WantedPage(Providers &providers, QWidget *parent = nullptr);

    const Selection &selection() const { return m_selection; }
    // While a receive or delete runs (its dialog or question included).
    bool isActing() const { return m_acting; }

    // What the user starts.
    void tap(const QString &id);
    void toggle(const QString &id);
    void selectAll();
    void endSelection();
    void receiveSelected();
    void deleteSelected();
    void exportSelected();

    // The state, for tests and screens.
    TopBar *topBar() const { return m_topBar; }
    QToolButton *menuButton() const { return m_menuButton; }
    QMenu *menu() const { return m_menu; }
    QAction *importAction() const { return m_import; }
    QAction *exportAction() const { return m_export; }
    AddButton *addButton() const { return m_add; }
    QLineEdit *searchField() const { return m_search; }
    QLabel *summaryLabel() const { return m_summary; }
    SelectionBar *selectionBar() const { return m_bar; }
    WantedListView *listView() const { return m_view; }
    EmptyState *emptyState() const { return m_body->emptyState(); }
    EmptyState *noResultsState() const { return m_noResults; }
    QLabel *errorLabel() const { return m_body->failureLabel(); }
    // Under the failure: reads the rows again.
    QPushButton *retryButton() const { return m_body->retryButton(); }
    // The body now: loading, failed, empty or the list block.
    QWidget *currentBody() const;
    QWidget *listBlock() const { return m_block; }

private:
    void scheduleRebuild();
    void rebuild();
    void showVisible();
    void changeSelection(const Selection &selection);
    void refreshHeader();
    void endAction(bool done);
    void setExportEnabled(bool enabled);
    // The rows now, empty before the first.
    QList<WantedRow> rows() const;

    Providers &m_providers;
    Selection m_selection;
    std::shared_ptr<const QList<WantedRow>> m_rows;
    // What the summary counts: the rows the search shows.
    WantedSummary m_shown;
    bool m_acting = false;
    bool m_rebuildScheduled = false;

    TopBar *m_topBar;
    QToolButton *m_menuButton;
    QMenu *m_menu;
    QAction *m_import = nullptr;
    QAction *m_export = nullptr;
    AddButton *m_add;
    PageStates *m_body;
    FailedReads *m_reads;
    QWidget *m_block;
    QWidget *m_blockBody;
    QLineEdit *m_search;
    QLabel *m_summary;
    SelectionBar *m_bar;
    SelectionHeader *m_header;
    QStackedWidget *m_results;
    WantedListView *m_view;
    EmptyState *m_noResults;
};

} // namespace kelvara::ui::wanted

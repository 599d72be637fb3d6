/*
 * Builds the wanted list page and keeps it in step with the wanted rows provider. Each change of
 * the rows or of the language schedules one queued rebuild, which shows the failure, the loading
 * state, the empty state or the list block. The list block filters the rows by the search words
 * into the view and the summary, and the selection is pruned at every rebuild and drives the
 * header and the selection bar. Receive and delete set m_acting for as long as their dialogs and
 * writes run, which disables the bar's actions; endAction clears it and ends the selection only on
 * success.
 */
#include "ui/wanted/wanted_page.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "providers.h"
#include "ui/icons.h"
#include "ui/routes.h"
#include "ui/shared/add_button.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/failed_reads.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/menu_item.h"
#include "ui/shared/message_area.h"
#include "ui/shared/page_states.h"
#include "ui/shared/selection_bar.h"
#include "ui/shared/top_bar.h"
#include "ui/theme/theme_widgets.h"
#include "ui/undo/undo_buttons.h"
#include "ui/wanted/wanted_dialogs.h"
#include "ui/wanted/wanted_list_view.h"
#include "ui/wanted/wanted_rules.h"

namespace kelvara::ui::wanted {

namespace {

// The list block's width limit, handed to PageBody.
constexpr int maxBodyWidth = 900;

} // namespace

WantedPage::WantedPage(Providers &providers, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_topBar = new TopBar(this);
    m_topBar->addAction(new UndoButtons(m_providers));
    m_menuButton = m_topBar->addIconAction(QStringLiteral("more_vert"), QString());
    m_menu = createMenu(this);
    column->addWidget(m_topBar);

    m_body = new PageStates(QStringLiteral("shopping_cart"), this);
    column->addWidget(m_body, 1);

    // The list block: the search line, the summary or the selection bar, the rows.
    m_blockBody = new QWidget;
    auto *block = new QVBoxLayout(m_blockBody);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(0);
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(16, 8, 16, 4);
    m_search = new QLineEdit(m_blockBody);
    QAction *searchIcon = m_search->addAction(icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    // Recoloured at each theme change, so the leading search icon follows the theme.
    onThemeChanged(searchIcon, [searchIcon](const Theme &theme) {
        searchIcon->setIcon(icon(QStringLiteral("search"), theme.colors.onSurfaceVariant()));
    });
    fieldRow->addWidget(m_search, 1);
    block->addLayout(fieldRow);
    m_summary = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, m_blockBody);
    m_summary->setWordWrap(false);
    m_summary->setContentsMargins(16, 8, 16, 8);
    m_bar = new SelectionBar(QStringLiteral("inbox"), &l10n::AppLocalizations::wantedReceive,
                             &l10n::AppLocalizations::wantedSelectedCount, m_blockBody);
    // The header shows either the summary or the selection bar; refreshHeader switches between
    // them through setSelecting.
    m_header = new SelectionHeader(m_summary, m_bar, m_blockBody);
    block->addWidget(m_header);
    // The stack switches between the rows and the no-results state, and showVisible picks which
    // one.
    m_results = new QStackedWidget(m_blockBody);
    m_view = new WantedListView(m_results);
    m_results->addWidget(m_view);
    m_noResults = new EmptyState(QStringLiteral("search_off"), QString(), QString(), nullptr, m_results);
    m_results->addWidget(m_noResults);
    block->addWidget(m_results, 1);
    // m_body holds the list block beside its loading, failure and empty states, and rebuild
    // chooses among them.
    m_block = new PageBody(m_blockBody, maxBodyWidth, m_body);
    m_body->addWidget(m_block);

    m_add = new AddButton(m_body, this);
    m_add->setIcon(icon(QStringLiteral("playlist_add")));

    connect(m_menuButton, &QToolButton::clicked, this, [this] {
        m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
    });
    // Only the two entries made in the language handler are acted on. Export with nullopt covers
    // every row, not a selection.
    connect(m_menu, &QMenu::triggered, this, [this](QAction *entry) {
        if (entry == m_import)
            routes::importFile(this, m_providers, {.toWanted = true});
        else if (entry == m_export)
            routes::exportWanted(this, m_providers, std::nullopt);
    });
    connect(m_add, &QPushButton::clicked, this, [this] {
        routes::QuickAddOptions options;
        options.wanted = true;
        routes::openQuickAdd(this, m_providers, options);
    });
    // Each keystroke refilters the rows already held, without reading them again.
    connect(m_search, &QLineEdit::textChanged, this, &WantedPage::showVisible);
    connect(m_view, &WantedListView::tapped, this, &WantedPage::tap);
    // A long press toggles the row at once, while a tap toggles only in selection mode and
    // otherwise opens the editor.
    connect(m_view, &WantedListView::longPressed, this, &WantedPage::toggle);
    connect(m_bar, &SelectionBar::closeRequested, this, &WantedPage::endSelection);
    connect(m_bar, &SelectionBar::selectAllRequested, this, &WantedPage::selectAll);
    connect(m_bar, &SelectionBar::actionRequested, this, &WantedPage::receiveSelected);
    connect(m_bar, &SelectionBar::exportRequested, this, &WantedPage::exportSelected);
    connect(m_bar, &SelectionBar::deleteRequested, this, &WantedPage::deleteSelected);

    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_topBar->setTitle(l.wantedTitle());
        m_menuButton->setToolTip(l.moreActions());
        // The entries show their labels as drawn rows: made anew in the new language.
        const bool canExport = m_export && m_export->isEnabled();
        m_menu->clear();
        m_import = menuItem(m_menu, 0, QStringLiteral("download"), l.importFile());
        m_export = menuItem(m_menu, 1, QStringLiteral("upload"), l.exportFile(), false, canExport);
        m_add->setLabel(l.add());
        m_body->emptyState()->setTitle(l.wantedEmptyTitle());
        m_body->emptyState()->setMessage(l.wantedEmptyMessage());
        m_noResults->setTitle(l.noResults());
        m_search->setPlaceholderText(l.wantedSearchHint());
        refreshHeader();
        // A failure's button is labelled in the language.
        scheduleRebuild();
    });
    // A change only schedules, so several changes before the queue runs give one rebuild.
    m_providers.wantedRowsProvider().watch(this, [this] { scheduleRebuild(); });
    m_reads = new FailedReads(this, {&m_providers.wantedRowsProvider()});
    // The first build runs at once, so the page opens in one of its states rather than blank.
    rebuild();
}

void WantedPage::setExportEnabled(bool enabled)
{
    // Null until the language handler first builds the menu.
    if (m_export)
        m_export->setEnabled(enabled);
}

QWidget *WantedPage::currentBody() const
{
    return m_body->currentWidget();
}

QList<WantedRow> WantedPage::rows() const
{
    // Copies the shared list; empty before the first ready value.
    return m_rows ? *m_rows : QList<WantedRow>();
}

void WantedPage::scheduleRebuild()
{
    // Set until the queued rebuild runs, so repeated calls meanwhile add nothing.
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    // Queued, so the rebuild runs after the current event, once for every call made before it.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void WantedPage::rebuild()
{
    // Cleared first, so a change arriving during the rebuild schedules another.
    m_rebuildScheduled = false;
    Provider<QList<WantedRow>> &rows = m_providers.wantedRowsProvider();
    // A failure replaces whatever was shown, even though the earlier rows stay in m_rows.
    if (rows.hasError()) {
        // Out of a window there are no texts yet; joining one rebuilds.
        const QString retry =
            l10n::LocalizationScope::find(this) ? l10n::AppLocalizations::of(this).retryRead() : QString();
        m_body->showQueryFailure(rows, retry, [this] { m_reads->retry(); });
        // Export is off whenever there are no fresh rows (failure or loading), and also when the
        // rows are empty.
        setExportEnabled(false);
        return;
    }
    if (!rows.isReady()) {
        // A change of the archive recomputes the rows: the list stays as it was meanwhile.
        if (!m_rows)
            m_body->showLoading();
        setExportEnabled(false);
        return;
    }
    // Shares the provider's list, and the view receives the same pointer.
    m_rows = rows.sharedValue();
    setExportEnabled(!m_rows->isEmpty());
    // Rows gone (received, deleted, undone) leave the selection; emptied so, the mode ends.
    changeSelection(prunedWantedSelection(m_selection, *m_rows));
    // An empty list shows the empty state whatever the search holds; the search only narrows a
    // non-empty list.
    if (m_rows->isEmpty()) {
        m_body->showEmpty();
        return;
    }
    m_body->setCurrentWidget(m_block);
    // Refilters with the current search text, so the search survives a rebuild.
    showVisible();
}

void WantedPage::showVisible()
{
    // Search changes before the first ready rows do nothing.
    if (!m_rows)
        return;
    QList<qsizetype> visible = visibleWantedRows(*m_rows, m_search->text());
    // Counts only what the search shows. With 3 of 5 rows matching, with quantities 2, 4 and 10,
    // the summary has 3 rows and 16 pieces.
    m_shown = summarizeWanted(*m_rows, visible);
    m_results->setCurrentWidget(visible.isEmpty() ? static_cast<QWidget *>(m_noResults) : m_view);
    m_view->setRows(m_rows, std::move(visible));
    refreshHeader();
}

void WantedPage::refreshHeader()
{
    m_header->setSelecting(m_selection.has_value());
    m_bar->setCount(m_selection ? int(m_selection->size()) : 0);
    // Actions are off while a receive or delete runs, and when no selected id matches an existing
    // row.
    m_bar->setActionsEnabled(!m_acting && !selectedWantedRows(rows(), m_selection).isEmpty());
    // Without a LocalizationScope there are no texts yet; the language handler calls here again
    // once there are.
    if (!l10n::LocalizationScope::find(this) || !m_rows)
        return;
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    m_summary->setText(l.wantedSummary(int(m_shown.rows), m_shown.pieces, formatNumber(this, m_shown.pieces)));
}

void WantedPage::changeSelection(const Selection &selection)
{
    // An equal selection does nothing, sparing the view and the header an update.
    if (selection == m_selection)
        return;
    m_selection = selection;
    m_view->setSelection(selection);
    refreshHeader();
}

void WantedPage::tap(const QString &id)
{
    // In selection mode a tap toggles the row instead of opening the editor.
    if (m_selection) {
        toggle(id);
        return;
    }
    if (!m_rows)
        return;
    // Looked up by id; an id whose row has gone meanwhile opens nothing.
    for (const WantedRow &row : *m_rows) {
        if (row.item.id == id) {
            showWantedEditor(this, m_providers, row);
            return;
        }
    }
}

void WantedPage::toggle(const QString &id)
{
    changeSelection(toggledSelection(m_selection, id));
}

void WantedPage::selectAll()
{
    // Passes only the ids the search shows now, not every row.
    changeSelection(withAllSelected(m_selection, m_view->wantedModel()->shownIds()));
}

void WantedPage::endSelection()
{
    changeSelection(std::nullopt);
}

void WantedPage::exportSelected()
{
    // Unlike the menu's export, this one is limited to the selected ids.
    if (m_selection && !m_selection->isEmpty())
        routes::exportWanted(this, m_providers, *m_selection);
}

void WantedPage::receiveSelected()
{
    // The rows are taken at the press, so later changes of the rows do not alter what the dialog
    // receives.
    const QList<WantedRow> selected = selectedWantedRows(rows(), m_selection);
    if (m_acting || selected.isEmpty())
        return;
    // Set before the wait, so a second press or a delete returns early. A cancelled wait ends the
    // action without success.
    m_acting = true;
    refreshHeader();
    // The receive dialog needs the location tree, so its value is awaited first.
    m_providers.locationTreeProvider()
        .awaitValue(this)
        .then(this,
              [this, selected](QFuture<archive::LocationTree> tree) {
                  // An exception from reading the tree (result() rethrows one the future holds) or
                  // from opening the dialog is shown in the message area and ends the action,
                  // keeping the selection.
                  try {
                      // A valid answer counts as done and ends the selection; an invalid one or a
                      // cancel keeps it.
                      showReceiveDialog(this, m_providers, selected, tree.result())
                          .then(this, [this](const QVariant &answer) { endAction(answer.isValid()); })
                          .onCanceled(this, [this] { endAction(false); });
                  } catch (const std::exception &error) {
                      MessageArea::of(this).showFailure(error);
                      endAction(false);
                  }
              })
        .onCanceled(this, [this] { endAction(false); });
}

void WantedPage::deleteSelected()
{
    if (m_acting || !m_selection || m_selection->isEmpty())
        return;
    // Copied, so the delete covers the selection as it was at the press even if it changes while
    // the question is open.
    const QStringList ids(m_selection->cbegin(), m_selection->cend());
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    Confirmation question;
    question.title = l.wantedDeleteTitle(int(ids.size()));
    question.confirmLabel = l.deleteAction();
    question.destructive = true;
    // Set before the question opens, so the bar stays disabled while asking.
    m_acting = true;
    refreshHeader();
    confirm(this, question)
        .then(this,
              [this, ids](bool yes) {
                  // Declining keeps the selection.
                  if (!yes) {
                      endAction(false);
                      return;
                  }
                  // Takes the repository current when the answer comes.
                  const std::shared_ptr<archive::ArchiveRepository> repository =
                      m_providers.archiveRepoProvider().current();
                  // A failed delete shows its error; the selection stays.
                  reportFailure(this, repository->deleteWanted(ids), {WriteAction::deleteWanted, ids.size()})
                      .then(this, [this](QFuture<void> done) { endAction(succeeded(done)); });
              })
        .onCanceled(this, [this] { endAction(false); });
}

void WantedPage::endAction(bool done)
{
    // Cleared before changeSelection, so its refreshHeader can enable the actions again.
    m_acting = false;
    if (done)
        changeSelection(std::nullopt);
    // Needed even when done is false: changeSelection returns early on an equal selection, and
    // without this call the bar would stay disabled.
    refreshHeader();
}

} // namespace kelvara::ui::wanted

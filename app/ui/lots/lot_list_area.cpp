/*
 * Builds the lot area from a header that switches between a summary label and the selection bar,
 * set over a LotListView. It routes the view's taps and long presses and the bar's requests into
 * one optional Selection, where a value, even an empty one, means selection mode. changeSelection
 * is the path for changes the user or an action makes: it updates the view and the header through
 * setSelection, then emits selectionChanged. setSelection, called by the owner, does the same
 * without emitting. Move and delete run as futures guarded by m_acting, which keeps the bar's
 * actions off until endAction.
 */
#include "ui/lots/lot_list_area.h"

#include <QBoxLayout>
#include <QLabel>

#include "l10n/app_localizations.h"
#include "providers.h"
#include "ui/lots/lot_bulk_actions.h"
#include "ui/lots/lot_editor_dialog.h"
#include "ui/shared/selection_bar.h"
#include "ui/routes.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::lots {

LotListArea::LotListArea(Providers &providers, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_summary = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, this);
    m_summary->setWordWrap(false);
    m_summary->setContentsMargins(16, 8, 16, 8);
    m_bar = new SelectionBar(QStringLiteral("drive_file_move"), &l10n::AppLocalizations::moveTo,
                             &l10n::AppLocalizations::selectedCount, this);
    m_header = new SelectionHeader(m_summary, m_bar, this);
    column->addWidget(m_header);
    m_view = new LotListView(this);
    column->addWidget(m_view, 1);

    connect(m_view, &LotListView::tapped, this, &LotListArea::tap);
    connect(m_view, &LotListView::longPressed, this, &LotListArea::toggle);
    connect(m_bar, &SelectionBar::closeRequested, this, [this] { changeSelection(std::nullopt); });
    connect(m_bar, &SelectionBar::selectAllRequested, this, &LotListArea::selectAll);
    connect(m_bar, &SelectionBar::actionRequested, this, &LotListArea::moveSelected);
    connect(m_bar, &SelectionBar::exportRequested, this, &LotListArea::exportSelected);
    connect(m_bar, &SelectionBar::deleteRequested, this, &LotListArea::deleteSelected);
    // The texts come only through this callback, so until it first runs m_texts is null and
    // refreshHeader leaves the summary empty.
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_texts = &l;
        refreshHeader();
    });
}

void LotListArea::setLots(ShownLots lots)
{
    // Lots gone (deleted, undone, merged away) leave the selection; lots hidden stay.
    if (m_selection && !m_selection->isEmpty() && lots.rows) {
        QSet<QString> existing;
        existing.reserve(lots.rows->size());
        for (const InventoryRow &row : *lots.rows)
            existing.insert(row.lot.id);
        const Selection pruned = prunedSelection(m_selection, existing, EmptiedSelection::keepMode);
        // Only a real change goes through changeSelection, so the owner hears selectionChanged
        // only when an id was dropped: selection {a, b} over rows holding only a becomes {a} and
        // is emitted once.
        if (pruned != m_selection)
            changeSelection(pruned);
    }
    // The view gets the lots after pruning, and refreshHeader then recounts lots and pieces over
    // the new shown rows.
    m_view->setLots(std::move(lots));
    refreshHeader();
}

void LotListArea::setLayoutKind(LotLayout layout)
{
    m_view->setLayoutKind(layout);
}

void LotListArea::setSelection(const Selection &selection)
{
    // The owner's call emits nothing, and an equal selection skips the repaint and the header
    // work.
    if (selection == m_selection)
        return;
    m_selection = selection;
    m_view->setSelection(selection);
    refreshHeader();
}

void LotListArea::changeSelection(const Selection &selection)
{
    // The early return keeps selectionChanged from firing for no change, for example when the bar
    // is closed outside selection mode.
    if (selection == m_selection)
        return;
    setSelection(selection);
    Q_EMIT selectionChanged(m_selection);
}

void LotListArea::tap(const QString &lotId)
{
    // In selection mode a tap ticks the lot instead of opening it.
    if (m_selection) {
        toggle(lotId);
        return;
    }
    // The id is looked up again among the shown rows; a lot no longer shown (-1) opens nothing,
    // and the editor's future is not awaited here.
    const int index = m_view->lotModel()->indexOf(lotId);
    if (index >= 0)
        showLotEditor(this, m_providers, m_view->lotModel()->lotAt(index));
}

void LotListArea::toggle(const QString &lotId)
{
    changeSelection(toggledSelection(m_selection, lotId));
}

void LotListArea::selectAll()
{
    const LotListModel &model = *m_view->lotModel();
    // Only the ids of the shown rows are passed; the previous selection goes to withAllSelected
    // along with them.
    QList<QString> shown;
    shown.reserve(model.rowCount());
    for (int i = 0; i < model.rowCount(); ++i)
        shown.append(model.lotAt(i).lot.id);
    changeSelection(withAllSelected(m_selection, shown));
}

void LotListArea::moveSelected()
{
    // A second press while an action runs is dropped, and so is a press with no selection or an
    // empty one.
    if (m_acting || !m_selection || m_selection->isEmpty())
        return;
    // Set before the call, so refreshHeader turns the bar's actions off while the question and the
    // write run.
    m_acting = true;
    refreshHeader();
    // A result or a cancellation clears m_acting through endAction; with `this` as context, the
    // continuations are tied to this widget.
    moveSelectedLots(this, m_providers, *m_selection)
        .then(this, [this](bool written) { endAction(written); })
        .onCanceled(this, [this] { endAction(false); });
}

void LotListArea::deleteSelected()
{
    if (m_acting || !m_selection || m_selection->isEmpty())
        return;
    m_acting = true;
    refreshHeader();
    deleteSelectedLots(this, m_providers, *m_selection)
        .then(this, [this](bool written) { endAction(written); })
        .onCanceled(this, [this] { endAction(false); });
}

void LotListArea::endAction(bool written)
{
    m_acting = false;
    // Only a completed write ends selection mode; a declined or cancelled one keeps the selection
    // for another try.
    if (written)
        changeSelection(std::nullopt);
    refreshHeader();
}

void LotListArea::exportSelected()
{
    // Export touches neither the selection nor m_acting, so the mode stays after it.
    if (m_selection && !m_selection->isEmpty())
        routes::exportLots(this, m_providers, *m_selection);
}

void LotListArea::refreshHeader()
{
    m_header->setSelecting(m_selection.has_value());
    m_bar->setCount(m_selection ? int(m_selection->size()) : 0);
    m_bar->setActionsEnabled(!m_acting);
    // The selection state above is set even before the texts arrive; only the summary waits for
    // them.
    if (!m_texts)
        return;
    const LotListModel &model = *m_view->lotModel();
    // Pieces are summed in qint64 over the shown rows only: three lots of 400, 250 and 1 give 3
    // lots and 651 pieces, with the number formatted for this widget.
    qint64 pieces = 0;
    for (int i = 0; i < model.rowCount(); ++i)
        pieces += model.lotAt(i).lot.quantity;
    m_summary->setText(m_texts->inventorySummary(model.rowCount(), pieces, formatNumber(this, pieces)));
}

} // namespace kelvara::ui::lots

/*
 * Puts a LotListModel and a LotDelegate in a TapListView and turns presses on a row into that
 * lot's id. Language changes store the texts and language code the delegate reads, then repaint.
 * arrange switches between a single column and a wrapping grid, and in the grid the cell size
 * follows the viewport width on each resize.
 */
#include "ui/lots/lot_list_view.h"

#include <QScrollBar>

#include "l10n/app_localizations.h"
#include "ui/lots/lot_delegate.h"
#include "ui/lots/lot_geometry.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/part_tile_geometry.h"

namespace kelvara::ui::lots {

LotListView::LotListView(QWidget *parent)
    : TapListView(partListEndSpace, parent)
    , m_model(new LotListModel(this))
{
    setModel(m_model);
    m_delegate = new LotDelegate(this);
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    // A row index at or past the model's end emits nothing.
    connect(this, &TapListView::rowTapped, this, [this](int row) {
        if (row < m_model->rowCount())
            Q_EMIT tapped(m_model->lotAt(row).lot.id);
    });
    connect(this, &TapListView::rowLongPressed, this, [this](int row) {
        if (row < m_model->rowCount())
            Q_EMIT longPressed(m_model->lotAt(row).lot.id);
    });

    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_language = languageOf(this);
        m_noLocation = l.noLocation();
        m_used = l.conditionUsed();
        viewport()->update();
    });
    arrange();
}

void LotListView::setLots(ShownLots lots)
{
    // The same place in the list after the rows change (a keystroke, an archive change).
    const int scrolled = verticalScrollBar()->value();
    const QModelIndex current = currentIndex();
    const QString currentId = current.isValid() ? lotIdAt(current) : QString();
    m_model->setLots(std::move(lots));
    forgetPress();
    // The layout is redone before the scroll value is restored, so the value is applied to the new
    // rows' scroll range.
    doItemsLayout();
    verticalScrollBar()->setValue(scrolled);
    if (!currentId.isEmpty()) {
        const int row = m_model->indexOf(currentId);
        // Following the current lot to where it moved would scroll the list away from the user.
        const bool autoScrolls = hasAutoScroll();
        setAutoScroll(false);
        if (row >= 0)
            selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::NoUpdate);
        setAutoScroll(autoScrolls);
    }
}

void LotListView::setLayoutKind(LotLayout layout)
{
    if (layout == m_layout)
        return;
    m_layout = layout;
    arrange();
    // A new layout starts at the top, because the old scroll offset points at other rows.
    scrollToTop();
}

void LotListView::setSelection(const Selection &selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    viewport()->update();
}

QRect LotListView::lotRect(const QString &lotId) const
{
    const int row = m_model->indexOf(lotId);
    return row < 0 ? QRect() : visualRect(m_model->index(row));
}

QString LotListView::lotIdAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_model->rowCount())
        return {};
    return m_model->lotAt(index.row()).lot.id;
}

void LotListView::arrange()
{
    if (m_layout == LotLayout::grid) {
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        // The cards' outer edges line up with the search field and the tiles' 16 px inset.
        const int inset = 16 - gridGap / 2;
        setViewportMargins(inset, 0, inset, 0);
        // A 436 px viewport gives gridColumns(424) = (424 + 12 + 211) / 212 = 3 columns and cells
        // 435 / 3 = 145 wide.
        setGridSize(gridCellSize(viewport()->width()));
    } else {
        setFlow(QListView::TopToBottom);
        setWrapping(false);
        setViewportMargins(0, 0, 0, 0);
        setGridSize(QSize());
    }
    doItemsLayout();
}

void LotListView::resizeEvent(QResizeEvent *event)
{
    TapListView::resizeEvent(event);
    // The grid size is set only when the width changes it, which avoids a needless relayout.
    if (m_layout == LotLayout::grid && gridSize() != gridCellSize(viewport()->width()))
        setGridSize(gridCellSize(viewport()->width()));
}

} // namespace kelvara::ui::lots

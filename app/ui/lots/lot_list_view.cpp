#include "ui/lots/lot_list_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "l10n/app_localizations.h"
#include "ui/lots/lot_delegate.h"
#include "ui/lots/lot_geometry.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/press_timing.h"

namespace kelvara::ui::lots {

LotListView::LotListView(QWidget *parent)
    : QListView(parent)
    , m_model(new LotListModel(this))
{
    setModel(m_model);
    m_delegate = new LotDelegate(this);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(true);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);

    m_longPress.setSingleShot(true);
    m_longPress.setInterval(longPressDuration);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        const QString id = std::exchange(m_pressedId, QString());
        if (!id.isEmpty())
            Q_EMIT longPressed(id);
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
    m_pressedId.clear();
    m_longPress.stop();
    doItemsLayout();
    verticalScrollBar()->setValue(scrolled);
    if (!currentId.isEmpty()) {
        const int row = m_model->indexOf(currentId);
        if (row >= 0)
            selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::NoUpdate);
    }
}

void LotListView::setLayoutKind(LotLayout layout)
{
    if (layout == m_layout)
        return;
    m_layout = layout;
    arrange();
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
        setGridSize(gridCellSize(viewport()->width()));
    } else {
        setFlow(QListView::TopToBottom);
        setWrapping(false);
        setGridSize(QSize());
    }
    doItemsLayout();
}

void LotListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    if (m_layout == LotLayout::grid && gridSize() != gridCellSize(viewport()->width()))
        setGridSize(gridCellSize(viewport()->width()));
}

void LotListView::updateGeometries()
{
    QListView::updateGeometries();
    // Room below the last row, so that the floating add button never covers it; only when the
    // rows scroll anyway (rows that fit would gain a scroll bar, lose width and lay out again).
    QScrollBar *bar = verticalScrollBar();
    if (bar->maximum() > 0)
        bar->setRange(0, bar->maximum() + listEndSpace);
}

void LotListView::mousePressEvent(QMouseEvent *event)
{
    m_keyboardFocus = false;
    QListView::mousePressEvent(event);
    m_longPress.stop();
    m_pressedId.clear();
    if (event->button() != Qt::LeftButton)
        return;
    m_pressedId = lotIdAt(indexAt(event->position().toPoint()));
    m_pressAt = event->position().toPoint();
    if (!m_pressedId.isEmpty())
        m_longPress.start();
}

void LotListView::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    // A press that travels is no tap and no long press.
    if (!m_pressedId.isEmpty()
        && (event->position().toPoint() - m_pressAt).manhattanLength() > QApplication::startDragDistance()) {
        m_pressedId.clear();
        m_longPress.stop();
    }
}

void LotListView::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    m_longPress.stop();
    const QString id = std::exchange(m_pressedId, QString());
    if (event->button() == Qt::LeftButton && !id.isEmpty() && lotIdAt(indexAt(event->position().toPoint())) == id)
        Q_EMIT tapped(id);
}

void LotListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press like any other: a tap on its release.
    mousePressEvent(event);
}

void LotListView::keyPressEvent(QKeyEvent *event)
{
    const QString id = lotIdAt(currentIndex());
    if (!id.isEmpty() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        Q_EMIT tapped(id);
        return;
    }
    if (!id.isEmpty() && event->key() == Qt::Key_Space) {
        Q_EMIT longPressed(id);
        return;
    }
    QListView::keyPressEvent(event);
    m_keyboardFocus = true;
}

void LotListView::focusInEvent(QFocusEvent *event)
{
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (m_keyboardFocus && !currentIndex().isValid() && m_model->rowCount() > 0)
        selectionModel()->setCurrentIndex(m_model->index(0), QItemSelectionModel::NoUpdate);
    QListView::focusInEvent(event);
}

} // namespace kelvara::ui::lots

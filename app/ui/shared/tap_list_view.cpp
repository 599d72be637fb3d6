#include "ui/shared/tap_list_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "ui/shared/press_timing.h"

namespace kelvara::ui {

TapListView::TapListView(int endSpace, QWidget *parent)
    : QListView(parent)
    , m_endSpace(endSpace)
{
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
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
        const QPersistentModelIndex pressed = std::exchange(m_pressed, QPersistentModelIndex());
        if (pressed.isValid())
            Q_EMIT rowLongPressed(pressed.row());
    });
}

void TapListView::forgetPress()
{
    m_pressed = QPersistentModelIndex();
    m_longPress.stop();
}

void TapListView::updateGeometries()
{
    QScrollBar *bar = verticalScrollBar();
    const int scrolled = bar->value();
    QListView::updateGeometries();
    // Only when the rows scroll anyway: rows that fit would gain a scroll bar, lose width and lay
    // out again. The range comes from the rows themselves: the scroll bar showing up lays out
    // again inside the call above, which has added the end space once already.
    if (bar->maximum() > 0) {
        bar->setRange(0, contentsSize().height() - viewport()->height() + m_endSpace);
        // The range without the end space has pulled a list scrolled into it back by as much.
        bar->setValue(scrolled);
    }
}

void TapListView::mousePressEvent(QMouseEvent *event)
{
    m_keyboardFocus = false;
    QListView::mousePressEvent(event);
    forgetPress();
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = indexAt(event->position().toPoint());
    m_pressAt = event->position().toPoint();
    if (m_pressed.isValid())
        m_longPress.start();
}

void TapListView::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    if (m_pressed.isValid()
        && (event->position().toPoint() - m_pressAt).manhattanLength() > QApplication::startDragDistance())
        forgetPress();
}

void TapListView::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    m_longPress.stop();
    const QPersistentModelIndex pressed = std::exchange(m_pressed, QPersistentModelIndex());
    if (event->button() == Qt::LeftButton && pressed.isValid() && indexAt(event->position().toPoint()) == pressed)
        Q_EMIT rowTapped(pressed.row());
}

void TapListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press like any other: a tap on its release.
    mousePressEvent(event);
}

void TapListView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        Q_EMIT rowTapped(current.row());
        return;
    }
    if (current.isValid() && event->key() == Qt::Key_Space) {
        Q_EMIT rowLongPressed(current.row());
        return;
    }
    QListView::keyPressEvent(event);
    m_keyboardFocus = true;
}

void TapListView::focusInEvent(QFocusEvent *event)
{
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (m_keyboardFocus && !currentIndex().isValid() && model() && model()->rowCount() > 0)
        selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
    QListView::focusInEvent(event);
}

} // namespace kelvara::ui

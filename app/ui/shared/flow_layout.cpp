/*
 * A wrapping layout in which one arrange routine both measures and places. heightForWidth calls it
 * on a zero-height rectangle to get the height for a width, and setGeometry calls it again to set
 * each item's geometry. Rows are filled in item order, and empty (hidden) items are skipped. The
 * two flags that arrange reads change only through setters, which invalidate the layout.
 */
#include "ui/shared/flow_layout.h"

#include <algorithm>

#include <QWidget>

namespace kelvara::ui {

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent)
    , m_horizontalSpacing(horizontalSpacing)
    , m_verticalSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt removes each item from the list, so the loop ends on the empty list's nullptr. The
    // layout owns its items and deletes them here.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // QList::value gives nullptr for an index out of range, which is what QLayout expects.
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

void FlowLayout::setRowsAtEnd(bool atEnd)
{
    m_rowsAtEnd = atEnd;
    invalidate();
}

void FlowLayout::setItemsFillRows(bool fill)
{
    m_itemsFillRows = fill;
    invalidate();
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // Uses the largest minimum width and height of any one item, plus the margins. The real height
    // at a given width comes from heightForWidth.
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One row of everything: what the layout would like; heightForWidth gives the real height.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // Spacing is added only between items: three items 50 wide with spacing 8 give 166.
        width += hint.width() + (width > 0 ? m_horizontalSpacing : 0);
        height = std::max(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // An item wider than a row gets the row, down to its minimum (a long chip cuts its text).
    const auto fitted = [&area](const QLayoutItem *item) {
        // Example: in a 200-wide area, an item preferring 300 with a minimum of 120 gets 200. In a
        // 100-wide area it keeps 120 and overflows.
        const QSize hint = item->sizeHint();
        return QSize(std::max(std::min(hint.width(), area.width()), item->minimumSize().width()), hint.height());
    };
    const bool rightToLeft = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    QList<QLayoutItem *> row;
    int rowWidth = 0;
    int rowHeight = 0;
    int y = area.y();
    const auto placeRow = [&] {
        // With rowsAtEnd the whole row shifts by the space left over. The max keeps an overwide
        // row at the start instead of a negative offset.
        int x = m_rowsAtEnd ? std::max(0, area.width() - rowWidth) : 0;
        for (QLayoutItem *item : std::as_const(row)) {
            const QSize hint = fitted(item);
            // In right-to-left the offset is measured from the right edge. With area x 0 and width
            // 200, an offset of 0 and an item 50 wide give left 150.
            const int left = rightToLeft ? area.right() + 1 - x - hint.width() : area.x() + x;
            if (apply && m_itemsFillRows)
                item->setGeometry(QRect(left, y, hint.width(), rowHeight));
            else if (apply)
                item->setGeometry(QRect(QPoint(left, y + (rowHeight - hint.height()) / 2), hint));
            x += hint.width() + m_horizontalSpacing;
        }
        y += rowHeight + m_verticalSpacing;
        row.clear();
        rowWidth = 0;
        rowHeight = 0;
    };
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = fitted(item);
        // A row's first item is always taken, however wide, so every visible item is placed.
        // Example at width 100 with spacing 8: two items of 40 take 88, and a third of 40 would
        // need 136, so it starts a new row.
        if (!row.isEmpty() && rowWidth + m_horizontalSpacing + hint.width() > area.width())
            placeRow();
        rowWidth += (row.isEmpty() ? 0 : m_horizontalSpacing) + hint.width();
        rowHeight = std::max(rowHeight, hint.height());
        row.append(item);
    }
    if (!row.isEmpty())
        placeRow();
    // placeRow adds a vertical spacing after the last row, which is taken back here. With no
    // visible items the used height is 0, plus the margins.
    const int used = y > area.y() ? y - m_verticalSpacing - area.y() : 0;
    return used + contentsMargins().top() + contentsMargins().bottom();
}

} // namespace kelvara::ui

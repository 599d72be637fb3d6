/*
 * Draws chooser entries and the closed drop-down. A private delegate paints each open-list row
 * (hover tint, indent by depth, optional symbol, elided text) at a fixed height; ChooserCombo
 * installs it and paints its closed face itself, letting the style draw the frame with text and
 * icon cleared, then drawing either the ClosedText callback's string or the entry's symbol and
 * text into the edit-field rectangle. showPopup then widens and shifts the opened list to cover an
 * enclosing InputField, kept on the screen.
 */
#include "ui/shared/chooser_combo.h"

#include <QAbstractItemView>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include "ui/shared/input_field.h"
#include "ui/theme/theme.h"

namespace kelvara::ui {

namespace {

// sizeHint returns this height whatever the font, so every row is 48 high.
constexpr int kRowHeight = 48;
constexpr int kRowPadding = 12;

// One entry of the open list: indent, symbol, text.
class ChooserDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const Theme &theme = Theme::current();
        painter->save();
        const bool enabled = option.state & QStyle::State_Enabled;
        // Selected and hovered rows share one tint, the text colour at 8 % opacity.
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
            painter->fillRect(option.rect, withOpacity(theme.colors.onSurface(), 0.08));
        // Content starts after the padding plus 16 per depth level: depth 2 starts at left + 12 +
        // 32 = 44; an entry without depthRole reads as 0.
        int x = option.rect.left() + kRowPadding + index.data(ChooserCombo::depthRole).toInt() * ChooserCombo::indentPerLevel;
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        if (!icon.isNull()) {
            // One pixel below exact centre: a row at top 0, 48 high has center().y() 23, so 23 - 9
            // + 1 = 15, leaving 15 pixels above and 15 below the 18-pixel symbol.
            const QRect at(x, option.rect.center().y() - ChooserCombo::iconSize / 2 + 1, ChooserCombo::iconSize,
                           ChooserCombo::iconSize);
            icon.paint(painter, at, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
            // The text moves right only when the entry has a symbol.
            x += ChooserCombo::iconSize + ChooserCombo::iconGap;
        }
        // The text stops one padding before the right edge, matching the left.
        const QRect textRect(x, option.rect.top(), option.rect.right() - kRowPadding - x, option.rect.height());
        painter->setFont(option.font);
        painter->setPen(enabled ? theme.colors.onSurface() : withOpacity(theme.colors.onSurface(), 0.38));
        const QString text = index.data(Qt::DisplayRole).toString();
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Room for a symbol is always counted, drawn or not: depth 1 with text 100 wide gives 24 +
        // 16 + 18 + 8 + 100 = 166.
        const int depth = index.data(ChooserCombo::depthRole).toInt();
        const int text = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
        return {2 * kRowPadding + depth * ChooserCombo::indentPerLevel + ChooserCombo::iconSize + ChooserCombo::iconGap + text,
                kRowHeight};
    }
};

} // namespace

QAbstractItemDelegate *createChooserDelegate(QObject *parent)
{
    // The given parent owns the delegate.
    return new ChooserDelegate(parent);
}

ChooserCombo::ChooserCombo(QWidget *parent)
    : QComboBox(parent)
{
    // Same symbol size as the delegate, so the minimum-length sizing with icon reserves what is
    // drawn.
    setIconSize(QSize(iconSize, iconSize));
    setItemDelegate(new ChooserDelegate(this));
    // Every entry is one height: the open list lays out thousands of places without measuring
    // each one's text (a long one is cut with an ellipsis anyway).
    if (auto *list = qobject_cast<QListView *>(view()))
        list->setUniformItemSizes(true);
    // Width comes from 8 characters plus the symbol rather than the longest entry; 12 rows show
    // before the list scrolls.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    setMaxVisibleItems(12);
}

void ChooserCombo::setClosedText(ClosedText closedText)
{
    // Repaints so the closed face uses the new callback at once.
    m_closedText = std::move(closedText);
    update();
}

QRect ChooserCombo::labelRect() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Both the painted label and the width handed to ClosedText come from the style's edit-field
    // rectangle.
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
}

QString ChooserCombo::closedText() const
{
    const int index = currentIndex();
    // No current entry gives empty text; paintEvent then draws no label either.
    if (index < 0)
        return QString();
    if (m_closedText)
        return m_closedText(index, font(), labelRect().width());
    return itemText(index);
}

void ChooserCombo::showPopup()
{
    QComboBox::showPopup();
    // The list is placed from this drop-down's own rectangle, which inside a field starts after the
    // field's symbol and ends before its edge; line it up with the field's box instead.
    auto *field = qobject_cast<InputField *>(parentWidget());
    QWidget *popup = view()->window();
    // Only adjusts when the parent is an InputField and the list opened in a window of its own.
    if (!field || popup == window() || !popup->isVisible())
        return;
    // The list starts at the field's left edge and is at least the field's width, keeping its own
    // width when wider.
    const int left = field->mapToGlobal(QPoint(0, 0)).x();
    const int width = qMax(popup->width(), field->width());
    QRect geometry(left, popup->y(), width, popup->height());
    if (const QScreen *screen = field->screen()) {
        const QRect available = screen->availableGeometry();
        // Width is capped to the screen first, so the two shifts below can always bring both edges
        // inside it.
        geometry.setWidth(qMin(geometry.width(), available.width()));
        if (geometry.right() > available.right())
            geometry.moveRight(available.right());
        if (geometry.left() < available.left())
            geometry.moveLeft(available.left());
    }
    popup->setGeometry(geometry);
}

void ChooserCombo::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws only frame and arrow; the label is drawn below by hand.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);

    const int index = currentIndex();
    if (index < 0)
        return;
    const Theme &theme = Theme::current();
    QRect area = labelRect();
    QString text;
    // The callback's text replaces symbol and text; no symbol is drawn then.
    if (m_closedText) {
        text = m_closedText(index, font(), area.width());
    } else {
        const QIcon icon = itemIcon(index);
        if (!icon.isNull()) {
            const QRect at(area.left(), area.center().y() - iconSize / 2 + 1, iconSize, iconSize);
            icon.paint(&painter, at, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
            area.setLeft(area.left() + iconSize + iconGap);
        }
        text = itemText(index);
    }
    // Disabled text at 38 %, as in the delegate.
    painter.setPen(isEnabled() ? theme.colors.onSurface() : withOpacity(theme.colors.onSurface(), 0.38));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text, Qt::ElideRight, area.width()));
}

} // namespace kelvara::ui

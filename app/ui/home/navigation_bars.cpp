/*
 * Draws the home page's destination switchers. NavigationDestinations makes one NavigationItem per
 * icon, turns each item's click into chosen(index) and keeps exactly the item at the current index
 * selected. NavigationRail stacks the items in a scrolling column of fixed width and shows or
 * hides their labels from its height. NavigationBottomBar lays the items in a fixed-height row
 * where they share the width. Each item paints itself: the pill indicator, the hover or press
 * layer, the focus ring, the icon, and then the label, which the rail shrinks, wraps or cuts to
 * fit. Labels arrive later through setLabels, so items start with empty ones.
 */
#include "ui/home/navigation_bars.h"

#include <algorithm>
#include <cmath>

#include <QBoxLayout>
#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include "ui/home/home_layout.h"
#include "ui/icons.h"
#include "ui/shared/formatting.h"
#include "ui/theme/theme.h"

namespace kelvara::ui {

namespace {

// fitWidth sets both the rail and each of its items to exactly this width.
constexpr int kRailWidth = 80;
// Top and bottom margin of the rail's item column.
constexpr int kRailPadding = 8;
// Height of a rail item while labels are hidden; with labels, items use kRailItemHeight.
constexpr int kRailItemWithoutLabel = 56;
// A height of 32 gives a corner radius of 16 in paintEvent, so the indicator is a full pill.
constexpr QSize kRailIndicator{56, 32};
constexpr QSize kBarIndicator{64, 32};
constexpr int kIconSize = 24;
constexpr int kLabelGap = 4;
// Room on either side of a rail label that makes the rail wider than 80.
constexpr int kLabelPadding = 8;

// The rail keeps its width in every language, so that no page moves with it: a label too long
// for it is set smaller, down to 75 % of its size, then on two lines or cut.
QFont fittedLabelFont(QFont font, const QString &label, int room)
{
    // Measured in the unshrunk font, so the share below is relative to the theme's size.
    const double advance = QFontMetricsF(font).horizontalAdvance(label);
    // A label that fits keeps the font. The zero check also keeps the division below from dividing
    // by zero.
    if (advance <= room || advance <= 0)
        return font;
    // For example, a label 100 wide in 76 of room gives 0.76, while one 120 wide gives 0.63, which
    // is raised to 0.75. That label still overflows, and paintEvent wraps or elides it.
    const double share = std::max(0.75, room / advance);
    // Pixel sizes are floored to whole pixels but stay at least 1, so 12 px × 0.76 gives 9. Point
    // sizes scale without rounding.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * share))));
    else
        font.setPointSizeF(font.pointSizeF() * share);
    return font;
}
// Where the indicator starts in an item with a label, and in the bottom bar.
constexpr int kRailIndicatorTop = 4;
// In the 80-high bar the indicator spans 12 to 44, leaving the rest for the label.
constexpr int kBarIndicatorTop = 12;

} // namespace

// --- NavigationItem ---

NavigationItem::NavigationItem(Kind kind, const QString &icon, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
    , m_icon(icon)
{
    // Reached with Tab, not focused by a click: the page keeps the keys.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Rail items are fixed, so fitWidth alone decides their width. Bar items expand so that the
    // row shares its width among them.
    setSizePolicy(kind == Kind::rail ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NavigationItem::setLabel(const QString &label)
{
    // The accessible name follows the label even while the label is not drawn.
    m_label = label;
    setAccessibleName(label);
    updateToolTip();
    update();
}

void NavigationItem::setSelected(bool selected)
{
    // Unchanged calls return early, so setCurrentIndex touching every item repaints only the two
    // that change.
    if (selected == m_selected)
        return;
    m_selected = selected;
    updateToolTip();
    update();
}

void NavigationItem::setShowsLabel(bool shows)
{
    if (shows == m_showsLabel)
        return;
    m_showsLabel = shows;
    updateToolTip();
    // sizeHint's height depends on this flag on the rail, so the layout must ask again.
    updateGeometry();
    update();
}

void NavigationItem::updateToolTip()
{
    // The tooltip is set only when the label is hidden and the item is not selected; otherwise it
    // is cleared.
    setToolTip(!m_showsLabel && !m_selected ? plainToolTip(m_label) : QString());
}

NavigationStyle NavigationItem::style() const
{
    const Theme &theme = Theme::current();
    // The theme is read on each call, so a theme change shows at the next paint.
    return m_kind == Kind::rail ? theme.rail() : theme.bottomBar();
}

QSize NavigationItem::sizeHint() const
{
    // 72 wide, from the indicator plus 8, and barHeight high; the Expanding policy lets the item
    // grow beyond this.
    if (m_kind == Kind::bottomBar)
        return {kBarIndicator.width() + 8, NavigationBottomBar::barHeight};
    return {kRailWidth, m_showsLabel ? kRailItemHeight : kRailItemWithoutLabel};
}

void NavigationItem::enterEvent(QEnterEvent *event)
{
    // This flag drives the state layer drawn in paintEvent.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NavigationItem::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void NavigationItem::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    const NavigationStyle look = style();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QSize indicatorSize = m_kind == Kind::rail ? kRailIndicator : kBarIndicator;
    int top = kBarIndicatorTop;
    if (m_kind == Kind::rail)
        top = m_showsLabel ? kRailIndicatorTop : (height() - indicatorSize.height()) / 2;
    // Centred across the width: in an 80-wide rail item, (80 − 56) / 2 gives x = 12.
    const QRectF indicator(QPointF((width() - indicatorSize.width()) / 2.0, top), indicatorSize);
    const double radius = indicatorSize.height() / 2.0;

    painter.setPen(Qt::NoPen);
    // The selection fill goes first, then the state layer over it, then the focus ring, so hover
    // and press tint the filled pill.
    if (m_selected) {
        painter.setBrush(look.indicator);
        painter.drawRoundedRect(indicator, radius, radius);
    }
    // The state layer of a pointer over it or a press.
    if (isDown() || m_hovered) {
        // A press darkens more (12 %) than hover (8 %).
        painter.setBrush(withOpacity(theme.colors.onSurface(), isDown() ? 0.12 : 0.08));
        painter.drawRoundedRect(indicator, radius, radius);
    }
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(theme.colors.secondary(), 2));
        // The ring sits 2 px outside the indicator, and its radius grows by 2 so the curves stay
        // even.
        painter.drawRoundedRect(indicator.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
    }

    const QColor iconColor = m_selected ? look.selectedIcon : look.unselectedIcon;
    // Selection switches both the icon's form and its colour.
    const QIcon symbol = ui::icon(m_icon, m_selected ? IconForm::filled : IconForm::outlined, iconColor);
    // The 24 px icon is centred in the indicator; with a rail label, the centre at 4 + 16 = 20
    // puts the icon's top at 8.
    const QRect iconRect(qRound(indicator.center().x() - kIconSize / 2.0),
                         qRound(indicator.center().y() - kIconSize / 2.0), kIconSize, kIconSize);
    symbol.paint(&painter, iconRect);

    // Nothing is drawn below the icon when labels are hidden.
    if (!m_showsLabel)
        return;
    const TextStyle &text = m_selected ? look.selectedLabel : look.unselectedLabel;
    // Leaves 2 px on each side: 76 in the 80-wide rail.
    const int room = width() - 4;
    // Only rail labels shrink; bar labels keep their style's size.
    painter.setFont(m_kind == Kind::rail ? fittedLabelFont(text.font(), m_label, room) : text.font());
    painter.setPen(m_selected ? look.selectedLabelColor : look.unselectedLabelColor);
    const QRectF labelRect(0, indicator.bottom() + kLabelGap, width(), text.lineHeight);
    // Words that do not fit on one line even smaller go on two ("Vue" / "d'ensemble").
    if (m_kind == Kind::rail && painter.fontMetrics().horizontalAdvance(m_label) > room && m_label.contains(u' ')) {
        // The box reaches from the label's top to the item's bottom, so a second line has room. A
        // label without spaces cannot wrap and falls through to eliding.
        const QRectF box(2, labelRect.top(), room, height() - labelRect.top());
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_label);
        return;
    }
    // Whatever still overflows is cut with an ellipsis on the right; this applies to the bar as
    // well as the rail.
    const QString shown = painter.fontMetrics().elidedText(m_label, Qt::ElideRight, room);
    painter.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop, shown);
}

// --- NavigationDestinations ---

NavigationDestinations::NavigationDestinations(NavigationItem::Kind kind, const QStringList &icons,
                                               QWidget *parent)
    : QWidget(parent)
{
    for (int i = 0; i < icons.size(); ++i) {
        // Items are made without a parent; the subclass's layout adopts them.
        auto *item = new NavigationItem(kind, icons[i]);
        // m_current starts at 0, so the first item starts selected.
        item->setSelected(i == m_current);
        // Carries the item's position in the icon list, not a destination value.
        connect(item, &NavigationItem::clicked, this, [this, i] { Q_EMIT chosen(i); });
        m_items.append(item);
    }
}

void NavigationDestinations::setLabels(const QStringList &labels)
{
    // Only the shorter of the two lists is applied; items past the end of labels keep their old
    // text.
    for (int i = 0; i < m_items.size() && i < labels.size(); ++i)
        m_items[i]->setLabel(labels[i]);
}

void NavigationDestinations::setCurrentIndex(int index)
{
    // The index is stored without a range check; an index outside the items leaves none selected.
    m_current = index;
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setSelected(i == index);
}

// --- NavigationRail ---

NavigationRail::NavigationRail(const QStringList &icons, QWidget *parent)
    : NavigationDestinations(NavigationItem::Kind::rail, icons, parent)
{
    // The scroll area below adopts this column through setWidget.
    auto *column = new QWidget;
    column->setAutoFillBackground(false);
    auto *items = new QVBoxLayout(column);
    items->setContentsMargins(0, kRailPadding, 0, kRailPadding);
    items->setSpacing(0);
    for (NavigationItem *item : std::as_const(m_items))
        items->addWidget(item);
    // The stretch keeps the items at the top when the rail is taller than they are.
    items->addStretch();

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The column follows the viewport's size, and a vertical bar appears only when the rail is
    // lower than its items.
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(column);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
}

void NavigationRail::setLabels(const QStringList &labels)
{
    NavigationDestinations::setLabels(labels);
    // Run after every label change so the width stays 80 whatever the language.
    fitWidth();
}

void NavigationRail::fitWidth()
{
    setFixedWidth(kRailWidth);
    for (NavigationItem *item : std::as_const(m_items))
        item->setFixedWidth(kRailWidth);
}

void NavigationRail::changeEvent(QEvent *event)
{
    NavigationDestinations::changeEvent(event);
    // Another palette may bring other fonts.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        fitWidth();
}

bool NavigationRail::showsLabels() const
{
    // railShowsLabels decides from the rail's height alone.
    return railShowsLabels(height());
}

void NavigationRail::resizeEvent(QResizeEvent *event)
{
    NavigationDestinations::resizeEvent(event);
    // All items show or hide their labels together; setShowsLabel skips items that are already
    // right.
    const bool labels = showsLabels();
    for (NavigationItem *item : std::as_const(m_items))
        item->setShowsLabel(labels);
}

void NavigationRail::paintEvent(QPaintEvent *)
{
    // The column and viewport leave their backgrounds unfilled, so this fill shows behind the
    // items.
    QPainter(this).fillRect(rect(), Theme::current().rail().background);
}

// --- NavigationBottomBar ---

NavigationBottomBar::NavigationBottomBar(const QStringList &icons, QWidget *parent)
    : NavigationDestinations(NavigationItem::Kind::bottomBar, icons, parent)
{
    // The home page uses the same barHeight as the bottom inset for its messages.
    setFixedHeight(barHeight);
    auto *row = new QHBoxLayout(this);
    // Equal stretch on every item splits the width between 8 px margins and gaps.
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);
    for (NavigationItem *item : std::as_const(m_items))
        row->addWidget(item, 1);
}

void NavigationBottomBar::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::current().bottomBar().background);
}

} // namespace kelvara::ui

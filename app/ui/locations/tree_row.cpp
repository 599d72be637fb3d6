/*
 * Wraps a content widget as one row of the place tree. The row paints the guide lines itself, puts
 * the chevron in the slot before the content, and places the content to its right, shifted by the
 * swipe offset. Swipes are read by an event filter on the content: a press starts tracking, and a
 * mostly sideways move past a distance becomes a swipe that moves the content. A release then
 * emits swiped past the threshold and animates the content back. Right press and release inside
 * the row emit menuRequested. Right-to-left layouts mirror the guides, chevron, content and swipe
 * background.
 */
#include "ui/locations/tree_row.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "l10n/localization_scope.h"
#include "ui/icons.h"
#include "ui/locations/location_tiles.h"
#include "ui/locations/tile_geometry.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::locations {

namespace {

// A press that moves this far sideways, and more sideways than down, starts a swipe.
constexpr int swipeStartDistance = 12;
// The distance of the swipe icon or label from the edge of the revealed area.
constexpr int swipePadding = 24;
// The space between the swipe icon and its label.
constexpr int swipeGap = 8;
// The side length of the swipe icon, centred vertically.
constexpr int swipeIconSize = 24;

} // namespace

TreeRow::TreeRow(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_toggle(new QToolButton(this))
{
    m_content->setParent(this);
    // The content gets the mouse events, so the swipe is watched through this filter.
    m_content->installEventFilter(this);
    m_toggle->setAutoRaise(true);
    m_toggle->setFocusPolicy(Qt::NoFocus);
    m_toggle->setIconSize(QSize(int(toggleIconSize), int(toggleIconSize)));
    // Removing the button's padding lets the icon fill the toggle slot.
    m_toggle->setStyleSheet(QStringLiteral("QToolButton { padding: 0px; margin: 0px; }"));
    m_toggle->hide();
    connect(m_toggle, &QToolButton::clicked, this, &TreeRow::toggleRequested);
    // The chevron is recoloured on theme change, in the direction m_collapsed currently holds.
    onThemeChanged(this, [this](const Theme &theme) {
        m_toggle->setIcon(icon(m_collapsed ? QStringLiteral("chevron_right") : QStringLiteral("keyboard_arrow_down"),
                               theme.colors.onSurfaceVariant()));
        update();
    });

    // Animates the offset from wherever the content was released back to 0. Every step goes
    // through setOffset, so arrange and repaint follow.
    m_slideBack.setDuration(200);
    m_slideBack.setEasingCurve(QEasingCurve::OutCubic);
    m_slideBack.setEndValue(0.0);
    connect(&m_slideBack, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setOffset(value.toDouble()); });
}

void TreeRow::setFrame(const QList<Guide> &guides, bool expandable, bool collapsed, int indent)
{
    // Only guides, indent and expandability move the layout or the guide strokes; a collapse
    // change only swaps the icon.
    const bool changed = guides != m_guides || indent != m_indent || expandable != m_expandable;
    const bool chevronChanged = collapsed != m_collapsed;
    m_guides = guides;
    m_expandable = expandable;
    m_collapsed = collapsed;
    m_indent = indent;
    m_toggle->setVisible(expandable);
    if (chevronChanged) {
        m_toggle->setIcon(icon(collapsed ? QStringLiteral("chevron_right") : QStringLiteral("keyboard_arrow_down"),
                               Theme::current().colors.onSurfaceVariant()));
    }
    if (changed) {
        arrange();
        // Only the guides are drawn by the row itself.
        update(QRect(0, 0, int(contentLeft(m_guides.size(), m_indent)), height()));
    }
}

const archive::Location *TreeRow::place() const
{
    // A content that is not a PlaceTile has no place, and null is returned.
    const auto *tile = qobject_cast<const PlaceTile *>(m_content);
    return tile ? &tile->place() : nullptr;
}

QRect TreeRow::contentRect() const
{
    const int left = int(contentLeft(m_guides.size(), m_indent));
    // The width is clamped at 0 when the row is narrower than its guides.
    return {left, 0, std::max(0, width() - left), height()};
}

void TreeRow::setSwipeable(bool swipeable)
{
    m_swipeable = swipeable;
    if (!swipeable) {
        // Turning swipes off stops any drag or slide-back and puts the content back in place at
        // once.
        m_tracking = m_swiping = false;
        m_slideBack.stop();
        setOffset(0);
    }
}

void TreeRow::arrange()
{
    const QRect content = contentRect();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The toggle slot is an indent-wide square just before the content, centred vertically. With a
    // content left of 64 and an indent of 28 it spans x 36 to 63.
    const int slotLeft = content.left() - m_indent;
    QRect toggle(slotLeft, (height() - m_indent) / 2, m_indent, m_indent);
    QRect body = content.translated(int(std::lround(m_offset)), 0);
    if (rtl) {
        // Mirrors around the row's width: in a row 400 wide, 36–63 becomes 336–363. The offset is
        // added after mirroring, so the content still follows the pointer's direction.
        toggle.moveLeft(width() - toggle.right() - 1);
        body.moveLeft(width() - content.right() - 1 + int(std::lround(m_offset)));
    }
    m_toggle->setGeometry(toggle);
    m_content->setGeometry(body);
}

void TreeRow::resizeEvent(QResizeEvent *)
{
    arrange();
}

void TreeRow::setOffset(double offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    // A sliding content hides what lies behind it only with a background of its own.
    m_content->setAutoFillBackground(offset != 0);
    // arrange moves the content; update repaints the background it uncovers.
    arrange();
    update();
}

void TreeRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The swipe background is drawn first, under the guides, and only while the content is
    // displaced.
    if (m_offset != 0)
        paintSwipeBackground(painter);
    if (m_guides.isEmpty())
        return;
    const double end = guideEndLength(m_expandable, m_indent);
    QPen pen(withOpacity(Theme::current().colors.outline(), 0.45), 1.5);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (QLineF stroke : guideStrokes(m_guides, m_indent, end, height())) {
        // Strokes come in guide-area coordinates, so they are shifted by the lead; in
        // right-to-left each x becomes width − x.
        stroke.translate(treeLead, 0);
        if (rtl)
            stroke = QLineF(width() - stroke.x1(), stroke.y1(), width() - stroke.x2(), stroke.y2());
        painter.drawLine(stroke);
    }
}

void TreeRow::paintSwipeBackground(QPainter &painter)
{
    const Theme &theme = Theme::current();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Dragging toward the reading end (right in left-to-right, left in right-to-left) selects the
    // start-to-end action.
    const bool towardsEnd = (m_offset > 0) != rtl;
    // The revealed area is the content rectangle, mirrored like the content itself.
    const QRect area = rtl ? QRect(width() - contentRect().right() - 1, 0, contentRect().width(), height()) : contentRect();
    const QColor fill = towardsEnd ? theme.colors.primaryContainer() : theme.colors.secondaryContainer();
    const QColor ink = towardsEnd ? theme.colors.onPrimaryContainer() : theme.colors.onSecondaryContainer();
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(area), 8, 8);

    const l10n::LocalizationScope *scope = l10n::LocalizationScope::find(this);
    const LocationAction action = swipeAction(towardsEnd ? SwipeDirection::startToEnd : SwipeDirection::endToStart);
    // Without a localization scope the entry stays empty: no icon is drawn and the label is blank.
    const ActionEntry entry = scope ? actionEntry(scope->localizations(), action) : ActionEntry{};
    QFont font = theme.text.font(TextRole::labelLarge);
    font.setWeight(QFont::DemiBold);
    const int textWidth = QFontMetrics(font).horizontalAdvance(entry.label);
    const int contentWidth = swipeIconSize + swipeGap + textWidth;
    // At the start side for adding pieces, at the end side for editing.
    const bool atLeft = towardsEnd != rtl;
    // On the left the icon starts a padding in from the edge. On the right, icon, gap and label
    // together end a padding before the edge.
    int x = atLeft ? area.left() + swipePadding : area.right() + 1 - swipePadding - contentWidth;
    const int y = area.center().y();
    if (!entry.icon.isEmpty())
        icon(entry.icon, ink).paint(&painter, QRect(x, y - swipeIconSize / 2, swipeIconSize, swipeIconSize));
    x += swipeIconSize + swipeGap;
    painter.setFont(font);
    painter.setPen(ink);
    // The extra pixel keeps the last letter from being clipped by the integer width.
    painter.drawText(QRect(x, area.top(), textWidth + 1, area.height()), Qt::AlignVCenter | Qt::AlignLeft, entry.label);
}

bool TreeRow::eventFilter(QObject *watched, QEvent *event)
{
    // Events pass through untouched for other objects, when swipes are off, and for the synthetic
    // release sent below, so that release reaches the content.
    if (watched != m_content || !m_swipeable || m_sendingCancel)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_tracking = true;
            m_swiping = false;
            // Global positions keep the measured drag unaffected by the content moving under the
            // pointer.
            m_pressGlobal = mouse->globalPosition().toPoint();
            m_slideBack.stop();
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_tracking || !(mouse->buttons() & Qt::LeftButton))
            break;
        const QPoint delta = mouse->globalPosition().toPoint() - m_pressGlobal;
        if (!m_swiping) {
            // A drag of (15, 10) starts a swipe; (15, 15) and (11, 0) do not.
            if (std::abs(delta.x()) < swipeStartDistance || std::abs(delta.x()) <= std::abs(delta.y()))
                break;
            m_swiping = true;
            // The press no longer is a tap: the content sees it end outside itself.
            m_sendingCancel = true;
            // The release lands far outside the content, so the content treats the press as ended
            // away from itself and does not act on it as a tap.
            QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-1e6, -1e6), QPointF(-1e6, -1e6), Qt::LeftButton,
                               Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(m_content, &cancel);
            m_sendingCancel = false;
        }
        const double limit = m_content->width();
        // The offset is limited to the content's width either way. Moves are consumed while
        // swiping, so the content does not see them.
        setOffset(std::clamp(double(delta.x()), -limit, limit));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !m_tracking)
            break;
        m_tracking = false;
        if (!m_swiping)
            break;
        endSwipe();
        // A release that ends a swipe is consumed; one that never became a swipe reaches the
        // content as a normal release.
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TreeRow::endSwipe()
{
    m_swiping = false;
    // The std::max guard keeps a zero-width content from dividing by 0. With a width of 300 and an
    // offset of 150, passed is 0.5, compared against swipeThreshold.
    const double passed = std::abs(m_offset) / std::max(1, contentRect().width());
    if (passed >= swipeThreshold) {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const SwipeDirection direction =
            (m_offset > 0) != rtl ? SwipeDirection::startToEnd : SwipeDirection::endToStart;
        // The row never leaves the list: it slides back while the action opens.
        Q_EMIT swiped(direction);
    }
    // The row slides back from its release point whether or not an action was emitted.
    m_slideBack.setStartValue(m_offset);
    m_slideBack.start();
}

void TreeRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        m_rightPressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TreeRow::mouseReleaseEvent(QMouseEvent *event)
{
    // std::exchange clears the flag, so a right release counts only after a right press on this
    // row. A release outside the row clears the flag without a menu.
    if (event->button() == Qt::RightButton && std::exchange(m_rightPressed, false)) {
        if (rect().contains(event->position().toPoint()))
            Q_EMIT menuRequested(event->globalPosition().toPoint());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace kelvara::ui::locations

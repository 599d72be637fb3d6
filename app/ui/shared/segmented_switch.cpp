/*
 * Draws a row of equal-width segments inside one rounded outline and turns clicks and the Left and
 * Right keys into a choice of segment. The widget runs in one of two modes, set by setSegments or
 * setIconSegments, and each clears the other's lists; segmentCount reads the icon list first, so a
 * non-empty icon list means icon mode. sizeFor, segmentRect, paintEvent and the input handlers all
 * split the width by segmentCount, so a hit test lands on the segment that was painted there. User
 * choices go through choose, which emits chosen, while setSelected only repaints.
 */
#include "ui/shared/segmented_switch.h"

#include <algorithm>

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "ui/icons.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

namespace {

// Fixed height that both size hints report; the pill radius in paintEvent comes from the widget's
// actual height.
constexpr int segmentHeight = 40;
constexpr int segmentPadding = 16;
// Side of the leading check mark or label icon; sizeFor and paintEvent both add a gap of 8 after
// it.
constexpr int segmentCheckSize = 18;
// Width of each segment in icon mode, where no padding applies: three icons ask for 144.
constexpr int iconSegmentWidth = 48;
constexpr int segmentIconSize = 20;

} // namespace

SegmentedSwitch::SegmentedSwitch(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // A theme change can change the label font, so the size hint is recomputed as well as
    // repainted.
    onThemeChanged(this, [this](const Theme &) {
        updateGeometry();
        update();
    });
}

void SegmentedSwitch::setSegments(const QStringList &labels, const QStringList &icons)
{
    m_labels = labels;
    m_labelIcons = icons;
    m_icons.clear();
    m_toolTips.clear();
    // Keeps the selection inside the new list: with 3 labels an old index of 5 becomes 2, and an
    // empty list gives 0.
    m_selected = std::clamp(m_selected, 0, std::max(int(labels.size()) - 1, 0));
    updateGeometry();
    update();
}

void SegmentedSwitch::setIconSegments(const QStringList &icons, const QStringList &toolTips)
{
    m_labels.clear();
    m_labelIcons.clear();
    m_icons = icons;
    m_toolTips = toolTips;
    m_selected = std::clamp(m_selected, 0, std::max(int(icons.size()) - 1, 0));
    updateGeometry();
    update();
}

int SegmentedSwitch::segmentCount() const
{
    return int(m_icons.isEmpty() ? m_labels.size() : m_icons.size());
}

void SegmentedSwitch::setSelected(int index)
{
    // Emits nothing and does not consult the disabled set, unlike choose.
    if (index == m_selected)
        return;
    m_selected = index;
    update();
}

void SegmentedSwitch::setSegmentEnabled(int index, bool enabled)
{
    if (enabled == isSegmentEnabled(index))
        return;
    // The disabled set is not cleared by setSegments or setIconSegments, so an index stays
    // disabled across new segment lists.
    if (enabled)
        m_disabled.remove(index);
    else
        m_disabled.insert(index);
    update();
}

QSize SegmentedSwitch::sizeHint() const
{
    return sizeFor(segmentPadding);
}

QSize SegmentedSwitch::minimumSizeHint() const
{
    // Half the padding on each side: with a widest label of 60 a segment needs 60 + 18 + 8 + 16 =
    // 102 instead of 118.
    return sizeFor(segmentPadding / 2);
}

QSize SegmentedSwitch::sizeFor(int padding) const
{
    if (!m_icons.isEmpty())
        return QSize(iconSegmentWidth * int(m_icons.size()), segmentHeight);
    const QFontMetrics metrics(Theme::current().text.font(TextRole::labelLarge));
    int widest = 0;
    for (const QString &label : m_labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    // Every segment as wide as the widest, with room for the check mark of the selected one.
    const int segment = widest + segmentCheckSize + 8 + 2 * padding;
    // With no labels the width still counts one segment (18 + 8 + 32 = 58 at full padding), so the
    // hint never collapses to zero.
    return QSize(segment * std::max(int(m_labels.size()), 1), segmentHeight);
}

QRectF SegmentedSwitch::segmentRect(int index) const
{
    // Splits the actual width, not the hinted one, and max guards the division when there are no
    // segments; a 300-wide switch with 3 segments puts segment 1 from 100 to 200.
    const double w = double(width()) / std::max(segmentCount(), 1);
    return QRectF(index * w, 0, w, height());
}

QPoint SegmentedSwitch::segmentCenter(int index) const
{
    return segmentRect(index).center().toPoint();
}

void SegmentedSwitch::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    const ColorScheme &colors = theme.colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half-pixel inset keeps the antialiased 1-pixel outline inside the widget.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = outline.height() / 2;
    QPainterPath pill;
    pill.addRoundedRect(outline, radius, radius);
    const QFont font = theme.text.font(TextRole::labelLarge);
    painter.setFont(font);
    for (int i = 0; i < segmentCount(); ++i) {
        const QRectF segment = segmentRect(i);
        const bool selected = i == m_selected;
        if (selected) {
            painter.save();
            // Clipping to the pill rounds the fill of the first and last segments to the outline
            // instead of leaving square corners.
            painter.setClipPath(pill);
            painter.fillRect(segment, colors.secondaryContainer());
            painter.restore();
        }
        QColor ink = selected ? colors.onSecondaryContainer() : colors.onSurface();
        if (!isSegmentEnabled(i))
            ink.setAlphaF(0.38);
        if (!m_icons.isEmpty()) {
            const QRectF symbol(segment.center().x() - segmentIconSize / 2.0, segment.center().y() - segmentIconSize / 2.0, segmentIconSize,
                                segmentIconSize);
            // Icon segments draw only the centred symbol, never the check mark, and skip the text
            // layout below.
            icon(m_icons[i], ink).paint(&painter, symbol.toRect());
            // Divider at the left edge of every segment but the first, whose left edge is the
            // pill's own outline.
            if (i > 0) {
                painter.setPen(QPen(colors.outline(), 1));
                painter.drawLine(QPointF(segment.left(), 0), QPointF(segment.left(), height()));
            }
            continue;
        }
        const QFontMetricsF metrics(font);
        const double textWidth = metrics.horizontalAdvance(m_labels[i]);
        // The check mark replaces the selected segment's own icon; value(i) gives an empty string
        // where fewer icons than labels were given, so that label gets no symbol.
        const QString leading = selected ? QStringLiteral("check") : m_labelIcons.value(i);
        const double contentWidth = textWidth + (leading.isEmpty() ? 0 : segmentCheckSize + 8);
        // Centres symbol and text together: a 60-wide label with a symbol spans 86, starting 43
        // left of the segment's centre.
        double x = segment.center().x() - contentWidth / 2;
        if (!leading.isEmpty()) {
            const QRectF symbol(x, segment.center().y() - segmentCheckSize / 2.0, segmentCheckSize, segmentCheckSize);
            icon(leading, ink).paint(&painter, symbol.toRect());
            x += segmentCheckSize + 8;
        }
        painter.setPen(ink);
        painter.drawText(QRectF(x, segment.top(), textWidth + 1, segment.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         m_labels[i]);
        if (i > 0) {
            painter.setPen(QPen(colors.outline(), 1));
            painter.drawLine(QPointF(segment.left(), 0), QPointF(segment.left(), height()));
        }
    }
    // The outline goes last, over the fill and dividers; focus makes it 2 wide in primary.
    painter.setPen(QPen(hasFocus() ? colors.primary() : colors.outline(), hasFocus() ? 2 : 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(pill);
}

bool SegmentedSwitch::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        // Only segments with a tooltip are tested, so labelled mode, whose tooltips are cleared,
        // shows none.
        for (int i = 0; i < m_toolTips.size(); ++i) {
            if (segmentRect(i).contains(help->pos())) {
                // Passing the segment's rectangle lets the tip go away once the pointer leaves
                // that segment.
                QToolTip::showText(help->globalPos(), m_toolTips[i], this, segmentRect(i).toRect());
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void SegmentedSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    // A choice is made on release of the left button only; choose then skips disabled and already
    // selected segments.
    if (event->button() != Qt::LeftButton)
        return;
    for (int i = 0; i < segmentCount(); ++i) {
        if (segmentRect(i).contains(event->position()))
            choose(i);
    }
}

void SegmentedSwitch::keyPressEvent(QKeyEvent *event)
{
    // Right gives +1 and Left −1; any other key goes to the base class.
    const int step = event->key() == Qt::Key_Right ? 1 : event->key() == Qt::Key_Left ? -1 : 0;
    if (step == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    int next = m_selected + (layoutDirection() == Qt::RightToLeft ? -step : step);
    // Past a disabled segment to the next one that can be chosen.
    while (next >= 0 && next < segmentCount() && !isSegmentEnabled(next))
        next += next > m_selected ? 1 : -1;
    // A walk that ran off either end found no enabled segment that way, so the selection stays:
    // from 0 with 1 and 2 of 3 disabled, Right does nothing.
    if (next >= 0 && next < segmentCount())
        choose(next);
}

void SegmentedSwitch::choose(int index)
{
    // The one path shared by mouse and keyboard; chosen is emitted only for a change to an enabled
    // segment.
    if (index == m_selected || !isSegmentEnabled(index))
        return;
    m_selected = index;
    update();
    Q_EMIT chosen(index);
}

} // namespace kelvara::ui

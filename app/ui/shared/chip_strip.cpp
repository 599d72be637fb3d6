/*
 * Shows a row of chips that either scrolls sideways under a clip or, when expanded, wraps into
 * lines. ChipStrip owns an expand button and a ChipArea, which places the chips itself rather than
 * through a layout. ChipArea owns two StripArrow overlays that fade in at an end the row can
 * scroll towards. Arrows, dragging, the wheel, keyboard focus and animation move the row through
 * ChipArea::setOffset, which rearranges the chips and asks the strip to update its arrows. Changes
 * to geometry defer the arrow update and the reveal of the selected chip with a zero timer, so
 * both run after the pending layout.
 */
#include "ui/shared/chip_strip.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QEasingCurve>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include "l10n/app_localizations.h"
#include "ui/icons.h"
#include "ui/shared/language.h"
#include "ui/theme/theme.h"

namespace kelvara::ui {

namespace chip_strip {

double steppedOffset(double offset, double visible, double extent, bool forward)
{
    // One step is 70 % of the visible width. For example, with visible 300, offset 100 and extent
    // 500, forward gives 310 and back gives -110, which is clamped to 0.
    const double step = 0.7 * visible;
    // qMax keeps the upper bound at 0 or more when the chips fit, so qBound never gets a maximum
    // below its minimum.
    return qBound(0.0, offset + (forward ? step : -step), qMax(0.0, extent));
}

double centredOffset(double chipLeft, double chipWidth, double visible, double extent)
{
    // Puts the chip's centre in the middle of the view. For example, a chip at 400 that is 80
    // wide, in a view 300 wide, gives 290, clamped to the extent.
    return qBound(0.0, chipLeft + chipWidth / 2 - visible / 2, qMax(0.0, extent));
}

} // namespace chip_strip

namespace {

constexpr int kArrowWidth = 56;
constexpr int kArrowButton = 32;
constexpr int kArrowIcon = 20;
constexpr int kFadeMs = 150;
constexpr int kStepMs = 300;
constexpr int kRevealMs = 250;
// A wheel notch (120 eighths of a degree) moves the row by 60.
constexpr double kWheelPixelsPerNotch = 60;

// A chip's size as a layout would give it: its size hint within its own limits.
QSize chipSize(const QWidget *chip)
{
    // Chips are given their geometry directly, so this matches what a layout would have clamped
    // them to.
    return chip->sizeHint().expandedTo(chip->minimumSize()).boundedTo(chip->maximumSize());
}

QEasingCurve easeOut()
{
    // A curve that starts fast and settles slowly at the end.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

// The arrow over one end of the row: a gradient from the chips into the background and a
// chevron at the outer edge. Fades in and out; hidden, it lets clicks through to the chips.
class StripArrow : public QWidget
{
public:
    StripArrow(bool forward, QWidget *parent)
        : QWidget(parent)
        , m_forward(forward)
    {
        // Hover events make the widget repaint when the pointer enters or leaves, which the hover
        // circle in paintEvent relies on.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        hide();
        m_fade.setDuration(kFadeMs);
        connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_opacity = value.toDouble();
            update();
        });
        connect(&m_fade, &QVariantAnimation::finished, this, [this] {
            // The arrow is hidden only once a fade-out ends, so a hidden arrow no longer takes
            // clicks meant for the chips.
            if (!m_shown)
                hide();
        });
    }

    bool isShown() const { return m_shown; }

    void setShown(bool shown)
    {
        if (shown == m_shown)
            return;
        m_shown = shown;
        // The fade restarts from the current opacity, so reversing it halfway carries on from
        // where it was, without a jump.
        m_fade.stop();
        m_fade.setStartValue(m_opacity);
        m_fade.setEndValue(shown ? 1.0 : 0.0);
        if (shown) {
            show();
            // Raised above the chips, which share the same parent.
            raise();
        }
        m_fade.start();
    }

    std::optional<QColor> background;
    std::function<void()> onPressed;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::current();
        const QColor colour = background.value_or(theme.colors.surface());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_opacity);
        // Transparent on the side of the chips, opaque from 55 % of the width to the outer edge.
        QLinearGradient gradient(m_forward ? QPointF(0, 0) : QPointF(width(), 0),
                                 m_forward ? QPointF(width(), 0) : QPointF(0, 0));
        gradient.setColorAt(0, withOpacity(colour, 0));
        gradient.setColorAt(0.55, colour);
        gradient.setColorAt(1, colour);
        painter.fillRect(rect(), gradient);
        const QRectF button = buttonRect();
        if (underMouse()) {
            painter.setPen(Qt::NoPen);
            // A hover circle behind the chevron: 8 % tint, or 12 % while it is pressed.
            painter.setBrush(withOpacity(theme.colors.onSurfaceVariant(), m_pressed ? 0.12 : 0.08));
            painter.drawEllipse(button);
        }
        const QRectF symbol(button.center() - QPointF(kArrowIcon / 2.0, kArrowIcon / 2.0), QSizeF(kArrowIcon, kArrowIcon));
        icon(m_forward ? QStringLiteral("chevron_right") : QStringLiteral("chevron_left"), theme.colors.onSurfaceVariant())
            .paint(&painter, symbol.toRect());
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Only a left press arms the arrow.
        m_pressed = event->button() == Qt::LeftButton;
        update();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const bool pressed = std::exchange(m_pressed, false);
        update();
        // Fires only when the release lands inside the arrow, so dragging off it cancels the
        // press.
        if (pressed && rect().contains(event->position().toPoint()) && onPressed)
            onPressed();
    }

private:
    QRectF buttonRect() const
    {
        // The button sits at the outer edge: the right end for forward, the left for back.
        const double x = m_forward ? width() - kArrowButton : 0;
        return {x, (height() - kArrowButton) / 2.0, double(kArrowButton), double(kArrowButton)};
    }

    bool m_forward;
    bool m_shown = false;
    bool m_pressed = false;
    double m_opacity = 0;
    QVariantAnimation m_fade;
};

// Where the chips are: a clipped row that scrolls sideways, or a wrapping flow.
class ChipArea : public QWidget
{
    ChipStrip *m_strip;

public:
    explicit ChipArea(ChipStrip *strip)
        : QWidget(strip)
        , m_strip(strip)
        , m_back(new StripArrow(false, this))
        , m_forward(new StripArrow(true, this))
    {
        // An ignored horizontal policy keeps the chips' total width from forcing the strip wider;
        // the overflow is clipped and scrolled instead.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_scroll.setEasingCurve(easeOut());
        connect(&m_scroll, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { setOffset(value.toDouble()); });
        m_back->onPressed = [this] { step(false); };
        m_forward->onPressed = [this] { step(true); };
    }

    QList<QWidget *> chips;
    int spacing = 8;
    bool expanded = false;
    StripArrow *m_back;
    StripArrow *m_forward;

    double offset() const { return m_offset; }
    // How far the row can scroll. It is 0 when the chips fit.
    double extent() const { return qMax(0, m_contentWidth - width()); }

    void setOffset(double offset)
    {
        offset = qBound(0.0, offset, extent());
        // Returning on an unchanged offset avoids rearranging the chips and updating the arrows
        // for nothing.
        if (offset == m_offset)
            return;
        m_offset = offset;
        arrange();
        m_strip->updateArrows();
    }

    void scrollTo(double target, int durationMs)
    {
        m_scroll.stop();
        target = qBound(0.0, target, extent());
        // When the area is hidden, or the duration is zero, it jumps to the target with no
        // animation.
        if (durationMs <= 0 || !isVisible()) {
            setOffset(target);
            return;
        }
        m_scroll.setDuration(durationMs);
        m_scroll.setStartValue(m_offset);
        m_scroll.setEndValue(target);
        m_scroll.start();
    }

    void step(bool forward)
    {
        scrollTo(chip_strip::steppedOffset(m_offset, width(), extent(), forward), kStepMs);
    }

    // The left edge of a chip in the row.
    int leftOf(QWidget *chip) const { return qRound(chip->x() + (expanded ? 0 : m_offset)); }

    void arrange()
    {
        if (expanded) {
            flow(width(), true);
        } else {
            int x = -qRound(m_offset);
            int total = 0;
            for (QWidget *chip : std::as_const(chips)) {
                const QSize s = chipSize(chip);
                chip->setGeometry(x, (height() - s.height()) / 2, s.width(), s.height());
                x += s.width() + spacing;
                // The total counts a spacing after every chip, the last one too. For example,
                // three chips 60 wide with spacing 8 give 204.
                total += s.width() + spacing;
            }
            m_contentWidth = total;
        }
        // Each arrow covers 56 at its end of the area, over the chips.
        m_back->setGeometry(0, 0, kArrowWidth, height());
        m_forward->setGeometry(width() - kArrowWidth, 0, kArrowWidth, height());
    }

    // Lays the chips out in lines of `width` (or only measures); gives the height.
    int flow(int width, bool place) const
    {
        int x = 0;
        int y = 0;
        int line = 0;
        for (QWidget *chip : chips) {
            const QSize s = chipSize(chip);
            // A chip wraps only when the line already holds something, so a chip wider than the
            // line gets a line of its own at x 0. For example, at width 200, chips of 120 and 100
            // with spacing 8 wrap the second, since 128 + 100 > 200.
            if (x > 0 && x + s.width() > width) {
                x = 0;
                y += line + spacing;
                line = 0;
            }
            if (place)
                chip->setGeometry(x, y, s.width(), s.height());
            x += s.width() + spacing;
            line = qMax(line, s.height());
        }
        return y + line;
    }

    int rowHeight() const
    {
        int height = 0;
        for (QWidget *chip : chips)
            height = qMax(height, chipSize(chip).height());
        return height;
    }

    QSize sizeHint() const override
    {
        if (expanded)
            return {0, flow(qMax(width(), 1), false)};
        int width = 0;
        for (QWidget *chip : chips)
            width += chipSize(chip).width() + spacing;
        return {width, rowHeight()};
    }
    QSize minimumSizeHint() const override { return {0, expanded ? 0 : rowHeight()}; }
    // Height for width only when wrapped, so the layout asks how tall the lines are at its width.
    bool hasHeightForWidth() const override { return expanded; }
    int heightForWidth(int width) const override { return expanded ? flow(width, false) : rowHeight(); }

    // Dragging the row with any button-held pointer, also when the press was on a chip.
    bool dragEvent(QObject *target, QEvent *event)
    {
        // A wrapped strip does not scroll, so it never drags.
        if (expanded)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                // A global position, so the reference point stays put while the chips move under
                // the pointer.
                m_press = mouse->globalPosition();
                m_pressOffset = m_offset;
                m_dragging = false;
                // A press stops any running scroll animation, so the drag starts from a still row.
                m_scroll.stop();
            }
            return false;
        }
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Moves without a recorded left press, or with the left button released, are left
            // alone.
            if (!m_press || !(mouse->buttons() & Qt::LeftButton))
                return false;
            const double dx = mouse->globalPosition().x() - m_press->x();
            // Dragging starts only past the platform's drag distance, and only if the row can
            // scroll at all.
            if (!m_dragging && qAbs(dx) >= QApplication::startDragDistance() && extent() > 0) {
                m_dragging = true;
                // The chip under the press is not clicked by this drag.
                if (auto *button = qobject_cast<QAbstractButton *>(target))
                    button->setDown(false);
            }
            if (!m_dragging)
                return false;
            // The row follows the pointer. For example, from offset 100, moving right by 30 gives
            // offset 70.
            setOffset(m_pressOffset - dx);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            m_press.reset();
            // True only after a real drag, so in the event filter the release never reaches the
            // chip and does not click it.
            return std::exchange(m_dragging, false);
        }
        default:
            return false;
        }
    }

protected:
    bool event(QEvent *event) override
    {
        // A child asks for a layout when its size hint changes, such as a chip's text; the chips
        // are placed again.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            arrange();
            m_strip->scheduleAfterLayout(false, false);
        }
        return QWidget::event(event);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && !expanded) {
            // A chip reached by the keyboard comes into view.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
                auto *chip = static_cast<QWidget *>(watched);
                const int left = leftOf(chip);
                // Scrolls no further than needed to show the whole chip, at its left edge or at
                // its right edge.
                if (left < m_offset)
                    scrollTo(left, 0);
                else if (left + chip->width() > m_offset + width())
                    scrollTo(left + chip->width() - width(), 0);
            }
            return false;
        }
        // Chips have this area as their event filter, so presses on them can start a drag.
        return dragEvent(watched, event);
    }

    // Presses on the area itself, between or beside the chips.
    void mousePressEvent(QMouseEvent *event) override { dragEvent(this, event); }
    void mouseMoveEvent(QMouseEvent *event) override { dragEvent(this, event); }
    void mouseReleaseEvent(QMouseEvent *event) override { dragEvent(this, event); }

    void wheelEvent(QWheelEvent *event) override
    {
        if (expanded || extent() <= 0) {
            event->ignore();
            return;
        }
        const QPoint pixels = event->pixelDelta();
        const QPoint angle = event->angleDelta();
        double delta = 0;
        // A pixel delta, as from a touchpad, wins over the angle delta. For each, the vertical
        // part is used when it is non-zero, otherwise the horizontal one.
        if (!pixels.isNull())
            delta = pixels.y() != 0 ? pixels.y() : pixels.x();
        else
            delta = (angle.y() != 0 ? angle.y() : angle.x()) / 120.0 * kWheelPixelsPerNotch;
        m_scroll.stop();
        // Subtracted, so scrolling down moves forward. For example, an angle of -120 gives a delta
        // of -60, which adds 60 to the offset.
        setOffset(m_offset - delta);
        event->accept();
    }

    void resizeEvent(QResizeEvent *) override
    {
        // The offset is clamped directly, not through setOffset, since arrange() follows here and
        // the arrows are updated after the layout.
        m_offset = qBound(0.0, m_offset, extent());
        arrange();
        m_strip->scheduleAfterLayout(false, false);
    }

private:
    double m_offset = 0;
    int m_contentWidth = 0;
    QVariantAnimation m_scroll;
    std::optional<QPointF> m_press;
    double m_pressOffset = 0;
    bool m_dragging = false;
};

ChipStrip::ChipStrip(QWidget *parent)
    : QWidget(parent)
    , m_area(new ChipArea(this))
    , m_expand(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    // 8 of space below the row.
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    layout->addWidget(m_area, 1);
    layout->addWidget(m_expand, 0, Qt::AlignVCenter);
    // Compact: 32 × 32.
    m_expand->setFixedSize(32, 32);
    m_expand->setIconSize(QSize(20, 20));
    m_expand->setStyleSheet(QStringLiteral("QToolButton { padding: 6px; border-radius: 16px; }"));
    m_expand->hide();
    connect(m_expand, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    // The tooltips are refreshed whenever the language changes.
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_expandTip = l.expand();
        m_collapseTip = l.collapse();
        refreshExpandButton();
    });
    refreshExpandButton();
}

void ChipStrip::setChips(const QList<QWidget *> &chips)
{
    // Old chips missing from the new list are deleted. Chips kept in the new list stay, and the
    // strip takes over every chip in it.
    for (QWidget *old : std::as_const(m_area->chips))
        if (!chips.contains(old))
            delete old;
    m_area->chips = chips;
    for (QWidget *chip : chips) {
        chip->setParent(m_area);
        // The area filters each chip's events for dragging and for keyboard focus.
        chip->installEventFilter(m_area);
        chip->show();
    }
    // New chips are shown above the arrows, so the arrows are raised again.
    m_area->m_back->raise();
    m_area->m_forward->raise();
    m_area->updateGeometry();
    m_area->arrange();
    // The selected chip is revealed without animation after the layout.
    scheduleAfterLayout(false, true);
}

QList<QWidget *> ChipStrip::chips() const
{
    return m_area->chips;
}

void ChipStrip::setSelectedIndex(std::optional<int> index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    // A new selection scrolls smoothly to its chip once the layout has run.
    scheduleAfterLayout(true, true);
}

void ChipStrip::setSpacing(int spacing)
{
    m_area->spacing = spacing;
    m_area->updateGeometry();
    m_area->arrange();
}

void ChipStrip::setBackground(std::optional<QColor> color)
{
    m_area->m_back->background = color;
    m_area->m_forward->background = color;
    update();
}

void ChipStrip::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_area->expanded = expanded;
    // The layout is the QHBoxLayout set up in the constructor.
    auto *row = static_cast<QHBoxLayout *>(layout());
    // When wrapped, the button stays beside the first line.
    row->setAlignment(m_expand, expanded ? Qt::AlignTop : Qt::AlignVCenter);
    if (expanded) {
        // Expanding hides the arrows at once, with no fade.
        m_area->m_back->hide();
        m_area->m_forward->hide();
    } else {
        // setShown(false) clears the arrows' shown state, and the cleared flags make the next
        // updateArrows see a change. Without both it could return early and never show the arrows
        // again.
        m_area->m_back->setShown(false);
        m_area->m_forward->setShown(false);
        m_canBack = m_canForward = false;
    }
    m_area->updateGeometry();
    m_area->arrange();
    refreshExpandButton();
    updateGeometry();
    // Once collapsed again: the arrows for the new row, and the selected chip in the middle.
    if (!expanded)
        scheduleAfterLayout(false, true);
    Q_EMIT expandedChanged(expanded);
}

double ChipStrip::scrollOffset() const
{
    return m_area->offset();
}

double ChipStrip::scrollExtent() const
{
    // A wrapped strip reports nothing to scroll.
    return m_area->expanded ? 0 : m_area->extent();
}

void ChipStrip::scrollTo(double offset, bool animated)
{
    // Ignored while the strip is wrapped.
    if (!m_expanded)
        m_area->scrollTo(offset, animated ? kStepMs : 0);
}

QWidget *ChipStrip::backArrow() const
{
    return m_area->m_back;
}

QWidget *ChipStrip::forwardArrow() const
{
    return m_area->m_forward;
}

void ChipStrip::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // updateArrows does nothing while the strip is invisible, so the first show sets up the arrows
    // and the reveal.
    if (!m_revealedOnce) {
        m_revealedOnce = true;
        scheduleAfterLayout(false, true);
    }
}

void ChipStrip::scheduleAfterLayout(bool revealAnimated, bool reveal)
{
    // After the layout that the change causes has run.
    QTimer::singleShot(0, this, [this, revealAnimated, reveal] {
        updateArrows();
        if (reveal)
            revealSelected(revealAnimated);
    });
}

void ChipStrip::updateArrows()
{
    if (!isVisible() || m_expanded)
        return;
    const bool back = chip_strip::canScrollBack(m_area->offset());
    const bool forward = chip_strip::canScrollForward(m_area->offset(), m_area->extent());
    // Nothing to do when neither direction changed.
    if (back == m_canBack && forward == m_canForward)
        return;
    m_canBack = back;
    m_canForward = forward;
    m_area->m_back->setShown(back);
    m_area->m_forward->setShown(forward);
    // The expand button's visibility depends on whether the row can scroll.
    refreshExpandButton();
}

void ChipStrip::revealSelected(bool animated)
{
    // With no selection, or an index outside the chips, nothing is revealed.
    if (m_expanded || !m_selected || *m_selected < 0 || *m_selected >= m_area->chips.size())
        return;
    QWidget *chip = m_area->chips.at(*m_selected);
    const double target = chip_strip::centredOffset(m_area->leftOf(chip), chip->width(), m_area->width(), m_area->extent());
    m_area->scrollTo(target, animated ? kRevealMs : 0);
}

void ChipStrip::setExpandable(bool expandable)
{
    m_expandable = expandable;
    // Turning expandability off also collapses the strip.
    if (!expandable)
        setExpanded(false);
    refreshExpandButton();
}

void ChipStrip::refreshExpandButton()
{
    // Shown only when expandable and either already expanded or the row overflows in some
    // direction.
    m_expand->setVisible(m_expandable && (m_expanded || m_canBack || m_canForward));
    m_expand->setIcon(icon(m_expanded ? QStringLiteral("unfold_less") : QStringLiteral("unfold_more")));
    m_expand->setToolTip(m_expanded ? m_collapseTip : m_expandTip);
    // Screen readers get the same text as the tooltip.
    m_expand->setAccessibleName(m_expand->toolTip());
}

} // namespace kelvara::ui

#include "ui/theme/kelvara_proxy_style.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTimer>
#include <QToolButton>

#include "ui/icons.h"
#include "ui/theme/control_painting.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

namespace {

// Inside a drop-down field: text 12 from the start, the chevron in the last 32.
constexpr int kTextInset = 12;
constexpr int kArrowWidth = 32;
constexpr int kFieldHeight = 44;
// Symbols in push buttons and chips, and in icon buttons.
constexpr int kButtonIconSize = 18;
constexpr int kIconButtonIconSize = 24;
// Room for a slider's handle and its halo.
constexpr int kSliderThickness = 36;
// A busy progress bar is drawn again after this long while it is shown.
constexpr int kBusyFrameMs = 16;

// Where in its sweep every busy progress bar is now: all of them move together.
double busyPhase()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return double(clock.elapsed() % kBusyCycleMs) / kBusyCycleMs;
}

// A drop-down inside a field that draws the box and the label itself (InputField); a property the
// style sheet does not select on, so that the drop-down stays this style's to draw.
bool isBare(const QWidget *widget)
{
    return widget && widget->property("kelvaraInField").toBool();
}

void drawChevron(QPainter &painter, const QRectF &area, const QColor &color)
{
    const QPointF c = area.center();
    QPainterPath chevron;
    chevron.moveTo(c.x() - 5, c.y() - 2.5);
    chevron.lineTo(c.x(), c.y() + 2.5);
    chevron.lineTo(c.x() + 5, c.y() - 2.5);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(chevron);
}

} // namespace

KelvaraProxyStyle::KelvaraProxyStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void KelvaraProxyStyle::drawField(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const
{
    const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option);
    if (control != CC_ComboBox || !combo) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const Theme &theme = Theme::current();
    const InputStyle input = theme.input();
    const bool enabled = option->state & State_Enabled;
    BorderSide side = input.enabledBorder;
    if (!enabled)
        side = {input.disabledBorder.color, input.enabledBorder.width};
    else if (option->state & State_HasFocus)
        side = input.focusedBorder;
    else if (option->state & State_MouseOver)
        side = {input.hoveredBorder.color, qMax(input.hoveredBorder.width, input.enabledBorder.width)};

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const QColor arrow = enabled ? theme.colors.onSurfaceVariant() : withOpacity(theme.colors.onSurface(), 0.38);
    if (isBare(widget)) {
        drawChevron(*painter, subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget), arrow);
        painter->restore();
        return;
    }
    const QRectF outer(option->rect);
    painter->setBrush(side.color);
    painter->drawRoundedRect(outer, input.radius, input.radius);
    const double w = side.width;
    const double inner = qMax(0.0, input.radius - w);
    painter->setBrush(input.fill);
    painter->drawRoundedRect(outer.adjusted(w, w, -w, -w), inner, inner);
    drawChevron(*painter, subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget), arrow);
    painter->restore();
}

QRect KelvaraProxyStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                                        const QWidget *widget) const
{
    if (control != CC_ComboBox)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect r = option->rect;
    const bool rtl = option->direction == Qt::RightToLeft;
    switch (sub) {
    case SC_ComboBoxArrow:
        return visualRect(option->direction, r, QRect(r.right() - kArrowWidth + 1, r.top(), kArrowWidth, r.height()));
    case SC_ComboBoxEditField: {
        const int inset = isBare(widget) ? 0 : kTextInset;
        return r.adjusted(rtl ? kArrowWidth : inset, 2, rtl ? -inset : -kArrowWidth, -2);
    }
    case SC_ComboBoxFrame:
        return r;
    case SC_ComboBoxListBoxPopup:
        return r;
    default:
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

QSize KelvaraProxyStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                          const QWidget *widget) const
{
    if (type == CT_ProgressBar)
        return {size.width(), kProgressThickness};
    if (type != CT_ComboBox)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    // A little more than the insets: the label is drawn in the field's own font, which may be wider.
    return {size.width() + kTextInset + kArrowWidth + 8, qMax(size.height() + 8, kFieldHeight)};
}

void KelvaraProxyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                      const QWidget *widget) const
{
    const Theme &theme = Theme::current();
    const bool enabled = option->state & State_Enabled;
    switch (element) {
    case PE_IndicatorCheckBox: {
        const CheckState state = option->state & State_On        ? CheckState::on
                                 : option->state & State_NoChange ? CheckState::partial
                                                                  : CheckState::off;
        paintCheckBox(*painter, QRectF(option->rect), state, enabled, theme);
        return;
    }
    case PE_IndicatorRadioButton:
        paintRadioButton(*painter, QRectF(option->rect), option->state & State_On, enabled, theme);
        return;
    case PE_FrameFocusRect:
        // Only a focus that came from the keyboard shows; a click shows none.
        if (option->state & State_KeyboardFocusChange) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(theme.colors.primary(), 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), 4, 4);
            painter->restore();
        }
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void KelvaraProxyStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                    const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option);
    // Under the style sheet a progress bar comes in its parts: the groove is drawn whole here.
    if (bar && (element == CE_ProgressBarContents || element == CE_ProgressBarLabel))
        return;
    if (!bar || (element != CE_ProgressBar && element != CE_ProgressBarGroove)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const bool busy = bar->minimum == bar->maximum;
    std::optional<double> fraction;
    if (!busy)
        fraction = double(bar->progress - bar->minimum) / (bar->maximum - bar->minimum);
    const bool rightToLeft = (option->direction == Qt::RightToLeft) != bar->invertedAppearance;
    paintLinearProgress(*painter, QRectF(option->rect), fraction, busyPhase(), rightToLeft, Theme::current());
    // The next frame of a busy bar; a hidden bar is not painted, so it stops by itself.
    if (busy && widget)
        QTimer::singleShot(kBusyFrameMs, const_cast<QWidget *>(widget), qOverload<>(&QWidget::update));
}

void KelvaraProxyStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                           QPainter *painter, const QWidget *widget) const
{
    if (control == CC_Slider) {
        const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (slider && slider->orientation == Qt::Horizontal) {
            const QRect groove = subControlRect(CC_Slider, option, SC_SliderGroove, widget);
            const QRect handle = subControlRect(CC_Slider, option, SC_SliderHandle, widget);
            const bool halo = (option->state & (State_HasFocus | State_Sunken)) ||
                              ((option->state & State_MouseOver) && (option->activeSubControls & SC_SliderHandle));
            const QRectF track(groove.left() + kSliderHandleSize / 2.0, option->rect.top(),
                               groove.width() - kSliderHandleSize, option->rect.height());
            paintSlider(*painter, track, handle.center().x() + 0.5, option->state & State_Enabled, halo,
                        Theme::current());
            return;
        }
    }
    drawField(control, option, painter, widget);
}

int KelvaraProxyStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ButtonIconSize:
        return qobject_cast<const QToolButton *>(widget) ? kIconButtonIconSize : kButtonIconSize;
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return kCheckBoxSize;
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return kRadioSize;
    case PM_SliderLength:
    case PM_SliderControlThickness:
        return kSliderHandleSize;
    case PM_SliderThickness:
        return kSliderThickness;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void KelvaraProxyStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QAbstractButton *>(widget))
        widget->installEventFilter(this);
}

bool KelvaraProxyStyle::eventFilter(QObject *watched, QEvent *event)
{
    // An uncoloured symbol set since the last paint: from now on it asks the button for its
    // colour whenever it is drawn, so it follows the theme, the kind and the checked state.
    if (event->type() == QEvent::Paint) {
        if (auto *button = qobject_cast<QAbstractButton *>(watched); button && button->icon().isMask()) {
            button->setIcon(tintedIcon(button->icon(), [button = QPointer<QAbstractButton>(button)] {
                return button ? buttonForeground(button, Theme::current()) : QColor();
            }));
        }
    }
    return QProxyStyle::eventFilter(watched, event);
}

} // namespace kelvara::ui

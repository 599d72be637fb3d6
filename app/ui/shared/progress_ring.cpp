/*
 * Draws a spinning 270-degree arc, driven by a looping 0–360 animation that runs only while the
 * widget is shown. setButtonBusy swaps a button's symbol or text for such a ring. The button's
 * icon and text are stashed in dynamic properties. The presence of the saved-icon property is what
 * marks the button as busy, and both are restored when busy turns false.
 */
#include "ui/shared/progress_ring.h"

#include <QAbstractButton>
#include <QPainter>
#include <QVariantAnimation>

#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

namespace {

const char *const kSavedText = "kelvaraBusySavedText";
const char *const kSavedIcon = "kelvaraBusySavedIcon";

} // namespace

ProgressRing::ProgressRing(int diameter, double stroke, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_stroke(stroke)
    , m_turn(new QVariantAnimation(this))
{
    // Mouse events pass through the ring to the button beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(diameter, diameter);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(1000);
    // A loop count of -1 repeats without end, at one full turn per second.
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ProgressRing::setColor(const std::optional<QColor> &color)
{
    m_color = color;
    update();
}

QSize ProgressRing::sizeHint() const
{
    return QSize(m_diameter, m_diameter);
}

void ProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_turn->start();
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_turn->stop();
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = m_color.value_or(QColor());
    // With no colour set, or an invalid one, the ring takes its parent button's foreground colour,
    // or else its palette's window-text colour.
    if (!color.isValid()) {
        auto *button = qobject_cast<QAbstractButton *>(parentWidget());
        color = button ? buttonForeground(button, Theme::current()) : palette().color(QPalette::WindowText);
    }
    QPen pen(color, m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Half the stroke plus half a pixel keeps the antialiased line inside the widget. With stroke
    // 2, the arc's rectangle is inset by 1.5 on every side.
    const double inset = m_stroke / 2 + 0.5;
    const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const double start = m_turn->currentValue().toDouble();
    // Qt counts angles in sixteenths of a degree, counter-clockwise: the arc turns clockwise.
    painter.drawArc(ring, int(-start * 16), int(270 * 16));
}

void setButtonBusy(QAbstractButton *button, bool busy, int diameter)
{
    auto *ring = button->findChild<ProgressRing *>(QStringLiteral("progressRing"), Qt::FindDirectChildrenOnly);
    // Busy state is read from the saved-icon property, not from the ring's visibility. setEnabled
    // runs before the early return, so a repeated call still sets the enabled state.
    const bool wasBusy = button->property(kSavedIcon).isValid();
    button->setEnabled(!busy);
    if (busy == wasBusy)
        return;
    if (!busy) {
        ring->hide();
        button->setIcon(button->property(kSavedIcon).value<QIcon>());
        button->setProperty(kSavedIcon, QVariant());
        const QVariant text = button->property(kSavedText);
        if (text.isValid())
            button->setText(text.toString());
        button->setProperty(kSavedText, QVariant());
        return;
    }
    if (!ring) {
        ring = new ProgressRing(diameter, 2, button);
        ring->setObjectName(QStringLiteral("progressRing"));
    }
    const QIcon symbol = button->icon();
    button->setProperty(kSavedIcon, QVariant::fromValue(symbol));
    // Centres the ring vertically: a 40-high button with an 18 ring puts it at y = 11.
    const int y = (button->height() - diameter) / 2;
    if (symbol.isNull() || button->text().isEmpty()) {
        // Alone in the middle, where the text or the symbol was; the button keeps its width.
        button->setMinimumWidth(button->width());
        if (!button->text().isEmpty()) {
            button->setProperty(kSavedText, button->text());
            button->setText(QString());
        }
        button->setIcon(QIcon());
        ring->move((button->width() - diameter) / 2, y);
    } else {
        // In the symbol's place beside the text, which stays.
        const QSize size = button->iconSize();
        QPixmap blank(size);
        blank.fill(Qt::transparent);
        button->setIcon(QIcon(blank));
        // The ring takes the symbol's place within the centred symbol-gap-text content, with a gap
        // of 8. For width 200, icon 24, text 80 and diameter 18: content is 112, the content
        // starts at 44, and the ring sits at x = 44 + 3 = 47.
        const int content = size.width() + 8 + button->fontMetrics().horizontalAdvance(button->text());
        ring->move((button->width() - content) / 2 + (size.width() - diameter) / 2, y);
    }
    ring->show();
    // raise keeps the ring above the button's other children.
    ring->raise();
}

} // namespace kelvara::ui

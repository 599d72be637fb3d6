/*
 * Paints a theme-coloured on/off switch and wraps it in a row with a title and an optional help
 * line. ToggleSwitch is a checkable button that only paints itself; toggling on click or key comes
 * from QAbstractButton. SwitchTile forwards the switch's clicked signal as toggled, so setChecked
 * changes the state silently, while a left click on the row goes through the switch's click and
 * does emit.
 */
#include "ui/shared/switch_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    onThemeChanged(this, [this](const Theme &) { update(); });
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const ColorScheme &colors = Theme::current().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.38);
    // The 1-pixel inset leaves room for the 2-wide off outline and for the focus ring, which is
    // drawn one pixel further out and so reaches the widget's edge.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.primary());
    } else {
        painter.setPen(QPen(colors.outline(), 2));
        painter.setBrush(colors.surfaceContainerHighest());
    }
    painter.drawRoundedRect(track, radius, radius);
    // The handle grows from 16 to 24 when on, centred one radius in from its end: in a 52 × 32
    // switch the track spans 50 × 30 with radius 15, so the on handle is centred at x 36.
    const double handle = isChecked() ? 24 : 16;
    const double x = isChecked() ? track.right() - radius : track.left() + radius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? colors.onPrimary() : colors.outline());
    painter.drawEllipse(QPointF(x, track.center().y()), handle / 2, handle / 2);
    if (hasFocus()) {
        painter.setPen(QPen(colors.primary(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
}

SwitchTile::SwitchTile(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = createLabel(TextRole::bodyLarge, ColorRole::onSurface, this);
    m_help = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, this);
    // Hidden until setHelp gets non-empty text, so a tile without help takes no room for it.
    m_help->hide();
    texts->addWidget(m_title);
    texts->addWidget(m_help);
    row->addLayout(texts, 1);
    m_switch = new ToggleSwitch(this);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    // clicked fires only for user clicks and key presses, not for setChecked, which is why
    // setChecked tells no one.
    connect(m_switch, &QAbstractButton::clicked, this, &SwitchTile::toggled);
    setCursor(Qt::PointingHandCursor);
}

void SwitchTile::setTitle(const QString &title)
{
    m_title->setText(title);
}

void SwitchTile::setHelp(const QString &help)
{
    m_help->setText(help);
    m_help->setVisible(!help.isEmpty());
}

void SwitchTile::setChecked(bool checked)
{
    m_switch->setChecked(checked);
}

bool SwitchTile::isChecked() const
{
    return m_switch->isChecked();
}

void SwitchTile::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must land inside the row, so a press dragged off the row flips nothing; a
    // disabled tile ignores clicks.
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint()))
        m_switch->click();
    QWidget::mouseReleaseEvent(event);
}

void SwitchTile::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // A disabled tile dims its title to onSurfaceVariant and drops the pointing cursor, while
        // the switch fades itself when painted.
        setTextColor(m_title, isEnabled() ? ColorRole::onSurface : ColorRole::onSurfaceVariant);
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QWidget::changeEvent(event);
}

} // namespace kelvara::ui

/*
 * Lays out a list row as one horizontal layout: a hidden-until-used leading box, a column of texts
 * centred by stretches, and an optional spacing and trailing widget appended at the end. Every
 * setter ends in updateMetrics, which recomputes the least height, the leading width and the title
 * font from the current state. Mouse, key and focus handlers only keep the hover, pressed and
 * keyboard-focus flags for paintEvent and emit activated(). ActionListTile wraps a ListTile and
 * moves its action between the tile's trailing slot and a row below, depending on its width on
 * each resize.
 */
#include "ui/shared/list_tile.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

namespace {

// The end padding is wider than the start; the vertical padding adds to the least height only
// through the layout.
constexpr int kStartPadding = 16;
constexpr int kEndPadding = 24;
constexpr int kVerticalPadding = 8;
constexpr int kTrailingGap = 16;

// Text labels let mouse events through, so a click on the text reaches the tile and can activate
// it.
QLabel *textLabel(TextRole role, ColorRole color, QWidget *parent)
{
    QLabel *label = createLabel(role, color, parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

ListTile::ListTile(QWidget *parent)
    : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(kStartPadding, kVerticalPadding, kEndPadding, kVerticalPadding);
    m_row->setSpacing(0);

    // The leading box's right margin is the gap to the texts; setHorizontalTitleGap changes only
    // that margin.
    m_leadingBox = new QWidget(this);
    m_leadingBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_leadingLayout = new QHBoxLayout(m_leadingBox);
    m_leadingLayout->setContentsMargins(0, 0, 16, 0);
    m_leadingLayout->setSpacing(0);
    m_leadingBox->hide();
    m_row->addWidget(m_leadingBox, 0, Qt::AlignVCenter);

    m_texts = new QVBoxLayout;
    m_texts->setSpacing(0);
    m_title = textLabel(TextRole::bodyLarge, ColorRole::onSurface, this);
    m_subtitle = textLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, this);
    m_subtitle->hide();
    // Centred by stretches, not by an alignment: an aligned layout is given the height of its
    // one-line hint, and wrapped texts would overlap.
    m_texts->addStretch();
    m_texts->addWidget(m_title);
    m_texts->addWidget(m_subtitle);
    m_texts->addStretch();
    m_row->addLayout(m_texts, 1);

    // A theme change can change the text fonts, so the metrics are redone.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { updateMetrics(); });
    updateMetrics();
}

void ListTile::setLeading(QWidget *leading)
{
    // m_leading is a QPointer, so a leading widget deleted elsewhere reads as null here and
    // nothing is deleted twice.
    delete m_leading;
    m_leading = leading;
    if (leading) {
        leading->setParent(m_leadingBox);
        m_leadingLayout->insertWidget(0, leading, 0, Qt::AlignLeft | Qt::AlignVCenter);
        leading->show();
    }
    m_leadingBox->setVisible(leading != nullptr);
    updateMetrics();
}

void ListTile::setTrailing(QWidget *trailing)
{
    // Removes the old trailing widget and its gap first, so the row holds at most one trailing
    // widget.
    delete takeTrailing();
    m_trailing = trailing;
    if (trailing) {
        // The gap is added right before the widget; takeTrailing relies on it being the last item
        // once the widget is gone.
        m_row->addSpacing(kTrailingGap);
        m_row->addWidget(trailing, 0, Qt::AlignVCenter);
        trailing->show();
    }
    updateMetrics();
}

QWidget *ListTile::takeTrailing()
{
    QWidget *trailing = m_trailing;
    if (!trailing)
        return nullptr;
    m_row->removeWidget(trailing);
    // The gap before it.
    delete m_row->takeAt(m_row->count() - 1);
    trailing->setParent(nullptr);
    m_trailing = nullptr;
    updateMetrics();
    return trailing;
}

void ListTile::setTitle(const QString &title)
{
    // After setTitleWidget the label is deleted and this does nothing.
    if (m_title)
        m_title->setText(title);
}

void ListTile::setSubtitle(const QString &subtitle)
{
    if (!m_subtitle)
        return;
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    updateMetrics();
}

void ListTile::setTitleWidget(QWidget *title)
{
    // The new view takes the old one's slot between the two stretches: with stretch, title,
    // subtitle, stretch, the title's index is 1.
    QWidget *old = m_titleWidget ? m_titleWidget : static_cast<QWidget *>(m_title);
    const int at = m_texts->indexOf(old);
    delete old;
    m_title = nullptr;
    m_titleWidget = title;
    m_texts->insertWidget(at, title);
    updateMetrics();
}

void ListTile::setSubtitleWidget(QWidget *subtitle)
{
    // A null subtitle keeps the current one, which lets ActionListTile pass a null subtitle.
    if (!subtitle)
        return;
    QWidget *old = m_subtitleWidget ? m_subtitleWidget : static_cast<QWidget *>(m_subtitle);
    const int at = m_texts->indexOf(old);
    delete old;
    m_subtitle = nullptr;
    m_subtitleWidget = subtitle;
    m_texts->insertWidget(at, subtitle);
    updateMetrics();
}

void ListTile::setDense(bool dense)
{
    m_dense = dense;
    updateMetrics();
}

void ListTile::setHorizontalTitleGap(int gap)
{
    m_leadingLayout->setContentsMargins(0, 0, gap, 0);
    updateMetrics();
}

void ListTile::setMinLeadingWidth(int width)
{
    m_minLeadingWidth = width;
    updateMetrics();
}

void ListTile::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

void ListTile::setActivatable(bool activatable)
{
    m_activatable = activatable;
    setFocusPolicy(activatable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(activatable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

int ListTile::leastHeight() const
{
    const bool twoLines = m_subtitleWidget || (m_subtitle && !m_subtitle->text().isEmpty());
    if (m_dense)
        return twoLines ? 64 : 48;
    return twoLines ? 72 : 56;
}

void ListTile::updateMetrics()
{
    const QMargins gap = m_leadingLayout->contentsMargins();
    // The leading column counts its gap, so the defaults give a 24 + 16 = 40 wide box.
    m_leadingBox->setMinimumWidth(m_minLeadingWidth + gap.right());
    // Layouts ask the widget's layout for its height, so the least height is a minimum.
    setMinimumHeight(leastHeight());
    // Dense tiles use the bodyLarge font at 13 pixels.
    if (m_title && m_dense) {
        QFont font = Theme::current().text.font(TextRole::bodyLarge);
        font.setPixelSize(13);
        m_title->setFont(font);
    } else if (m_title) {
        m_title->setFont(Theme::current().text.font(TextRole::bodyLarge));
    }
    updateGeometry();
}

void ListTile::paintEvent(QPaintEvent *)
{
    if (!m_activatable)
        return;
    // Pressed and keyboard focus use a 10 % layer of onSurface, hover 8 %; a tile that is none of
    // these paints nothing.
    const double layer = m_pressed ? 0.10 : m_keyboardFocus ? 0.10 : m_hovered ? 0.08 : 0.0;
    if (layer <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Theme::current().colors.onSurface(), layer));
    painter.drawRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
}

void ListTile::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void ListTile::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

void ListTile::mousePressEvent(QMouseEvent *event)
{
    if (!m_activatable || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    update();
}

void ListTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_activatable || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Clears the pressed flag whatever happens next, so a release outside the tile still removes
    // the layer.
    const bool wasPressed = std::exchange(m_pressed, false);
    update();
    // A press dragged out and released outside does not activate.
    if (wasPressed && rect().contains(event->position().toPoint()))
        Q_EMIT activated();
}

void ListTile::keyPressEvent(QKeyEvent *event)
{
    if (m_activatable) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            Q_EMIT activated();
            return;
        case Qt::Key_Down:
            // Up and Down walk through the focus chain, so a column of tiles can be stepped with
            // the arrow keys.
            focusNextPrevChild(true);
            return;
        case Qt::Key_Up:
            focusNextPrevChild(false);
            return;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

void ListTile::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The focus shows when the keyboard moved it here, not when a dialog opened on this tile.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
}

void ListTile::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_keyboardFocus = false;
    update();
}

// --- ActionListTile ---

ActionListTile::ActionListTile(QWidget *leading, QWidget *title, QWidget *subtitle, QWidget *action, QWidget *parent)
    : QWidget(parent)
    , m_tile(new ListTile(this))
    , m_action(action)
{
    // The tile takes over the leading, title and subtitle views; a null subtitle leaves the
    // subtitle label in place.
    m_tile->setLeading(leading);
    m_tile->setTitleWidget(title);
    m_tile->setSubtitleWidget(subtitle);

    m_actionRow = new QWidget(this);
    auto *actionLayout = new QHBoxLayout(m_actionRow);
    // The action goes in at index 0, before the stretch, so it stays at the left of the row below.
    actionLayout->setContentsMargins(56, 0, 16, 12);
    actionLayout->setSpacing(0);
    actionLayout->addStretch(1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_tile);
    column->addWidget(m_actionRow);
    m_actionRow->hide();
    // The action starts at the tile's end, which matches m_below starting false.
    m_tile->setTrailing(m_action);
}

void ActionListTile::arrange(bool below)
{
    // Called on every resize; returning when nothing changes avoids moving the action between
    // parents each time.
    if (below == m_below)
        return;
    m_below = below;
    auto *actionLayout = static_cast<QHBoxLayout *>(m_actionRow->layout());
    if (below) {
        // takeTrailing leaves the action without a parent and removes its gap; it is then parented
        // into the row below.
        m_tile->takeTrailing();
        m_action->setParent(m_actionRow);
        actionLayout->insertWidget(0, m_action, 0, Qt::AlignLeft);
        m_action->show();
        m_actionRow->show();
    } else {
        actionLayout->removeWidget(m_action);
        m_actionRow->hide();
        // The action is no longer the tile's trailing widget here, so setTrailing deletes nothing
        // before putting it back.
        m_tile->setTrailing(m_action);
    }
    updateGeometry();
}

void ActionListTile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A width of 559 puts the action below the texts, 560 or more puts it at the end.
    arrange(width() < wideFrom);
}

} // namespace kelvara::ui

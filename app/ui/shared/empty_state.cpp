#include "ui/shared/empty_state.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>

#include "ui/icons.h"
#include "ui/shared/brick_drawings.h"
#include "ui/shared/fit_scroll_area.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui {

namespace {

constexpr int kColumnWidth = 420;
constexpr int kBadge = 44;
constexpr int kBadgeIcon = 24;

// The brick pile with the page's symbol in a round badge over its lower right corner.
class Illustration : public QWidget
{
public:
    Illustration(const QString &icon, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
    {
        setFixedSize(kBrickPileSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = Theme::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBrickPile(painter, theme.colors);
        const QRectF badge(width() - 6 - kBadge, height() - kBadge, kBadge, kBadge);
        painter.setPen(QPen(theme.colors.outlineVariant(), 1.5));
        painter.setBrush(theme.colors.surfaceContainerLow());
        painter.drawEllipse(badge.adjusted(0.75, 0.75, -0.75, -0.75));
        const QRectF symbol(badge.center() - QPointF(kBadgeIcon / 2.0, kBadgeIcon / 2.0), QSizeF(kBadgeIcon, kBadgeIcon));
        icon(m_icon, theme.colors.onSurfaceVariant()).paint(&painter, symbol.toRect());
    }

private:
    QString m_icon;
};

QLabel *centredLabel(TextRole role, ColorRole color, QWidget *parent)
{
    QLabel *label = createLabel(role, color, parent);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

EmptyState::EmptyState(const QString &iconName, const QString &title, const QString &message, QWidget *action,
                       QWidget *parent)
    : QWidget(parent)
    , m_action(action)
{
    auto *column = new QWidget;
    column->setMaximumWidth(kColumnWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(new Illustration(iconName, column), 0, Qt::AlignHCenter);
    columnLayout->addSpacing(16);
    m_title = centredLabel(TextRole::titleLarge, ColorRole::onSurface, column);
    columnLayout->addWidget(m_title);
    m_message = centredLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, column);
    columnLayout->addSpacing(8);
    columnLayout->addWidget(m_message);
    if (action) {
        columnLayout->addSpacing(24);
        columnLayout->addWidget(action, 0, Qt::AlignHCenter);
    }

    // Centred in the room, scrolling when it is too small.
    auto *content = new QWidget;
    auto *centre = new QGridLayout(content);
    centre->setContentsMargins(32, 32, 32, 32);
    centre->addWidget(column, 0, 0, Qt::AlignCenter);
    auto *scroll = new FitScrollArea(content, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    setTitle(title);
    setMessage(message);
}

void EmptyState::setTitle(const QString &title)
{
    m_title->setText(title);
}

void EmptyState::setMessage(const QString &message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

// --- PageBody ---

PageBody::PageBody(QWidget *child, std::optional<int> maxWidth, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_maxWidth(maxWidth)
{
    child->setParent(this);
    child->show();
    child->installEventFilter(this);
}

bool PageBody::eventFilter(QObject *watched, QEvent *event)
{
    // The child's sizes changed (parts of it shown or hidden): the layout around the body must
    // ask again, or it keeps the old ones.
    if (watched == m_child && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

void PageBody::setMaxWidth(std::optional<int> maxWidth)
{
    m_maxWidth = maxWidth;
    place();
}

void PageBody::place()
{
    const int width = m_maxWidth ? qMin(*m_maxWidth, this->width()) : this->width();
    m_child->setGeometry((this->width() - width) / 2, 0, width, height());
}

QSize PageBody::sizeHint() const
{
    const QSize hint = m_child->sizeHint();
    return {m_maxWidth ? qMin(*m_maxWidth, hint.width()) : hint.width(), hint.height()};
}

QSize PageBody::minimumSizeHint() const
{
    return m_child->minimumSizeHint();
}

void PageBody::resizeEvent(QResizeEvent *)
{
    place();
}

namespace {

// Holds a scrolling page's column. A scroll area makes its content no shorter than the content's
// least height, and for content that trades height for width (wrapped texts, cards that stack
// when narrow) that is the height of its narrowest form: a column that fits the view at its
// width would still scroll. While the column trades height for width, the scroll area asks its
// height at the width it has instead.
class ScrollColumn : public QWidget
{
public:
    explicit ScrollColumn(QWidget *column)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(column);
    }

    QSize minimumSizeHint() const override
    {
        QSize least = QWidget::minimumSizeHint();
        if (layout()->hasHeightForWidth())
            least.setHeight(0);
        return least;
    }
};

} // namespace

QScrollArea *setScrollingBody(QWidget *page, QWidget *column, int maxWidth)
{
    // Put together from the page inwards: the column is shown, and so styled, once it is in the
    // scroll area, and a styled widget moved into another is styled again with all it holds.
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(new PageBody(scroll, maxWidth, page));
    scroll->setWidget(new ScrollColumn(column));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->widget()->setAutoFillBackground(false);
    return scroll;
}

QWidget *centredBox(QWidget *child, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(child, 0, Qt::AlignCenter);
    return box;
}

QWidget *loadingBox(QWidget *parent)
{
    auto *progress = new QProgressBar;
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(160);
    return centredBox(progress, parent);
}

} // namespace kelvara::ui

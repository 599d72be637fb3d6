/*
 * Builds the two kinds of photo batch rows and the column that holds them. Each row keeps the last
 * PhotoBatchRowLook it showed, and setLook touches only the parts that differ, so an unchanged
 * look costs nothing and a new tick does not lay the list out again. The queue row moves its
 * ListTile sideways by its own offset. Its event filter on the tile and the tile's children turns
 * a drag towards the start into a swipe, paints the delete ground behind the tile and emits
 * `removed` past a third of the width. The review row puts a check box before its tile and lays a
 * HalfStrengthVeil over itself while unchecked. PhotoBatchRowColumn keeps one row per entry
 * pointer and only reorders the layout to the queue's order.
 */
#include "ui/recognition/photo_batch_rows.h"

#include <algorithm>

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "ui/icons.h"
#include "ui/recognition/panel_surface.h"
#include "ui/recognition/photo_thumbnail.h"
#include "ui/shared/clamped_label.h"
#include "ui/shared/color_dot.h"
#include "ui/shared/elided_label.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/part_image.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::recognition {

namespace {

// Side in pixels of the part picture in both rows and of the review row's photo thumbnail.
constexpr int batchRowPictureSize = 44;
// A drag this far towards the start is a swipe, no longer a tap.
constexpr int batchSwipeSlop = 8;

// Over an unchecked review row: the panel's ground at half strength, so that the row shows as if
// drawn at half opacity on it, at the cost of one rectangle (an opacity effect draws the whole row
// once more at every change). Clicks go through to the row.
class HalfStrengthVeil : public QWidget
{
public:
    explicit HalfStrengthVeil(QWidget *row)
        : QWidget(row)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The veil follows the row's resizes through this filter, so it always covers the whole
        // row and not just the size it had when made.
        row->installEventFilter(this);
        // Stays hidden until a review row's setLook sees an unchecked look.
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Read from the theme in force at each paint, so the veil always matches the current
        // ground.
        QColor ground = Theme::current().colors.surface();
        ground.setAlphaF(0.5);
        QPainter(this).fillRect(rect(), ground);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            setGeometry(static_cast<QWidget *>(watched)->rect());
        // False: the row still gets its own resize event.
        return false;
    }
};

// The trailing "× n" of both rows; without word wrap it stays on one line.
QLabel *batchQuantityLabel(QWidget *parent = nullptr)
{
    QLabel *count = createLabel(TextRole::labelLarge, ColorRole::onSurface, parent);
    count->setWordWrap(false);
    return count;
}

} // namespace

// --- PhotoBatchRowLineView ---

PhotoBatchRowLineView::PhotoBatchRowLineView(int maxLines, QWidget *parent)
    : QWidget(parent)
{
    QHBoxLayout *row = createPanelRow(this, 6);
    // Starts without a colour; setLine sets one and hides the dot when the line has none.
    m_dot = new ColorDot(std::nullopt, 14, this);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    // Exactly one of m_oneLine and m_lines is made, and tint and text pick whichever is set.
    if (maxLines == 1) {
        m_oneLine = createElidedLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, this);
        row->addWidget(m_oneLine, 1);
    } else {
        m_lines = new ClampedLabel(maxLines, this);
        setTextStyle(m_lines, TextRole::bodySmall, ColorRole::onSurfaceVariant);
        row->addWidget(m_lines, 1);
    }
    // tint sets a fixed colour in the palette rather than a role, so a theme change has to set it
    // again.
    onThemeChanged(this, [this](const Theme &) { tint(); });
}

void PhotoBatchRowLineView::tint()
{
    // The colour alone: a tick changes it, and setting the text style anew would lay the list out again.
    QWidget *text = m_oneLine ? static_cast<QWidget *>(m_oneLine) : m_lines;
    // Both palette roles get the colour, so it holds whichever of the two the label paints with.
    QPalette palette = text->palette();
    const QColor color = Theme::current().colors.color(m_error ? ColorRole::error : ColorRole::onSurfaceVariant);
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    text->setPalette(palette);
}

void PhotoBatchRowLineView::setLine(const PhotoBatchRowLine &line, bool errorTint)
{
    // Each part is compared before it is set, so an unchanged line does no work.
    if (m_dot->color() != line.color)
        m_dot->setColor(line.color);
    // A line without a colour, such as "Choose the color", shows no dot.
    m_dot->setVisible(line.color.has_value());
    // The queue row always passes true; the review row passes its check state, so an unchecked
    // entry's missing colour is never shown in the error colour.
    const bool error = line.missingColor && errorTint;
    if (error != m_error) {
        m_error = error;
        tint();
    }
    // Only the label in use is set, and only when its text differs, since a new text lays the row
    // out again.
    if (m_oneLine && m_oneLine->fullText() != line.text)
        m_oneLine->setFullText(line.text);
    else if (m_lines && m_lines->text() != line.text)
        m_lines->setText(line.text);
}

QString PhotoBatchRowLineView::text() const
{
    return m_oneLine ? m_oneLine->fullText() : m_lines->text();
}

// --- PhotoBatchQueueRow ---

PhotoBatchQueueRow::PhotoBatchQueueRow(QWidget *parent)
    : QWidget(parent)
    , m_tile(new ListTile(this))
{
    // The tile is a plain child placed by resizeEvent, not by a layout, so it can slide under the
    // row.
    m_tile->setHorizontalTitleGap(12);
    m_picture = new PartImage(QString(), batchRowPictureSize);
    m_tile->setLeading(m_picture);
    m_name = createElidedLabel(TextRole::bodyMedium, ColorRole::onSurface);
    m_tile->setTitleWidget(m_name);
    m_line = new PhotoBatchRowLineView(1);
    m_tile->setSubtitleWidget(m_line);
    m_count = batchQuantityLabel();
    m_tile->setTrailing(m_count);
    m_tile->setActivatable(true);
    connect(m_tile, &ListTile::activated, this, &PhotoBatchQueueRow::activated);
    // The filter sits on the tile and every child it has now, so a press or drag anywhere on the
    // row reaches eventFilter; children added later are not watched.
    m_tile->installEventFilter(this);
    for (QWidget *child : m_tile->findChildren<QWidget *>())
        child->installEventFilter(this);
    // Fixed height: the swipe only moves the tile sideways.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PhotoBatchQueueRow::setLook(const PhotoBatchRowLook &look)
{
    // An equal look returns at once.
    if (m_look == look)
        return;
    // Each part only when it changed: a new text lays the row out again.
    if (m_picture->url() != look.imageUrl)
        m_picture->setUrl(look.imageUrl);
    // The first look, with m_look still empty, sets every part.
    if (!m_look || m_look->name != look.name)
        m_name->setFullText(look.name);
    if (!m_look || m_look->line != look.line)
        m_line->setLine(look.line, true);
    if (!m_look || m_look->quantity != look.quantity)
        m_count->setText(look.quantity);
    m_look = look;
}

QSize PhotoBatchQueueRow::sizeHint() const
{
    // The tile alone fills the row, so its hint is the row's.
    return m_tile->sizeHint();
}

QSize PhotoBatchQueueRow::minimumSizeHint() const
{
    // Width 0: the row can shrink as narrow as its column, and the elided name cuts its text
    // instead.
    return {0, m_tile->minimumSizeHint().height()};
}

void PhotoBatchQueueRow::resizeEvent(QResizeEvent *)
{
    // The tile keeps the row's full size but starts at the offset; during a swipe it slides left
    // and uncovers the row's end.
    m_tile->setGeometry(m_offset, 0, width(), height());
}

void PhotoBatchQueueRow::paintEvent(QPaintEvent *)
{
    // At rest the tile covers the whole row, so nothing is painted beneath it.
    if (m_offset == 0)
        return;
    QPainter painter(this);
    const ColorScheme &colors = Theme::current().colors;
    painter.fillRect(rect(), colors.errorContainer());
    const QPixmap bin = icon(QStringLiteral("delete")).pixmap(24, 24);
    // The 24 px icon sits 16 px from the end and is centred; for 360 × 64 it is drawn at x 320, y
    // 20.
    painter.drawPixmap(width() - 16 - 24, (height() - 24) / 2, bin);
}

bool PhotoBatchQueueRow::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Global x, because the event may come from any child with its own coordinates and the
        // tile itself moves during the drag.
        m_startX = mouse->globalPosition().x();
        m_swiping = false;
        // The press goes on to the tile, so a plain tap can still activate it.
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!(mouse->buttons() & Qt::LeftButton))
            return false;
        // Until dx goes past −8 the move is left to the tile: dx −5 is still a tap, dx −9 starts a
        // swipe, and a drag towards the end never does.
        const int dx = int(mouse->globalPosition().x() - m_startX);
        if (!m_swiping && dx > -batchSwipeSlop)
            return false;
        m_swiping = true;
        // Clamped at 0, so dragging back past the start brings the tile home but never further;
        // the move is kept from the tile.
        setOffset(std::min(0, dx));
        return true;
    }
    case QEvent::MouseButtonRelease:
        // A release without a swipe goes on to the tile as part of a tap.
        if (!m_swiping)
            return false;
        m_swiping = false;
        // Past a third of the width: for a 300 px row, a drag of more than 100 px removes the row;
        // it stays slid until then.
        if (-m_offset > width() / 3) {
            // Later: the row goes with the change of the queue that follows.
            QTimer::singleShot(0, this, &PhotoBatchQueueRow::removed);
        } else {
            // A shorter drag springs back to rest.
            setOffset(0);
        }
        // The release that ends a swipe is kept from the tile.
        return true;
    default:
        return false;
    }
}

void PhotoBatchQueueRow::setOffset(int offset)
{
    // Moves the tile and repaints the row, whose delete ground shows only while the offset is not
    // 0.
    m_offset = offset;
    m_tile->move(offset, 0);
    update();
}

// --- PhotoBatchReviewRow ---

PhotoBatchReviewRow::PhotoBatchReviewRow(QWidget *parent)
    : QWidget(parent)
{
    // The check box stands before the tile: the tile's leading views take no clicks.
    auto *line = new QHBoxLayout(this);
    // 8 px before the check box, none between it and the tile.
    line->setContentsMargins(8, 0, 0, 0);
    line->setSpacing(0);
    m_check = new QCheckBox(this);
    line->addWidget(m_check, 0, Qt::AlignVCenter);
    m_tile = new ListTile(this);
    line->addWidget(m_tile, 1);
    m_tile->setHorizontalTitleGap(12);
    // The photo and the part's picture side by side form the tile's one leading view.
    auto *lead = new QWidget;
    QHBoxLayout *leading = createPanelRow(lead, 8);
    m_photo = new PhotoThumbnail(batchRowPictureSize, lead);
    leading->addWidget(m_photo);
    m_picture = new PartImage(QString(), batchRowPictureSize, std::nullopt, lead);
    leading->addWidget(m_picture);
    m_tile->setLeading(lead);
    m_name = new ClampedLabel(2);
    setTextStyle(m_name, TextRole::bodyMedium, ColorRole::onSurface);
    m_tile->setTitleWidget(m_name);
    m_line = new PhotoBatchRowLineView(2);
    m_tile->setSubtitleWidget(m_line);
    m_count = batchQuantityLabel();
    m_tile->setTrailing(m_count);
    m_tile->setActivatable(true);
    // Made last, so it starts above the check box and the tile.
    m_veil = new HalfStrengthVeil(this);
    connect(m_tile, &ListTile::activated, this, &PhotoBatchReviewRow::activated);
    // Only the user's ticks reach checkToggled; setLook blocks the box's signals.
    connect(m_check, &QCheckBox::toggled, this, &PhotoBatchReviewRow::checkToggled);
}

void PhotoBatchReviewRow::setLook(const PhotoBatchRowLook &look)
{
    if (m_look == look)
        return;
    // Each part only when it changed: a tick changes the check box, the fading and the line's colour.
    if (m_picture->url() != look.imageUrl)
        m_picture->setUrl(look.imageUrl);
    if (!m_look || m_look->name != look.name)
        m_name->setText(look.name);
    // The line is set again when the tick changes too, as its error colour depends on it.
    if (!m_look || m_look->line != look.line || m_look->checked != look.checked)
        m_line->setLine(look.line, look.checked);
    if (!m_look || m_look->quantity != look.quantity)
        m_count->setText(look.quantity);
    if (!m_look || m_look->checked != look.checked) {
        // Setting the box from the look must not come back as checkToggled.
        const QSignalBlocker quiet(m_check);
        m_check->setChecked(look.checked);
        m_veil->setVisible(!look.checked);
        // Raised again so the veil stays above the row's other children.
        m_veil->raise();
    }
    m_look = look;
}

// --- PhotoBatchRowColumn ---

PhotoBatchRowColumn::PhotoBatchRowColumn(QWidget *parent)
{
    // Holds the rows, with a stretch below them.
    auto *rows = new QWidget;
    m_column = new QVBoxLayout(rows);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The rows go before it: they stay at the top.
    m_column->addStretch(1);
    m_scroll = createPanelScroll(rows, parent);
}

void PhotoBatchRowColumn::follow(const QList<PhotoBatchItemPtr> &queue, const MakeRow &make)
{
    QList<QWidget *> order;
    QHash<const PhotoBatchItem *, QWidget *> rows;
    for (const PhotoBatchItemPtr &item : queue) {
        // Each entry's row is taken out of m_rows, so after the loop m_rows holds only the rows of
        // entries gone from the queue; make runs only for entries without a row.
        QWidget *row = m_rows.take(item.get());
        if (!row)
            row = make(item);
        rows.insert(item.get(), row);
        order.append(row);
    }
    // Hidden at once, so a dropped row no longer shows before its deferred deletion.
    for (QWidget *gone : std::as_const(m_rows)) {
        m_column->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    m_rows = rows;
    // The same order needs no layout work.
    if (order == m_order)
        return;
    // New rows and rows that moved (an entry scanned again comes to the front) take their places.
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (m_column->indexOf(order[i]) == i)
            continue;
        m_column->removeWidget(order[i]);
        m_column->insertWidget(int(i), order[i]);
    }
    m_order = order;
}

} // namespace kelvara::ui::recognition

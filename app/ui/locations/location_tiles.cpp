/*
 * Provides the widgets of the places page. PlaceTile owns the parts every place row shares (kind
 * badge, title, thumbnails, fill line, menu), and PlaceCard and PlaceTableRow lay them out
 * differently through setForm. SeriesTile shows a folded run as a count badge, a first-to-last
 * title and a grid of SeriesCells that answer clicks, long presses and hovers per member.
 * TableHeader draws the sortable column titles. The table row and the header take their widths
 * from the same table:: constants and the same kind column rule, so header cells sit over the
 * matching row columns. Tiles get their content from setData with one PlaceTileData and the
 * current texts, and report user actions through signals.
 */
#include "ui/locations/location_tiles.h"

#include <algorithm>
#include <cmath>

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QToolTip>

#include "l10n/app_localizations.h"
#include "ui/icons.h"
#include "ui/locations/location_menu.h"
#include "ui/locations/tile_parts.h"
#include "ui/shared/elided_label.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/location_kinds.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::locations {

namespace {

// A fully selected row paints the container colour at half strength. m_selection scales that from
// 0 to 1, which lets the table row fade it.
constexpr double selectionOpacity = 0.5;
constexpr double rowRadius = 8;

// A single-line label that passes mouse events through to the tile underneath, so a click anywhere
// on the row still reaches the tile.
QLabel *lineLabel(TextRole role, ColorRole color, Qt::Alignment alignment, QWidget *parent)
{
    QLabel *label = createLabel(role, color, parent);
    label->setWordWrap(false);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// One line of a row that takes the room it is given and cuts its text with an ellipsis.
ElidedLabel *elidedLine(TextRole role, ColorRole color)
{
    ElidedLabel *label = createElidedLabel(role, color);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The widest of the kind labels in `l`'s language, set in `font`.
int longestKindLabel(const l10n::AppLocalizations &l, const QFont &font)
{
    // Measured over every kind in locationKindOrder, so the kind column gets one width on every
    // row, whatever kind each row shows.
    const QFontMetrics metrics(font);
    int widest = 0;
    for (archive::LocationKind kind : locationKindOrder)
        widest = std::max(widest, metrics.horizontalAdvance(locationKindLabel(l, kind)));
    return widest;
}

QString piecesAndLots(const l10n::AppLocalizations &l, const archive::LocationTotal &total)
{
    return l.piecesAndLots(total.pieces, formatNumber(l.localeName(), total.pieces), total.lots);
}

} // namespace

// True only when an estimate exists and its used figure is above zero; with no estimate or with
// used 0 it is false.
bool rowCanCalibrate(const std::optional<archive::Occupancy> &occupancy)
{
    return occupancy && occupancy->used > 0;
}

// --- PlaceTile ---

PlaceTile::PlaceTile(double badgeSize, TextRole titleRole, QWidget *parent)
    : ListTile(parent)
    , m_badge(new LocationKindBadge(archive::LocationKind::box, badgeSize))
    , m_title(new TitleLine(titleRole))
    , m_thumbs(new Thumbs)
    , m_fill(new FillLine)
    , m_menu(new LocationMenuButton)
{
    // Activation and the menu both end in actionRequested: activating the row asks for open, and
    // the menu forwards its chosen action unchanged.
    setActivatable(true);
    setLeading(m_badge);
    setMinLeadingWidth(int(badgeSize));
    connect(this, &ListTile::activated, this, [this] { Q_EMIT actionRequested(LocationAction::open); });
    connect(m_menu, &LocationMenuButton::chosen, this, &PlaceTile::actionRequested);
}

void PlaceTile::setData(const PlaceTileData &data, const l10n::AppLocalizations &l)
{
    m_place = data.place;
    m_badge->setKind(data.place.kind);
    m_title->setPlace(data.place, data.query);
    m_thumbs->setRows(data.thumbnails);
    // Without an estimate the fill line keeps its previous occupancy and is only hidden.
    if (data.occupancy)
        m_fill->setOccupancy(*data.occupancy);
    m_fill->setVisible(data.occupancy.has_value());
    m_menu->setPlace(data.place, rowCanCalibrate(data.occupancy));
    // setForm runs before setSelected. A table row's setForm may already have set m_selected and
    // started its fade; setSelected then sees no change and leaves m_selection to the animation.
    setForm(data, l);
    setSelected(data.selected);
}

void PlaceTile::setSelected(bool selected)
{
    // An unchanged selection returns early, so a running fade is not cut short by a jump to 0 or
    // 1.
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_selection = selected ? 1 : 0;
    update();
}

void PlaceTile::paintEvent(QPaintEvent *event)
{
    // At 0 nothing is painted, so an unselected row shows only what the tile draws itself.
    if (m_selection > 0) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(Theme::current().colors.secondaryContainer(), selectionOpacity * m_selection));
        painter.drawRoundedRect(QRectF(rect()), rowRadius, rowRadius);
    }
    // The base tile paints after the highlight, so its drawing lands on top of it.
    ListTile::paintEvent(event);
}

// --- PlaceCard ---

PlaceCard::PlaceCard(QWidget *parent)
    : PlaceTile(36, TextRole::bodyLarge, parent)
    , m_summary(elidedLine(TextRole::bodyMedium, ColorRole::onSurfaceVariant))
{
    layout()->setContentsMargins(4, 8, 8, 8);
    setTitleWidget(m_title);

    auto *subtitle = new QWidget;
    auto *column = new QVBoxLayout(subtitle);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_summary);
    // The fill line sits in a box with 6 above and 2 below it. setForm hides the whole box, so the
    // gap goes together with the line.
    auto *fillBox = new QWidget;
    auto *fillLayout = new QVBoxLayout(fillBox);
    fillLayout->setContentsMargins(0, 6, 0, 2);
    fillLayout->addWidget(m_fill);
    column->addWidget(fillBox);
    setSubtitleWidget(subtitle);

    auto *trailing = new QWidget;
    auto *row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_thumbs, 0, Qt::AlignVCenter);
    row->addWidget(m_menu, 0, Qt::AlignVCenter);
    m_menu->setFixedSize(40, 40);
    setTrailing(trailing);
}

void PlaceCard::setForm(const PlaceTileData &data, const l10n::AppLocalizations &l)
{
    // The summary is the kind label, a middle dot, then the pieces and lots. The piece count is
    // passed both raw and formatted for the locale.
    m_summary->setFullText(locationKindLabel(l, data.place.kind) + QStringLiteral(" · ") + piecesAndLots(l, data.total));
    // The fill line's box goes with the line.
    m_fill->parentWidget()->setVisible(data.occupancy.has_value());
}

// --- PlaceTableRow ---

PlaceTableRow::PlaceTableRow(QWidget *parent)
    : PlaceTile(table::badge, TextRole::bodyLarge, parent)
    , m_kind(lineLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, Qt::AlignLeft, nullptr))
    , m_pieces(lineLabel(TextRole::bodyMedium, ColorRole::onSurface, Qt::AlignRight, nullptr))
    , m_lots(lineLabel(TextRole::bodyMedium, ColorRole::onSurface, Qt::AlignRight, nullptr))
    , m_noFill(lineLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, Qt::AlignLeft, nullptr))
{
    setDense(true);
    setHorizontalTitleGap(table::badgeGap);
    setCornerRadius(rowRadius);
    layout()->setContentsMargins(table::inset, 6, 0, 6);

    auto *columns = new QWidget;
    auto *row = new QHBoxLayout(columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Only the title stretches. Every other column has a fixed width from table::, the same
    // constants headerColumns lays out.
    row->addWidget(m_title, 1);

    auto *thumbs = new QWidget;
    thumbs->setFixedWidth(table::thumbnails);
    auto *thumbsLayout = new QHBoxLayout(thumbs);
    thumbsLayout->setContentsMargins(0, 0, 0, 0);
    thumbsLayout->addStretch(1);
    thumbsLayout->addWidget(m_thumbs);
    row->addWidget(thumbs);

    // The kind 8 from its column's left edge, cut with an ellipsis only where the list is too
    // narrow for the longest kind.
    m_kindColumn = new QWidget;
    // A starting width only. showKind replaces it with table::kindColumnWidth once the texts and
    // the table width are known.
    m_kindColumn->setFixedWidth(table::kind);
    auto *kindLayout = new QHBoxLayout(m_kindColumn);
    // Only half the padding goes on the leading side. showKind elides the text to the column width
    // minus that half.
    kindLayout->setContentsMargins(table::kindPadding / 2, 0, 0, 0);
    m_kind->setMinimumWidth(0);
    // Ignored lets the column's fixed width, not the length of the text, set the label's width.
    m_kind->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    kindLayout->addWidget(m_kind);
    row->addWidget(m_kindColumn);

    m_pieces->setFixedWidth(table::pieces);
    m_lots->setFixedWidth(table::lots);
    row->addWidget(m_pieces);
    row->addWidget(m_lots);
    row->addSpacing(table::fillGap);

    auto *fill = new QWidget;
    fill->setFixedWidth(table::fill);
    auto *fillLayout = new QHBoxLayout(fill);
    fillLayout->setContentsMargins(0, 0, 0, 0);
    fillLayout->addWidget(m_fill);
    // The dash shows in the fill column when there is no estimate. setData shows m_fill only with
    // an estimate and setForm shows m_noFill only without one, so exactly one of the two is
    // visible.
    fillLayout->addWidget(m_noFill);
    m_noFill->setText(QStringLiteral("—"));
    row->addWidget(fill);
    setTitleWidget(columns);

    // 16 of the tile's gap and the 40 of the button: the menu column and the gap after it.
    m_menu->setFixedSize(table::menu - 16, 40);
    setTrailing(m_menu);

    // Each step of the 200 ms animation writes m_selection and repaints. Forward runs from 0 to 1
    // and Backward from 1 to 0.
    m_fade.setDuration(200);
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_selection = value.toDouble();
        update();
    });
}

void PlaceTableRow::setForm(const PlaceTileData &data, const l10n::AppLocalizations &l)
{
    // The texts are kept so showKind can size the column again when only the table width changes.
    m_texts = &l;
    m_kindLabel = locationKindLabel(l, data.place.kind);
    showKind();
    m_pieces->setText(formatNumber(l.localeName(), data.total.pieces));
    m_lots->setText(formatNumber(l.localeName(), qint64(data.total.lots)));
    m_noFill->setVisible(!data.occupancy);
    // The same place changing its selection fades; a reused row takes its state at once.
    if (data.place.id == m_place.id && data.selected != m_selected) {
        // Set here rather than in setSelected, so setSelected sees no change and the fade alone
        // moves m_selection.
        m_selected = data.selected;
        m_fade.setDirection(data.selected ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
        m_fade.start();
    }
}

void PlaceTableRow::setTableWidth(int width)
{
    // An unchanged width returns early, so repeated width reports don't measure the kind texts
    // again.
    if (width == m_tableWidth)
        return;
    m_tableWidth = width;
    showKind();
}

void PlaceTableRow::showKind()
{
    // Before the first setForm there are no texts and no kind label to measure.
    if (!m_texts)
        return;
    const QFontMetrics metrics(m_kind->font());
    // If the column came out at 96 and kindPadding were 16, the label would be cut to fit 88.
    const int width = table::kindColumnWidth(longestKindLabel(*m_texts, m_kind->font()), m_tableWidth);
    m_kindColumn->setFixedWidth(width);
    m_kind->setText(metrics.elidedText(m_kindLabel, Qt::ElideRight, width - table::kindPadding / 2));
    // The tooltip carries the full kind only when the shown text was cut.
    m_kind->setToolTip(m_kind->text() == m_kindLabel ? QString() : m_kindLabel);
}

// --- SeriesCells ---

SeriesCells::SeriesCells(QWidget *parent)
    : QWidget(parent)
{
    // Mouse tracking delivers move events with no button held, which drive the hover tooltips.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    onThemeChanged(this, [this](const Theme &) { update(); });
}

void SeriesCells::setMembers(const QList<SeriesMember> &members, const l10n::AppLocalizations &l)
{
    m_members = members;
    // One tooltip is built per member, so its index matches m_members. The hover is cleared
    // because an old index may point past the new list.
    m_toolTips.clear();
    for (const SeriesMember &member : members)
        m_toolTips.append(seriesCellToolTip(l, l.localeName(), member));
    m_hovered.reset();
    updateGeometry();
    update();
}

int SeriesCells::perLine(int width) const
{
    // n cells need n·size + (n−1)·gap, so the count is (width + gap) / (size + gap), rounded down.
    // If the size were 16 and the gap 4, a width of 96 would give floor(100 / 20) = 5. The minimum
    // of 1 keeps cellRect from dividing by zero when the widget is narrow.
    return std::max(1, int(std::floor((width + seriesCellGap) / (seriesCellSize + seriesCellGap))));
}

QRectF SeriesCells::cellRect(qsizetype index) const
{
    const int n = perLine(width());
    const double step = seriesCellSize + seriesCellGap;
    double x = double(index % n) * step;
    // Cells fill lines in reading order. In right-to-left layouts x is mirrored, so the first
    // member sits at the right edge.
    if (layoutDirection() == Qt::RightToLeft)
        x = width() - x - seriesCellSize;
    return {x, double(index / n) * step, seriesCellSize, seriesCellSize};
}

std::optional<qsizetype> SeriesCells::cellAt(const QPointF &position) const
{
    // A point in the gap between cells hits no cell.
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        if (cellRect(i).contains(position))
            return i;
    }
    return std::nullopt;
}

int SeriesCells::heightForWidth(int width) const
{
    // At least one line even with no members. There are lines − 1 gaps between lines and none
    // after the last.
    const int lines = std::max(1, seriesCellLines(m_members.size(), width));
    return int(lines * seriesCellSize + (lines - 1) * seriesCellGap);
}

QSize SeriesCells::sizeHint() const
{
    // The preferred width puts every member on one line, counting a gap after each cell.
    return {int(m_members.size() * (seriesCellSize + seriesCellGap)), heightForWidth(width())};
}

QSize SeriesCells::minimumSizeHint() const
{
    // The widget can shrink to one cell wide.
    return {int(seriesCellSize), heightForWidth(width())};
}

void SeriesCells::paintEvent(QPaintEvent *)
{
    const ColorScheme &colors = Theme::current().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        const SeriesCellLook look = seriesCellLook(m_members[i]);
        // Cells whose look is marked over get a thicker, error-coloured outline. The rectangle is
        // inset by half the pen, so the stroke stays inside the cell.
        const double border = look.over ? 1.5 : 1;
        painter.setPen(QPen(look.over ? colors.error() : colors.outlineVariant(), border));
        painter.setBrush(seriesCellColor(colors, look));
        const QRectF cell = cellRect(i).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        painter.drawRoundedRect(cell, 3, 3);
    }
}

void SeriesCells::mousePressEvent(QMouseEvent *event)
{
    const std::optional<qsizetype> cell = cellAt(event->position());
    if (!cell || (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)) {
        // Beside the cells the press belongs to the row (it opens or closes the series).
        event->ignore();
        return;
    }
    // A press on a cell hides any tooltip and stops a pending one. Only a left press starts the
    // long-press timer; a right press acts on release.
    QToolTip::hideText();
    killTimer(std::exchange(m_toolTipTimer, 0));
    m_pressed = cell;
    m_pressGlobal = event->globalPosition().toPoint();
    m_longPressed = false;
    if (event->button() == Qt::LeftButton)
        m_longPressTimer = startTimer(longPressMs);
}

void SeriesCells::mouseMoveEvent(QMouseEvent *event)
{
    // Moving a held left press more than 8 pixels (Manhattan distance) cancels the long press and
    // forgets the cell, so the release then goes to the row.
    if (m_longPressTimer && (event->globalPosition().toPoint() - m_pressGlobal).manhattanLength() > 8) {
        killTimer(std::exchange(m_longPressTimer, 0));
        m_pressed.reset();
    }
    const std::optional<qsizetype> cell = cellAt(event->position());
    if (cell == m_hovered)
        return;
    m_hovered = cell;
    m_hoverGlobal = event->globalPosition().toPoint();
    QToolTip::hideText();
    killTimer(std::exchange(m_toolTipTimer, 0));
    // The tooltip timer does not start while the left button is held, so dragging across cells
    // shows no tooltips.
    if (cell && !(event->buttons() & Qt::LeftButton))
        m_toolTipTimer = startTimer(toolTipDelayMs);
}

void SeriesCells::mouseReleaseEvent(QMouseEvent *event)
{
    // The long-press timer is always stopped here. Without a pressed cell the event is ignored and
    // passes on to the row.
    killTimer(std::exchange(m_longPressTimer, 0));
    const std::optional<qsizetype> pressed = std::exchange(m_pressed, std::nullopt);
    if (!pressed) {
        event->ignore();
        return;
    }
    // After a long press the menu has already been requested, and a release over another cell
    // cancels; in both cases nothing more is emitted.
    if (std::exchange(m_longPressed, false) || cellAt(event->position()) != pressed)
        return;
    const archive::Location member = m_members[*pressed].place;
    if (event->button() == Qt::LeftButton)
        Q_EMIT openRequested(member);
    else if (event->button() == Qt::RightButton)
        Q_EMIT menuRequested(member, event->globalPosition().toPoint());
}

void SeriesCells::leaveEvent(QEvent *)
{
    m_hovered.reset();
    killTimer(std::exchange(m_toolTipTimer, 0));
}

void SeriesCells::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_toolTipTimer) {
        killTimer(std::exchange(m_toolTipTimer, 0));
        // The tooltip shows only if the hovered index is still within the list, since the members
        // can change while the timer runs.
        if (m_hovered && *m_hovered < m_toolTips.size())
            QToolTip::showText(m_hoverGlobal, plainToolTip(m_toolTips[*m_hovered]), this, cellRect(*m_hovered).toRect());
    } else if (event->timerId() == m_longPressTimer) {
        killTimer(std::exchange(m_longPressTimer, 0));
        if (m_pressed && *m_pressed < m_members.size()) {
            // m_longPressed makes the following release emit nothing more, so the member is not
            // also opened.
            m_longPressed = true;
            Q_EMIT menuRequested(m_members[*m_pressed].place, m_pressGlobal);
        }
    }
}

// --- SeriesTile ---

// The first member's badge with the number of members in a small bubble at its corner.
class SeriesTile::CountBadge : public LocationKindBadge
{
public:
    // Starts as a 36-wide drawer badge; SeriesTile::setMembers sets the kind of the first member.
    CountBadge()
        : LocationKindBadge(archive::LocationKind::drawer, 36)
    {
    }

    void setCount(qsizetype count)
    {
        m_count = count;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        LocationKindBadge::paintEvent(event);
        const Theme &theme = Theme::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = theme.text.font(TextRole::labelSmall);
        font.setWeight(QFont::Bold);
        const QString text = QString::number(m_count);
        // The bubble is at least 16 wide and grows with the text plus 4 on each side. A text 20
        // wide gives a bubble 28 wide and 16 high, pinned to the top-right corner and fully
        // rounded by the radius of 8.
        const double w = std::max(16.0, QFontMetricsF(font).horizontalAdvance(text) + 8);
        const QRectF bubble(width() - w, 0, w, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.colors.secondary());
        painter.drawRoundedRect(bubble, 8, 8);
        painter.setFont(font);
        painter.setPen(theme.colors.onSecondary());
        painter.drawText(bubble, Qt::AlignCenter, text);
    }

private:
    qsizetype m_count = 0;
};

SeriesTile::SeriesTile(QWidget *parent)
    : ListTile(parent)
    , m_badge(new CountBadge)
    , m_titleText(new HighlightedText(TextRole::bodyLarge, ColorRole::onSurface))
    , m_summary(elidedLine(TextRole::bodyMedium, ColorRole::onSurfaceVariant))
    , m_cells(new SeriesCells)
{
    setActivatable(true);
    layout()->setContentsMargins(4, 8, 8, 8);
    setLeading(m_badge);
    setMinLeadingWidth(36);
    setTitleWidget(m_titleText);
    // The summary explains itself in a tooltip, so it takes the pointer.
    m_summary->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_summary->setFullTextToolTip(false);

    auto *subtitle = new QWidget;
    auto *column = new QVBoxLayout(subtitle);
    column->setContentsMargins(0, 0, 0, 2);
    column->setSpacing(6);
    column->addWidget(m_summary);
    column->addWidget(m_cells);
    setSubtitleWidget(subtitle);
}

void SeriesTile::setMembers(const QList<SeriesMember> &members, const l10n::AppLocalizations &l)
{
    // An empty list leaves the tile as it was, since everything below reads the first and last
    // members.
    if (members.isEmpty())
        return;
    m_badge->setKind(members.constFirst().place.kind);
    m_badge->setCount(members.size());
    // The title runs from the first member's name to the last one's, for example A01 … A24.
    m_titleText->setText(members.constFirst().place.name + QStringLiteral(" … ") + members.constLast().place.name);
    const QString summary = seriesSummary(l, members);
    m_summary->setFullText(summary);
    m_summary->setToolTip(plainToolTip(seriesSummaryToolTip(l, l.localeName(), members)));
    m_cells->setMembers(members, l);
}

// --- TableHeader ---

namespace {

// The header's columns from its left edge: the name takes what the others leave.
struct HeaderColumn
{
    std::optional<SortKey> key;
    int width;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// Lays out the header's columns from table::headerLeft. The kind column uses the same rule as the
// rows, given the width less the end inset. The name column takes what the fixed columns and the
// inset leave, and never less than 0: a width of 1000 with 700 fixed leaves 300 for the name. The
// result has one rect of height 0 per column, in the same order as `columns`.
QList<QRect> headerColumns(int width, int endInset, int longestKind, QList<HeaderColumn> &columns)
{
    const int kind = table::kindColumnWidth(longestKind, width - endInset);
    const int fixed = table::headerLeft + table::thumbnails + kind + table::pieces + table::lots + table::fillGap
        + table::fill + table::menu + endInset;
    columns = {
        {SortKey::name, std::max(0, width - fixed)},
        {std::nullopt, table::thumbnails},
        {SortKey::kind, kind},
        {SortKey::pieces, table::pieces, Qt::AlignRight},
        {SortKey::lots, table::lots, Qt::AlignRight},
        {std::nullopt, table::fillGap},
        {SortKey::fill, table::fill},
        {std::nullopt, table::menu},
    };
    QList<QRect> rects;
    int x = table::headerLeft;
    for (const HeaderColumn &column : columns) {
        rects.append(QRect(x, 0, column.width, 0));
        x += column.width;
    }
    return rects;
}

constexpr int headerPaddingX = 4;
constexpr int headerPaddingY = 8;
constexpr int arrowSize = 14;

} // namespace

TableHeader::TableHeader(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_texts = &l;
        // Labels are indexed by the SortKey value, so the enum order and sortKeyCount must agree.
        for (int i = 0; i < sortKeyCount; ++i)
            m_labels[i] = sortLabel(l, SortKey(i));
        // Measured in bodyMedium, the font the rows' kind labels use, so the header and the rows
        // compute the same kind column.
        m_longestKind = longestKindLabel(l, Theme::current().text.font(TextRole::bodyMedium));
        update();
    });
    onThemeChanged(this, [this](const Theme &theme) {
        if (m_texts)
            m_longestKind = longestKindLabel(*m_texts, theme.text.font(TextRole::bodyMedium));
        updateGeometry();
        update();
    });
}

void TableHeader::setOrder(const SortOrder &order)
{
    if (order == m_order)
        return;
    m_order = order;
    update();
}

void TableHeader::setEndInset(int inset)
{
    if (inset == m_endInset)
        return;
    m_endInset = inset;
    update();
}

QSize TableHeader::sizeHint() const
{
    const TextStyle &style = Theme::current().text.style(TextRole::labelMedium);
    // The height is one labelMedium line, plus the vertical padding on both sides, plus 1 for the
    // bottom rule.
    return {table::headerLeft + 200, int(std::ceil(style.lineHeight)) + 2 * headerPaddingY + 1};
}

QRect TableHeader::cellRect(SortKey key) const
{
    // The columns are recomputed from the current width on every call. Columns without a key never
    // match, and the rect stops one short of the bottom rule.
    QList<HeaderColumn> columns;
    const QList<QRect> rects = headerColumns(width(), m_endInset, m_longestKind, columns);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns[i].key == key)
            return QRect(rects[i].left(), 0, rects[i].width(), height() - 1);
    }
    return {};
}

std::optional<SortKey> TableHeader::keyAt(const QPoint &position) const
{
    // Each key is tried by its enum value; because the columns don't overlap, at most one of them
    // contains the point.
    for (int i = 0; i < sortKeyCount; ++i) {
        if (cellRect(SortKey(i)).contains(position))
            return SortKey(i);
    }
    return std::nullopt;
}

void TableHeader::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.colors.outlineVariant(), 1));
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));

    QList<HeaderColumn> columns;
    const QList<QRect> rects = headerColumns(width(), m_endInset, m_longestKind, columns);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (!columns[i].key)
            continue;
        const SortKey key = *columns[i].key;
        const QRect cell(rects[i].left(), 0, rects[i].width(), height() - 1);
        if (m_hovered == key) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(theme.colors.onSurface(), 0.08));
            painter.drawRoundedRect(QRectF(cell).adjusted(0, 2, 0, -2), 6, 6);
        }
        const bool current = m_order.key == key;
        QFont font = theme.text.font(TextRole::labelMedium);
        if (current)
            font.setWeight(QFont::Bold);
        const QColor ink = current ? theme.colors.primary() : theme.colors.onSurfaceVariant();
        const QRect inner = cell.adjusted(headerPaddingX, headerPaddingY, -headerPaddingX, -headerPaddingY);
        // The current column reserves arrowSize before eliding, so a long label is cut instead of
        // pushing the arrow out of the cell.
        const int room = inner.width() - (current ? arrowSize : 0);
        const QString label = QFontMetrics(font).elidedText(m_labels[int(key)], Qt::ElideRight, std::max(0, room));
        const int labelWidth = QFontMetrics(font).horizontalAdvance(label);
        const int contentWidth = labelWidth + (current ? arrowSize : 0);
        const bool atEnd = columns[i].alignment & Qt::AlignRight;
        // Right-aligned columns (pieces, lots) end the label and arrow at the inner right edge;
        // the other columns start at the inner left.
        int x = atEnd ? inner.right() + 1 - contentWidth : inner.left();
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRect(x, inner.top(), labelWidth + 1, inner.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
        if (current) {
            x += labelWidth;
            const QRect arrow(x, inner.center().y() - arrowSize / 2 + 1, arrowSize, arrowSize);
            icon(m_order.descending ? QStringLiteral("arrow_downward") : QStringLiteral("arrow_upward"), ink)
                .paint(&painter, arrow);
        }
    }
}

void TableHeader::mouseMoveEvent(QMouseEvent *event)
{
    const std::optional<SortKey> key = keyAt(event->position().toPoint());
    // The hand cursor shows only over a sortable column; the thumbnail, gap and menu columns keep
    // the arrow cursor.
    setCursor(key ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (key != m_hovered) {
        m_hovered = key;
        update();
    }
}

void TableHeader::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left release over a keyed column emits a sort request. The header's own order changes
    // only when setOrder is called.
    if (event->button() != Qt::LeftButton)
        return;
    if (const std::optional<SortKey> key = keyAt(event->position().toPoint()))
        Q_EMIT sortRequested(*key);
}

void TableHeader::leaveEvent(QEvent *)
{
    // Leaving the widget clears the hover shading.
    m_hovered.reset();
    update();
}

} // namespace kelvara::ui::locations

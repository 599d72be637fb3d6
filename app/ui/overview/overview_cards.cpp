/*
 * Builds the overview's cards: stat tiles placed by hand in a grid whose height follows its width,
 * a bar of repeated colour knobs sized by a colour's share, and list cards whose rows are rebuilt
 * from providers. StatGrid has no layout: it places its tiles itself with the column rules and
 * places them again on each resize or layout request. TopColorsCard and TopLocationsCard rebuild
 * every row whenever one of their two providers changes or the language changes, and build nothing
 * until the widget is inside a localization scope. ListCard owns its rows and deletes them when
 * they are replaced.
 */
#include "ui/overview/overview_cards.h"

#include <algorithm>

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "providers.h"
#include "ui/overview/overview_rules.h"
#include "ui/shared/brick_drawings.h"
#include "ui/shared/color_dot.h"
#include "ui/shared/elided_label.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/location_path.h"
#include "ui/shared/top_bar.h"
#include "ui/theme/theme.h"

namespace kelvara::ui::overview {

namespace {

constexpr int kCardPadding = 16;

// The catalogue and language of the screen `widget` is in; null before it joins one.
const l10n::LocalizationScope *scopeOf(const QWidget *widget)
{
    return l10n::LocalizationScope::find(widget);
}

} // namespace

// --- statistics ---

StatTile::StatTile(const QString &icon, QWidget *parent)
    : Card(parent)
    , m_value(createElidedLabel(TextRole::headlineSmall, ColorRole::onSurface))
    , m_label(createElidedLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant))
{
    // Spacing is zero, so only the explicit 10 separates the symbol from the value, and the value
    // and the label sit directly on top of each other.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    layout->setSpacing(0);
    layout->addWidget(createSymbol(icon, ColorRole::primary, 20));
    layout->addSpacing(10);
    layout->addWidget(m_value);
    layout->addWidget(m_label);
}

void StatTile::setValue(const QString &value)
{
    m_value->setFullText(value);
}

void StatTile::setLabel(const QString &label)
{
    m_label->setFullText(label);
}

StatGrid::StatGrid(QWidget *parent)
    : QWidget(parent)
{
    // The icon order must match the order of the labels and of the values below: tile i takes
    // labels.at(i) and values.at(i), so adding a tile without adding to both lists makes at() run
    // past their end.
    for (const char *icon : {"layers", "category", "cards_stack", "palette", "shelves"})
        m_tiles.append(new StatTile(QLatin1String(icon), this));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height for width lets the parent layout ask heightForWidth, because the number of rows
    // depends on how many columns fit.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        const QStringList labels = {l.locationsColLots(), l.statParts(), l.statPartColors(), l.statColors(), l.statDrawers()};
        for (int i = 0; i < m_tiles.size(); ++i)
            m_tiles[i]->setLabel(labels.at(i));
        // Sets the last stats again so the numbers are formatted in the new language's number
        // format.
        setStats(m_stats);
    });
}

void StatGrid::setStats(const archive::ArchiveStats &stats)
{
    m_stats = stats;
    const QList<qint64> values = {stats.lots, stats.parts, stats.partColors, stats.colors, stats.drawers};
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setValue(formatNumber(this, values.at(i)));
}

// Every tile gets the tallest tile's hint, so tiles in one row line up and each row has the same
// height.
int StatGrid::tileHeight() const
{
    int height = 0;
    for (const StatTile *tile : m_tiles)
        height = std::max(height, tile->sizeHint().height());
    return height;
}

int StatGrid::heightForWidth(int width) const
{
    const int columns = statColumns(width);
    // This is ceiling division: 5 tiles on 2 columns give (5 + 1) / 2 = 3 rows, and on 3 columns
    // give 7 / 3 = 2 rows.
    const int rows = int((m_tiles.size() + columns - 1) / columns);
    // Gaps sit only between rows. For example, 3 rows of 80 give 240 + 2 * kGap.
    return rows * tileHeight() + (rows - 1) * kGap;
}

QSize StatGrid::sizeHint() const
{
    // At 800 wide, statColumns gives 800 / 160 = 5 columns, so the preferred size is a single row
    // of all five tiles.
    return {5 * 160, heightForWidth(5 * 160)};
}

QSize StatGrid::minimumSizeHint() const
{
    // At this narrow width, statColumns clamps to 2 columns, so the minimum height is three rows.
    return {2 * 40 + kGap, heightForWidth(2 * 40 + kGap)};
}

bool StatGrid::event(QEvent *event)
{
    // A tile's height changed (its texts or fonts): so does the grid's.
    if (event->type() == QEvent::LayoutRequest) {
        // updateGeometry makes the parent ask heightForWidth again, and arrange places the tiles
        // at the new tile height.
        updateGeometry();
        arrange();
    }
    return QWidget::event(event);
}

void StatGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void StatGrid::arrange()
{
    const int columns = statColumns(width());
    // For example, at 500 wide there are 3 columns, each (500 - 2 * kGap) / 3 wide, as a fraction.
    const double tileWidth = statTileWidth(width(), columns);
    const int height = tileHeight();
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int column = i % columns;
        const int row = i / columns;
        // Both edges are rounded from exact positions, not from a rounded width, so rounding
        // errors do not add up: the gaps stay within a pixel of kGap, and the last tile's right
        // edge comes to exactly the grid's width.
        const int left = qRound(column * (tileWidth + kGap));
        const int right = qRound(column * (tileWidth + kGap) + tileWidth);
        m_tiles[i]->setGeometry(left, row * (height + kGap), right - left, height);
    }
}

// --- the dot bar ---

DotBar::DotBar(QWidget *parent)
    : QWidget(parent)
{
    // Expanding lets the bar take whatever width its row leaves over; that width sets how many dot
    // slots fit.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Only stores the values and schedules a repaint; the number of dots is worked out at paint time
// from the width at that moment.
void DotBar::setShare(qint64 pieces, qint64 maxPieces, const std::optional<catalog::CatalogColor> &color)
{
    m_pieces = pieces;
    m_maxPieces = maxPieces;
    m_color = color;
    update();
}

int DotBar::dotCount() const
{
    return overview::dotCount(m_pieces, m_maxPieces, dotSlots(width()));
}

void DotBar::paintEvent(QPaintEvent *)
{
    // Without a colour, the knob keeps KnobDrawing's default colour and transparency; only the
    // outline always follows the theme.
    KnobDrawing knob;
    if (m_color) {
        knob.color = catalogColorValue(*m_color);
        knob.transparent = m_color->isTrans;
    }
    knob.outline = Theme::current().colors.outline();
    const qreal ratio = devicePixelRatioF();
    // The cached knob is drawn again only when its description (colour, transparency, outline) or
    // the screen's pixel ratio changes; otherwise each dot reuses the same pixmap.
    if (m_knob.isNull() || !(knob == m_knobDrawn) || m_knob.devicePixelRatio() != ratio) {
        // The pixmap holds ratio-scaled pixels and is tagged with the ratio, so it draws at
        // kDotSize logical pixels without blurring.
        m_knob = QPixmap(QSize(kDotSize, kDotSize) * ratio);
        m_knob.setDevicePixelRatio(ratio);
        m_knob.fill(Qt::transparent);
        QPainter knobPainter(&m_knob);
        knobPainter.setRenderHint(QPainter::Antialiasing);
        knob.paint(knobPainter, QSizeF(kDotSize, kDotSize));
        m_knobDrawn = knob;
    }
    QPainter painter(this);
    const int count = dotCount();
    // Centres the dots vertically in the bar's height.
    const double top = (height() - kDotSize) / 2.0;
    for (int i = 0; i < count; ++i)
        painter.drawPixmap(QPointF(i * (kDotSize + kDotGap), top), m_knob);
}

// --- list cards ---

ListCard::ListCard(QWidget *parent)
    : Card(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    layout->setSpacing(0);
    m_title = createLabel(TextRole::titleMedium, ColorRole::onSurface);
    layout->addWidget(m_title);
    layout->addSpacing(8);
    m_empty = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant);
    layout->addWidget(m_empty);
    m_rowLayout = new QVBoxLayout;
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(8);
    layout->addLayout(m_rowLayout);
    // The stretch keeps the title and rows at the top when the card is given more height than it
    // needs.
    layout->addStretch(1);
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) { m_empty->setText(l.nothingYet()); });
}

void ListCard::setTitle(const QString &title)
{
    m_title->setText(title);
}

void ListCard::setRows(const QList<QWidget *> &rows, bool answered)
{
    // The old rows are deleted, which also takes them out of the layout; pointers to them from
    // rows() are dangling after this. The new rows are reparented to the card by addWidget.
    qDeleteAll(m_rows);
    m_rows = rows;
    for (QWidget *row : rows)
        m_rowLayout->addWidget(row);
    // Before the first answer, answered is false, so an empty card shows only its title rather
    // than claiming there is nothing.
    m_empty->setVisible(answered && rows.isEmpty());
}

namespace {

// One row: the leading view, the middle one taking the width, the trailing one, 8 apart.
QWidget *cardRow(QWidget *leading, QWidget *middle, QWidget *trailing)
{
    // The row has no parent here; it gets one when setRows adds it to the card's layout.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(leading, 0, Qt::AlignVCenter);
    layout->addWidget(middle, 1);
    layout->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

TopColorsCard::TopColorsCard(Providers &providers, QWidget *parent)
    : ListCard(parent)
    , m_providers(providers)
{
    // Either change rebuilds everything: the totals give the rows, and the colour table gives
    // their names and colours.
    m_providers.colorTotalsProvider().watch(this, [this] { rebuild(); });
    m_providers.colorsByIdProvider().watch(this, [this] { rebuild(); });
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        setTitle(l.topColors());
        rebuild();
    });
}

void TopColorsCard::rebuild()
{
    // With no scope there is no language to format numbers in, so the current rows are left as
    // they are.
    if (!scopeOf(this))
        return;
    const QList<archive::ColorTotal> *totals = m_providers.colorTotalsProvider().value();
    const QList<archive::ColorTotal> listed = totals ? topColors(*totals) : QList<archive::ColorTotal>();
    const QHash<int, catalog::CatalogColor> *colors = m_providers.colorsByIdProvider().value();
    // Bars scale against the first listed colour's pieces, so that colour fills every slot; with
    // 400 and 100 pieces on 20 slots the bars get 20 and 5 dots. 1 is only a guard for an empty
    // list.
    const qint64 maxPieces = listed.isEmpty() ? 1 : listed.first().pieces;
    // The counts' column is as wide as the widest count (64 at least), the same in every row, so
    // that large counts show whole and stay aligned.
    QStringList counts;
    for (const archive::ColorTotal &total : listed)
        counts.append(formatNumber(this, total.pieces));
    const QFontMetrics countMetrics(Theme::current().text.font(TextRole::bodyMedium));
    // The 2-pixel margin covers rounding in the measured text width.
    int countWidth = 64;
    for (const QString &text : std::as_const(counts))
        countWidth = std::max(countWidth, countMetrics.horizontalAdvance(text) + 2);
    QList<QWidget *> rows;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const archive::ColorTotal &total = listed.at(i);
        std::optional<catalog::CatalogColor> color;
        // An unknown colour id leaves color empty: the dot and bar draw without a catalogue
        // colour, and colorName falls back to the id.
        if (colors && colors->contains(total.colorId))
            color = colors->value(total.colorId);
        auto *name = createElidedLabel(TextRole::bodyMedium, ColorRole::onSurface);
        name->setFullText(colorName(total.colorId, colors));
        // A fixed name width makes every bar start at the same x; longer names are elided.
        name->setFixedWidth(130);
        name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        auto *bar = new DotBar;
        bar->setShare(total.pieces, maxPieces, color);
        auto *middle = new QWidget;
        auto *middleLayout = new QHBoxLayout(middle);
        middleLayout->setContentsMargins(0, 0, 0, 0);
        middleLayout->setSpacing(0);
        middleLayout->addWidget(name);
        middleLayout->addWidget(bar, 1);
        auto *count = createLabel(TextRole::bodyMedium, ColorRole::onSurface);
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        count->setText(counts.at(i));
        count->setMinimumWidth(countWidth);
        count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        rows << cardRow(new ColorDot(color, 18), middle, count);
    }
    // Only the totals count as the answer; rows built while the colour table is still missing use
    // the fallback names.
    setRows(rows, totals != nullptr);
}

TopLocationsCard::TopLocationsCard(Providers &providers, QWidget *parent)
    : ListCard(parent)
    , m_providers(providers)
{
    m_providers.locationTotalsProvider().watch(this, [this] { rebuild(); });
    m_providers.locationTreeProvider().watch(this, [this] { rebuild(); });
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        setTitle(l.topLocations());
        rebuild();
    });
}

void TopLocationsCard::rebuild()
{
    const l10n::LocalizationScope *scope = scopeOf(this);
    if (!scope)
        return;
    const auto *totals = m_providers.locationTotalsProvider().value();
    const archive::LocationTree *tree = m_providers.locationTreeProvider().value();
    QList<QWidget *> rows;
    // Both values are needed: the totals rank the places, and the tree gives each place's path.
    if (totals && tree) {
        for (const RankedLocation &place : fullestLocations(*totals)) {
            auto *path = new LocationPath(tree->pathOf(place.id), TextRole::bodyMedium);
            setTextColor(path, ColorRole::onSurface);
            auto *count = new QLabel(
                piecesAndLotsText(scope->localizations(), scope->locale().languageCode, place.total));
            // Plain text keeps the translated count from being read as rich text.
            count->setTextFormat(Qt::PlainText);
            setTextStyle(count, TextRole::bodySmall, ColorRole::onSurfaceVariant);
            rows << cardRow(createSymbol(QStringLiteral("location_on"), ColorRole::outline, 18), path, count);
        }
    }
    // The card stays silent until both providers have answered.
    setRows(rows, totals && tree);
}

} // namespace kelvara::ui::overview

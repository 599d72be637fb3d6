/*
 * Shows one catalogue set and checks whether the stored lots can build it. The constructor watches
 * the set's description, its inventory, the lots, the location tree and the colours; any change
 * calls scheduleRebuild, which queues a single rebuild. rebuild picks failure, unknown set,
 * loading or content for the PageStates body, and showContent fills the header, runs the build
 * check and reuses or trims the line tiles. addTiles then adds tiles in batches as the scroll bar
 * moves, and BuildLineTile, LotChip and RatioBar draw a line, a lot's place and the covered share.
 */
#include "ui/sets/set_detail_page.h"

#include <algorithm>

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "providers.h"
#include "ui/icons.h"
#include "ui/routes.h"
#include "ui/sets/part_out_dialog.h"
#include "ui/sets/set_rules.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/clamped_label.h"
#include "ui/shared/color_dot.h"
#include "ui/shared/elided_label.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/flow_layout.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/location_path.h"
#include "ui/shared/message_area.h"
#include "ui/shared/part_image.h"
#include "ui/shared/segmented_switch.h"
#include "ui/shared/top_bar.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::sets {

namespace {

// Width cap handed to setScrollingBody for the page's column.
constexpr int maxBodyWidth = 900;
// Shared by the column's margins and the check card's margins.
constexpr int padding = 16;
constexpr int headerPicture = 120;
// Also the tile's minimum leading width, so every line's text starts at the same x.
constexpr int linePicture = 52;
// Left margin of each divider row, so dividers start near the tile text rather than under the
// picture.
constexpr int dividerIndent = 80;
// Line tiles are made as the list scrolls, this many at a time.
constexpr int tileBatch = 30;
// The build check's own greens: the complete set's sign and a covered line's check.
const QColor completeGreen(0x4C, 0xAF, 0x50);
const QColor coveredGreen(0x43, 0xA0, 0x47);

// Two groups side by side, pushed apart, while both fit in one row; else one above the other.
class ApartRow : public QWidget
{
public:
    // Starts in one row; the stretch between the two groups pushes the end group to the right
    // edge.
    ApartRow(QWidget *start, QWidget *end)
        : m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
        , m_start(start)
        , m_end(end)
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(12);
        m_layout->addWidget(start, 0, Qt::AlignLeft | Qt::AlignVCenter);
        m_layout->addStretch(1);
        m_layout->addWidget(end, 0, Qt::AlignVCenter);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The 12 matches the layout spacing. Example: hints of 300 and 250 in a 560-wide row give
        // 562 > 560, so the groups stack.
        const bool oneRow = m_start->sizeHint().width() + 12 + m_end->sizeHint().width() <= width();
        const auto direction = oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // The direction is set only when it changes, so a resize that keeps the arrangement does
        // not relayout.
        if (m_layout->direction() != direction) {
            m_layout->setDirection(direction);
            // Stacked, the end group sits flush left under the start group instead of being
            // centred vertically.
            m_layout->setAlignment(m_end, oneRow ? Qt::AlignVCenter : Qt::AlignLeft);
        }
        QWidget::resizeEvent(event);
    }

private:
    QBoxLayout *m_layout;
    QWidget *m_start;
    QWidget *m_end;
};

} // namespace

// --- RatioBar ---

RatioBar::RatioBar(QWidget *parent)
    : QWidget(parent)
{
    // Fixed height, any width: the bar stretches across the card.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Colours are read at paint time, so a theme change only needs a repaint.
    onThemeChanged(this, [this](const Theme &) { update(); });
}

void RatioBar::setRatio(double ratio)
{
    // Clamped to 0..1, and an unchanged value skips the repaint.
    ratio = std::clamp(ratio, 0.0, 1.0);
    if (ratio == m_ratio)
        return;
    m_ratio = ratio;
    update();
}

QSize RatioBar::sizeHint() const
{
    return {160, 8};
}

QSize RatioBar::minimumSizeHint() const
{
    return {8, 8};
}

void RatioBar::paintEvent(QPaintEvent *)
{
    const ColorScheme &colors = Theme::current().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 8-high track is centred vertically. Example: a widget 20 high puts the track's top at 6.
    const QRectF track(0, (height() - 8) / 2.0, width(), 8);
    QPainterPath shape;
    shape.addRoundedRect(track, 4, 4);
    painter.fillPath(shape, colors.surfaceContainerHighest());
    if (m_ratio > 0) {
        // Clipping to the track keeps a short fill inside the round left end. Example: 160 wide at
        // ratio 0.02 gives a 3.2-wide rect whose radius of 4 would otherwise spill.
        painter.setClipPath(shape);
        QPainterPath fill;
        fill.addRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * m_ratio, track.height())), 4, 4);
        painter.fillPath(fill, colors.primary());
    }
}

// --- LotChip ---

LotChip::LotChip(const LotChipLabel &label, QWidget *parent)
    : QPushButton(buttonText(label.text()), parent)
    , m_label(label)
    , m_fullText(label.text())
    , m_shown(m_fullText)
{
    setIcon(ui::icon(QStringLiteral("location_on")));
    setIconSize(QSize(16, 16));
    styleChip(this);
    // May be narrower than its text.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int LotChip::chrome() const
{
    // The button's own room around its text stays the same, whatever is shown now.
    return QPushButton::sizeHint().width() - QFontMetrics(font()).horizontalAdvance(m_shown);
}

QSize LotChip::sizeHint() const
{
    // As wide as the whole text.
    return {chrome() + QFontMetrics(font()).horizontalAdvance(m_fullText), QPushButton::sizeHint().height()};
}

QSize LotChip::minimumSizeHint() const
{
    // Never so narrow that the quantity would go: an ellipsis and the details at least.
    const QFontMetrics metrics(font());
    // The least width is chrome plus an ellipsis and the details, raised to 96. Example: chrome 40
    // and details 30 give 70, raised to 96.
    const int least = chrome() + metrics.horizontalAdvance(QStringLiteral("…") + m_label.details);
    const QSize whole = sizeHint();
    // Capped at the full width, so a short text never asks for more than it needs.
    return {std::min(whole.width(), std::max(least, 96)), whole.height()};
}

void LotChip::resizeEvent(QResizeEvent *event)
{
    // The base class resizes first, so width() is the new width when room is counted.
    QPushButton::resizeEvent(event);
    // The room is counted in whole pixels, the text's own width is not: fitted, a text of 117.4
    // pixels would lose its end in a chip made 117 wide for it.
    const int room = width() - chrome();
    const QFontMetricsF metrics(font());
    // The full text stays only when the whole-pixel room covers its width. Otherwise fitPlaceLine
    // shortens the place path with fractional metrics, and a negative room is passed as 0.
    const QString shown = room >= QFontMetrics(font()).horizontalAdvance(m_fullText)
        ? m_fullText
        : fitPlaceLine(m_label.place, m_label.placed, m_label.details, metrics, std::max(room, 0));
    // Resetting an identical text is skipped, which avoids needless relayouts from this event.
    if (shown == m_shown)
        return;
    m_shown = shown;
    setText(buttonText(shown));
    // The tooltip carries the full text only while the chip shows a shortened one.
    setToolTip(shown == m_fullText ? QString() : plainToolTip(m_fullText));
}

// --- BuildLineTile ---

BuildLineTile::BuildLineTile(QWidget *parent)
    : ListTile(parent)
    , m_picture(new PartImage(QString(), linePicture))
    , m_name(new ClampedLabel(2))
{
    // Picture leading, the two-line name as title, then a subtitle of colour row and lot chips,
    // and a trailing column of count, missing and check.
    setTextStyle(m_name, TextRole::bodyLarge, ColorRole::onSurface);
    setLeading(m_picture);
    setMinLeadingWidth(linePicture);
    setTitleWidget(m_name);

    auto *subtitle = new QWidget;
    auto *column = new QVBoxLayout(subtitle);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *colorRow = new QHBoxLayout;
    colorRow->setSpacing(6);
    // No colour until setLine supplies one.
    m_dot = new ColorDot(std::nullopt, 14, subtitle);
    colorRow->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_colorLine = createElidedLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, subtitle);
    colorRow->addWidget(m_colorLine, 1);
    column->addLayout(colorRow);
    m_chipBox = new QWidget(subtitle);
    m_chipFlow = new FlowLayout(m_chipBox, 6, 4);
    m_chipFlow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_chipBox);
    setSubtitleWidget(subtitle);

    auto *end = new QWidget;
    auto *endColumn = new QVBoxLayout(end);
    endColumn->setContentsMargins(0, 0, 0, 0);
    endColumn->setSpacing(2);
    m_count = createLabel(TextRole::titleMedium, ColorRole::onSurface, end);
    // Counts stay on one line and right-aligned in the trailing column.
    m_count->setWordWrap(false);
    m_count->setAlignment(Qt::AlignRight);
    endColumn->addWidget(m_count, 0, Qt::AlignRight);
    m_missing = createLabel(TextRole::labelSmall, ColorRole::error, end);
    m_missing->setWordWrap(false);
    endColumn->addWidget(m_missing, 0, Qt::AlignRight);
    m_check = new QLabel(end);
    endColumn->addWidget(m_check, 0, Qt::AlignRight);
    setTrailing(end);
    // The check pixmap is redrawn on each theme change at the widget's device pixel ratio.
    onThemeChanged(m_check, [this](const Theme &) {
        m_check->setPixmap(symbolPixmap(QStringLiteral("check"), coveredGreen, 16, devicePixelRatioF()));
    });
}

QString BuildLineTile::title() const
{
    return m_name->text();
}

QString BuildLineTile::colorLine() const
{
    return m_colorLine->fullText();
}

void BuildLineTile::setLine(const l10n::AppLocalizations &l, const QString &language, const catalog::BuildLine &line,
                            const std::optional<catalog::CatalogColor> &color, const archive::LocationTree &tree)
{
    const catalog::SetPart &part = line.part;
    m_picture->setUrl(part.imageUrl());
    // Falls back to the part number when the catalogue has no part record.
    m_name->setText(part.part ? part.part->name : part.partNum);
    m_dot->setColor(color);
    // An unknown colour shows its id, e.g. "#15 · 3001".
    const QString colorName = color ? color->name : QStringLiteral("#") + QString::number(part.colorId);
    m_colorLine->setFullText(colorName + QStringLiteral(" · ") + part.partNum);

    // The chips only when the lots or their places changed: most changes touch other lines.
    QList<LotChipLabel> labels;
    for (const archive::Lot &lot : line.lots)
        labels.append(lotChipLabel(l, language, tree, lot));
    QList<LotChipLabel> shown;
    for (const LotChip *chip : m_chips)
        shown.append(chip->label());
    // Lots are compared as well as labels: two lines can share labels yet differ in location ids,
    // and the chips' click targets would then be stale. labels has one entry per lot, so labels[i]
    // matches line.lots[i].
    if (labels != shown || line.lots != m_chipLots) {
        qDeleteAll(m_chips);
        m_chips.clear();
        for (qsizetype i = 0; i < line.lots.size(); ++i) {
            const archive::Lot &lot = line.lots[i];
            auto *chip = new LotChip(labels[i], m_chipBox);
            // A lot without a place gets a disabled chip with no click handler.
            chip->setEnabled(lot.locationId.has_value());
            if (lot.locationId)
                connect(chip, &QPushButton::clicked, this, [this, id = *lot.locationId] { Q_EMIT placeOpened(id); });
            m_chipFlow->addWidget(chip);
            m_chips.append(chip);
        }
        m_chipLots = line.lots;
    }
    // The chip row takes no room on a line with no lots.
    m_chipBox->setVisible(!line.lots.isEmpty());

    const bool missing = line.missing() > 0;
    // Example: have 3 and needed 5 show "3 / 5" in the error colour, and the missing label says 2.
    m_count->setText(formatNumber(language, line.have) + QStringLiteral(" / ") + formatNumber(language, line.needed));
    setTextColor(m_count, missing ? ColorRole::error : ColorRole::onSurface);
    m_missing->setText(l.buildMissingCount(line.missing(), formatNumber(language, line.missing())));
    m_missing->setVisible(missing);
    // The check mark and the missing count are never shown together.
    m_check->setVisible(!missing);
}

// --- SetDetailPage ---

SetDetailPage::SetDetailPage(Providers &providers, const QString &setNum, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
    , m_setNum(setNum)
{
    // The top bar stays above the body's states, and the body takes all remaining height.
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_topBar = new TopBar(this);
    m_topBar->setTitle(setNum);
    page->addWidget(m_topBar);

    // Empty: no set has that number.
    m_body = new PageStates(QStringLiteral("search_off"), this);

    // The column holds, in order, the header, the check card, the filter and actions, the
    // no-inventory state and the line list.
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(padding, padding, padding, 32);
    layout->setSpacing(16);
    layout->addWidget(buildHeader());
    layout->addWidget(buildCheckCard());
    layout->addWidget(buildActions());
    m_noInventory = new EmptyState(QStringLiteral("help"), QString(), QString(), nullptr, column);
    layout->addWidget(m_noInventory);
    m_lineList = new QWidget(column);
    m_lineLayout = new QVBoxLayout(m_lineList);
    m_lineLayout->setContentsMargins(0, 0, 0, 0);
    m_lineLayout->setSpacing(0);
    layout->addWidget(m_lineList);
    // The stretch keeps short content at the top of the scroll area.
    layout->addStretch(1);
    m_content = new QWidget(m_body);
    m_scroll = setScrollingBody(m_content, column, maxBodyWidth);
    m_body->addWidget(m_content);
    page->addWidget(m_body, 1);

    // Scrolling moves the value and new tiles or a resized viewport change the range; either can
    // leave less than a screen of tiles below the view.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { addTiles(); });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { addTiles(); });

    // Every watched provider only schedules, so a burst of changes ends in one rebuild.
    m_providers.setInfoProvider(m_setNum).watch(this, [this] { scheduleRebuild(); });
    m_providers.lotsProvider().watch(this, [this] { scheduleRebuild(); });
    m_providers.locationTreeProvider().watch(this, [this] { scheduleRebuild(); });
    m_providers.colorsByIdProvider().watch(this, [this] { scheduleRebuild(); });
    // Watches the inventory for the current minifigure choice; setWithMinifigs moves this watch.
    followInventory();
    // Labels built once are retitled here, and tiles get their texts through a rebuild.
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_body->emptyState()->setTitle(l.noResults());
        m_copiesTitle->setText(l.setCopies());
        m_minifigs->setText(l.setIncludeMinifigs());
        m_checkTitle->setText(l.canIBuild());
        m_note->setText(l.buildMatchNote());
        m_filter->setSegments({l.buildFilterMissing(), l.buildFilterAll()});
        m_wantedButton->setText(l.wantedAddMissing());
        m_partOutButton->setText(l.partOut());
        m_noInventory->setTitle(l.setNoInventory());
        // Every tile carries texts of the language.
        scheduleRebuild();
    });
    // The first rebuild runs at once. Outside a localization scope it returns early and a later
    // rebuild fills the page.
    rebuild();
}

QWidget *SetDetailPage::buildHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    m_picture = new PartImage(QString(), headerPicture, std::nullopt, header);
    row->addWidget(m_picture, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_name = createLabel(TextRole::titleLarge, ColorRole::onSurface, header);
    texts->addWidget(m_name);
    m_details = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, header);
    texts->addWidget(m_details);
    texts->addSpacing(4);

    auto *controls = new QWidget(header);
    auto *flow = new FlowLayout(controls, 16, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    auto *stepper = new QWidget(controls);
    auto *stepRow = new QHBoxLayout(stepper);
    stepRow->setContentsMargins(0, 0, 0, 0);
    stepRow->setSpacing(4);
    m_copiesTitle = createLabel(TextRole::labelLarge, ColorRole::onSurfaceVariant, stepper);
    m_copiesTitle->setWordWrap(false);
    stepRow->addWidget(m_copiesTitle);
    stepRow->addSpacing(4);
    m_minus = new QToolButton(stepper);
    m_minus->setIcon(icon(QStringLiteral("remove")));
    m_minus->setIconSize(QSize(20, 20));
    stepRow->addWidget(m_minus);
    m_copiesLabel = createLabel(TextRole::titleMedium, ColorRole::onSurface, stepper);
    m_copiesLabel->setWordWrap(false);
    m_copiesLabel->setAlignment(Qt::AlignCenter);
    m_copiesLabel->setMinimumWidth(28);
    stepRow->addWidget(m_copiesLabel);
    m_plus = new QToolButton(stepper);
    m_plus->setIcon(icon(QStringLiteral("add")));
    m_plus->setIconSize(QSize(20, 20));
    stepRow->addWidget(m_plus);
    flow->addWidget(stepper);
    m_minifigs = new QPushButton(controls);
    m_minifigs->setCheckable(true);
    // The chip starts from m_withMinifigs, true by default.
    m_minifigs->setChecked(m_withMinifigs);
    styleChip(m_minifigs);
    flow->addWidget(m_minifigs);
    texts->addWidget(controls);
    texts->addStretch(1);
    row->addLayout(texts, 1);

    // Both go through setCopies, which clamps, and showContent also disables each button at its
    // limit.
    connect(m_minus, &QToolButton::clicked, this, [this] { setCopies(m_copies - 1); });
    connect(m_plus, &QToolButton::clicked, this, [this] { setCopies(m_copies + 1); });
    // setWithMinifigs calls setChecked with the same value, which emits no second toggled.
    connect(m_minifigs, &QPushButton::toggled, this, [this](bool checked) { setWithMinifigs(checked); });
    return header;
}

QWidget *SetDetailPage::buildCheckCard()
{
    auto *card = new Card;
    // Kept so showContent can hide the card when the inventory is empty.
    m_card = card;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    m_checkIcon = new QLabel(card);
    head->addWidget(m_checkIcon, 0, Qt::AlignVCenter);
    m_checkTitle = createLabel(TextRole::titleMedium, ColorRole::onSurface, card);
    head->addWidget(m_checkTitle, 1);
    column->addLayout(head);
    m_bar = new RatioBar(card);
    column->addWidget(m_bar);
    m_progress = createLabel(TextRole::bodyLarge, ColorRole::onSurface, card);
    column->addWidget(m_progress);
    m_note = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, card);
    column->addWidget(m_note);
    // The icon's colours come from the theme, so it is redrawn on each change.
    onThemeChanged(m_checkIcon, [this](const Theme &) { paintCheckIcon(); });
    return card;
}

void SetDetailPage::paintCheckIcon()
{
    const qreal ratio = devicePixelRatioF();
    m_checkIcon->setPixmap(
        m_check.complete()
            ? symbolPixmap(QStringLiteral("check_circle"), completeGreen, 24, ratio, IconForm::filled)
            : symbolPixmap(QStringLiteral("construction"), Theme::current().colors.primary(), 24, ratio));
}

QWidget *SetDetailPage::buildActions()
{
    m_filter = new SegmentedSwitch;
    auto *buttons = new QWidget;
    auto *flow = new FlowLayout(buttons, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    m_wantedButton = new QPushButton(buttons);
    m_wantedButton->setIcon(icon(QStringLiteral("playlist_add")));
    styleButton(m_wantedButton, ButtonKind::outlined);
    flow->addWidget(m_wantedButton);
    m_partOutButton = new QPushButton(buttons);
    m_partOutButton->setIcon(icon(QStringLiteral("call_split")));
    styleButton(m_partOutButton, ButtonKind::filled);
    flow->addWidget(m_partOutButton);
    // The filter sits on the left and the buttons on the right while both fit; otherwise the
    // buttons go below.
    m_actions = new ApartRow(m_filter, buttons);

    connect(m_filter, &SegmentedSwitch::chosen, this, [this](int index) {
        // Segment 0 is "missing". Until the user picks one, m_missingOnly stays empty and the set
        // rules decide.
        m_missingOnly = index == 0;
        // Rebuilds at once rather than queueing, since no provider change follows a click.
        rebuild();
    });
    connect(m_wantedButton, &QPushButton::clicked, this, &SetDetailPage::addMissingToWanted);
    connect(m_partOutButton, &QPushButton::clicked, this, &SetDetailPage::partOut);
    return m_actions;
}

QWidget *SetDetailPage::currentBody() const
{
    return m_body->currentWidget();
}

QWidget *SetDetailPage::contentView() const
{
    return m_content;
}

bool SetDetailPage::showsMissingOnly() const
{
    return sets::showsMissingOnly(m_missingOnly, m_check);
}

void SetDetailPage::setCopies(int copies)
{
    // Clamped to the allowed range; an unchanged count skips the rebuild.
    copies = std::clamp(copies, minCopies, maxCopies);
    if (copies == m_copies)
        return;
    m_copies = copies;
    rebuild();
}

void SetDetailPage::setWithMinifigs(bool with)
{
    if (with == m_withMinifigs)
        return;
    m_withMinifigs = with;
    // Keeps the chip in step when this is called directly rather than from the chip.
    m_minifigs->setChecked(with);
    // The inventory provider is keyed by the minifigure flag, so the watch moves before the
    // rebuild reads it.
    followInventory();
    rebuild();
}

void SetDetailPage::followInventory()
{
    // The old inventory's changes must stop scheduling rebuilds. On the first call the connection
    // is empty and nothing is disconnected.
    disconnect(m_partsWatch);
    m_partsWatch =
        m_providers.setPartsProvider(m_setNum, m_withMinifigs).watch(this, [this] { scheduleRebuild(); });
}

void SetDetailPage::scheduleRebuild()
{
    // The lots, the tree and the inventory of one change follow each other: one rebuild for all.
    if (m_rebuildScheduled)
        return;
    // Cleared again at the start of rebuild, so changes after that point queue a new one.
    m_rebuildScheduled = true;
    // Queued, so it runs after the provider notifications now under way.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void SetDetailPage::rebuild()
{
    // Cleared first, so a change during this rebuild can queue another.
    m_rebuildScheduled = false;
    // Out of a window there are no texts yet; joining one rebuilds.
    if (!l10n::LocalizationScope::find(this))
        return;
    Provider<std::optional<catalog::SetInfo>> &info = m_providers.setInfoProvider(m_setNum);
    Provider<QList<catalog::SetPart>> &parts = m_providers.setPartsProvider(m_setNum, m_withMinifigs);
    // Each value() is null until its provider has a value.
    const QList<archive::Lot> *lots = m_providers.lotsProvider().value();
    const archive::LocationTree *tree = m_providers.locationTreeProvider().value();
    const std::optional<catalog::SetInfo> *known = info.value();
    // The title shows the set's name once known, else the set number.
    m_topBar->setTitle(known && *known ? (*known)->set.name : m_setNum);
    // A failure of either description or inventory wins over the unknown, loading and content
    // states.
    if (info.hasError() || parts.hasError()) {
        // A catalogue busy beyond its wait, say: said, with a way to ask again.
        m_body->showQueryFailure(info.hasError() ? static_cast<ProviderBase &>(info) : parts,
                            l10n::AppLocalizations::of(this).setRetry(), [this] { retryLoading(); });
    } else if (info.isReady() && known && !*known) {
        // No set has that number: nothing more will come.
        m_body->showEmpty();
    } else if (!known || !*known || !parts.value() || !lots || !tree) {
        m_body->showLoading();
    } else {
        showContent(**known, *parts.value(), *lots, *tree);
        m_body->setCurrentWidget(m_content);
    }
    // Sent after every outcome reached here, but not after the early return.
    Q_EMIT rebuilt();
}

void SetDetailPage::retryLoading()
{
    // Only a failed cell works its value out again.
    m_providers.setInfoProvider(m_setNum).retry();
    // The inventory retried is the one for the current minifigure choice.
    m_providers.setPartsProvider(m_setNum, m_withMinifigs).retry();
}

void SetDetailPage::showContent(const catalog::SetInfo &info, const QList<catalog::SetPart> &parts,
                                const QList<archive::Lot> &lots, const archive::LocationTree &tree)
{
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    const QString language = languageOf(this);
    // Tree and colours are kept for fillTile, which addTiles calls later while scrolling.
    m_tree = tree;
    // Colours not yet loaded give an empty map, so tiles show colour ids.
    m_colors = m_providers.colorsByIdProvider().valueOr({});

    m_picture->setUrl(info.set.imgUrl);
    m_name->setText(info.set.name);
    m_details->setText(setDetails(l, language, info));
    m_copiesLabel->setText(QString::number(m_copies));
    // Enabled states follow the same limits setCopies clamps to.
    m_minus->setEnabled(m_copies > minCopies);
    m_plus->setEnabled(m_copies < maxCopies);
    m_minifigs->setChecked(m_withMinifigs);

    m_check = catalog::checkBuild(parts, lots, m_copies);
    // An empty inventory hides the card, actions and list, and shows the no-inventory state
    // instead.
    const bool empty = parts.isEmpty();
    m_card->setVisible(!empty);
    m_actions->setVisible(!empty);
    m_noInventory->setVisible(empty);
    m_lineList->setVisible(!empty);

    const bool complete = m_check.complete();
    const bool missingOnly = showsMissingOnly();
    m_bar->setRatio(m_check.ratio());
    m_progress->setText(buildProgressText(l, language, m_check));
    paintCheckIcon();
    // Nothing is missing once complete, so the "missing" segment is disabled.
    m_filter->setSegmentEnabled(0, !complete);
    m_filter->setSelected(missingOnly ? 0 : 1);
    m_wantedButton->setVisible(!complete);

    m_lines = sets::shownLines(m_check, missingOnly);
    // The tiles made so far show the new lines; the rest come as the list scrolls.
    const qsizetype keep = std::min(m_tiles.size(), m_lines.size());
    while (m_tiles.size() > keep) {
        delete m_tiles.takeLast();
        // Dividers pair one to one with tiles, so both lists shrink together.
        delete m_dividers.takeLast();
    }
    for (qsizetype i = 0; i < keep; ++i)
        fillTile(m_tiles[i], m_lines[i]);
    addTiles();
}

void SetDetailPage::fillTile(BuildLineTile *tile, const catalog::BuildLine &line)
{
    const auto color = m_colors.constFind(line.part.colorId);
    tile->setLine(l10n::AppLocalizations::of(this), languageOf(this), line,
                  color == m_colors.constEnd() ? std::nullopt : std::optional(*color), m_tree);
}

void SetDetailPage::addTiles()
{
    // Nothing is added once every line has a tile, while another body state shows or outside a
    // localization scope.
    if (m_tiles.size() >= m_lines.size() || m_body->currentWidget() != m_content
        || !l10n::LocalizationScope::find(this))
        return;
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    // Enough while more than a screen of tiles waits below the visible part.
    if (!m_tiles.isEmpty() && bar->maximum() - bar->value() > m_scroll->viewport()->height())
        return;
    // At most 30 per call; the range change these tiles cause calls this again if still short.
    const qsizetype end = std::min(m_lines.size(), m_tiles.size() + tileBatch);
    for (qsizetype i = m_tiles.size(); i < end; ++i) {
        auto *divider = new QWidget(m_lineList);
        auto *row = new QHBoxLayout(divider);
        row->setContentsMargins(dividerIndent, 0, 0, 0);
        row->addWidget(createDivider(Qt::Horizontal));
        // The first divider is hidden, so the list starts with a tile.
        divider->setVisible(i > 0);
        m_lineLayout->addWidget(divider);
        auto *tile = new BuildLineTile(m_lineList);
        connect(tile, &BuildLineTile::placeOpened, this,
                [this](const QString &placeId) { routes::openLocationView(this, m_providers, placeId); });
        m_lineLayout->addWidget(tile);
        m_tiles.append(tile);
        m_dividers.append(divider);
        fillTile(tile, m_lines[i]);
    }
}

void SetDetailPage::addMissingToWanted()
{
    // Check and note are copied at click time, so a rebuild before the dialog answers does not
    // change what is added.
    const catalog::BuildCheck check = m_check;
    const QString note = wantedNote(m_setNum, m_copies);
    const QList<archive::WantedImportRow> rows = missingWantedRows(check, note);
    // No missing rows means no dialog.
    if (rows.isEmpty())
        return;
    m_providers.wantedProvider().awaitValue(this).then(this, [this, check, note, rows](
                                                                 QFuture<QList<archive::WantedItem>> read) {
        QList<archive::WantedItem> wanted;
        try {
            // result() rethrows a failed read, shown in the message area.
            wanted = read.result();
        } catch (const std::exception &error) {
            MessageArea::of(this).showFailure(error);
            return;
        }
        const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
        Confirmation question;
        question.icon = QStringLiteral("playlist_add");
        question.title = l.wantedAddMissingTitle();
        question.message =
            l.wantedAddMissingMessage(check.missingPieces, formatNumber(this, check.missingPieces), rows.size(), note);
        // A warning is added when the wanted list already holds pieces of this set.
        if (wantsPiecesOf(wanted, m_setNum)) {
            auto *warning = createLabel(TextRole::bodyMedium, ColorRole::error);
            warning->setText(l.wantedAddMissingAgain());
            warning->setContentsMargins(0, 12, 0, 0);
            question.content = warning;
        }
        question.confirmLabel = l.add();
        confirm(this, question).then(this, [this, rows](bool yes) {
            if (yes)
                reportFailure(this, m_providers.archiveRepoProvider().current()->addWanted(rows),
                              WriteAction(WriteAction::addToWanted, m_providers));
        });
    });
}

void SetDetailPage::partOut()
{
    // Reads the providers directly; if the description or inventory is not loaded, the click does
    // nothing.
    const std::optional<catalog::SetInfo> *info = m_providers.setInfoProvider(m_setNum).value();
    const QList<catalog::SetPart> *parts = m_providers.setPartsProvider(m_setNum, m_withMinifigs).value();
    if (!info || !*info || !parts)
        return;
    // The live lots show the new stock: the result is not needed here.
    showPartOut(this, m_providers, **info, *parts, m_copies, m_tree);
}

} // namespace kelvara::ui::sets

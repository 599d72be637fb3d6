/*
 * Builds the overview page as a scrolled column of cards, each shown or hidden from its provider's
 * current value. The constructor asks for the stats first, sets up FailedReads and the failure
 * card over five archive providers, and builds the cards top to bottom. It then watches the
 * catalogue-status, stats and wanted providers and refreshes once straight away. refreshStats
 * emits contentReady once, queued, the first time both stats and a localization scope exist.
 * TopCards switches its box direction when its width crosses the side-by-side rule.
 */
#include "ui/overview/overview_page.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "providers.h"
#include "ui/actions/catalog_update.h"
#include "ui/overview/overview_cards.h"
#include "ui/overview/overview_rules.h"
#include "ui/overview/sync_card.h"
#include "ui/routes.h"
#include "ui/shared/brick_drawings.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/failed_reads.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/read_failure_card.h"
#include "ui/shared/wanted_list_card.h"

namespace kelvara::ui {

using overview::kGap;

namespace {

constexpr int kPadding = 16;
// Room below the last item, so that the home page's add button never covers it.
constexpr int kBottomRoom = 96;

// The two top cards: side by side in equal columns from 760 wide, else one above the other.
class TopCards : public QWidget
{
public:
    // The widget starts as a column, and the first resize chooses the direction. Equal stretches
    // give equal columns when the cards sit side by side.
    TopCards(QWidget *first, QWidget *second, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_layout(new QBoxLayout(QBoxLayout::TopToBottom, this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(kGap);
        m_layout->addWidget(first, 1, Qt::AlignTop);
        m_layout->addWidget(second, 1, Qt::AlignTop);
    }

    bool sideBySide() const { return m_layout->direction() == QBoxLayout::LeftToRight; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        const auto direction =
            overview::topCardsSideBySide(width()) ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // The direction is set only when it changes, so ordinary resizes do not force a relayout.
        if (m_layout->direction() != direction)
            m_layout->setDirection(direction);
        QWidget::resizeEvent(event);
    }

private:
    QBoxLayout *m_layout;
};

} // namespace

OverviewPage::OverviewPage(Providers &providers, std::function<void()> onOpenSettings, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
    , m_onOpenSettings(std::move(onOpenSettings))
{
    // The totals asked first: the archive's worker answers in the order it is asked, and the
    // first frame waits for them, not for the cards below, which fill in right after it.
    providers.statsProvider().value();
    setAutoFillBackground(true);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kBottomRoom);
    // Hidden items take no room and no gap.
    layout->setSpacing(kGap);
    // What the page could not read is said above all, with a way to read it again; the page reads
    // it again by itself too.
    const QList<ProviderBase *> archiveCells{&providers.statsProvider(), &providers.wantedProvider(),
                                             &providers.colorTotalsProvider(), &providers.locationTotalsProvider(),
                                             &providers.locationTreeProvider()};
    // The same five providers feed FailedReads, which reads them again, and the card, whose retry
    // button goes through m_reads.
    m_reads = new FailedReads(this, archiveCells);
    m_failure = new ReadFailureCard(archiveCells, [this] { m_reads->retry(); });
    // The order of addWidget calls is the order on the page, from top to bottom.
    layout->addWidget(m_failure);
    layout->addWidget(makeCatalogPrompt());
    layout->addWidget(makeTotals());
    m_statGrid = new overview::StatGrid;
    layout->addWidget(m_statGrid);
    layout->addWidget(makeUnplacedCard());
    m_wanted = new WantedListCard(providers);
    layout->addWidget(m_wanted);
    m_syncCard = new overview::SyncCard(providers, m_onOpenSettings);
    layout->addWidget(m_syncCard);
    m_topColors = new overview::TopColorsCard(providers);
    m_topLocations = new overview::TopLocationsCard(providers);
    m_topCards = new TopCards(m_topColors, m_topLocations);
    layout->addWidget(m_topCards);
    // The stretch keeps the cards at the top when the column is shorter than the viewport.
    layout->addStretch(1);

    // setScrollingBody wraps the column in a scroll area, capped at kMaxWidth.
    m_scroll = setScrollingBody(this, column, kMaxWidth);

    // The watches are set only after every widget exists, because the refresh methods use the
    // member pointers.
    providers.catalogStatusProvider().watch(this, [this] { refreshCatalogPrompt(); });
    providers.statsProvider().watch(this, [this] { refreshStats(); });
    providers.wantedProvider().watch(this, [this] { refreshWanted(); });
    // refreshStats runs again so the number and unplaced texts take the new language.
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_totalLabel->setText(l.statPieces());
        m_placement->setText(l.placementOpen());
        refreshStats();
    });
    // These calls pick up any values the providers already hold when the page is built.
    refreshCatalogPrompt();
    refreshStats();
    refreshWanted();
}

bool OverviewPage::topCardsSideBySide() const
{
    // The cast holds because the constructor always stores a TopCards in m_topCards.
    return static_cast<TopCards *>(m_topCards)->sideBySide();
}

QWidget *OverviewPage::makeCatalogPrompt()
{
    auto *card = new Card(ColorRole::tertiaryContainer);
    m_catalogPrompt = card;
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kPadding);
    row->addWidget(createSymbol(QStringLiteral("cloud_download"), ColorRole::onTertiaryContainer, 28), 0,
                   Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = createLabel(TextRole::titleMedium, ColorRole::onTertiaryContainer);
    auto *message = createLabel(TextRole::bodyMedium, ColorRole::onTertiaryContainer);
    texts->addWidget(title);
    texts->addWidget(message);
    texts->addSpacing(8);
    m_download = new QPushButton;
    m_download->setIcon(icon(QStringLiteral("download")));
    styleButton(m_download, ButtonKind::filled);
    texts->addWidget(m_download, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
    connect(m_download, &QPushButton::clicked, this, [this] { updateCatalog(this, m_providers); });
    // The handler is tied to the card, so it stops once the card is gone.
    onLanguageChanged(card, [title, message, this](const l10n::AppLocalizations &l) {
        title->setText(l.catalogMissingTitle());
        message->setText(l.catalogMissingMessage());
        m_download->setText(l.catalogDownload());
    });
    // The prompt stays hidden until refreshCatalogPrompt sees a catalogue with no parts.
    card->hide();
    return card;
}

QWidget *OverviewPage::makeTotals()
{
    auto *panel = new Panel(false);
    m_totals = panel;
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(20, 16, 20, 16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_totalLabel = new QLabel;
    m_totalLabel->setTextFormat(Qt::PlainText);
    setTextStyle(m_totalLabel, TextRole::titleSmall);
    m_totalValue = new QLabel;
    m_totalValue->setTextFormat(Qt::PlainText);
    setTextStyle(m_totalValue, TextRole::displaySmall);
    texts->addWidget(m_totalLabel);
    texts->addWidget(m_totalValue);
    row->addLayout(texts, 1);
    auto *mark = new BrickMark(64, Qt::transparent);
    row->addWidget(mark, 0, Qt::AlignVCenter);
    // All three colours come from the theme's onAccent: the label at 85% alpha, the value at full
    // strength, and the brick mark at 18% as a faint watermark.
    onThemeChanged(panel, [panel, mark, this](const Theme &theme) {
        panel->setBordered(theme.style.hardShadow.has_value());
        const QColor on = theme.style.onAccent;
        QColor label = on;
        label.setAlphaF(0.85f);
        QPalette labelPalette = m_totalLabel->palette();
        labelPalette.setColor(QPalette::WindowText, label);
        m_totalLabel->setPalette(labelPalette);
        QPalette valuePalette = m_totalValue->palette();
        valuePalette.setColor(QPalette::WindowText, on);
        m_totalValue->setPalette(valuePalette);
        QColor faint = on;
        faint.setAlphaF(0.18f);
        mark->setColor(faint);
    });
    // The panel stays hidden until refreshStats has stats.
    panel->hide();
    return panel;
}

QWidget *OverviewPage::makeUnplacedCard()
{
    m_unplaced = new Card;
    auto *layout = new QVBoxLayout(m_unplaced);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(createSymbol(QStringLiteral("help"), ColorRole::onSurfaceVariant, 24), 0, Qt::AlignTop);
    m_unplacedTitle = createLabel(TextRole::titleMedium, ColorRole::onSurface);
    head->addWidget(m_unplacedTitle, 1);
    layout->addLayout(head);
    m_placement = new QPushButton;
    m_placement->setIcon(icon(QStringLiteral("inbox")));
    styleButton(m_placement, ButtonKind::tonal);
    layout->addWidget(m_placement, 0, Qt::AlignLeft);
    connect(m_placement, &QPushButton::clicked, this, [this] { routes::openPlacement(this, m_providers); });
    m_unplaced->hide();
    return m_unplaced;
}

void OverviewPage::refreshCatalogPrompt()
{
    const catalog::CatalogStatus *status = m_providers.catalogStatusProvider().value();
    // A status that has not loaded yet (null) hides the prompt; the prompt shows only for a known
    // catalogue with zero parts.
    m_catalogPrompt->setVisible(status && status->parts == 0);
}

void OverviewPage::refreshStats()
{
    const archive::ArchiveStats *stats = m_providers.statsProvider().value();
    const l10n::LocalizationScope *scope = l10n::LocalizationScope::find(this);
    // Visibility is set before the scope check, so missing stats hide these parts even while there
    // is no scope.
    m_totals->setVisible(stats);
    m_statGrid->setVisible(stats);
    m_unplaced->setVisible(stats && stats->unassigned > 0);
    if (!stats || !scope)
        return;
    const QString language = scope->locale().languageCode;
    m_totalValue->setText(formatNumber(language, stats->pieces));
    m_statGrid->setStats(*stats);
    // With no unplaced pieces the card is hidden, so its old title is left as it is.
    if (stats->unassigned > 0)
        m_unplacedTitle->setText(overview::unplacedText(scope->localizations(), language, stats->unassigned));
    if (!m_contentShown) {
        m_contentShown = true;
        // The signal is queued, so it is emitted from the event loop after this call returns; if
        // the stats are already there during construction, a connection made right after the
        // constructor still receives it.
        QMetaObject::invokeMethod(this, &OverviewPage::contentReady, Qt::QueuedConnection);
    }
}

void OverviewPage::refreshWanted()
{
    const QList<archive::WantedItem> *wanted = m_providers.wantedProvider().value();
    // An empty or missing list hides the wanted card.
    m_wanted->setVisible(wanted && !wanted->isEmpty());
}

} // namespace kelvara::ui

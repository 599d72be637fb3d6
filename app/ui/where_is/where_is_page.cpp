/*
 * The where-is page: a search field with a camera button over a stacked result area that shows
 * loading or failure, the start state, the no-results state or a scrolling list of part cards.
 * Edits of the field, and changes of the rows, the tree or the language, all go through
 * scheduleResults, which queues one showResults; that regroups the rows and drops every card, and
 * addCards then makes cards in batches as the scroll bar nears its end. User edits and Enter are
 * also read for a label address: a found one sets m_afterLabel, clears the field through
 * setFieldText and opens the place, and the event filter then drops the blanks a scanner sends
 * after its code.
 */
#include "ui/where_is/where_is_page.h"

#include <memory>

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "future_failure.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "providers.h"
#include "ui/icons.h"
#include "ui/routes.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/failed_reads.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/message_area.h"
#include "ui/shared/navigator.h"
#include "ui/shared/page_states.h"
#include "ui/shared/top_bar.h"
#include "ui/theme/theme_widgets.h"
#include "ui/where_is/label_input.h"
#include "ui/where_is/part_card.h"

namespace kelvara::ui::where_is {

namespace {

constexpr int maxBodyWidth = 800;
// Cards are made as the list scrolls, this many at a time.
constexpr int cardBatch = 20;

} // namespace

// m_lastText starts as the query, so the first user edit is compared against it.
WhereIsPage::WhereIsPage(Providers &providers, const QString &query, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
    , m_focusField(query.isEmpty())
    , m_lastText(query)
{
    // Click focus lets the page itself hold the focus when opened with a query (see showEvent),
    // which keeps keys out of the field.
    setFocusPolicy(Qt::ClickFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_topBar = new TopBar(this);
    column->addWidget(m_topBar);

    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);

    auto *fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(16, 8, 16, 8);
    fieldRow->setSpacing(4);
    m_search = new QLineEdit(query, content);
    m_search->setClearButtonEnabled(false);
    QAction *searchIcon = m_search->addAction(icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    onThemeChanged(searchIcon, [searchIcon](const Theme &theme) {
        searchIcon->setIcon(icon(QStringLiteral("search"), theme.colors.onSurfaceVariant()));
    });
    fieldRow->addWidget(m_search, 1);
    m_camera = new QToolButton(content);
    m_camera->setIcon(icon(QStringLiteral("photo_camera")));
    m_camera->setIconSize(QSize(24, 24));
    m_camera->setAutoRaise(true);
    fieldRow->addWidget(m_camera);
    contentLayout->addLayout(fieldRow);

    m_results = new PageStates(QStringLiteral("search"), content);
    // The start state is the PageStates' own empty state, shown for blank text; the no-results
    // state is added as a further page.
    m_start = m_results->emptyState();
    m_noResults = new EmptyState(QStringLiteral("search_off"), QString(), QString(), nullptr, m_results);
    m_results->addWidget(m_noResults);

    auto *list = new QWidget;
    m_cardList = new QVBoxLayout(list);
    m_cardList->setContentsMargins(16, 8, 16, 16);
    m_cardList->setSpacing(12);
    // The stretch stays last: addCards inserts cards before it, so they pack at the top.
    m_cardList->addStretch(1);
    m_scroll = new QScrollArea(m_results);
    m_scroll->setWidget(list);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_results->addWidget(m_scroll);
    contentLayout->addWidget(m_results, 1);

    column->addWidget(new PageBody(content, maxBodyWidth, this), 1);

    // The filter sees the field's key presses before the field does, so blanks after a label can
    // be swallowed.
    m_search->installEventFilter(this);
    // textEdited comes only from the user, so only user edits are read as labels; textChanged also
    // comes from setText, so text put in by the program is searched too.
    connect(m_search, &QLineEdit::textEdited, this, &WhereIsPage::onEdited);
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        m_reads->retry();
        scheduleResults();
    });
    connect(m_search, &QLineEdit::returnPressed, this, &WhereIsPage::onSubmitted);
    connect(m_camera, &QToolButton::clicked, this, &WhereIsPage::searchFromPhoto);
    // Both scrolling and a new range, as after a resize or after new cards are laid out, can leave
    // less than a screen below the visible part.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { addCards(); });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { addCards(); });

    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_topBar->setTitle(l.whereIs());
        m_search->setPlaceholderText(l.whereIsHint());
        m_camera->setToolTip(l.photoFindPart());
        m_start->setTitle(l.whereIsEmptyTitle());
        m_start->setMessage(l.whereIsEmptyMessage());
        m_noResults->setTitle(l.noResults());
        // The cards carry texts of the language.
        scheduleResults();
    });
    m_providers.inventoryRowsProvider().watch(this, [this] { scheduleResults(); });
    m_providers.locationTreeProvider().watch(this, [this] { scheduleResults(); });
    m_reads = new FailedReads(this, {&m_providers.inventoryRowsProvider(), &m_providers.locationTreeProvider()});
    // Called directly once, so the result area has its state before the page is first shown.
    showResults();
}

QWidget *WhereIsPage::currentResults() const
{
    return m_results->currentWidget();
}

QWidget *WhereIsPage::resultsView() const
{
    return m_scroll;
}

QLabel *WhereIsPage::errorLabel() const
{
    return m_results->failureLabel();
}

QPushButton *WhereIsPage::retryButton() const
{
    return m_results->retryButton();
}

void WhereIsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show places the focus; later shows keep whatever holds it.
    if (m_firstShow) {
        m_firstShow = false;
        // With a query the results are what matters: the focus stays off the field (on the page).
        if (m_focusField)
            m_search->setFocus(Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
    }
}

void WhereIsPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The label's place covers the page: the keys that follow go there, and back here the field
    // takes the user's keys as they come.
    m_afterLabel = false;
}

bool WhereIsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Returning true swallows the key, so a scanner's Return after its code neither submits
        // nor searches; any other key ends the after-label state.
        if (m_afterLabel && isBlankAfterCode(key->key(), key->modifiers()))
            return true;
        m_afterLabel = false;
    }
    return QWidget::eventFilter(watched, event);
}

void WhereIsPage::onEdited(const QString &text)
{
    // std::exchange stores the new text for the next edit and passes the old one: "ab" to "abc" is
    // one typed character, while a paste inserts many at once.
    if (const std::optional<QString> id = labelOnEdit(std::exchange(m_lastText, text), text))
        openLabel(*id);
}

void WhereIsPage::setFieldText(const QString &text)
{
    // Text put in by the program is searched, never read as a label.
    m_lastText = text;
    // m_lastText is set first, so the user's next edit is compared with this text and not with
    // what was there before.
    m_search->setText(text);
}

void WhereIsPage::onSubmitted()
{
    if (const std::optional<QString> id = labelOnSubmit(m_search->text()))
        openLabel(*id);
}

void WhereIsPage::openLabel(const QString &placeId)
{
    // Set before the field is cleared, so the blanks the scanner sends next are swallowed by the
    // event filter.
    m_afterLabel = true;
    setFieldText(QString());
    openLabelLocation(this, m_providers, placeId);
}

void WhereIsPage::scheduleResults()
{
    // The rows and the tree of one change follow each other: one rebuild for both.
    if (m_resultsScheduled)
        return;
    m_resultsScheduled = true;
    // The flag stays set until the queued call runs, so any number of changes within one pass of
    // the event loop give a single rebuild.
    QMetaObject::invokeMethod(this, [this] { showResults(); }, Qt::QueuedConnection);
}

void WhereIsPage::showResults()
{
    m_resultsScheduled = false;
    Provider<QList<InventoryRow>> &rows = m_providers.inventoryRowsProvider();
    const archive::LocationTree *tree = m_providers.locationTreeProvider().value();
    // Every rebuild deletes all cards; addCards makes them again from the first group.
    qDeleteAll(m_cards);
    m_cards.clear();
    if (!rows.value() || !tree) {
        // Out of a window there are no texts yet; joining one shows the results again.
        if (rows.hasError() && l10n::LocalizationScope::find(this))
            m_results->showQueryFailure(rows, l10n::AppLocalizations::of(this).retryRead(),
                                        [this] { m_reads->retry(); });
        else
            m_results->showLoading();
        // Cleared so that groups() matches the empty card list while loading or failed.
        m_groups.clear();
        return;
    }
    m_groups = groupRows(*rows.value(), m_search->text());
    if (m_groups.isEmpty()) {
        // Blank text always gives no groups, so it shows the start state; other text with no match
        // shows no results.
        m_results->setCurrentWidget(m_search->text().trimmed().isEmpty() ? m_start : m_noResults);
        return;
    }
    // Back to the top before switching, so addCards fills from the first card.
    m_scroll->verticalScrollBar()->setValue(0);
    m_results->setCurrentWidget(m_scroll);
    addCards();
}

void WhereIsPage::addCards()
{
    if (m_cards.size() >= m_groups.size() || m_results->currentWidget() != m_scroll
        || !l10n::LocalizationScope::find(this))
        return;
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    // Enough while more than a screen of cards waits below the visible part.
    if (!m_cards.isEmpty() && bar->maximum() - bar->value() > m_scroll->viewport()->height())
        return;
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    const QString language = languageOf(this);
    // At most cardBatch per call: with 45 groups and 20 cards, end is 40; later batches come
    // through rangeChanged as the list grows.
    const qsizetype end = std::min(m_groups.size(), m_cards.size() + cardBatch);
    for (qsizetype i = m_cards.size(); i < end; ++i) {
        auto *card = new PartCard(l, language, m_groups[i]);
        connect(card, &PartCard::placeOpened, this,
                [this](const QString &placeId) { routes::openLocationView(this, m_providers, placeId); });
        // Before the stretch at the end.
        m_cardList->insertWidget(m_cardList->count() - 1, card);
        m_cards.append(card);
    }
}

void WhereIsPage::searchFromPhoto()
{
    // The recognized part number goes in through setFieldText, so it is searched and never read as
    // a label.
    routes::recognizePart(this, m_providers)
        .then(this, [this](const std::optional<catalog::PartSearchResult> &part) {
            if (part)
                setFieldText(part->part.partNum);
        });
}

void openLabelLocation(QWidget *context, Providers &providers, const QString &placeId)
{
    providers.locationTreeProvider().awaitValue(context).then(
        context, [context, &providers, placeId](const archive::LocationTree &tree) {
            // A place id not found in the tree shows a message instead of opening the inventory.
            if (tree[placeId])
                routes::openInventory(context, providers, placeId);
            else
                showMessage(context, l10n::AppLocalizations::of(context).labelLocationNotFound());
        });
}

QFuture<void> findPartFromPhoto(QWidget *context, Providers &providers)
{
    // The promise is shared because several paths must end it: no part, the pushed page ending, a
    // failure or a cancel.
    auto left = std::make_shared<QPromise<void>>();
    left->start();
    onFailure(routes::recognizePart(context, providers)
                  .then(context,
                        [context, &providers, left](const std::optional<catalog::PartSearchResult> &part) {
                            if (!part)
                                return left->finish();
                            // The future ends only when the pushed page's future does.
                            pushPage(context, new WhereIsPage(providers, part->part.partNum)).then([left] {
                                left->finish();
                            });
                        }),
              [left] { left->finish(); })
        .onCanceled([left] { left->finish(); });
    return left->future();
}

} // namespace kelvara::ui::where_is

/*
 * Shows the sets destination as one of two stacked views, picked from the catalogue status: the
 * search column, or the offer to download or update the catalogue. Each change of the field's text
 * starts a search numbered from m_generation. An answer or a failure is dropped unless its number
 * is still the newest, and otherwise sets m_answered, m_failed and m_results, from which
 * setsResults picks the panel under the field. The result list reuses its SetTile widgets and
 * their dividers across answers, adds more only for longer answers and hides the rest. Texts wait
 * for a localization scope and are set again at each language change.
 */
#include "ui/sets/sets_page.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "providers.h"
#include "ui/actions/catalog_update.h"
#include "ui/icons.h"
#include "ui/routes.h"
#include "ui/sets/set_rules.h"
#include "ui/shared/clamped_label.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/failure_text.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/part_image.h"
#include "ui/shared/wanted_list_card.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::sets {

namespace {

// pictureSize is both the tile picture's side and the tile's minimum leading width.
constexpr int setsBodyWidth = 900;
constexpr int setsPadding = 16;
constexpr int pictureSize = 64;
constexpr int setsDividerIndent = 96;

// One set of the results: its picture, its name in at most two lines and its description.
class SetTile : public ListTile
{
public:
    // The picture starts with an empty URL until fill gives it one. The name is clamped to two
    // lines, and activatable tiles emit activated when tapped.
    SetTile()
        : m_picture(new PartImage(QString(), pictureSize))
        , m_name(new ClampedLabel(2))
    {
        setTextStyle(m_name, TextRole::bodyLarge, ColorRole::onSurface);
        setLeading(m_picture);
        setTitleWidget(m_name);
        setMinLeadingWidth(pictureSize);
        setActivatable(true);
    }

    void fill(const l10n::AppLocalizations &l, const QString &language, const catalog::SetInfo &info)
    {
        // The tile keeps the number of the set it was last filled with, so a tap opens that set
        // even after the tile has been refilled.
        m_setNum = info.set.setNum;
        m_picture->setUrl(info.set.imgUrl);
        m_name->setText(info.set.name);
        setSubtitle(setDetails(l, language, info));
    }

    QString setNum() const { return m_setNum; }

private:
    PartImage *m_picture;
    ClampedLabel *m_name;
    QString m_setNum;
};

} // namespace

SetsPage::SetsPage(Providers &providers, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
{
    // The repository is looked up at every search, so a replaced catalogue is used by the next
    // one. setSetSearch swaps this whole function.
    m_search = [this](const QString &text) { return m_providers.catalogRepoProvider().current()->searchSets(text); };
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_views = new QStackedWidget(this);
    outer->addWidget(m_views);

    // The search view: the card and the field over the results.
    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(setsPadding, setsPadding, setsPadding, 0);
    columnLayout->setSpacing(12);
    m_wantedCard = new WantedListCard(providers);
    columnLayout->addWidget(m_wantedCard);
    m_field = new QLineEdit(column);
    QAction *searchIcon = m_field->addAction(icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    onThemeChanged(searchIcon, [searchIcon](const Theme &theme) {
        searchIcon->setIcon(icon(QStringLiteral("search"), theme.colors.onSurfaceVariant()));
    });
    columnLayout->addWidget(m_field);

    m_resultsStack = new QStackedWidget(column);
    // Titles and messages start empty and are filled by the language handler.
    m_start = new EmptyState(QStringLiteral("widgets"), QString(), QString(), nullptr, m_resultsStack);
    m_resultsStack->addWidget(m_start);
    m_noResults = new EmptyState(QStringLiteral("search_off"), QString(), QString(), nullptr, m_resultsStack);
    m_resultsStack->addWidget(m_noResults);
    m_loading = loadingBox(m_resultsStack);
    m_resultsStack->addWidget(m_loading);
    m_error = createLabel(TextRole::bodyLarge, ColorRole::error);
    m_error->setAlignment(Qt::AlignCenter);
    // The label sits inside a centring box, and showResults selects that box through
    // m_error->parentWidget().
    m_resultsStack->addWidget(centredBox(m_error, m_resultsStack));
    auto *list = new QWidget;
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 24);
    m_list->setSpacing(0);
    // The trailing stretch keeps tiles at the top. fillList inserts in front of it.
    m_list->addStretch(1);
    m_scroll = new QScrollArea(m_resultsStack);
    m_scroll->setWidget(list);
    // The list follows the viewport's width, so the horizontal bar is never needed.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_resultsStack->addWidget(m_scroll);
    columnLayout->addWidget(m_resultsStack, 1);
    m_searchView = new PageBody(column, setsBodyWidth);
    m_views->addWidget(m_searchView);

    // Without sets: the catalogue to download or update.
    m_catalogButton = new QPushButton;
    m_catalogButton->setIcon(icon(QStringLiteral("download")));
    styleButton(m_catalogButton, ButtonKind::filled);
    m_catalogState = new EmptyState(QStringLiteral("widgets"), QString(), QString(), m_catalogButton, m_views);
    m_views->addWidget(m_catalogState);

    connect(m_field, &QLineEdit::textChanged, this, &SetsPage::search);
    connect(m_catalogButton, &QPushButton::clicked, this, [this] { updateCatalog(this, m_providers); });
    m_providers.catalogStatusProvider().watch(this, [this] { refreshContent(); });
    // Both refreshContent and fillList skip their texts while no scope is found, so each language
    // change runs them again.
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_field->setPlaceholderText(l.setsSearchHint());
        m_start->setTitle(l.setsEmptyTitle());
        m_start->setMessage(l.setsEmptyMessage());
        m_noResults->setTitle(l.noResults());
        refreshContent();
        fillList();
    });
    refreshContent();
    showResults();
}

void SetsPage::setSetSearch(SetSearch search)
{
    m_search = std::move(search);
}

QWidget *SetsPage::currentView() const
{
    return m_views->currentWidget();
}

QWidget *SetsPage::currentResults() const
{
    return m_resultsStack->currentWidget();
}

QWidget *SetsPage::resultsView() const
{
    return m_scroll;
}

QList<ListTile *> SetsPage::tiles() const
{
    // m_tiles can hold more tiles than the current answer. Only the first m_results.size() are
    // shown.
    return m_tiles.mid(0, m_results.size());
}

void SetsPage::refreshContent()
{
    const SetsContent content = setsContent(m_providers.catalogStatusProvider().value());
    if (content == SetsContent::search) {
        m_views->setCurrentWidget(m_searchView);
        return;
    }
    // Without a scope yet, only the view switches. The texts arrive later from the language
    // handler.
    if (l10n::LocalizationScope::find(this)) {
        const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
        const bool update = content == SetsContent::setsMissing;
        m_catalogState->setTitle(update ? l.setsCatalogMissingTitle() : l.catalogMissingTitle());
        m_catalogState->setMessage(update ? l.setsCatalogMissingMessage() : l.catalogMissingMessage());
        m_catalogButton->setText(update ? l.catalogUpdate() : l.catalogDownload());
    }
    m_views->setCurrentWidget(m_catalogState);
}

void SetsPage::search(const QString &text)
{
    // For example, typing "ab" starts searches 1 and 2. If 1 answers after 2, it is dropped.
    // Showing at once gives the spinner, or keeps the older list on screen.
    const int generation = ++m_generation;
    m_query = text;
    showResults();
    // With the page as context, the continuation runs on the page's thread and is not run once the
    // page is gone.
    m_search(text).then(this, [this, generation](QFuture<QList<catalog::SetInfo>> done) {
        try {
            // result() rethrows the search's exception, which becomes the error text below.
            answer(generation, done.result());
        } catch (const std::exception &error) {
            logFailure("Ricerca dei set non riuscita:", error);
            fail(generation, failureText(l10n::AppLocalizations::of(this), error));
        }
    });
}

void SetsPage::answer(int generation, const QList<catalog::SetInfo> &results)
{
    if (generation != m_generation)
        return;
    m_answered = generation;
    m_failed = false;
    m_results = results;
    fillList();
    showResults();
}

void SetsPage::fail(int generation, const QString &message)
{
    if (generation != m_generation)
        return;
    m_answered = generation;
    m_failed = true;
    // Clearing the results lets fillList hide the tiles behind the error panel.
    m_results.clear();
    m_error->setText(message);
    fillList();
    showResults();
}

void SetsPage::showResults()
{
    // m_answered == m_generation is true only when the text as it is now has answered.
    switch (setsResults(m_query, m_answered == m_generation, m_failed, !m_results.isEmpty())) {
    case SetsResults::start:
        m_resultsStack->setCurrentWidget(m_start);
        break;
    case SetsResults::loading:
        m_resultsStack->setCurrentWidget(m_loading);
        break;
    case SetsResults::failed:
        m_resultsStack->setCurrentWidget(m_error->parentWidget());
        break;
    case SetsResults::noResults:
        m_resultsStack->setCurrentWidget(m_noResults);
        break;
    case SetsResults::list:
        m_resultsStack->setCurrentWidget(m_scroll);
        break;
    }
    // The signal is emitted after every pick, even when the panel stays the same.
    Q_EMIT resultsShown();
}

void SetsPage::fillList()
{
    if (!l10n::LocalizationScope::find(this))
        return;
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    const QString language = languageOf(this);
    // Tiles only grow. With 10 tiles and 14 results, 4 tile and divider pairs are made. With 6
    // results none are made, and the second loop hides 4.
    for (qsizetype i = m_tiles.size(); i < m_results.size(); ++i) {
        auto *tile = new SetTile;
        connect(tile, &ListTile::activated, this,
                [this, tile] { routes::openSetDetail(this, m_providers, tile->setNum()); });
        QWidget *divider = createDivider(Qt::Horizontal);
        auto *indented = new QWidget;
        auto *row = new QHBoxLayout(indented);
        row->setContentsMargins(setsDividerIndent, 0, 0, 0);
        row->addWidget(divider);
        // Before the stretch at the end.
        m_list->insertWidget(m_list->count() - 1, indented);
        // Each divider goes above its tile, so divider i sits between tiles i-1 and i.
        m_list->insertWidget(m_list->count() - 1, tile);
        m_tiles.append(tile);
        m_dividers.append(indented);
    }
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        const bool shown = i < m_results.size();
        if (shown)
            static_cast<SetTile *>(m_tiles[i])->fill(l, language, m_results[i]);
        m_tiles[i]->setVisible(shown);
        // Dividers only between tiles.
        m_dividers[i]->setVisible(shown && i > 0);
    }
    // Each fill starts again at the top of the list.
    m_scroll->verticalScrollBar()->setValue(0);
}

} // namespace kelvara::ui::sets

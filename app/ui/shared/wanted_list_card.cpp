/*
 * Builds the one-row card for the wanted list and keeps its second line current. The constructor
 * sets up the tile, opens the wanted list when the tile is activated, and ties refresh() to both
 * the wanted provider and the language. refresh() words the subtitle through wantedCardSubtitle,
 * passing the items only once the provider is ready, so a list that is loading or failed shows the
 * invitation.
 */
#include "ui/shared/wanted_list_card.h"

#include <QBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "providers.h"
#include "ui/routes.h"
#include "ui/shared/formatting.h"
#include "ui/shared/language.h"
#include "ui/shared/list_tile.h"

namespace kelvara::ui {

QString wantedCardSubtitle(const l10n::AppLocalizations &l, const QString &languageCode,
                           const QList<archive::WantedItem> *items)
{
    if (!items || items->isEmpty())
        return l.wantedTileSubtitle();
    // The pieces are summed over every row, while the row count is items->size(): quantities 3 and
    // 5 give 8 pieces in 2 rows.
    qint64 pieces = 0;
    for (const archive::WantedItem &item : *items)
        pieces += item.quantity;
    return l.wantedCard(pieces, formatNumber(languageCode, pieces), items->size());
}

WantedListCard::WantedListCard(Providers &providers, QWidget *parent)
    : Card(parent)
    , m_providers(providers)
    , m_tile(new ListTile)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tile);
    m_tile->setLeading(createSymbol(QStringLiteral("shopping_cart"), ColorRole::onSurfaceVariant, 24));
    m_tile->setTrailing(createSymbol(QStringLiteral("chevron_right"), ColorRole::onSurfaceVariant, 24));
    m_tile->setActivatable(true);
    connect(m_tile, &ListTile::activated, this, [this] { routes::openWantedList(this, m_providers); });
    // The hover layer keeps inside the card's corners.
    onThemeChanged(m_tile, [this](const Theme &theme) { m_tile->setCornerRadius(theme.card().radius); });

    // Any change to the wanted items rewrites the subtitle.
    m_providers.wantedProvider().watch(this, [this] { refresh(); });
    // The title changes only with the language; refresh() runs here too, so the subtitle takes the
    // new words and number format.
    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        m_tile->setTitle(l.importToWanted());
        refresh();
    });
}

void WantedListCard::refresh()
{
    const l10n::LocalizationScope *scope = l10n::LocalizationScope::find(this);
    // With no localization scope above the card there is nothing to word the subtitle in, so it is
    // left as it was.
    if (!scope)
        return;
    auto &wanted = m_providers.wantedProvider();
    m_tile->setSubtitle(wantedCardSubtitle(scope->localizations(), scope->locale().languageCode,
                                           wanted.isReady() ? wanted.value() : nullptr));
}

} // namespace kelvara::ui

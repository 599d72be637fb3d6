#pragma once

#include <QList>
#include <QString>

#include "data/archive/archive_records.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara {
class Providers;
}
namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {

class ListTile;

// The card's second line: "To buy: <pieces> pieces in <n> rows" over the wanted items, the
// pieces formatted in `languageCode`; the invitation when there are none, and while the list
// is still loading or failed (`items` null).
QString wantedCardSubtitle(const l10n::AppLocalizations &l, const QString &languageCode,
                           const QList<archive::WantedItem> *items);

// The wanted list as a card of one row: a cart, "Wanted list", what there is to buy, and a
// chevron. Follows the wanted items; a click (or Enter) opens the wanted list on top.
class WantedListCard : public Card
{
    Q_OBJECT
public:
    explicit WantedListCard(Providers &providers, QWidget *parent = nullptr);

    ListTile *tile() const { return m_tile; }

private:
    void refresh();

    Providers &m_providers;
    ListTile *m_tile;
};

} // namespace kelvara::ui

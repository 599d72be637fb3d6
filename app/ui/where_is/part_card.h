#pragma once

#include <QList>
#include <QWidget>

#include "data/archive/location_tree.h"
#include "ui/theme/theme_widgets.h"
#include "ui/where_is/where_is_groups.h"

class QLabel;

namespace kelvara::l10n {
class AppLocalizations;
}

namespace kelvara::ui {
class ListTile;
}

namespace kelvara::ui::where_is {

// One part of the where-is results: its picture, name, and how many pieces lie in how many
// places, then one row per lot with its place, colour, condition and quantity. A lot with a
// place can be opened (placeOpened); one without a place cannot.
class PartCard : public Card
{
    Q_OBJECT
public:
    PartCard(const l10n::AppLocalizations &l, const QString &languageCode, const PartGroup &group,
             QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    // One per lot, in the group's order.
    QList<ListTile *> rows() const { return m_rows; }

Q_SIGNALS:
    void placeOpened(const QString &placeId);

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    QList<ListTile *> m_rows;
};

} // namespace kelvara::ui::where_is

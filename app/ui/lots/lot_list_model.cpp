/*
 * Holds one ShownLots and exposes its `shown` positions as flat rows. lotAt maps a row through
 * `shown` into the shared rows, so each position in `shown` has to index *rows.
 */
#include "ui/lots/lot_list_model.h"

namespace kelvara::ui::lots {

void LotListModel::setLots(ShownLots lots)
{
    beginResetModel();
    m_lots = std::move(lots);
    // Without rows, lotAt would dereference null, so the positions are dropped and the model has
    // zero rows.
    if (!m_lots.rows)
        m_lots.shown.clear();
    endResetModel();
}

int LotListModel::indexOf(const QString &lotId) const
{
    // A linear search over the shown rows only; a lot that is in the rows but not shown gives -1.
    for (int i = 0; i < int(m_lots.shown.size()); ++i) {
        if (lotAt(i).lot.id == lotId)
            return i;
    }
    return -1;
}

QString LotListModel::placeName(const InventoryRow &row) const
{
    if (!m_lots.tree || !row.lot.locationId)
        return {};
    const archive::Location *place = (*m_lots.tree)[row.lot.locationId];
    return place ? place->name : QString();
}

int LotListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lots.shown.size());
}

QVariant LotListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return lotAt(index.row()).displayName();
    return {};
}

} // namespace kelvara::ui::lots

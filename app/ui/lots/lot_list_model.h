#pragma once

#include <memory>

#include <QAbstractListModel>
#include <QList>

#include "data/archive/location_tree.h"
#include "read_models.h"

namespace kelvara::ui::lots {

// The lots a view shows: the rows of the archive as the provider made them (shared, never
// changed), which of them and in what order, and the place tree for the places' names.
struct ShownLots
{
    std::shared_ptr<const QList<InventoryRow>> rows;
    // Positions in *rows.
    QList<qsizetype> shown;
    // Null while the tree loads.
    std::shared_ptr<const archive::LocationTree> tree;
};

// The shown lots as a list model; the views read the rows themselves (lotAt).
class LotListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces every row (a reset).
    void setLots(ShownLots lots);
    const ShownLots &lots() const { return m_lots; }

    const InventoryRow &lotAt(int index) const { return m_lots.rows->at(m_lots.shown.at(index)); }
    // The position of the lot among the shown ones; -1 when it is not shown.
    int indexOf(const QString &lotId) const;
    // The name of the lot's place; empty when it has none or the place is not in the tree.
    QString placeName(const InventoryRow &row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // The display name, for keyboard search and accessibility.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    ShownLots m_lots;
};

} // namespace kelvara::ui::lots

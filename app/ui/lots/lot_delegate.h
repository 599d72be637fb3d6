#pragma once

#include <QStyledItemDelegate>

namespace kelvara::ui {
class PartPictures;
}

namespace kelvara::ui::lots {

class LotListView;

// Paints the lots of a LotListView as it lays them out: a three-line tile per row in the list,
// a card per cell in the grid. Holds nothing of its own but the pictures; reads the rows, the
// selection and the layout from the view at every paint, so that a change of them is only a
// repaint.
class LotDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit LotDelegate(LotListView *view);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    PartPictures *pictures() const { return m_pictures; }

private:
    void paintTile(QPainter &painter, const QStyleOptionViewItem &option, int row) const;
    void paintCard(QPainter &painter, const QStyleOptionViewItem &option, int row) const;

    LotListView *m_view;
    PartPictures *m_pictures;
};

} // namespace kelvara::ui::lots

#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in rows from the start edge (or up to the end edge), starting a new row where
// the next item would not fit; each row's items are centred vertically, or made as high as the row
// (cards side by side). An item wider than a whole
// row is given the row's width (not less than its minimum). For chips and controls that wrap on
// narrow windows.
namespace kelvara::ui {

class FlowLayout : public QLayout
{
    Q_OBJECT
public:
    explicit FlowLayout(QWidget *parent = nullptr, int horizontalSpacing = 8, int verticalSpacing = 8);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    // Each row pushed to the end edge (a dialog's buttons); rows start at the start edge unless set.
    void setRowsAtEnd(bool atEnd);
    // Each item that may grow as high as the tallest of its row, instead of centred in it.
    void setItemsFillRows(bool fill);

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in `rect` (only measures when `apply` is false); the height used.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_horizontalSpacing;
    int m_verticalSpacing;
    bool m_rowsAtEnd = false;
    bool m_itemsFillRows = false;
};

} // namespace kelvara::ui

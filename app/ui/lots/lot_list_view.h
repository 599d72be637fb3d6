#pragma once

#include "ui/lots/lot_list_model.h"
#include "ui/shared/selection.h"
#include "ui/shared/tap_list_view.h"

namespace kelvara::ui::lots {

class LotDelegate;

enum class LotLayout { list, grid };

// The shown lots in one list view, painted on demand (only the rows in sight): a three-line tile
// per row with dividers, or a grid of cards, as many columns as keep each at most 200 wide.
// Presses as TapListView answers them; what a tap does is the owner's (the lot editor, or a
// toggle in selection mode). A new set of lots keeps the scroll position.
class LotListView : public TapListView
{
    Q_OBJECT
public:
    explicit LotListView(QWidget *parent = nullptr);

    void setLots(ShownLots lots);
    LotListModel *lotModel() const { return m_model; }
    LotDelegate *lotDelegate() const { return m_delegate; }

    void setLayoutKind(LotLayout layout);
    LotLayout layoutKind() const { return m_layout; }

    // What the tiles and cards show ticked; none outside selection mode (no tick boxes).
    void setSelection(const Selection &selection);
    const Selection &selection() const { return m_selection; }
    bool isSelected(const QString &lotId) const { return m_selection && m_selection->contains(lotId); }

    // The texts the painted rows show, in the window's language.
    QString languageCode() const { return m_language; }
    QString noLocationText() const { return m_noLocation; }
    QString usedText() const { return m_used; }

    // Where the lot is drawn now (viewport coordinates); empty when it is not shown.
    QRect lotRect(const QString &lotId) const;

Q_SIGNALS:
    void tapped(const QString &lotId);
    void longPressed(const QString &lotId);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();
    QString lotIdAt(const QModelIndex &index) const;

    LotListModel *m_model;
    LotDelegate *m_delegate;
    LotLayout m_layout = LotLayout::list;
    Selection m_selection;
    QString m_language;
    QString m_noLocation;
    QString m_used;
};

} // namespace kelvara::ui::lots

#pragma once

#include <QListView>
#include <QPointer>
#include <QTimer>

#include "ui/lots/lot_list_model.h"
#include "ui/shared/selection.h"

namespace kelvara::ui::lots {

class LotDelegate;

enum class LotLayout { list, grid };

// The shown lots in one list view, painted on demand (only the rows in sight): a three-line tile
// per row with dividers, or a grid of cards, as many columns as keep each at most 200 wide.
// A click is a tap; a press held for longPressDuration is a long press; Enter taps the current
// row and Space long-presses it. What a tap does is the owner's (the lot editor, or a toggle in
// selection mode). A new set of lots keeps the scroll position.
class LotListView : public QListView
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
    // Whether the focus came by keyboard (the current row then shows it).
    bool showsFocus() const { return m_keyboardFocus && hasFocus(); }

    // Where the lot is drawn now (viewport coordinates); empty when it is not shown.
    QRect lotRect(const QString &lotId) const;

Q_SIGNALS:
    void tapped(const QString &lotId);
    void longPressed(const QString &lotId);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;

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
    bool m_keyboardFocus = false;
    // The press being held: its row, where it began, and the long-press timer.
    QString m_pressedId;
    QPoint m_pressAt;
    QTimer m_longPress;
};

} // namespace kelvara::ui::lots

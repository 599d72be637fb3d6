#pragma once

#include <QListView>
#include <QTimer>

namespace kelvara::ui {

// A list view of painted rows that answers presses as the lists with bulk actions do: a click is
// a tap; a press held for longPressDuration is a long press; a press that travels is neither.
// Enter taps the current row and Space long-presses it. Rows are not selected by the view itself
// (the owner keeps its selection), and the list keeps `endSpace` free below its last row when it
// scrolls, so that a floating button never covers that row for good.
class TapListView : public QListView
{
    Q_OBJECT
public:
    explicit TapListView(int endSpace, QWidget *parent = nullptr);

    // Whether the focus came by keyboard (the current row then shows it).
    bool showsFocus() const { return m_keyboardFocus && hasFocus(); }

Q_SIGNALS:
    void rowTapped(int row);
    void rowLongPressed(int row);

protected:
    // A new set of rows: a press held now is dropped.
    void forgetPress();

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void updateGeometries() override;

private:
    int m_endSpace;
    bool m_keyboardFocus = false;
    // The press being held: its row, where it began, and the long-press timer.
    QPersistentModelIndex m_pressed;
    QPoint m_pressAt;
    QTimer m_longPress;
};

} // namespace kelvara::ui

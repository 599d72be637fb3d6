#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include "ui/locations/location_actions.h"
#include "ui/locations/location_rows.h"

class QToolButton;

namespace kelvara::ui::locations {

// The frame of one row of the place tree: a lead of 8, the tree lines of its levels (painted as
// strokes, one step of `indent` each), a toggle slot of one step holding the chevron when the row
// can be opened, then its content. On narrow lists the content can be swiped: to the end for
// adding pieces, to the start for editing; it always slides back. The release of a secondary
// click over the row asks for its menu.
class TreeRow : public QWidget
{
    Q_OBJECT
public:
    // A swipe past this share of the row's width triggers its action.
    static constexpr double swipeThreshold = 0.4;

    // Takes the content over.
    explicit TreeRow(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    // The place a place row shows now; null for a series row.
    const archive::Location *place() const;
    QToolButton *toggleButton() const { return m_toggle; }

    void setFrame(const QList<Guide> &guides, bool expandable, bool collapsed, int indent);
    const QList<Guide> &guides() const { return m_guides; }
    int indent() const { return m_indent; }
    // Where the content sits while not swiped.
    QRect contentRect() const;

    void setSwipeable(bool swipeable);
    bool isSwipeable() const { return m_swipeable; }
    double swipeOffset() const { return m_offset; }

Q_SIGNALS:
    void toggleRequested();
    void swiped(kelvara::ui::locations::SwipeDirection direction);
    void menuRequested(const QPoint &globalPosition);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void arrange();
    void setOffset(double offset);
    void endSwipe();
    void paintSwipeBackground(QPainter &painter);

    QWidget *m_content;
    QToolButton *m_toggle;
    QList<Guide> m_guides;
    bool m_expandable = false;
    bool m_collapsed = true;
    int m_indent = 28;

    bool m_swipeable = false;
    bool m_tracking = false;
    bool m_swiping = false;
    bool m_sendingCancel = false;
    QPoint m_pressGlobal;
    double m_offset = 0;
    QVariantAnimation m_slideBack;
    bool m_rightPressed = false;
};

} // namespace kelvara::ui::locations

#pragma once

#include <optional>

#include <QColor>
#include <QList>
#include <QVariantAnimation>
#include <QWidget>

class QToolButton;

namespace kelvara::ui {

class ChipArea;
class StripArrow;

// The decisions of a collapsed strip, from its scroll offset, its scroll extent (how far it can
// scroll) and its visible width, in logical pixels.
namespace chip_strip {

// Arrows show with one pixel of tolerance at each end.
inline bool canScrollBack(double offset) { return offset > 1; }
inline bool canScrollForward(double offset, double extent) { return offset < extent - 1; }
// An arrow scrolls by 0.7 of the visible width.
double steppedOffset(double offset, double visible, double extent, bool forward);
// The offset that puts a chip (its left edge and width in the row) in the middle.
double centredOffset(double chipLeft, double chipWidth, double visible, double extent);

} // namespace chip_strip

// A strip of filter chips. Collapsed it is one row that scrolls sideways (by dragging, by the
// wheel, by the arrows that fade in at an end with more chips beyond it) and keeps the selected
// chip in view; expanded, the chips wrap onto as many lines as they need. The expand button at
// the end switches: it shows while collapsed only when the row overflows, and always while
// expanded. 8 of space below.
class ChipStrip : public QWidget
{
    Q_OBJECT
public:
    explicit ChipStrip(QWidget *parent = nullptr);

    // The strip takes the chips over (the ones before are deleted), in order.
    void setChips(const QList<QWidget *> &chips);
    QList<QWidget *> chips() const;
    // The selected chip is scrolled to the middle (animated) once laid out; none or an index
    // outside the list moves nothing.
    void setSelectedIndex(std::optional<int> index);
    std::optional<int> selectedIndex() const { return m_selected; }
    // Space after each chip, and between the lines when expanded; 8 unless set.
    void setSpacing(int spacing);
    // The colour the arrows fade into: the page's surface unless set.
    void setBackground(std::optional<QColor> color);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // Whether the expand button offers the wrapping layout; true unless set. A strip that is not
    // expandable stays one row.
    void setExpandable(bool expandable);
    bool isExpandable() const { return m_expandable; }

    double scrollOffset() const;
    double scrollExtent() const;
    bool canScrollBack() const { return m_canBack; }
    bool canScrollForward() const { return m_canForward; }
    // Scrolls the collapsed row (clamped), at once or over 300 ms.
    void scrollTo(double offset, bool animated = false);

    QToolButton *expandButton() const { return m_expand; }
    QWidget *backArrow() const;
    QWidget *forwardArrow() const;

Q_SIGNALS:
    void expandedChanged(bool expanded);

protected:
    void showEvent(QShowEvent *event) override;

private:
    friend class ChipArea;

    void updateArrows();
    void revealSelected(bool animated);
    void scheduleAfterLayout(bool revealAnimated, bool reveal);
    void refreshExpandButton();

    ChipArea *m_area;
    QToolButton *m_expand;
    std::optional<int> m_selected;
    bool m_expanded = false;
    bool m_expandable = true;
    bool m_canBack = false;
    bool m_canForward = false;
    bool m_revealedOnce = false;
    QString m_expandTip;
    QString m_collapseTip;
};

} // namespace kelvara::ui

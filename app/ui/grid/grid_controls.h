#pragma once

#include <QSet>
#include <QStringList>
#include <QWidget>

#include "ui/grid/grid_layout.h"

class QLabel;
class QToolButton;

// The small controls of the grid page: the number steppers of the grid size, the miniature
// grid of the set-up screen and the switch between use and design mode.
namespace kelvara::ui::grid {

// A label, a minus button, the value and a plus button. The buttons do not change the value
// themselves: they ask for value - 1 or value + 1, and the page sets what it decides.
class Stepper : public QWidget
{
    Q_OBJECT
public:
    explicit Stepper(QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setValue(int value, const StepperRange &range);
    int value() const { return m_value; }

    QToolButton *minusButton() const { return m_minus; }
    QToolButton *plusButton() const { return m_plus; }

Q_SIGNALS:
    void changeRequested(int value);

private:
    QLabel *m_label;
    QToolButton *m_minus;
    QLabel *m_valueLabel;
    QToolButton *m_plus;
    int m_value = 1;
};

// The grid of the set-up screen in miniature: rows x columns small boxes of previewCellSize.
class GridPreview : public QWidget
{
    Q_OBJECT
public:
    explicit GridPreview(QWidget *parent = nullptr);

    void setGridSize(int rows, int cols);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_rows = 1;
    int m_cols = 1;
};

// Segments side by side in one outlined pill, exactly one of them selected; a click or the
// arrow keys choose another.
class SegmentedSwitch : public QWidget
{
    Q_OBJECT
public:
    explicit SegmentedSwitch(QWidget *parent = nullptr);

    // Labelled segments; `icons` (one per label, or none) put a symbol before each label, which
    // the check mark replaces on the selected one.
    void setSegments(const QStringList &labels, const QStringList &icons = {});
    // Segments that show only a symbol, without check mark, each explained by its tooltip.
    void setIconSegments(const QStringList &icons, const QStringList &toolTips);
    void setSelected(int index);
    int selected() const { return m_selected; }
    // A disabled segment is drawn faded and cannot be chosen; every segment is enabled at first.
    void setSegmentEnabled(int index, bool enabled);
    bool isSegmentEnabled(int index) const { return !m_disabled.contains(index); }
    // The middle of a segment, for tests that click it.
    QPoint segmentCenter(int index) const;

    QSize sizeHint() const override;
    // Where room is short (a narrow dialog), the labelled segments give up part of their padding.
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user chose another segment.
    void chosen(int index);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int segmentCount() const;
    QSize sizeFor(int padding) const;
    QRectF segmentRect(int index) const;
    void choose(int index);

    QStringList m_labels;
    QStringList m_labelIcons;
    QStringList m_icons;
    QStringList m_toolTips;
    QSet<int> m_disabled;
    int m_selected = 0;
};

} // namespace kelvara::ui::grid

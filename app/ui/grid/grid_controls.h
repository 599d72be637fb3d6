#pragma once

#include <QWidget>

#include "ui/grid/grid_layout.h"

class QLabel;
class QToolButton;

// The small controls of the grid page: the number steppers of the grid size and the miniature
// grid of the set-up screen.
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

} // namespace kelvara::ui::grid

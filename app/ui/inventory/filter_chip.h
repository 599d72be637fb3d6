#pragma once

#include <QPushButton>

class QToolButton;

namespace kelvara::ui::inventory {

// A chip of the inventory's filters row. Inactive it shows a drop-down arrow before its label;
// active it is drawn selected, without the arrow, with a delete mark at its end. A press on the
// chip opens (in both states); a press on the mark clears.
class FilterChip : public QPushButton
{
    Q_OBJECT
public:
    explicit FilterChip(QWidget *parent = nullptr);

    void setFace(const QString &label, bool active);
    bool isActive() const { return isChecked(); }
    QToolButton *clearButton() const { return m_clear; }

Q_SIGNALS:
    void openRequested();
    void clearRequested();

protected:
    // The chip shows the filter's state; a press does not flip it.
    void nextCheckState() override {}
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeClearButton();

    QToolButton *m_clear;
    bool m_faceSet = false;
};

} // namespace kelvara::ui::inventory

#pragma once

#include <QPushButton>

// The floating add button every page uses: a "+" at 24 and its label in the palette's fab tones
// (ButtonKind::fab, 56 high), floating over an area of the page at the bottom end corner, 16 from
// its edges (phoneFabLocation on low windows), above everything in it, and following the area
// as it moves and resizes.
//
//   m_add = new AddButton(m_body, this);                 // floats over m_body, a child of this
//   m_add->setLabel(l.quickAddTitle());
//   connect(m_add, &QPushButton::clicked, ...);
//   m_grid->setBottomRoom(m_add->coveredHeight());       // so that it hides nothing for good
namespace kelvara::ui {

class AddButton : public QPushButton
{
    Q_OBJECT
public:
    // A child of `parent`, which holds `area` (or is it).
    explicit AddButton(QWidget *area, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    // How high it stands over the bottom of its area, with its margin: the room the area's
    // content keeps free below its end so that the button covers none of it.
    int coveredHeight() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void place();

    QWidget *m_area;
};

} // namespace kelvara::ui

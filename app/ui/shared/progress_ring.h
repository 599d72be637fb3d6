#pragma once

#include <optional>

#include <QColor>
#include <QWidget>

class QAbstractButton;
class QVariantAnimation;

namespace kelvara::ui {

// A turning arc that says "working": `diameter` square, drawn with a line `stroke` wide in the
// colour given, else in the foreground colour of its palette (a button's text colour when it sits
// in one). Turns only while it is shown.
class ProgressRing : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressRing(int diameter, double stroke = 2, QWidget *parent = nullptr);

    void setColor(const std::optional<QColor> &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    double m_stroke;
    std::optional<QColor> m_color;
    QVariantAnimation *m_turn;
};

// Puts a ring of `diameter` in place of `button`'s symbol (or, for a button with text only, in
// place of its text) while `busy`, and disables the button meanwhile; the symbol and the text
// come back after. The ring is a child of the button named "progressRing".
void setButtonBusy(QAbstractButton *button, bool busy, int diameter);

} // namespace kelvara::ui

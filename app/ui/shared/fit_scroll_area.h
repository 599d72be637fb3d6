#pragma once

#include <QScrollArea>

namespace kelvara::ui {

// A vertical scroll area as high as its content wants for the width it gets: a dialog or sheet
// squeezes it, and it scrolls, only when the window is too short. Content that changes its size
// once shown (texts that arrive when it joins a window, a section shown or hidden) asks for room
// again.
class FitScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    // Frameless and see-through, over `content`.
    explicit FitScrollArea(QWidget *content, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followFit();
};

} // namespace kelvara::ui

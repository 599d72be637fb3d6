#pragma once

#include <QScrollArea>

namespace kelvara::ui {

// A vertical scroll area as high as its content wants for the width it gets: a dialog or sheet
// squeezes it, and it scrolls, only when the window is too short.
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
};

} // namespace kelvara::ui

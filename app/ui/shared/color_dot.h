#pragma once

#include <optional>

#include <QPixmap>
#include <QWidget>

#include "data/catalog/catalog_database.h"

namespace kelvara::ui {

// A catalogue colour as one knob seen from above, size × size: its colour (over a checkerboard
// when transparent), or only a thin ring in the outline colour when there is none.
class ColorDot : public QWidget
{
    Q_OBJECT
public:
    ColorDot(const std::optional<catalog::CatalogColor> &color, double size, QWidget *parent = nullptr);

    void setColor(const std::optional<catalog::CatalogColor> &color);
    const std::optional<catalog::CatalogColor> &color() const { return m_color; }

    QSize sizeHint() const override { return {qRound(m_size), qRound(m_size)}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<catalog::CatalogColor> m_color;
    double m_size;
};

// The same knob as a picture, `size` logical pixels wide (rounded up to whole device pixels) at the
// device pixel ratio `ratio`, in the current theme's outline: for icons and for views that draw
// many dots.
QPixmap colorDotPixmap(const std::optional<catalog::CatalogColor> &color, double size, double ratio);

} // namespace kelvara::ui

#pragma once

#include <optional>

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

} // namespace kelvara::ui

#include "ui/lots/lot_geometry.h"

#include <algorithm>

namespace kelvara::ui::lots {

int gridColumns(int width)
{
    const int cell = maxCardWidth + gridGap;
    return std::max(1, (width + gridGap + cell - 1) / cell);
}

QSize gridCellSize(int viewportWidth)
{
    const int columns = gridColumns(viewportWidth - gridGap);
    // The list view starts a new row once a cell would reach its last pixel column, so cells
    // that fill the width exactly would leave one card per row.
    return {std::max(1, (viewportWidth - 1) / columns), cardHeight + gridGap};
}

CardGeometry cardGeometry(const QRectF &cell, double line)
{
    CardGeometry g;
    g.card = cell.adjusted(gridGap / 2.0, gridGap / 2.0, -gridGap / 2.0, -gridGap / 2.0);
    const QRectF inner = g.card.adjusted(cardPadding, cardPadding, -cardPadding, -cardPadding);
    // From the bottom up: the place line, 2, the colour line, 4, the name box, 8.
    g.placeLine = QRectF(inner.left(), inner.bottom() - line, inner.width(), line);
    g.colorLine = QRectF(inner.left(), g.placeLine.top() - 2 - line, inner.width(), line);
    g.name = QRectF(inner.left(), g.colorLine.top() - 4 - cardNameHeight, inner.width(), cardNameHeight);
    g.pictureArea = QRectF(inner.left(), inner.top(), inner.width(), std::max(0.0, g.name.top() - 8 - inner.top()));
    const double side = std::min(g.pictureArea.width(), g.pictureArea.height());
    g.picture = QRectF(g.pictureArea.center().x() - side / 2, g.pictureArea.center().y() - side / 2, side, side);
    return g;
}

} // namespace kelvara::ui::lots

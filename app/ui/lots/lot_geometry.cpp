#include "ui/lots/lot_geometry.h"

#include <algorithm>

namespace kelvara::ui::lots {

namespace {

constexpr double tileStart = 16;
constexpr double tileEnd = 24;
constexpr double tickColumn = 24;
constexpr double tickGap = 12;
constexpr double pictureGap = 16;
constexpr double trailingGap = 16;

} // namespace

TileGeometry tileGeometry(const QRectF &rect, bool selectionMode, double tickSize, double titleLine, double line,
                          double trailingWidth, int linesBelow)
{
    TileGeometry g;
    double x = rect.left() + tileStart;
    const double middle = rect.center().y();
    if (selectionMode) {
        g.tick = QRectF(x + (tickColumn - tickSize) / 2, middle - tickSize / 2, tickSize, tickSize);
        x += tickColumn + tickGap;
    }
    g.picture = QRectF(x, middle - tilePictureSize / 2, tilePictureSize, tilePictureSize);
    x += tilePictureSize + pictureGap;
    const double end = rect.right() - tileEnd;
    g.trailing = QRectF(end - trailingWidth, rect.top(), trailingWidth, rect.height());
    const double textEnd = std::max(x, g.trailing.left() - trailingGap);
    const double textHeight = titleLine + linesBelow * line;
    g.text = QRectF(x, middle - textHeight / 2, textEnd - x, textHeight);
    g.title = QRectF(x, g.text.top(), g.text.width(), titleLine);
    g.colorLine = QRectF(x, g.title.bottom(), g.text.width(), line);
    g.placeLine = QRectF(x, g.colorLine.bottom(), g.text.width(), line);
    return g;
}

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

/*
 * Draws a grid of places as tiles and turns pointer input on it into taps, long presses and box
 * selections. setContent stores the occupancy grid and the tiles and maps each place id to its
 * index; relayout then builds one TileFrame per tile at the same index, placing the label, handle,
 * count, colour dots, picture and fill bar, and keeps one PartImage child per picture. Cell
 * outlines and tiles are painted into a cached pixmap that is rebuilt only after invalidateLayer
 * or a resize. A transparent overlay child above the pictures paints the highlight pulse and the
 * selection box, so those repaint without rebuilding the cache. In use mode a press on a tile
 * becomes a tap or a long press; in design mode a drag from the anchor cell selects a box that is
 * emitted on release.
 */
#include "ui/grid/grid_area.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "l10n/app_localizations.h"
#include "ui/icons.h"
#include "ui/occupancy/occupancy_bar.h"
#include "ui/occupancy/occupancy_display.h"
#include "ui/shared/brick_drawings.h"
#include "ui/shared/clamped_label.h"
#include "ui/shared/formatting.h"
#include "ui/shared/part_image.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::grid {

using archive::GridCell;
using archive::GridPosition;
using archive::GridSelectionKind;

namespace {

// Sizes in pixels; maxDots caps the colour dots on one tile.
constexpr double cornerRadius = 6;
constexpr double dotSize = 10;
constexpr double dotGap = 2;
constexpr int maxDots = 6;
constexpr double plusSize = 16;

// frameOf measures with the same bold font that paintTile draws with, so measured lines match
// drawn lines.
QFont boldFont(TextRole role)
{
    QFont font = Theme::current().text.font(role);
    font.setWeight(QFont::Bold);
    return font;
}

void drawLines(QPainter &painter, const QRectF &rect, const QStringList &lines, const QFont &font,
               Qt::Alignment horizontal)
{
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    double y = rect.top();
    for (const QString &line : lines) {
        painter.drawText(QRectF(rect.left(), y, rect.width(), metrics.height()), horizontal | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

// Matches how drawLines steps: one full line height, then one line spacing for each further line.
// With height 16 and spacing 18, two lines need 16 + 18 = 34.
double linesHeight(const QStringList &lines, const QFont &font)
{
    if (lines.isEmpty())
        return 0;
    const QFontMetricsF metrics(font);
    return metrics.height() + (lines.size() - 1) * metrics.lineSpacing();
}

// none is drawn like create; the return after the switch covers values outside the enum.
QColor selectionColor(const ColorScheme &colors, GridSelectionKind kind)
{
    switch (kind) {
    case GridSelectionKind::create:
    case GridSelectionKind::none:
        return colors.primary();
    case GridSelectionKind::merge:
        return colors.tertiary();
    case GridSelectionKind::invalid:
        return colors.error();
    }
    return colors.primary();
}

// Over capacity means a fill above 1, such as 1.2; a tile without an occupancy is never over.
bool isOver(const std::optional<archive::Occupancy> &occupancy)
{
    return occupancy && occupancy->fraction() > 1;
}

QString countText(const QWidget *context, const GridTile &tile)
{
    QString text = formatNumber(context, tile.pieces);
    if (tile.occupancy)
        text += QStringLiteral(" · ") + occupancy::formatPercent(context, tile.occupancy->fraction());
    return text;
}

// An empty code falls back to the place's name.
QString tileLabel(const archive::Location &place)
{
    return place.code.isEmpty() ? place.name : place.code;
}

// A layer above the area's child widgets that lets every pointer through.
class PaintedOverlay : public QWidget
{
public:
    // Mouse transparency lets every press reach GridArea; no system background keeps the cached
    // layer and the pictures visible beneath it.
    PaintedOverlay(std::function<void(QPainter &)> paint, QWidget *parent)
        : QWidget(parent)
        , m_paint(std::move(paint))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_paint(painter);
    }

private:
    std::function<void(QPainter &)> m_paint;
};

} // namespace

// The overlay paints the pulse first and the selection second, so a selection box lies above the
// ring.
GridArea::GridArea(QWidget *parent)
    : QWidget(parent)
    , m_overlay(new PaintedOverlay(
          [this](QPainter &painter) {
              paintPulse(painter);
              paintSelection(painter);
          },
          this))
{
    // The pulse runs from 0 to 1 in 700 ms, twice. Each step repaints only the overlay; the update
    // on finished removes the last ring.
    m_pulse.setStartValue(0.0);
    m_pulse.setEndValue(1.0);
    m_pulse.setDuration(700);
    m_pulse.setLoopCount(2);
    m_pulse.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_pulse, &QVariantAnimation::valueChanged, m_overlay, qOverload<>(&QWidget::update));
    connect(&m_pulse, &QVariantAnimation::finished, m_overlay, qOverload<>(&QWidget::update));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(false);
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(longPressMs);
    connect(&m_longPress, &QTimer::timeout, this, &GridArea::onLongPress);
    // Fonts and sizes can change with the theme, so the frames are measured again.
    onThemeChanged(this, [this](const Theme &) {
        relayout();
        update();
    });
}

// A duplicate place id keeps the last index, because insert overwrites. Pulsing after the layout
// lets a highlight that was waiting for its tile start now.
void GridArea::setContent(const archive::GridOccupancy &grid, const QList<GridTile> &tiles)
{
    m_grid = grid;
    m_tiles = tiles;
    m_tileIndex.clear();
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        m_tileIndex.insert(m_tiles[i].place.id, i);
    relayout();
    update();
    startPulse();
}

// A half-done press or selection is dropped. The layer is redrawn because empty cells show the
// plus only in design mode, and a pulse can start only in use mode.
void GridArea::setMode(GridMode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    resetPointer();
    invalidateLayer();
    startPulse();
}

// A new highlight stops any running pulse and waits to pulse again; clearing the highlight leaves
// nothing waiting.
void GridArea::setHighlight(const std::optional<QString> &id)
{
    if (m_highlight == id)
        return;
    m_highlight = id;
    m_pulse.stop();
    m_pulsePending = id.has_value();
    invalidateLayer();
    startPulse();
}

// The pending flag is cleared only when the pulse really starts, so a highlight set while hidden,
// in design mode or before its tile exists pulses later from showEvent, setMode or setContent.
void GridArea::startPulse()
{
    if (!m_pulsePending || m_mode != GridMode::use || !isVisible() || !m_highlight ||
        !m_tileIndex.contains(*m_highlight))
        return;
    m_pulsePending = false;
    m_pulse.start();
}

// The placing id changes only the selection's kind and colour, which the overlay draws.
void GridArea::setPlacingId(const std::optional<QString> &id)
{
    if (m_placingId == id)
        return;
    m_placingId = id;
    m_overlay->update();
}

std::optional<GridSelectionKind> GridArea::selectionKind() const
{
    const std::optional<GridCell> cell = selection();
    if (!cell)
        return std::nullopt;
    return selectionBoxKind(m_grid, *cell, m_placingId);
}

// The canvas is laid out inside the area left after the margins; shifting by the margin gives
// widget coordinates.
QRectF GridArea::gridRect() const
{
    return QRectF(m_canvas.origin, m_canvas.size()).translated(gridAreaMargin, gridAreaMargin);
}

QPoint GridArea::cellCenter(int row, int col) const
{
    const QRectF cell = m_canvas.rectOf({row, col, 1, 1}).translated(gridRect().topLeft());
    return cell.center().toPoint();
}

// An unknown id gives an empty rect, which paintPulse treats as nothing to draw.
QRectF GridArea::tileRect(const QString &id) const
{
    const qsizetype index = m_tileIndex.value(id, -1);
    if (index < 0)
        return {};
    return m_frames[index].rect;
}

QHash<QString, QRectF> GridArea::pictureRects() const
{
    QHash<QString, QRectF> rects;
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        if (!m_frames[i].picture.isEmpty())
            rects.insert(m_tiles[i].place.id, m_frames[i].picture);
    }
    return rects;
}

// m_frames.value returns an empty frame for an index it lacks, so this gives no lines instead of
// failing.
QStringList GridArea::countLines(const QString &id) const
{
    const auto index = m_tileIndex.constFind(id);
    return index == m_tileIndex.cend() ? QStringList() : m_frames.value(*index).countLines;
}

// The overlay spans the whole widget so that the pulse ring can reach past the edge of a tile.
void GridArea::resizeEvent(QResizeEvent *)
{
    m_overlay->setGeometry(rect());
    relayout();
}

void GridArea::relayout()
{
    // Each side loses the margin; the size is clamped at zero for a widget smaller than both
    // margins.
    const QSizeF area(std::max(width() - 2 * gridAreaMargin, 0), std::max(height() - 2 * gridAreaMargin, 0));
    m_canvas = gridCanvas(area, m_grid.gridRows(), m_grid.gridCols());
    m_frames.clear();
    m_frames.reserve(m_tiles.size());
    for (const GridTile &tile : std::as_const(m_tiles))
        m_frames.append(frameOf(tile));
    syncPictures();
    invalidateLayer();
}

// Pictures are reused by place id. Each reused one is taken out of m_pictures, so what is left
// after the loop belongs to tiles that are gone or have no room for a picture, and is deleted.
void GridArea::syncPictures()
{
    QHash<QString, PartImage *> kept;
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        const QRectF &rect = m_frames[i].picture;
        if (rect.isEmpty())
            continue;
        const QString &id = m_tiles[i].place.id;
        PartImage *picture = m_pictures.take(id);
        // A picture has one size for its life: another size is another picture.
        if (picture && picture->width() != qRound(rect.width())) {
            delete picture;
            picture = nullptr;
        }
        if (!picture) {
            picture = new PartImage(m_tiles[i].pictureUrl, qRound(rect.width()), std::nullopt, this);
            picture->setAttribute(Qt::WA_TransparentForMouseEvents);
            picture->show();
        } else {
            // A kept picture may show another URL after setContent.
            picture->setUrl(m_tiles[i].pictureUrl);
        }
        picture->move(rect.topLeft().toPoint());
        kept.insert(id, picture);
    }
    qDeleteAll(m_pictures);
    m_pictures = kept;
    // Pictures made in this pass would otherwise cover the overlay's pulse and selection.
    m_overlay->raise();
}

// The label is placed at the top and the bar at the bottom; the count and then the dots are
// stacked upward from the bar, and the picture takes what is left in between.
GridArea::TileFrame GridArea::frameOf(const GridTile &tile) const
{
    TileFrame frame;
    frame.rect = m_canvas.rectOf(tile.cell)
                     .translated(gridRect().topLeft())
                     .adjusted(cellMargin, cellMargin, -cellMargin, -cellMargin);
    frame.plan = tilePlan(frame.rect.size(), {tile.place.kind, tile.lots == 0, !tile.pictureUrl.isEmpty(),
                                              tile.occupancy.has_value()});
    const TilePlan &plan = frame.plan;
    const QRectF content = frame.rect.adjusted(plan.padding, plan.padding, -plan.padding, -plan.padding);
    double bottom = content.bottom();
    if (plan.barHeight > 0) {
        frame.bar = QRectF(content.left(), bottom - plan.barHeight, content.width(), plan.barHeight);
        // A 2-pixel gap separates the bar from whatever lies above it.
        bottom -= plan.barHeight + 2;
    }
    const QFont labelFont = boldFont(plan.tiny ? TextRole::labelSmall : TextRole::labelLarge);
    frame.labelLines = fitTextLines(tileLabel(tile.place), labelFont, content.width(), 2);
    const double labelHeight = linesHeight(frame.labelLines, labelFont);
    // A tiny tile shows only its label, centred in the space above the bar and cut to that space.
    if (plan.tiny) {
        const double space = std::max(bottom - content.top(), 0.0);
        frame.label = QRectF(content.left(), content.top() + std::max((space - labelHeight) / 2, 0.0),
                             content.width(), std::min(labelHeight, space));
        return frame;
    }
    frame.label = QRectF(content.left(), content.top(), content.width(), labelHeight);
    double top = frame.label.bottom();
    // The handle is 4 pixels tall and 3 below the label; the next item starts 10 pixels down,
    // which leaves 3 more pixels under the handle.
    if (plan.handleWidth > 0) {
        frame.handle = QRectF(content.center().x() - plan.handleWidth / 2, top + 3, plan.handleWidth, 4);
        top += 10;
    }
    // What does not fit between the label and the bar gives way: the colour dots, then the
    // count itself. The count keeps to one line, so that the dots of a row of tiles stand in
    // line: the pieces and the fill when both fit, else the pieces alone (the bar shows the fill).
    if (plan.pieceCount) {
        const QFont countFont = boldFont(TextRole::labelSmall);
        const QFontMetricsF countMetrics(countFont);
        QString text = countText(this, tile);
        // For example, if "1,234 · 87 %" is wider than the content, only "1,234" is tried; if that
        // is too wide as well, countLines stays empty and the tile shows no count.
        if (countMetrics.horizontalAdvance(text) > content.width())
            text = formatNumber(this, tile.pieces);
        if (countMetrics.horizontalAdvance(text) <= content.width())
            frame.countLines = QStringList{text};
        const double height = linesHeight(frame.countLines, countFont);
        // A count line that does not fit between the label and the bar is dropped.
        if (height <= bottom - top) {
            frame.count = QRectF(content.left(), bottom - height, content.width(), height);
            bottom -= height;
        } else {
            frame.countLines.clear();
        }
    }
    // Dots need a free band of dotSize + dotGap, that is 12 pixels.
    if (plan.colorDots && bottom - top >= dotSize + dotGap) {
        frame.dots = QRectF(content.left(), bottom - dotGap - dotSize, content.width(), dotSize);
        bottom -= dotSize + dotGap;
    }
    if (plan.pictureEdge > 0) {
        // Centred in what is left between the label and the lines at the bottom; smaller
        // where that is less than the edge the tile's size allows.
        const QRectF free(content.left(), top, content.width(), std::max(bottom - top, 0.0));
        const double edge = std::min({plan.pictureEdge, free.width(), free.height()});
        // A picture smaller than 16 pixels is left out.
        if (edge >= 16)
            frame.picture = QRectF(free.center().x() - edge / 2, free.center().y() - edge / 2, edge, edge);
    }
    return frame;
}

void GridArea::invalidateLayer()
{
    m_layerValid = false;
    update();
}

// The cache is kept in device pixels: 300×200 at a ratio of 2 gives 600×400. It is refilled
// transparent each time because the widget does not paint an opaque background.
void GridArea::paintLayer()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_layer.size() != pixels)
        m_layer = QPixmap(pixels);
    m_layer.setDevicePixelRatio(ratio);
    m_layer.fill(Qt::transparent);
    QPainter painter(&m_layer);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QColor plusColor = Theme::current().colors.outlineVariant();
    const QPixmap plus = icon(QStringLiteral("add"), plusColor).pixmap(QSize(plusSize, plusSize), ratio);
    const QRectF grid = gridRect();
    painter.setClipRect(rect());
    // Empty cells are painted before the tiles, so a tile is drawn over any outline beneath it.
    for (const GridPosition &cell : m_grid.freeCells())
        paintEmptyCell(painter, m_canvas.rectOf({cell.row, cell.col, 1, 1}).translated(grid.topLeft()), plus);
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        paintTile(painter, m_tiles[i], m_frames[i]);
    m_layerValid = true;
}

// Boxes entirely outside the widget are skipped; the plus needs the box to be at least 34 pixels
// tall.
void GridArea::paintEmptyCell(QPainter &painter, const QRectF &cell, const QPixmap &plus) const
{
    const QRectF box = cell.adjusted(cellMargin, cellMargin, -cellMargin, -cellMargin);
    if (!box.intersects(rect()))
        return;
    painter.setPen(QPen(Theme::current().colors.outlineVariant(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    if (m_mode == GridMode::design && box.height() - 2 >= 32)
        painter.drawPixmap(QPointF(box.center().x() - plusSize / 2, box.center().y() - plusSize / 2), plus);
}

void GridArea::paintTile(QPainter &painter, const GridTile &tile, const TileFrame &frame) const
{
    if (!frame.rect.intersects(rect()))
        return;
    const ColorScheme &colors = Theme::current().colors;
    const bool highlighted = m_highlight && *m_highlight == tile.place.id;
    const bool empty = tile.lots == 0;
    QColor fill = empty ? colors.surfaceContainer() : colors.secondaryContainer();
    QColor ink = empty ? colors.onSurface() : colors.onSecondaryContainer();
    QPen border(colors.outline(), 1);
    if (highlighted) {
        fill = colors.primaryContainer();
        ink = colors.onPrimaryContainer();
        border = QPen(colors.primary(), 2);
    }
    // Half the pen width keeps the stroke inside the frame: a 2-pixel highlight border is inset by
    // 1.
    const double inset = border.widthF() / 2;
    painter.setPen(border);
    painter.setBrush(fill);
    painter.drawRoundedRect(frame.rect.adjusted(inset, inset, -inset, -inset), cornerRadius, cornerRadius);

    const TilePlan &plan = frame.plan;
    painter.setPen(ink);
    drawLines(painter, frame.label, frame.labelLines, boldFont(plan.tiny ? TextRole::labelSmall : TextRole::labelLarge),
              plan.tiny ? Qt::AlignHCenter : Qt::AlignLeading);
    if (!frame.handle.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.outline());
        painter.drawRoundedRect(frame.handle, 2, 2);
    }
    if (!frame.dots.isEmpty()) {
        double x = frame.dots.left();
        // At most maxDots, and only those that fit. With a band 40 wide, dots start at 0, 12 and
        // 24; the fourth would end at 46 and stops the loop. The 0.01 absorbs rounding in the
        // band's right edge.
        for (qsizetype i = 0; i < std::min<qsizetype>(tile.colors.size(), maxDots); ++i) {
            if (x + dotSize > frame.dots.right() + 0.01)
                break;
            const std::optional<catalog::CatalogColor> &color = tile.colors[i];
            KnobDrawing knob;
            // A colour the catalogue lacks paints a knob with KnobDrawing's default colour.
            if (color) {
                knob.color = catalogColorValue(*color);
                knob.transparent = color->isTrans;
            }
            knob.outline = colors.outline();
            painter.save();
            painter.translate(x, frame.dots.top());
            knob.paint(painter, QSizeF(dotSize, dotSize));
            painter.restore();
            x += dotSize + dotGap;
        }
    }
    if (!frame.count.isEmpty()) {
        // The count is measured in bold in frameOf, so drawing it at normal weight when under
        // capacity still fits.
        QFont font = Theme::current().text.font(TextRole::labelSmall);
        if (isOver(tile.occupancy)) {
            font.setWeight(QFont::Bold);
            painter.setPen(colors.error());
        } else {
            painter.setPen(ink);
        }
        drawLines(painter, frame.count, frame.countLines, font, Qt::AlignLeading);
    }
    if (!frame.bar.isEmpty() && tile.occupancy)
        occupancy::paintOccupancyBar(painter, frame.bar, tile.occupancy->fraction(),
                                     colors.surfaceContainerHighest());
}

void GridArea::paintEvent(QPaintEvent *)
{
    // The cache is also rebuilt when its logical size no longer matches the widget.
    if (!m_layerValid || m_layer.deviceIndependentSize() != QSizeF(size()))
        paintLayer();
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_layer);
}

// The ring starts 1 pixel outside the tile and grows to 9 pixels as the opacity falls from 1 to 0;
// at a progress of 0.5 it is 5 pixels out and half opaque. The corner radius grows with it so the
// ring stays concentric.
void GridArea::paintPulse(QPainter &painter) const
{
    if (!isPulsing() || !m_highlight)
        return;
    const QRectF tile = tileRect(*m_highlight);
    if (tile.isEmpty())
        return;
    // A ring in the primary colour that leaves the tile and fades.
    const double progress = m_pulse.currentValue().toDouble();
    const double grow = 1 + 8 * progress;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(Theme::current().colors.primary(), 1 - progress), 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(tile.adjusted(-grow, -grow, grow, grow), cornerRadius + grow, cornerRadius + grow);
}

void GridArea::paintSelection(QPainter &painter) const
{
    const std::optional<GridSelectionKind> kind = selectionKind();
    if (!kind)
        return;
    const QColor color = selectionColor(Theme::current().colors, *kind);
    // A 2-pixel border whose outer edge lies 1 pixel inside the selected cells.
    const QRectF box = m_canvas.rectOf(*selection()).translated(gridRect().topLeft()).adjusted(2, 2, -2, -2);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2));
    painter.setBrush(withOpacity(color, 0.2));
    painter.drawRoundedRect(box, cornerRadius, cornerRadius);
    // Only a refused box gets the hatching below.
    if (*kind != GridSelectionKind::invalid)
        return;
    // A refused box is hatched too: in some palettes the error and tertiary colours are alike.
    QPainterPath shape;
    shape.addRoundedRect(box, cornerRadius, cornerRadius);
    painter.setClipPath(shape);
    painter.setPen(QPen(withOpacity(color, 0.6), 1.5));
    constexpr double spacing = 8;
    // The lines rise at 45 degrees, because each spans the box's height both across and up. They
    // start one box-height left of the box so the lower-left corner is covered, and the clip path
    // trims them to the rounded shape.
    for (double x = box.left() - box.height(); x < box.right(); x += spacing)
        painter.drawLine(QPointF(x, box.bottom()), QPointF(x + box.height(), box.top()));
    painter.setClipping(false);
}

// The position maps to a cell, the cell to the place that owns it, and the place to a tile index.
// The result is empty outside the grid, on a free cell, or when the owner has no tile.
std::optional<qsizetype> GridArea::tileAt(const QPointF &position) const
{
    if (!gridRect().contains(position))
        return std::nullopt;
    const GridPosition cell = cellUnder(position);
    const std::optional<QString> owner = m_grid.ownerAt(cell.row, cell.col);
    if (!owner)
        return std::nullopt;
    const qsizetype index = m_tileIndex.value(*owner, -1);
    return index < 0 ? std::nullopt : std::optional(index);
}

GridPosition GridArea::cellUnder(const QPointF &position) const
{
    return cellAt(position - gridRect().topLeft(), m_canvas.rows, m_canvas.cols, m_canvas.cellSize);
}

// Outside every tile the tooltip is hidden and the event is ignored. Near the bar the hit zone
// extends 4 pixels above and below. Passing the tile's rect hides the tooltip once the pointer
// leaves that tile.
bool GridArea::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const std::optional<qsizetype> index = tileAt(help->pos());
        if (!index) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const GridTile &tile = m_tiles[*index];
        const TileFrame &frame = m_frames[*index];
        // The fill bar explains the estimate; the rest of the tile names the place.
        const bool onBar = tile.occupancy && frame.bar.adjusted(0, -4, 0, 4).contains(help->pos());
        const QString text = onBar ? occupancy::occupancyDetails(l10n::AppLocalizations::of(this), *tile.occupancy)
                                   : tile.place.name;
        QToolTip::showText(help->globalPos(), plainToolTip(text), this, frame.rect.toRect());
        return true;
    }
    return QWidget::event(event);
}

void GridArea::mousePressEvent(QMouseEvent *event)
{
    // Only a left press inside the grid starts a gesture.
    if (event->button() != Qt::LeftButton || !gridRect().contains(event->position())) {
        event->ignore();
        return;
    }
    Press press;
    press.position = event->position();
    press.cell = cellUnder(event->position());
    if (const std::optional<qsizetype> index = tileAt(event->position()))
        press.tileId = m_tiles[*index].place.id;
    m_press = press;
    // Design mode anchors a possible box at the pressed cell; use mode times a long press, and
    // only over a tile.
    if (m_mode == GridMode::design)
        m_anchor = press.cell;
    else if (press.tileId)
        m_longPress.start();
}

void GridArea::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_press || !(event->buttons() & Qt::LeftButton))
        return;
    // A drag begins only once the pointer has moved at least the platform's drag distance
    // (Manhattan length) from the press. The move that starts it only sets up the box; later moves
    // update the box's end.
    const bool moved = (event->position() - m_press->position).manhattanLength() >= QApplication::startDragDistance();
    if (!m_press->dragging && moved) {
        m_press->dragging = true;
        m_longPress.stop();
        if (m_mode == GridMode::design) {
            m_start = m_anchor.value_or(cellUnder(event->position()));
            m_end = cellUnder(event->position());
            m_overlay->update();
        }
        return;
    }
    if (m_press->dragging && m_mode == GridMode::design) {
        const GridPosition cell = cellUnder(event->position());
        // The overlay repaints only when the pointer reaches another cell.
        if (cell != m_end) {
            m_end = cell;
            m_overlay->update();
        }
    }
}

void GridArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_press)
        return;
    // The press is copied and cleared first, so nothing later sees it. A press that a long press
    // has consumed ends here.
    const Press press = *m_press;
    m_longPress.stop();
    m_press.reset();
    if (press.consumed)
        return;
    if (m_mode == GridMode::use) {
        // A tap in use mode needs no drag and a release over the same tile as the press.
        if (!press.dragging && press.tileId && tileAt(event->position()) == m_tileIndex.value(*press.tileId, -1))
            Q_EMIT tileTapped(*press.tileId);
        return;
    }
    // In design mode, a click without a drag on a tile taps it; a click on a free cell selects
    // that one cell.
    if (!press.dragging) {
        m_anchor.reset();
        if (press.tileId) {
            Q_EMIT tileTapped(*press.tileId);
            return;
        }
        m_start = m_end = press.cell;
    }
    // The selection is read before the box state is cleared; the signal is emitted after, so its
    // handlers see no box in progress.
    const std::optional<GridCell> cell = selection();
    m_anchor.reset();
    m_start.reset();
    m_end.reset();
    m_overlay->update();
    if (cell)
        Q_EMIT selectionCommitted(*cell);
}

void GridArea::onLongPress()
{
    // The long press counts only while the press is still held, not dragging, on a tile, in use
    // mode. Marking it consumed keeps the release from also emitting a tap.
    if (!m_press || m_press->dragging || !m_press->tileId || m_mode != GridMode::use)
        return;
    m_press->consumed = true;
    Q_EMIT tileLongPressed(*m_press->tileId);
}

void GridArea::showEvent(QShowEvent *)
{
    // A pulse that waited while the widget was hidden can start now.
    startPulse();
}

void GridArea::hideEvent(QHideEvent *)
{
    resetPointer();
}

void GridArea::resetPointer()
{
    m_longPress.stop();
    m_press.reset();
    m_anchor.reset();
    // The overlay repaints only if a box was being shown.
    if (m_start || m_end) {
        m_start.reset();
        m_end.reset();
        m_overlay->update();
    }
}

} // namespace kelvara::ui::grid

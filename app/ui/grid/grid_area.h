#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include "data/archive/archive_records.h"
#include "data/archive/grid_geometry.h"
#include "data/archive/occupancy.h"
#include "data/catalog/catalog_database.h"
#include "ui/grid/grid_decisions.h"
#include "ui/grid/grid_layout.h"
#include "ui/shared/press_timing.h"

class QPainter;

namespace kelvara::ui {
class PartImage;
}

namespace kelvara::ui::grid {

// One child place drawn in its cell, with what it and every place inside it hold.
struct GridTile
{
    archive::Location place;
    archive::GridCell cell;
    qint64 pieces = 0;
    qint64 lots = 0;
    // The colours of its lots, in the order first met (none: a colour the catalogue lacks).
    QList<std::optional<catalog::CatalogColor>> colors;
    // The picture of its biggest lot; empty when it holds none.
    QString pictureUrl;
    std::optional<archive::Occupancy> occupancy;
};

// The grid of a container as one painted surface: empty cells, the tiles of its child places
// and the selection box; a grid of 2,000 cells costs one picture, redrawn only when its content
// changes. In design mode it turns pointer input into cell selections: press, drag and release
// selects the rectangle between two cells; a tap on a free cell selects that cell; a tap on a
// tile goes to the tile. In use mode a tap opens a tile and a long press adds pieces to it.
class GridArea : public QWidget
{
    Q_OBJECT
public:
    // How long a press must last to count as a long press.
    static constexpr int longPressMs = int(kelvara::ui::longPressDuration.count());

    explicit GridArea(QWidget *parent = nullptr);

    // The grid (its size and its children's cells) and the tiles to draw, in the children's
    // order: a later tile lies over an earlier one.
    void setContent(const archive::GridOccupancy &grid, const QList<GridTile> &tiles);
    void setMode(GridMode mode);
    // In use mode the highlighted tile pulses twice when it first shows, so that it stands out
    // from its neighbours in any palette.
    void setHighlight(const std::optional<QString> &id);
    // While a place is being placed, the selection box shows where it fits.
    void setPlacingId(const std::optional<QString> &id);

    GridMode mode() const { return m_mode; }
    const archive::GridOccupancy &grid() const { return m_grid; }
    const GridCanvas &canvas() const { return m_canvas; }
    std::optional<archive::GridPosition> anchor() const { return m_anchor; }
    std::optional<archive::GridCell> selection() const { return selectionBetween(m_start, m_end); }
    // The kind of the selection box, none when no box is shown.
    std::optional<archive::GridSelectionKind> selectionKind() const;
    bool isPulsing() const { return m_pulse.state() == QAbstractAnimation::Running; }

    // In widget coordinates: the middle of a cell, a tile's rectangle (empty for none).
    QPoint cellCenter(int row, int col) const;
    QRectF tileRect(const QString &id) const;
    // The tiles that show their biggest lot's picture, with the picture's rectangle.
    QHash<QString, QRectF> pictureRects() const;
    // The lines of a tile's count as drawn (none when it shows no count).
    QStringList countLines(const QString &id) const;

Q_SIGNALS:
    void tileTapped(const QString &id);
    void tileLongPressed(const QString &id);
    // The selection was let go (or a free cell tapped) in design mode; the box is already gone.
    void selectionCommitted(const archive::GridCell &cell);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Press
    {
        QPointF position;
        archive::GridPosition cell;
        std::optional<QString> tileId;
        bool dragging = false;
        bool consumed = false; // a long press already acted
    };
    // Where each part of a tile goes, worked out when the content or the size changes.
    struct TileFrame
    {
        QRectF rect;       // inside the tile's margin
        TilePlan plan;
        QRectF label;
        QRectF handle;
        QRectF picture;
        QRectF dots;
        QRectF count;
        QRectF bar;
        QStringList labelLines;
        QStringList countLines;
    };

    void relayout();
    TileFrame frameOf(const GridTile &tile) const;
    void paintLayer();
    void paintTile(QPainter &painter, const GridTile &tile, const TileFrame &frame) const;
    void paintEmptyCell(QPainter &painter, const QRectF &cell, const QPixmap &plus) const;
    void invalidateLayer();
    std::optional<qsizetype> tileAt(const QPointF &position) const;
    archive::GridPosition cellUnder(const QPointF &position) const;
    QRectF gridRect() const;
    void resetPointer();
    void onLongPress();
    // One picture widget per tile with room for its biggest lot's picture.
    void syncPictures();
    void paintSelection(QPainter &painter) const;
    void paintPulse(QPainter &painter) const;
    void startPulse();

    archive::GridOccupancy m_grid{0, 0, {}};
    QList<GridTile> m_tiles;
    QList<TileFrame> m_frames;
    QHash<QString, qsizetype> m_tileIndex;
    GridCanvas m_canvas;
    GridMode m_mode = GridMode::use;
    std::optional<QString> m_highlight;
    bool m_pulsePending = false;
    QVariantAnimation m_pulse;
    std::optional<QString> m_placingId;

    std::optional<archive::GridPosition> m_anchor;
    std::optional<archive::GridPosition> m_start;
    std::optional<archive::GridPosition> m_end;
    std::optional<Press> m_press;
    QTimer m_longPress;

    // Everything but the pictures and the selection box, at the screen's pixel ratio.
    QPixmap m_layer;
    bool m_layerValid = false;
    QHash<QString, PartImage *> m_pictures;
    // Above the pictures: the highlight's pulse and the selection box.
    QWidget *m_overlay;
};

} // namespace kelvara::ui::grid

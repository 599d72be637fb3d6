#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QString>

#include "data/archive/archive_reads.h"
#include "data/archive/location_tree.h"
#include "data/archive/occupancy.h"
#include "ui/location_scene/scene_layout.h"
#include "ui/shared/press_timing.h"

namespace kelvara::ui {

// The places page's map view: the whole storage drawn as one picture, each room a panel with
// its plaque and floor, furniture with its shelves, cabinets with their drawer grids, boxes,
// bags and compartments, each with its fill bar and its most stored colours.
//
// The page hands it everything it draws and is called back for what the user does:
//   scene->setInputs(tree, subtreeTotals, inventoryRows, occupancyOrNull);
//   scene->setOpenHandler([this](const Location &place) { onAction(open, place); });
//   scene->setMenuHandler([this](const Location &place, QPoint global) { menuAt(place, global); });
// A tap opens the innermost place under the pointer; the release of a secondary click or the
// start of a long press asks for its menu at the pointer. Resting the mouse on a place for
// 400 ms shows its path, totals and fill.
class LocationScene : public QAbstractScrollArea
{
    Q_OBJECT
public:
    using OpenHandler = std::function<void(const archive::Location &place)>;
    using MenuHandler = std::function<void(const archive::Location &place, const QPoint &globalPosition)>;

    explicit LocationScene(QWidget *parent = nullptr);
    ~LocationScene() override;

    // Everything the picture shows; laid out once per call (and again only when the width, the
    // language or the theme's font changes). `totals` are the places' subtree totals;
    // `rows` are the inventory rows of all lots (empty while they load); `occupancy` is null while
    // the estimate loads, and is copied.
    void setInputs(const archive::LocationTree &tree, const QHash<QString, archive::LocationTotal> &totals,
                   const QList<InventoryRow> &rows, const archive::OccupancyModel *occupancy);

    void setOpenHandler(OpenHandler handler) { m_onOpen = std::move(handler); }
    void setMenuHandler(MenuHandler handler) { m_onMenu = std::move(handler); }

    // The picture as laid out for the present width.
    const scene::SceneLayout &sceneLayout() const { return m_layout; }
    // Where content coordinates lie in the viewport (they scroll).
    QPointF viewportPointOf(const QPointF &contentPoint) const;
    // The tooltip of a drawn place: its path, its totals and, when known, its fill.
    QString toolTipOf(const scene::SceneNode &node) const;

    // How long the pointer rests before a tooltip, and how long a press lasts to be long.
    static constexpr int toolTipDelayMs = 400;
    static constexpr int longPressMs = int(kelvara::ui::longPressDuration.count());

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void rebuildPlan();
    void relayout();
    void updateScrollBars();
    QPointF contentPointOf(const QPointF &viewportPoint) const;
    const scene::SceneNode *nodeAt(const QPointF &viewportPoint) const;
    void hover(const QPointF &viewportPoint);
    void showToolTip();
    void cancelPress();

    scene::SceneInputs m_inputs;
    std::optional<archive::OccupancyModel> m_occupancy;
    std::unique_ptr<scene::SceneFonts> m_fonts;
    std::unique_ptr<scene::ScenePlan> m_plan;
    scene::SceneLayout m_layout;
    double m_layoutWidth = -1;

    OpenHandler m_onOpen;
    MenuHandler m_onMenu;

    // The place under the resting mouse, by id (a new layout keeps it).
    std::optional<QString> m_hovered;
    QPoint m_hoverGlobal;
    QBasicTimer m_toolTipTimer;
    // No tooltip after a press until the pointer moves on to another place.
    bool m_toolTipBlocked = false;

    struct Press
    {
        QString placeId;
        QPointF position; // viewport
        QPoint global;
    };
    std::optional<Press> m_press;
    QBasicTimer m_longPressTimer;
};

} // namespace kelvara::ui

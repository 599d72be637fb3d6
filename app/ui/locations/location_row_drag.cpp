#include "ui/locations/location_row_drag.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include "ui/locations/location_drag.h"
#include "ui/locations/location_list.h"
#include "ui/locations/locations_page.h"
#include "ui/locations/tree_row.h"

namespace kelvara::ui::locations {

namespace {

constexpr double draggedRowOpacity = 0.4;

// Fades a row while its place is dragged. The list hands rows on to other places as it scrolls,
// so the look is read from the row's place each time.
void refreshRowLook(TreeRow &row, const LocationDrag &drag)
{
    const archive::Location *place = row.place();
    const bool dragged = place && drag.draggingId() == place->id;
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(row.graphicsEffect());
    if (dragged && !fade) {
        fade = new QGraphicsOpacityEffect;
        fade->setOpacity(draggedRowOpacity);
        row.setGraphicsEffect(fade);
    } else if (!dragged && fade) {
        row.setGraphicsEffect(nullptr);
    }
    row.update();
}

// Paints the drop highlight behind a row's content while its place would take the drop.
class DropHighlighter : public QObject
{
public:
    DropHighlighter(TreeRow &row, LocationDrag &drag)
        : QObject(&row)
        , m_row(row)
        , m_drag(&drag)
    {
        row.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_row && event->type() == QEvent::Paint && m_drag && m_drag->targetId()) {
            const archive::Location *place = m_row.place();
            if (place && m_drag->targetId() == place->id) {
                QPainter painter(&m_row);
                paintDropHighlight(painter, QRectF(m_row.contentRect()).adjusted(1, 1, -1, -1));
            }
        }
        return false;
    }

private:
    TreeRow &m_row;
    QPointer<LocationDrag> m_drag;
};

// The drag over one page's list, made with the page's first place row and owned by the page.
LocationDrag &pageDrag(LocationsPage &page)
{
    if (auto *drag = page.findChild<LocationDrag *>(QString(), Qt::FindDirectChildrenOnly))
        return *drag;
    LocationList *list = page.list();
    QWidget *viewport = list->viewport();
    auto *drag = new LocationDrag(
        page.providers(), viewport,
        [list](const QPoint &at) -> std::optional<DragRow> {
            const std::optional<qsizetype> index = list->rowAt(at);
            TreeRow *row = index ? list->rowWidget(*index) : nullptr;
            if (!row || !row->place())
                return std::nullopt;
            return DragRow{*row->place(), list->rowRect(*index)};
        },
        &page);
    auto *strip = new RootDropStrip;
    page.setRootTarget(strip);
    drag->setRootStrip(strip);

    const auto refreshRows = [viewport, drag] {
        for (TreeRow *row : viewport->findChildren<TreeRow *>(QString(), Qt::FindDirectChildrenOnly))
            refreshRowLook(*row, *drag);
    };
    QObject::connect(drag, &LocationDrag::started, &page, [&page, refreshRows](const archive::Location &place) {
        page.setDragging(place.id);
        refreshRows();
    });
    QObject::connect(drag, &LocationDrag::ended, &page, [&page, refreshRows] {
        page.setDragging(std::nullopt);
        refreshRows();
    });
    QObject::connect(drag, &LocationDrag::targetChanged, &page, refreshRows);
    // Rows taken over by other places while the list scrolls.
    QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, &page, [drag, refreshRows] {
        if (drag->isDragging())
            refreshRows();
    });
    return *drag;
}

} // namespace

void joinPageDrag(LocationsPage &page, TreeRow &row)
{
    new DropHighlighter(row, pageDrag(page));
}

} // namespace kelvara::ui::locations

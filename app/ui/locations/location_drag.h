#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QFuture>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "data/archive/archive_records.h"
#include "ui/shared/press_timing.h"

class QPainter;

namespace kelvara {
class Providers;
}

// Moving places by dragging their rows in the place list onto another place's row, or onto the
// strip that stands for the top level.
namespace kelvara::ui::locations {

// The strip above the list that takes a place to the top level while a drag runs: an arrow
// rising to a bar and "Drop here to move to the top level", in a rounded outlined box that fills
// with the primary container while an acceptable drag is over it.
class RootDropStrip : public QWidget
{
    Q_OBJECT
public:
    explicit RootDropStrip(QWidget *parent = nullptr);

    // An acceptable drag is over the strip.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // The box inside the strip's outer margins, where a drop lands.
    QRect boxRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    bool m_active = false;
};

// What the pointer carries during a drag: the place's kind badge and name on a raised surface.
class DragFeedback : public QWidget
{
    Q_OBJECT
public:
    explicit DragFeedback(const archive::Location &place, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    archive::Location m_place;
};

// Draws the look of a row that would take the dragged place: a rounded box in the primary
// container at 60 % with a primary border 2 wide. Rows paint it behind their content.
void paintDropHighlight(QPainter &painter, const QRectF &rect);

// A place row under a point of the list: the place and where its row lies in the list.
struct DragRow
{
    archive::Location place;
    QRect rect;
};

// The drag of places over one list. A press held for 500 ms on a place row without moving away
// starts it; from then on the pointer carries the place's feedback, the rows and the strip under
// it report whether they would take the place, and the release drops it: the target is hit
// tested where the pointer is let go, the move rule is asked with the places as they are then,
// and an accepted drop moves the place (one undoable change) and opens the target in the list.
// A quick tap, a press that moves away and a press on anything but a place row start nothing.
// Escape cancels a drag.
class LocationDrag : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds longPress = kelvara::ui::longPressDuration;
    // The place row under a point of the list, none elsewhere (a folded series, empty space).
    using RowAt = std::function<std::optional<DragRow>(const QPoint &listPosition)>;

    // `list` is the widget the rows are in (its children included); `rowAt` finds them.
    LocationDrag(Providers &providers, QWidget *list, RowAt rowAt, QObject *parent = nullptr);
    ~LocationDrag() override;

    // The strip for the top level; the page puts it above the list and shows it while dragging.
    void setRootStrip(RootDropStrip *strip);

    bool isDragging() const { return m_dragged.has_value(); }
    // The place being dragged, none while no drag runs.
    std::optional<QString> draggingId() const;
    // The place whose row would take the drop now; none when no row would.
    std::optional<QString> targetId() const { return m_target; }
    DragFeedback *feedback() const { return m_feedback; }

Q_SIGNALS:
    // A drag began: the page shows the strip and draws the place's row faded.
    void started(const kelvara::archive::Location &place);
    // The row that would take the drop changed (none: no row would); the list highlights it.
    void targetChanged(const std::optional<QString> &placeId);
    // The drag ended, dropped or not: the page hides the strip.
    void ended();
    // An accepted drop: the place is being moved into the target (none: the top level).
    void moveStarted(const QString &placeId, const std::optional<QString> &targetId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Over { nothing, strip, row };
    struct Hit
    {
        Over over = Over::nothing;
        std::optional<archive::Location> place;
        bool acceptable = false;
    };

    bool isInList(QObject *watched) const;
    void startDrag();
    void track(const QPoint &global);
    void drop(const QPoint &global);
    void finish();
    Hit hitAt(const QPoint &global) const;

    Providers &m_providers;
    QPointer<QWidget> m_list;
    RowAt m_rowAt;
    QPointer<RootDropStrip> m_strip;
    QTimer m_pressTimer;
    // Where the pending long press went down, in global coordinates, and when.
    std::optional<QPoint> m_pressAt;
    quint64 m_pressTime = 0;
    // The row it went down on, and where on the list.
    std::optional<DragRow> m_pressRow;
    QPoint m_pressPoint;
    // The widget the pending long press went down on.
    QPointer<QWidget> m_pressed;
    // A release sent to that widget when the drag starts; not a drop.
    bool m_cancellingPress = false;
    std::optional<archive::Location> m_dragged;
    // The pointer's offset from the feedback's top-left corner.
    QPoint m_grab;
    std::optional<QString> m_target;
    QPointer<DragFeedback> m_feedback;
};

// Moves the place `placeId` into `target` (none: the top level) and, once moved, opens the target
// in the list so that the place shows under it. A failed move shows its error for 4 s and opens
// nothing.
QFuture<void> moveLocationInto(const QWidget *context, Providers &providers, const QString &placeId,
                               const std::optional<archive::Location> &target);

} // namespace kelvara::ui::locations

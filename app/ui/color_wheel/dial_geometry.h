#pragma once

#include <cmath>
#include <deque>

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QtGlobal>

#include "data/catalog/catalog_database.h"

// The colour dial's maths without widgets: where its rings, dots and centre lie, which item a
// ring's position shows, where a ring turns to, and how pointer moves, releases and wheel turns
// become ring motion. Angles are in radians, clockwise from the positive x axis with y pointing
// down; a ring's position is measured in items (2.0: item 2 at the pointer).
namespace kelvara::ui::color_wheel {

enum class DialRing { center, inner, outer };

struct DialGeometry
{
    // The dial's side; its centre is (side / 2, side / 2).
    double side = 0;
    double outerRadius = 0;
    double outerDot = 0;
    bool hasInner = false;
    double innerRadius = 0;
    double innerDot = 0;
    double centerRadius = 0;

    // Of a dial of `side` with `colorCount` colours on the outer ring and `familyCount` families
    // on the inner one (an inner ring only for two or more, and only where it has room). Radii
    // never go below 0, however small the side.
    static DialGeometry of(double side, int colorCount, int familyCount);

    QPointF center() const { return {side / 2, side / 2}; }
    double radius(DialRing ring) const;
    double dot(DialRing ring) const;
    // The width of the tracks the dots run on; the inner one is 0 without an inner ring.
    double outerTrackWidth() const { return outerDot + 14; }
    double innerTrackWidth() const { return hasInner ? innerDot + 12 : 0; }

    // Where item `index` of a ring of `count` items at `position` sits: the item at the position
    // straight above the centre, the following ones clockwise.
    QPointF itemCenter(DialRing ring, int index, double position, int count) const;
    // The angle of a point as seen from the centre.
    double angleOf(const QPointF &point) const;
    // The centre zone (within 0.6 of the centre's radius), the inner ring (up to halfway to the
    // outer one) or the outer ring (everywhere else).
    DialRing ringAt(const QPointF &point) const;
    // The item of a ring nearest to `point` when a tap there hits it: within the ring's dot
    // diameter, at least 22; the lowest index among equally near ones. -1 for none.
    int tappedItem(DialRing ring, const QPointF &point, double position, int count) const;
};

double itemAngle(int index, double position, int count);

// Rounds to the nearest whole number, halves away from zero.
inline double roundHalfAway(double value)
{
    return value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
}

// The item a ring at `position` shows at its pointer: round(position) modulo `count`, never
// negative; 0 for a ring without items.
int ringIndex(double position, int count);
// The position nearest to `position` that shows `index`: the way to it is never longer than half
// a turn.
double nearestPosition(int index, double position, int count);

// Where a ring let go at `position` with `velocity` (items per second) comes to rest: a quarter
// second's worth of the velocity further, rounded to an item; the animation's length, 60 ms per
// item of way plus 180, within 180 … 700.
struct SettleMotion
{
    double target = 0;
    int durationMs = 0;

    bool operator==(const SettleMotion &) const = default;
};
SettleMotion settleMotion(double position, double velocity);

// The change from one pointer angle to the next, brought into −π … π.
double angleStep(double from, double to);
// How far a ring of `count` items turns when the pointer turns by `angle` round the centre: the
// dots follow the pointer.
double itemsForAngle(double angle, int count);
// The angular velocity (radians per second) of a pointer at `point` (from the centre) moving at
// `velocity` (pixels per second).
double angularVelocity(const QPointF &point, const QPointF &velocity);

// The scroll of a wheel event in pixels, positive when scrolling down or right (the following
// items come to the pointer): the larger of its vertical and horizontal parts. A wheel notch is
// 40 pixels, so one item; touchpads give pixels.
double wheelScroll(const QPoint &angleDelta, const QPoint &pixelDelta);
// Pixels of wheel scroll per item.
inline constexpr double kWheelPixelsPerItem = 40;

// The pointer's velocity at a release, from its recent positions: a straight-line fit over the
// samples of the last 100 ms; none when the pointer rested 40 ms or more before the release.
class VelocityTracker
{
public:
    void reset() { m_samples.clear(); }
    void add(qint64 timeMs, const QPointF &position);
    // In pixels per second.
    QPointF velocityAt(qint64 releaseMs) const;

private:
    struct Sample
    {
        qint64 timeMs;
        QPointF position;
    };
    std::deque<Sample> m_samples;
};

// A family dot's pie: of the family's colours the (at most) four with the most catalogue parts,
// in hue order.
QList<catalog::CatalogColor> familySamples(const QList<catalog::CatalogColor> &colors);

} // namespace kelvara::ui::color_wheel

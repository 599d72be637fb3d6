/*
 * Works out the dial's layout, hit tests and ring motion without widgets. DialGeometry::of sizes
 * the rings from the dial's side and item counts, and the other members read that layout. The free
 * functions turn a ring's position in items into angles, indexes and settle targets. They also
 * turn pointer angles, wheel deltas and release velocities into items or radians for the ring's
 * motion. VelocityTracker keeps a sliding window of pointer samples and fits a line through those
 * after the pointer's last rest to get the release velocity. familySamples picks the colours for a
 * family dot.
 */
#include "ui/color_wheel/dial_geometry.h"

#include <algorithm>
#include <numbers>
#include <vector>

#include "ui/color_wheel/color_families.h"

namespace kelvara::ui::color_wheel {

namespace {

constexpr double kTau = 2 * std::numbers::pi;
// Room between the outer ring's dots and the dial's edge (for the pointer).
constexpr double kOuterInset = 38;
// Each ring's dot diameter is this share of the arc between neighbouring items, bounded by the min
// and max below.
constexpr double kOuterDotShare = 0.78;
constexpr double kOuterDotMin = 12;
constexpr double kOuterDotMax = 38;
constexpr double kInnerShare = 0.66;
constexpr double kInnerGap = 34;
constexpr double kInnerDotShare = 0.7;
constexpr double kInnerDotMin = 14;
constexpr double kInnerDotMax = 32;
// The centre's radius keeps clear of the innermost ring's dots by this share of their diameter.
constexpr double kCenterClear = 0.9;
constexpr double kCenterZone = 0.6;
constexpr double kLeastTapReach = 22;
constexpr double kSettleLead = 0.25;
constexpr int kSettleMsPerItem = 60;
constexpr int kSettleMinMs = 180;
constexpr int kSettleMaxMs = 700;
constexpr qint64 kVelocityHorizonMs = 100;
constexpr qint64 kPointerRestedMs = 40;
constexpr int kFamilySamples = 4;
constexpr double kWheelNotch = 120;

// The diameter of `count` dots spread round a ring of `radius`, within limits; the upper limit
// for a ring without dots.
double dotFor(double radius, int count, double share, double least, double most)
{
    if (count <= 0)
        return most;
    // The arc per dot times the share; e.g. radius 100 with 20 dots gives 628.3 / 20 × 0.78 ≈
    // 24.5, inside 12 … 38.
    return std::clamp(radius * kTau / count * share, least, most);
}

} // namespace

DialGeometry DialGeometry::of(double side, int colorCount, int familyCount)
{
    DialGeometry g;
    g.side = side;
    // E.g. side 300 gives an outer radius of 112.
    g.outerRadius = std::max(0.0, side / 2 - kOuterInset);
    // With 40 colours: 112 × τ / 40 × 0.78 ≈ 13.7.
    g.outerDot = dotFor(g.outerRadius, colorCount, kOuterDotShare, kOuterDotMin, kOuterDotMax);
    // On small dials the room left for the inner ring runs out: it shrinks to the centre, and
    // without room there is none.
    g.innerRadius = std::max(0.0, std::min(kInnerShare * g.outerRadius,
                                           g.outerRadius - (g.outerDot + 14) / 2 - kInnerGap));
    // E.g. with 8 families: innerRadius = min(73.9, 112 − 13.9 − 34) ≈ 64.1, and the inner dot
    // 64.1 × τ / 8 × 0.7 ≈ 35.3 is held to 32.
    g.hasInner = familyCount > 1 && g.innerRadius > 0;
    g.innerDot = dotFor(g.innerRadius, familyCount, kInnerDotShare, kInnerDotMin, kInnerDotMax);
    // With the inner ring the centre stops short of its dots (64.1 − 0.9 × 32 ≈ 35.3); without it,
    // short of the outer ones.
    g.centerRadius = std::max(0.0, g.hasInner ? g.innerRadius - kCenterClear * g.innerDot
                                              : g.outerRadius - kCenterClear * g.outerDot);
    return g;
}

double DialGeometry::radius(DialRing ring) const
{
    switch (ring) {
    case DialRing::outer:
        return outerRadius;
    case DialRing::inner:
        return innerRadius;
    case DialRing::center:
        break;
    }
    return centerRadius;
}

double DialGeometry::dot(DialRing ring) const
{
    return ring == DialRing::inner ? innerDot : outerDot;
}

double itemAngle(int index, double position, int count)
{
    // The −τ/4 puts the item at the position straight up, since y points down; e.g. 8 items at
    // position 2, item 3 lies at τ/8 − τ/4 = −π/4, up and to the right. count is at least 1, so
    // zero items never divide by zero.
    return (index - position) * kTau / std::max(count, 1) - kTau / 4;
}

QPointF DialGeometry::itemCenter(DialRing ring, int index, double position, int count) const
{
    const double angle = itemAngle(index, position, count);
    return center() + QPointF(std::cos(angle), std::sin(angle)) * radius(ring);
}

double DialGeometry::angleOf(const QPointF &point) const
{
    return std::atan2(point.y() - side / 2, point.x() - side / 2);
}

DialRing DialGeometry::ringAt(const QPointF &point) const
{
    const QPointF d = point - center();
    const double distance = std::hypot(d.x(), d.y());
    // The tap zone is smaller than the drawn centre, so taps near the ring's dots go to the ring.
    if (distance < kCenterZone * centerRadius)
        return DialRing::center;
    if (hasInner && distance < (innerRadius + outerRadius) / 2)
        return DialRing::inner;
    return DialRing::outer;
}

int DialGeometry::tappedItem(DialRing ring, const QPointF &point, double position, int count) const
{
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        const QPointF d = itemCenter(ring, i, position, count) - point;
        const double distance = std::hypot(d.x(), d.y());
        // Strict < keeps the first, lowest index among equally near items.
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    // Small dots still get a 22-pixel reach; -1 also when the ring has no items.
    if (best < 0 || bestDistance > std::max(dot(ring), kLeastTapReach))
        return -1;
    return best;
}

int ringIndex(double position, int count)
{
    if (count <= 0 || !std::isfinite(position))
        return 0;
    // E.g. position −0.6 with 5 items: rounds to −1, fmod gives −1, and adding 5 yields 4.
    const double rounded = std::fmod(roundHalfAway(position), double(count));
    return int(rounded < 0 ? rounded + count : rounded);
}

double nearestPosition(int index, double position, int count)
{
    const int n = std::max(count, 1);
    // Whole turns are added to index to land nearest the position; e.g. index 1, position 9.3, 10
    // items: 8.3 / 10 rounds to 1, so 11.
    return index + n * roundHalfAway((position - index) / n);
}

SettleMotion settleMotion(double position, double velocity)
{
    SettleMotion motion;
    // E.g. position 3.2 at 4 items per second: 3.2 + 1 = 4.2, target 4, and 60 × 0.8 + 180 = 228
    // ms.
    motion.target = roundHalfAway(position + kSettleLead * velocity);
    const double ms = kSettleMsPerItem * std::abs(motion.target - position) + kSettleMinMs;
    motion.durationMs = int(roundHalfAway(std::clamp(ms, double(kSettleMinMs), double(kSettleMaxMs))));
    return motion;
}

double angleStep(double from, double to)
{
    double step = to - from;
    // Crossing the ±π seam would show as nearly a full turn; e.g. from 3.0 to −3.0 is −6.0,
    // brought to 0.28.
    if (step > std::numbers::pi)
        step -= kTau;
    else if (step < -std::numbers::pi)
        step += kTau;
    return step;
}

double itemsForAngle(double angle, int count)
{
    // The sign is flipped because an item's angle grows as the position falls, so a clockwise
    // pointer turn lowers the position.
    return -angle / (kTau / std::max(count, 1));
}

double angularVelocity(const QPointF &point, const QPointF &velocity)
{
    const double lengthSquared = point.x() * point.x() + point.y() * point.y();
    // The cross product over r² gives radians per second; the floor of 1 keeps a pointer on the
    // centre from dividing by zero.
    return (point.x() * velocity.y() - point.y() * velocity.x()) / std::max(lengthSquared, 1.0);
}

double wheelScroll(const QPoint &angleDelta, const QPoint &pixelDelta)
{
    // Qt counts scrolling up and left as positive; the dial wants down and right.
    const QPointF scroll = pixelDelta.isNull() ? -QPointF(angleDelta) / kWheelNotch * kWheelPixelsPerItem
                                               : -QPointF(pixelDelta);
    // A notch is 120 in angleDelta, so (0, −120) scrolling down gives +40 pixels, one item.
    return std::abs(scroll.y()) > std::abs(scroll.x()) ? scroll.y() : scroll.x();
}

void VelocityTracker::add(qint64 timeMs, const QPointF &position)
{
    m_samples.push_back({timeMs, position});
    // Only samples within 100 ms of the newest are kept.
    while (!m_samples.empty() && timeMs - m_samples.front().timeMs > kVelocityHorizonMs)
        m_samples.pop_front();
}

QPointF VelocityTracker::velocityAt(qint64 releaseMs) const
{
    // A pointer that stood still for 40 ms before the release gives no fling.
    if (m_samples.empty() || releaseMs - m_samples.back().timeMs >= kPointerRestedMs)
        return {};
    // The samples since the pointer last rested, newest first.
    std::vector<Sample> recent;
    for (auto it = m_samples.rbegin(); it != m_samples.rend(); ++it) {
        // Walking back, a 40 ms gap between neighbouring samples ends the run.
        if (!recent.empty() && recent.back().timeMs - it->timeMs >= kPointerRestedMs)
            break;
        recent.push_back(*it);
    }
    if (recent.size() < 2)
        return {};
    double meanT = 0;
    QPointF meanP;
    for (const Sample &s : recent) {
        meanT += double(s.timeMs);
        meanP += s.position;
    }
    meanT /= double(recent.size());
    meanP /= double(recent.size());
    double tt = 0;
    QPointF tp;
    for (const Sample &s : recent) {
        const double dt = double(s.timeMs) - meanT;
        tt += dt * dt;
        tp += (s.position - meanP) * dt;
    }
    if (tt <= 0)
        return {};
    // The least-squares slope is in pixels per ms, so × 1000 gives per second; tt is 0 when every
    // sample shares one time.
    return tp / tt * 1000.0;
}

QList<catalog::CatalogColor> familySamples(const QList<catalog::CatalogColor> &colors)
{
    QList<catalog::CatalogColor> most = colors;
    // The stable sort keeps catalogue order among colours with as many parts.
    std::stable_sort(most.begin(), most.end(), [](const catalog::CatalogColor &a, const catalog::CatalogColor &b) {
        return a.numParts > b.numParts;
    });
    most.resize(std::min<qsizetype>(most.size(), kFamilySamples));
    // Only the kept (at most) four are handed to sortByHue.
    return sortByHue(most);
}

} // namespace kelvara::ui::color_wheel

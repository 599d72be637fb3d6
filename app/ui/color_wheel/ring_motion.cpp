#include "ui/color_wheel/ring_motion.h"

#include <cstdlib>

#include "ui/color_wheel/dial_geometry.h"

namespace kelvara::ui::color_wheel {

RingMotion::RingMotion(QObject *parent)
    : QObject(parent)
{
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setPosition(value.toDouble()); });
}

int RingMotion::index() const
{
    return ringIndex(m_position, m_count);
}

bool RingMotion::isAnimating() const
{
    return m_animation.state() == QAbstractAnimation::Running;
}

double RingMotion::target() const
{
    return isAnimating() ? m_animation.endValue().toDouble() : m_position;
}

void RingMotion::jump(int index)
{
    stop();
    m_lastIndex = index;
    if (m_position != index) {
        m_position = index;
        Q_EMIT moved();
    }
}

void RingMotion::animateTo(int index)
{
    animate(nearestPosition(index, m_position, m_count), turnMs);
}

void RingMotion::dragBy(double items)
{
    stop();
    setPosition(m_position + items);
}

void RingMotion::settle(double velocity)
{
    const SettleMotion motion = settleMotion(m_position, velocity);
    animate(motion.target, motion.durationMs);
}

void RingMotion::stop()
{
    m_animation.stop();
}

void RingMotion::animate(double target, int durationMs)
{
    m_animation.stop();
    if (target == m_position)
        return;
    m_animation.setStartValue(m_position);
    m_animation.setEndValue(target);
    m_animation.setDuration(durationMs);
    m_animation.start();
}

void RingMotion::setPosition(double position)
{
    // Starting an animation restates the position it starts from: nothing to report yet, and no
    // report from inside the caller's own change.
    if (position == m_position)
        return;
    const double from = m_position;
    m_position = position;
    Q_EMIT moved();
    if (m_count <= 1)
        return;
    // The item it starts from, when the last report named another (the chooser asked for a new
    // index), then every item on the way, also when one step passes several.
    report(ringIndex(from, m_count));
    const qint64 start = qint64(roundHalfAway(from));
    const qint64 end = qint64(roundHalfAway(position));
    const qint64 direction = end > start ? 1 : -1;
    // More than a turn in one step passes every item; the last turn names them all.
    qint64 k = std::abs(end - start) > m_count ? end - direction * m_count : start;
    while (k != end) {
        k += direction;
        report(ringIndex(double(k), m_count));
    }
}

void RingMotion::report(int index)
{
    if (index == m_lastIndex)
        return;
    m_lastIndex = index;
    Q_EMIT indexReported(index);
}

} // namespace kelvara::ui::color_wheel

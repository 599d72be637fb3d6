#pragma once

#include <QObject>
#include <QVariantAnimation>

// The rotation of one ring of the colour dial: its position in items, moved by drags, wheel turns
// and animations, and a report each time another item comes to the pointer.
namespace kelvara::ui::color_wheel {

class RingMotion : public QObject
{
    Q_OBJECT
public:
    static constexpr int turnMs = 280;

    explicit RingMotion(QObject *parent = nullptr);

    double position() const { return m_position; }
    // The number of items; 1 until set.
    int count() const { return m_count; }
    void setCount(int count) { m_count = count; }
    // The item at the pointer: 0 for a ring without items.
    int index() const;
    // The last index reported (or jumped to).
    int lastIndex() const { return m_lastIndex; }
    void setLastIndex(int index) { m_lastIndex = index; }
    bool isAnimating() const;
    // Where the running animation ends (the position when none runs).
    double target() const;

    // To item `index` at once, without a report.
    void jump(int index);
    // To item `index` over 280 ms by the shorter way round, reporting each item it passes.
    void animateTo(int index);
    // By `items` at once (a drag or a wheel turn), stopping any animation.
    void dragBy(double items);
    // Comes to rest on an item after a release at `velocity` items per second (see settleMotion).
    void settle(double velocity = 0);
    void stop();

Q_SIGNALS:
    // The position changed (repaint).
    void moved();
    // Another item came to the pointer.
    void indexReported(int index);

private:
    void animate(double target, int durationMs);
    void setPosition(double position);
    void report(int index);

    QVariantAnimation m_animation;
    double m_position = 0;
    int m_count = 1;
    int m_lastIndex = 0;
};

} // namespace kelvara::ui::color_wheel

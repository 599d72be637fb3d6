#pragma once

#include <array>
#include <optional>

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include "data/catalog/catalog_database.h"
#include "ui/color_wheel/color_chooser_model.h"
#include "ui/color_wheel/dial_geometry.h"

namespace kelvara::ui::color_wheel {

class RingMotion;

// What the middle of the dial shows: the current colour and, with the family ring, the ring
// family's label.
struct DialCenter
{
    std::optional<catalog::CatalogColor> color;
    QString familyName;

    bool operator==(const DialCenter &) const = default;
};

// The round control of the colour chooser: an outer ring of colour dots that turns under a fixed
// pointer at the top, an optional inner ring of family dots with a pointer of its own, and the
// current colour in the middle. A ring turns by dragging along it (and spins on when let go), by
// the wheel (one item a notch, coming to rest 140 ms after the last turn) or by a tap on a dot
// (over 280 ms, the shorter way round). Each item that the user brings under a pointer is
// reported; the chooser decides and hands the dial its new lists and indexes, which it follows: a
// new list jumps there silently, a new index on the same list turns there without reporting the
// items it passes (the chooser already stands on the new one). A tap in the middle or on the
// current colour's dot chooses.
class ColorDial : public QWidget
{
    Q_OBJECT
public:
    static constexpr int wheelSettleMs = 140;

    explicit ColorDial(QWidget *parent = nullptr);
    ~ColorDial() override;

    // The colour ring and, with two or more families, the family ring (an empty list: none).
    void setRings(const QList<catalog::CatalogColor> &colors, int colorIndex, const QList<FamilyColors> &families,
                  int familyIndex);
    void setCenter(const DialCenter &center);
    // Whether a tap in the middle or on the current dot chooses (only while there is a colour).
    void setCenterTapEnabled(bool enabled) { m_centerTapEnabled = enabled; }

    const QList<catalog::CatalogColor> &colors() const { return m_colors; }
    const QList<FamilyColors> &families() const { return m_families; }
    const DialCenter &center() const { return m_center; }
    // For tests and screens: the rings, the geometry of the current size and where an item's dot
    // is now, in the dial's coordinates.
    RingMotion *outerRing() const { return m_outer; }
    RingMotion *innerRing() const { return m_inner; }
    const DialGeometry &geometry() const { return m_geometry; }
    QPointF itemPoint(DialRing ring, int index) const;

    QSize sizeHint() const override { return {540, 540}; }

Q_SIGNALS:
    void colorChanged(int index);
    void familyChanged(int index);
    void centerTapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    RingMotion *ring(DialRing ring) const;
    int countOf(DialRing ring) const;
    void relayout();
    void tap(const QPointF &point);
    void paintTracks(QPainter &painter) const;
    void paintColorDots(QPainter &painter);
    void paintFamilyDots(QPainter &painter) const;
    void paintCenter(QPainter &painter) const;
    const QPixmap &dotPixmap(const catalog::CatalogColor &color, double diameter);

    QList<catalog::CatalogColor> m_colors;
    QList<FamilyColors> m_families;
    // The pie colours of each family dot.
    QList<QList<QColor>> m_familySamples;
    DialCenter m_center;
    bool m_centerTapEnabled = false;
    RingMotion *m_outer;
    RingMotion *m_inner;
    DialGeometry m_geometry;

    // A press, and the drag it became once the pointer moved past the slop.
    std::optional<QPointF> m_pressAt;
    std::optional<DialRing> m_dragRing;
    double m_lastAngle = 0;
    VelocityTracker m_velocity;

    QTimer m_scrollTimer;
    DialRing m_scrollRing = DialRing::outer;

    // Each ring (outer, inner) turning to the index the chooser gave, until the user turns it.
    std::array<bool, 2> m_following{};

    // Drawn dots by colour, transparency and size in device pixels; emptied when the theme changes.
    QHash<quint64, QPixmap> m_dots;
};

} // namespace kelvara::ui::color_wheel

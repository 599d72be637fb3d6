/*
 * Draws and drives the colour chooser's dial. Two RingMotion objects hold the turning position of
 * the outer colour ring and the inner family ring, and DialGeometry turns the widget's size,
 * points and angles into ring positions and back. setRings takes the chooser's lists and indexes
 * and, through follow, either jumps each ring or animates it, marking it as following so that the
 * items it passes are not reported back. Presses, drags, taps and wheel turns clear that mark and
 * move a ring directly, and the ring's reports then become colorChanged or familyChanged. Every
 * ring move repaints, and paintEvent draws tracks and pointers, colour dots, family pies and the
 * centre column.
 */
#include "ui/color_wheel/color_dial.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QFontMetricsF>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include "ui/color_wheel/ring_motion.h"
#include "ui/shared/clamped_label.h"
#include "ui/shared/color_dot.h"
#include "ui/shared/formatting.h"
#include "ui/theme/theme.h"

namespace kelvara::ui::color_wheel {

namespace {

// A press that moves no further than this is a tap.
constexpr double kDragSlop = 4;
// The current colour's dot is drawn this much larger than the others, and the current family's dot
// by the next factor.
constexpr double kCurrentDotScale = 1.3;
constexpr double kCurrentFamilyScale = 1.25;
// The centre's content keeps this share of the centre radius clear of the circle's edge on each
// side.
constexpr double kCenterInset = 0.12;
// The centre dot takes this share of the free width, held between the two bounds below.
constexpr double kCenterDotShare = 0.42;
constexpr double kCenterDotMin = 24;
constexpr double kCenterDotMax = 64;

// Lists count as the same when they hold the same colour ids in the same order, so a change in
// other fields alone keeps the stored list and the ring's place. Lists of different lengths are
// never the same, since the four-iterator form of std::equal compares lengths too.
bool sameColors(const QList<catalog::CatalogColor> &a, const QList<catalog::CatalogColor> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const catalog::CatalogColor &x, const catalog::CatalogColor &y) { return x.id == y.id; });
}

// Families compare by their family value only; setRings also compares the full lists, so that the
// pie samples are rebuilt when a family's colours change.
bool sameFamilies(const QList<FamilyColors> &a, const QList<FamilyColors> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const FamilyColors &x, const FamilyColors &y) { return x.family == y.family; });
}

// Follows the chooser's new list and index: a new list jumps without a report; a new index on the
// same list turns there, unless the user is turning this ring right now. Answers whether the ring
// is turning to an index the chooser gave (this one, or an earlier one it is still on its way to),
// so that the dial keeps the items it passes to itself.
bool follow(RingMotion &ring, bool sameList, int count, int index, bool dragged, bool following)
{
    // The count is set before any jump or turn below.
    ring.setCount(count);
    // An empty list has nothing to point at, and the following mark stays as it was.
    if (count == 0)
        return following;
    // A different list: jump straight to the index and stop following, so the ring's next reports
    // go to the chooser again.
    if (!sameList) {
        ring.jump(index);
        return false;
    }
    // Against the item the ring last reported, not the one it is at: a step that passes several
    // items (a late frame) reports each, and the chooser restating one of them is no new index
    // to turn back to.
    if (index != ring.lastIndex() && !dragged) {
        // The new index becomes the last reported one before the turn starts, so a later
        // restatement of it by the chooser matches the check above and starts no second turn.
        ring.setLastIndex(index);
        ring.animateTo(index);
        // Following lasts only while the turn runs; if the ring is not animating after animateTo,
        // nothing is followed.
        return ring.isAnimating();
    }
    // Same index, or the user is dragging this ring: an earlier mark is kept only while its turn
    // still runs. Example: following is true but the turn has ended, so the result is false.
    return following && ring.isAnimating();
}

// A closed three-point path, used for the pointer marks on the tracks.
QPainterPath triangle(const QPointF &a, const QPointF &b, const QPointF &c)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    return path;
}

} // namespace

ColorDial::ColorDial(QWidget *parent)
    : QWidget(parent)
    , m_outer(new RingMotion(this))
    , m_inner(new RingMotion(this))
{
    // Not opaque: only tracks, dots and the centre are painted, so the background must show
    // between them.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The inner ring starts with no items until setRings gives it a count.
    m_inner->setCount(0);
    for (RingMotion *motion : {m_outer, m_inner})
        connect(motion, &RingMotion::moved, this, qOverload<>(&QWidget::update));
    // The items a turn to the chooser's index passes are not the user's choice: told, the chooser
    // would stand on each of them in turn, and Enter or Choose would take one.
    connect(m_outer, &RingMotion::indexReported, this, [this](int index) {
        if (!m_following[0])
            Q_EMIT colorChanged(index);
    });
    connect(m_inner, &RingMotion::indexReported, this, [this](int index) {
        if (!m_following[1])
            Q_EMIT familyChanged(index);
    });

    // Each wheel step restarts this single-shot timer; when it runs out, the ring the wheel turned
    // settles with a speed of zero.
    m_scrollTimer.setSingleShot(true);
    m_scrollTimer.setInterval(wheelSettleMs);
    connect(&m_scrollTimer, &QTimer::timeout, this, [this] { ring(m_scrollRing)->settle(0); });

    // Cached dot pixmaps were drawn under the old theme, so the cache is emptied and the next
    // paint draws them again.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
        m_dots.clear();
        update();
    });
    // Lays out for the current size and empty lists, so m_geometry is usable before the first
    // setRings.
    relayout();
}

ColorDial::~ColorDial()
{
    // The timer and both ring animations are stopped first, so none of them fires into a dial
    // being torn down.
    m_scrollTimer.stop();
    m_outer->stop();
    m_inner->stop();
}

void ColorDial::setRings(const QList<catalog::CatalogColor> &colors, int colorIndex,
                         const QList<FamilyColors> &families, int familyIndex)
{
    // Both comparisons are made against the stored lists before either is replaced.
    const bool sameOuter = sameColors(colors, m_colors);
    const bool sameInner = sameFamilies(families, m_families);
    if (!sameOuter)
        m_colors = colors;
    // The family list is replaced when the families or their colours change, and the pie samples
    // are rebuilt to match: one list of display colours per family, in the same order.
    if (!sameInner || families != m_families) {
        m_families = families;
        m_familySamples.clear();
        for (const FamilyColors &family : std::as_const(m_families)) {
            QList<QColor> samples;
            for (const catalog::CatalogColor &color : familySamples(family.colors))
                samples.append(catalogColorValue(color));
            m_familySamples.append(samples);
        }
    }
    // The geometry is worked out from both lists' sizes, so it must match them before the rings
    // move and repaint.
    relayout();
    // The dragged flag tells follow whether the user is dragging this ring now, so a chooser
    // update in the middle of a drag does not pull the ring away.
    m_following[0] =
        follow(*m_outer, sameOuter, int(m_colors.size()), colorIndex, m_dragRing == DialRing::outer, m_following[0]);
    m_following[1] =
        follow(*m_inner, sameInner, int(m_families.size()), familyIndex, m_dragRing == DialRing::inner, m_following[1]);
    // A wheel turn still to come to rest would stop the turn to the chooser's index halfway.
    if (m_following[m_scrollRing == DialRing::inner ? 1 : 0])
        m_scrollTimer.stop();
    update();
}

void ColorDial::setCenter(const DialCenter &center)
{
    // Equal centres skip the repaint.
    if (center == m_center)
        return;
    m_center = center;
    update();
}

RingMotion *ColorDial::ring(DialRing which) const
{
    // Any value but inner, the centre included, gives the outer ring.
    return which == DialRing::inner ? m_inner : m_outer;
}

int ColorDial::countOf(DialRing which) const
{
    // While the geometry shows no inner ring, that ring counts as empty, so positions and taps on
    // it are worked out against zero items.
    if (which == DialRing::inner)
        return m_geometry.hasInner ? int(m_families.size()) : 0;
    return int(m_colors.size());
}

QPointF ColorDial::itemPoint(DialRing which, int index) const
{
    // Uses the ring's live position, so the point follows the dot during a turn.
    return m_geometry.itemCenter(which, index, ring(which)->position(), countOf(which));
}

void ColorDial::relayout()
{
    // The dial is laid out in the largest square that fits, from the smaller side.
    m_geometry = DialGeometry::of(std::min(width(), height()), int(m_colors.size()), int(m_families.size()));
}

void ColorDial::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// --- input ---

void ColorDial::mousePressEvent(QMouseEvent *event)
{
    // Other buttons are ignored so that they go on to the parent.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The user takes the rings over from the chooser.
    m_following = {};
    // The press point is kept so that a later move can tell a tap from a drag and find the ring
    // under the press; no ring is chosen yet.
    m_pressAt = event->position();
    m_dragRing.reset();
    // Velocity tracking starts again with this press as its first sample.
    m_velocity.reset();
    m_velocity.add(qint64(event->timestamp()), event->position());
    event->accept();
}

void ColorDial::mouseMoveEvent(QMouseEvent *event)
{
    // Moves with no press in progress, or with the left button up, are ignored.
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF at = event->position();
    m_velocity.add(qint64(event->timestamp()), at);
    if (!m_dragRing) {
        // Within kDragSlop of the press it stays a tap; for example, a 3-pixel wobble turns
        // nothing.
        if (QLineF(*m_pressAt, at).length() <= kDragSlop)
            return;
        // The drag turns the ring under the press, from where the press was.
        m_dragRing = m_geometry.ringAt(*m_pressAt);
        // A ring taken over by the drag first stops its own turn or spin.
        if (*m_dragRing != DialRing::center)
            ring(*m_dragRing)->stop();
        // Angles are measured from the press point, so the first move turns by the whole distance
        // past the slop.
        m_lastAngle = m_geometry.angleOf(*m_pressAt);
    }
    // A drag that began in the centre turns nothing, and its release is no tap either.
    if (*m_dragRing == DialRing::center)
        return;
    const double angle = m_geometry.angleOf(at);
    // Only the change since the last move counts, turned into this ring's items before dragBy.
    const double step = angleStep(m_lastAngle, angle);
    m_lastAngle = angle;
    ring(*m_dragRing)->dragBy(itemsForAngle(step, countOf(*m_dragRing)));
}

void ColorDial::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressAt || event->button() != Qt::LeftButton)
        return;
    m_pressAt.reset();
    // The drag ring is taken and cleared in one step, so the next press starts without it.
    const std::optional<DialRing> dragged = std::exchange(m_dragRing, std::nullopt);
    if (!dragged) {
        // No drag, so the press was a tap at the release point.
        tap(event->position());
        return;
    }
    if (*dragged == DialRing::center)
        return;
    // The pointer's speed at release becomes an angular speed about the dial's centre and then a
    // speed in items for settle, so a fling spins the ring on.
    const QPointF velocity = m_velocity.velocityAt(qint64(event->timestamp()));
    const double omega = angularVelocity(event->position() - m_geometry.center(), velocity);
    ring(*dragged)->settle(itemsForAngle(omega, countOf(*dragged)));
}

void ColorDial::tap(const QPointF &point)
{
    // A tap in the centre chooses when that is enabled. Elsewhere it finds the dot under the
    // point, and a negative item means none.
    const DialRing which = m_geometry.ringAt(point);
    if (which == DialRing::center) {
        if (m_centerTapEnabled)
            Q_EMIT centerTapped();
        return;
    }
    RingMotion *motion = ring(which);
    const int item = m_geometry.tappedItem(which, point, motion->position(), countOf(which));
    if (item < 0)
        return;
    // The dot already under the outer pointer chooses like the centre; a tap on any other dot,
    // outer or inner, turns its ring there.
    if (which == DialRing::outer && item == motion->index()) {
        if (m_centerTapEnabled)
            Q_EMIT centerTapped();
        return;
    }
    // This turn's reports reach the chooser, since the press cleared the following marks.
    motion->animateTo(item);
}

void ColorDial::wheelEvent(QWheelEvent *event)
{
    // Accepted even when it does nothing, so the wheel never reaches a parent behind the dial.
    event->accept();
    // wheelScroll folds the angle and pixel deltas into one amount; zero leaves everything as it
    // was.
    const double scroll = wheelScroll(event->angleDelta(), event->pixelDelta());
    if (scroll == 0)
        return;
    m_following = {};
    const DialRing which = m_geometry.ringAt(event->position());
    // The wheel turns the ring under the pointer, and over the centre it turns the colours.
    m_scrollRing = which == DialRing::center ? DialRing::outer : which;
    // kWheelPixelsPerItem of scroll move the ring one item, and the restarted timer settles it
    // wheelSettleMs after the last event.
    ring(m_scrollRing)->dragBy(scroll / kWheelPixelsPerItem);
    m_scrollTimer.start();
}

// --- drawing ---

void ColorDial::paintEvent(QPaintEvent *)
{
    // The order matters: later layers overlap earlier ones, and the centre comes last.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintTracks(painter);
    paintColorDots(painter);
    paintFamilyDots(painter);
    paintCenter(painter);
}

void ColorDial::paintTracks(QPainter &painter) const
{
    const Theme &theme = Theme::current();
    const DialGeometry &g = m_geometry;
    const QPointF c = g.center();
    painter.setBrush(Qt::NoBrush);
    // Each track is a circle drawn with a pen as wide as the track, so the dots sit on a band.
    painter.setPen(QPen(withOpacity(theme.colors.onSurface(), 0.06), g.outerTrackWidth()));
    painter.drawEllipse(c, g.outerRadius, g.outerRadius);
    if (g.hasInner) {
        painter.setPen(QPen(withOpacity(theme.colors.primary(), 0.12), g.innerTrackWidth()));
        painter.drawEllipse(c, g.innerRadius, g.innerRadius);
    }

    painter.setPen(Qt::NoPen);
    const QColor pointer = theme.colors.primary();
    // The outer pointer's tip sits 2 pixels inside the outer track's outer edge at twelve o'clock,
    // and its base lies above it, so it points down at the ring.
    const QPointF tip(c.x(), c.y() - g.outerRadius - g.outerTrackWidth() / 2 + 2);
    painter.fillPath(triangle(tip, tip + QPointF(-9, -12), tip + QPointF(9, -12)), pointer);
    if (g.hasInner) {
        // The inner pointer points down from just inside the inner track's outer edge; it is
        // smaller and fainter.
        const double y = c.y() - g.innerRadius - g.innerTrackWidth() / 2 + 1;
        painter.fillPath(triangle(QPointF(c.x(), y + 6), QPointF(c.x() - 5, y - 2), QPointF(c.x() + 5, y - 2)),
                         withOpacity(pointer, 0.7));
    }
}

const QPixmap &ColorDial::dotPixmap(const catalog::CatalogColor &color, double diameter)
{
    // Key: the 24 bits of display RGB, one bit for transparency, and from bit 25 the side in
    // device pixels (at least 1), so the same colour at another size or screen ratio gets its own
    // pixmap. Example: diameter 20 at ratio 1.5 gives a 30-pixel side.
    const double ratio = devicePixelRatioF();
    const auto pixels = quint64(std::max(1.0, std::ceil(diameter * ratio)));
    const QRgb rgb = catalogColorValue(color).rgb() & 0xFFFFFF;
    const quint64 key = quint64(rgb) | (quint64(color.isTrans) << 24) | (pixels << 25);
    auto found = m_dots.find(key);
    if (found == m_dots.end())
        found = m_dots.insert(key, colorDotPixmap(color, diameter, ratio));
    return *found;
}

void ColorDial::paintColorDots(QPainter &painter)
{
    // at(current) below needs at least one colour.
    const int count = int(m_colors.size());
    if (count == 0)
        return;
    const double position = m_outer->position();
    const int current = m_outer->index();
    const auto draw = [&](int i, double diameter) {
        const QPixmap &dot = dotPixmap(m_colors.at(i), diameter);
        const QPointF at = m_geometry.itemCenter(DialRing::outer, i, position, count);
        // The side in logical pixels, from the pixmap's device size and ratio, so the dot is
        // centred on its point.
        const double side = dot.width() / dot.devicePixelRatio();
        painter.drawPixmap(QPointF(at.x() - side / 2, at.y() - side / 2), dot);
    };
    for (int i = 0; i < count; ++i)
        if (i != current)
            draw(i, m_geometry.outerDot);
    // The current dot, larger, over its neighbours.
    draw(current, kCurrentDotScale * m_geometry.outerDot);
}

void ColorDial::paintFamilyDots(QPainter &painter) const
{
    // No family ring, so there are no family dots.
    if (!m_geometry.hasInner)
        return;
    const Theme &theme = Theme::current();
    const int count = int(m_families.size());
    const double position = m_inner->position();
    const int current = m_inner->index();
    for (int i = 0; i < count; ++i) {
        const bool selected = i == current;
        const double diameter = (selected ? kCurrentFamilyScale : 1.0) * m_geometry.innerDot;
        const QPointF at = m_geometry.itemCenter(DialRing::inner, i, position, count);
        const QRectF box(at.x() - diameter / 2, at.y() - diameter / 2, diameter, diameter);
        // m_familySamples is rebuilt with m_families in setRings, one entry per family, so at(i)
        // matches family i.
        const QList<QColor> &samples = m_familySamples.at(i);
        painter.setPen(Qt::NoPen);
        // Equal slices from twelve o'clock on, clockwise.
        const int slices = int(samples.size());
        for (int s = 0; s < slices; ++s) {
            painter.setBrush(samples.at(s));
            // A single sample fills the whole dot with one ellipse instead of a full-circle pie.
            if (slices == 1) {
                painter.drawEllipse(box);
                break;
            }
            // Qt angles are in sixteenths of a degree, counter-clockwise from three o'clock, so
            // starting at 90° and subtracting goes clockwise from twelve. Example with 4 slices:
            // slice 0 runs from 1440 to 0, a span of −1440, drawn clockwise.
            const int start = qRound((90.0 - 360.0 * s / slices) * 16);
            const int end = qRound((90.0 - 360.0 * (s + 1) / slices) * 16);
            painter.drawPie(box, start, end - start);
        }
        const double border = selected ? 2.5 : 1.0;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(selected ? theme.colors.primary() : theme.colors.outline(), border));
        // The border is inset by half its pen so that it stays inside the dot's box.
        painter.drawEllipse(box.adjusted(border / 2, border / 2, -border / 2, -border / 2));
    }
}

void ColorDial::paintCenter(QPainter &painter) const
{
    const Theme &theme = Theme::current();
    const double radius = m_geometry.centerRadius;
    const double inset = kCenterInset * radius;
    const QPointF c = m_geometry.center();
    // The usable square inside the centre circle; for example, radius 100 gives a square 176 wide,
    // starting 12 in from the circle's bounding box.
    const QRectF area(c.x() - radius + inset, c.y() - radius + inset, 2 * (radius - inset), 2 * (radius - inset));
    // A centre too small for any content draws nothing.
    if (area.width() <= 0)
        return;

    // A column of the family's label, the colour's dot and its name, centred. In a small centre
    // the texts that do not fit are left out, the family's label first.
    const QFont familyFont = theme.text.font(TextRole::labelSmall);
    const QFont nameFont = theme.text.font(TextRole::titleSmall);
    const QFontMetricsF familyMetrics(familyFont);
    const QFontMetricsF nameMetrics(nameFont);
    // Example: an area 176 wide gives 0.42 × 176 ≈ 74, clamped to 64.
    const double dot = std::clamp(kCenterDotShare * area.width(), kCenterDotMin, kCenterDotMax);
    // height adds up the whole column, starting with the gap above the dot and the dot itself, and
    // is then used to centre the column vertically.
    double height = 4 + dot;
    QStringList lines;
    if (m_center.color) {
        // Name lines that fit below the dot and its 6-pixel gap, at most two; for example, 50
        // spare pixels at 20 per line give a room of 2. With no colour there are no lines, but the
        // dot is still drawn.
        const qsizetype room = qsizetype((area.height() - height - 6) / nameMetrics.lineSpacing());
        if (room > 0)
            lines = fitTextLines(m_center.color->name, nameFont, area.width(), int(std::min<qsizetype>(room, 2)));
        if (!lines.isEmpty())
            height += 6 + lines.size() * nameMetrics.lineSpacing();
    }
    // The family label is added only if it still fits, so it is the first text left out.
    const bool family = !m_center.familyName.isEmpty() && height + familyMetrics.height() <= area.height();
    if (family)
        height += familyMetrics.height();
    // Top of the column, so that the column is centred in the area.
    double y = area.center().y() - height / 2;

    if (family) {
        painter.setFont(familyFont);
        painter.setPen(theme.colors.primary());
        const QString text = familyMetrics.elidedText(m_center.familyName, Qt::ElideRight, area.width());
        painter.drawText(QRectF(area.left(), y, area.width(), familyMetrics.height()), Qt::AlignCenter, text);
        y += familyMetrics.height();
    }
    // These 4- and 6-pixel gaps must match the ones counted into height above, or the column is no
    // longer centred.
    y += 4;
    painter.drawPixmap(QPointF(c.x() - dot / 2, y), colorDotPixmap(m_center.color, dot, devicePixelRatioF()));
    y += dot + 6;
    painter.setFont(nameFont);
    painter.setPen(theme.colors.onSurface());
    for (const QString &line : std::as_const(lines)) {
        painter.drawText(QRectF(area.left(), y, area.width(), nameMetrics.lineSpacing()), Qt::AlignCenter, line);
        y += nameMetrics.lineSpacing();
    }
}

} // namespace kelvara::ui::color_wheel

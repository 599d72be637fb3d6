/*
 * Paints a laid-out scene's items in list order, so later items land on top, skipping any whose
 * reach (its rect plus any shadow) misses its clip or the exposed area. Clipping is switched on
 * only for items that spill outside their clip. ItemPainter dispatches by item type. Panels and
 * colour dots go through one process-wide StampCache, which renders each distinct look once into a
 * pixmap and then copies it at whole device pixels. Icons go through QPixmapCache, while text and
 * fill bars are drawn directly.
 */
#include "ui/location_scene/scene_painter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QHash>
#include <QPixmapCache>

#include "ui/shared/location_kinds.h"
#include "ui/occupancy/occupancy_bar.h"
#include "ui/shared/brick_drawings.h"

namespace kelvara::ui::scene {

namespace {

// Traces the outline clockwise from the top edge, adding an arc only at corners whose clamped
// radius is positive; negative radii clamp to 0. For example, a 40x10 rect asking for radius 8
// gets radius 5 at every corner.
QPainterPath roundedRect(const QRectF &r, const Corners &c)
{
    QPainterPath path;
    if (c.isZero()) {
        path.addRect(r);
        return path;
    }
    // Radii never larger than half a side, as rounded rectangles are drawn everywhere.
    const double limit = std::min(r.width(), r.height()) / 2;
    const double tl = std::clamp(c.topLeft, 0.0, limit);
    const double tr = std::clamp(c.topRight, 0.0, limit);
    const double br = std::clamp(c.bottomRight, 0.0, limit);
    const double bl = std::clamp(c.bottomLeft, 0.0, limit);
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    if (tr > 0)
        path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0)
        path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0)
        path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

// Corner radii for the inner edge of a border ring: each positive radius loses the border width
// but never drops below 0, and a square corner stays square. Radius 6 with border 1.5 gives 4.5,
// and radius 1 gives 0.
Corners shrunk(const Corners &c, double by)
{
    const auto less = [by](double r) { return r > 0 ? std::max(0.0, r - by) : 0.0; };
    return {less(c.topLeft), less(c.topRight), less(c.bottomRight), less(c.bottomLeft)};
}

QColor blend(const QColor &a, const QColor &b, double t)
{
    const auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                            float(mix(a.blueF(), b.blueF())), float(mix(a.alphaF(), b.alphaF())));
}

// A small drawing (a drawer front, a free cell, a colour dot) is painted once for each look,
// scale and quarter-pixel offset and then copied: a storage repeats the same few shapes
// thousands of times, and copies land on whole device pixels, so they stay sharp.
class StampCache
{
public:
    // Callers set word 0 to the kind (1 panel, 2 dot) plus flags in its low bits and fill words 4
    // to 7 with the look. draw() then ORs the quarter offsets into bits 24 to 31 of word 0 and
    // overwrites words 1 to 3 with size and scale. Position is left out, so equal looks share one
    // stamp.
    struct Key
    {
        std::array<quint32, 8> words{};
        bool operator==(const Key &) const = default;
    };

    // Draws `paint` (in the painter's coordinates, covering `area`) through the cache, or
    // directly where a copy would not serve (large areas, rotations).
    template<class Paint>
    void draw(QPainter &p, const QRectF &area, Key key, Paint &&paint)
    {
        // Scale in device pixels per scene unit: a zoom of 1.5 on a ratio-2 screen gives 3.
        // Rotation or shear, unequal x and y scale, a non-positive scale or a side over maxSide
        // device pixels all fall back to painting directly.
        const QTransform world = p.worldTransform();
        const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        const double scale = world.m11() * ratio;
        const QRectF device(world.map(area.topLeft()) * ratio, area.size() * scale);
        if (world.type() > QTransform::TxScale || world.m11() != world.m22() || scale <= 0 || device.width() > maxSide
            || device.height() > maxSide) {
            paint(p);
            return;
        }
        // Whole device pixels, and the rest in quarters.
        QPoint whole(int(std::floor(device.left())), int(std::floor(device.top())));
        // The sub-pixel position rounded to quarters. A fraction of 0.9 rounds to 4, which carries
        // into the next whole pixel with offset 0: left 10.9 becomes whole 11, fx 0.
        int fx = int(std::lround((device.left() - whole.x()) * 4));
        int fy = int(std::lround((device.top() - whole.y()) * 4));
        if (fx == 4) {
            fx = 0;
            whole.rx() += 1;
        }
        if (fy == 4) {
            fy = 0;
            whole.ry() += 1;
        }
        // Offsets of 0 to 3 fit bits 24 to 27 and 28 to 31. Size is kept in sixteenths of a device
        // pixel and scale in 64ths, so different sizes or zooms never share a stamp.
        key.words[0] |= quint32(fx) << 24 | quint32(fy) << 28;
        key.words[1] = quint32(std::lround(device.width() * 16));
        key.words[2] = quint32(std::lround(device.height() * 16));
        key.words[3] = quint32(std::lround(scale * 64));
        QPixmap pixmap = m_pixmaps.value(key);
        if (pixmap.isNull()) {
            // One pixel wider and taller than the shifted area, rounded up, so antialiased edges
            // fit. A width of 20.3 with fx 3 gives ceil(21.05) + 1 = 23.
            pixmap = QPixmap(int(std::ceil(device.width() + fx / 4.0)) + 1, int(std::ceil(device.height() + fy / 4.0)) + 1);
            pixmap.fill(Qt::transparent);
            QPainter stamp(&pixmap);
            stamp.setRenderHints(p.renderHints());
            // Maps the area's top-left to the quarter offset, so pasting at the whole pixel puts
            // the drawing back within a quarter pixel of where direct painting would.
            stamp.translate(fx / 4.0, fy / 4.0);
            stamp.scale(scale, scale);
            stamp.translate(-area.topLeft());
            paint(stamp);
            stamp.end();
            // Counts 4 bytes per pixel. Past maxBytes the whole cache is dropped and the count
            // restarts with just this pixmap.
            m_bytes += qint64(pixmap.width()) * pixmap.height() * 4;
            if (m_bytes > maxBytes) {
                m_pixmaps.clear();
                m_bytes = qint64(pixmap.width()) * pixmap.height() * 4;
            }
            m_pixmaps.insert(key, pixmap);
        }
        // With the ratio set and the world transform reset, each pixmap pixel covers exactly one
        // device pixel at `whole`, given in logical units as whole / ratio.
        pixmap.setDevicePixelRatio(ratio);
        p.save();
        p.setWorldTransform(QTransform());
        p.drawPixmap(QPointF(whole) / ratio, pixmap);
        p.restore();
    }

    // In device pixels.
    static constexpr double maxSide = 320;
    static constexpr qint64 maxBytes = 16 * 1024 * 1024;

private:
    QHash<Key, QPixmap> m_pixmaps;
    qint64 m_bytes = 0;
};

// Lets QHash use Key; all eight words are combined with the seed.
size_t qHash(const StampCache::Key &key, size_t seed = 0)
{
    return qHashRange(key.words.begin(), key.words.end(), seed);
}

// Rounds value times steps to the nearest step, with negatives giving 0 and anything above max
// capped at max. A radius of 4.3 in eighths gives 34, and every radius of 31.9375 or more gives
// 255.
quint32 quantized(double value, double steps, quint32 max = 0xFF)
{
    return std::min(max, quint32(std::max(0L, std::lround(value * steps))));
}

// Draws single scene items for one paint through references to the painter, fonts, scheme and
// shared stamps. Brightness is taken from the scheme once.
class ItemPainter
{
public:
    ItemPainter(QPainter &painter, const SceneFonts &fonts, const ColorScheme &colors, StampCache &stamps)
        : p(painter)
        , fonts(fonts)
        , colors(colors)
        , brightness(colors.brightness)
        , stamps(stamps)
    {
    }

    QColor color(SceneColor role) const { return sceneColor(role, brightness); }

    // Key words: 0 holds kind 1 plus the dark flag, so palette roles rather than resolved colours
    // go in the key. Word 4 holds fill and gradient roles (0xFF for none), border colour and
    // sides. Word 5 holds corners in eighths, word 6 border width in twentieths, mix in hundredths
    // and the shadow flag, and word 7 shadow offset and blur in quarters. The stamped area is
    // reach(), so the shadow is inside the stamp.
    void panel(const SceneItem &item)
    {
        StampCache::Key key;
        key.words[0] = 1 | quint32(brightness == Brightness::dark) << 8;
        const auto role = [](std::optional<SceneColor> c) { return c ? quint32(c.value()) : 0xFFu; };
        key.words[4] = role(item.fill) | role(item.gradientEnd) << 8 | quint32(item.borderColor) << 16
            | quint32(item.borderSides) << 24;
        key.words[5] = quantized(item.corners.topLeft, 8) | quantized(item.corners.topRight, 8) << 8
            | quantized(item.corners.bottomRight, 8) << 16 | quantized(item.corners.bottomLeft, 8) << 24;
        key.words[6] = quantized(item.borderWidth, 20, 0xFFFF) | quantized(item.gradientMix, 100) << 16
            | quint32(item.shadow) << 24;
        // Offsets are shifted by 16, so each one from -16 to 47.75 gets its own code.
        key.words[7] = quantized(item.shadowOffset.x() + 16, 4) | quantized(item.shadowOffset.y() + 16, 4) << 8
            | quantized(item.shadowBlur, 4) << 16;
        stamps.draw(p, reach(item), key, [&](QPainter &on) { drawPanel(on, item); });
    }

    // What an item may paint: a shadow reaches a little beyond it.
    static QRectF reach(const SceneItem &item)
    {
        // Grows the rect by the blur on every side and by the offset on the side it points to. A
        // rect of (0,0,100,50) with offset (0,2) and blur 4 reaches from (-4,-4) to (104,56).
        if (!item.shadow)
            return item.rect;
        const double margin = item.shadowBlur;
        return item.rect.adjusted(std::min(0.0, item.shadowOffset.x()) - margin, std::min(0.0, item.shadowOffset.y()) - margin,
                                  std::max(0.0, item.shadowOffset.x()) + margin, std::max(0.0, item.shadowOffset.y()) + margin);
    }

    // Draws the shadow first, then the fill, then the border, each over the last. A gradient runs
    // top to bottom from the fill to the fill blended toward gradientEnd by gradientMix, so a mix
    // of 0.3 ends 30% of the way there.
    void drawPanel(QPainter &p, const SceneItem &item)
    {
        const QPainterPath shape = roundedRect(item.rect, item.corners);
        if (item.shadow)
            shadow(p, item);
        if (item.fill) {
            if (item.gradientEnd) {
                QLinearGradient gradient(item.rect.topLeft(), item.rect.bottomLeft());
                const QColor from = color(*item.fill);
                gradient.setColorAt(0, from);
                gradient.setColorAt(1, blend(from, color(*item.gradientEnd), item.gradientMix));
                p.fillPath(shape, gradient);
            } else {
                p.fillPath(shape, color(*item.fill));
            }
        }
        if (item.borderWidth <= 0)
            return;
        const QColor edge = color(item.borderColor);
        const double w = item.borderWidth;
        const QRectF &r = item.rect;
        // The odd-even rule cancels the area covered by both paths, leaving only the band between
        // them. Partial borders are straight strips that ignore corner radii and overlap where two
        // sides meet.
        if (item.borderSides == allSides) {
            // The ring between the shape and the shape inset by the border.
            QPainterPath ring = shape;
            ring.addPath(roundedRect(r.adjusted(w, w, -w, -w), shrunk(item.corners, w)));
            ring.setFillRule(Qt::OddEvenFill);
            p.fillPath(ring, edge);
            return;
        }
        if (item.borderSides & leftSide)
            p.fillRect(QRectF(r.left(), r.top(), w, r.height()), edge);
        if (item.borderSides & rightSide)
            p.fillRect(QRectF(r.right() - w, r.top(), w, r.height()), edge);
        if (item.borderSides & topSide)
            p.fillRect(QRectF(r.left(), r.top(), r.width(), w), edge);
        if (item.borderSides & bottomSide)
            p.fillRect(QRectF(r.left(), r.bottom() - w, r.width(), w), edge);
    }

    // A soft shadow: layers around the offset shape that fade outwards over the blur.
    void shadow(QPainter &p, const SceneItem &item)
    {
        // Three layers, each with a third of the shadow colour's alpha, grown by blur times (k/2 -
        // 0.5): -blur/2, 0 and +blur/2. With blur 4 the core covered by all three gets full alpha,
        // and the outermost 2-unit band gets one third.
        QColor tint = color(SceneColor::shadow);
        const double alpha = tint.alphaF();
        constexpr int layers = 3;
        tint.setAlphaF(float(alpha / layers));
        const QRectF base = item.rect.translated(item.shadowOffset);
        for (int k = 0; k < layers; ++k) {
            const double grow = item.shadowBlur * (double(k) / (layers - 1) - 0.5);
            const Corners corners{item.corners.topLeft + grow, item.corners.topRight + grow, item.corners.bottomRight + grow,
                                  item.corners.bottomLeft + grow};
            p.fillPath(roundedRect(base.adjusted(-grow, -grow, grow, grow), corners), tint);
        }
    }

    // With a scale other than 1, text is laid out in a box of rect size divided by scale and then
    // scaled down. A 60-wide rect at 0.8 lays out in 75.
    void text(const SceneItem &item)
    {
        p.setPen(color(item.color));
        p.setFont(fonts.font(item.font));
        // Laid out to its measured width: drawn glyphs may reach a little past it, and a cut
        // last letter reads as another word ("lot" for "lots").
        const int flags = int(item.alignment) | Qt::TextSingleLine | Qt::TextDontClip;
        if (item.scale == 1) {
            p.drawText(item.rect, flags, item.text);
            return;
        }
        p.save();
        p.translate(item.rect.topLeft());
        p.scale(item.scale, item.scale);
        p.drawText(QRectF(QPointF(0, 0), item.rect.size() / item.scale), flags, item.text);
        p.restore();
    }

    // The QPixmapCache key covers symbol, tint, rounded size and pixel ratio, so each combination
    // is rendered only once. The whole pixmap is drawn stretched into the item's rect.
    void symbol(const SceneItem &item)
    {
        const QColor tint = color(item.color);
        const QSize size = item.rect.size().toSize();
        const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        const QString key = QStringLiteral("scene-icon:%1:%2:%3x%4@%5")
                                .arg(int(item.symbol))
                                .arg(tint.rgba())
                                .arg(size.width())
                                .arg(size.height())
                                .arg(ratio);
        QPixmap pixmap;
        if (!QPixmapCache::find(key, &pixmap)) {
            pixmap = locationKindIcon(item.symbol, tint).pixmap(size, ratio);
            QPixmapCache::insert(key, pixmap);
        }
        p.drawPixmap(item.rect, pixmap, QRectF(pixmap.rect()));
    }

    // The key holds kind 2, flags for a colour and for transparency, and the colour's and the
    // outline's RGBA. The drawing is made at the rect's size after moving the origin to its
    // top-left.
    void dot(const SceneItem &item)
    {
        const QColor outline = colors.outline();
        StampCache::Key key;
        key.words[0] = 2 | quint32(item.dotColor.has_value()) << 8 | quint32(item.transparent) << 9;
        key.words[4] = item.dotColor ? item.dotColor->rgba() : 0;
        key.words[5] = outline.rgba();
        stamps.draw(p, item.rect, key, [&](QPainter &on) {
            on.save();
            on.translate(item.rect.topLeft());
            KnobDrawing{item.dotColor, item.transparent, outline}.paint(on, item.rect.size());
            on.restore();
        });
    }

    // The track is the slot colour at half its own alpha.
    void bar(const SceneItem &item)
    {
        QColor track = color(SceneColor::slot);
        track.setAlphaF(track.alphaF() * 0.5f);
        occupancy::paintOccupancyBar(p, item.rect, item.fraction, track);
    }

private:
    QPainter &p;
    const SceneFonts &fonts;
    const ColorScheme &colors;
    Brightness brightness;
    StampCache &stamps;
};

} // namespace

// State is saved and restored around the whole paint, so render hints and any clip set here do not
// leak to the caller.
void paintScene(QPainter &painter, const SceneLayout &layout, const SceneFonts &fonts, const QRectF &exposed,
                const ColorScheme &colors)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The UI thread paints the scene; its stamps outlive one paint.
    static StampCache stamps;
    ItemPainter items(painter, fonts, colors, stamps);
    bool clipped = false;
    for (const SceneItem &item : layout.items) {
        const QRectF reach = ItemPainter::reach(item);
        // An empty intersection means the clip hides the whole item.
        const QRectF visible = reach.intersected(item.clip);
        if (visible.isEmpty() || !visible.intersects(exposed))
            continue;
        // Most items lie wholly inside their clip; only the others pay for clipping.
        const bool needsClip = !item.clip.contains(reach);
        // Clipping stays on between items and is turned off only at the next item that fits inside
        // its clip. Each clipped item replaces the clip rect.
        if (needsClip) {
            painter.setClipRect(item.clip);
            clipped = true;
        } else if (clipped) {
            painter.setClipping(false);
            clipped = false;
        }
        switch (item.type) {
        case SceneItem::Type::panel:
            items.panel(item);
            break;
        case SceneItem::Type::text:
            items.text(item);
            break;
        case SceneItem::Type::icon:
            items.symbol(item);
            break;
        case SceneItem::Type::dot:
            items.dot(item);
            break;
        case SceneItem::Type::bar:
            items.bar(item);
            break;
        }
    }
    painter.restore();
}

} // namespace kelvara::ui::scene

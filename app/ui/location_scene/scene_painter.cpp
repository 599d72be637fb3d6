#include "ui/location_scene/scene_painter.h"

#include <algorithm>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

#include "ui/icons.h"
#include "ui/shared/brick_drawings.h"

namespace kelvara::ui::scene {

namespace {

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

class ItemPainter
{
public:
    ItemPainter(QPainter &painter, const SceneFonts &fonts, const ColorScheme &colors)
        : p(painter)
        , fonts(fonts)
        , colors(colors)
        , brightness(colors.brightness)
        , ratio(painter.device() ? painter.device()->devicePixelRatioF() : 1.0)
    {
    }

    QColor color(SceneColor role) const { return sceneColor(role, brightness); }

    void panel(const SceneItem &item)
    {
        const QPainterPath shape = roundedRect(item.rect, item.corners);
        if (item.shadow)
            shadow(item);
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
    void shadow(const SceneItem &item)
    {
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

    void text(const SceneItem &item)
    {
        p.setPen(color(item.color));
        p.setFont(fonts.font(item.font));
        if (item.scale == 1) {
            p.drawText(item.rect, int(item.alignment) | Qt::TextSingleLine, item.text);
            return;
        }
        p.save();
        p.translate(item.rect.topLeft());
        p.scale(item.scale, item.scale);
        p.drawText(QRectF(QPointF(0, 0), item.rect.size() / item.scale), int(item.alignment) | Qt::TextSingleLine, item.text);
        p.restore();
    }

    void symbol(const SceneItem &item)
    {
        const QColor tint = color(item.color);
        const QSize size = item.rect.size().toSize();
        const QString key = QStringLiteral("scene-icon:%1:%2:%3x%4@%5")
                                .arg(item.text)
                                .arg(tint.rgba())
                                .arg(size.width())
                                .arg(size.height())
                                .arg(ratio);
        QPixmap pixmap;
        if (!QPixmapCache::find(key, &pixmap)) {
            pixmap = icon(item.text, tint).pixmap(size, ratio);
            QPixmapCache::insert(key, pixmap);
        }
        p.drawPixmap(item.rect, pixmap, QRectF(pixmap.rect()));
    }

    // Colour dots repeat a lot: each colour and size is drawn once and kept.
    void dot(const SceneItem &item)
    {
        const QColor outline = colors.outline();
        const QString key = QStringLiteral("scene-dot:%1:%2:%3:%4:%5@%6")
                                .arg(item.dotColor ? item.dotColor->rgba() : 0u)
                                .arg(item.dotColor.has_value())
                                .arg(item.transparent)
                                .arg(outline.rgba())
                                .arg(item.rect.width())
                                .arg(ratio);
        QPixmap pixmap;
        if (!QPixmapCache::find(key, &pixmap)) {
            const QSizeF size = item.rect.size();
            pixmap = QPixmap((size * ratio).toSize() + QSize(1, 1));
            pixmap.setDevicePixelRatio(ratio);
            pixmap.fill(Qt::transparent);
            QPainter knob(&pixmap);
            KnobDrawing{item.dotColor, item.transparent, outline}.paint(knob, size);
            knob.end();
            QPixmapCache::insert(key, pixmap);
        }
        p.drawPixmap(item.rect.topLeft(), pixmap);
    }

    void bar(const SceneItem &item)
    {
        const QRectF &r = item.rect;
        const double radius = r.height() / 2;
        QPainterPath track;
        track.addRoundedRect(r, radius, radius);
        QColor back = color(SceneColor::slot);
        back.setAlphaF(back.alphaF() * 0.5f);
        p.fillPath(track, back);
        const double filled = std::clamp(item.fraction, 0.0, 1.0);
        if (filled <= 0)
            return;
        QPainterPath value;
        value.addRect(QRectF(r.left(), r.top(), r.width() * filled, r.height()));
        p.fillPath(track.intersected(value), fillColor(item.fraction));
    }

private:
    QColor fillColor(double fraction) const
    {
        if (fraction > 1)
            return colors.error();
        if (fraction >= 0.8)
            return QColor::fromRgba(0xFFF57C00);
        return colors.primary();
    }

    QPainter &p;
    const SceneFonts &fonts;
    const ColorScheme &colors;
    Brightness brightness;
    double ratio;
};

} // namespace

void paintScene(QPainter &painter, const SceneLayout &layout, const SceneFonts &fonts, const QRectF &exposed,
                const ColorScheme &colors)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    ItemPainter items(painter, fonts, colors);
    bool clipped = false;
    for (const SceneItem &item : layout.items) {
        // A shadow reaches a little beyond its item.
        const QRectF reach = item.shadow ? item.rect.adjusted(-4, -4, 6, 6) : item.rect;
        const QRectF visible = reach.intersected(item.clip);
        if (visible.isEmpty() || !visible.intersects(exposed))
            continue;
        // Most items lie wholly inside their clip; only the others pay for clipping.
        const bool needsClip = !item.clip.contains(reach);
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

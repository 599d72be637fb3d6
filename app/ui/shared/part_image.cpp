/*
 * Shows one part picture in a square widget of fixed size. setUrl clears the picture, and request
 * either takes the image from the shared ImageLoader's cache at once or starts a load whose result
 * is used only if the URL has not changed meanwhile. paintEvent scales the image once per
 * device-pixel size and keeps that pixmap; paintPartImage then draws the box, picture or puzzle
 * piece, strip and outline, all placed by PartImageGeometry.
 */
#include "ui/shared/part_image.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/icons.h"
#include "ui/shared/image_loader.h"
#include "ui/theme/theme.h"

namespace kelvara::ui {

PartImageGeometry PartImageGeometry::of(double size, bool withStrip)
{
    PartImageGeometry geometry;
    // Size 100 gives corners of 12; size 64 gives 8.
    geometry.radius = size >= 100 ? 12 : 8;
    // Size 64 gives a strip of 4; size 32 gives 2, raised to 3; size 120 gives 7.5, lowered to 5.
    geometry.stripHeight = withStrip ? qBound(3.0, size / 16, 5.0) : 0;
    const double bottom = withStrip ? geometry.stripHeight + 1 : 2;
    // Size 64 with a strip: bottom is 5, so the picture is 60 wide and 57 high at (2, 2).
    geometry.picture = QRectF(2, 2, size - 4, size - 2 - bottom);
    return geometry;
}

PartImage::PartImage(const QString &url, double size, std::optional<QColor> stripColor, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_strip(stripColor)
{
    setFixedSize(sizeHint());
    setUrl(url);
}

void PartImage::setUrl(const QString &url)
{
    // A new load starts only for a new URL or for the same non-empty URL that still has no
    // picture, which asks again after a failure.
    if (url == m_url && (hasPicture() || url.isEmpty()))
        return;
    m_url = url;
    m_image = QImage();
    m_scaled = QPixmap();
    request();
    update();
}

void PartImage::setStripColor(std::optional<QColor> color)
{
    m_strip = color;
    update();
}

void PartImage::request()
{
    if (m_url.isEmpty())
        return;
    ImageLoader &loader = ImageLoader::shared();
    if (const std::optional<QImage> image = loader.cached(m_url)) {
        m_image = *image;
        return;
    }
    // The URL is captured by value: a result arriving after setUrl changed it is dropped.
    loader.load(m_url).then(this, [this, url = m_url](QFuture<QImage> done) {
        if (url != m_url)
            return;
        // result() rethrows the load's exception; m_image then stays null and the puzzle piece
        // remains.
        try {
            m_image = done.result();
        } catch (const std::exception &) {
            Q_EMIT pictureFailed();
            return;
        }
        // Clears the old scaled pixmap so the next paint scales the new image.
        m_scaled = QPixmap();
        update();
        Q_EMIT pictureShown();
    });
}

void PartImage::paintEvent(QPaintEvent *)
{
    if (!m_image.isNull()) {
        const PartImageGeometry geometry = PartImageGeometry::of(m_size, m_strip.has_value());
        const qreal ratio = devicePixelRatioF();
        // In device pixels: a 60 by 57 picture at ratio 2 asks for 120 by 114.
        const QSize target = (geometry.picture.size() * ratio).toSize();
        // Scales again only when that size changes, such as after a move to a screen of another
        // ratio.
        if (m_scaledFor != target || m_scaled.isNull()) {
            m_scaled = QPixmap::fromImage(m_image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            m_scaled.setDevicePixelRatio(ratio);
            m_scaledFor = target;
        }
    }
    QPainter painter(this);
    paintPartImage(painter, QRectF(0, 0, m_size, m_size), m_image.isNull() ? QPixmap() : m_scaled, m_strip);
}

void paintPartImage(QPainter &painter, const QRectF &box, const QPixmap &picture, std::optional<QColor> stripColor)
{
    const Theme &theme = Theme::current();
    const double size = box.width();
    const PartImageGeometry geometry = PartImageGeometry::of(size, stripColor.has_value());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, geometry.radius, geometry.radius);
    // Intersects with a clip the caller already set, so drawing stays inside it.
    painter.setClipPath(shape, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.fillRect(box, Qt::white);

    if (!picture.isNull()) {
        const QSizeF shown = picture.deviceIndependentSize();
        // Centred on the picture rectangle, not the box, so with a strip the picture sits above
        // it.
        const QPointF at = box.topLeft() + geometry.picture.center() - QPointF(shown.width() / 2, shown.height() / 2);
        painter.drawPixmap(at, picture);
    } else {
        // The puzzle piece covers 60% of the box: size 64 gives a side of 38.4, asked for as 38.
        const double side = 0.6 * size;
        const QRectF symbol(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        painter.drawPixmap(symbol.topLeft(),
                           symbolPixmap(QStringLiteral("extension"), theme.colors.outline(), qRound(side), ratio));
    }

    if (stripColor)
        painter.fillRect(QRectF(box.left(), box.bottom() - geometry.stripHeight, size, geometry.stripHeight), *stripColor);

    // The rounded clip is dropped first so the outline, drawn half a pixel in with its radius
    // shrunk to match, is not cut off and lies over the strip.
    painter.restore();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.colors.outlineVariant(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), geometry.radius - 0.5, geometry.radius - 0.5);
    painter.restore();
}

} // namespace kelvara::ui

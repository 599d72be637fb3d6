/*
 * Hands out scaled part pictures without waiting: a pixmap from its own scaled cache or scaled
 * from ImageLoader's cache comes back at once. Otherwise an empty pixmap comes back, a single load
 * per URL starts, and arrived() is emitted when it ends so the owner can ask again. URLs whose
 * load failed are remembered and always give an empty pixmap.
 */
#include "ui/shared/part_pictures.h"

#include "ui/shared/image_loader.h"

namespace kelvara::ui {

namespace {

// Scaled pictures of one view: a screenful of cards many times over.
constexpr int scaledBytes = 24 << 20;

} // namespace

PartPictures::PartPictures(QObject *parent)
    : QObject(parent)
    , m_scaled(scaledBytes)
{
}

QPixmap PartPictures::picture(const QString &url, const QSizeF &size, qreal ratio)
{
    if (url.isEmpty() || m_failed.contains(url))
        return {};
    const QSize target = (size * ratio).toSize();
    // Keyed by URL and device-pixel size, so one picture at two sizes is cached twice.
    const QString key = QStringLiteral("%1 %2x%3").arg(url).arg(target.width()).arg(target.height());
    if (const QPixmap *scaled = m_scaled.object(key))
        return *scaled;
    ImageLoader &loader = ImageLoader::shared();
    if (const std::optional<QImage> image = loader.cached(url)) {
        auto *scaled = new QPixmap(QPixmap::fromImage(image->scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        scaled->setDevicePixelRatio(ratio);
        const QPixmap result = *scaled;
        // The cost is 4 bytes a pixel, capped at the whole budget: QCache refuses an object
        // costing more than its maximum.
        m_scaled.insert(key, scaled, int(qMin<qint64>(qint64(scaled->width()) * scaled->height() * 4, scaledBytes)));
        return result;
    }
    // Many rows may ask for the same URL while it loads; only the first starts a load.
    if (!m_loading.contains(url)) {
        m_loading.insert(url);
        loader.load(url).then(this, [this, url](QFuture<QImage> done) {
            m_loading.remove(url);
            try {
                done.waitForFinished();
            } catch (const std::exception &) {
                m_failed.insert(url);
                return;
            }
            Q_EMIT arrived();
        });
    }
    return {};
}

} // namespace kelvara::ui

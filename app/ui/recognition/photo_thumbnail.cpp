/*
 * Decodes photos into small square thumbnails off the UI thread and paints them cropped, with
 * rounded corners. decodePhotoThumbnail asks the image reader for a scaled size, so a large
 * picture decodes small. A PhotoThumbnail either decodes its own bytes through runInPool or takes
 * an image decoded already, and a counter drops decodings that end after a newer photo was set.
 * PhotoThumbnails keeps one decoded image per batch item, keyed by the item's address and checked
 * against a weak pointer, and tells waiting views through its decoded signal.
 */
#include "ui/recognition/photo_thumbnail.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "app_thread_future.h"
#include "ui/theme/theme.h"

namespace kelvara::ui::recognition {

QImage decodePhotoThumbnail(const QByteArray &bytes, int side)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Scaled only when both sides exceed side: 4000×3000 with side 128 decodes at 170×128, so the
    // shorter side just covers the square; smaller pictures decode at full size.
    if (full.isValid() && full.width() > side && full.height() > side)
        reader.setScaledSize(full.scaled(side, side, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

// --- PhotoThumbnail ---

PhotoThumbnail::PhotoThumbnail(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(size, size);
}

void PhotoThumbnail::setPhoto(const QByteArray &bytes)
{
    // Clears the square and raises m_shown before the value is captured, so only this request's
    // result matches it.
    setImage(QImage());
    const quint64 shown = m_shown;
    // Sharp on a screen of twice the density.
    const int side = m_size * 2;
    runInPool([bytes, side] { return decodePhotoThumbnail(bytes, side); }).then(this, [this, shown](const QImage &image) {
        // showImage rather than setImage, so the counter stays as this request left it.
        if (shown == m_shown)
            showImage(image);
    });
}

void PhotoThumbnail::setImage(const QImage &image)
{
    ++m_shown;
    showImage(image);
}

void PhotoThumbnail::showImage(const QImage &image)
{
    m_image = image;
    m_scaled = QPixmap();
    update();
}

void PhotoThumbnail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(clip);
    painter.fillRect(rect(), Theme::current().colors.surfaceContainerHighest());
    if (m_image.isNull())
        return;
    // Scaled once for the square as it is drawn: a list repaints its rows often.
    const qreal ratio = devicePixelRatioF();
    // The square in device pixels: 48 wide at ratio 2 gives 96×96.
    const QSize device = (QSizeF(size()) * ratio).toSize();
    if (m_scaled.isNull() || m_scaledFor != device) {
        // Cropped to fill the square, from the middle.
        const QImage filled = m_image.scaled(device, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // Crop from the middle: a 96×96 square taken from 128×96 starts at x 16, y 0.
        m_scaled = QPixmap::fromImage(filled.copy((filled.width() - device.width()) / 2,
                                                  (filled.height() - device.height()) / 2, device.width(),
                                                  device.height()));
        // With the ratio set, drawing at 0,0 covers the logical square rather than twice it.
        m_scaled.setDevicePixelRatio(ratio);
        m_scaledFor = device;
    }
    painter.drawPixmap(0, 0, m_scaled);
}

// --- PhotoThumbnails ---

PhotoThumbnails::PhotoThumbnails(int side, QObject *parent)
    : QObject(parent)
    , m_side(side)
{
}

PhotoThumbnails::Entry &PhotoThumbnails::entryOf(const PhotoBatchItemPtr &item)
{
    // Keyed by address; the weak pointer tells the live entry from a stale one whose address was
    // reused.
    auto found = m_entries.find(item.get());
    // Another entry may live where a gone one did.
    if (found != m_entries.end() && found->item.lock() == item)
        return *found;
    // The photos of entries gone are not kept.
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->item.expired() ? m_entries.erase(it) : std::next(it);
    // Inserts a slot at this address, or reuses one there that the sweep above left.
    Entry &entry = m_entries[item.get()];
    // Resets the slot to an undecoded entry for this item.
    entry = Entry{item, QImage(), false};
    // The decoding holds only a weak pointer, so it does not keep the item alive.
    const std::weak_ptr<PhotoBatchItem> weak = item;
    runInPool([bytes = item->photo, side = m_side] { return decodePhotoThumbnail(bytes, side); })
        .then(this, [this, weak](const QImage &image) {
            const PhotoBatchItemPtr decodedItem = weak.lock();
            if (!decodedItem)
                return;
            auto it = m_entries.find(decodedItem.get());
            // While decoding ran, the entry may have been swept, or replaced by another item at
            // the same address.
            if (it == m_entries.end() || it->item.lock() != decodedItem)
                return;
            it->image = image;
            it->done = true;
            // Emitted even for a null image, so waiting views stop waiting.
            Q_EMIT decoded(decodedItem.get());
        });
    return entry;
}

void PhotoThumbnails::show(const PhotoBatchItemPtr &item, PhotoThumbnail *view)
{
    const Entry &entry = entryOf(item);
    // Shows whatever the entry holds now; a null image leaves the square empty.
    view->setImage(entry.image);
    if (entry.done)
        return;
    // Once, when this photo is decoded (the view may be gone by then).
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(this, &PhotoThumbnails::decoded, view, [this, once, key = item.get(), view](const PhotoBatchItem *done) {
        // Each decoded emission reaches every waiting view, and each view ignores items other than
        // its own.
        if (done != key)
            return;
        // Disconnects through the shared handle, so this fires once; the lambda's copy keeps the
        // handle alive.
        disconnect(*once);
        // Looks the entry up again; value gives an empty entry when it is gone.
        view->setImage(m_entries.value(key).image);
    });
}

} // namespace kelvara::ui::recognition

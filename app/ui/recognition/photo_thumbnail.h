#pragma once

#include <memory>

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QWidget>

#include "recognition/photo_batch_item.h"

namespace kelvara::ui::recognition {

using kelvara::recognition::PhotoBatchItem;
using kelvara::recognition::PhotoBatchItemPtr;

// The photo of an image file's bytes, decoded no larger than a square of `side` pixels needs when
// the photo is cropped to fill it: a camera's picture decodes in a fraction of the time. Null when
// the bytes do not decode. Any thread.
QImage decodePhotoThumbnail(const QByteArray &bytes, int side);

// A photo as a small square with rounded corners (radius 8), cropped to fill it.
class PhotoThumbnail : public QWidget
{
    Q_OBJECT
public:
    explicit PhotoThumbnail(int size, QWidget *parent = nullptr);

    // Decodes the image file's bytes off the UI thread and shows them once decoded; a photo that
    // does not decode leaves the square empty.
    void setPhoto(const QByteArray &bytes);
    // A picture decoded already (PhotoThumbnails); a null one leaves the square empty.
    void setImage(const QImage &image);
    bool hasPicture() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showImage(const QImage &image);

    int m_size;
    QImage m_image;
    QPixmap m_scaled;
    QSize m_scaledFor;
    // Raised by every photo and picture: a decoding that ends late shows nothing.
    quint64 m_shown = 0;
};

// The thumbnails of the entries of a photo batch: each photo decoded once, off the UI thread, and
// kept as long as its entry lives. UI thread.
class PhotoThumbnails : public QObject
{
    Q_OBJECT
public:
    // Decoded for squares of up to `side` pixels.
    explicit PhotoThumbnails(int side, QObject *parent = nullptr);

    // Shows the entry's photo in `view`: at once when it is decoded, else when it is.
    void show(const PhotoBatchItemPtr &item, PhotoThumbnail *view);

Q_SIGNALS:
    // The photo of `item` is decoded (it may not have decoded to a picture).
    void decoded(const kelvara::recognition::PhotoBatchItem *item);

private:
    struct Entry
    {
        std::weak_ptr<PhotoBatchItem> item;
        QImage image;
        bool done = false;
    };

    // The entry of `item`, its decoding started.
    Entry &entryOf(const PhotoBatchItemPtr &item);

    int m_side;
    QHash<const PhotoBatchItem *, Entry> m_entries;
};

} // namespace kelvara::ui::recognition

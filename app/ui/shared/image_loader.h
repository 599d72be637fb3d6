#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QCache>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

class QNetworkAccessManager;

namespace kelvara::ui {

// A picture that could not be had: no answer in time, a status other than 200, a transport
// error, too many bytes, or bytes that are not a picture.
class ImageLoadError : public std::runtime_error
{
public:
    ImageLoadError(const QString &message, const QString &url);
    QString message() const { return m_message; }

private:
    QString m_message;
};

struct ImageLoaderOptions
{
    // Where downloaded pictures are kept between runs; none when empty.
    QString cacheFolder{};
    // A download that moves no byte for this long has failed.
    std::chrono::milliseconds timeout{15000};
    // Decoded pictures kept in memory, and downloaded files kept on the disk.
    qint64 memoryBytes = qint64(64) << 20;
    qint64 diskBytes = qint64(256) << 20;
    // A file older than this is downloaded again.
    std::chrono::hours maxAge{24 * 30};
    // A larger answer is not a part picture.
    qint64 maxDownloadBytes = qint64(8) << 20;
};

// Loads the pictures of parts by address, for every view: from memory, else from the disk
// cache, else over the network; each address is downloaded once at a time, however many views
// ask for it. A failure is not remembered: the next request tries again. Decoding and the disk
// run off the UI thread. Use on the UI thread.
class ImageLoader : public QObject
{
    Q_OBJECT
public:
    explicit ImageLoader(ImageLoaderOptions options, QObject *parent = nullptr);
    ~ImageLoader() override;

    // The loader of the views: the one set with setShared, else one made at first use over the
    // folder "image_cache" of the support folder.
    static ImageLoader &shared();
    // Makes `loader` (kept by the caller) the shared one; null goes back to the default.
    static void setShared(ImageLoader *loader);

    // The picture when it is in memory now.
    std::optional<QImage> cached(const QString &url) const;
    // The picture at `url`, a future of the caller's own; fails with ImageLoadError.
    QFuture<QImage> load(const QString &url);

    // The file of the disk cache that holds `url`'s bytes.
    QString cacheFileOf(const QString &url) const;

private:
    struct Pending;

    void download(const QString &url);
    void decodeDownload(const QString &url, const QByteArray &bytes);
    void finish(const QString &url, const QImage &image);
    void fail(const QString &url, const QString &message);

    ImageLoaderOptions m_options;
    QNetworkAccessManager *m_network = nullptr;
    QCache<QString, QImage> m_memory;
    QHash<QString, std::shared_ptr<Pending>> m_pending;
};

} // namespace kelvara::ui

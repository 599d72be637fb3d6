/*
 * Serves part pictures by address in three tiers. load first checks the memory cache, then joins a
 * fetch already running for the same address, and otherwise registers a Pending entry, reads the
 * disk cache on the pool and downloads when that gives nothing. decodeDownload decodes the
 * downloaded bytes and writes picture bytes to disk on the pool. finish stores the picture in
 * memory and fulfils every asker, while fail rejects them all. m_pending holds one entry per
 * address in flight and is touched only in continuations bound to this object.
 */
#include "ui/shared/image_loader.h"

#include <algorithm>
#include <vector>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>

#include "app_services.h"
#include "app_thread_future.h"

namespace kelvara::ui {

ImageLoadError::ImageLoadError(const QString &message, const QString &url)
    : std::runtime_error((message + QStringLiteral(": ") + url).toStdString())
    , m_message(message)
{
}

namespace {

// A QPointer becomes null when the loader it holds is deleted, so shared() then makes a new one
// rather than handing out a dangling reference.
QPointer<ImageLoader> &sharedLoader()
{
    static QPointer<ImageLoader> loader;
    return loader;
}

// The picture in `bytes`, ready to paint; a null image when they hold none.
QImage decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull())
        return image;
    // Premultiplied ARGB32 is the format QPainter draws fastest, and every caller of decode runs
    // on the pool, so the conversion is paid off the UI thread.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The cached picture of a file when it is there, young enough and a picture.
std::optional<QImage> readCached(const QString &path, std::chrono::hours maxAge)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    // The age runs from the file's last write to now. With the default 720 hours, a file written
    // 31 days (744 hours) ago is refused, and load downloads the address again.
    const auto age = std::chrono::seconds(info.lastModified().secsTo(QDateTime::currentDateTime()));
    if (age > maxAge)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImage image = decode(file.readAll());
    if (image.isNull())
        return std::nullopt;
    return image;
}

// Keeps the cache folder below its size: the files written longest ago go first, down to 3/4.
void prune(const QString &folder, qint64 maxBytes)
{
    // Only "*.img" names are counted, which are the names cacheFileOf gives.
    QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.img")}, QDir::Files);
    qint64 total = 0;
    for (const QFileInfo &file : std::as_const(files))
        total += file.size();
    if (total <= maxBytes)
        return;
    // Oldest write first, so the pictures fetched longest ago are removed first.
    std::sort(files.begin(), files.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    for (const QFileInfo &file : std::as_const(files)) {
        // Pruning goes down to three quarters rather than to the limit, so the next run does not
        // prune again after one new file: a 256 MiB limit stops at 192 MiB. A file that cannot be
        // removed leaves the total as it was.
        if (total <= maxBytes * 3 / 4)
            break;
        if (QFile::remove(file.filePath()))
            total -= file.size();
    }
}

} // namespace

// One address being fetched, and a promise for each asker (a future takes one continuation only).
struct ImageLoader::Pending
{
    std::vector<std::shared_ptr<QPromise<QImage>>> askers;

    QFuture<QImage> ask()
    {
        auto promise = std::make_shared<QPromise<QImage>>();
        promise->start();
        askers.push_back(promise);
        return promise->future();
    }
};

ImageLoader::ImageLoader(ImageLoaderOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // Costs are counted in KiB, as in finish. The default 64 MiB gives a maximum of 65536, and
    // qMax keeps the maximum at least 1 for budgets under 1 KiB.
    m_memory.setMaxCost(qMax<qint64>(1, m_options.memoryBytes >> 10));
    if (!m_options.cacheFolder.isEmpty()) {
        QDir().mkpath(m_options.cacheFolder);
        // The folder and the limit are copied into the task, so pruning on the pool never touches
        // this object.
        runInPool([folder = m_options.cacheFolder, bytes = m_options.diskBytes] { prune(folder, bytes); });
    }
}

ImageLoader::~ImageLoader()
{
    // Every open promise is cancelled and finished, so no asker's future is left waiting on a
    // loader that is gone.
    for (const std::shared_ptr<Pending> &pending : std::as_const(m_pending))
        for (const auto &promise : pending->askers) {
            promise->future().cancel();
            promise->finish();
        }
    if (sharedLoader() == this)
        sharedLoader() = nullptr;
}

ImageLoader &ImageLoader::shared()
{
    // The shared loader is made lazily and parented to the application object, which deletes it.
    if (!sharedLoader()) {
        ImageLoaderOptions options;
        // Without a support folder the cache folder stays empty, so cacheFileOf gives no file and
        // every miss in memory goes to the network.
        try {
            options.cacheFolder = QDir(supportFolderPath()).filePath(QStringLiteral("image_cache"));
        } catch (const std::exception &) {
            // No support folder: pictures are kept in memory only.
        }
        sharedLoader() = new ImageLoader(options, QCoreApplication::instance());
    }
    return *sharedLoader();
}

void ImageLoader::setShared(ImageLoader *loader)
{
    // The caller keeps ownership. A null loader makes the next shared() call build the default one
    // again.
    sharedLoader() = loader;
}

QString ImageLoader::cacheFileOf(const QString &url) const
{
    if (m_options.cacheFolder.isEmpty())
        return QString();
    // The SHA-1 hex digest gives a fixed 40-character file name for any address, and the same
    // address maps to the same file in every run.
    const QByteArray hash = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(m_options.cacheFolder).filePath(QString::fromLatin1(hash) + QStringLiteral(".img"));
}

std::optional<QImage> ImageLoader::cached(const QString &url) const
{
    if (const QImage *image = m_memory.object(url))
        return *image;
    return std::nullopt;
}

QFuture<QImage> ImageLoader::load(const QString &url)
{
    // The empty address is refused at once and never enters m_pending.
    if (url.isEmpty())
        return QtFuture::makeExceptionalFuture<QImage>(std::make_exception_ptr(ImageLoadError(QStringLiteral("No address"), url)));
    if (const std::optional<QImage> image = cached(url))
        return QtFuture::makeReadyFuture(*image);
    // A second request for an address in flight gets its own promise on the same Pending, so the
    // address is not fetched twice.
    if (const auto pending = m_pending.constFind(url); pending != m_pending.constEnd())
        return (*pending)->ask();

    // The entry is inserted before any asynchronous step, so requests that arrive while the disk
    // read runs join it.
    auto pending = std::make_shared<Pending>();
    m_pending.insert(url, pending);
    QFuture<QImage> future = pending->ask();

    const QString file = cacheFileOf(url);
    if (file.isEmpty()) {
        download(url);
        return future;
    }
    runInPool([file, maxAge = m_options.maxAge] { return readCached(file, maxAge); })
        .then(this, [this, url](const std::optional<QImage> &image) {
            if (image)
                finish(url, *image);
            else
                download(url);
        });
    return future;
}

void ImageLoader::download(const QString &url)
{
    // The network manager is made at the first download only, so a loader served wholly from the
    // caches never creates one.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(int(m_options.timeout.count()));
    QNetworkReply *reply = m_network->get(request);
    // The bytes are gathered across readyRead calls. Both handlers share them through the shared
    // pointer.
    auto received = std::make_shared<QByteArray>();
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, received, url] {
        // The limit is checked before appending. With 8 MiB (8,388,608 bytes), 8,388,000 received
        // plus 1,000 available is 8,389,000, which aborts the reply.
        if (received->size() + reply->bytesAvailable() > m_options.maxDownloadBytes) {
            // The handlers are disconnected first, so the finished handler does not also run for
            // the aborted reply.
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
            fail(url, QStringLiteral("The picture is larger than %1 bytes").arg(m_options.maxDownloadBytes));
            return;
        }
        received->append(reply->readAll());
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, received, url] {
        // deleteLater keeps the reply readable for the rest of this handler.
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A transfer timeout ends the reply as cancelled. With the default 15000 ms, the message
        // reads "No answer within 15 s".
        if (reply->error() == QNetworkReply::OperationCanceledError) {
            fail(url, QStringLiteral("No answer within %1 s").arg(m_options.timeout.count() / 1000.0));
            return;
        }
        // A reply without a status, such as a non-HTTP address, passes this check. Any HTTP status
        // other than 200 fails.
        if (status.isValid() && status.toInt() != 200) {
            fail(url, QStringLiteral("HTTP %1").arg(status.toInt()));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            fail(url, reply->errorString());
            return;
        }
        // The bytes that arrived after the last readyRead are appended here.
        received->append(reply->readAll());
        decodeDownload(url, *received);
    });
}

void ImageLoader::decodeDownload(const QString &url, const QByteArray &bytes)
{
    const QString file = cacheFileOf(url);
    // The bytes and the path are captured by value, so the pool task never touches this object.
    runInPool([bytes, file] {
        QImage image = decode(bytes);
        // Only what is a picture goes to the disk.
        if (!image.isNull() && !file.isEmpty()) {
            // QSaveFile replaces the cache file only on commit, and commit runs only when every
            // byte was written, so a failed write never leaves a cut file.
            QSaveFile out(file);
            if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size())
                out.commit();
        }
        return image;
    }).then(this, [this, url](const QImage &image) {
        if (image.isNull())
            fail(url, QStringLiteral("Not a picture"));
        else
            finish(url, image);
    });
}

void ImageLoader::finish(const QString &url, const QImage &image)
{
    // The cache takes ownership of the copy, and the cost is in KiB: a 1000×1000 picture of
    // 4,000,000 bytes costs 3906. QCache deletes an object at once if its cost exceeds the
    // maximum.
    m_memory.insert(url, new QImage(image), qMax<qint64>(1, image.sizeInBytes() >> 10));
    // take removes the entry, so later loads are served from memory instead of joining it. A
    // finish with no entry still fills memory.
    if (const std::shared_ptr<Pending> pending = m_pending.take(url))
        for (const auto &promise : pending->askers) {
            promise->addResult(image);
            promise->finish();
        }
}

void ImageLoader::fail(const QString &url, const QString &message)
{
    // The entry is removed and nothing is kept about the failure, so the next load of the address
    // tries again. All askers share one exception.
    if (const std::shared_ptr<Pending> pending = m_pending.take(url)) {
        const auto error = std::make_exception_ptr(ImageLoadError(message, url));
        for (const auto &promise : pending->askers) {
            promise->setException(error);
            promise->finish();
        }
    }
}

} // namespace kelvara::ui

#include "labels/label_pictures.h"

#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include "labels/label_drawing.h"

namespace kelvara::labels {

namespace {

using Picture = std::optional<QByteArray>;

// Part pictures are a few hundred kilobytes; an answer far beyond that is not one.
constexpr qint64 maxPictureBytes = 32 * 1024 * 1024;

QNetworkAccessManager &network()
{
    static QNetworkAccessManager *manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

// Address → the download of its picture, for the whole run; a failed one is removed by the
// build that saw it fail.
QHash<QString, QFuture<Picture>> &pictureCache()
{
    static QHash<QString, QFuture<Picture>> cache;
    return cache;
}

QFuture<Picture> download(const QString &address, int timeoutMs)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return QtFuture::makeReadyFuture(Picture());
    auto promise = std::make_shared<QPromise<Picture>>();
    promise->start();
    QNetworkRequest request(url);
    request.setTransferTimeout(0); // the timer below bounds the whole answer
    QNetworkReply *reply = network().get(request);
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxPictureBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        promise->addResult(status == 200 && !body.isEmpty() ? Picture(body) : Picture());
        promise->finish();
        reply->deleteLater();
    });
    timer->start(timeoutMs);
    return promise->future();
}

// One fetch: batch after batch through the cache, then the failures dropped from it.
class PictureFetch : public QObject
{
public:
    PictureFetch(QStringList addresses, const LabelPictureOptions &options)
        : m_addresses(std::move(addresses))
        , m_options(options)
    {
        m_promise.start();
    }

    QFuture<QHash<QString, QByteArray>> start()
    {
        QFuture<QHash<QString, QByteArray>> future = m_promise.future();
        nextBatch();
        return future;
    }

private:
    void nextBatch()
    {
        if (m_next >= m_addresses.size()) {
            finish();
            return;
        }
        const QStringList batch = m_addresses.mid(m_next, std::max(m_options.batchSize, 1));
        m_next += batch.size();
        // One count more than the batch, released after the loop, so that a picture that
        // is already there cannot start the next batch while this one is being set up.
        m_waiting = int(batch.size()) + 1;
        for (const QString &address : batch) {
            auto cached = pictureCache().find(address);
            if (cached == pictureCache().end())
                cached = pictureCache().insert(address, download(address, m_options.timeoutMs));
            cached->then(this, [this, address](const Picture &picture) {
                if (picture)
                    m_pictures.insert(address, *picture);
                arrived();
            });
        }
        arrived();
    }

    void arrived()
    {
        if (--m_waiting == 0)
            nextBatch();
    }

    void finish()
    {
        // Only a download that has ended without a picture: another build may have put a
        // fresh one in its place meanwhile.
        for (const QString &address : std::as_const(m_addresses)) {
            const auto cached = pictureCache().constFind(address);
            if (cached != pictureCache().cend() && cached->isFinished()
                && (cached->resultCount() == 0 || !cached->result()))
                pictureCache().remove(address);
        }
        m_promise.addResult(m_pictures);
        m_promise.finish();
        deleteLater();
    }

    QStringList m_addresses;
    LabelPictureOptions m_options;
    qsizetype m_next = 0;
    int m_waiting = 0;
    QHash<QString, QByteArray> m_pictures;
    QPromise<QHash<QString, QByteArray>> m_promise;
};

} // namespace

QStringList labelPictureAddresses(const QList<LabelData> &labels)
{
    QStringList addresses;
    QSet<QString> seen;
    for (const LabelData &label : labels) {
        for (qsizetype i = 0; i < std::min(label.contents.size(), maxLabelPhotos); ++i) {
            const QString &address = label.contents[i].imageUrl;
            if (!address.isEmpty() && !seen.contains(address)) {
                seen.insert(address);
                addresses.append(address);
            }
        }
    }
    return addresses;
}

QFuture<QHash<QString, QByteArray>> fetchLabelPictures(const QList<LabelData> &labels,
                                                       const LabelPictureOptions &options)
{
    return (new PictureFetch(labelPictureAddresses(labels), options))->start();
}

} // namespace kelvara::labels

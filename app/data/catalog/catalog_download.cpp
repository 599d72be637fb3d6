/*
 * Fetches one catalogue file from a CatalogServer into memory and delivers it through a QFuture.
 * downloadCatalogFile creates a self-owning Download, which sends a GET and watches it with one
 * single-shot timer: first for the head within headTimeoutMs, then for each chunk within
 * chunkTimeoutMs. The reply's signals feed onHead, onChunk and onFinished, which collect the body
 * up to maxBytes. Whichever of success or fail comes first sets m_done, settles the promise and
 * calls release, so any later signal or timeout does nothing.
 */
#include "data/catalog/catalog_download.h"

#include <memory>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QSslError>
#include <QTimer>

#include "net/network_failure.h"

namespace kelvara::catalog {

// The what() text leads with the server's host, while m_message keeps only the reason.
DownloadError::DownloadError(const QString &message, const QUrl &url)
    : std::runtime_error((net::hostText(url) + QStringLiteral(": ") + message).toStdString())
    , m_message(message)
    , m_url(url)
{
}

namespace {

// One download in flight. Owns its client; ends exactly once and then frees it.
class Download : public QObject
{
public:
    Download(const QUrl &url, const CatalogServer &server)
        : m_url(url)
        , m_server(server)
        , m_manager(new QNetworkAccessManager(this))
    {
        m_promise.start();
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The timeout message follows how far the request got: after the head, a stalled body;
            // after the request went out, no answer; otherwise, no connection.
            if (m_headSeen)
                fail(QStringLiteral("the download stalled for more than %1 s").arg(m_server.chunkTimeoutMs / 1000.0));
            else if (m_requestSent)
                fail(QStringLiteral("the server did not answer within %1 s").arg(m_server.headTimeoutMs / 1000.0));
            else
                fail(QStringLiteral("connection timed out"));
        });
    }

    QFuture<QByteArray> start()
    {
        QFuture<QByteArray> future = m_promise.future();
        QNetworkRequest request(m_url);
        // Our own timers watch the head and every chunk.
        request.setTransferTimeout(0);
        m_reply = m_manager->get(request);
        connect(m_reply, &QNetworkReply::requestSent, this, [this] { m_requestSent = true; });
        // Kept so that a later transport failure can name the certificate problems in its text.
        connect(m_reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError> &errors) { m_sslErrors = errors; });
        connect(m_reply, &QNetworkReply::metaDataChanged, this, &Download::onHead);
        connect(m_reply, &QNetworkReply::readyRead, this, &Download::onChunk);
        connect(m_reply, &QNetworkReply::finished, this, &Download::onFinished);
        m_timer.start(m_server.headTimeoutMs);
        return future;
    }

private:
    bool statusIsOk()
    {
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return true; // no head yet; a transport error reports itself
        if (status.toInt() == 200)
            return true;
        fail(QStringLiteral("HTTP %1 for %2").arg(status.toInt()).arg(m_url.fileName()));
        return false;
    }

    void onHead()
    {
        // metaDataChanged can fire before any status exists, and only a head that carries a status
        // switches the timer to the chunk timeout.
        if (m_done || !m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            return;
        if (!statusIsOk())
            return;
        m_headSeen = true;
        m_timer.start(m_server.chunkTimeoutMs);
    }

    void onChunk()
    {
        if (m_done || !statusIsOk())
            return;
        m_headSeen = true;
        const qint64 available = m_reply->bytesAvailable();
        // Checked before reading, so the body never grows past maxBytes. For example, with
        // maxBytes 100, 90 bytes held and 20 available, the download fails at once.
        if (m_body.size() + available > m_server.maxBytes) {
            fail(QStringLiteral("%1 is larger than %2 bytes").arg(m_url.fileName()).arg(m_server.maxBytes));
            return;
        }
        m_body.append(m_reply->readAll());
        m_timer.start(m_server.chunkTimeoutMs);
    }

    void onFinished()
    {
        if (m_done)
            return;
        if (!statusIsOk())
            return;
        if (m_reply->error() != QNetworkReply::NoError) {
            fail(net::networkFailureText(m_reply->error(), m_sslErrors, m_reply->errorString()));
            return;
        }
        // Takes any bytes that arrived with the end. Its size check can still fail the download,
        // which is why m_done is tested again after it.
        onChunk();
        if (m_done)
            return;
        m_done = true;
        m_promise.addResult(std::move(m_body));
        m_promise.finish();
        release();
    }

    void fail(const QString &message)
    {
        if (m_done)
            return;
        m_done = true;
        m_promise.setException(std::make_exception_ptr(DownloadError(message, m_url)));
        m_promise.finish();
        release();
    }

    void release()
    {
        m_timer.stop();
        m_reply->disconnect(this);
        // Not from inside the reply's own signal.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // A reply still running, as after a timeout or a size failure, is aborted before
                // this object goes. deleteLater then also frees the manager, which is a child of
                // this object.
                if (!m_reply->isFinished() && m_reply->error() == QNetworkReply::NoError)
                    m_reply->abort();
                deleteLater();
            },
            Qt::QueuedConnection);
    }

    QUrl m_url;
    CatalogServer m_server;
    QNetworkAccessManager *m_manager;
    QNetworkReply *m_reply = nullptr;
    QTimer m_timer;
    QPromise<QByteArray> m_promise;
    QByteArray m_body;
    QList<QSslError> m_sslErrors;
    bool m_requestSent = false;
    bool m_headSeen = false;
    bool m_done = false;
};

} // namespace

QFuture<QByteArray> downloadCatalogFile(const QString &fileName, const CatalogServer &server)
{
    // Not deleted here: the Download frees itself once it has settled the future.
    auto *download = new Download(server.fileUrl(fileName), server);
    return download->start();
}

} // namespace kelvara::catalog

/*
 * Sends one image to the recognition endpoint as a multipart POST and turns the JSON answer into a
 * future RecognitionResult. recognize prepares the upload inline, or on a pool thread when a BMP,
 * GIF or TIFF must first be converted to PNG. Each send creates a heap Call that owns its
 * QNetworkAccessManager, arms two single-shot timers and settles its promise once, either by the
 * success path in onFinished or by fail. release then stops the timers, disconnects the reply and
 * deletes the Call on a later event-loop turn. m_done is the shared guard that turns every later
 * signal or timer into a no-op.
 */
#include "recognition/brickognize_client.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

#include "app_thread_future.h"

namespace kelvara::recognition {

namespace {

// True only when `prefix` lies wholly inside `bytes` at `offset`; the size test comes first so
// sliced never reads past the end: 10 bytes, offset 8, a 4-byte prefix gives 10 < 12, false.
bool startsWith(const QByteArray &bytes, qsizetype offset, QByteArrayView prefix)
{
    return bytes.size() >= offset + prefix.size() && QByteArrayView(bytes).sliced(offset, prefix.size()) == prefix;
}

// The Qt image format of a file that is uploaded as PNG instead; null for any other.
const char *convertedFormat(const QByteArray &bytes)
{
    if (startsWith(bytes, 0, "BM"))
        return "BMP";
    if (startsWith(bytes, 0, "GIF87a") || startsWith(bytes, 0, "GIF89a"))
        return "GIF";
    if (startsWith(bytes, 0, QByteArrayView("II*\0", 4)) || startsWith(bytes, 0, QByteArrayView("MM\0*", 4)))
        return "TIFF";
    return nullptr;
}

// The last part of a path (either separator), with the characters that would break the form's
// header replaced.
QString ownFileName(const QString &name)
{
    // lastIndexOf gives -1 when a separator is absent, so with neither the +1 keeps the whole
    // name; for "a/b\c.png" the later backslash wins and "c.png" remains.
    QString own = name.mid(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    for (QChar &c : own)
        if (c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char('_');
    return own;
}

QString withExtension(const QString &fileName, const QString &extension)
{
    // dot > 0 makes a name that only starts with a dot keep it: ".scan" becomes ".scan.png",
    // "scan.bmp" becomes "scan.png", "scan" becomes "scan.png".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? fileName.left(dot) : fileName) + QLatin1Char('.') + extension;
}

// One request in flight. Owns its HTTP client; ends exactly once and then frees both.
class Call : public QObject
{
public:
    // The manager is a child of the Call, so deleting the Call also deletes the manager.
    Call(const RecognitionServer &server, RecognitionUpload upload)
        : m_server(server)
        , m_upload(std::move(upload))
        , m_manager(new QNetworkAccessManager(this))
    {
        m_url = server.endpoint();
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("predict_color"), QStringLiteral("true"));
        query.addQueryItem(QStringLiteral("top_k_items"), QStringLiteral("8"));
        // setQuery replaces any query the endpoint carried, so these two items are the whole query
        // of every request.
        m_url.setQuery(query);
        m_headTimer.setSingleShot(true);
        m_totalTimer.setSingleShot(true);
        connect(&m_headTimer, &QTimer::timeout, this, [this] {
            // The limit is shown in seconds: a headTimeoutMs of 2500 reads "2.5 s".
            fail(RecognitionError::Kind::timeout,
                 QStringLiteral("The recognition service did not answer within %1 s").arg(m_server.headTimeoutMs / 1000.0));
        });
        connect(&m_totalTimer, &QTimer::timeout, this, [this] {
            fail(RecognitionError::Kind::timeout,
                 QStringLiteral("The recognition service's answer took longer than %1 s").arg(m_server.totalTimeoutMs / 1000.0));
        });
    }

    QFuture<RecognitionResult> start()
    {
        // The Call has no parent and no other owner; it lives until release schedules its
        // deletion, and the caller keeps only this future.
        m_promise.start();
        QFuture<RecognitionResult> future = m_promise.future();
        // Two random 64-bit values in hex make it unlikely that the image bytes contain the
        // boundary and cut the part short.
        const QByteArray boundary = "kelvara-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16)
                                  + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        QByteArray body;
        body.reserve(m_upload.bytes.size() + 256);
        body += "--" + boundary + "\r\n";
        // fileName has been through ownFileName, so it holds no quote or line break that could end
        // this header early.
        body += "Content-Disposition: form-data; name=\"query_image\"; filename=\"" + m_upload.fileName.toUtf8() + "\"\r\n";
        body += "Content-Type: " + m_upload.mediaType.toLatin1() + "\r\n\r\n";
        body += m_upload.bytes;
        body += "\r\n--" + boundary + "--\r\n";
        // Once the body holds the bytes the upload's copy is dropped, leaving one copy of the
        // image while the request runs.
        m_upload.bytes.clear();

        QNetworkRequest request(m_url);
        // Our own timers watch the head and the whole answer.
        request.setTransferTimeout(0);
        // A redirect is an answer other than 200, not a second upload elsewhere.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=" + boundary));
        m_reply = m_manager->post(request, body);
        connect(m_reply, &QNetworkReply::metaDataChanged, this, &Call::onHead);
        connect(m_reply, &QNetworkReply::readyRead, this, &Call::onChunk);
        connect(m_reply, &QNetworkReply::finished, this, &Call::onFinished);
        // Both timers start together: the head timer runs until a status or the first bytes
        // arrive, the total timer until the whole exchange ends.
        m_headTimer.start(m_server.headTimeoutMs);
        m_totalTimer.start(m_server.totalTimeoutMs);
        return future;
    }

private:
    // False, after failing the call, when the head has come with a status other than 200.
    bool statusIsOk()
    {
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No status yet counts as fine, so bytes or a finish before the head do not fail; a
        // redirect such as 301 fails as an http error carrying 301.
        if (!status.isValid() || status.toInt() == 200)
            return true;
        fail(RecognitionError::Kind::http, QStringLiteral("HTTP %1").arg(status.toInt()), status.toInt());
        return false;
    }

    void onHead()
    {
        // metaDataChanged can come without a status; only a real status stops the head timer.
        if (m_done || !m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            return;
        m_headTimer.stop();
        statusIsOk();
    }

    void onChunk()
    {
        if (m_done || !statusIsOk())
            return;
        m_headTimer.stop();
        // The limit is tested before reading, so m_body never exceeds it: with 1000 allowed, 900
        // held and 200 waiting, the call fails and the 200 stay unread.
        if (m_body.size() + m_reply->bytesAvailable() > m_server.maxAnswerBytes) {
            fail(RecognitionError::Kind::tooLarge,
                 QStringLiteral("The recognition service's answer is larger than %1 bytes").arg(m_server.maxAnswerBytes));
            return;
        }
        m_body += m_reply->readAll();
    }

    void onFinished()
    {
        if (m_done || !statusIsOk())
            return;
        // The status is tested before the transport error, so a non-200 answer is reported by its
        // HTTP status rather than by the error Qt raises for it.
        if (m_reply->error() != QNetworkReply::NoError) {
            fail(RecognitionError::Kind::network, m_reply->errorString());
            return;
        }
        // Reads bytes that came with the finish and no readyRead; this may fail on the size limit,
        // hence the m_done check after it.
        onChunk();
        if (m_done)
            return;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(m_body, &error);
        if (error.error != QJsonParseError::NoError) {
            fail(RecognitionError::Kind::format, QStringLiteral("The answer is not valid JSON: %1").arg(error.errorString()));
            return;
        }
        if (!document.isObject()) {
            fail(RecognitionError::Kind::type, QStringLiteral("Unexpected answer: the top level is not an object"));
            return;
        }
        try {
            RecognitionResult result = RecognitionResult::fromJson(document.object());
            // m_done is set before the promise finishes, so a timer firing later can no longer
            // reach fail.
            m_done = true;
            m_promise.addResult(std::move(result));
            m_promise.finish();
            release();
        } catch (const RecognitionError &e) {
            fail(e.kind(), e.message());
        }
    }

    // status stays 0 for failures that have no HTTP status; the first failure wins and every later
    // one is ignored.
    void fail(RecognitionError::Kind kind, const QString &message, int status = 0)
    {
        if (m_done)
            return;
        m_done = true;
        m_promise.setException(std::make_exception_ptr(RecognitionError(kind, message, m_url, status)));
        m_promise.finish();
        release();
    }

    void release()
    {
        m_headTimer.stop();
        m_totalTimer.stop();
        // Disconnecting first keeps the reply's later signals, such as finished after the abort,
        // from reaching this Call.
        m_reply->disconnect(this);
        // Not from inside the reply's own signal.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // A call that failed early (timeout, size, status) may still be transferring, so
                // it is aborted before the Call and its manager go.
                if (!m_reply->isFinished())
                    m_reply->abort();
                deleteLater();
            },
            Qt::QueuedConnection);
    }

    RecognitionServer m_server;
    RecognitionUpload m_upload;
    QUrl m_url;
    QNetworkAccessManager *m_manager;
    QNetworkReply *m_reply = nullptr;
    QTimer m_headTimer;
    QTimer m_totalTimer;
    QPromise<RecognitionResult> m_promise;
    QByteArray m_body;
    bool m_done = false;
};

} // namespace

BrickognizeClient::BrickognizeClient(RecognitionServer server)
    : m_server(std::move(server))
{
}

QFuture<RecognitionResult> BrickognizeClient::recognize(const QByteArray &bytes, const QString &name) const
{
    // The server is captured by value, so a Call does not depend on the client once recognize has
    // returned.
    const auto send = [server = m_server](const RecognitionUpload &upload) { return (new Call(server, upload))->start(); };
    // Only images that need converting go to the pool; the continuation returns to the application
    // object's thread, where the Call and its network client must live, and unwrap flattens the
    // nested future.
    if (!convertedFormat(bytes))
        return send(prepareUpload(bytes, name));
    return runInPool([bytes, name] { return prepareUpload(bytes, name); })
        .then(QCoreApplication::instance(), send)
        .unwrap();
}

QString BrickognizeClient::imageType(const QByteArray &bytes, const QString &name)
{
    // The signature outranks the name: PNG bytes named "x.jpg" are sent as image/png. WebP is
    // checked at offset 8, after "RIFF" and its four size bytes.
    if (startsWith(bytes, 0, "\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    if (startsWith(bytes, 0, "\x89PNG"))
        return QStringLiteral("image/png");
    if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP"))
        return QStringLiteral("image/webp");
    const QString lower = name.toLower();
    if (lower.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (lower.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

RecognitionUpload BrickognizeClient::prepareUpload(const QByteArray &bytes, const QString &name)
{
    QString fileName = ownFileName(name);
    if (const char *format = convertedFormat(bytes)) {
        QImage image;
        // If loading or saving fails, the original bytes go out under their detected type.
        if (image.loadFromData(bytes, format)) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (image.save(&buffer, "PNG"))
                return {png, withExtension(fileName.isEmpty() ? QStringLiteral("image") : fileName, QStringLiteral("png")),
                        QStringLiteral("image/png")};
        }
    }
    const QString mediaType = imageType(bytes, fileName);
    // The service takes a file part only with a file name.
    if (fileName.isEmpty())
        fileName = QStringLiteral("image.") + mediaType.mid(mediaType.indexOf(QLatin1Char('/')) + 1).replace(QLatin1String("jpeg"), QLatin1String("jpg"));
    return {bytes, fileName, mediaType};
}

} // namespace kelvara::recognition

#pragma once

#include <chrono>
#include <functional>
#include <utility>

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

class QIODevice;
class QTcpSocket;

namespace kelvara::test {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// One request as the server received it, body and all.
struct RecordedRequest
{
    QByteArray method;
    // The path, percent-decoded ("/predict/parts/").
    QString path;
    QUrlQuery query;
    // The target as the request line gave it: path and query, undecoded.
    QByteArray target;
    // In the order they came, names as sent.
    HttpHeaders headers;
    // A chunked body arrives here decoded.
    QByteArray body;

    // The first header of that name (any letter case); empty when there is none.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
};

// One scripted answer.
struct HttpReply
{
    enum class Fault {
        none,
        stall, // stop sending and keep the connection open
        drop,  // close the connection at once (a reset)
    };

    int status = 200;
    // Sent as given, before Content-Length and "Connection: close", which the server adds (a
    // Content-Length given here is sent instead of the true one). Content-Type defaults to
    // application/octet-stream.
    HttpHeaders headers{};
    QByteArray body{};
    // Sent in pieces instead of `body` when set, so large files are never copied whole.
    QString filePath{};
    // How long the server waits before sending the head.
    std::chrono::milliseconds delay{0};
    // A fault that cuts the answer short: before the head when faultAfter is negative,
    // otherwise after that many bytes of the body (which the head announces whole).
    Fault fault = Fault::none;
    qsizetype faultAfter = -1;

    static HttpReply json(const QByteArray &body, int status = 200);
    HttpReply &withHeader(const QByteArray &name, const QByteArray &value);
};

// Makes the answer to one request; runs on the server's thread when the request is whole.
using HttpHandler = std::function<HttpReply(const RecordedRequest &request)>;

// A scripted HTTP/1.1 server on 127.0.0.1 for tests, benchmarks and local fakes of services.
// It records every request (method, path, query, headers, body) and answers from a script:
// routes by method and path, answers queued for the next requests, and a fallback for the rest
// (a whole fake service); anything else gets 404. Every connection is closed after one answer.
// Runs on the thread that made it.
//
//   HttpTestServer server;
//   server.listen();
//   server.route("POST", "/items", [](const RecordedRequest &r) { return HttpReply::json("{}", 201); });
//   server.enqueue("POST", "/items", {.status = 503});           // only the next one fails
//   ... server.requests().last().header("Content-Type") ...
class HttpTestServer : public QObject
{
    Q_OBJECT
public:
    enum class Stall {
        beforeHead, // read the request, answer nothing
        afterHead,  // send the head and the first bytes of the body, then nothing
    };

    explicit HttpTestServer(QObject *parent = nullptr);
    ~HttpTestServer() override;

    // Listens on `port` of 127.0.0.1 (0: a free one); false when that fails.
    bool listen(quint16 port = 0);
    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const;
    // Why listen() failed.
    QString errorString() const { return m_server.errorString(); }
    // The server's address with that path; the base address with none.
    QUrl url(const QString &path = QString()) const;

    // --- the script ---
    // Answers requests of `method` ("GET", "POST", ...; empty for any) to `path`.
    void route(const QByteArray &method, const QString &path, HttpReply reply);
    void route(const QByteArray &method, const QString &path, HttpHandler handler);
    // The next request of `method` (empty: any) to `path` gets `reply`, before any route;
    // several queued answers go out in order, one per request.
    void enqueue(const QByteArray &method, const QString &path, HttpReply reply);
    // Answers every request that nothing above takes.
    void setFallback(HttpHandler handler);

    // Shorthands for GET tables (any method): a body with a status, a file, or a stall.
    void serveBytes(const QString &path, const QByteArray &body, int status = 200);
    // Serves the file as it is when asked for; false when it cannot be read now.
    bool serveFile(const QString &path, const QString &filePath);
    void stall(const QString &path, Stall stall, const QByteArray &body = QByteArray(1024, 'x'));

    // --- what arrived ---
    // Every whole request, in the order they arrived.
    const QList<RecordedRequest> &requests() const { return m_requests; }
    // Those to `path`.
    QList<RecordedRequest> requestsTo(const QString &path) const;
    // How many requests for `path` arrived.
    int requestCount(const QString &path) const { return int(requestsTo(path).size()); }
    void clearRequests() { m_requests.clear(); }

Q_SIGNALS:
    // A request arrived whole (before it is answered).
    void requestReceived(const kelvara::test::RecordedRequest &request);

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);
    HttpReply replyTo(const RecordedRequest &request);
    void answer(QTcpSocket *socket, const HttpReply &reply);
    void sendHead(QTcpSocket *socket, const HttpReply &reply);
    // Sends the body in pieces as the socket drains, up to `limit` bytes, then ends as the
    // reply says.
    void send(QTcpSocket *socket, QIODevice *body, qint64 limit, HttpReply::Fault fault);

    QTcpServer m_server;
    QHash<QString, QHash<QByteArray, HttpHandler>> m_routes;
    QHash<QString, QHash<QByteArray, QList<HttpReply>>> m_queued;
    HttpHandler m_fallback;
    QList<RecordedRequest> m_requests;
    QHash<QTcpSocket *, QByteArray> m_pending;
    // Sockets told "100 Continue" already.
    QSet<QTcpSocket *> m_continued;
};

} // namespace kelvara::test

Q_DECLARE_METATYPE(kelvara::test::HttpReply)

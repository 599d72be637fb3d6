/*
 * Implements a scripted HTTP/1.1 server that answers one request per connection. Bytes from each
 * socket accumulate in m_pending until parseRequest sees a whole request, headers plus a
 * Content-Length or chunked body. The request is then recorded, signalled, matched by replyTo
 * against queued answers, routes and the fallback, and handed to answer. answer applies the
 * scripted delay and fault and writes the head; send then streams the body in 256 KiB pieces on
 * each bytesWritten until the limit, where the connection closes, stalls or resets.
 */
#include "support/http_test_server.h"

#include <optional>

#include <QBuffer>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>

#if defined(Q_OS_LINUX)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace kelvara::test {

namespace {

// An unlisted status gets the generic word "Status", which keeps the status line well-formed.
QByteArray reason(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Header names match without regard to letter case, as HTTP requires.
bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const QByteArray headEnd = "\r\n\r\n";

// incomplete means wait for more bytes; bad means answer 400 without recording the request.
enum class Parse { incomplete, complete, bad };

// The body of a chunked request from `from` on; incomplete until its last chunk is in.
Parse decodeChunked(const QByteArray &data, qsizetype from, QByteArray &body)
{
    // Each round reads a hex size line, ignoring extensions after ';', then that many bytes and
    // their CRLF; e.g. "5\r\nhello\r\n0\r\n\r\n" gives "hello". body is rebuilt from scratch
    // because the caller reparses the whole buffer after every read.
    qsizetype at = from;
    body.clear();
    for (;;) {
        const qsizetype lineEnd = data.indexOf("\r\n", at);
        if (lineEnd < 0)
            return Parse::incomplete;
        QByteArray sizeText = data.mid(at, lineEnd - at);
        if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0)
            sizeText.truncate(semicolon);
        bool ok = false;
        // Empty or non-hex size text makes the request bad rather than incomplete.
        const qsizetype size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return Parse::bad;
        at = lineEnd + 2;
        if (size == 0) {
            // Trailers, if any, end with an empty line.
            for (;;) {
                const qsizetype end = data.indexOf("\r\n", at);
                if (end < 0)
                    return Parse::incomplete;
                if (end == at)
                    return Parse::complete;
                at = end + 2;
            }
        }
        // The chunk's data and its trailing CRLF must both have arrived; those two bytes are
        // skipped, not checked.
        if (data.size() < at + size + 2)
            return Parse::incomplete;
        body.append(data.constData() + at, size);
        at += size + 2;
    }
}

// Reads one whole request from the start of `data`.
Parse parseRequest(const QByteArray &data, RecordedRequest &request)
{
    // Nothing is parsed until the blank line ending the head is in.
    const qsizetype end = data.indexOf(headEnd);
    if (end < 0)
        return Parse::incomplete;
    // Splitting on LF and trimming each line accepts both CRLF and bare LF line ends.
    const QList<QByteArray> lines = data.left(end).split('\n');
    // "POST /path?query HTTP/1.1"
    const QList<QByteArray> words = lines.first().trimmed().split(' ');
    // Words past the third are ignored; fewer than method, target and version is malformed.
    if (words.size() < 3)
        return Parse::bad;
    request.method = words[0];
    request.target = words[1];
    // Parsed as a relative URL: path() decodes percent escapes, while target keeps the raw bytes.
    const QUrl target(QString::fromLatin1(request.target));
    request.path = target.path();
    request.query = QUrlQuery(target);
    request.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // A line without a colon, or starting with one, makes the whole request bad.
        if (colon <= 0)
            return Parse::bad;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const qsizetype bodyStart = end + headEnd.size();
    // Chunked encoding wins over any Content-Length.
    if (request.header("Transfer-Encoding").toLower().contains("chunked"))
        return decodeChunked(data, bodyStart, request.body);
    const QByteArray lengthText = request.header("Content-Length");
    bool ok = true;
    // No Content-Length means an empty body.
    const qsizetype length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
    if (!ok || length < 0)
        return Parse::bad;
    if (data.size() < bodyStart + length)
        return Parse::incomplete;
    request.body = data.mid(bodyStart, length);
    return Parse::complete;
}

} // namespace

// The first match in arrival order wins, so a repeated header yields its earliest value.
QByteArray RecordedRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers)
        if (sameName(key, name))
            return value;
    return {};
}

bool RecordedRequest::hasHeader(QByteArrayView name) const
{
    for (const auto &header : headers)
        if (sameName(header.first, name))
            return true;
    return false;
}

HttpReply HttpReply::json(const QByteArray &body, int status)
{
    HttpReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    return reply;
}

// Returns the reply itself so calls chain after HttpReply::json.
HttpReply &HttpReply::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append(std::pair(name, value));
    return *this;
}

HttpTestServer::HttpTestServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpTestServer::onConnection);
}

HttpTestServer::~HttpTestServer()
{
    m_server.close();
}

bool HttpTestServer::listen(quint16 port)
{
    // Only the loopback address is bound; with port 0 the system picks one, readable afterwards
    // through port().
    return m_server.listen(QHostAddress::LocalHost, port);
}

quint16 HttpTestServer::port() const
{
    return m_server.serverPort();
}

QUrl HttpTestServer::url(const QString &path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host());
    url.setPort(port());
    url.setPath(path);
    return url;
}

void HttpTestServer::route(const QByteArray &method, const QString &path, HttpReply reply)
{
    // A fixed reply becomes a handler returning a copy, so it answers every matching request, not
    // just one.
    route(method, path, [reply = std::move(reply)](const RecordedRequest &) { return reply; });
}

void HttpTestServer::route(const QByteArray &method, const QString &path, HttpHandler handler)
{
    // Methods are kept upper-case and replyTo upper-cases the request's, so "get" matches "GET"; a
    // second route for the same method and path replaces the first.
    m_routes[path].insert(method.toUpper(), std::move(handler));
}

void HttpTestServer::enqueue(const QByteArray &method, const QString &path, HttpReply reply)
{
    // Appends, so answers queued for one method and path go out first in, first out.
    m_queued[path][method.toUpper()].append(std::move(reply));
}

void HttpTestServer::setFallback(HttpHandler handler)
{
    m_fallback = std::move(handler);
}

void HttpTestServer::serveBytes(const QString &path, const QByteArray &body, int status)
{
    HttpReply reply;
    reply.status = status;
    reply.body = body;
    // The empty method lets the route answer any method.
    route({}, path, std::move(reply));
}

bool HttpTestServer::serveFile(const QString &path, const QString &filePath)
{
    // Opening here only checks that the file is readable now; answer opens it afresh for each
    // request.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    HttpReply reply;
    reply.filePath = filePath;
    route({}, path, std::move(reply));
    return true;
}

void HttpTestServer::stall(const QString &path, Stall stall, const QByteArray &body)
{
    HttpReply reply;
    // With beforeHead the body stays empty and faultAfter stays -1, so answer writes nothing and
    // leaves the connection open.
    reply.fault = HttpReply::Fault::stall;
    if (stall == Stall::afterHead) {
        // Announce twice what is sent, so the client keeps waiting for the rest.
        reply.body = body + body;
        // With the default 1024-byte body the head announces 2048 bytes, 1024 go out, then sending
        // stops.
        reply.faultAfter = body.size();
    }
    route({}, path, std::move(reply));
}

QList<RecordedRequest> HttpTestServer::requestsTo(const QString &path) const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : m_requests)
        if (request.path == path)
            found.append(request);
    return found;
}

void HttpTestServer::onConnection()
{
    // Drains every pending connection, since one signal may stand for several.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        // Head and body go out in separate writes: without this, Nagle's algorithm holds the
        // body back for the client's delayed acknowledgement (40 ms on Linux).
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Drops the buffer and Continue mark so a later socket at the same address inherits
            // neither.
            m_pending.remove(socket);
            m_continued.remove(socket);
            socket->deleteLater();
        });
    }
}

void HttpTestServer::onReadable(QTcpSocket *socket)
{
    // Everything read so far is reparsed on each read, since a request may arrive in many pieces.
    QByteArray &data = m_pending[socket];
    data.append(socket->readAll());
#if defined(Q_OS_LINUX)
    // Acknowledge what came at once, as a busy server does: Qt's client leaves Nagle's algorithm
    // on, and the kernel's delayed acknowledgement would hold the tail of every upload for 40 ms.
    // (The kernel drops this flag again by itself, so it is set after every read.)
    const int quick = 1;
    setsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &quick, sizeof quick);
#endif
    RecordedRequest request;
    const Parse parse = parseRequest(data, request);
    if (parse == Parse::incomplete) {
        // A client that waits for leave to send its body (curl does for larger ones).
        if (!m_continued.contains(socket) && data.contains(headEnd)
            && request.header("Expect").toLower() == "100-continue") {
            // Sent once per socket, however many reads come before the body.
            m_continued.insert(socket);
            socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        return;
    }
    m_pending.remove(socket);
    // A whole request ends reading on this socket: any further bytes are ignored.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    // A malformed request gets 400 but is neither recorded nor signalled.
    if (parse == Parse::bad) {
        HttpReply bad;
        bad.status = 400;
        bad.body = "bad request";
        answer(socket, bad);
        return;
    }
    m_requests.append(request);
    // A slot on a direct connection runs before replyTo, so it can still script the answer to this
    // very request.
    Q_EMIT requestReceived(request);
    answer(socket, replyTo(request));
}

HttpReply HttpTestServer::replyTo(const RecordedRequest &request)
{
    // Order: queued answers for this method, then for any method; routes likewise; then the
    // fallback; then 404. A queued answer is used up, a route is not.
    const QByteArray method = request.method.toUpper();
    if (auto queued = m_queued.find(request.path); queued != m_queued.end()) {
        for (const QByteArray &key : {method, QByteArray()}) {
            auto replies = queued->find(key);
            if (replies != queued->end() && !replies->isEmpty())
                return replies->takeFirst();
        }
    }
    if (auto routes = m_routes.constFind(request.path); routes != m_routes.cend()) {
        for (const QByteArray &key : {method, QByteArray()}) {
            auto handler = routes->constFind(key);
            if (handler != routes->cend())
                return (*handler)(request);
        }
    }
    if (m_fallback)
        return m_fallback(request);
    HttpReply notFound;
    notFound.status = 404;
    notFound.body = "not found";
    return notFound;
}

void HttpTestServer::answer(QTcpSocket *socket, const HttpReply &reply)
{
    // The timer belongs to the socket, so it does not fire once the socket is gone; the copy has
    // no delay, so answer goes on at once.
    if (reply.delay.count() > 0) {
        QTimer::singleShot(reply.delay, socket, [this, socket, reply] {
            HttpReply now = reply;
            now.delay = std::chrono::milliseconds(0);
            answer(socket, now);
        });
        return;
    }
    // A fault with no byte count acts before the head: drop resets the connection, stall never
    // answers.
    if (reply.fault != HttpReply::Fault::none && reply.faultAfter < 0) {
        if (reply.fault == HttpReply::Fault::drop)
            socket->abort();
        return;
    }
    QIODevice *body = nullptr;
    // Body devices are children of the socket and go with it.
    if (!reply.filePath.isEmpty()) {
        body = new QFile(reply.filePath, socket);
    } else {
        auto *buffer = new QBuffer(socket);
        buffer->setData(reply.body);
        body = buffer;
    }
    // A file that cannot be opened now resets the connection before any head is sent.
    if (!body->open(QIODevice::ReadOnly)) {
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
    bool typed = false;
    bool sized = false;
    for (const auto &[name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
        typed = typed || sameName(name, "Content-Type");
        sized = sized || sameName(name, "Content-Length");
    }
    if (!typed)
        head += "Content-Type: application/octet-stream\r\n";
    // The length comes from the body device, so a file is announced at its size at the moment of
    // answering.
    if (!sized)
        head += "Content-Length: " + QByteArray::number(body->size()) + "\r\n";
    // Every answer closes the connection, which is why each socket serves a single request.
    head += "Connection: close\r\n\r\n";
    socket->write(head);

    // With a fault the body is cut at faultAfter, never past its size, while the head still
    // announced the whole length.
    const qint64 limit = reply.fault == HttpReply::Fault::none ? body->size() : qMin<qint64>(reply.faultAfter, body->size());
    const HttpReply::Fault fault = reply.fault;
    // The body device is the connection's context, so disconnecting the socket from it stops the
    // pumping.
    connect(socket, &QTcpSocket::bytesWritten, body, [this, socket, body, limit, fault] { send(socket, body, limit, fault); });
    send(socket, body, limit, fault);
}

void HttpTestServer::send(QTcpSocket *socket, QIODevice *body, qint64 limit, HttpReply::Fault fault)
{
    // Waits while 256 KiB or more is still buffered, so a large file is never read whole; the next
    // bytesWritten tops the buffer up.
    const qint64 piece = 256 * 1024;
    if (socket->bytesToWrite() >= piece)
        return;
    if (body->pos() >= limit) {
        switch (fault) {
        case HttpReply::Fault::none:
            // Closes once the written data has gone out.
            socket->disconnect(body);
            socket->disconnectFromHost();
            break;
        // The connection stays open with nothing more on it.
        case HttpReply::Fault::stall:
            socket->disconnect(body);
            break;
        case HttpReply::Fault::drop:
            // What was sent goes out first; then the connection breaks.
            if (socket->bytesToWrite() == 0) {
                socket->disconnect(body);
                socket->abort();
            }
            break;
        }
        return;
    }
    // At most one piece and never past limit: a 600 KiB body without a fault goes out as 256, 256
    // and 88 KiB.
    socket->write(body->read(qMin(piece, limit - body->pos())));
}

} // namespace kelvara::test

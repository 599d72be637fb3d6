#include "support/http_test_server.h"

#include <optional>

#include <QBuffer>
#include <QFile>
#include <QTcpSocket>

namespace kelvara::test {

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

QByteArray head(int status, qsizetype length)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\nContent-Type: application/octet-stream"
         + "\r\nContent-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
}

} // namespace

HttpTestServer::HttpTestServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpTestServer::onConnection);
}

HttpTestServer::~HttpTestServer()
{
    m_server.close();
}

bool HttpTestServer::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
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

void HttpTestServer::serveBytes(const QString &path, const QByteArray &body, int status)
{
    m_routes.insert(path, Route{status, body, QString(), std::nullopt});
}

bool HttpTestServer::serveFile(const QString &path, const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_routes.insert(path, Route{200, QByteArray(), filePath, std::nullopt});
    return true;
}

void HttpTestServer::stall(const QString &path, Stall stall, const QByteArray &body)
{
    m_routes.insert(path, Route{200, body, QString(), stall});
}

void HttpTestServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void HttpTestServer::onReadable(QTcpSocket *socket)
{
    QByteArray &request = m_pending[socket];
    request.append(socket->readAll());
    const qsizetype end = request.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    // "GET /path HTTP/1.1"
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = words.size() >= 2 ? QUrl(QString::fromLatin1(words[1])).path() : QString();
    m_pending.remove(socket);
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    ++m_requests[path];
    answer(socket, path);
}

void HttpTestServer::answer(QTcpSocket *socket, const QString &path)
{
    const auto route = m_routes.constFind(path);
    if (route == m_routes.cend()) {
        const QByteArray body = "not found";
        socket->write(head(404, body.size()) + body);
        socket->disconnectFromHost();
        return;
    }
    if (route->stall == Stall::beforeHead)
        return;
    if (route->stall == Stall::afterHead) {
        // Announce more than is sent, so the client keeps waiting for the rest.
        socket->write(head(route->status, route->body.size() * 2) + route->body);
        return;
    }
    QIODevice *body = nullptr;
    if (!route->filePath.isEmpty()) {
        body = new QFile(route->filePath, socket);
    } else {
        auto *buffer = new QBuffer(socket);
        buffer->setData(route->body);
        body = buffer;
    }
    if (!body->open(QIODevice::ReadOnly)) {
        socket->abort();
        return;
    }
    socket->write(head(route->status, body->size()));
    connect(socket, &QTcpSocket::bytesWritten, body, [this, socket, body] { send(socket, body); });
    send(socket, body);
}

void HttpTestServer::send(QTcpSocket *socket, QIODevice *body)
{
    const qint64 piece = 256 * 1024;
    if (socket->bytesToWrite() >= piece)
        return;
    if (body->atEnd()) {
        // Closes once the written data has gone out.
        socket->disconnect(body);
        socket->disconnectFromHost();
        return;
    }
    socket->write(body->read(piece));
}

} // namespace kelvara::test

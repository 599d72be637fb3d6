#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace kelvara::test {

// A small HTTP/1.1 server on 127.0.0.1 for tests and benchmarks. It answers GET
// requests from a table of paths: a body with a status, a file, or a stall; any other
// path gets 404. Runs on the thread that made it; every connection is closed after one
// answer.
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

    // Listens on a free port of 127.0.0.1; false when that fails.
    bool listen();
    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const;
    QUrl url(const QString &path) const;

    void serveBytes(const QString &path, const QByteArray &body, int status = 200);
    // Serves the file as it is when asked for; false when it cannot be read now.
    bool serveFile(const QString &path, const QString &filePath);
    void stall(const QString &path, Stall stall, const QByteArray &body = QByteArray(1024, 'x'));

    // How many requests for `path` arrived.
    int requestCount(const QString &path) const { return m_requests.value(path); }

private:
    struct Route
    {
        int status = 200;
        QByteArray body;
        QString filePath;
        std::optional<Stall> stall;
    };

    void onConnection();
    void onReadable(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QString &path);
    // Sends the body in pieces as the socket drains, so large files are never copied whole.
    void send(QTcpSocket *socket, QIODevice *body);

    QTcpServer m_server;
    QHash<QString, Route> m_routes;
    QHash<QString, int> m_requests;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

} // namespace kelvara::test

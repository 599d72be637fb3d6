// Where the catalogue is downloaded from (KELVARA_CATALOG_URL) and how a failed download reads:
// one short line with the host and the cause, over real failures on this computer.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QtTest>

#include "data/catalog/catalog_download.h"
#include "data/catalog/catalog_settings.h"
#include "support/test_support.h"

using namespace kelvara;
using namespace kelvara::catalog;
using kelvara::test::failureOf;

namespace {

// A port of 127.0.0.1 that never answers: its listening socket's queue is full (a queue of one,
// taken by a connection never accepted), so the system drops every further connection request
// unanswered, as an address on a network that swallows them.
class SilentPort
{
public:
    // Leaves sin_port zero so bind lets the system choose a free port. getsockname then writes the
    // chosen port back into the same address, which the filler connects to. Any failing step stops
    // the run with qFatal, because the "silent" row cannot be built without this port.
    SilentPort()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        // The length passed to getsockname is the same sizeof address given to bind. A backlog of
        // 0 is what leaves room for exactly the one filler connection.
        if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            listen(m_listener, 0) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            qFatal("cannot listen on 127.0.0.1");
        // sin_port is in network byte order; ntohs turns it into the number that goes into the URL
        // and the expected message.
        m_port = ntohs(address.sin_port);
        // The filler is never accepted, yet connect returns because the system completes the
        // handshake itself and parks the connection in the listener's queue.
        m_filler = socket(AF_INET, SOCK_STREAM, 0);
        if (m_filler < 0 || ::connect(m_filler, reinterpret_cast<sockaddr *>(&address), length) != 0)
            qFatal("cannot fill the queue");
    }
    // Both descriptors are valid here, because the constructor would have ended the run at qFatal
    // otherwise.
    ~SilentPort()
    {
        close(m_filler);
        close(m_listener);
    }

    int port() const { return m_port; }

private:
    // Stays -1 until socket() succeeds; the object owns both descriptors and closes them in its
    // destructor.
    int m_listener = -1;
    int m_filler = -1;
    int m_port = 0;
};

// A port of 127.0.0.1 where nothing listens.
int unusedPort()
{
    // Listening on port 0 lets the system pick a free port. The server is destroyed on return, so
    // connections to that port are refused.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        qFatal("cannot listen on 127.0.0.1");
    return server.serverPort(); // free again once the server is gone
}

// Only the fields the tests need are set; every other field keeps its CatalogServer default. The
// 700 ms head and chunk timeouts keep the silent-port row short.
CatalogServer serverAt(const QString &scheme, int port)
{
    CatalogServer server;
    server.scheme = scheme;
    server.host = QStringLiteral("127.0.0.1");
    server.port = port;
    server.headTimeoutMs = 700;
    server.chunkTimeoutMs = 700;
    return server;
}

} // namespace

class TestCatalogDownload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every row, so an override applied by one row never reaches the next row or
    // networkFailureLines.
    void cleanup()
    {
        qunsetenv("KELVARA_CATALOG_URL");
        setCatalogServer(CatalogServer());
    }

    void serverFromTheEnvironment_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("file");  // where colors.csv.gz is downloaded from
        QTest::addColumn<QString>("parts"); // where part pictures lie
        const QString publicFile = QStringLiteral("https://cdn.rebrickable.com/media/downloads/colors.csv.gz");
        const QString publicParts = QStringLiteral("https://cdn.rebrickable.com/media/parts");
        // A null variable leaves the environment unset, so the default server applies; its two
        // URLs are spelled out here rather than read back from CatalogServer().
        QTest::newRow("unset") << QString() << publicFile << publicParts;
        QTest::newRow("a mirror below a folder") << "https://mirror.example/x"
                                                 << "https://mirror.example/x/media/downloads/colors.csv.gz"
                                                 << "https://mirror.example/x/media/parts";
        QTest::newRow("a folder with a slash") << "https://mirror.example/x/"
                                               << "https://mirror.example/x/media/downloads/colors.csv.gz"
                                               << "https://mirror.example/x/media/parts";
        QTest::newRow("a port of its own") << "https://mirror.example:8443"
                                           << "https://mirror.example:8443/media/downloads/colors.csv.gz"
                                           << "https://mirror.example:8443/media/parts";
        // Plain http is accepted for the loopback address, while the next row refuses it for
        // another host.
        QTest::newRow("plain http to this computer") << "http://127.0.0.1:8080"
                                                     << "http://127.0.0.1:8080/media/downloads/colors.csv.gz"
                                                     << "http://127.0.0.1:8080/media/parts";
        // Refused with a warning: the public server stays.
        QTest::newRow("plain http to another computer") << "http://192.0.2.1" << QString() << QString();
        QTest::newRow("not an address") << "mirror.example" << QString() << QString();
        QTest::newRow("a file") << "file:///tmp/dump" << QString() << QString();
    }

    // A row with a null expected file must produce one warning that starts with
    // "KELVARA_CATALOG_URL ignored: ", and must leave the default URLs, which are taken from a
    // fresh CatalogServer.
    void serverFromTheEnvironment()
    {
        QFETCH(QString, variable);
        QFETCH(QString, file);
        QFETCH(QString, parts);
        if (!variable.isNull())
            qputenv("KELVARA_CATALOG_URL", variable.toUtf8());
        if (file.isNull()) {
            // ignoreMessage is registered before the call that warns; QtTest fails the row if the
            // warning never comes.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^KELVARA_CATALOG_URL ignored: ")));
            file = CatalogServer().fileUrl(QStringLiteral("colors.csv.gz")).toString();
            parts = CatalogServer().imageBase();
        }
        applyCatalogUrlOverride();
        QCOMPARE(catalogServer().fileUrl(QStringLiteral("colors.csv.gz")).toString(), file);
        QCOMPARE(catalogServer().imageBase(), parts);
        // The limits of a download stay as they were.
        QCOMPARE(catalogServer().headTimeoutMs, CatalogServer().headTimeoutMs);
        QCOMPARE(catalogServer().maxBytes, CatalogServer().maxBytes);
    }

    void networkFailureLines_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("unused port") << "refused";
        QTest::newRow("address that never answers") << "silent";
        QTest::newRow("self-signed certificate") << "self-signed";
    }

    void networkFailureLines()
    {
        QFETCH(QString, failure);
        // Built in every row, outside the branches, so the filled queue and the TLS listener stay
        // alive through the download that connects to them.
        SilentPort silent;
        QSslServer tls;
        CatalogServer server;
        QString expected;
        if (failure == QLatin1String("refused")) {
            server = serverAt(QStringLiteral("http"), unusedPort());
            expected = QStringLiteral("127.0.0.1:%1: connection refused").arg(server.port);
        } else if (failure == QLatin1String("silent")) {
            server = serverAt(QStringLiteral("http"), silent.port());
            expected = QStringLiteral("127.0.0.1:%1: connection timed out").arg(server.port);
        } else {
            // The PEM file holds both the certificate and its EC private key, so both are parsed
            // from the same bytes.
            const QByteArray pem = test::readFile(test::sourcePath(QStringLiteral("tests/data/catalog/self_signed_127.0.0.1.pem")));
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(QSslCertificate(pem));
            configuration.setPrivateKey(QSslKey(pem, QSsl::Ec));
            // A null certificate or key means the PEM did not parse; checking it here keeps a
            // broken fixture from showing up as some other download failure.
            QVERIFY(!configuration.localCertificate().isNull() && !configuration.privateKey().isNull());
            tls.setSslConfiguration(configuration);
            QVERIFY(tls.listen(QHostAddress::LocalHost));
            server = serverAt(QStringLiteral("https"), tls.serverPort());
            expected = QStringLiteral("127.0.0.1:%1: certificate not trusted").arg(server.port);
        }
        // The result is an optional text. If the download succeeds, the empty optional does not
        // compare equal to the expected line.
        const std::optional<QString> line = failureOf(downloadCatalogFile(QStringLiteral("colors.csv.gz"), server));
        QCOMPARE(line, expected);
    }
};

QTEST_GUILESS_MAIN(TestCatalogDownload)
#include "tst_catalog_download.moc"

#include <QtTest>

#include "net/service_address.h"

using namespace kelvara;

class TestServiceAddress : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void serviceUrls_data();
    void serviceUrls();
    void networkUrls_data();
    void networkUrls();
    void overrideFromTheEnvironment();
};

void TestServiceAddress::serviceUrls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");

    QTest::newRow("https anywhere") << "https://mirror.example/x" << true;
    QTest::newRow("https with a port") << "https://api.example:8443" << true;
    QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8080" << true;
    QTest::newRow("http to 127.5.6.7") << "http://127.5.6.7" << true;
    QTest::newRow("http to localhost") << " http://LOCALHOST:8765/ " << true;
    QTest::newRow("http to ::1") << "http://[::1]:8765" << true;
    QTest::newRow("http to another machine") << "http://192.0.2.1" << false;
    QTest::newRow("http to a name") << "http://fake.example" << false;
    QTest::newRow("a name that only begins like loopback") << "http://127.0.0.1.example" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1" << false;
    QTest::newRow("a file") << "file:///etc/passwd" << false;
    QTest::newRow("no scheme") << "127.0.0.1:8765" << false;
    QTest::newRow("a user name") << "https://me:secret@mirror.example" << false;
    QTest::newRow("a query") << "https://mirror.example/?a=1" << false;
    QTest::newRow("nothing") << "" << false;
}

void TestServiceAddress::serviceUrls()
{
    QFETCH(QString, text);
    QFETCH(bool, taken);
    QString why;
    const std::optional<QUrl> url = net::serviceUrlFromText(text, &why);
    QCOMPARE(url.has_value(), taken);
    QCOMPARE(why.isEmpty(), taken);
}

void TestServiceAddress::networkUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("https picture") << "https://storage.example/part/3001/0.webp" << true;
    QTest::newRow("http on this computer") << "http://127.0.0.1:8765/images/3001.png" << true;
    QTest::newRow("http elsewhere") << "http://storage.example/3001.png" << false;
    QTest::newRow("file") << "file:///home/anna/secret.png" << false;
    QTest::newRow("qrc") << "qrc:/assets/icon/logo.png" << false;
    QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=" << false;
    QTest::newRow("relative") << "/images/3001.png" << false;
    QTest::newRow("empty") << "" << false;
}

void TestServiceAddress::networkUrls()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(net::isAllowedNetworkUrl(QUrl(url)), allowed);
}

void TestServiceAddress::overrideFromTheEnvironment()
{
    const char *variable = "KELVARA_TEST_SERVICE_URL";
    qunsetenv(variable);
    QCOMPARE(net::serviceUrlOverride(variable), std::nullopt);
    qputenv(variable, "http://127.0.0.1:8765");
    QCOMPARE(net::serviceUrlOverride(variable), QUrl(QStringLiteral("http://127.0.0.1:8765")));
    qputenv(variable, "http://192.0.2.1");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^KELVARA_TEST_SERVICE_URL ignored")));
    QCOMPARE(net::serviceUrlOverride(variable), std::nullopt);
    qunsetenv(variable);
}

QTEST_APPLESS_MAIN(TestServiceAddress)
#include "tst_service_address.moc"

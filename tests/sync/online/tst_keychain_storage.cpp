#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "support/test_support.h"
#include "sync/online/token_store.h"

using namespace kelvara::sync;
using kelvara::test::await;

// The platform's keychain on a desktop without one: a session bus of its own where no keyring
// service runs or can be started, and a home folder of its own.
class TestKeychainStorage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void withoutAKeychainNothingIsKeptInTheClear();

private:
    QTemporaryDir m_home;
    QProcess m_bus;
};

void TestKeychainStorage::initTestCase()
{
    QVERIFY(m_home.isValid());
    // No service folders: nothing on this bus can be started on demand.
    const QString config = m_home.filePath(QStringLiteral("bus.conf"));
    kelvara::test::writeFile(config, R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
)");
    m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                QStringLiteral("--print-address=1")});
    QVERIFY2(m_bus.waitForStarted(5000), "dbus-daemon could not be started");
    QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 20000);
    const QByteArray address = m_bus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    // Before anything in this process reaches D-Bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
}

void TestKeychainStorage::cleanupTestCase()
{
    m_bus.terminate();
    m_bus.waitForFinished(5000);
}

void TestKeychainStorage::withoutAKeychainNothingIsKeptInTheClear()
{
    KeychainSecureStorage storage;
    const QString key = QStringLiteral("kelvara-online/kelvara.example/d1");
    const QString secret = QStringLiteral("secret-token-3f9a");

    QVERIFY_THROWS_EXCEPTION(SecureStorageError, await(storage.write(key, secret), 60000));
    // A keyring that cannot be read is a failure, never "no token".
    QVERIFY_THROWS_EXCEPTION(SecureStorageError, await(storage.read(key), 60000));

    // No file anywhere in the home folder holds the token.
    QDirIterator files(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QVERIFY2(!kelvara::test::readFile(path).contains(secret.toUtf8()), qPrintable(path));
    }
}

QTEST_GUILESS_MAIN(TestKeychainStorage)
#include "tst_keychain_storage.moc"

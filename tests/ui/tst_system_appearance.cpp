/*
 * Starts a private session dbus-daemon, registers a fake desktop portal on it from a worker
 * thread, and points SystemAppearance at a client connection to that bus. readsThePortal maps each
 * color-scheme value and portal version to a brightness. withoutAPortalThePaletteDecides covers a
 * bus without the service. followsTheDesktopWhileRunning sends SettingChanged through to
 * ThemeController. initTestCase must run first to set the bus address and start the portal thread,
 * and cleanup tears down each test's portal so the next test can register the service name again.
 */
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "preferences_store.h"
#include "support/test_support.h"
#include "ui/theme/system_appearance.h"
#include "ui/theme/theme_controller.h"

using namespace kelvara;
using namespace kelvara::ui;

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The desktop portal's Settings interface, answering color-scheme with `value`; without
// ReadOne when `old` (as portals before version 2). Runs in a thread of its own, so that the
// blocking call of the code under test can be answered.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    FakePortal(uint value, bool old)
        : m_value(value)
        , m_old(old)
    {
    }

public Q_SLOTS:
    // QtDBus passes the incoming message as the last parameter, which lets the slot answer with an
    // error instead of a value.
    QDBusVariant ReadOne(const QString &ns, const QString &key, const QDBusMessage &message)
    {
        if (m_old) {
            // A delayed reply stops QtDBus from sending the returned value, so the caller gets
            // only the UnknownMethod error sent here, as a portal lacking ReadOne would reply.
            message.setDelayedReply(true);
            m_connection->send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                                        QStringLiteral("no ReadOne")));
            return {};
        }
        return answer(ns, key, message);
    }

    // The older call wraps the value in one more variant.
    QDBusVariant Read(const QString &ns, const QString &key, const QDBusMessage &message)
    {
        const QDBusVariant inner = answer(ns, key, message);
        // Wrapping the variant once more gives the nested variant that the older Read call
        // returns.
        return QDBusVariant(QVariant::fromValue(inner));
    }

public:
    // Set by startPortal inside the portal thread, and used by ReadOne and answer to send error
    // replies.
    QDBusConnection *m_connection = nullptr;

Q_SIGNALS:
    void SettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

public:
    void change(uint value)
    {
        m_value = value;
        // Because the object is registered with ExportAllSignals, the signal goes out on the bus,
        // where a client connection can receive it.
        Q_EMIT SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                              QDBusVariant(QVariant::fromValue(value)));
    }

private:
    QDBusVariant answer(const QString &ns, const QString &key, const QDBusMessage &message)
    {
        // Only the color-scheme key of the appearance namespace is known, and any other request
        // gets a NotFound error.
        if (ns != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
            message.setDelayedReply(true);
            m_connection->send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                        QStringLiteral("no such key")));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(m_value));
    }

    uint m_value;
    bool m_old;
};

} // namespace

// The desktop's light or dark setting through a real message bus and a portal on it.
class TestSystemAppearance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void readsThePortal_data();
    void readsThePortal();
    void withoutAPortalThePaletteDecides();
    void followsTheDesktopWhileRunning();

private:
    // Puts a portal answering `value` on the bus, in its own thread.
    FakePortal *startPortal(uint value, bool old = false);
    QDBusConnection clientBus(const QString &name);

    QProcess m_daemon;
    // Address printed by the daemon, used by every connection in the test.
    QString m_address;
    QThread m_portalThread;
    FakePortal *m_portal = nullptr;
    // Owned here, but created, used and disconnected only in the portal thread.
    std::unique_ptr<QDBusConnection> m_portalBus;
};

void TestSystemAppearance::initTestCase()
{
    // --print-address=1 writes the bus address to standard output, where it is read as the first
    // line below. --nofork keeps the daemon as this child process so it can be terminated later.
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1")});
    QVERIFY2(m_daemon.waitForStarted(5000), "dbus-daemon could not be started");
    QTRY_VERIFY_WITH_TIMEOUT(m_daemon.canReadLine(), 20000);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
    // From here on the portal thread runs an event loop, which the blocking queued calls below
    // need in order to return.
    m_portalThread.start();
}

void TestSystemAppearance::cleanupTestCase()
{
    m_portalThread.quit();
    m_portalThread.wait();
    m_daemon.terminate();
    m_daemon.waitForFinished(5000);
}

void TestSystemAppearance::cleanup()
{
    // Tests that start no portal leave nothing to undo.
    if (!m_portal)
        return;
    // Leave the bus from the portal's thread, where its connection lives.
    QMetaObject::invokeMethod(
        m_portal,
        [this] {
            m_portalBus->unregisterObject(kPortalPath);
            m_portalBus->unregisterService(kPortalService);
            // Connection names must be unique within a process, and disconnecting frees this one
            // for reuse.
            QDBusConnection::disconnectFromBus(m_portalBus->name());
            delete m_portal;
        },
        Qt::BlockingQueuedConnection);
    m_portal = nullptr;
    m_portalBus.reset();
}

FakePortal *TestSystemAppearance::startPortal(uint value, bool old)
{
    // A counter gives each portal connection a new name, because connectToBus with a name already
    // in use returns the existing connection.
    static int count = 0;
    const QString name = QStringLiteral("portal-%1").arg(++count);
    bool ok = false;
    auto *portal = new FakePortal(value, old);
    // The portal moves to the worker thread so that it can answer while the main thread blocks in
    // a D-Bus call made by the code under test.
    portal->moveToThread(&m_portalThread);
    QMetaObject::invokeMethod(
        portal,
        [&] {
            m_portalBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, name));
            portal->m_connection = m_portalBus.get();
            ok = m_portalBus->registerObject(kPortalPath, portal, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
                && m_portalBus->registerService(kPortalService);
        },
        Qt::BlockingQueuedConnection);
    // Stored even when registration failed, so cleanup still removes whatever was registered.
    m_portal = portal;
    return ok ? portal : nullptr;
}

QDBusConnection TestSystemAppearance::clientBus(const QString &name)
{
    return QDBusConnection::connectToBus(m_address, name);
}

void TestSystemAppearance::readsThePortal_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<bool>("old");
    QTest::addColumn<QPalette>("platform");
    QTest::addColumn<Brightness>("expected");
    const QPalette light(Qt::black, QColor(0xF0F0F0));
    const QPalette dark(Qt::white, QColor(0x202020));
    QTest::newRow("prefers dark") << 1u << false << light << Brightness::dark;
    QTest::newRow("prefers light") << 2u << false << dark << Brightness::light;
    QTest::newRow("no preference: the palette, dark") << 0u << false << dark << Brightness::dark;
    QTest::newRow("no preference: the palette, light") << 0u << false << light << Brightness::light;
    QTest::newRow("unknown value: the palette") << 7u << false << dark << Brightness::dark;
    QTest::newRow("older portal without ReadOne") << 1u << true << light << Brightness::dark;
}

void TestSystemAppearance::readsThePortal()
{
    QFETCH(uint, value);
    QFETCH(bool, old);
    QFETCH(QPalette, platform);
    QFETCH(Brightness, expected);
    QVERIFY(startPortal(value, old));
    // The data tag names the client connection, so each row gets a fresh one.
    const QDBusConnection bus = clientBus(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(bus.isConnected());
    SystemAppearance appearance(bus, platform);
    QCOMPARE(appearance.brightness(), expected);
    // Only 1 and 2 count as a portal answer; 0 and unknown values such as 7 leave the decision to
    // the palette.
    QCOMPARE(appearance.portalBrightness().has_value(), value == 1 || value == 2);
}

void TestSystemAppearance::withoutAPortalThePaletteDecides()
{
    const QDBusConnection bus = clientBus(QStringLiteral("no portal"));
    QVERIFY(bus.isConnected());
    // QPalette is built from a window-text colour and a window colour, and here white text on a
    // dark window gives dark.
    QCOMPARE(SystemAppearance(bus, QPalette(Qt::white, QColor(0x101010))).brightness(), Brightness::dark);
    QCOMPARE(SystemAppearance(bus, QPalette(Qt::black, QColor(0xFAFAFA))).brightness(), Brightness::light);
    // Neither a portal nor a palette: light.
    QCOMPARE(SystemAppearance(bus, std::nullopt).brightness(), Brightness::light);
    QCOMPARE(SystemAppearance(QDBusConnection(QStringLiteral("not connected")), std::nullopt).brightness(),
             Brightness::light);
}

void TestSystemAppearance::followsTheDesktopWhileRunning()
{
    FakePortal *portal = startPortal(2);
    QVERIFY(portal);
    QTemporaryDir dir;
    auto store = PreferencesStore::load(dir.filePath(QStringLiteral("preferences.json")));
    // A fresh store in an empty directory starts in system mode, so the theme follows the portal.
    QCOMPARE(store->value().themeMode, ThemeMode::system);
    SystemAppearance appearance(clientBus(QStringLiteral("follower")), std::nullopt);
    ThemeController controller(*store, appearance);
    // The portal answers 2 at start, and this gives the light theme.
    QCOMPARE(Theme::current().brightness, Brightness::light);

    QSignalSpy changes(&appearance, &SystemAppearance::brightnessChanged);
    QMetaObject::invokeMethod(portal, [portal] { portal->change(1); });
    QVERIFY(changes.wait(20000));
    QCOMPARE(changes.constFirst().constFirst().value<Brightness>(), Brightness::dark);
    QCOMPARE(controller.target().brightness, Brightness::dark);
    controller.finishTransition();
    QCOMPARE(Theme::current(), buildTheme(AppPalette::scaffale, Brightness::dark));

    // A forced mode does not follow the desktop.
    kelvara::test::await(store->update(store->value().copyWith({.themeMode = ThemeMode::dark})));
    QMetaObject::invokeMethod(portal, [portal] { portal->change(2); });
    // The appearance still reports the change to light; the forced mode keeps the theme dark.
    QVERIFY(changes.wait(20000));
    controller.finishTransition();
    QCOMPARE(Theme::current().brightness, Brightness::dark);
    // Back to the desktop's: light now.
    kelvara::test::await(store->update(store->value().copyWith({.themeMode = ThemeMode::system})));
    controller.finishTransition();
    // The portal last answered 2, so returning to system mode gives light.
    QCOMPARE(Theme::current().brightness, Brightness::light);
}

QTEST_MAIN(TestSystemAppearance)
#include "tst_system_appearance.moc"

#include <memory>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "app_services.h"
#include "providers.h"
#include "support/memory_secure_storage.h"
#include "support/test_support.h"
#include "sync/sync_state_store.h"
#include "ui/actions/sync_action.h"
#include "ui/overview/sync_card.h"
#include "ui/shared/progress_ring.h"
#include "../view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::overview;

Q_DECLARE_METATYPE(kelvara::sync::SyncState)

namespace {

sync::SyncState state(sync::SyncDestination destination, bool configured, std::optional<QDateTime> lastSync)
{
    sync::SyncState s;
    s.destination = destination;
    if (configured) {
        s.folderPath = QStringLiteral("/cloud");
        s.onlineDeviceId = QStringLiteral("device-1");
    }
    s.lastSyncAt = lastSync;
    return s;
}

} // namespace

class TestSyncCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void statusLines_data();
    void statusLines();
    void formFollowsTheWidth();
    void busyShowsTheRingAndIgnoresPresses();
    void compactCardOpensTheSettings();
};

void TestSyncCard::initTestCase()
{
    test::applyTheme();
}

void TestSyncCard::statusLines_data()
{
    using sync::SyncDestination;
    QTest::addColumn<sync::SyncState>("syncState");
    QTest::addColumn<QString>("wide");
    QTest::addColumn<QString>("compact");

    const QDateTime now(QDate(2024, 5, 1), QTime(18, 0));
    QTest::newRow("online today at 09:05")
        << state(SyncDestination::online, true, QDateTime(QDate(2024, 5, 1), QTime(9, 5)))
        << "Kelvara Online · Last sync: May 1, 2024 09:05" << "Kelvara Online · 09:05";
    QTest::newRow("folder yesterday") << state(SyncDestination::folder, true, QDateTime(QDate(2024, 4, 30), QTime(9, 5)))
                                      << "Last sync: Apr 30, 2024 09:05" << "Cloud folder · Apr 30, 2024 09:05";
    QTest::newRow("never") << state(SyncDestination::online, true, std::nullopt) << "Kelvara Online · Never synced"
                           << "Kelvara Online · Never synced";
    QTest::newRow("folder not chosen") << state(SyncDestination::folder, false, std::nullopt) << "Sync not set up"
                                       << "Sync not set up";
    Q_UNUSED(now);
}

void TestSyncCard::statusLines()
{
    QFETCH(sync::SyncState, syncState);
    QFETCH(QString, wide);
    QFETCH(QString, compact);
    const auto l = test::localizationsFor(QStringLiteral("en"));
    const QDateTime now(QDate(2024, 5, 1), QTime(18, 0));
    QCOMPARE(wideSyncStatus(*l, QStringLiteral("en"), syncState), wide);
    QCOMPARE(compactSyncStatus(*l, QStringLiteral("en"), syncState, now), compact);
}

struct CardScreen
{
    QTemporaryDir dir;
    std::unique_ptr<AppServices> services =
        AppServices::initialize(dir.path(), std::make_shared<test::MemorySecureStorage>());
    Providers providers{*services};
    test::TestWindow window{{800, 300}};
    int settingsOpened = 0;
    SyncCard *card = nullptr;

    CardScreen()
    {
        auto *layout = new QVBoxLayout(&window.window);
        card = new SyncCard(providers, [this] { ++settingsOpened; });
        layout->addWidget(card, 0, Qt::AlignLeft | Qt::AlignTop);
        window.show();
    }
    ~CardScreen() { delete card; }
};

void TestSyncCard::formFollowsTheWidth()
{
    CardScreen screen;
    screen.card->setFixedWidth(560);
    QTRY_VERIFY(screen.card->isWide());
    screen.card->setFixedWidth(559);
    QTRY_VERIFY(!screen.card->isWide());

    // Pending changes in bold, in both forms.
    sync::SyncStateStore &store = screen.services->syncStateStore();
    sync::SyncState dirty = store.value();
    dirty.dirty = true;
    store.update(dirty);
    QCOMPARE(screen.card->titleLabel()->text(), QStringLiteral("Changes to sync"));
    QVERIFY(screen.card->titleLabel()->font().bold());
}

void TestSyncCard::busyShowsTheRingAndIgnoresPresses()
{
    CardScreen screen;
    screen.card->setFixedWidth(700);
    QTRY_VERIFY(screen.card->isWide());
    SyncBusy::instance().setValue(true);
    QAbstractButton *button = screen.card->syncButton();
    QVERIFY(!button->isEnabled());
    auto *ring = button->findChild<ProgressRing *>(QStringLiteral("progressRing"));
    QVERIFY(ring && ring->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(screen.window.window.findChildren<QWidget *>(QStringLiteral("onlineLinkDialog")).size(), 0);
    SyncBusy::instance().setValue(false);
    QVERIFY(button->isEnabled());
    QVERIFY(!ring->isVisible());
    QCOMPARE(button->text(), QStringLiteral("Sync"));
}

void TestSyncCard::compactCardOpensTheSettings()
{
    CardScreen screen;
    screen.card->setFixedWidth(400);
    QTRY_VERIFY(!screen.card->isWide());
    QTest::mouseClick(screen.card, Qt::LeftButton, {}, QPoint(40, screen.card->height() / 2));
    QCOMPARE(screen.settingsOpened, 1);
    // Its button starts a sync instead: the settings stay where they are.
    QTest::mouseClick(screen.card->syncButton(), Qt::LeftButton);
    QCOMPARE(screen.settingsOpened, 1);
}

QTEST_MAIN(TestSyncCard)
#include "tst_sync_card.moc"

/*
 * Tests what AppServices::initialize builds and how its parts are linked. It places the
 * preferences, archive, catalog and sync files under one support folder and writes none of them at
 * start. Archive changes feed the local-change counter and the sync state's dirty flag, and the
 * remote folder and backend are picked from the stored sync state. A folder or state file it
 * cannot use makes it throw a FileError that names the path. init gives each test function a fresh
 * temporary directory, so nothing carries over between tests.
 */
#include <optional>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "data/catalog/catalog_controller.h"
#include "support/test_support.h"
#include "sync/folder_sync_backend.h"
#include "sync/platform_remote_folder.h"
#include "sync/sync_service.h"
#include "sync/sync_state_store.h"

using namespace kelvara;
using kelvara::test::await;
using kelvara::test::readFile;

class TestAppServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void firstStartWritesNothing();
    void archiveChangesCountAsLocalChanges();
    void archiveChangesMarkTheSyncStateDirty();
    void destinationFollowsTheSyncState_data();
    void destinationFollowsTheSyncState();
    void startFailures_data();
    void startFailures();
    void supportFolderFollowsTheEnvironment();

private:
    // Held in an optional so that init can emplace a new directory before each test; the previous
    // one is destroyed, and with it its files.
    std::optional<QTemporaryDir> m_dir;
};

void TestAppServices::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestAppServices::firstStartWritesNothing()
{
    const QString folder = m_dir->filePath(QStringLiteral("home/kelvara"));
    const auto services = AppServices::initialize(folder);

    QCOMPARE(services->supportFolder(), folder);
    QCOMPARE(services->preferencesStore().value(), Preferences());
    QCOMPARE(services->preferencesStore().path(), QDir(folder).filePath(QStringLiteral("preferences.json")));
    QCOMPARE(services->archive().path(), QDir(folder).filePath(QStringLiteral("kelvara.db")));
    QCOMPARE(services->catalog().path(), QDir(folder).filePath(QStringLiteral("catalog.db")));
    QCOMPARE(services->localChanges().value(), 0);
    // With nothing stored, the device name falls back to the host name.
    QCOMPARE(services->deviceName(), QSysInfo::machineHostName());
    // A new installation, with an id of its own.
    sync::SyncState initial;
    // The device id is generated at start, so it is copied from the store; every other field must
    // equal a default-constructed SyncState.
    initial.deviceId = services->syncStateStore().value().deviceId;
    QVERIFY(!initial.deviceId.isEmpty());
    QCOMPARE(services->syncStateStore().value(), initial);
    QCOMPARE(services->syncStateStore().path(), QDir(folder).filePath(QStringLiteral("sync_state.json")));
    QCOMPARE(services->syncService().workDir(), QDir(folder).filePath(QStringLiteral("sync")));
    QCOMPARE(services->syncService().deviceName(), services->deviceName());
    QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d+\.\d+\.\d+(\+.+)?$)")).match(services->appVersion()).hasMatch(),
             qPrintable(services->appVersion()));
    // The folder is made, but neither JSON file nor either database is written at start.
    QVERIFY(QFileInfo(folder).isDir());
    // Hidden is included so that dot-files would show up too; the folder must be empty.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestAppServices::archiveChangesCountAsLocalChanges()
{
    const auto services = AppServices::initialize(m_dir->path());
    // The spy is attached before any change, so its count holds only this test's changes.
    QSignalSpy counted(&services->localChanges(), &IntNotifier::changed);
    const auto repository = services->archive().repository();

    await(repository->addStock(QStringLiteral("3001"), 4, 10, QStringLiteral("N"), std::nullopt));
    QCOMPARE(services->localChanges().value(), 1);
    // A change of nothing is not recorded and not counted.
    await(repository->deleteLots({QStringLiteral("no such lot")}));
    QCOMPARE(services->localChanges().value(), 1);
    await(repository->undo());
    await(repository->redo());
    await(repository->setFillFactor(0.5));
    // addStock, undo, redo and setFillFactor each count once, so the total is 4; the spy saw four
    // signals, and the last one carries 4.
    QCOMPARE(services->localChanges().value(), 4);
    QCOMPARE(counted.count(), 4);
    QCOMPARE(counted.last().at(0).toInt(), 4);
}

void TestAppServices::archiveChangesMarkTheSyncStateDirty()
{
    const auto services = AppServices::initialize(m_dir->path());
    const QString stateFile = m_dir->filePath(QStringLiteral("sync_state.json"));
    // The state is dirty and written by the time the counter's listeners hear of the change.
    std::optional<bool> dirtyWhenCounted;
    // The state file is read from disk while the signal is being handled, which proves the dirty
    // state was written before listeners were told.
    connect(&services->localChanges(), &IntNotifier::changed, this, [&] {
        dirtyWhenCounted = sync::SyncStateStore::load(stateFile)->value().dirty;
    });
    await(services->archive().repository()->addStock(QStringLiteral("3001"), 4, 10, QStringLiteral("N"), std::nullopt));
    QCOMPARE(dirtyWhenCounted, std::optional<bool>(true));
    QVERIFY(services->syncStateStore().value().dirty);

    // Dirty already: later changes count, but the file is not written again.
    QVERIFY(QFile::remove(stateFile));
    await(services->archive().repository()->undo());
    QCOMPARE(services->localChanges().value(), 2);
    // Undo still counts (1 + 1 = 2), but the state was already dirty, so the file is not written
    // again.
    QVERIFY(!QFile::exists(stateFile));
}

void TestAppServices::destinationFollowsTheSyncState_data()
{
    QTest::addColumn<sync::SyncState>("state");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("backend");

    const QString chosen = QStringLiteral("/home/anna/Dropbox");
    // An online account, used in the last row together with a folder, so a stored folder outlives
    // a switch to online sync.
    const sync::SyncState linked = sync::SyncState().withOnline(QStringLiteral("Anna"), QStringLiteral("device-1"),
                                                                QStringLiteral("kelvara.example"));
    // With no folder set there is no remote folder, which the test reads as an empty description,
    // and no FolderSyncBackend.
    QTest::newRow("nothing set up") << sync::SyncState() << QString() << false;
    QTest::newRow("a folder on this computer")
        << sync::SyncState().withFolder(chosen) << QDir::toNativeSeparators(chosen + QStringLiteral("/Kelvara")) << true;
    QTest::newRow("a folder picked through the platform")
        << sync::SyncState().withFolder(QStringLiteral("Documents")).copyWith({.folderToken = QStringLiteral("grant")})
        << QStringLiteral("Documents/Kelvara") << true;
    // Online as destination: the chosen folder still gives a remote folder, but the backend is not
    // a FolderSyncBackend.
    QTest::newRow("online, a folder chosen before")
        << linked.withFolder(chosen).withDestination(sync::SyncDestination::online)
        << QDir::toNativeSeparators(chosen + QStringLiteral("/Kelvara")) << false;
}

void TestAppServices::destinationFollowsTheSyncState()
{
    QFETCH(sync::SyncState, state);
    QFETCH(QString, folder);
    QFETCH(bool, backend);
    const auto services = AppServices::initialize(m_dir->path());
    // The state is stored first, so remoteFolder and backend are derived from it rather than from
    // the empty start state.
    services->syncStateStore().update(state);

    const std::shared_ptr<sync::RemoteFolder> remote = services->remoteFolder();
    // A null remote folder compares as an empty string, which matches the rows that expect none.
    QCOMPARE(remote ? remote->description() : QString(), folder);
    const auto folderBackend = std::dynamic_pointer_cast<sync::FolderSyncBackend>(services->backend());
    QCOMPARE(bool(folderBackend), backend);
    if (folderBackend) {
        QCOMPARE(folderBackend->folder()->description(), folder);
        // A picked folder is reached through the platform's channel.
        QCOMPARE(bool(std::dynamic_pointer_cast<sync::PlatformRemoteFolder>(folderBackend->folder())),
                 state.folderToken.has_value());
    }
}

void TestAppServices::startFailures_data()
{
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<QString>("folder");

    // A folder where the preferences should be cannot be read; a file where the support
    // folder should be cannot hold it.
    QTest::newRow("preferences unreadable") << QStringLiteral("home/preferences.json") << QStringLiteral("home");
    QTest::newRow("sync state unreadable") << QStringLiteral("home/sync_state.json") << QStringLiteral("home");
    // A plain file named "file" at the top of the temporary directory leaves no room to make
    // "file/home".
    QTest::newRow("support folder is a file") << QString() << QStringLiteral("file/home");
}

void TestAppServices::startFailures()
{
    QFETCH(QString, blocked);
    QFETCH(QString, folder);

    if (!blocked.isEmpty()) {
        // A directory in place of the JSON file makes loading that file fail.
        QVERIFY(QDir().mkpath(m_dir->filePath(blocked)));
    } else {
        // Opening for writing creates the empty file; nothing needs to be written to it.
        QFile file(m_dir->filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    try {
        AppServices::initialize(m_dir->filePath(folder));
        // Reached only if initialize returns instead of throwing.
        QFAIL("the start went on");
    } catch (const FileError &e) {
        // The message names the failing path with native separators, so it contains the temporary
        // directory.
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(m_dir->path())), qPrintable(e.message()));
    }
}

void TestAppServices::supportFolderFollowsTheEnvironment()
{
    // Saved so the variable can be restored afterwards; a null array means it was unset, which is
    // different from set to empty.
    const QByteArray saved = qgetenv("KELVARA_HOME");
    // The ".." is there to show that the chosen path comes back normalised, as "elsewhere"
    // directly under the temporary directory.
    qputenv("KELVARA_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("a/../elsewhere"))));
    const QString chosen = supportFolderPath();
    qunsetenv("KELVARA_HOME");
    const QString platform = supportFolderPath();
    if (!saved.isNull())
        qputenv("KELVARA_HOME", saved);

    QCOMPARE(chosen, m_dir->filePath(QStringLiteral("elsewhere")));
    // Without the variable, the folder is the platform's writable application data location.
    QCOMPARE(platform, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QTEST_GUILESS_MAIN(TestAppServices)
#include "tst_app_services.moc"

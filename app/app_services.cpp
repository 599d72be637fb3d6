/*
 * Builds and owns the services that live for the whole run, over one support folder. The sync
 * state and preferences are loaded before the archive, because the archive's change callback
 * writes to the sync state and to localChanges, and the online client's address comes from the
 * preferences. The online client reaches the services only through a weak pointer to m_self, so a
 * request sent after they are destroyed gets no token. OnlineLink is made on first use, and
 * backend builds a new destination from the current sync state on each call.
 */
#include "app_services.h"

#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>

#include "app_version.h"
#include "data/archive/archive_controller.h"
#include "data/catalog/catalog_controller.h"
#include "sync/folder_sync_backend.h"
#include "sync/online/online_backend.h"
#include "sync/online/online_client.h"
#include "sync/online/online_link.h"
#include "sync/online/token_store.h"
#include "sync/platform_remote_folder.h"
#include "sync/sync_service.h"
#include "sync/sync_state_store.h"

namespace kelvara {

QString supportFolderPath()
{
    const QString home = qEnvironmentVariable("KELVARA_HOME");
    // An empty variable falls back to the platform folder; a relative one is made absolute against
    // the current directory, then cleaned.
    const QString folder = home.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : home;
    if (folder.isEmpty())
        throw FileError(QStringLiteral("The folder for the program's files cannot be determined."));
    return QDir::cleanPath(QDir(folder).absolutePath());
}

std::unique_ptr<AppServices> AppServices::initialize()
{
    return initialize(supportFolderPath());
}

std::unique_ptr<AppServices> AppServices::initialize(const QString &supportFolder,
                                                     std::shared_ptr<sync::SecureStorage> secureStorage)
{
    // mkpath also succeeds when the folder already exists, so only a failed creation throws.
    if (!QDir().mkpath(supportFolder))
        throw FileError(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(supportFolder)));
    if (!secureStorage)
        secureStorage = std::make_shared<sync::KeychainSecureStorage>();
    return std::unique_ptr<AppServices>(new AppServices(supportFolder, std::move(secureStorage)));
}

// m_self is built first and is owned only here, so it expires when the services are destroyed; the
// client's token callback below checks exactly that.
AppServices::AppServices(const QString &supportFolder, std::shared_ptr<sync::SecureStorage> secureStorage)
    : m_self(std::make_shared<AppServices *>(this))
    , m_supportFolder(supportFolder)
{
    const QDir folder(supportFolder);
    m_syncStateStore = sync::SyncStateStore::load(folder.filePath(QStringLiteral("sync_state.json")));
    m_preferencesStore = PreferencesStore::load(folder.filePath(QStringLiteral("preferences.json")));
    m_localChanges = std::make_unique<IntNotifier>(0);
    m_archive = std::make_unique<archive::ArchiveController>(folder.filePath(QStringLiteral("kelvara.db")),
                                                             [this] { onArchiveChanged(); });
    m_catalog = std::make_unique<catalog::CatalogController>(folder.filePath(QStringLiteral("catalog.db")));
    m_deviceName = QSysInfo::machineHostName();
    m_syncService = std::make_unique<sync::SyncService>(*m_archive, *m_syncStateStore, m_deviceName,
                                                        folder.filePath(QStringLiteral("sync")));
    m_appVersion = versionText();
    m_tokenStore = std::make_unique<sync::SecureTokenStore>(std::move(secureStorage));
    sync::OnlineServer server;
    // Read from the preferences loaded above, so they must be built before the client.
    server.address = sync::onlineServiceAddress(m_preferencesStore->value().onlineServiceUrl);
    // Once the services have gone, a request still sent has no token.
    m_onlineClient = std::make_shared<sync::OnlineClient>(
        server, userAgent(m_appVersion), platformName(), [self = std::weak_ptr<AppServices *>(m_self)] {
            const std::shared_ptr<AppServices *> services = self.lock();
            // Locking gives null once the services are gone; the client then gets a ready future
            // with no token rather than touching a freed object.
            return services ? (*services)->onlineLink().token() : QtFuture::makeReadyFuture(std::optional<QString>());
        });
}

AppServices::~AppServices() = default;

sync::OnlineLink &AppServices::onlineLink()
{
    if (!m_onlineLink)
        m_onlineLink = std::make_unique<sync::OnlineLink>(*m_onlineClient, *m_tokenStore, *m_syncStateStore);
    return *m_onlineLink;
}

QFuture<sync::ClaimResult> AppServices::linkOnline(const QString &code, const QString &deviceName)
{
    return onlineLink().link(code, deviceName);
}

QFuture<void> AppServices::unlinkOnline(bool notifyServer)
{
    return onlineLink().unlink(notifyServer);
}

void AppServices::onArchiveChanged()
{
    // Marks the sync state before the counter grows by one (4 becomes 5), so anything reacting to
    // localChanges finds the state already marked.
    m_syncStateStore->markDirty();
    m_localChanges->setValue(m_localChanges->value() + 1);
}

std::shared_ptr<sync::RemoteFolder> AppServices::remoteFolder() const
{
    const sync::SyncState &state = m_syncStateStore->value();
    // Without a chosen folder there is no destination; a path without a token is used directly, in
    // its sync subfolder, and one with a token goes through the platform channel.
    if (!state.folderPath)
        return nullptr;
    if (!state.folderToken)
        return std::make_shared<sync::LocalDirectoryRemoteFolder>(QDir(*state.folderPath).filePath(sync::syncSubfolder));
    return std::make_shared<sync::PlatformRemoteFolder>(m_folderChannel,
                                                         sync::PickedFolder{*state.folderToken, *state.folderPath});
}

std::shared_ptr<sync::SyncBackend> AppServices::backend() const
{
    // A device linked with another service than the configured one is not linked here.
    const sync::SyncState state = m_syncStateStore->value().forService(m_onlineClient->host());
    if (!state.isConfigured())
        return nullptr;
    switch (state.destination) {
    case sync::SyncDestination::folder:
        // A folder destination whose folder cannot be resolved gives no backend; otherwise the
        // state's device id is handed to the new backend.
        if (std::shared_ptr<sync::RemoteFolder> folder = remoteFolder()) {
            auto backend = std::make_shared<sync::FolderSyncBackend>(std::move(folder));
            backend->setDeviceId(state.deviceId);
            return backend;
        }
        return nullptr;
    case sync::SyncDestination::online:
        // The backend shares the client, so a run may hold it past the services; the token
        // callback then gives no token.
        return std::make_shared<sync::OnlineSyncBackend>(m_onlineClient);
    }
    return nullptr;
}

} // namespace kelvara

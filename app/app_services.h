#pragma once

#include <memory>

#include <QFuture>
#include <QString>

#include "int_notifier.h"
#include "preferences_store.h"

namespace kelvara {

namespace archive {
class ArchiveController;
}
namespace catalog {
class CatalogController;
}
namespace sync {
struct ClaimResult;
class OnlineClient;
class OnlineLink;
class PlatformChannel;
class RemoteFolder;
class SecureStorage;
class SecureTokenStore;
class SyncBackend;
class SyncService;
class SyncStateStore;
} // namespace sync

// The folder of the program's own files: the one the environment variable KELVARA_HOME
// names, so that tests, benchmarks and screenshots never touch a user's files, else the
// platform's per-user application data folder. Throws FileError when there is none.
QString supportFolderPath();

// The services that live for the whole run: built once before the first window, never
// replaced. UI thread only.
class AppServices
{
public:
    // Builds the graph over supportFolderPath().
    static std::unique_ptr<AppServices> initialize();
    // Builds the graph over `supportFolder`, creating the folder when it is missing and
    // writing nothing in it: each database is opened by its first query. The device tokens
    // go to `secureStorage`, the platform's keychain when none is given. Throws FileError
    // (a std::exception) when the start cannot go on.
    static std::unique_ptr<AppServices> initialize(const QString &supportFolder,
                                                   std::shared_ptr<sync::SecureStorage> secureStorage = {});
    ~AppServices();

    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;

    archive::ArchiveController &archive() const { return *m_archive; }
    catalog::CatalogController &catalog() const { return *m_catalog; }
    // The sync settings and bookkeeping, sync_state.json.
    sync::SyncStateStore &syncStateStore() const { return *m_syncStateStore; }
    // Runs one synchronisation of the archive, working in <support>/sync.
    sync::SyncService &syncService() const { return *m_syncService; }
    PreferencesStore &preferencesStore() const { return *m_preferencesStore; }
    // Grows by one with every recorded change of the archive.
    IntNotifier &localChanges() const { return *m_localChanges; }
    // The computer's host name.
    QString deviceName() const { return m_deviceName; }
    // The version text, "?" when it cannot be read.
    QString appVersion() const { return m_appVersion; }
    QString supportFolder() const { return m_supportFolder; }

    // The online device tokens.
    sync::SecureTokenStore &tokenStore() const { return *m_tokenStore; }
    // The one client of the online service. Its address is KELVARA_ONLINE_URL at start, else
    // "onlineServiceUrl" of preferences.json; without either there is no service
    // (OnlineClient::isConfigured() is false) and every request fails unsent.
    sync::OnlineClient &onlineClient() const { return *m_onlineClient; }
    // Links this computer with a one-time code (OnlineLink::link).
    QFuture<sync::ClaimResult> linkOnline(const QString &code, const QString &deviceName);
    // Unlinks this computer, telling the service unless `notifyServer` is false
    // (OnlineLink::unlink).
    QFuture<void> unlinkOnline(bool notifyServer = true);

    // The destination of the current sync state for one run; none while it is not set up
    // (no folder chosen, no device linked, or no online service configured).
    std::shared_ptr<sync::SyncBackend> backend() const;
    // The folder of the folder destination: "Kelvara" in the chosen folder, reached through
    // the platform's channel when the state holds a folder token; none without a folder.
    std::shared_ptr<sync::RemoteFolder> remoteFolder() const;
    // The channel to folders picked through the platform; none on a platform whose folder
    // chooser gives plain paths.
    void setFolderChannel(std::shared_ptr<sync::PlatformChannel> channel) { m_folderChannel = std::move(channel); }

private:
    AppServices(const QString &supportFolder, std::shared_ptr<sync::SecureStorage> secureStorage);
    // Made at first use, over the client, the token store and the sync state.
    sync::OnlineLink &onlineLink();
    // Called by the archive after every recorded change, undo, redo and fill-factor write.
    void onArchiveChanged();

    // Declared in the order they are built, and so taken down in reverse: the archive's
    // change callback reaches the sync state and localChanges, the sync service the archive.
    // The online client, which a sync run may hold past the services, reaches them only while
    // this lives.
    std::shared_ptr<AppServices *> m_self;
    QString m_supportFolder;
    std::unique_ptr<sync::SyncStateStore> m_syncStateStore;
    std::unique_ptr<PreferencesStore> m_preferencesStore;
    std::unique_ptr<IntNotifier> m_localChanges;
    std::unique_ptr<archive::ArchiveController> m_archive;
    std::unique_ptr<catalog::CatalogController> m_catalog;
    QString m_deviceName;
    std::unique_ptr<sync::SyncService> m_syncService;
    QString m_appVersion;
    std::unique_ptr<sync::SecureTokenStore> m_tokenStore;
    std::shared_ptr<sync::OnlineClient> m_onlineClient;
    std::unique_ptr<sync::OnlineLink> m_onlineLink;
    std::shared_ptr<sync::PlatformChannel> m_folderChannel;
};

} // namespace kelvara

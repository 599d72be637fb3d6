#pragma once

#include <memory>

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
class PlatformChannel;
class RemoteFolder;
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
    // writing nothing in it: each database is opened by its first query. Throws
    // FileError (a std::exception) when the start cannot go on.
    static std::unique_ptr<AppServices> initialize(const QString &supportFolder);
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

    // The destination of the current sync state for one run; none while it is not set up.
    std::shared_ptr<sync::SyncBackend> backend() const;
    // The folder of the folder destination: "Kelvara" in the chosen folder, reached through
    // the platform's channel when the state holds a folder token; none without a folder.
    std::shared_ptr<sync::RemoteFolder> remoteFolder() const;
    // The channel to folders picked through the platform; none on a platform whose folder
    // chooser gives plain paths.
    void setFolderChannel(std::shared_ptr<sync::PlatformChannel> channel) { m_folderChannel = std::move(channel); }

private:
    explicit AppServices(const QString &supportFolder);
    // Called by the archive after every recorded change, undo, redo and fill-factor write.
    void onArchiveChanged();

    // Declared in the order they are built, and so taken down in reverse: the archive's
    // change callback reaches the sync state and localChanges, the sync service the archive.
    QString m_supportFolder;
    std::unique_ptr<sync::SyncStateStore> m_syncStateStore;
    std::unique_ptr<PreferencesStore> m_preferencesStore;
    std::unique_ptr<IntNotifier> m_localChanges;
    std::unique_ptr<archive::ArchiveController> m_archive;
    std::unique_ptr<catalog::CatalogController> m_catalog;
    QString m_deviceName;
    std::unique_ptr<sync::SyncService> m_syncService;
    QString m_appVersion;
    std::shared_ptr<sync::PlatformChannel> m_folderChannel;
};

} // namespace kelvara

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
    PreferencesStore &preferencesStore() const { return *m_preferencesStore; }
    // Grows by one with every recorded change of the archive.
    IntNotifier &localChanges() const { return *m_localChanges; }
    // The computer's host name.
    QString deviceName() const { return m_deviceName; }
    // The version text, "?" when it cannot be read.
    QString appVersion() const { return m_appVersion; }
    QString supportFolder() const { return m_supportFolder; }

private:
    explicit AppServices(const QString &supportFolder);
    // Called by the archive after every recorded change, undo, redo and fill-factor write.
    void onArchiveChanged();

    // Declared in the order they are built, and so taken down in reverse: the archive's
    // change callback reaches localChanges.
    QString m_supportFolder;
    std::unique_ptr<PreferencesStore> m_preferencesStore;
    std::unique_ptr<IntNotifier> m_localChanges;
    std::unique_ptr<archive::ArchiveController> m_archive;
    std::unique_ptr<catalog::CatalogController> m_catalog;
    QString m_deviceName;
    QString m_appVersion;
};

} // namespace kelvara

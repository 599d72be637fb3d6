#include "app_services.h"

#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>

#include "app_version.h"
#include "data/archive/archive_controller.h"
#include "data/catalog/catalog_controller.h"

namespace kelvara {

QString supportFolderPath()
{
    const QString home = qEnvironmentVariable("KELVARA_HOME");
    const QString folder = home.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : home;
    if (folder.isEmpty())
        throw FileError(QStringLiteral("The folder for the program's files cannot be determined."));
    return QDir::cleanPath(QDir(folder).absolutePath());
}

std::unique_ptr<AppServices> AppServices::initialize()
{
    return initialize(supportFolderPath());
}

std::unique_ptr<AppServices> AppServices::initialize(const QString &supportFolder)
{
    if (!QDir().mkpath(supportFolder))
        throw FileError(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(supportFolder)));
    return std::unique_ptr<AppServices>(new AppServices(supportFolder));
}

AppServices::AppServices(const QString &supportFolder)
    : m_supportFolder(supportFolder)
{
    const QDir folder(supportFolder);
    m_preferencesStore = PreferencesStore::load(folder.filePath(QStringLiteral("preferences.json")));
    m_localChanges = std::make_unique<IntNotifier>(0);
    m_archive = std::make_unique<archive::ArchiveController>(folder.filePath(QStringLiteral("kelvara.db")),
                                                             [this] { onArchiveChanged(); });
    m_catalog = std::make_unique<catalog::CatalogController>(folder.filePath(QStringLiteral("catalog.db")));
    m_deviceName = QSysInfo::machineHostName();
    m_appVersion = versionText();
}

AppServices::~AppServices() = default;

void AppServices::onArchiveChanged()
{
    m_localChanges->setValue(m_localChanges->value() + 1);
}

} // namespace kelvara

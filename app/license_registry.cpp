/*
 * Keeps font and other licences as sources to be asked later: addSource drops any cached list, and
 * entries() asks every source once and keeps the result until the next addSource.
 * registerFontLicenses adds one file-reading source per font.
 */
#include "license_registry.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

namespace kelvara {

void LicenseRegistry::addSource(Source source)
{
    m_sources.append(std::move(source));
    // Clearing the cache makes the next entries() ask every source again, the new one included.
    m_entries.reset();
}

QList<LicenseEntry> LicenseRegistry::entries()
{
    if (!m_entries) {
        m_entries.emplace();
        for (const Source &source : std::as_const(m_sources)) {
            if (std::optional<LicenseEntry> entry = source())
                m_entries->append(*entry);
        }
    }
    return *m_entries;
}

LicenseRegistry &LicenseRegistry::global()
{
    static LicenseRegistry registry;
    return registry;
}

void registerFontLicenses(LicenseRegistry &registry, const QString &folder)
{
    for (const QString &name : {QStringLiteral("Nunito"), QStringLiteral("Rubik"), QStringLiteral("Fredoka")}) {
        // Both strings are captured by value, as the source runs long after this loop has ended.
        registry.addSource([name, folder]() -> std::optional<LicenseEntry> {
            QFile file(QDir(folder).filePath(QStringLiteral("OFL-%1.txt").arg(name.toLower())));
            if (!file.open(QIODevice::ReadOnly)) {
                qWarning("The licence of %s cannot be read: %s", qPrintable(name), qPrintable(file.errorString()));
                return std::nullopt;
            }
            return LicenseEntry{name, QString::fromUtf8(file.readAll())};
        });
    }
}

} // namespace kelvara

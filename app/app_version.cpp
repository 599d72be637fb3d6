/*
 * Builds the version strings the program shows and sends. The version and build number set at
 * build time are joined by fullVersion. versionText splits a product version at its first "+" and
 * rebuilds it in that form. userAgent adds the platform name to that text.
 */
#include "app_version.h"

#include <QSysInfo>

// Set by the build for this file alone, so that a new build number recompiles only it.
#ifndef KELVARA_VERSION
#define KELVARA_VERSION ""
#endif
#ifndef KELVARA_BUILD_NUMBER
#define KELVARA_BUILD_NUMBER ""
#endif

namespace kelvara {

QString fullVersion(const QString &version, const QString &buildNumber)
{
    // With version "1.2" and build "1.2" the result is "1.2"; with build "7" it is "1.2+7".
    if (buildNumber.isEmpty() || buildNumber == version)
        return version;
    return version + QLatin1Char('+') + buildNumber;
}

QString displayVersion(const QString &text)
{
    const qsizetype plus = text.indexOf(QLatin1Char('+'));
    if (plus < 0)
        return text;
    return text.left(plus) + QStringLiteral(" (") + text.mid(plus + 1) + QLatin1Char(')');
}

QString builtInProductVersion()
{
    return fullVersion(QStringLiteral(KELVARA_VERSION), QStringLiteral(KELVARA_BUILD_NUMBER));
}

QString versionText(const QString &productVersion)
{
    const qsizetype plus = productVersion.indexOf(QLatin1Char('+'));
    const QString version = plus < 0 ? productVersion : productVersion.left(plus);
    // An empty or blank version gives "?". For "+5" the part before "+" is empty, so "?" comes
    // back and the build number is dropped.
    if (version.trimmed().isEmpty())
        return QStringLiteral("?");
    return fullVersion(version, plus < 0 ? QString() : productVersion.mid(plus + 1));
}

QString platformName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#else
    return QSysInfo::kernelType();
#endif
}

QString userAgent(const QString &appVersion)
{
    return QStringLiteral("Kelvara/%1 (%2)").arg(appVersion, platformName());
}

} // namespace kelvara

#pragma once

#include <QString>

namespace kelvara {

// The version, "+" and the build number; the version alone when the build number is
// empty or equal to the version.
QString fullVersion(const QString &version, const QString &buildNumber);

// "1.1.1+5" reads "1.1.1 (5)"; a text without "+" stays as it is.
QString displayVersion(const QString &text);

// The product version the program was built with ("1.1.1+5", or "1.1.1" without a
// build number).
QString builtInProductVersion();

// The version text of a product version: the part before the first "+" is the version,
// the part after it the build number, joined by fullVersion. "?" when there is no
// version to read.
QString versionText(const QString &productVersion = builtInProductVersion());

// "linux", "windows" or "macos"; the kernel's name on any other system.
QString platformName();

// The user agent of the online service's client: "Kelvara/<version text> (<platform>)".
QString userAgent(const QString &appVersion);

} // namespace kelvara

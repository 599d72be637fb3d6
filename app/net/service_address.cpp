/*
 * Decides which network addresses the program may use, and reads service addresses from text or
 * the environment. serviceUrlOverride passes a variable's value to serviceUrlFromText, which
 * checks the shape, then the scheme and host through isAllowedNetworkUrl, then the extra parts,
 * and reports the first check that fails.
 */
#include "net/service_address.h"

#include <QHostAddress>
#include <QtDebug>

namespace kelvara::net {

int schemePort(const QString &scheme)
{
    // The comparison ignores case, so "HTTPS" also gives 443.
    if (scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return 443;
    if (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
        return 80;
    return -1;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    // QUrl keeps IPv6 hosts without their brackets.
    return address.setAddress(host) && address.isLoopback();
}

bool isAllowedNetworkUrl(const QUrl &url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

std::optional<QUrl> serviceUrlFromText(const QString &text, QString *why)
{
    // Writes the reason only when the caller passed a place for it, and always gives none, so each
    // check returns through it.
    const auto refuse = [why](const QString &reason) -> std::optional<QUrl> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return refuse(QStringLiteral("not an absolute address"));
    if (!isAllowedNetworkUrl(url))
        return refuse(QStringLiteral("only https, or plain http to this computer"));
    if (url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return refuse(QStringLiteral("no query, fragment or user name"));
    return url;
}

std::optional<QUrl> serviceUrlOverride(const char *variable)
{
    const QString text = qEnvironmentVariable(variable);
    // A value of only spaces counts as unset and logs nothing.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    QString why;
    std::optional<QUrl> url = serviceUrlFromText(text, &why);
    if (!url)
        qWarning("%s ignored: %s", variable, qPrintable(why)); // the value may hold a password
    return url;
}

} // namespace kelvara::net

/*
 * Keeps one process-wide CatalogServer in a function-local static, read and replaced through
 * catalogServer and setCatalogServer, and optionally redirected at start by
 * applyCatalogUrlOverride. fileUrl and imageBase both build their addresses through serverUrl,
 * which joins the base path with a fixed path.
 */
#include "data/catalog/catalog_settings.h"

#include "net/service_address.h"

namespace kelvara::catalog {

namespace {

CatalogServer &currentServer()
{
    static CatalogServer server;
    return server;
}

// The server's address with `path` below its base path; the port only when it is not the
// scheme's own.
QUrl serverUrl(const CatalogServer &server, const QString &path)
{
    QUrl url;
    url.setScheme(server.scheme);
    url.setHost(server.host);
    // The port is written only when it differs from the scheme's default, so https on 443 gives no
    // ":443".
    if (server.port != net::schemePort(server.scheme))
        url.setPort(server.port);
    QString base = server.basePath;
    // Trailing slashes are chopped so that "/mirror/" joined with "/media/parts" gives
    // "/mirror/media/parts", not a double slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    return url;
}

} // namespace

QUrl CatalogServer::fileUrl(const QString &fileName) const
{
    return serverUrl(*this, QStringLiteral("/media/downloads/") + fileName);
}

QString CatalogServer::imageBase() const
{
    return serverUrl(*this, QStringLiteral("/media/parts")).toString(QUrl::FullyEncoded);
}

CatalogServer CatalogServer::at(const QUrl &base) const
{
    CatalogServer server = *this;
    server.scheme = base.scheme().toLower();
    server.host = base.host();
    // QUrl::port returns the given default when the URL names no port.
    server.port = base.port(net::schemePort(server.scheme));
    server.basePath = base.path();
    return server;
}

CatalogServer catalogServer()
{
    return currentServer();
}

void setCatalogServer(const CatalogServer &server)
{
    currentServer() = server;
}

void applyCatalogUrlOverride()
{
    // at starts from a copy of the current server, so the timeouts and maxBytes stay as they were.
    if (const std::optional<QUrl> url = net::serviceUrlOverride("KELVARA_CATALOG_URL"))
        currentServer() = currentServer().at(*url);
}

} // namespace kelvara::catalog

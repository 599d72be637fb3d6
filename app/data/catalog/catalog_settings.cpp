#include "data/catalog/catalog_settings.h"

namespace kelvara::catalog {

namespace {

CatalogServer &currentServer()
{
    static CatalogServer server;
    return server;
}

} // namespace

QUrl CatalogServer::fileUrl(const QString &fileName) const
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPort(port);
    url.setPath(QStringLiteral("/media/downloads/") + fileName);
    return url;
}

QString CatalogServer::imageBase() const
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    const int usual = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    if (port != usual)
        url.setPort(port);
    url.setPath(QStringLiteral("/media/parts"));
    return url.toString(QUrl::FullyEncoded);
}

CatalogServer catalogServer()
{
    return currentServer();
}

void setCatalogServer(const CatalogServer &server)
{
    currentServer() = server;
}

} // namespace kelvara::catalog

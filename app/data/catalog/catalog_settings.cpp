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

CatalogServer catalogServer()
{
    return currentServer();
}

void setCatalogServer(const CatalogServer &server)
{
    currentServer() = server;
}

} // namespace kelvara::catalog

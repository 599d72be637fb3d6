#pragma once

#include <QString>
#include <QUrl>

namespace kelvara::catalog {

// Where the catalogue dump is downloaded from, and the limits of one download.
struct CatalogServer
{
    QString scheme = QStringLiteral("https");
    QString host = QStringLiteral("cdn.rebrickable.com");
    int port = 443;
    // The answer's head must arrive within headTimeoutMs, then each chunk of the body
    // within chunkTimeoutMs of the one before.
    int headTimeoutMs = 30000;
    int chunkTimeoutMs = 30000;
    // A download, and the text decompressed from one file, may not grow past this.
    qint64 maxBytes = qint64(2) * 1024 * 1024 * 1024 - 1;

    // The address of one file of the dump.
    QUrl fileUrl(const QString &fileName) const;
    // The address below which part pictures lie: the same scheme, host and port, with
    // the port left out when it is the scheme's own.
    QString imageBase() const;

    bool operator==(const CatalogServer &) const = default;
};

// The server the program downloads from; read and set on the UI thread only.
CatalogServer catalogServer();
void setCatalogServer(const CatalogServer &server);

} // namespace kelvara::catalog

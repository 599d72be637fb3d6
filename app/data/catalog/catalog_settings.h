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
    // The folder of the server the dump lies below, empty for its root ("/mirror").
    QString basePath;
    // The answer's head must arrive within headTimeoutMs, then each chunk of the body
    // within chunkTimeoutMs of the one before.
    int headTimeoutMs = 30000;
    int chunkTimeoutMs = 30000;
    // A download, and the text decompressed from one file, may not grow past this.
    qint64 maxBytes = qint64(2) * 1024 * 1024 * 1024 - 1;

    // The address of one file of the dump: below the base path, "/media/downloads/" and the name.
    QUrl fileUrl(const QString &fileName) const;
    // The address below which part pictures lie: the same server and base path, then
    // "/media/parts".
    QString imageBase() const;
    // The server at `base` ("https://mirror.example/rebrickable"), with these limits: its scheme,
    // host, port (the scheme's own when it names none) and path.
    CatalogServer at(const QUrl &base) const;

    bool operator==(const CatalogServer &) const = default;
};

// The server the program downloads from; read and set on the UI thread only.
CatalogServer catalogServer();
void setCatalogServer(const CatalogServer &server);

// At start: the address in KELVARA_CATALOG_URL replaces the server's when it is allowed (https,
// or plain http to this computer); a refused one is reported in the log and changes nothing.
void applyCatalogUrlOverride();

} // namespace kelvara::catalog

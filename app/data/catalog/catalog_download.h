#pragma once

#include <stdexcept>

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QUrl>

#include "data/catalog/catalog_settings.h"

namespace kelvara::catalog {

// A failed download of a catalogue file: a status other than 200 ("HTTP 404 for parts.csv.gz"),
// a time-out, a transport error ("connection refused") or an oversized file. what() is one short
// line for the user, the server's host before the message ("cdn.rebrickable.com: host not found").
class DownloadError : public std::runtime_error
{
public:
    DownloadError(const QString &message, const QUrl &url);
    QString message() const { return m_message; }
    QUrl url() const { return m_url; }

private:
    QString m_message;
    QUrl m_url;
};

// Downloads one file of the dump from `server` with a client of its own. Runs on the
// calling thread's event loop, which must be the UI thread.
QFuture<QByteArray> downloadCatalogFile(const QString &fileName, const CatalogServer &server);

} // namespace kelvara::catalog

#pragma once

#include <QList>
#include <QNetworkReply>
#include <QSslError>
#include <QString>
#include <QUrl>

// Short texts for failed requests, for messages a user reads in one line: the host and the cause
// ("cdn.rebrickable.com: host not found"), not the whole address.
namespace kelvara::net {

// The host of `url`, with its port only when that is not the scheme's own.
QString hostText(const QUrl &url);

// The cause of a transport failure in a few words: "host not found", "connection refused",
// "connection timed out", "certificate not trusted"... `sslErrors` are those the reply reported
// before it failed; `fallback` (Qt's text) serves for a failure without words of its own.
QString networkFailureText(QNetworkReply::NetworkError error, const QList<QSslError> &sslErrors,
                           const QString &fallback);

} // namespace kelvara::net

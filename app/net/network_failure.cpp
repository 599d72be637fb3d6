/*
 * Turns a failed request into words for a one-line message: hostText shortens an address to its
 * host, and networkFailureText maps Qt's transport error codes to a few fixed phrases, leaving
 * every other code to the caller's fallback.
 */
#include "net/network_failure.h"

#include "net/service_address.h"

namespace kelvara::net {

QString hostText(const QUrl &url)
{
    const int usual = schemePort(url.scheme());
    const int port = url.port(usual);
    QString host = url.host();
    // QUrl gives IPv6 hosts without brackets, so they are put back to keep the address's colons
    // apart from a port.
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']'); // IPv6
    return port == usual ? host : host + QLatin1Char(':') + QString::number(port);
}

QString networkFailureText(QNetworkReply::NetworkError error, const QList<QSslError> &sslErrors,
                           const QString &fallback)
{
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("host not found");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("connection timed out");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("connection closed by the server");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("no network");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("proxy failed");
    case QNetworkReply::SslHandshakeFailedError:
        // What the reply reports as SSL errors are the checks of the server's certificate.
        return sslErrors.isEmpty() ? QStringLiteral("secure connection failed") : QStringLiteral("certificate not trusted");
    // HTTP status and content errors end up here.
    default:
        return fallback;
    }
}

} // namespace kelvara::net

#pragma once

#include <optional>

#include <QString>
#include <QUrl>

// The rule for every address the program sends to or loads from on the network: HTTPS to any
// host, plain HTTP only to this computer (a local fake of a service, a test server). A service's
// address is a setting; an environment variable KELVARA_<SERVICE>_URL replaces it at start.
namespace kelvara::net {

// The port a scheme uses when an address names none: 443 for https, 80 for http, else -1.
int schemePort(const QString &scheme);

// "localhost" and the loopback addresses (127.0.0.0/8, ::1).
bool isLoopbackHost(const QString &host);

// An absolute https address, or an http one to this computer; nothing else (no file:, data:,
// qrc: or http to another machine).
bool isAllowedNetworkUrl(const QUrl &url);

// The service address a text gives: an allowed absolute address without query or fragment.
// None when the text is not one; `why` then says what is wrong.
std::optional<QUrl> serviceUrlFromText(const QString &text, QString *why = nullptr);

// The address that environment variable `variable` gives, none when it is unset or empty. A value
// that is not allowed is refused with a warning in the log, and gives none.
std::optional<QUrl> serviceUrlOverride(const char *variable);

} // namespace kelvara::net

/*
 * Helps the hand-run fake services take a --port option, check its value and start listening on
 * it; each helper reports a problem on stderr and leaves it to the caller to stop.
 */
#include "support/service_command_line.h"

#include <cstdio>

#include <QCommandLineParser>

#include "support/http_test_server.h"

namespace kelvara::test {

QCommandLineOption portOption(quint16 defaultPort)
{
    return QCommandLineOption(QStringLiteral("port"),
                              QStringLiteral("The port on 127.0.0.1 (default %1).").arg(defaultPort),
                              QStringLiteral("N"), QString::number(defaultPort));
}

std::optional<quint16> portFrom(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    bool ok = false;
    const uint port = parser.value(option).toUInt(&ok);
    // toUInt fails on text that is not a number, so "abc", "0" and "70000" all get the same
    // message.
    if (!ok || port == 0 || port > 65535) {
        std::fprintf(stderr, "--port wants a number from 1 to 65535\n");
        return std::nullopt;
    }
    return quint16(port);
}

bool listenOn(HttpTestServer &server, quint16 port)
{
    if (server.listen(port))
        return true;
    std::fprintf(stderr, "Cannot listen on 127.0.0.1:%u: %s\n", unsigned(port), qPrintable(server.errorString()));
    return false;
}

} // namespace kelvara::test

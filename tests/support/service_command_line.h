#pragma once

#include <optional>

#include <QCommandLineOption>

class QCommandLineParser;

// For the programs that run a fake service by hand (tools/fake_*_service): the port they are
// told on the command line and the listening on it.
namespace kelvara::test {

class HttpTestServer;

// "--port N": the port on 127.0.0.1, `defaultPort` unless told.
QCommandLineOption portOption(quint16 defaultPort);
// The port `parser` read for `option`; none, said on stderr, when it is not a port.
std::optional<quint16> portFrom(const QCommandLineParser &parser, const QCommandLineOption &option);
// Starts `server` on 127.0.0.1:`port`; false, said on stderr with the reason, when it cannot.
bool listenOn(HttpTestServer &server, quint16 port);

} // namespace kelvara::test

// A local stand-in for the online archive service, for trying online sync offline:
// `fake_online_service --port 8766`, then start the program with
// KELVARA_ONLINE_URL=http://127.0.0.1:8766 and link it with the code printed here. Each code
// links one device; a new one is printed when it is used. Requests are printed as they arrive,
// never their tokens. Everything lives in memory until the tool ends.
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "support/fake_online_service.h"
#include "support/service_command_line.h"

using kelvara::test::FakeOnlineService;
using kelvara::test::RecordedRequest;

namespace {

// "XXXX-XXXX-XXXX", as the link dialog shows a code.
QString grouped(const QString &code)
{
    return code.left(4) + QLatin1Char('-') + code.mid(4, 4) + QLatin1Char('-') + code.mid(8);
}

void printCode(FakeOnlineService &fake)
{
    std::printf("Link code: %s\n", qPrintable(grouped(fake.addCode(QDateTime::currentDateTimeUtc().addDays(1)))));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fake_online_service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A local stand-in for the online archive service."));
    parser.addHelpOption();
    const QCommandLineOption port = kelvara::test::portOption(8766);
    parser.addOption(port);
    parser.process(app);

    const std::optional<quint16> portNumber = kelvara::test::portFrom(parser, port);
    if (!portNumber)
        return 2;
    FakeOnlineService fake;
    if (!kelvara::test::listenOn(fake.server, *portNumber))
        return 1;
    QObject::connect(&fake.server, &kelvara::test::HttpTestServer::requestReceived, &fake, [](const RecordedRequest &request) {
        std::printf("%s %s (%lld bytes)\n", request.method.constData(), request.target.constData(),
                    static_cast<long long>(request.body.size()));
        std::fflush(stdout);
    });
    // The answer goes out after this signal; the next code is printed first.
    QObject::connect(&fake, &FakeOnlineService::codeClaimed, &fake, [&fake] { printCode(fake); });

    const QString address = fake.address().toString();
    std::printf("Fake online service on %s (account \"%s\")\n", qPrintable(address), qPrintable(fake.accountName));
    std::printf("Start the program with KELVARA_ONLINE_URL=%s\n", qPrintable(address));
    printCode(fake);
    return app.exec();
}

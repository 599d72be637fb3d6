// A local stand-in for the Brickognize recognition service, for trying the photo recognition
// offline: `fake_recognition_service --port 8765`, then start the program with
// KELVARA_RECOGNITION_URL=http://127.0.0.1:8765. Every photo gets the same answer (8 parts,
// 4 colours, pictures served here too); each request is printed as it arrives.
#include <cstdio>

#include <QCommandLineParser>
#include <QGuiApplication>

#include "support/fake_brickognize.h"
#include "support/service_command_line.h"

using kelvara::test::FakeBrickognize;
using kelvara::test::RecordedRequest;

// Steps run in a fixed order: parse options, listen, fix the one reply, then log requests and run
// until stopped. Exit code 2 means a bad port option, 1 a port that could not be listened on.
int main(int argc, char **argv)
{
    // Pictures are drawn without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable has to be set before this object is built, because the platform is
    // picked when it is built; a value already in the environment is kept.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fake_recognition_service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A local stand-in for the Brickognize recognition service."));
    parser.addHelpOption();
    const QCommandLineOption port = kelvara::test::portOption(8765);
    // Values are read with toInt, so a value that is not a number becomes 0 with no error:
    // "--parts x" asks for an answer with 0 parts.
    const QCommandLineOption parts(QStringLiteral("parts"), QStringLiteral("Parts in every answer (default 8)."),
                                   QStringLiteral("N"), QStringLiteral("8"));
    const QCommandLineOption colors(QStringLiteral("colors"), QStringLiteral("Colours in every answer (default 4)."),
                                    QStringLiteral("N"), QStringLiteral("4"));
    const QCommandLineOption delay(QStringLiteral("delay"), QStringLiteral("Milliseconds before every answer."),
                                   QStringLiteral("MS"), QStringLiteral("0"));
    parser.addOptions({port, parts, colors, delay});
    parser.process(app);

    const std::optional<quint16> portNumber = kelvara::test::portFrom(parser, port);
    if (!portNumber)
        return 2;
    FakeBrickognize fake;
    if (!kelvara::test::listenOn(fake.server, *portNumber))
        return 1;
    // The answer is built once here and reused for every request, so changing --parts or --colors
    // needs a restart.
    kelvara::test::HttpReply reply = kelvara::test::HttpReply::json(
        fake.sampleAnswer(parser.value(parts).toInt(), parser.value(colors).toInt()));
    // "--delay 250" sets a 250 ms delay on the shared reply.
    reply.delay = std::chrono::milliseconds(parser.value(delay).toInt());
    fake.setReply(reply);

    QObject::connect(&fake.server, &kelvara::test::HttpTestServer::requestReceived, &fake,
                     [&fake](const RecordedRequest &request) {
                         QString detail;
                         // Each multipart field of a POST is printed as name, file name, content
                         // type and size. The first arg fills %1 to %3 and the second fills %4. A
                         // body that fails to parse adds nothing.
                         if (request.method == "POST") {
                             const auto form = kelvara::test::parseMultipartForm(request.header("Content-Type"), request.body);
                             for (const kelvara::test::FormPart &part : form.value_or(QList<kelvara::test::FormPart>()))
                                 detail += QStringLiteral(" %1=\"%2\" %3 %4 bytes")
                                               .arg(QString::fromLatin1(part.name), part.fileName.value_or(QString()),
                                                    QString::fromLatin1(part.contentType))
                                               .arg(part.data.size());
                         }
                         std::printf("%s %s%s\n", request.method.constData(), request.target.constData(), qPrintable(detail));
                         // Flushing makes each line appear at once even when stdout is piped to a
                         // file.
                         std::fflush(stdout);
                     });
    std::printf("Fake recognition service on %s\n", qPrintable(fake.base().toString()));
    std::printf("Start the program with KELVARA_RECOGNITION_URL=%s\n", qPrintable(fake.base().toString()));
    std::fflush(stdout);
    return app.exec();
}

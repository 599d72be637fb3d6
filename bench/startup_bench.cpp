// The start of the real program: from starting the `kelvara` process (offscreen) on a support
// folder with the whole real catalogue and an archive of 20,000 lots in 2,000 places to the home
// page's first painted frame with the overview's totals (the line the program prints when
// KELVARA_STARTUP_MARKER is set); beside it, a bare Qt Widgets program showing one window.
// Medians of 5 starts each, after one start of each that warms the file cache. --home PATH makes
// the support folder at PATH and keeps it, to profile the start on it.
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app_services.h"
#include "bench_support.h"

using namespace kelvara;

namespace {

constexpr int kRuns = 5;

// Milliseconds from starting `program` to the line `marker` on its output; the process is
// ended then.
double timeToMarker(const QString &program, const QProcessEnvironment &environment, const QByteArray &marker)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    if (!process.waitForStarted(10000))
        qFatal("%s did not start: %s", qPrintable(program), qPrintable(process.errorString()));
    QByteArray seen;
    while (!seen.contains(marker)) {
        if (!process.waitForReadyRead(30000))
            qFatal("%s printed no %s: %s", qPrintable(program), marker.constData(),
                   process.readAllStandardError().constData());
        seen += process.readAllStandardOutput();
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    process.kill();
    process.waitForFinished(10000);
    return ms;
}

double medianStart(const QString &program, const QProcessEnvironment &environment, const QByteArray &marker)
{
    if (!bench::quick())
        timeToMarker(program, environment, marker);
    std::vector<double> times;
    for (int i = 0; i < bench::sized(kRuns, 1); ++i)
        times.push_back(timeToMarker(program, environment, marker));
    return bench::median(times);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString catalogPath = bench::cachedRealCatalog();
    QTemporaryDir home;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--home"));
    const QString homePath = at > 0 && at + 1 < args.size() ? args.at(at + 1) : home.path();
    if (!QDir().mkpath(homePath) || !QFile::link(catalogPath, QDir(homePath).filePath(QStringLiteral("catalog.db"))))
        qFatal("cannot link the catalogue");
    {
        const std::unique_ptr<AppServices> services = AppServices::initialize(homePath);
        bench::seedArchive(*services, bench::sized(20000, 2000));
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("KELVARA_HOME"), homePath);
    environment.insert(QStringLiteral("KELVARA_STARTUP_MARKER"), QStringLiteral("1"));
    const double program = medianStart(QStringLiteral(KELVARA_PROGRAM), environment, "kelvara: home page shown");
    const double bare = medianStart(QStringLiteral(KELVARA_BARE_PROGRAM), environment, "shown");
    bench::report("startup_ms", program, "ms");
    bench::report("startup_bare_ms", bare, "ms");
    bench::report("startup_ratio", program / bare, "x");
    return 0;
}

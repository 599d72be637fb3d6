// Archive write figures over a large archive (20,000 lots in 2,000 places by default): the
// time of one addStock and of one undo, from the call on the UI thread to its result there.
// Each recorded operation captures only the rows it touches, so these should not grow with
// the archive.
//
// Options: --lots N, --places N, --keep PATH (build the archive at PATH and leave it there).
#include <cstdint>
#include <cstdio>
#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include "bench_support.h"
#include "data/archive/archive_repository.h"
#include "future_failure.h"

using namespace kelvara;
using namespace kelvara::archive;

namespace {

const int runs = bench::sized(50, 1);

struct Options
{
    int lots = bench::sized(20000, 2000);
    int places = bench::sized(2000, 200);
    QString keep;
};

bool parse(const QStringList &args, Options &options)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (i + 1 >= args.size())
            return false;
        const QString value = args.at(++i);
        bool ok = true;
        if (arg == QLatin1String("--lots"))
            options.lots = value.toInt(&ok);
        else if (arg == QLatin1String("--places"))
            options.places = value.toInt(&ok);
        else if (arg == QLatin1String("--keep"))
            options.keep = value;
        else
            return false;
        if (!ok)
            return false;
    }
    return options.lots >= 0 && options.places >= 1;
}

// A fixed id for the n-th row of a kind, so that every run builds the same file.
QString fixedId(const char *kind, int n)
{
    static const QUuid space = QUuid::fromString(QStringLiteral("{6f1c3a52-3f0e-4d0b-9a57-2a4a4f0e8c11}"));
    return QUuid::createUuidV5(space, QStringLiteral("%1-%2").arg(QLatin1String(kind)).arg(n))
        .toString(QUuid::WithoutBraces);
}

// The part of the k-th lot of a place: distinct per place, so no place holds two equal lots.
QString partOf(int k)
{
    return QString::number(3001 + k);
}

// Places and lots in one transaction of plain inserts, past the history.
void fill(db::Connection &c, const Options &options)
{
    const std::int64_t time = 1700000000;
    for (int p = 0; p < options.places; ++p) {
        c.execute(QStringLiteral("INSERT INTO locations (id, kind, name, code, sort_order, created_at, updated_at) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)"),
                  fixedId("place", p), toStoredKind(LocationKind::drawer), QStringLiteral("Drawer %1").arg(p + 1),
                  QStringLiteral("D%1").arg(p + 1), p, time);
    }
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    for (int i = 0; i < options.lots; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const int place = i % options.places;
        const int k = i / options.places;
        c.execute(QStringLiteral("INSERT INTO lots (id, part_num, color_id, location_id, quantity, condition, notes, "
                                 "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)"),
                  fixedId("lot", i), partOf(k), int(state >> 58), fixedId("place", place), 1 + int((state >> 40) % 200),
                  (state >> 33) % 4 == 0 ? condition::used : condition::newPart,
                  (state >> 30) % 8 == 0 ? QStringLiteral("sorted") : QString(), time + i);
    }
}

template<class T>
double timed(QEventLoop &loop, const std::function<QFuture<T>()> &call)
{
    QElapsedTimer timer;
    double ms = -1;
    timer.start();
    call()
        .then(loop.parent(), [&](QFuture<T>) {
            ms = double(timer.nsecsElapsed()) / 1e6;
            loop.quit();
        });
    loop.exec();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!parse(app.arguments(), options)) {
        std::fprintf(stderr, "usage: archive_bench [--lots N] [--places N] [--keep PATH]\n");
        return 2;
    }
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("kelvara.db"));
    if (!options.keep.isEmpty()) {
        path = options.keep;
        QFile::remove(path);
    }

    auto database = ArchiveDatabase::make(path);
    QEventLoop loop(&app);
    bool ok = true;
    onFailure(database->write([options](db::Connection &c) { fill(c, options); }).then(&app, [&] { loop.quit(); }),
              &app, [&](const db::DatabaseError &e) {
            std::fprintf(stderr, "building the archive failed: %s\n", e.what());
            ok = false;
            loop.quit();
        });
    loop.exec();
    if (!ok)
        return 1;

    ArchiveRepository repository(database, {});
    // Half the calls add to one lot, half make a new lot each, in places across the archive.
    std::vector<double> adds;
    for (int i = 0; i < runs; ++i) {
        const bool grow = i % 2 == 0;
        const QString place = fixedId("place", grow ? 0 : (i * 37) % options.places);
        const QString part = grow ? QStringLiteral("bench") : QStringLiteral("bench-%1").arg(i);
        adds.push_back(timed<Lot>(loop, [&] { return repository.addStock(part, 0, 1, condition::newPart, place); }));
    }
    std::vector<double> undos;
    for (int i = 0; i < runs; ++i)
        undos.push_back(timed<std::optional<ArchiveOp>>(loop, [&] { return repository.undo(); }));

    bench::report("archive_addstock_ms", bench::median(adds), "ms");
    bench::report("archive_undo_ms", bench::median(undos), "ms");

    // A close that finishes before then() is attached would quit the loop before it runs.
    bool closed = false;
    database->close().then(&app, [&] { closed = true; });
    while (!closed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return 0;
}

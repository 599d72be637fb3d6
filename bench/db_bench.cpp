// Database layer figures: a job's round trip (post to result on the UI thread) and a live
// query's latency (commit to re-delivery).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include "bench_support.h"
#include "data/db/database.h"

using namespace kelvara;

namespace {

// Spins the event loop until done is set. A continuation may already have run inside
// then() when its future had finished, so the flag is checked before waiting.
void waitUntil(QEventLoop &loop, const bool &done)
{
    while (!done)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = bench::sized(500, 20);
    QTemporaryDir dir;
    db::Schema schema;
    schema.version = 1;
    schema.create = [](db::Connection &c) { c.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v INTEGER)")); };
    db::Database database(dir.filePath(QStringLiteral("bench.db")), schema);

    QEventLoop loop;
    QElapsedTimer timer;
    std::vector<double> roundTrips;
    for (int i = 0; i < runs + 20; ++i) {
        bool done = false;
        timer.start();
        database.run([](db::Connection &c) { return *c.scalarInteger(QStringLiteral("SELECT 1")); })
            .then(&app, [&](qint64) {
                if (i >= 20) // the first jobs open the file
                    roundTrips.push_back(double(timer.nsecsElapsed()) / 1e6);
                done = true;
            });
        waitUntil(loop, done);
    }
    bench::report("db_job_roundtrip_ms", bench::median(roundTrips), "ms");

    std::vector<double> latencies;
    qint64 expected = -1;
    bool delivered = false;
    database.watch<qint64>(
        {QStringLiteral("t")}, [](db::Connection &c) { return *c.scalarInteger(QStringLiteral("SELECT count(*) FROM t")); },
        [&](const qint64 &count) {
            if (count == expected) {
                latencies.push_back(double(timer.nsecsElapsed()) / 1e6);
                delivered = true;
            }
        });
    for (int i = 1; i <= runs; ++i) {
        expected = i;
        delivered = false;
        // The commit happens on the worker; its completion reaches the UI thread before
        // the change notice, so the clock starts at the commit as the UI thread sees it.
        database.write([](db::Connection &c) { c.execute(QStringLiteral("INSERT INTO t (v) VALUES (1)")); })
            .then(&app, [&] { timer.start(); });
        waitUntil(loop, delivered);
    }
    bench::report("db_livequery_latency_ms", bench::median(latencies), "ms");
    return 0;
}

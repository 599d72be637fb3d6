// How soon the inventory follows a change: over an archive of 20,000 lots in 2,000 places,
// the time from the moment the UI thread holds a committed addStock to the delivery of the
// re-read list of all lots (watchLots), median of 50 (archive_requery_ms).
#include <cstdio>
#include <optional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include "bench_support.h"
#include "data/archive/archive_repository.h"
#include "future_failure.h"
#include "support/test_support.h"

using namespace kelvara;
using namespace kelvara::archive;

namespace {

const int places = bench::sized(2000, 200);
const int lots = bench::sized(20000, 2000);
const int runs = bench::sized(50, 1);

// The same archive every time, written by two statements that generate their rows.
void fill(db::Connection &c)
{
    c.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?1) "
                             "INSERT INTO locations (id, kind, name, code, sort_order, created_at, updated_at) "
                             "SELECT printf('place-%05d', i), ?2, 'Drawer ' || (i + 1), 'D' || (i + 1), i, "
                             "1700000000, 1700000000 FROM n"),
              places, toStoredKind(LocationKind::drawer));
    // Each place holds distinct parts; colours, quantities and conditions vary by a fixed rule.
    c.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?1) "
                             "INSERT INTO lots (id, part_num, color_id, location_id, quantity, condition, "
                             "created_at, updated_at) "
                             "SELECT printf('lot-%06d', i), CAST(3001 + i / ?2 AS TEXT), (i * 7919) % 97, "
                             "printf('place-%05d', i % ?2), 1 + (i * 37) % 200, "
                             "CASE WHEN i % 4 = 0 THEN 'U' ELSE 'N' END, 1700000000 + i, 1700000000 + i FROM n"),
              lots, places);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const auto database = ArchiveDatabase::make(dir.filePath(QStringLiteral("kelvara.db")));
    test::await(database->write(fill), 120000);
    ArchiveRepository repo(database, {});

    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    std::optional<qint64> committedAt;
    std::optional<qint64> deliveredAt;
    qsizetype delivered = -1;
    // The list that holds the run's new lot; earlier re-reads (of the fill, say) do not count.
    qsizetype awaited = -1;
    const auto quitWhenBoth = [&] {
        if (committedAt && deliveredAt)
            loop.quit();
    };
    repo.watchLots(&app, [&](const QList<Lot> &rows) {
        delivered = rows.size();
        if (rows.size() == awaited && !deliveredAt) {
            deliveredAt = clock.nsecsElapsed();
            quitWhenBoth();
        }
    });
    while (delivered < 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (delivered != lots) {
        std::fprintf(stderr, "archive_requery_bench: expected %d lots, read %lld\n", lots, qlonglong(delivered));
        return 1;
    }

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        committedAt.reset();
        deliveredAt.reset();
        awaited = lots + run + 1;
        const QString place = QStringLiteral("place-%1").arg(run * 37 % places, 5, 10, QLatin1Char('0'));
        onFailure(repo.addStock(QStringLiteral("bench-%1").arg(run), 4, 1, condition::newPart, place)
                      .then(&app,
                            [&](const Lot &) {
                                committedAt = clock.nsecsElapsed();
                                quitWhenBoth();
                            }),
                  &app, [&](const std::exception &e) {
                std::fprintf(stderr, "archive_requery_bench: %s\n", e.what());
                loop.exit(1);
            });
        if (loop.exec() != 0)
            return 1;
        times.push_back(double(*deliveredAt - *committedAt) / 1e6);
    }
    bench::report("archive_requery_ms", bench::median(times), "ms");
    test::await(database->close());
    return 0;
}

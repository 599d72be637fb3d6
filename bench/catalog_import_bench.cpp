// Downloads and builds the whole catalogue from a local server, with an inventory parts
// file of the real size, and compares the time with the sqlite3 shell loading the same
// CSV files into the same tables.

#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "bench_support.h"
#include "data/catalog/catalog_controller.h"
#include "data/catalog/catalog_database.h"
#include "data/catalog/catalog_dump_reader.h"
#include "data/catalog/catalog_settings.h"
#include "future_failure.h"
#include "support/http_test_server.h"
#include "support/test_support.h"

using namespace kelvara;
using namespace kelvara::catalog;

namespace {

// The dump files served and loaded unchanged; inventory parts are missing here because that file
// is generated at the requested size.
const QStringList realFiles = {"colors", "part_categories", "parts", "elements", "themes", "sets", "inventories",
                               "inventory_minifigs"};

// An unreadable file ends the run through qFatal rather than feeding empty data to the import or
// the baseline.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// Reads the VmHWM line of the process status, given in kB; "VmHWM:   524288 kB" gives 512 MB.
// Without that file or line the result is 0.
double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Resets the peak that peakRssMb reads, so the figure reported covers the import and not the
// generation before it; if the file cannot be opened, the peak of the whole process is reported.
void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The same load done by the sqlite3 shell: raw CSV tables, then one INSERT ... SELECT
// per table, all in one transaction, into a file that has the same schema.
const char *const baselineScript = R"(.bail on
BEGIN;
.import --csv --schema temp colors.csv colors_csv
INSERT OR REPLACE INTO colors SELECT CAST(id AS INTEGER), name, rgb, lower(is_trans) = 'true', CAST(num_parts AS INTEGER) FROM colors_csv;
.import --csv --schema temp part_categories.csv part_categories_csv
INSERT OR REPLACE INTO part_categories SELECT CAST(id AS INTEGER), name FROM part_categories_csv;
.import --csv --schema temp parts.csv parts_csv
INSERT OR REPLACE INTO parts SELECT part_num, name, CAST(part_cat_id AS INTEGER), part_material FROM parts_csv;
.import --csv --schema temp elements.csv elements_csv
INSERT OR REPLACE INTO elements SELECT element_id, part_num, CAST(color_id AS INTEGER) FROM elements_csv;
.import --csv --schema temp inventory_parts.csv inventory_parts_csv
INSERT OR REPLACE INTO part_colors SELECT part_num, CAST(color_id AS INTEGER), count(*) FROM inventory_parts_csv GROUP BY part_num, color_id;
.import --csv --schema temp themes.csv themes_csv
INSERT OR REPLACE INTO themes SELECT CAST(id AS INTEGER), name, CASE WHEN parent_id = '' THEN NULL ELSE CAST(parent_id AS INTEGER) END FROM themes_csv;
.import --csv --schema temp sets.csv sets_csv
INSERT OR REPLACE INTO sets SELECT set_num, name, CAST(year AS INTEGER), CAST(theme_id AS INTEGER), CAST(num_parts AS INTEGER), img_url FROM sets_csv;
.import --csv --schema temp inventories.csv inventories_csv
INSERT OR REPLACE INTO inventories SELECT id, set_num FROM (SELECT CAST(id AS INTEGER) AS id, set_num, row_number() OVER (PARTITION BY set_num ORDER BY CAST(version AS INTEGER), rowid) AS n FROM inventories_csv) WHERE n = 1;
.import --csv --schema temp inventory_minifigs.csv inventory_minifigs_csv
INSERT INTO inventory_minifigs SELECT CAST(inventory_id AS INTEGER), fig_num, CAST(quantity AS INTEGER) FROM inventory_minifigs_csv WHERE CAST(inventory_id AS INTEGER) IN (SELECT id FROM inventories) ON CONFLICT DO UPDATE SET quantity = quantity + excluded.quantity;
INSERT INTO inventory_parts SELECT CAST(inventory_id AS INTEGER), part_num, CAST(color_id AS INTEGER), lower(is_spare) = 'true', CAST(quantity AS INTEGER) FROM inventory_parts_csv WHERE CAST(inventory_id AS INTEGER) IN (SELECT id FROM inventories) ON CONFLICT DO UPDATE SET quantity = quantity + excluded.quantity;
DELETE FROM parts_fts;
INSERT INTO parts_fts (part_num, terms) SELECT part_num, part_num || ' ' || lower(name) || ' ' || lower(name) FROM parts_csv;
INSERT INTO part_counts SELECT f.rowid, c.n, 0 FROM parts_fts f LEFT JOIN (SELECT part_num, SUM(num_inventories) AS n FROM part_colors GROUP BY part_num) c ON c.part_num = f.part_num;
INSERT INTO catalog_info VALUES ('imported_at', strftime('%Y-%m-%dT%H:%M:%fZ', 'now')) ON CONFLICT DO UPDATE SET value = excluded.value;
COMMIT;
)";

// Decompresses each dump to a plain CSV named without ".gz" in `folder` and creates the schema
// first, both before the timer starts, so only the sqlite3 shell run, its process start included,
// is timed. Returns seconds.
double runBaseline(const QString &folder, const QMap<QString, QByteArray> &compressed)
{
    const QDir dir(folder);
    for (auto it = compressed.cbegin(); it != compressed.cend(); ++it) {
        QFile csv(dir.filePath(QString(it.key()).remove(".gz")));
        if (!csv.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(csv.fileName()));
        inflateGzip(it.value(), qint64(1) << 40, [&](const char *data, qsizetype size) { csv.write(data, size); });
    }
    const QString database = dir.filePath("baseline.db");
    {
        // Opened and closed through the program's own catalogue database, so the file has the
        // program's schema and the script's inserts find their tables.
        auto schema = openCatalogDatabase(database);
        test::await(schema->run([](db::Connection &) {}));
        test::await(schema->close());
    }
    QElapsedTimer timer;
    timer.start();
    QProcess shell;
    // The script's .import names are relative, so the working directory must be the folder the CSV
    // files were written to.
    shell.setWorkingDirectory(folder);
    shell.start("sqlite3", {database});
    shell.write(baselineScript);
    // Closing standard input ends the script, so the shell exits after COMMIT instead of waiting
    // for more input.
    shell.closeWriteChannel();
    if (!shell.waitForFinished(600000) || shell.exitCode() != 0)
        qFatal("sqlite3 failed: %s", shell.readAllStandardError().constData());
    return timer.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    // The default follows quick mode, so CTest runs build a small file unless this option is
    // given.
    parser.addOption({"inventory-parts", "Lines of the generated inventory parts file.", "N",
                      QString::number(bench::quick() ? bench::quickInventoryPartLines : bench::realInventoryPartLines)});
    parser.addOption({"keep", "Leave the built catalog.db at PATH.", "PATH"});
    parser.process(app);
    const qint64 lines = parser.value("inventory-parts").toLongLong();

    QTemporaryDir dir;
    const QString generated = dir.filePath("inventory_parts.csv.gz");
    bench::generateInventoryParts(generated, lines);

    // Each dump is served at its download path, the generated file among them, and
    // setCatalogServer points the controller at this local server, so the download never leaves
    // the machine.
    test::HttpTestServer server;
    if (!server.listen())
        qFatal("cannot listen");
    for (const QString &name : realFiles)
        server.serveFile("/media/downloads/" + name + ".csv.gz", test::sharedDataPath("rebrickable/" + name + ".csv.gz"));
    server.serveFile("/media/downloads/inventory_parts.csv.gz", generated);
    CatalogServer settings;
    settings.scheme = "http";
    settings.host = server.host();
    settings.port = server.port();
    setCatalogServer(settings);

    const QString catalog = dir.filePath("catalog.db");
    double seconds = 0;
    {
        // The controller lives only in this block and is destroyed before the catalogue file is
        // copied and removed.
        CatalogController controller(catalog);
        resetPeakRss();
        QElapsedTimer timer;
        timer.start();
        // An event loop that sleeps while the workers run, so the main thread competes for no core.
        QEventLoop loop;
        QFuture<void> update = controller.update([](CatalogImportStep, const QString &) {});
        onFailure(update.then(&loop, [&loop] { loop.quit(); }), &loop, [&loop](const std::exception &e) {
            qCritical("update failed: %s", e.what());
            loop.exit(1);
        });
        if (loop.exec() != 0)
            return 1;
        // The time includes downloading from the local server as well as building.
        seconds = timer.elapsed() / 1000.0;
    }
    const double peak = peakRssMb();
    bench::report("catalog_import_s", seconds, "s");
    bench::report("catalog_import_peak_rss_mb", peak, "MB");

    const QString keep = parser.value("keep");
    if (!keep.isEmpty()) {
        QFile::remove(keep);
        if (!QFile::copy(catalog, keep))
            qWarning("cannot copy the catalogue to %s", qPrintable(keep));
    }
    // The built catalogue is removed before the baseline runs.
    QFile::remove(catalog);

    // The baseline reads the same files.
    QMap<QString, QByteArray> files;
    for (const QString &name : realFiles)
        files.insert(name + ".csv.gz", readAll(test::sharedDataPath("rebrickable/" + name + ".csv.gz")));
    // The baseline gets the same generated inventory parts file the import downloaded, so both
    // load identical data.
    files.insert("inventory_parts.csv.gz", readAll(generated));

    const double baseline = runBaseline(dir.path(), files);
    bench::report("catalog_baseline_s", baseline, "s");
    // Above 1 the import was slower than the shell: 30 s against 20 s gives 1.5 x.
    bench::report("catalog_import_ratio", seconds / baseline, "x");
    return 0;
}

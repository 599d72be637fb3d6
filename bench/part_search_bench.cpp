// Part search figures over the real catalogue: the latency of CatalogRepository::search
// for a fixed list of 200 typed texts, against the bare full-text statements of the same
// texts, and the slowest search (median of its runs) of that list and of ten pasted texts
// of 10,000 characters. Usage: part_search_bench [--catalog PATH] (a catalogue file, such as one left by
// catalog_import_bench --keep; when it does not exist, or without the option, a copy of the real
// catalogue the other benchmarks share, with inventory lines of the real size, whose counts the
// search orders by).
#include <algorithm>
#include <functional>
#include <random>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include "bench_support.h"
#include "data/catalog/catalog_database.h"
#include "data/catalog/catalog_repository.h"
#include "data/catalog/part_search.h"
#include "future_failure.h"

using namespace kelvara;

namespace {

// Picks the i-th row of a table's fixed order, from a seeded generator.
struct Sampler
{
    std::mt19937 random{20260402};

    int below(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); }
};

// 200 texts as users type them: name words (one to three, some cut short), part numbers,
// element ids, and texts that find nothing.
QStringList fixedQueries(db::Database &database)
{
    return database
        .run([](db::Connection &c) {
            QStringList names;
            QStringList partNums;
            QStringList elementIds;
            c.query(QStringLiteral("SELECT part_num, name FROM parts ORDER BY part_num"), [&](db::Statement &row) {
                partNums.append(row.text(0));
                names.append(row.text(1));
            });
            c.query(QStringLiteral("SELECT element_id FROM elements ORDER BY element_id"),
                    [&](db::Statement &row) { elementIds.append(row.text(0)); });

            // Words as typed: sizes written together ("2x4"), punctuation left out.
            static const QRegularExpression separators(QStringLiteral("[^\\w]+"));
            Sampler sampler;
            QStringList queries;
            while (queries.size() < 110) {
                const QString name = names.at(sampler.below(int(names.size())));
                const QStringList words = catalog::normalizeSearchText(name).split(separators, Qt::SkipEmptyParts);
                if (words.isEmpty())
                    continue;
                const int count = 1 + sampler.below(3);
                const int start = sampler.below(int(std::max<qsizetype>(1, words.size() - count + 1)));
                QStringList typed = words.mid(start, count);
                if (queries.size() % 4 == 0) // still typing the last word
                    typed.last() = typed.last().left(std::max<qsizetype>(2, typed.last().size() / 2));
                queries.append(typed.join(QLatin1Char(' ')));
            }
            while (queries.size() < 150)
                queries.append(partNums.at(sampler.below(int(partNums.size()))));
            while (queries.size() < 180)
                queries.append(elementIds.at(sampler.below(int(elementIds.size()))));
            const QStringList nothing = {QStringLiteral("zqxv"), QStringLiteral("brick zqxv"),
                                         QStringLiteral("99999999"), QStringLiteral("plate 97x13"),
                                         QStringLiteral("qwertz"), QStringLiteral("xyzzy 1x1")};
            for (int i = 0; queries.size() < 200; ++i)
                queries.append(nothing.at(i % nothing.size()) + (i < nothing.size() ? QString() : QString::number(i)));
            return queries;
        })
        .result();
}

// Ten texts of 10,000 characters as they arrive when something large is pasted into the
// search field: a word repeated, real part names, inventory lines, runs of short words,
// single characters, digits, sizes, accents and no-break spaces, punctuation, and one
// endless word.
QStringList pastedTexts(db::Database &database)
{
    const QStringList names = database
                                  .run([](db::Connection &c) {
                                      QStringList names;
                                      c.query(QStringLiteral("SELECT name FROM parts ORDER BY part_num"),
                                              [&](db::Statement &row) { names.append(row.text(0)); });
                                      return names;
                                  })
                                  .result();
    Sampler sampler;
    const auto fill = [](const std::function<QString()> &piece) {
        QString text;
        while (text.size() < 10000)
            text += piece();
        return text.left(10000);
    };
    const auto letters = [&](int count) {
        QString word;
        for (int i = 0; i < count; ++i)
            word += QChar(u'a' + sampler.below(26));
        return word;
    };
    return {
        fill([] { return QStringLiteral("brick "); }),
        fill([&] { return names.at(sampler.below(int(names.size()))) + QLatin1Char(' '); }),
        fill([&] {
            return QStringLiteral("%1\t%2\t%3\t%4\n")
                .arg(3000 + sampler.below(1000))
                .arg(names.at(sampler.below(int(names.size()))))
                .arg(sampler.below(100))
                .arg(1 + sampler.below(20));
        }),
        fill([&] { return letters(1 + sampler.below(3)) + QLatin1Char(' '); }),
        fill([&] { return QString(QChar(u"abcdefghijklmnopqrstuvwxyz0123456789"[sampler.below(36)])) + QLatin1Char(' '); }),
        fill([&] { return QString::number(sampler.below(100000000)) + QLatin1Char(' '); }),
        fill([&] { return QStringLiteral("%1 x %2 x %3 ").arg(1 + sampler.below(16)).arg(1 + sampler.below(16)).arg(sampler.below(9)); }),
        fill([&] { return QStringLiteral("Château\u00A0fort écusson\u202F%1\u00A0").arg(sampler.below(1000)); }),
        fill([&] { return QStringLiteral("--%1.%2/%3,;!? ").arg(letters(2), letters(1)).arg(sampler.below(10)); }),
        fill([&] { return letters(1); }),
    };
}

// Milliseconds from sending the job to its result on this thread.
template<class Send>
double timed(QCoreApplication &app, QEventLoop &loop, Send &&send)
{
    using Result = decltype(send().result());
    QElapsedTimer timer;
    timer.start();
    double elapsed = -1;
    kelvara::onFailure(send().then(&app,
                                   [&](const Result &) {
                                       elapsed = double(timer.nsecsElapsed()) / 1e6;
                                       loop.quit();
                                   }),
                       &app, [](const std::exception &e) { qFatal("search failed: %s", e.what()); });
    // A result that was ready at once has already been taken.
    if (elapsed < 0)
        loop.exec();
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir dir;
    QString path;
    const qsizetype at = args.indexOf(QStringLiteral("--catalog"));
    path = at > 0 && at + 1 < args.size() ? args.at(at + 1) : dir.filePath(QStringLiteral("catalog.db"));
    if (!QFile::exists(path) && !QFile::copy(bench::cachedRealCatalog(), path))
        qFatal("cannot copy the catalogue");

    auto database = catalog::openCatalogDatabase(path);
    catalog::CatalogRepository repository(database);
    const QStringList queries = fixedQueries(*database);

    // Bare statements: every row of the full-text match, nothing joined, ranked or cut.
    const auto bare = [&](const QString &text) {
        const std::optional<QString> fts = catalog::buildFtsQuery(text);
        return database->run([fts](db::Connection &c) {
            qint64 rows = 0;
            if (fts) {
                c.query(QStringLiteral("SELECT part_num FROM parts_fts WHERE parts_fts MATCH ?1"),
                        [&](db::Statement &row) { rows += row.text(0).size() > 0; }, *fts);
            }
            return rows;
        });
    };

    QEventLoop loop;
    // One warm-up pass fills the page cache and the statement cache.
    const int rounds = bench::sized(3, 1);
    for (const QString &text : queries.mid(0, bench::sized(int(queries.size()), 0))) {
        timed(app, loop, [&] { return repository.search(text); });
        timed(app, loop, [&] { return bare(text); });
    }
    std::vector<double> search;
    std::vector<double> fts;
    for (int round = 0; round < rounds; ++round) {
        for (const QString &text : queries) {
            search.push_back(timed(app, loop, [&] { return repository.search(text); }));
            fts.push_back(timed(app, loop, [&] { return bare(text); }));
        }
    }
    // The slowest text, each text by the median of its runs, so that one run held up by another
    // process does not count as the search's own time.
    const auto medianOfRuns = [rounds](const std::vector<double> &runs, std::size_t text, std::size_t texts) {
        std::vector<double> own;
        for (int round = 0; round < rounds; ++round)
            own.push_back(runs[std::size_t(round) * texts + text]);
        return bench::median(own);
    };
    double worst = 0;
    for (std::size_t i = 0; i < std::size_t(queries.size()); ++i)
        worst = std::max(worst, medianOfRuns(search, i, std::size_t(queries.size())));
    const QStringList pasted = pastedTexts(*database);
    std::vector<double> pastedRuns;
    for (int round = 0; round < rounds; ++round) {
        for (const QString &text : pasted)
            pastedRuns.push_back(timed(app, loop, [&] { return repository.search(text); }));
    }
    for (std::size_t i = 0; i < std::size_t(pasted.size()); ++i) {
        const double ms = medianOfRuns(pastedRuns, i, std::size_t(pasted.size()));
        if (qEnvironmentVariableIsSet("PART_SEARCH_BENCH_LIST"))
            fprintf(stderr, "%8.3f pasted  %s\n", ms, qPrintable(pasted[qsizetype(i)].left(40).simplified()));
        worst = std::max(worst, ms);
    }
    if (qEnvironmentVariableIsSet("PART_SEARCH_BENCH_LIST")) {
        for (qsizetype i = 0; i < queries.size(); ++i)
            fprintf(stderr, "%8.3f %8.3f  %s\n", search[i], fts[i], qPrintable(queries[i]));
    }
    const double searchP50 = bench::median(search);
    const double searchP99 = bench::percentile(search, 99);
    const double ftsP50 = bench::median(fts);
    const double ftsP99 = bench::percentile(fts, 99);
    bench::report("part_search_p50_ms", searchP50, "ms");
    bench::report("part_search_p99_ms", searchP99, "ms");
    bench::report("fts_bare_p50_ms", ftsP50, "ms");
    bench::report("fts_bare_p99_ms", ftsP99, "ms");
    bench::report("part_search_to_fts_bare_ratio", ftsP50 > 0 ? searchP50 / ftsP50 : 0, "x");
    bench::report("part_search_p99_ratio", ftsP99 > 0 ? searchP99 / ftsP99 : 0, "x");
    bench::report("part_search_worst_ms", worst, "ms");
    return 0;
}

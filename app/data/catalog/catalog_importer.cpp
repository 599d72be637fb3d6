/*
 * Builds the catalogue database from the dump by chaining asynchronous steps that run on the UI
 * thread. A Build downloads the eight ordinary files one after another and reads each on a worker.
 * It then reads inventory_parts.csv.gz, filtered to the inventories that firstInventories picks
 * from inventories.csv.gz, and writes everything in one database transaction. Each continuation
 * holds a shared pointer to the Build, which keeps it alive and starts the next step. Errors go to
 * fail(), which completes the promise once, with the first error.
 */
#include "data/catalog/catalog_importer.h"

#include <array>

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QPromise>
#include <QSet>

#include "app_thread_future.h"
#include "data/catalog/catalog_download.h"
#include "data/catalog/catalog_dump_reader.h"
#include "data/catalog/catalog_settings.h"
#include "data/catalog/catalog_writer.h"
#include "future_failure.h"

namespace kelvara::catalog {

namespace {

// The ordinary files, in the order they are fetched.
const std::array<QString, 8> dumpFiles = {
    QStringLiteral("colors.csv.gz"),     QStringLiteral("part_categories.csv.gz"),
    QStringLiteral("parts.csv.gz"),      QStringLiteral("elements.csv.gz"),
    QStringLiteral("themes.csv.gz"),     QStringLiteral("sets.csv.gz"),
    QStringLiteral("inventories.csv.gz"), QStringLiteral("inventory_minifigs.csv.gz"),
};
// Index of "inventories.csv.gz" in dumpFiles; it must follow that list's order.
const int inventoriesFile = 6;

// One run of buildInto. Lives until the last continuation lets go of it; all of its
// members are touched on the UI thread only.
class Build : public std::enable_shared_from_this<Build>
{
public:
    // m_context is created on the constructing thread, so continuations given it as their context
    // run there. The promise is started at once.
    Build(CatalogDownload download, std::shared_ptr<db::Database> database, CatalogProgress progress)
        : m_download(std::move(download))
        , m_database(std::move(database))
        , m_progress(std::move(progress))
        , m_maxBytes(catalogServer().maxBytes)
        , m_context(new QObject())
    {
        m_promise.start();
    }

    ~Build() { m_context->deleteLater(); }

    QFuture<void> start()
    {
        // The future is taken before readNext(), which may already finish the promise when the
        // download call throws.
        QFuture<void> future = m_promise.future();
        readNext();
        return future;
    }

private:
    // Downloads `file` and reads it on a new worker; `read` gets only the bytes.
    template<class Read, class Done>
    void fetch(const QString &file, Read read, Done done)
    {
        report(CatalogImportStep::downloading, file);
        auto self = shared_from_this();
        QFuture<QByteArray> bytes;
        // A download that throws at once fails the build just like a failed future.
        try {
            bytes = m_download(file);
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        using Result = std::invoke_result_t<Read, const QByteArray &>;
        // Two stages run here. The bytes arrive on m_context's thread, then `read` runs in the
        // pool with the bytes moved into it, and its result comes back to m_context's thread for
        // `done`. The failure handlers route an error from either stage to fail(). `read` captures
        // no Build, so workers never touch its members.
        onFailure(bytes.then(m_context,
                             [self, read, done](QByteArray compressed) {
                                 onFailure(runInPool([read, compressed = std::move(compressed)]() -> Result {
                                               return read(compressed);
                                           }).then(self->m_context, [self, done](Result result) { done(std::move(result)); }),
                                           self->m_context, [self] { self->fail(std::current_exception()); });
                             }),
                  m_context, [self] { self->fail(std::current_exception()); });
    }

    void readNext()
    {
        // The chosen inventories are known only after the eight ordinary files, so
        // inventory_parts.csv.gz is read last.
        if (m_next == int(dumpFiles.size())) {
            readPartsFile();
            return;
        }
        const QString file = dumpFiles[m_next];
        const qint64 maxBytes = m_maxBytes;
        auto self = shared_from_this();
        fetch(
            file, [file, maxBytes](const QByteArray &bytes) { return readDumpFile(bytes, file, maxBytes); },
            [self](DumpRecords records) {
                DumpTables &tables = self->m_tables;
                // m_next still names the file just read. It advances only after the records are
                // stored, and the next fetch starts from this continuation, so files load strictly
                // one after another.
                tables.files[self->m_next] = std::move(records);
                if (self->m_next == inventoriesFile) {
                    try {
                        // firstInventories throws when a required column is missing; the build
                        // then fails instead of continuing.
                        tables.chosen = CatalogImporter::firstInventories(tables.files[inventoriesFile]);
                    } catch (...) {
                        self->fail(std::current_exception());
                        return;
                    }
                    // Once the choice is made, the inventory records are replaced by empty ones.
                    tables.files[inventoriesFile] = {};
                }
                ++self->m_next;
                self->readNext();
            });
    }

    void readPartsFile()
    {
        QSet<int> chosen;
        // Only the ids go to the reader; the set numbers stay in m_tables.chosen.
        for (const auto &[id, setNum] : m_tables.chosen)
            chosen.insert(id);
        const qint64 maxBytes = m_maxBytes;
        auto self = shared_from_this();
        fetch(
            QStringLiteral("inventory_parts.csv.gz"),
            [chosen, maxBytes](const QByteArray &bytes) { return catalog::readInventoryParts(bytes, chosen, maxBytes); },
            [self](InventoryPartsData parts) {
                self->m_tables.inventoryParts = std::move(parts);
                self->save();
            });
    }

    void save()
    {
        report(CatalogImportStep::saving, QString());
        // The tables move into a shared object the database worker can hold, which leaves m_tables
        // moved from.
        auto tables = std::make_shared<DumpTables>(std::move(m_tables));
        QPointer<QObject> context = m_context;
        CatalogProgress progress = m_progress;
        auto self = shared_from_this();
        // The worker lambda holds copies of the tables, the context and progress, but not the
        // Build.
        QFuture<void> saved = m_database->run([tables, context, progress](db::Connection &connection) {
                connection.transaction([&] {
                    writeTables(connection, *tables);
                    // Reported from the worker, so it reaches the UI thread before the result.
                    QMetaObject::invokeMethod(
                        context, [progress] { progress(CatalogImportStep::indexing, QString()); },
                        Qt::QueuedConnection);
                    writeSearchIndex(connection, *tables);
                    writeImportTime(connection, QDateTime::currentDateTimeUtc());
                });
            });
        onFailure(saved.then(m_context,
                             [self] {
                                 // m_finished is set before finish(), so later reports and
                                 // failures are ignored.
                                 self->m_finished = true;
                                 self->m_promise.finish();
                             }),
                  m_context, [self] { self->fail(std::current_exception()); });
    }

    void report(CatalogImportStep step, const QString &file)
    {
        if (m_progress && !m_finished)
            m_progress(step, file);
    }

    void fail(std::exception_ptr error)
    {
        // Only the first error counts; later errors, and errors after success, are dropped.
        if (m_finished)
            return;
        // A worker's error arrives wrapped; the caller gets the error itself.
        try {
            std::rethrow_exception(error);
        } catch (const QUnhandledException &wrapped) {
            // A wrapper without an inner exception is passed on as it is.
            if (wrapped.exception())
                error = wrapped.exception();
        } catch (...) {
        }
        m_finished = true;
        m_promise.setException(error);
        m_promise.finish();
    }

    CatalogDownload m_download;
    std::shared_ptr<db::Database> m_database;
    CatalogProgress m_progress;
    qint64 m_maxBytes;
    QObject *m_context;
    QPromise<void> m_promise;
    DumpTables m_tables;
    int m_next = 0;
    bool m_finished = false;
};

} // namespace

CatalogImporter::CatalogImporter(CatalogDownload download)
    : m_download(std::move(download))
{
}

QFuture<void> CatalogImporter::buildInto(std::shared_ptr<db::Database> database, CatalogProgress progress) const
{
    // The Build is not owned by the returned future. The pointers captured by its continuations
    // keep it alive until its last step has run.
    return std::make_shared<Build>(m_download, std::move(database), std::move(progress))->start();
}

QFuture<QByteArray> CatalogImporter::download(const QString &fileName)
{
    return downloadCatalogFile(fileName, catalogServer());
}

ChosenInventories CatalogImporter::firstInventories(const DumpRecords &inventories)
{
    struct Choice
    {
        int id;
        QString setNum;
        int version;
    };
    // DumpFile requires the set_num and id columns; version is optional and defaults to 1.
    const DumpFile file(QStringLiteral("inventories.csv.gz"), inventories, {"set_num", "id"});
    QList<Choice> choices;
    QHash<QString, qsizetype> bySetNum;
    for (qsizetype row = 0; row < file.size(); ++row) {
        const QString setNum = file.text(row, "set_num");
        const int id = file.number(row, "id");
        const int version = file.optionalNumber(row, "version").value_or(1);
        // Example: rows (10, A, v2), (11, A, v1), (12, A, v1) choose 11. It replaces 10 because
        // its version is lower, and 12 does not replace 11 because the comparison is strict. A
        // keeps the position of its first row.
        const auto taken = bySetNum.constFind(setNum);
        if (taken == bySetNum.cend()) {
            bySetNum.insert(setNum, choices.size());
            choices.append({id, setNum, version});
        } else if (version < choices[*taken].version) {
            choices[*taken] = {id, setNum, version};
        }
    }
    ChosenInventories chosen;
    chosen.reserve(choices.size());
    for (const Choice &choice : choices)
        chosen.append({choice.id, choice.setNum});
    return chosen;
}

} // namespace kelvara::catalog

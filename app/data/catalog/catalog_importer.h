#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include "data/catalog/catalog_dump_reader.h"
#include "data/db/database.h"

namespace kelvara::catalog {

// The steps of a catalogue update, in the order they are reported.
enum class CatalogImportStep {
    downloading, // with the name of the file being fetched
    saving,
    indexing,
};

// Called on the thread that started the build, with the step and its file name (or
// the empty text).
using CatalogProgress = std::function<void(CatalogImportStep step, const QString &file)>;

// Gives the bytes of one file of the dump.
using CatalogDownload = std::function<QFuture<QByteArray>(const QString &fileName)>;

// One inventory per set or minifigure number: (inventory id, set number), in the order
// the set numbers first appear.
using ChosenInventories = QList<std::pair<int, QString>>;

// Fills an empty catalogue database from the nine files of the public catalogue dump.
// Every file is downloaded one after another and read on a worker of its own; all rows
// and the full-text index are written in one transaction.
class CatalogImporter
{
public:
    explicit CatalogImporter(CatalogDownload download = &CatalogImporter::download);

    // Runs on the UI thread; completes when the transaction has committed, fails with
    // the first error. The database must not be used by anyone else meanwhile.
    QFuture<void> buildInto(std::shared_ptr<db::Database> database, CatalogProgress progress) const;

    // Downloads from the configured catalogue server (catalogServer()).
    static QFuture<QByteArray> download(const QString &fileName);

    // The lowest version of each set number wins; of equal versions the first listed.
    static ChosenInventories firstInventories(const DumpRecords &inventories);

private:
    CatalogDownload m_download;
};

} // namespace kelvara::catalog

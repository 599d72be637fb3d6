#pragma once

#include <memory>

#include <QFuture>
#include <QObject>
#include <QString>

#include "data/catalog/catalog_importer.h"
#include "data/db/database.h"

namespace kelvara::catalog {

class CatalogRepository;

// Owns the catalogue file, its open database and the current repository over it. An
// update builds a complete new catalogue beside the file and swaps it in only when the
// build succeeded; until then the current catalogue keeps answering.
class CatalogController : public QObject
{
    Q_OBJECT
public:
    // Opens nothing yet: the file is opened (and created when missing) by the first query.
    // What an update of an earlier run left unfinished beside the file goes first.
    explicit CatalogController(const QString &path, QObject *parent = nullptr);
    ~CatalogController() override;

    QString path() const { return m_path; }
    // The file an update builds into.
    QString newPath() const { return m_path + QStringLiteral(".new"); }
    std::shared_ptr<CatalogRepository> repository() const { return m_repository; }
    bool isUpdating() const { return m_updating; }

    // Downloads and builds a new catalogue and puts it in use. Completes after the
    // listeners were told of the new repository; fails with the error that stopped it,
    // leaving the current catalogue in use. A second update while one runs is refused.
    QFuture<void> update(CatalogProgress progress);

Q_SIGNALS:
    // The catalogue was replaced: read repository() anew.
    void catalogReplaced();

private:
    void swapIn(std::shared_ptr<db::Database> built, std::shared_ptr<QPromise<void>> promise);
    void finishUpdate(const std::shared_ptr<QPromise<void>> &promise, std::exception_ptr error);
    void openCurrent();

    QString m_path;
    std::shared_ptr<db::Database> m_database;
    std::shared_ptr<CatalogRepository> m_repository;
    bool m_updating = false;
};

} // namespace kelvara::catalog

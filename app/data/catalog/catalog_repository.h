#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QFuture>

#include "data/db/database.h"

namespace kelvara::catalog {

// Counts and import time of the open catalogue.
struct CatalogStatus
{
    qint64 parts = 0;
    qint64 colors = 0;
    qint64 sets = 0;
    std::optional<QDateTime> importedAt;

    bool operator==(const CatalogStatus &) const = default;
};

// The read-only query service over one catalogue database; nothing else reads the
// catalogue. It keeps no cache: every call queries anew on the database's worker.
class CatalogRepository
{
public:
    explicit CatalogRepository(std::shared_ptr<db::Database> database);

    const std::shared_ptr<db::Database> &database() const { return m_database; }

    QFuture<CatalogStatus> status() const;

private:
    std::shared_ptr<db::Database> m_database;
};

} // namespace kelvara::catalog

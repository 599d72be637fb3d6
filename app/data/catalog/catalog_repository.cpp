#include "data/catalog/catalog_repository.h"

namespace kelvara::catalog {

namespace {

std::optional<QDateTime> parseImportTime(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

} // namespace

CatalogRepository::CatalogRepository(std::shared_ptr<db::Database> database)
    : m_database(std::move(database))
{
}

QFuture<CatalogStatus> CatalogRepository::status() const
{
    return m_database->run([](db::Connection &c) {
        CatalogStatus status;
        status.parts = c.scalarInteger(QStringLiteral("SELECT COUNT(*) FROM parts")).value_or(0);
        status.colors = c.scalarInteger(QStringLiteral("SELECT COUNT(*) FROM colors")).value_or(0);
        status.sets = c.scalarInteger(QStringLiteral("SELECT COUNT(*) FROM sets")).value_or(0);
        status.importedAt = parseImportTime(c.scalarText(
            QStringLiteral("SELECT value FROM catalog_info WHERE key = ?1"), QStringLiteral("imported_at")));
        return status;
    });
}

} // namespace kelvara::catalog

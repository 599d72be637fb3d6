#pragma once

#include <memory>

#include <QString>
#include <QTemporaryDir>

#include "data/catalog/catalog_database.h"
#include "data/catalog/part_ranking.h"
#include "data/catalog/part_search.h"
#include "data/db/database.h"
#include "support/test_support.h"

namespace kelvara::test {

// A small catalogue in a temporary folder; tests fill it with SQL.
class CatalogFixture
{
public:
    CatalogFixture()
        : m_database(catalog::openCatalogDatabase(m_dir.filePath(QStringLiteral("catalog.db"))))
    {
    }

    const std::shared_ptr<db::Database> &database() const { return m_database; }

    // Runs `body`, then writes the search's own tables from the parts and part colours it wrote,
    // as an import does.
    template<class Body>
    void fill(Body &&body)
    {
        await(m_database->write([body = std::forward<Body>(body)](db::Connection &c) {
            body(c);
            catalog::writeSearchTables(c);
        }));
    }

    // A part with its full-text row written the way the importer writes it.
    static void addPart(db::Connection &c, const QString &partNum, const QString &name, int categoryId,
                        const QString &material = QStringLiteral("Plastic"))
    {
        c.execute(QStringLiteral("INSERT INTO parts (part_num, name, category_id, material) VALUES (?1, ?2, ?3, ?4)"),
                  partNum, name, categoryId, material);
        c.execute(QStringLiteral("INSERT INTO parts_fts (part_num, terms) VALUES (?1, ?2)"), partNum,
                  partNum + QLatin1Char(' ') + name.toLower() + QLatin1Char(' ') + catalog::normalizeSearchText(name));
    }

    static void addCategory(db::Connection &c, int id, const QString &name)
    {
        c.execute(QStringLiteral("INSERT INTO part_categories (id, name) VALUES (?1, ?2)"), id, name);
    }

    static void addElement(db::Connection &c, const QString &elementId, const QString &partNum, int colorId)
    {
        c.execute(QStringLiteral("INSERT INTO elements (element_id, part_num, color_id) VALUES (?1, ?2, ?3)"),
                  elementId, partNum, colorId);
    }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<db::Database> m_database;
};

} // namespace kelvara::test

#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "data/catalog/catalog_database.h"
#include "data/catalog/part_families.h"
#include "data/catalog/part_search.h"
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

// A set with the name of its theme (none when the theme is unknown).
struct SetInfo
{
    CatalogSet set;
    std::optional<QString> themeName;

    bool operator==(const SetInfo &) const = default;
};

// One line of a set's inventory: pieces of one part and colour in one copy of the set.
struct SetPart
{
    QString partNum;
    int colorId = 0;
    qint64 quantity = 0;
    bool isSpare = false;
    std::optional<CatalogPart> part; // none when the catalogue does not know the part
    std::optional<QString> elementId;

    QString imageUrl() const { return partImageUrl(partNum, colorId, elementId); }
    bool operator==(const SetPart &) const = default;
};

// A part number and colour id.
using PartColorKey = std::pair<QString, int>;

// The read-only query service over one catalogue database; nothing else reads the
// catalogue. It keeps no cache: every call queries anew on the database's worker.
class CatalogRepository
{
public:
    // Look-ups of many part numbers go in statements of at most this many.
    static constexpr int chunkSize = 500;
    // Most rows a part search or a set search gives.
    static constexpr int searchLimit = 40;

    explicit CatalogRepository(std::shared_ptr<db::Database> database);

    const std::shared_ptr<db::Database> &database() const { return m_database; }

    QFuture<CatalogStatus> status() const;
    // Colours with an id of 0 or more, most used first, then by name.
    QFuture<QList<CatalogColor>> colors() const;
    QFuture<QMap<int, QString>> categoryNames() const;
    // Only the part numbers the catalogue knows appear in the result.
    QFuture<QHash<QString, CatalogPart>> partsByNums(const QStringList &partNums) const;
    // The smallest element id (text order) of each asked pair that has an element.
    QFuture<QHash<PartColorKey, QString>> elementIds(const QList<PartColorKey> &pairs) const;
    // Colours with an element or an inventory line of the part, each once.
    QFuture<QList<int>> colorIdsForPart(const QString &partNum) const;
    QFuture<std::optional<SetInfo>> setInfo(const QString &setNum) const;
    QFuture<QList<SetPart>> setParts(const QString &setNum, bool withMinifigs) const;
    // Sets whose number begins with the text or whose name holds every word of it.
    QFuture<QList<SetInfo>> searchSets(const QString &text) const;

    // Parts by element number, part number or name words, narrowed to the categories
    // (empty = all): the element, then the hits in classes (rankedPartNumbers: the part numbered
    // like the text, the parts named like it, those whose names begin with its words, those whose
    // names hold the words together, those holding them apart, the rest), each class the plain
    // parts before the printed ones, and the parts in the most inventory lines first. With categories and no usable text, the most used parts of them.
    QFuture<QList<PartSearchResult>> search(const QString &text, const QList<int> &categoryIds = {}) const;

    // The families of the categories that hold at least one part.
    QFuture<QList<PartFamily>> partFamilies() const;

    // The text with backslash, "%" and "_" escaped for LIKE ... ESCAPE '\'.
    static QString escapeLike(const QString &text);

private:
    std::shared_ptr<db::Database> m_database;
};

} // namespace kelvara::catalog

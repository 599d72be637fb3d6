/*
 * Answers catalogue questions by handing each query, as a lambda, to the database's run, which
 * returns a QFuture. Every lambda captures its inputs by value, so they outlive the caller's
 * arguments. Long lists of part numbers go through distinct and queryInChunks, which split them
 * into statements of at most chunkSize bound values. Part search has three paths: an exact
 * element-number look-up, a full-text ranking from rankedPartNumbers that is read back in order
 * through json_each, and a category-only listing. Set queries share setInfoSelect and readSetInfo,
 * whose column positions depend on the sets table's own columns.
 */
#include "data/catalog/catalog_repository.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include "data/catalog/part_ranking.h"

namespace kelvara::catalog {

namespace {

// Gives no time when catalog_info has no import row, or when its text is not in the UTC
// ISO-with-milliseconds form that writeImportTime stores.
std::optional<QDateTime> parseImportTime(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// "?,?,...,?" for an IN list of n values.
QString placeholders(qsizetype n)
{
    QString text;
    // n values need 2n-1 characters. For example, n = 3 gives "?,?,?", which is 5 characters, so
    // 2n always suffices.
    text.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0)
            text.append(QLatin1Char(','));
        text.append(QLatin1Char('?'));
    }
    return text;
}

// Keeps the first occurrence and its order, so ["a","b","a"] becomes ["a","b"]. This keeps the
// same number from taking a second placeholder in a chunk.
QStringList distinct(const QStringList &values)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &value : values) {
        if (!seen.contains(value)) {
            seen.insert(value);
            result.append(value);
        }
    }
    return result;
}

// Runs `head` + "(?,...)" + `tail` once per chunk of part numbers, one after the other.
template<class RowFn>
void queryInChunks(db::Connection &c, const QString &head, const QString &tail, const QStringList &partNums,
                   RowFn &&rowFn)
{
    // With 1200 numbers this runs three statements, of 500, 500 and 200 placeholders, each
    // prepared for its own count. An empty list runs no statement and never calls rowFn.
    for (qsizetype start = 0; start < partNums.size(); start += CatalogRepository::chunkSize) {
        const QStringList chunk = partNums.mid(start, CatalogRepository::chunkSize);
        db::Statement st = c.prepare(head + placeholders(chunk.size()) + tail);
        for (qsizetype i = 0; i < chunk.size(); ++i)
            st.bind(int(i + 1), chunk.at(i));
        while (st.next())
            rowFn(st);
    }
}

// The columns after a set's own: its theme name.
SetInfo readSetInfo(const db::Statement &row)
{
    // s.* yields the six set columns (set_num, name, year, theme_id, num_parts, img_url) at 0 to
    // 5, which puts theme_name at 6. Adding a column to sets moves this index.
    return {CatalogSet::read(row), row.optionalText(6)};
}

// The trailing space lets a WHERE clause be appended directly. The LEFT JOIN keeps a set whose
// theme_id matches no theme, and gives it a null theme_name.
const QString setInfoSelect = QStringLiteral(
    "SELECT s.*, t.name AS theme_name FROM sets s LEFT JOIN themes t ON t.id = s.theme_id ");

// "AND p.category_id IN (1,2) " from integers only; empty for no filter.
QString categoryClause(const QList<int> &categoryIds)
{
    // Ids are formatted with QString::number, so only digits and minus signs reach the SQL text.
    // The leading AND and trailing space fit both "WHERE ... " and "WHERE 1 ", followed by an
    // ORDER BY.
    if (categoryIds.isEmpty())
        return {};
    QStringList ids;
    ids.reserve(categoryIds.size());
    for (int id : categoryIds)
        ids.append(QString::number(id));
    return QLatin1String("AND p.category_id IN (") + ids.join(QLatin1Char(',')) + QLatin1String(") ");
}

// Whether a folded text holds no word for sure: it is ASCII (which needs no tokenizer to read)
// and has no letter or digit.
bool holdsNoWord(const QString &typed)
{
    // Expects folded text: only 'a' to 'z' count as letters here. "--" or "  " gives true. Any
    // character at 0x80 or above gives false, because only the tokenizer can judge it.
    return std::none_of(typed.begin(), typed.end(), [](QChar c) {
        return c.unicode() >= 0x80 || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c.isDigit();
    });
}

// A row of "p.*, category_name, element_id[, color_id]".
PartSearchResult searchResult(const db::Statement &row, bool withColor)
{
    // parts has four columns (part_num, name, category_id, material) at 0 to 3, so category_name
    // is at 4, element_id at 5 and, for element look-ups, color_id at 6.
    PartSearchResult result;
    result.part = CatalogPart::read(row);
    result.categoryName = row.optionalText(4);
    result.elementId = row.optionalText(5);
    if (withColor) {
        // The colour is set only when the row carries a non-null color_id.
        if (auto color = row.optionalInteger(6))
            result.colorId = int(*color);
    }
    return result;
}

// The subquery picks the smallest element id over all colours of the part, and is null when the
// part has none.
const QString partSearchSelect = QStringLiteral(
    "SELECT p.*, c.name AS category_name, "
    "(SELECT MIN(e.element_id) FROM elements e WHERE e.part_num = p.part_num) AS element_id");

// The parts numbered ?1 (a JSON array of part numbers) in the order of the array.
const QString partsInOrder = partSearchSelect
    + QLatin1String(" FROM json_each(?1) j JOIN parts p ON p.part_num = j.value "
                    "LEFT JOIN part_categories c ON c.id = p.category_id ORDER BY j.key");

} // namespace

CatalogRepository::CatalogRepository(std::shared_ptr<db::Database> database)
    : m_database(std::move(database))
{
}

// Puts a backslash before each backslash, "%" and "_". For example, "50%_a" becomes "50\%\_a".
// This matches ESCAPE '\' in searchSets.
QString CatalogRepository::escapeLike(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    return escaped;
}

QFuture<CatalogStatus> CatalogRepository::status() const
{
    // The three counts and the import time are read in one worker call. A count that yields no
    // value becomes 0.
    return m_database->run([](db::Connection &c) {
        CatalogStatus status;
        status.parts = c.scalarInteger(QStringLiteral("SELECT COUNT(*) FROM parts")).value_or(0);
        status.colors = c.scalarInteger(QStringLiteral("SELECT COUNT(*) FROM colors")).value_or(0);
        status.sets = c.scalarInteger(QStringLiteral("SELECT COUNT(*) FROM sets")).value_or(0);
        status.importedAt = parseImportTime(
            c.scalarText(QStringLiteral("SELECT value FROM catalog_info WHERE key = ?1"), importedAtKey));
        return status;
    });
}

QFuture<QList<CatalogColor>> CatalogRepository::colors() const
{
    return m_database->run([](db::Connection &c) {
        QList<CatalogColor> colors;
        // Colours with a negative id are left out by the WHERE clause.
        c.query(QStringLiteral("SELECT * FROM colors WHERE id >= 0 ORDER BY num_parts DESC, name"),
                [&](db::Statement &row) { colors.append(CatalogColor::read(row)); });
        return colors;
    });
}

QFuture<QMap<int, QString>> CatalogRepository::categoryNames() const
{
    return m_database->run([](db::Connection &c) {
        QMap<int, QString> names;
        // A repeated category id keeps the name of the last row read, because insert overwrites.
        c.query(QStringLiteral("SELECT * FROM part_categories"), [&](db::Statement &row) {
            const CatalogCategory category = CatalogCategory::read(row);
            names.insert(category.id, category.name);
        });
        return names;
    });
}

QFuture<QHash<QString, CatalogPart>> CatalogRepository::partsByNums(const QStringList &partNums) const
{
    // Even the de-duplication runs on the worker: callers pass the numbers of thousands of lots.
    return m_database->run([partNums](db::Connection &c) {
        QHash<QString, CatalogPart> parts;
        queryInChunks(c, QStringLiteral("SELECT * FROM parts WHERE part_num IN ("), QStringLiteral(")"),
                      distinct(partNums),
                      [&](db::Statement &row) {
                          CatalogPart part = CatalogPart::read(row);
                          parts.insert(part.partNum, part);
                      });
        return parts;
    });
}

QFuture<QHash<PartColorKey, QString>> CatalogRepository::elementIds(const QList<PartColorKey> &pairs) const
{
    return m_database->run([pairs](db::Connection &c) {
        // The query fetches every colour of each asked part number. asked then keeps only the
        // requested pairs. Asking for ("3001", 4) reads all colours of 3001, but returns at most
        // the key ("3001", 4). A pair with no element is absent from the result.
        const QSet<PartColorKey> asked(pairs.begin(), pairs.end());
        QStringList nums;
        for (const PartColorKey &pair : pairs)
            nums.append(pair.first);
        QHash<PartColorKey, QString> ids;
        queryInChunks(c, QStringLiteral("SELECT part_num, color_id, MIN(element_id) AS element_id FROM elements "
                                        "WHERE part_num IN ("),
                      QStringLiteral(") GROUP BY part_num, color_id"), distinct(nums), [&](db::Statement &row) {
                          PartColorKey key(row.text(0), int(row.integer(1)));
                          if (asked.contains(key))
                              ids.insert(key, row.text(2));
                      });
        return ids;
    });
}

QFuture<QList<int>> CatalogRepository::colorIdsForPart(const QString &partNum) const
{
    return m_database->run([partNum](db::Connection &c) {
        QList<int> ids;
        // UNION merges both sources and drops repeated colours. There is no ORDER BY, so the order
        // of the list is not fixed.
        c.query(QStringLiteral("SELECT color_id FROM elements WHERE part_num = ?1 "
                               "UNION SELECT color_id FROM part_colors WHERE part_num = ?1"),
                [&](db::Statement &row) { ids.append(int(row.integer(0))); }, partNum);
        return ids;
    });
}

QFuture<std::optional<SetInfo>> CatalogRepository::setInfo(const QString &setNum) const
{
    return m_database->run([setNum](db::Connection &c) -> std::optional<SetInfo> {
        // Only the first row is read. No row gives an empty optional rather than an error.
        db::Statement st = c.prepare(setInfoSelect + QLatin1String("WHERE s.set_num = ?1"));
        st.bindAll(setNum);
        if (!st.next())
            return std::nullopt;
        return readSetInfo(st);
    });
}

QFuture<QList<SetPart>> CatalogRepository::setParts(const QString &setNum, bool withMinifigs) const
{
    // The SQL is built on the calling thread. Subquery x gathers the set's own inventory lines,
    // and with minifigs also each minifig inventory's lines, multiplied by how many of that
    // minifig the set has. Lines are then summed per part, colour and spare flag. For example, 3
    // of part X in colour 5, plus 2 minifigs each holding 1 of X in colour 5, gives a quantity of
    // 3 + 1×2 = 5.
    QString sql = QStringLiteral(
        "SELECT x.part_num, x.color_id, x.is_spare, saturating_sum(x.qty) AS quantity, p.name, p.category_id, "
        "p.material, "
        "(SELECT MIN(e.element_id) FROM elements e WHERE e.part_num = x.part_num AND e.color_id = x.color_id) "
        "AS element_id FROM (SELECT ip.part_num, ip.color_id, ip.is_spare, ip.quantity AS qty "
        "FROM inventories i JOIN inventory_parts ip ON ip.inventory_id = i.id WHERE i.set_num = ?1 ");
    if (withMinifigs) {
        sql += QStringLiteral(
            "UNION ALL SELECT ip.part_num, ip.color_id, ip.is_spare, ip.quantity * im.quantity AS qty "
            "FROM inventories i JOIN inventory_minifigs im ON im.inventory_id = i.id "
            "JOIN inventories fi ON fi.set_num = im.fig_num JOIN inventory_parts ip ON ip.inventory_id = fi.id "
            "WHERE i.set_num = ?1 ");
    }
    // The LEFT JOIN keeps lines whose part is missing from parts. Their name and category come
    // back null and sort by the database's null order.
    sql += QStringLiteral(") x LEFT JOIN parts p ON p.part_num = x.part_num GROUP BY x.part_num, x.color_id, "
                          "x.is_spare ORDER BY p.category_id, p.name, x.color_id");
    return m_database->run([sql, setNum](db::Connection &c) {
        QList<SetPart> lines;
        c.query(sql, [&](db::Statement &row) {
            SetPart line;
            line.partNum = row.text(0);
            line.colorId = int(row.integer(1));
            line.isSpare = row.integer(2) != 0;
            line.quantity = row.integer(3);
            // A null name marks a part the catalogue lacks, so part stays empty.
            if (!row.isNull(4))
                line.part = CatalogPart{line.partNum, row.text(4), int(row.integer(5)), row.text(6)};
            line.elementId = row.optionalText(7);
            lines.append(line);
        }, setNum);
        return lines;
    });
}

QFuture<QList<SetInfo>> CatalogRepository::searchSets(const QString &text) const
{
    // Blank text, or text with no words, returns an empty ready future without a trip to the
    // worker.
    const QString needle = text.trimmed().toLower();
    const QStringList words = splitWords(needle);
    if (words.isEmpty())
        return QtFuture::makeReadyFuture(QList<SetInfo>());

    QStringList conditions;
    for (qsizetype k = 0; k < words.size(); ++k)
        conditions.append(QStringLiteral("lower(s.name) LIKE ?%1 ESCAPE '\\'").arg(k + 4));
    const QString sql = setInfoSelect + QLatin1String("WHERE s.set_num LIKE ?1 ESCAPE '\\' OR (")
        + conditions.join(QLatin1String(" AND "))
        + QLatin1String(") ORDER BY (lower(s.set_num) = ?2 OR lower(s.set_num) = ?2 || '-1') DESC, s.year DESC, "
                        "s.set_num LIMIT ?3");

    return m_database->run([sql, needle, words](db::Connection &c) {
        db::Statement st = c.prepare(sql);
        // bindAll fills ?1 to ?3 in order. ?1 escapes the needle, so "%" or "_" typed by the user
        // match literally.
        st.bindAll(escapeLike(needle) + QLatin1Char('%'), needle, searchLimit);
        for (qsizetype k = 0; k < words.size(); ++k)
            st.bind(int(k + 4), QLatin1Char('%') + escapeLike(words.at(k)) + QLatin1Char('%'));
        QList<SetInfo> sets;
        while (st.next())
            sets.append(readSetInfo(st));
        return sets;
    });
}

QFuture<QList<PartSearchResult>> CatalogRepository::search(const QString &text, const QList<int> &categoryIds) const
{
    // Six to eight ASCII digits alone are taken as an element number, for example "300121".
    static const QRegularExpression elementNumber(QStringLiteral("^\\d{6,8}$"));
    // Full-width digits and letters, as an East Asian input method types them, are searched plain.
    const QString typed = typedSearchText(text);
    const QString categories = categoryClause(categoryIds);
    const bool byElement = elementNumber.match(typed).hasMatch();
    // Without an element number, categories or any word, no query could find anything, so an empty
    // ready future is returned.
    if (!byElement && categoryIds.isEmpty() && holdsNoWord(typed))
        return QtFuture::makeReadyFuture(QList<PartSearchResult>());

    // [=] copies typed, categories, byElement and categoryIds into the worker's lambda.
    return m_database->run([=](db::Connection &c) {
        QList<PartSearchResult> hits;
        if (byElement) {
            // The element hit is appended first, so it leads the list ahead of any text hits added
            // below.
            c.query(QStringLiteral("SELECT p.*, c.name AS category_name, e.element_id, e.color_id FROM elements e "
                                   "JOIN parts p ON p.part_num = e.part_num "
                                   "LEFT JOIN part_categories c ON c.id = p.category_id WHERE e.element_id = ?1 ")
                        + categories,
                    [&](db::Statement &row) { hits.append(searchResult(row, true)); }, typed);
        }
        const auto addHit = [&](db::Statement &row) { hits.append(searchResult(row, false)); };
        // Read here: words of letters outside ASCII are read by the index's tokenizer, which a
        // worker has of its own.
        if (const std::optional<QString> ftsQuery = buildFtsQuery(typed)) {
            // At most searchLimit numbers come back. They are sent as a compact JSON array bound
            // to ?1 of partsInOrder, which keeps their order.
            const QStringList partNums = rankedPartNumbers(c, typed, *ftsQuery, categories, searchLimit);
            c.query(partsInOrder, addHit,
                    QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(partNums)).toJson(QJsonDocument::Compact)));
        } else if (!categoryIds.isEmpty()) {
            // "WHERE 1 " lets the category clause's leading AND follow. Parts are ordered by total
            // inventories over all colours, then shorter part numbers, then name. A part with no
            // part_colors rows has a null sum and sorts after those with one, because SQLite
            // orders nulls lowest.
            c.query(partSearchSelect
                        + QLatin1String(" FROM parts p LEFT JOIN part_categories c ON c.id = p.category_id WHERE 1 ")
                        + categories
                        + QLatin1String("ORDER BY (SELECT SUM(pc.num_inventories) FROM part_colors pc "
                                        "WHERE pc.part_num = p.part_num) DESC, length(p.part_num), p.name LIMIT ?1"),
                    addHit, searchLimit);
        }
        return hits;
    });
}

QFuture<QList<PartFamily>> CatalogRepository::partFamilies() const
{
    return m_database->run([](db::Connection &c) {
        QList<CatalogCategory> categories;
        c.query(QStringLiteral("SELECT * FROM part_categories c "
                               "WHERE EXISTS (SELECT 1 FROM parts p WHERE p.category_id = c.id)"),
                [&](db::Statement &row) { categories.append(CatalogCategory::read(row)); });
        // Only categories holding at least one part are grouped, so empty categories yield no
        // family.
        return groupPartFamilies(categories);
    });
}

} // namespace kelvara::catalog

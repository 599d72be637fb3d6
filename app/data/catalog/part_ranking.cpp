#include "data/catalog/part_ranking.h"

#include <algorithm>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "data/catalog/part_search.h"
#include "data/catalog/part_sizes.h"

namespace kelvara::catalog {

namespace {

// From this many hits on, the counts of all parts are read in one go rather than looked up per
// hit: a look-up costs about a quarter of a microsecond, the whole table a few milliseconds.
constexpr std::size_t countsReadWhole = 12000;

// The classes of up to this many rows that hold every one of two or more typed words are read
// from their terms at once, rather than narrowed down in the index first.
constexpr std::size_t maxClassesRead = 1024;

// Full-text row ids, for telling thousands of matches apart by membership.
class RowIds
{
public:
    RowIds() = default;

    RowIds(db::Connection &c, const QString &ftsQuery)
    {
        c.query(QStringLiteral("SELECT rowid FROM parts_fts WHERE parts_fts MATCH ?1"),
                [&](db::Statement &row) { m_ids.push_back(row.integer(0)); }, ftsQuery);
        // The index gives them in order; the search does not rely on it.
        if (!std::is_sorted(m_ids.begin(), m_ids.end()))
            std::sort(m_ids.begin(), m_ids.end());
    }

    bool isEmpty() const { return m_ids.empty(); }
    const std::vector<qint64> &ids() const { return m_ids; }
    std::size_t size() const { return m_ids.size(); }
    void insert(qint64 id)
    {
        if (m_ids.empty() || m_ids.back() < id)
            m_ids.push_back(id);
        else
            m_ids.insert(std::lower_bound(m_ids.begin(), m_ids.end(), id), id);
    }

    // Asked in rising order, as the hits come from the index, each answer goes on from the last.
    bool contains(qint64 id) const
    {
        if (m_at > 0 && m_ids[m_at - 1] >= id)
            m_at = std::size_t(std::lower_bound(m_ids.begin(), m_ids.end(), id) - m_ids.begin());
        while (m_at < m_ids.size() && m_ids[m_at] < id)
            ++m_at;
        return m_at < m_ids.size() && m_ids[m_at] == id;
    }

private:
    std::vector<qint64> m_ids;
    mutable std::size_t m_at = 0;
};

// Whether some part number lower-cases (ASCII letters only, like SQLite's lower()) to
// `lowered`. Such numbers are the variants of the text with any of its letters capitalised;
// the walk seeks along the part-number index from one possible variant to the next, in
// the byte order in which SQLite compares texts, so it reads a few index entries.
bool hasPartNumbered(db::Connection &c, const QString &lowered)
{
    const QByteArray text = lowered.toUtf8();
    QByteArray upper = text;
    for (char &b : upper) {
        if (b >= 'a' && b <= 'z')
            b = char(b - 'a' + 'A');
    }
    const auto at = [](const QByteArray &bytes, qsizetype i) { return uchar(bytes.at(i)); };
    // The smallest variant after every one that begins with key[0..end).
    const auto after = [&](const QByteArray &key, qsizetype end) -> std::optional<QByteArray> {
        for (qsizetype j = end - 1; j >= 0; --j) {
            if (at(key, j) == at(upper, j) && at(upper, j) != at(text, j))
                return key.left(j) + text.at(j) + upper.mid(j + 1);
        }
        return std::nullopt;
    };

    std::optional<QByteArray> from = upper;
    while (from) {
        const std::optional<QString> found = c.scalarText(
            QStringLiteral("SELECT part_num FROM parts WHERE part_num >= ?1 ORDER BY part_num LIMIT 1"),
            QString::fromUtf8(*from));
        if (!found)
            return false;
        const QByteArray key = found->toUtf8();
        qsizetype i = 0;
        while (i < key.size() && i < text.size() && (at(key, i) == at(upper, i) || at(key, i) == at(text, i)))
            ++i;
        if (i == text.size()) {
            if (key.size() == text.size())
                return true;
            from = after(key, i); // a variant followed by more
        } else if (i == key.size()) {
            from = key + upper.mid(i); // the beginning of a variant
        } else if (at(key, i) < at(upper, i)) {
            from = key.left(i) + upper.mid(i);
        } else if (at(key, i) < at(text, i)) {
            from = key.left(i) + text.at(i) + upper.mid(i + 1);
        } else {
            from = after(key, i);
        }
    }
    return false;
}

// The rows of the parts numbered like the text: the index starts every row with the tokens of
// its part number, so those rows begin with the tokens of the text.
RowIds numberedRows(db::Connection &c, const QString &lowered)
{
    static const QRegularExpression separators(QStringLiteral("[^a-z0-9]+"));
    const QStringList tokens = lowered.split(separators, Qt::SkipEmptyParts);
    RowIds rows;
    // Most texts number no part; the look-up in the part numbers' index is cheaper than the
    // full-text query, which reads where a common word stands in thousands of rows.
    if (tokens.isEmpty() || tokens.size() > maxSearchWords || !hasPartNumbered(c, lowered))
        return rows;
    c.query(QStringLiteral("SELECT rowid, part_num FROM parts_fts WHERE parts_fts MATCH ?1"),
            [&](db::Statement &row) {
                if (row.text(1).toLower() == lowered)
                    rows.insert(row.integer(0));
            },
            QLatin1String("^\"") + tokens.join(QLatin1Char(' ')) + QLatin1Char('"'));
    return rows;
}

// A name written as typed: the same letters, accents included, in any case and spacing.
QString spelling(const QString &text)
{
    return normalizeSearchText(text).simplified();
}

// The rows of the parts named like the text (the same words), and among them those whose names
// are written as typed (`typed`: the text's spelling).
std::pair<RowIds, RowIds> exactNameRows(db::Connection &c, const QStringList &words, const QString &typed,
                                        const QString &categories)
{
    RowIds rows;
    RowIds spelled;
    if (const std::optional<QString> exact = buildExactNameQuery(words)) {
        c.query(QStringLiteral("SELECT f.rowid, p.name FROM parts_fts f JOIN parts p ON p.part_num = f.part_num "
                               "WHERE parts_fts MATCH ?1 ")
                    + categories,
                [&](db::Statement &row) {
                    const QString name = row.text(1);
                    if (nameWords(name) != words)
                        return;
                    rows.insert(row.integer(0));
                    if (spelling(name) == typed)
                        spelled.insert(row.integer(0));
                },
                *exact);
    }
    return {rows, spelled};
}

// The rows whose names begin with the typed words in any order (HitClass::head), and those of
// them whose heads a description follows. Looked up by the names' first words (part_heads) when
// the words are few enough; else the rows that hold the words next to each other in any order,
// which every such name does, each taken for a described head until its name is read. None for
// one word. `phrases` are the distinct words as FTS5 phrases; in a NEAR group the tokens between
// the first and the last phrase are those of the phrases between them, at most all tokens but two.
struct HeadRows
{
    RowIds all;
    RowIds described;
};

HeadRows headRows(db::Connection &c, const QStringList &words, const QStringList &phrases)
{
    HeadRows rows;
    if (words.size() < 2)
        return rows;
    if (words.size() <= maxHeadWords) {
        c.query(QStringLiteral("SELECT fts_rowid, described FROM part_heads WHERE head = ?1"),
                [&](db::Statement &row) {
                    rows.all.insert(row.integer(0));
                    if (row.integer(1) != 0)
                        rows.described.insert(row.integer(0));
                },
                headKey(words));
        return rows;
    }
    qsizetype tokens = 0;
    for (const QString &phrase : phrases) // a number with a decimal point is two tokens
        tokens += 1 + phrase.count(QLatin1Char('.'));
    rows.all = RowIds(c, QLatin1String("NEAR(") + phrases.join(QLatin1Char(' ')) + QLatin1String(", ")
                             + QString::number(std::max<qsizetype>(0, tokens - 2)) + QLatin1Char(')'));
    rows.described = rows.all;
    return rows;
}

// The count of a row's part negated, from `column` of a statement: a part in no inventory line
// comes after a count of 0.
qint64 lessUsed(const db::Statement &row, int column)
{
    return row.isNull(column) ? 1 : -row.integer(column);
}

// One full-text hit. Its class and its place in it are at first the best its row allows, as the
// index tells them; it is settled once its part has been read: the class and its place from the
// name, the part number into the ranking's list.
struct Hit
{
    qint64 rowid;
    qint64 lessUsed; // the count negated; a part in no inventory line comes after a count of 0
    double rank;
    HitClass hitClass;
    int part; // in Ranking::partNums; -1 until settled
    bool decorated = false;
    bool later = false;

    bool settled() const { return part >= 0; }
    auto key() const { return std::tuple(hitClass, decorated, later, lessUsed, rank); }
};

// The hits in the search's order, taken best first from a heap.
struct Ranking
{
    std::vector<Hit> heap;
    QStringList partNums;

    // Whether `a` comes after `b`. A hit not yet settled comes before every settled hit of its
    // key, so that it is read before any of them is taken.
    bool after(const Hit &a, const Hit &b) const
    {
        if (a.key() != b.key())
            return a.key() > b.key();
        if (a.settled() != b.settled())
            return a.settled();
        if (!a.settled())
            return a.rowid > b.rowid;
        const QString &x = partNums.at(a.part);
        const QString &y = partNums.at(b.part);
        return std::tuple(x.size(), x) > std::tuple(y.size(), y);
    }

    auto order() const
    {
        return [this](const Hit &a, const Hit &b) { return after(a, b); };
    }

    Hit pop()
    {
        std::pop_heap(heap.begin(), heap.end(), order());
        const Hit hit = heap.back();
        heap.pop_back();
        return hit;
    }

    void push(const Hit &hit)
    {
        heap.push_back(hit);
        std::push_heap(heap.begin(), heap.end(), order());
    }
};

// A JSON array of texts, for json_each.
QString textArray(const QStringList &texts)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

// A JSON array of row ids, for json_each.
template<class Rows, class RowOf>
QString rowIdArray(const Rows &rows, RowOf rowOf)
{
    QStringList ids;
    ids.reserve(qsizetype(rows.size()));
    for (const auto &row : rows)
        ids.append(QString::number(rowOf(row)));
    return QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString rowIdArray(const std::vector<Hit> &hits)
{
    return rowIdArray(hits, [](const Hit &hit) { return hit.rowid; });
}

QString rowIdArray(const std::vector<qint64> &rows)
{
    return rowIdArray(rows, [](qint64 row) { return row; });
}

// The typed words as the class of a name reads them: the words and how they are written.
struct Typed
{
    QStringList words;
    QString spelling;
};

// The class of the name of a full-text row for the typed words, from its terms: the part number,
// the lower-cased name and the normalised name, one blank apart, which read as words are the
// name's words twice, and written out the name's spelling twice. From the part's own row when the
// terms are not so, as in a row written otherwise.
NameClass rowClass(db::Connection &c, const Typed &typed, const QString &partNum, const QString &terms)
{
    const auto named = [&](std::span<const QStringView> words) {
        return std::equal(words.begin(), words.end(), typed.words.begin(), typed.words.end(),
                          [](QStringView a, const QString &b) { return a == b; });
    };
    QString buffer;
    NameWordViews words;
    if (terms.startsWith(partNum) && terms.size() > partNum.size() && terms.at(partNum.size()) == QLatin1Char(' ')) {
        const QString name = terms.mid(partNum.size() + 1);
        nameWordViews(name, buffer, words);
        const qsizetype half = words.size() / 2;
        if (words.size() % 2 == 0 && std::equal(words.begin(), words.begin() + half, words.begin() + half)) {
            const std::span<const QStringView> first(words.data(), std::size_t(half));
            if (named(first))
                return {HitClass::name, spelling(name) != typed.spelling + QLatin1Char(' ') + typed.spelling};
            return classOfWords(typed.words, first);
        }
    }
    const QString name = c.scalarText(QStringLiteral("SELECT name FROM parts WHERE part_num = ?1"), partNum).value_or(QString());
    nameWordViews(name, buffer, words);
    const std::span<const QStringView> all(words.data(), std::size_t(words.size()));
    if (named(all))
        return {HitClass::name, spelling(name) != typed.spelling};
    return classOfWords(typed.words, all);
}

// Settles the classes of `batch` and puts the hits back. The terms of their full-text rows give
// the names' words, one look-up each where the part's own row would take two more; whether the
// part exists is asked of the hits taken (dropGhosts).
void settle(db::Connection &c, Ranking &ranking, const std::vector<Hit> &batch, const Typed &typed)
{
    c.query(QStringLiteral("SELECT j.key, f.part_num, f.terms FROM json_each(?1) j JOIN parts_fts f ON f.rowid = j.value"),
            [&](db::Statement &row) {
                Hit hit = batch.at(std::size_t(row.integer(0)));
                const QString partNum = row.text(1);
                if (hit.hitClass >= HitClass::head && hit.hitClass <= HitClass::apart) {
                    const NameClass read = rowClass(c, typed, partNum, row.text(2));
                    if (read.hitClass >= hit.hitClass)
                        std::tie(hit.hitClass, hit.later) = std::tuple(read.hitClass, read.later);
                }
                hit.part = int(ranking.partNums.size());
                ranking.partNums.append(partNum);
                ranking.push(hit);
            },
            rowIdArray(batch));
}

// Drops the hits of `taken` from `from` on whose parts the catalogue lacks: a full-text row
// without its part is no hit. Their part numbers are known by then.
void dropGhosts(db::Connection &c, const Ranking &ranking, std::vector<Hit> &taken, std::size_t from)
{
    if (from == taken.size())
        return;
    const std::vector<Hit> asked(taken.begin() + std::ptrdiff_t(from), taken.end());
    QStringList partNums;
    for (const Hit &hit : asked)
        partNums.append(ranking.partNums.at(hit.part));
    std::vector<bool> found(asked.size(), false);
    c.query(QStringLiteral("SELECT j.key FROM json_each(?1) j WHERE EXISTS (SELECT 1 FROM parts p WHERE p.part_num = j.value)"),
            [&](db::Statement &row) { found[std::size_t(row.integer(0))] = true; }, textArray(partNums));
    taken.resize(from);
    for (std::size_t i = 0; i < asked.size(); ++i) {
        if (found[i])
            taken.push_back(asked[i]);
    }
}

// The first `limit` hits, best first: whenever unsettled hits are on top, a batch of them is read,
// which may move some down, and put back.
std::vector<Hit> take(db::Connection &c, Ranking &ranking, const Typed &typed, int limit)
{
    std::vector<Hit> taken;
    std::size_t batchSize = std::size_t(limit) + 8;
    while (taken.size() < std::size_t(limit) && !ranking.heap.empty()) {
        const std::size_t from = taken.size();
        while (taken.size() < std::size_t(limit) && !ranking.heap.empty()) {
            if (ranking.heap.front().settled()) {
                taken.push_back(ranking.pop());
                continue;
            }
            std::vector<Hit> batch;
            while (!ranking.heap.empty() && !ranking.heap.front().settled() && batch.size() < batchSize)
                batch.push_back(ranking.pop());
            settle(c, ranking, batch, typed);
            // Names that let down their rows' promise are read in ever larger batches.
            batchSize = std::min<std::size_t>(batchSize * 2, 4096);
        }
        dropGhosts(c, ranking, taken, from);
    }
    return taken;
}

// The rows whose ranks the order of `taken` depends on: those of a class and count that two of
// them share, or the last shares with hits left (all of these). None when no two do.
std::vector<qint64> tiedRows(const std::vector<Hit> &taken, const Ranking &ranking)
{
    const auto same = [](const Hit &a, const Hit &b) {
        return a.hitClass == b.hitClass && a.decorated == b.decorated && a.later == b.later && a.lessUsed == b.lessUsed;
    };
    std::vector<qint64> tied;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if ((i > 0 && same(taken[i - 1], taken[i])) || (i + 1 < taken.size() && same(taken[i], taken[i + 1])))
            tied.push_back(taken[i].rowid);
    }
    if (!taken.empty() && !ranking.heap.empty() && same(taken.back(), ranking.heap.front())) {
        if (tied.empty() || tied.back() != taken.back().rowid)
            tied.push_back(taken.back().rowid);
        for (const Hit &hit : ranking.heap) {
            if (same(hit, taken.back()))
                tied.push_back(hit.rowid);
        }
    }
    return tied;
}

bool byRow(const Hit &a, const Hit &b)
{
    return a.rowid < b.rowid;
}

// The hit of `rowid` among `hits` (sorted by row), or their end. Rows asked in rising order are
// found from the last one found.
std::vector<Hit>::iterator findHit(std::vector<Hit> &hits, std::vector<Hit>::iterator &last, qint64 rowid)
{
    if (last != hits.begin() && std::prev(last)->rowid >= rowid)
        last = hits.begin();
    last = std::lower_bound(last, hits.end(), rowid, [](const Hit &h, qint64 id) { return h.rowid < id; });
    return last != hits.end() && last->rowid == rowid ? last : hits.end();
}

// Sets the count of each hit (sorted by row), how many inventory lines list its part, and whether
// the part is printed, from the counts of all parts, read in the order of their rows.
void readAllCounts(db::Connection &c, std::vector<Hit> &hits)
{
    auto last = hits.begin();
    c.query(QStringLiteral("SELECT fts_rowid, num_inventories, decorated FROM part_counts ORDER BY fts_rowid"),
            [&](db::Statement &row) {
                const auto hit = findHit(hits, last, row.integer(0));
                if (hit != hits.end())
                    std::tie(hit->lessUsed, hit->decorated) = std::tuple(lessUsed(row, 1), row.integer(2) != 0);
            });
}

// Sets the rank (bm25) of the hits of `rows`, the rest of `hits` being sorted by row. One
// statement reads them all: bm25 counts the rows of every phrase once per statement, and costs
// less than the rest of the search only when read for a few hits rather than for all of them.
// The row ids are no constraint of the index (+), which would take each as a query of its own.
void readRanks(db::Connection &c, const QString &ftsQuery, const std::vector<qint64> &rows, std::vector<Hit> &hits)
{
    auto last = hits.begin();
    c.query(QStringLiteral("SELECT f.rowid, bm25(parts_fts) FROM parts_fts f WHERE parts_fts MATCH ?1 "
                           "AND +f.rowid IN (SELECT value FROM json_each(?2))"),
            [&](db::Statement &row) {
                const auto hit = findHit(hits, last, row.integer(0));
                if (hit != hits.end())
                    hit->rank = row.real(1);
            },
            ftsQuery, rowIdArray(rows));
}

} // namespace

QStringList rankedPartNumbers(db::Connection &c, const QString &text, const QString &ftsQuery,
                              const QString &categories, int limit)
{
    const QString lowered = text.toLower();
    const Typed typed{searchWords(text), spelling(text)};
    const QStringList &words = typed.words;
    const RowIds numbered = numberedRows(c, lowered);
    // One word with a digit is read as the start of a part number, not as a word of a name.
    const bool partNumberLike = words.size() == 1 && std::any_of(words.first().begin(), words.first().end(), [](QChar ch) {
                                    return ch.isDigit();
                                });

    // The rows that hold every word whole, and among them those that hold the words together or
    // begin their names with them. A row may hold a word in its part number or in a size written
    // apart ("1 x 3" holds "3"), so the index finds more rows than the classes hold: a hit's class
    // is read from its name once it comes near the top (settle). When the rows of two or more
    // words are few, their classes are read at once (row id → class and part number).
    RowIds apart;
    RowIds together;
    HeadRows heads;
    Ranking ranking;
    QHash<qint64, std::pair<NameClass, int>> read;
    if (!words.isEmpty() && words.size() <= maxSearchWords && !partNumberLike) {
        QStringList phrases;
        for (const QString &word : words) {
            const QString phrase = QLatin1Char('"') + word + QLatin1Char('"');
            if (!phrases.contains(phrase))
                phrases.append(phrase);
        }
        apart = RowIds(c, phrases.join(QLatin1String(" AND ")));
        if (words.size() > 1 && !apart.isEmpty() && apart.size() <= maxClassesRead) {
            c.query(QStringLiteral("SELECT j.value, f.part_num, f.terms FROM json_each(?1) j "
                                   "JOIN parts_fts f ON f.rowid = j.value"),
                    [&](db::Statement &row) {
                        const QString partNum = row.text(1);
                        read.insert(row.integer(0), {rowClass(c, typed, partNum, row.text(2)),
                                                     int(ranking.partNums.size())});
                        ranking.partNums.append(partNum);
                    },
                    rowIdArray(apart.ids()));
        } else if (!apart.isEmpty()) {
            together = words.size() == 1
                ? apart
                : RowIds(c, QLatin1Char('"') + words.join(QLatin1Char(' ')) + QLatin1Char('"'));
            heads = headRows(c, words, phrases);
        }
    }
    // The names like the text hold every word whole: when all such rows were read, so were they.
    const std::pair<RowIds, RowIds> names = read.isEmpty() ? exactNameRows(c, words, typed.spelling, categories)
                                                           : std::pair<RowIds, RowIds>();
    const RowIds &named = names.first;
    const RowIds &spelled = names.second;

    // When the hits that hold every word whole are many, all hits are: their counts are read apart
    // rather than looked up one by one.
    const bool manyHits = apart.size() >= countsReadWhole;
    const QString categoryJoin = categories.isEmpty() ? QString() : QStringLiteral("JOIN parts p ON p.part_num = f.part_num ");
    c.query((manyHits ? QStringLiteral("SELECT f.rowid, NULL, 0 FROM parts_fts f ")
                      : QStringLiteral("SELECT f.rowid, n.num_inventories, n.decorated FROM parts_fts f "
                                       "LEFT JOIN part_counts n ON n.fts_rowid = f.rowid "))
                + categoryJoin + QStringLiteral("WHERE parts_fts MATCH ?1 ") + categories,
            [&](db::Statement &row) {
                const qint64 rowid = row.integer(0);
                NameClass closeness{HitClass::other};
                int part = -1;
                const bool whole = apart.contains(rowid);
                if (const auto known = read.constFind(rowid); known != read.cend())
                    std::tie(closeness, part) = *known;
                if (numbered.contains(rowid))
                    closeness = {HitClass::number};
                else if (named.contains(rowid))
                    closeness = {HitClass::name, !spelled.contains(rowid)};
                else if (whole && part < 0 && heads.all.contains(rowid))
                    closeness = {HitClass::head, !heads.described.contains(rowid)};
                else if (whole && part < 0)
                    closeness = {together.contains(rowid) ? HitClass::together : HitClass::apart};
                ranking.heap.push_back({rowid, lessUsed(row, 1), 0.0, closeness.hitClass, part, row.integer(2) != 0,
                                        closeness.later});
            },
            ftsQuery);
    // The index gives the hits in the order of their rows; the search does not rely on it.
    if (!std::is_sorted(ranking.heap.begin(), ranking.heap.end(), byRow))
        std::sort(ranking.heap.begin(), ranking.heap.end(), byRow);
    if (manyHits)
        readAllCounts(c, ranking.heap);

    // The rank orders only hits of the same class, place and count, and is read for those that
    // the first hits tie with: bm25 of every hit would cost more than all the rest.
    std::make_heap(ranking.heap.begin(), ranking.heap.end(), ranking.order());
    std::vector<Hit> taken = take(c, ranking, typed, limit);
    if (const std::vector<qint64> tied = tiedRows(taken, ranking); !tied.empty()) {
        ranking.heap.insert(ranking.heap.end(), taken.begin(), taken.end());
        std::sort(ranking.heap.begin(), ranking.heap.end(), byRow);
        readRanks(c, ftsQuery, tied, ranking.heap);
        std::make_heap(ranking.heap.begin(), ranking.heap.end(), ranking.order());
        taken = take(c, ranking, typed, limit);
    }
    QStringList partNums;
    partNums.reserve(qsizetype(taken.size()));
    for (const Hit &hit : taken)
        partNums.append(ranking.partNums.at(hit.part));
    return partNums;
}

void writeSearchTables(db::Connection &connection)
{
    connection.exec(QStringLiteral("DELETE FROM part_counts; DELETE FROM part_heads"));
    connection.query(
        QStringLiteral("SELECT f.rowid, f.part_num, p.name, c.num_inventories FROM parts_fts f "
                       "LEFT JOIN parts p ON p.part_num = f.part_num "
                       "LEFT JOIN (SELECT part_num, SUM(num_inventories) AS num_inventories FROM part_colors "
                       "GROUP BY part_num) c ON c.part_num = f.part_num"),
        [&](db::Statement &row) {
            const std::int64_t rowid = row.integer(0);
            connection.execute(QStringLiteral("INSERT INTO part_counts (fts_rowid, num_inventories, decorated) "
                                              "VALUES (?1, ?2, ?3)"),
                               rowid, row.optionalInteger(3), decoratedPartBase(row.text(1).toLower()).has_value());
            if (row.isNull(2))
                return;
            for (const NameHead &head : nameHeads(row.text(2)))
                connection.execute(QStringLiteral("INSERT INTO part_heads (head, fts_rowid, described) VALUES (?1, ?2, ?3)"),
                                   head.key, rowid, head.described);
        });
}

} // namespace kelvara::catalog

/*
 * Builds three lookup tables from a location tree, each leading to a place id: the normalized full
 * path, the lowercased code and the lowercased name. Queries try these tables in that order. Codes
 * and names held by more than one place are dropped when the tables are built, while for a
 * repeated path the later place overwrites the earlier one. The same key() and normalizePath() are
 * applied to the tree and to the query, so a query matches only when it normalizes to the same
 * string.
 */
#include "data/exchange/location_matcher.h"

#include <QStringList>

namespace kelvara::exchange {

namespace {

bool isSeparator(QChar c)
{
    // 0x203A is the single right-pointing angle quotation mark "›".
    return c == QChar(0x203A) || c == QLatin1Char('>') || c == QLatin1Char('/');
}

// Keeps the keys that exactly one place has.
QHash<QString, QString> uniqueOnly(const QHash<QString, QStringList> &idsByKey)
{
    // For example, {"box": [a, b], "red": [c]} gives {"red": c}.
    QHash<QString, QString> unique;
    for (auto it = idsByKey.cbegin(); it != idsByKey.cend(); ++it) {
        if (it.value().size() == 1)
            unique.insert(it.key(), it.value().first());
    }
    return unique;
}

} // namespace

LocationMatcher::LocationMatcher(const archive::LocationTree &tree)
{
    QHash<QString, QStringList> codes;
    QHash<QString, QStringList> names;
    for (const archive::TreeEntry &entry : tree.flatten()) {
        const archive::Location &place = entry.location;
        // Depth-first order: of two places with one path, the later one wins.
        m_paths.insert(normalizePath(tree.pathOf(place.id)), place.id);
        if (const QString code = key(place.code); !code.isEmpty())
            codes[code].append(place.id);
        // Empty names are collected too, but they never match, because match() returns nothing for
        // a blank text first.
        names[key(place.name)].append(place.id);
    }
    m_codes = uniqueOnly(codes);
    m_names = uniqueOnly(names);
}

std::optional<QString> LocationMatcher::match(const QString &text) const
{
    const QString textKey = key(text);
    if (textKey.isEmpty())
        return std::nullopt;
    // The first table with a hit decides, so a path is preferred over a code or name that is
    // spelled the same way.
    for (const auto &[table, lookup] :
        {std::pair(&m_paths, normalizePath(text)), std::pair(&m_codes, textKey), std::pair(&m_names, textKey)}) {
        if (const auto it = table->constFind(lookup); it != table->constEnd())
            return it.value();
    }
    return std::nullopt;
}

QString LocationMatcher::key(const QString &text)
{
    return text.trimmed().toLower();
}

QString LocationMatcher::normalizePath(const QString &text)
{
    QStringList pieces;
    qsizetype start = 0;
    // The loop runs one step past the end (i == size) so that the last piece is flushed. For
    // example, " Hall › /Shelf 2 " becomes "hall/shelf 2".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isSeparator(text[i]))
            continue;
        if (QString piece = key(text.mid(start, i - start)); !piece.isEmpty())
            pieces.append(std::move(piece));
        start = i + 1;
    }
    return pieces.join(QLatin1Char('/'));
}

} // namespace kelvara::exchange

#include "data/catalog/part_search.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include "data/catalog/catalog_settings.h"

namespace kelvara::catalog {

namespace {

// One path segment: anything that could change the path is percent-encoded, so an
// ordinary part number or element id comes out as it is.
QString pathSegment(const QString &text)
{
    if (text == QLatin1String(".") || text == QLatin1String(".."))
        return QString(text).replace(QLatin1Char('.'), QLatin1String("%2E"));
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// ECMAScript \s: white space and line terminators, including the Unicode blanks.
const QString whiteSpace = QStringLiteral(
    "[\\t\\n\\v\\f\\r \\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");

} // namespace

QString normalizeSearchText(const QString &text)
{
    static const QRegularExpression size(QStringLiteral("(\\d+)") + whiteSpace + QStringLiteral("*x") + whiteSpace
                                         + QStringLiteral("*(?=\\d)"));
    QString lower = text.toLower();
    // Most texts hold no size; the expression is the costly part of reading a search text.
    if (!lower.contains(QLatin1Char('x')))
        return lower;
    return lower.replace(size, QStringLiteral("\\1x"));
}

QStringList searchWords(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[^a-z0-9]+"));
    return normalizeSearchText(text.left(maxSearchLength)).split(separators, Qt::SkipEmptyParts);
}

std::optional<QString> buildFtsQuery(const QString &text)
{
    const QStringList pieces = searchWords(text);
    if (pieces.isEmpty())
        return std::nullopt;
    // A piece twice selects the same parts; only its weight in the rank would grow.
    QSet<QString> seen;
    QStringList phrases;
    for (const QString &piece : pieces) {
        if (seen.contains(piece))
            continue;
        seen.insert(piece);
        phrases.append(QLatin1Char('"') + piece + QLatin1String("\"*"));
        if (phrases.size() == maxSearchWords)
            break;
    }
    return phrases.join(QLatin1Char(' '));
}

std::optional<QString> buildExactNameQuery(const QStringList &words)
{
    if (words.isEmpty() || words.size() > maxSearchWords)
        return std::nullopt;
    // The ends of the last word at which the name may have had a blank: before or after each x
    // of a size ("2x4" written "2 x 4" ends in "4", written "2 x4" in "x4").
    static const QRegularExpression join(QStringLiteral("\\d(x)(?=\\d)"));
    const QString &last = words.constLast();
    QStringList ends{last};
    for (auto it = join.globalMatch(last); it.hasNext();) {
        const qsizetype x = it.next().capturedStart(1);
        ends << last.mid(x) << last.mid(x + 1);
    }
    const QString phrase = words.join(QLatin1Char(' '));
    QStringList alternatives;
    for (const QString &end : std::as_const(ends))
        alternatives << QLatin1Char('"') + end + QLatin1Char(' ') + phrase + QLatin1Char('"');
    return alternatives.join(QLatin1String(" OR "));
}

QStringList splitWords(const QString &text)
{
    static const QRegularExpression blanks(whiteSpace + QLatin1Char('+'));
    return text.split(blanks, Qt::SkipEmptyParts);
}

QString partImageUrl(const QString &partNum, std::optional<int> colorId,
                     const std::optional<QString> &elementId)
{
    const QString base = catalogServer().imageBase();
    if (elementId)
        return base + QLatin1String("/elements/") + pathSegment(*elementId) + QLatin1String(".jpg");
    return base + QLatin1String("/ldraw/") + QString::number(colorId.value_or(0)) + QLatin1Char('/')
        + pathSegment(partNum) + QLatin1String(".png");
}

} // namespace kelvara::catalog

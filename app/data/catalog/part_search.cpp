#include "data/catalog/part_search.h"

#include <algorithm>

#include <QRegularExpression>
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

// One character of whiteSpace.
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A)
        || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

// An ASCII digit, as \d of an expression reads it.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

const QChar timesSign(0x00D7);

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || isDigit(c);
}

bool isNumber(const QString &word)
{
    return std::all_of(word.begin(), word.end(), isDigit);
}

} // namespace

QString foldCompatibility(const QString &text)
{
    // Most texts are plain ASCII, which the form leaves as it is; the check is far cheaper.
    return isAscii(text) ? text : text.normalized(QString::NormalizationForm_KC);
}

QString normalizeSearchText(const QString &text)
{
    QString lower = foldCompatibility(text).toLower();
    // Most texts hold no size.
    if (!lower.contains(QLatin1Char('x')) && !lower.contains(timesSign))
        return lower;
    // Digits, blanks, an x or a times sign, blanks, then a digit or the end: the digits and "x".
    // Scanned by hand rather than by an expression: the part search reads thousands of names so.
    const qsizetype n = lower.size();
    const auto blanksFrom = [&](qsizetype i) {
        while (i < n && isBlank(lower.at(i)))
            ++i;
        return i;
    };
    QString joined;
    joined.reserve(n);
    for (qsizetype i = 0; i < n;) {
        if (!isDigit(lower.at(i))) {
            joined.append(lower.at(i++));
            continue;
        }
        qsizetype end = i;
        while (end < n && isDigit(lower.at(end)))
            ++end;
        joined.append(QStringView(lower).mid(i, end - i));
        const qsizetype x = blanksFrom(end);
        if (x < n && (lower.at(x) == QLatin1Char('x') || lower.at(x) == timesSign)) {
            // A size still being typed ends the text: "1 x" is the start of "1x2".
            const qsizetype next = blanksFrom(x + 1);
            if (next == n || isDigit(lower.at(next))) {
                joined.append(QLatin1Char('x'));
                i = next;
                continue;
            }
        }
        i = end;
    }
    return joined;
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
    QStringList distinct;
    for (const QString &piece : pieces) {
        if (distinct.contains(piece))
            continue;
        distinct.append(piece);
        if (distinct.size() == maxSearchWords)
            break;
    }
    QStringList phrases;
    for (const QString &piece : std::as_const(distinct)) {
        // The first token of the index is the part number's.
        if (distinct.size() > 1 && isNumber(piece))
            phrases.append(QStringLiteral("(\"%1\" OR ^\"%1\"*)").arg(piece));
        else
            phrases.append(QLatin1Char('"') + piece + QLatin1String("\"*"));
    }
    return phrases.join(QLatin1String(" AND "));
}

void nameWordViews(const QString &name, QString &buffer, NameWordViews &words)
{
    buffer = normalizeSearchText(name);
    const bool ascii = isAscii(buffer);
    if (!ascii) {
        // The index's tokenizer takes accents off: "château" is the word "chateau".
        const QString decomposed = buffer.normalized(QString::NormalizationForm_D);
        buffer.clear();
        for (const QChar c : decomposed) {
            if (c.category() != QChar::Mark_NonSpacing)
                buffer.append(c);
        }
    }
    words.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= buffer.size(); ++i) {
        const bool inWord = i < buffer.size() && (ascii ? isAsciiLetterOrDigit(buffer.at(i)) : buffer.at(i).isLetterOrNumber());
        if (inWord)
            continue;
        if (i > start)
            words.append(QStringView(buffer).mid(start, i - start));
        start = i + 1;
    }
}

QStringList nameWords(const QString &name)
{
    QString buffer;
    NameWordViews views;
    nameWordViews(name, buffer, views);
    QStringList words;
    words.reserve(views.size());
    for (const QStringView view : std::as_const(views))
        words.append(view.toString());
    return words;
}

namespace {

// The tokens that the lower-cased name in the index ends with when the name's last word is
// `word`: the word itself, or an end of it that a blank could have cut off, before or after each
// x of a size ("2x4" written "2 x 4" ends in "4", written "2 x4" in "x4").
QStringList wordEnds(const QString &word)
{
    static const QRegularExpression join(QStringLiteral("\\d(x)(?=\\d)"));
    QStringList ends{word};
    for (auto it = join.globalMatch(word); it.hasNext();) {
        const qsizetype x = it.next().capturedStart(1);
        ends << word.mid(x) << word.mid(x + 1);
    }
    return ends;
}

} // namespace

std::optional<QString> buildExactNameQuery(const QStringList &words)
{
    if (words.isEmpty() || words.size() > maxSearchWords)
        return std::nullopt;
    const QString phrase = words.join(QLatin1Char(' '));
    QStringList alternatives;
    for (const QString &end : wordEnds(words.constLast()))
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

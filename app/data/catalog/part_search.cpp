#include "data/catalog/part_search.h"

#include <algorithm>
#include <unordered_map>

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "data/catalog/catalog_settings.h"
#include "data/catalog/index_tokenizer.h"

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

// A whole number, or one with a decimal point ("11.5").
bool isNumber(const QString &word)
{
    return !word.isEmpty() && isDigit(word.front()) && isDigit(word.back())
        && std::all_of(word.begin(), word.end(), [](QChar c) { return isDigit(c) || c == QLatin1Char('.'); });
}

// The code point at `i` and how many UTF-16 units it takes (an unpaired surrogate stands alone).
char32_t codePointAt(QStringView text, qsizetype i, qsizetype &units)
{
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
    }
    units = 1;
    return text.at(i).unicode();
}

bool isMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

// A conjoining Hangul vowel or final consonant, which composes with the letter or syllable before
// it (an initial consonant composes with nothing before it).
bool isTrailingJamo(char32_t c)
{
    return (c >= 0x1160 && c <= 0x11FF) || (c >= 0xD7B0 && c <= 0xD7FF);
}

// Whether the compatibility form leaves what comes before `c` alone, whatever that is: `c` and
// the first of what it folds to are starters (combining class 0) that no letter composes with.
// Only marks and Hangul vowels and final consonants compose with what precedes them.
bool startsAfresh(char32_t c)
{
    for (;;) {
        if (QChar::combiningClass(c) != 0 || isMark(c) || isTrailingJamo(c))
            return false;
        if (QChar::decompositionTag(c) == QChar::NoDecomposition)
            return true;
        const QString decomposed = QChar::decomposition(c);
        qsizetype units = 0;
        c = codePointAt(decomposed, 0, units);
    }
}

// What the compatibility form makes of the text, read in pieces that each start afresh (see
// startsAfresh), so that the result is that of the whole text. Qt folds a text in time that
// grows with the square of its length when its characters widen (U+FDFA becomes 18 characters),
// so the pieces stay short, and a character that stands alone is folded once per call. With
// `lowered`, what the form makes of a lower-case text is lower-cased too.
class CompatibilityFolder
{
public:
    CompatibilityFolder(QStringView text, bool lowered)
        : m_text(text)
        , m_lowered(lowered)
    {
        m_folded.reserve(text.size());
    }

    QString fold()
    {
        const qsizetype n = m_text.size();
        qsizetype i = 0;
        while (i < n) {
            qsizetype units = 0;
            const char32_t c = codePointAt(m_text, i, units);
            // The piece: the character and what cannot be read apart from it. An absurd run of
            // marks is cut, so that no piece grows long.
            qsizetype end = i + units;
            while (end < n && end - i < maxPiece) {
                qsizetype next = 0;
                if (freshStart(codePointAt(m_text, end, next)))
                    break;
                end += next;
            }
            if (end > i + units) {
                if (m_batch < 0) {
                    copyUpTo(i);
                    m_batch = i;
                }
                if (end - m_batch >= maxPiece)
                    foldBatch(end);
            } else if (QChar::decompositionTag(c) != QChar::NoDecomposition) {
                foldBatch(i);
                copyUpTo(i);
                m_folded += alone(c).folded;
                m_done = end;
            } else {
                foldBatch(i); // an unchanged character follows; it is copied with those after it
            }
            i = end;
        }
        foldBatch(n);
        copyUpTo(n);
        return m_folded;
    }

private:
    static constexpr qsizetype maxPiece = 64;

    struct Alone
    {
        bool startsAfresh;
        QString folded;
    };

    const Alone &alone(char32_t c)
    {
        // A long text repeats its characters: the last one is at hand.
        if (m_last && m_lastCode == c)
            return *m_last;
        auto it = m_alone.find(c);
        if (it == m_alone.end())
            it = m_alone.emplace(c, Alone{startsAfresh(c), folded(QString::fromUcs4(&c, 1))}).first;
        m_lastCode = c;
        m_last = &it->second;
        return *m_last;
    }

    QString folded(const QString &piece) const
    {
        const QString form = piece.normalized(QString::NormalizationForm_KC);
        return m_lowered ? form.toLower() : form;
    }

    bool freshStart(char32_t c)
    {
        if (c < 0x80)
            return true;
        if (QChar::decompositionTag(c) == QChar::NoDecomposition)
            return QChar::combiningClass(c) == 0 && !isMark(c) && !isTrailingJamo(c);
        return alone(c).startsAfresh;
    }

    void copyUpTo(qsizetype i)
    {
        m_folded += m_text.mid(m_done, i - m_done);
        m_done = i;
    }

    void foldBatch(qsizetype end)
    {
        if (m_batch < 0)
            return;
        m_folded += folded(m_text.mid(m_batch, end - m_batch).toString());
        m_done = end;
        m_batch = -1;
    }

    QStringView m_text;
    QString m_folded;
    qsizetype m_done = 0;   // the text before it is in m_folded
    qsizetype m_batch = -1; // the start of pieces to be folded together, or none
    bool m_lowered;
    std::unordered_map<char32_t, Alone> m_alone; // its values stay where they are
    char32_t m_lastCode = 0;
    const Alone *m_last = nullptr;
};

// The first `length` UTF-16 units of the text, less the first half of a character they would cut.
QStringView cutText(QStringView text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

} // namespace

QString foldCompatibility(const QString &text)
{
    // Most texts are plain ASCII, which the form leaves as it is; the check is far cheaper.
    return isAscii(text) ? text : CompatibilityFolder(text, false).fold();
}

QString foldSearchText(const QString &text)
{
    const QString lower = text.toLower();
    // Lower case first and last: capitals that the form makes (U+2121 is "TEL") are lowered, and
    // a letter lowered into letter and mark (U+0130) is put in order with the marks after it.
    return isAscii(lower) ? lower : CompatibilityFolder(lower, true).fold();
}

QString typedSearchText(const QString &text)
{
    return foldSearchText(cutText(QStringView(text).trimmed(), maxSearchLength).toString()).trimmed();
}

QString normalizeSearchText(const QString &text)
{
    QString lower = foldSearchText(text);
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
    return nameWords(cutText(text, maxSearchLength).toString());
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
    words.clear();
    const QString normalized = normalizeSearchText(name);
    // A word ends where the index's tokenizer ends a token, except that a number goes on across
    // a decimal point: "11.5" is one word, so that "5" is no word of Beam 1 x 11.5.
    QVarLengthArray<std::pair<qsizetype, qsizetype>, 48> spans; // start and length in the buffer
    if (isAscii(normalized)) {
        // The tokenizer's rule for ASCII: runs of letters and digits; the text is lower case.
        buffer = normalized;
        const qsizetype n = buffer.size();
        qsizetype start = -1;
        for (qsizetype i = 0; i <= n; ++i) {
            const bool inWord = i < n
                && (isAsciiLetterOrDigit(buffer.at(i))
                    || (start >= 0 && buffer.at(i) == QLatin1Char('.') && isDigit(buffer.at(i - 1)) && i + 1 < n
                        && isDigit(buffer.at(i + 1))));
            if (inWord && start < 0)
                start = i;
            else if (!inWord && start >= 0) {
                spans.append({start, i - start});
                start = -1;
            }
        }
    } else {
        // The text again with each token as the index holds it, what lies between them kept.
        buffer.clear();
        const QByteArray utf8 = normalized.toUtf8();
        int previousEnd = 0;
        tokenizeAsIndex(utf8, [&](QByteArrayView token, int start, int end) {
            const QString word = QString::fromUtf8(token);
            const QByteArrayView between(utf8.constData() + previousEnd, start - previousEnd);
            const bool decimal = !spans.isEmpty() && between == "." && isDigit(buffer.back()) && isDigit(word.front());
            buffer += QString::fromUtf8(between);
            if (decimal)
                spans.back().second += 1 + word.size();
            else
                spans.append({buffer.size(), word.size()});
            buffer += word;
            previousEnd = end;
        });
    }
    for (const auto &[start, length] : std::as_const(spans))
        words.append(QStringView(buffer).mid(start, length));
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

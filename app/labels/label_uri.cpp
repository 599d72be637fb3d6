#include "labels/label_uri.h"

#include <algorithm>

#include <QByteArray>
#include <QStringDecoder>
#include <QStringView>

#include "data/catalog/part_search.h"

namespace kelvara::labels {

namespace {

constexpr QLatin1String scheme{"kelvara"};
constexpr QLatin1String host{"loc"};

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int hexValue(QChar c)
{
    if (isAsciiDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// The scheme of a URI: a letter, then letters, digits, "+", "-" or ".", up to the first ":".
std::optional<QStringView> schemeOf(QStringView text)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon < 1 || !isAsciiLetter(text.front()))
        return std::nullopt;
    const QStringView name = text.first(colon);
    for (const QChar c : name) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.')
            return std::nullopt;
    }
    return name;
}

// The host of an authority "[userinfo@]host[:port]"; none when the port is not a number.
std::optional<QStringView> hostOf(QStringView authority)
{
    QStringView rest = authority.sliced(authority.lastIndexOf(u'@') + 1);
    if (const qsizetype colon = rest.lastIndexOf(u':'); colon >= 0) {
        for (const QChar c : rest.sliced(colon + 1)) {
            if (!isAsciiDigit(c))
                return std::nullopt;
        }
        rest = rest.first(colon);
    }
    return rest;
}

// One path segment with its %XX escapes decoded as UTF-8; none for a broken escape or bytes
// that are not UTF-8.
std::optional<QString> decodeSegment(QStringView segment)
{
    if (!segment.contains(u'%'))
        return segment.toString();
    QByteArray bytes;
    bytes.reserve(segment.size());
    qsizetype done = 0;
    for (qsizetype escape = segment.indexOf(u'%'); escape >= 0; escape = segment.indexOf(u'%', done)) {
        bytes += segment.sliced(done, escape - done).toUtf8();
        const int high = escape + 2 < segment.size() ? hexValue(segment[escape + 1]) : -1;
        const int low = high >= 0 ? hexValue(segment[escape + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        bytes += char(high * 16 + low);
        done = escape + 3;
    }
    bytes += segment.sliced(done).toUtf8();
    // A byte-order mark at the start is a character of the id, not a mark to drop.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString decoded = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return decoded;
}

// Whether the id is a UUID as the archive makes its place ids: 8-4-4-4-12 hexadecimal digits.
bool isUuid(QStringView id)
{
    if (id.size() != 36)
        return false;
    for (qsizetype i = 0; i < id.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? id[i] != u'-' : hexValue(id[i]) < 0)
            return false;
    }
    return true;
}

} // namespace

QString LabelUri::forLocation(const QString &id)
{
    // toPercentEncoding keeps A-Z a-z 0-9 - . _ ~ as they are; the rest of the component
    // rule's unescaped set is added here.
    const QByteArray encoded = id.toUtf8().toPercentEncoding("!*'()");
    return scheme + QLatin1String("://") + host + QLatin1Char('/') + QString::fromLatin1(encoded);
}

std::optional<QString> LabelUri::locationId(const QString &text)
{
    // Typed or pasted in full width (an East Asian input method's default), the link is read in
    // its plain form, as a part number is. The link holds ASCII only, an escape included, so the
    // characters of an escaped id stay as they are.
    const QString plain = catalog::foldCompatibility(text);
    const QStringView uri = QStringView(plain).trimmed();
    const std::optional<QStringView> name = schemeOf(uri);
    if (!name || name->compare(scheme, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // Without "//" there is no host: "kelvara:loc/x" is not a label.
    QStringView rest = uri.sliced(name->size() + 1);
    if (!rest.startsWith(QLatin1String("//")))
        return std::nullopt;
    rest = rest.sliced(2);

    // The path ends at a query or a fragment, which do not matter.
    const qsizetype end = [&] {
        const qsizetype query = rest.indexOf(u'?');
        const qsizetype fragment = rest.indexOf(u'#');
        if (query < 0)
            return fragment < 0 ? rest.size() : fragment;
        return fragment < 0 ? query : std::min(query, fragment);
    }();
    rest = rest.first(end);
    const qsizetype slash = rest.indexOf(u'/');
    const QStringView authority = slash < 0 ? rest : rest.first(slash);
    const std::optional<QStringView> hostName = hostOf(authority);
    if (!hostName || hostName->compare(host, Qt::CaseInsensitive) != 0)
        return std::nullopt;

    // Split before decoding, so that an escaped slash stays inside its id.
    std::optional<QString> id;
    const QStringView path = slash < 0 ? QStringView() : rest.sliced(slash);
    for (const QStringView segment : path.tokenize(u'/', Qt::SkipEmptyParts)) {
        if (id)
            return std::nullopt;
        id = decodeSegment(segment);
        if (!id)
            return std::nullopt;
    }
    // A UUID reads the same in either case (a scanner with Caps Lock on types it in capitals);
    // the archive writes it in lower case. Any other id is kept as it is.
    if (id && isUuid(*id))
        return id->toLower();
    return id;
}

} // namespace kelvara::labels

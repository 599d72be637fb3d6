/*
 * Turns the recognition service's JSON answer into ranked parts and colours. Every value it reads
 * is type-checked, and the first mismatch throws a RecognitionError of kind type, so callers get
 * either a whole result or none. The helpers share one rule: absent and null mean missing, while
 * any other wrong type throws with a path such as "items[2].name". Parts also offer a filtered
 * picture address, and colours a catalogue id lookup.
 */
#include "recognition/recognition_result.h"

#include <limits>

#include <QJsonArray>
#include <QJsonValue>

#include "data/exchange/color_table.h"
#include "files/strict_values.h"
#include "net/service_address.h"

namespace kelvara::recognition {

// what() and message() carry the same text; url and status default to empty and 0 for failures not
// tied to a request.
RecognitionError::RecognitionError(Kind kind, const QString &message, const QUrl &url, int status)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
    , m_message(message)
    , m_url(url)
    , m_status(status)
{
}

QString RecognizedPart::loadableImgUrl() const
{
    // The URL is parsed in strict mode and passed to net::isAllowedNetworkUrl; when it is refused
    // the empty string is returned, never an adjusted address.
    return net::isAllowedNetworkUrl(QUrl(imgUrl, QUrl::StrictMode)) ? imgUrl : QString();
}

std::optional<int> RecognizedColor::colorId() const
{
    // id holds the BrickLink colour number; the lookup gives none when the table has no entry for
    // it.
    return exchange::rebrickableColorOf(id);
}

namespace {

// Always throws; where is a path built by the callers, e.g. "colors[1].score", so the message
// names the exact value.
[[noreturn]] void wrongType(const QString &where, const QString &expected)
{
    throw RecognitionError(RecognitionError::Kind::type,
                           QStringLiteral("Unexpected answer: %1 is not %2").arg(where, expected));
}

// Null counts as absent, as it does for the lists.
bool absent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// Missing or null gives nullopt and a string gives its text; any other type (number, list, bool)
// throws, and an empty string is kept as text.
std::optional<QString> optionalText(const QJsonObject &object, const QString &key, const QString &where)
{
    const QJsonValue value = object.value(key);
    if (absent(value))
        return std::nullopt;
    if (!value.isString())
        wrongType(where + QLatin1Char('.') + key, QStringLiteral("text"));
    return value.toString();
}

// A missing or null score reads as 0; a number is returned as sent, with no check that it lies
// between 0 and 1.
double score(const QJsonObject &object, const QString &where)
{
    const QJsonValue value = object.value(QLatin1String("score"));
    if (absent(value))
        return 0;
    if (!value.isDouble())
        wrongType(where + QStringLiteral(".score"), QStringLiteral("a number"));
    return value.toDouble();
}

// The objects of the list under `key`; none for an absent or null list.
QList<QJsonObject> objects(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (absent(value))
        return {};
    // An object or string where a list belongs throws rather than being read as an empty list.
    if (!value.isArray())
        wrongType(key, QStringLiteral("a list"));
    QList<QJsonObject> list;
    const QJsonArray array = value.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        // One non-object entry refuses the whole answer, e.g. "items[3] is not an object", even
        // when the other entries are fine.
        if (!array.at(i).isObject())
            wrongType(QStringLiteral("%1[%2]").arg(key).arg(i), QStringLiteral("an object"));
        list.append(array.at(i).toObject());
    }
    return list;
}

// A colour id as text ("21", or a number's decimal text) read as a whole number: digits and
// nothing else, so that "5\u0000x" or " 5" is no id at all rather than 5.
std::optional<int> wholeNumber(const QJsonValue &value)
{
    // Strings and numbers go through the same digit check; a bool, object or list is no id,
    // without throwing.
    QString text;
    if (value.isString())
        text = value.toString();
    else if (value.isDouble())
        text = value.toVariant().toString(); // whole numbers without a fraction: 21, not 21.0
    else
        return std::nullopt;
    constexpr qint64 largest = std::numeric_limits<int>::max();
    // The limit is one past int's maximum, and the check below refuses anything above the maximum,
    // so "2147483648" gives no id while "2147483647" fits.
    const std::optional<qint64> number = readDigits(text, largest + 1);
    if (!number || *number > largest)
        return std::nullopt;
    return int(*number);
}

} // namespace

// Items are read before colours, so a type error in "items" throws before "colors" is looked at;
// both lists keep the service's order.
RecognitionResult RecognitionResult::fromJson(const QJsonObject &json)
{
    RecognitionResult result;
    const QList<QJsonObject> items = objects(json, QStringLiteral("items"));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject &item = items[i];
        const QString where = QStringLiteral("items[%1]").arg(i);
        const QJsonValue type = item.value(QLatin1String("type"));
        // An absent or null type means a part; any other value, even one that is not text, skips
        // the entry without an error.
        if (!absent(type) && type != QJsonValue(QStringLiteral("part")))
            continue;
        const QJsonValue id = item.value(QLatin1String("id"));
        // Unlike the other fields, the id must be present and text: a missing, null or numeric id
        // throws.
        if (!id.isString())
            wrongType(where + QStringLiteral(".id"), QStringLiteral("text"));
        RecognizedPart part;
        part.id = id.toString();
        // A missing name or picture becomes an empty string, while a missing category stays
        // nullopt so it can be told apart from an empty one.
        part.name = optionalText(item, QStringLiteral("name"), where).value_or(QString());
        part.imgUrl = optionalText(item, QStringLiteral("img_url"), where).value_or(QString());
        part.category = optionalText(item, QStringLiteral("category"), where);
        part.score = score(item, where);
        result.parts.append(part);
    }
    const QList<QJsonObject> colors = objects(json, QStringLiteral("colors"));
    for (qsizetype i = 0; i < colors.size(); ++i) {
        const QJsonObject &color = colors[i];
        const QString where = QStringLiteral("colors[%1]").arg(i);
        // The name is checked, then dropped.
        optionalText(color, QStringLiteral("name"), where);
        // The name and score are checked before the id, so a malformed score refuses the whole
        // answer even for a colour whose id would be skipped.
        const double colorScore = score(color, where);
        // A colour whose id is not plain digits, e.g. {"id": "5a"}, is dropped silently, and the
        // remaining colours keep their order.
        if (const std::optional<int> id = wholeNumber(color.value(QLatin1String("id"))))
            result.colors.append(RecognizedColor{*id, colorScore});
    }
    return result;
}

} // namespace kelvara::recognition

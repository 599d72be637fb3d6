#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QStringView>

// Readers of values that another computer or a service wrote. Each takes its own form exactly
// and refuses anything else, so that an odd or damaged value is never read as another one.
namespace kelvara {

// A JSON object read strictly. Qt's reader keeps the last of a name given twice and reads 3.0,
// .0 and 3. alike as whole numbers: here a name given twice in any object refuses the whole
// text, and a member is a whole number only when it is written as one.
class StrictJsonObject
{
public:
    // None unless the text is valid JSON, its top level an object, and no object in it gives a
    // name twice.
    static std::optional<StrictJsonObject> parse(const QByteArray &json);

    const QJsonObject &object() const { return m_object; }
    QJsonValue value(QLatin1String key) const { return m_object.value(key); }
    // The member when it is written as a whole number (an optional minus, then digits without a
    // leading zero; no fraction, no exponent) that fits 64 bits; none when it is missing or
    // anything else.
    std::optional<qint64> integer(QLatin1String key) const;
    // The element `index` of the array member `key`, read as strictly, when it is an object; none
    // when it is anything else.
    std::optional<StrictJsonObject> element(QLatin1String key, qsizetype index) const;

private:
    QJsonObject m_object;
    // The number texts as written, by their path below this object: a member's name, then for
    // each level below it the member's name or the element's index. A list, not a text joined
    // with a separator: a name may hold any character.
    QHash<QStringList, QByteArray> m_numbers;
};

// An ISO 8601 date and time, in local time. The date, then "T" (or "t" or a blank), hours and
// minutes, optional seconds with any number of fraction digits (milliseconds kept), then "Z" or
// an offset of at most 14 hours (+hh, +hhmm, +hh:mm), converted. Without a zone the time is a
// local one and a bare date that day's midnight; a local time that the clocks skipped is moved
// forward by the length of the gap, as the platform's own clock functions do. None for anything
// else, also for a blank or a line break before or after the value, and for a time whose year in
// UTC falls outside 1 to 9999, which would be written back as no text.
std::optional<QDateTime> readIsoDateTime(QStringView text);

// Whether the text is a SHA-256 in hexadecimal: exactly 64 hexadecimal digits and nothing else.
bool isSha256Hex(QStringView text);

// The value of a text of ASCII digits only, leading zeros read as the number; `limit` for any
// greater value, so no length overflows. None for an empty text and for any other character.
std::optional<qint64> readDigits(QStringView text, qint64 limit);

} // namespace kelvara

#include "files/strict_values.h"

#include <algorithm>

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTimeZone>

namespace kelvara {

namespace {

// One object or array open while a JSON text is scanned.
struct JsonLevel
{
    bool object = false;
    // In an object: the next string is a member's name.
    bool expectName = false;
    QSet<QString> names;
    // Where a value met now stands: the member's name in an object, the element's index in an
    // array.
    QString member;
    qsizetype index = 0;
};

// A JSON string as written, quotes included, with its escapes decoded by Qt.
QString decodedJsonString(const QByteArray &quoted)
{
    return QJsonDocument::fromJson('[' + quoted + ']').array().at(0).toString();
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The local time of that wall-clock reading.
QDateTime localDateTime(QDate date, QTime time)
{
    const QDateTime local(date, time);
    if (local.isValid())
        return local;
    // The clocks skipped it: read it with the offset of before the change, which puts it as far
    // past the change as it stood past its start. Two days back is before any gap (they last a
    // day at most) and after the change before it.
    const QDateTime wall(date, time, QTimeZone::utc());
    const int offsetBefore = wall.addDays(-2).toLocalTime().offsetFromUtc();
    return wall.addSecs(-offsetBefore).toLocalTime();
}

// The time when its UTC year has four digits: Qt writes any other as no text at all, so that it
// would read back as no time.
std::optional<QDateTime> writableTime(const QDateTime &time)
{
    const int year = time.toUTC().date().year();
    if (year < 1 || year > 9999)
        return std::nullopt;
    return time;
}

} // namespace

std::optional<StrictJsonObject> StrictJsonObject::parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    StrictJsonObject read;
    read.m_object = document.object();

    // Qt has found the text valid: only its strings, numbers and brackets need a look.
    QList<JsonLevel> levels;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (c == '{' || c == '[') {
            levels.append(JsonLevel{c == '{', c == '{', {}, {}, 0});
        } else if (c == '}' || c == ']') {
            levels.removeLast();
        } else if (c == ',') {
            levels.last().expectName = levels.last().object;
            if (!levels.last().object)
                ++levels.last().index;
        } else if (c == '"') {
            const qsizetype start = i;
            for (++i; json.at(i) != '"'; ++i) {
                if (json.at(i) == '\\')
                    ++i;
            }
            JsonLevel &level = levels.last();
            if (!level.expectName)
                continue;
            const QString name = decodedJsonString(json.mid(start, i - start + 1));
            if (level.names.contains(name))
                return std::nullopt;
            level.names.insert(name);
            level.expectName = false;
            level.member = name;
        } else if (c == '-' || c == '.' || (c >= '0' && c <= '9')) {
            const qsizetype start = i;
            while (i + 1 < json.size() && QByteArrayView("+-.0123456789eE").contains(json.at(i + 1)))
                ++i;
            QStringList path;
            for (const JsonLevel &level : std::as_const(levels))
                path.append(level.object ? level.member : QString::number(level.index));
            read.m_numbers.insert(path, json.mid(start, i - start + 1));
        }
    }
    return read;
}

std::optional<StrictJsonObject> StrictJsonObject::element(QLatin1String key, qsizetype index) const
{
    const QJsonValue entry = m_object.value(key).toArray().at(index);
    if (!entry.isObject())
        return std::nullopt;
    StrictJsonObject read;
    read.m_object = entry.toObject();
    const QStringList prefix{QString(key), QString::number(index)};
    for (auto it = m_numbers.cbegin(); it != m_numbers.cend(); ++it) {
        if (it.key().size() > prefix.size() && it.key().first(prefix.size()) == prefix)
            read.m_numbers.insert(it.key().sliced(prefix.size()), it.value());
    }
    return read;
}

std::optional<qint64> StrictJsonObject::integer(QLatin1String key) const
{
    const auto found = m_numbers.constFind(QStringList{QString(key)});
    if (found == m_numbers.cend())
        return std::nullopt;
    const QByteArray &written = *found;
    const QByteArrayView digits = QByteArrayView(written).sliced(written.startsWith('-') ? 1 : 0);
    if (digits.isEmpty() || (digits.size() > 1 && digits.front() == '0')
        || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    bool fits = false;
    const qint64 value = written.toLongLong(&fits);
    return fits ? std::optional(value) : std::nullopt;
}

std::optional<QDateTime> readIsoDateTime(QStringView text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(([0-9]{4})-([0-9]{2})-([0-9]{2}))"
                       R"((?:[Tt ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,]([0-9]+))?)?)"
                       R"(([Zz]|([+-])([0-9]{2})(?::?([0-9]{2}))?)?)?)")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&match](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    if (!date.isValid())
        return std::nullopt;
    if (!match.hasCaptured(4))
        return writableTime(localDateTime(date, QTime(0, 0)));
    const int milliseconds = match.hasCaptured(7) ? match.captured(7).left(3).leftJustified(3, u'0').toInt() : 0;
    const QTime time(number(4), number(5), number(6), milliseconds);
    if (!time.isValid())
        return std::nullopt;
    if (!match.hasCaptured(8))
        return writableTime(localDateTime(date, time));
    int offset = 0;
    if (match.hasCaptured(9)) {
        const int hours = number(10);
        const int minutes = number(11);
        // The farthest zones are 14 hours from UTC; anything past that is no offset.
        if (minutes > 59 || hours * 60 + minutes > 14 * 60)
            return std::nullopt;
        offset = (match.capturedView(9).front() == u'-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    }
    return writableTime(QDateTime(date, time, QTimeZone::utc()).addSecs(-offset).toLocalTime());
}

bool isSha256Hex(QStringView text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
           });
}

std::optional<qint64> readDigits(QStringView text, qint64 limit)
{
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), isDigit))
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        const int digit = c.unicode() - u'0';
        if (value > limit / 10 || value * 10 > limit - digit)
            return limit;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace kelvara

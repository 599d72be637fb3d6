// The strict readers of values that other computers and services write.
#include <limits>
#include <optional>

#include <QJsonDocument>
#include <QTimeZone>
#include <QtTest>

#include "files/strict_values.h"
#include "support/local_zone.h"

using namespace kelvara;

// QTest data columns and QFETCH accept only types the meta-type system knows, so the optional
// results used as expected values are declared here.
Q_DECLARE_METATYPE(std::optional<QDateTime>)
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestStrictValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test slot below runs once for every row that its _data slot adds, and QFETCH reads that
    // row's columns.
    void jsonObjects_data();
    void jsonObjects();
    void integers_data();
    void integers();
    void numbersOfElements_data();
    void numbersOfElements();
    void dates_data();
    void dates();
    void localTimesAroundAChange_data();
    void localTimesAroundAChange();
    void yearsThatWriteBack_data();
    void yearsThatWriteBack();
    void digests_data();
    void digests();
    void digits_data();
    void digits();
};

// The strict reader accepts an object exactly as Qt's parser would read it. It refuses a top-level
// array, broken or empty input, and any object that repeats a member name. A repeat counts only
// within one object, so a name met again in a sibling object, or as a string value, is not a
// repeat.
void TestStrictValues::jsonObjects_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("read");

    // The name "a" is used at three depths, each time in a different object, so the text must
    // still be read.
    QTest::newRow("object") << QByteArray(R"({"a":1,"b":"x","c":[1,{"a":2}],"d":{"a":3}})") << true;
    QTest::newRow("empty object") << QByteArray("{}") << true;
    QTest::newRow("indented, as this program writes") << QByteArray("{\n  \"a\": 1,\n  \"b\": \"x\"\n}") << true;
    QTest::newRow("the same name in sibling objects") << QByteArray(R"({"list":[{"a":1},{"a":2}]})") << true;
    QTest::newRow("a name that is also a value") << QByteArray(R"({"a":"a","b":["a","a"]})") << true;
    // Escaped quotes, braces, commas and colons inside strings must not be taken for structure
    // while names are compared; "\\" ends on an escaped backslash, not on an escaped quote.
    QTest::newRow("quotes and braces inside texts") << QByteArray(R"({"a":"\"}{,:","b":"\\","c":1})") << true;
    QTest::newRow("a name given twice") << QByteArray(R"({"a":1,"a":1})") << false;
    // Names are compared after JSON unescaping, so the escaped spelling is the same name as "a".
    QTest::newRow("a name given twice, once escaped") << QByteArray(R"({"a":1,"\u0061":2})") << false;
    // Repeats are refused at any depth, whether inside a nested object or inside an object held in
    // a list.
    QTest::newRow("a name given twice inside") << QByteArray(R"({"a":{"b":1,"b":2}})") << false;
    QTest::newRow("a name given twice in a list") << QByteArray(R"({"a":[{"b":1,"b":2}]})") << false;
    QTest::newRow("an array") << QByteArray("[]") << false;
    QTest::newRow("not JSON") << QByteArray("{") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestStrictValues::jsonObjects()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, read);
    const std::optional<StrictJsonObject> object = StrictJsonObject::parse(json);
    QCOMPARE(object.has_value(), read);
    // An accepted input must give the same object as Qt's own parser, so the strict check only
    // refuses and never changes what is read; a refused row has no object to compare.
    if (read)
        QCOMPARE(object->object(), QJsonDocument::fromJson(json).object());
}

// integer() answers only for a plain JSON integer inside the qint64 range. Any fraction or
// exponent is refused even when the value is whole, such as 3.0 or 3e0. Strings, literals, objects
// and lists are refused too.
void TestStrictValues::integers_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<std::optional<qint64>>("expected");

    const std::optional<qint64> none;
    QTest::newRow("3") << QByteArray("3") << std::optional<qint64>(3);
    QTest::newRow("0") << QByteArray("0") << std::optional<qint64>(0);
    QTest::newRow("-3") << QByteArray("-3") << std::optional<qint64>(-3);
    // Both ends of the range are kept exactly; the row after the smallest is the largest plus one,
    // and it must be refused rather than wrapped or rounded.
    QTest::newRow("largest") << QByteArray("9223372036854775807") << std::optional(std::numeric_limits<qint64>::max());
    QTest::newRow("smallest") << QByteArray("-9223372036854775808") << std::optional(std::numeric_limits<qint64>::min());
    QTest::newRow("past 64 bits") << QByteArray("9223372036854775808") << none;
    QTest::newRow("3.0") << QByteArray("3.0") << none;
    // A dot with no digit after it or before it is outside JSON's number grammar and is refused.
    QTest::newRow("3.") << QByteArray("3.") << none;
    QTest::newRow(".0") << QByteArray(".0") << none;
    QTest::newRow("-.0") << QByteArray("-.0") << none;
    QTest::newRow("3e0") << QByteArray("3e0") << none;
    QTest::newRow("3E2") << QByteArray("3E2") << none;
    QTest::newRow("3.5") << QByteArray("3.5") << none;
    QTest::newRow("a text") << QByteArray(R"("3")") << none;
    QTest::newRow("true") << QByteArray("true") << none;
    QTest::newRow("null") << QByteArray("null") << none;
    QTest::newRow("an object") << QByteArray(R"({"n":3})") << none;
    QTest::newRow("a list") << QByteArray("[3]") << none;
}

void TestStrictValues::integers()
{
    QFETCH(QByteArray, written);
    QFETCH(std::optional<qint64>, expected);
    // Between other members, and in spaces, as a file may hold it.
    const std::optional<StrictJsonObject> object =
        StrictJsonObject::parse(R"({"before":1.5,"n" : )" + written + R"( ,"after":{"n":7},"list":[8]})");
    // The surrounding object must parse, or the row would test nothing.
    QVERIFY(object);
    // Only the top-level "n" answers. The "n" of 7 in the nested "after" object and the blanks
    // around the colon and comma do not change the result.
    QCOMPARE(object->integer(QLatin1String("n")), expected);
    // An absent name gives an empty optional, not zero.
    QCOMPARE(object->integer(QLatin1String("missing")), std::optional<qint64>());
}

// Each number is read where it stands: a name may hold any character, also one that a path of
// names could be joined with, and still names no other member's number.
void TestStrictValues::numbersOfElements_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("key"); // of the first element of "list"
    QTest::addColumn<std::optional<qint64>>("elementNumber");
    QTest::addColumn<std::optional<qint64>>("topNumber"); // of the member "list", 0x1F, "0", 0x1F, "n"

    const std::optional<qint64> none;
    // This is one top-level name, written with JSON escapes and its own quotes so it can be pasted
    // in as a key. It is spelled like a path to the first element's "n", joined by 0x1F
    // characters.
    const QByteArray path = R"("list\u001f0\u001fn")";
    QTest::newRow("an element's own") << QByteArray(R"({"list":[{"n":1}]})") << QByteArray("n")
                                      << std::optional<qint64>(1) << none;
    // With both present, each read gets its own number: 1 from the element and 2 from the
    // top-level member, whatever their order in the text.
    QTest::newRow("a name like the path, after the list")
        << QByteArray(R"({"list":[{"n":1}],)" + path + ":2}") << QByteArray("n") << std::optional<qint64>(1)
        << std::optional<qint64>(2);
    QTest::newRow("a name like the path, before the list")
        << QByteArray("{" + path + R"(:2,"list":[{"n":1}]})") << QByteArray("n") << std::optional<qint64>(1)
        << std::optional<qint64>(2);
    // The element has only "m", so its read of "n" is empty; the top-level name holding 2 never
    // answers for it.
    QTest::newRow("a name like the path, the element without one")
        << QByteArray(R"({"list":[{"m":1}],)" + path + ":2}") << QByteArray("n") << none << std::optional<qint64>(2);
    // Inside the element, the name "n" 0x1F "k" holds 6, while "n" holds an object whose "k" is 5;
    // reading the joined spelling must give 6, not the nested 5.
    QTest::newRow("an element's name like a path below it")
        << QByteArray(R"({"list":[{"n\u001fk":6,"n":{"k":5}}]})") << QByteArray("n\x1fk") << std::optional<qint64>(6)
        << none;
}

void TestStrictValues::numbersOfElements()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, key);
    QFETCH(std::optional<qint64>, elementNumber);
    QFETCH(std::optional<qint64>, topNumber);
    const std::optional<StrictJsonObject> object = StrictJsonObject::parse(json);
    QVERIFY(object);
    // element() gives the list's first element as an object of its own; the row stops here if
    // there is none.
    const std::optional<StrictJsonObject> element = object->element(QLatin1String("list"), 0);
    QVERIFY(element);
    QCOMPARE(element->integer(QLatin1String(key)), elementNumber);
    // The literal is split into pieces because a \x escape takes every hex digit that follows it,
    // so "\x1f0" would become one character instead of 0x1F followed by "0".
    QCOMPARE(object->integer(QLatin1String("list\x1f" "0\x1f" "n")), topNumber);
}

void TestStrictValues::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QDateTime>>("expected");

    const QDate day(2024, 5, 1);
    // The reader returns local time, so each expected moment is built in UTC and then converted
    // with toLocalTime; the comparison is then of the same instant.
    const auto utc = [day](QTime time) { return std::optional(QDateTime(day, time, QTimeZone::utc()).toLocalTime()); };
    const std::optional<QDateTime> none;
    QTest::newRow("as this program writes") << "2024-05-01T10:20:30.123Z" << utc(QTime(10, 20, 30, 123));
    QTest::newRow("UTC, no fraction") << "2024-05-01T10:20:30Z" << utc(QTime(10, 20, 30));
    QTest::newRow("lower-case t and z") << "2024-05-01t10:20:30z" << utc(QTime(10, 20, 30));
    QTest::newRow("a blank between") << "2024-05-01 10:20:30Z" << utc(QTime(10, 20, 30));
    QTest::newRow("no seconds") << "2024-05-01T10:20Z" << utc(QTime(10, 20));
    // Digits past milliseconds are dropped: .123456 reads as 123 ms.
    QTest::newRow("microseconds") << "2024-05-01T10:20:30.123456Z" << utc(QTime(10, 20, 30, 123));
    // A comma may mark the fraction: ,5 is half a second, or 500 ms.
    QTest::newRow("comma fraction") << "2024-05-01T10:20:30,5Z" << utc(QTime(10, 20, 30, 500));
    // The offset is subtracted to reach UTC: 12:20:30 at +02:00 is 10:20:30 UTC, and in the next
    // row 07:50:30 at -02:30 gains two and a half hours to reach the same time.
    QTest::newRow("offset") << "2024-05-01T12:20:30+02:00" << utc(QTime(10, 20, 30));
    QTest::newRow("offset without colon") << "2024-05-01T07:50:30-0230" << utc(QTime(10, 20, 30));
    QTest::newRow("offset in hours") << "2024-05-01T11:20:30+01" << utc(QTime(10, 20, 30));
    QTest::newRow("offset 0") << "2024-05-01T10:20:30+00:00" << utc(QTime(10, 20, 30));
    // Offsets of up to 14 hours either way are accepted, even when the UTC moment falls on another
    // day: 00:20:30 at +14:00 is 10:20:30 UTC on the day before.
    QTest::newRow("offset +14:00") << "2024-05-02T00:20:30+14:00" << utc(QTime(10, 20, 30));
    QTest::newRow("offset -14:00") << "2024-04-30T20:20:30-14:00" << utc(QTime(10, 20, 30));
    // An offset past 14 hours by even one minute is refused, and so are minutes written as 60 and
    // an hour of one digit.
    QTest::newRow("offset +14:01") << "2024-05-02T00:21:30+14:01" << none;
    QTest::newRow("offset +15:00") << "2024-05-02T01:20:30+15:00" << none;
    QTest::newRow("offset -14:30") << "2024-04-30T19:50:30-14:30" << none;
    QTest::newRow("offset +23:59") << "2024-05-02T10:19:30+23:59" << none;
    QTest::newRow("offset minutes 60") << "2024-05-01T11:20:30+00:60" << none;
    QTest::newRow("offset of one digit") << "2024-05-01T11:20:30+1" << none;
    // Without a zone, the text is a local wall-clock time, and a bare date is local midnight.
    QTest::newRow("no zone: local") << "2024-05-01T10:20:30" << std::optional(QDateTime(day, QTime(10, 20, 30)));
    QTest::newRow("bare date: midnight") << "2024-05-01" << std::optional(QDateTime(day, QTime(0, 0)));
    // Nothing may surround the text, not even a trailing line break or blank.
    QTest::newRow("a line break after") << "2024-05-01T10:20:30Z\n" << none;
    QTest::newRow("a blank after") << "2024-05-01T10:20:30Z " << none;
    QTest::newRow("a blank before") << " 2024-05-01T10:20:30Z" << none;
    QTest::newRow("a word after") << "2024-05-01T10:20:30Zjunk" << none;
    QTest::newRow("a bare date with a line break") << "2024-05-01\n" << none;
    // Fields out of range, and days a month does not have, are refused rather than rolled over.
    QTest::newRow("hour 24") << "2024-05-01T24:00:00Z" << none;
    QTest::newRow("second 60") << "2024-05-01T10:20:60Z" << none;
    QTest::newRow("no such day") << "2024-02-30" << none;
    // Only ASCII digits count; the same year written in other digits is refused.
    QTest::newRow("other digits") << QStringLiteral("٢٠٢٤-05-01") << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("words") << "yesterday" << none;
}

void TestStrictValues::dates()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QDateTime>, expected);
    const std::optional<QDateTime> read = readIsoDateTime(text);
    QCOMPARE(read, expected);
    // Every accepted time comes back as local time, whatever zone the text named.
    if (read)
        QCOMPARE(read->timeSpec(), Qt::LocalTime);
}

// Each row sets a local zone and reads a time that the zone's clocks skipped, or one next to the
// skip, then compares the UTC instant. The first zone's rows show the shift: 01:59:59 is 00:59:59
// UTC, one hour ahead, and 03:00 is 01:00 UTC, two hours ahead.
void TestStrictValues::localTimesAroundAChange_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("utc");

    // A local time the clocks skipped moves forward by the length of the gap.
    QTest::newRow("spring gap") << QByteArray("Europe/Berlin") << "2024-03-31T02:30:00" << "2024-03-31T01:30:00Z";
    // 02:00, the first skipped moment, moves forward one hour to 03:00, so it reads as the same
    // instant as the row after the gap.
    QTest::newRow("start of the gap") << QByteArray("Europe/Berlin") << "2024-03-31T02:00:00" << "2024-03-31T01:00:00Z";
    // The last millisecond of the gap moves forward too and keeps its milliseconds.
    QTest::newRow("last of the gap") << QByteArray("Europe/Berlin") << "2024-03-31T02:59:59.999" << "2024-03-31T01:59:59.999Z";
    QTest::newRow("before the gap") << QByteArray("Europe/Berlin") << "2024-03-31T01:59:59" << "2024-03-31T00:59:59Z";
    QTest::newRow("after the gap") << QByteArray("Europe/Berlin") << "2024-03-31T03:00:00" << "2024-03-31T01:00:00Z";
    // A gap of half an hour moves the time forward by 30 minutes, not by a whole hour.
    QTest::newRow("gap of half an hour") << QByteArray("Australia/Lord_Howe") << "2024-10-06T02:15:00"
                                         << "2024-10-05T15:45:00Z";
    // A bare date whose midnight was skipped becomes the first moment after the gap.
    QTest::newRow("midnight skipped") << QByteArray("America/Santiago") << "2024-09-08" << "2024-09-08T04:00:00Z";
    QTest::newRow("a whole day skipped") << QByteArray("Pacific/Apia") << "2011-12-30T12:00:00" << "2011-12-30T22:00:00Z";
    // When an offset is given, no gap is applied: 02:30 at +01:00 is 01:30 UTC.
    QTest::newRow("with a zone, in the gap's hour") << QByteArray("Europe/Berlin") << "2024-03-31T02:30:00+01:00"
                                                    << "2024-03-31T01:30:00Z";
    // The same rule holds west of UTC: 02:30, skipped there, gives 07:30 UTC.
    QTest::newRow("west of UTC") << QByteArray("America/New_York") << "2024-03-10T02:30:00" << "2024-03-10T07:30:00Z";
}

void TestStrictValues::localTimesAroundAChange()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, text);
    QFETCH(QString, utc);
    // inZone is built from the row's zone before the reading and lives until the row ends.
    const test::LocalZone inZone(zone.constData());
    const std::optional<QDateTime> read = readIsoDateTime(text);
    QVERIFY(read);
    QVERIFY(read->isValid());
    QCOMPARE(read->timeSpec(), Qt::LocalTime);
    // The moments are compared as UTC text with milliseconds; the expected text is parsed and
    // printed again so that both sides share one format.
    QCOMPARE(read->toUTC().toString(Qt::ISODateWithMs), QDateTime::fromString(utc, Qt::ISODateWithMs).toString(Qt::ISODateWithMs));
}

void TestStrictValues::yearsThatWriteBack_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("utc"); // as written back; empty when the time is refused

    // A time is written in UTC with a year of four digits: one whose UTC year falls before 1 or
    // after 9999 would be written as no text at all, so it is no time here.
    const QByteArray east("Europe/Berlin");
    const QByteArray west("America/New_York");
    // The UTC bounds themselves are kept: the first millisecond of year 1 and the last millisecond
    // of year 9999.
    QTest::newRow("first moment") << east << "0001-01-01T00:00:00Z" << "0001-01-01T00:00:00.000Z";
    QTest::newRow("last moment") << east << "9999-12-31T23:59:59.999Z" << "9999-12-31T23:59:59.999Z";
    // 00:30 at +01:00 is 23:30 UTC in year 0, so it is refused; in the next row, one minute past
    // 01:00 at +01:00 is 00:01 UTC and is kept.
    QTest::newRow("year 1 east of UTC") << east << "0001-01-01T00:30:00+01:00" << "";
    QTest::newRow("year 1, one minute into it") << east << "0001-01-01T01:01:00+01:00" << "0001-01-01T00:01:00.000Z";
    // 23:00 at -01:00 is midnight UTC in year 10000 and is refused; one millisecond before 23:00
    // writes back as the last moment.
    QTest::newRow("year 9999 west of UTC") << east << "9999-12-31T23:00-01:00" << "";
    QTest::newRow("year 9999, the last minute west of UTC") << east << "9999-12-31T22:59:59.999-01:00"
                                                            << "9999-12-31T23:59:59.999Z";
    // Local midnight of the first day, in a zone east of UTC, falls before year 1 in UTC.
    QTest::newRow("bare first day, local east of UTC") << east << "0001-01-01" << "";
    // In a zone west of UTC, 23:30 on the last day lands in year 10000 in UTC; east of UTC it
    // stays in year 9999, at 22:30 UTC.
    QTest::newRow("last day, local west of UTC") << west << "9999-12-31T23:30:00" << "";
    QTest::newRow("last day, local east of UTC") << east << "9999-12-31T23:30:00" << "9999-12-31T22:30:00.000Z";
    // Year 0 is refused even when written in UTC.
    QTest::newRow("year 0") << east << "0000-06-01T00:00:00Z" << "";
}

void TestStrictValues::yearsThatWriteBack()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, text);
    QFETCH(QString, utc);
    const test::LocalZone inZone(zone.constData());
    const std::optional<QDateTime> read = readIsoDateTime(text);
    // An empty expected text means the reader must refuse the time.
    if (utc.isEmpty()) {
        QCOMPARE(read, std::optional<QDateTime>());
        return;
    }
    QVERIFY(read);
    const QString written = read->toUTC().toString(Qt::ISODateWithMs);
    QCOMPARE(written, utc);
    // Written as this program writes it, it reads back as the same time.
    QCOMPARE(readIsoDateTime(written), read);
}

// A digest is exactly 64 hexadecimal characters, in upper or lower case, with nothing before or
// after them.
void TestStrictValues::digests_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("digest");

    // The text mixes both cases, so one string covers every digit and every letter from a to f.
    const QString hex = QStringLiteral("0123456789abcdefABCDEF0123456789abcdef0123456789abcdef0123456789");
    QTest::newRow("64 digits") << hex << true;
    QTest::newRow("lower case") << hex.toLower() << true;
    QTest::newRow("a line break after") << hex + u'\n' << false;
    QTest::newRow("a blank before") << u' ' + hex << false;
    QTest::newRow("63 digits") << hex.left(63) << false;
    QTest::newRow("65 digits") << hex + u'0' << false;
    QTest::newRow("a letter past f") << hex.left(63) + u'g' << false;
    QTest::newRow("empty") << QString() << false;
}

void TestStrictValues::digests()
{
    QFETCH(QString, text);
    QFETCH(bool, digest);
    QCOMPARE(isSha256Hex(text), digest);
}

// readDigits reads unsigned ASCII decimal digits and clamps at limit rather than failing: any
// value above limit, even one past 64 bits, gives limit itself. Anything other than digits gives
// no value, including a sign, blank, dot, NUL or non-ASCII digit, and so does an empty text.
void TestStrictValues::digits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<std::optional<qint64>>("expected");

    const std::optional<qint64> none;
    const qint64 day = 86400;
    QTest::newRow("60") << "60" << day << std::optional<qint64>(60);
    QTest::newRow("0") << "0" << day << std::optional<qint64>(0);
    QTest::newRow("leading zeros") << "0000000060" << day << std::optional<qint64>(60);
    // Leading zeros, 40 of them here, do not add to the number's size, so they neither overflow
    // nor reach the limit.
    QTest::newRow("many leading zeros") << QString(40, u'0') + u'7' << day << std::optional<qint64>(7);
    QTest::newRow("the limit") << "86400" << day << std::optional(day);
    QTest::newRow("past the limit") << "86401" << day << std::optional(day);
    // Twenty-three nines exceed qint64, yet the result is the limit, not a failure.
    QTest::newRow("past 64 bits") << "99999999999999999999999" << day << std::optional(day);
    QTest::newRow("past a small limit") << "7" << qint64(5) << std::optional<qint64>(5);
    QTest::newRow("largest limit") << "9223372036854775807" << std::numeric_limits<qint64>::max()
                                   << std::optional(std::numeric_limits<qint64>::max());
    // At the largest limit, one past qint64's maximum still gives the maximum and does not wrap to
    // a negative value.
    QTest::newRow("past the largest limit") << "9223372036854775808" << std::numeric_limits<qint64>::max()
                                            << std::optional(std::numeric_limits<qint64>::max());
    // fromUtf16 with an explicit length keeps the NUL inside the string instead of ending the
    // string there, so the reader sees the NUL and refuses it.
    QTest::newRow("a zero character and a letter after") << QString::fromUtf16(u"5\0x", 3) << day << none;
    QTest::newRow("a zero character after") << QString::fromUtf16(u"5\0", 2) << day << none;
    QTest::newRow("blank") << " 5" << day << none;
    QTest::newRow("plus") << "+5" << day << none;
    QTest::newRow("minus") << "-5" << day << none;
    QTest::newRow("fraction") << "5.0" << day << none;
    QTest::newRow("other digits") << QStringLiteral("٥") << day << none;
    QTest::newRow("empty") << "" << day << none;
}

void TestStrictValues::digits()
{
    QFETCH(QString, text);
    QFETCH(qint64, limit);
    QFETCH(std::optional<qint64>, expected);
    QCOMPARE(readDigits(text, limit), expected);
}

// QTEST_APPLESS_MAIN builds main without an application object; the .moc include below supplies
// the meta-object code for the Q_OBJECT class defined in this .cpp.
QTEST_APPLESS_MAIN(TestStrictValues)
#include "tst_strict_values.moc"

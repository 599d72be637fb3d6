#include <QtTest>

#include "labels/label_uri.h"

using kelvara::labels::LabelUri;

namespace {

const QString uuid = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");

std::optional<QString> some(const char *id)
{
    // Wraps an expected id as an optional for the comparison columns.
    return QString::fromUtf8(id);
}

// The text as an East Asian input method types it by default: every printable ASCII character in
// its full-width form.
QString fullWidth(const QString &text)
{
    QString wide = text;
    for (QChar &c : wide) {
        // Shifts U+0021 to U+007E up by 0xFEE0, for example 'k' (0x6B) to U+FF4B; the space is
        // left as it is.
        if (c.unicode() > 0x20 && c.unicode() < 0x7F)
            c = QChar(c.unicode() + 0xFEE0);
    }
    return wide;
}

} // namespace

class TestLabelUri : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writes_data();
    void writes();
    void reads_data();
    void reads();
    void veryLongInput();
};

void TestLabelUri::writes_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("uri");

    // Hyphens and hexadecimal digits need no escaping, so a UUID is written unchanged.
    QTest::newRow("uuid unchanged") << uuid << "kelvara://loc/" + uuid;
    QTest::newRow("blank") << "a b" << "kelvara://loc/a%20b";
    QTest::newRow("slash") << "a/b" << "kelvara://loc/a%2Fb";
    // Letters, digits and these marks stay as they are; every other character is escaped.
    QTest::newRow("component marks kept") << "Az09-_.!~*'()" << "kelvara://loc/Az09-_.!~*'()";
    QTest::newRow("reserved characters escaped")
        << "?#%&=+:;,@$[]" << "kelvara://loc/%3F%23%25%26%3D%2B%3A%3B%2C%40%24%5B%5D";
    // ü becomes its two UTF-8 bytes and € its three, and each blank becomes %20.
    QTest::newRow("UTF-8 bytes") << QString::fromUtf8("Kiste ü €") << "kelvara://loc/Kiste%20%C3%BC%20%E2%82%AC";
    // A character outside the basic plane is escaped as one four-byte UTF-8 sequence, not as two
    // separate halves.
    QTest::newRow("outside the basic plane") << QString::fromUtf8("\U0001F9F1") << "kelvara://loc/%F0%9F%A7%B1";
    // A byte-order mark is a character of the id like any other, first or alone too.
    QTest::newRow("byte-order mark first") << QStringLiteral("\uFEFFbox") << "kelvara://loc/%EF%BB%BFbox";
    QTest::newRow("byte-order mark alone") << QStringLiteral("\uFEFF") << "kelvara://loc/%EF%BB%BF";
    QTest::newRow("two byte-order marks") << QStringLiteral("\uFEFF\uFEFFa\uFEFF")
                                          << "kelvara://loc/%EF%BB%BF%EF%BB%BFa%EF%BB%BF";
}

void TestLabelUri::writes()
{
    QFETCH(QString, id);
    QFETCH(QString, uri);
    QCOMPARE(LabelUri::forLocation(id), uri);
    // Every written address reads back to exactly its id.
    QCOMPARE(LabelUri::locationId(uri), std::optional<QString>(id));
}

void TestLabelUri::reads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("id");

    const std::optional<QString> none;
    const std::optional<QString> theId = uuid;
    QTest::newRow("plain") << "kelvara://loc/" + uuid << theId;
    // The scheme and host are matched without regard to case.
    QTest::newRow("scheme and host in capitals") << "KELVARA://LOC/" + uuid << theId;
    // A scanner with Caps Lock on: a UUID's hexadecimal digits mean the same in either case, and
    // the archive writes them in lower case.
    QTest::newRow("all in capitals") << "KELVARA://LOC/" + uuid.toUpper() << theId;
    // An id that has a UUID's shape is folded to lower case.
    QTest::newRow("id in mixed case") << "kelvara://loc/3F2504e0-4F89-41d3-9A0C-0305E82c3301" << theId;
    // %33 decodes to '3', and the decoded id is then a UUID, so it is folded to lower case too.
    QTest::newRow("escaped id in capitals") << QStringLiteral("KELVARA://LOC/%33F2504E0-4F89-41D3-9A0C-0305E82C3301")
                                            << theId;
    // Any other id may name another place in another case.
    QTest::newRow("id keeps its case") << QStringLiteral("Kelvara://Loc/AbC") << some("AbC");
    // With one digit too many it is no longer a UUID, so its capitals stay.
    QTest::newRow("not quite a UUID keeps its case")
        << "kelvara://loc/" + uuid.toUpper() + "0" << std::optional<QString>(uuid.toUpper() + "0");
    QTest::newRow("UUID in braces keeps its case")
        << "kelvara://loc/%7B" + uuid.toUpper() + "%7D" << std::optional<QString>("{" + uuid.toUpper() + "}");
    // Blanks and line ends around the text are trimmed before it is read.
    QTest::newRow("blanks and a line end") << "  kelvara://loc/" + uuid + "\r\n" << theId;
    QTest::newRow("trailing slash") << "kelvara://loc/" + uuid + "/" << theId;
    // Empty path segments are skipped, so doubled and trailing slashes still leave a single
    // segment.
    QTest::newRow("doubled slashes") << "kelvara://loc//" + uuid + "//" << theId;
    // The query is dropped before unescaping, so its bad escape %zz does no harm here, unlike one
    // in the path.
    QTest::newRow("query ignored") << "kelvara://loc/" + uuid + "?v=2&x=%zz" << theId;
    QTest::newRow("fragment ignored") << "kelvara://loc/" + uuid + "#top/more" << theId;
    // Unescaping happens after the path is split, so %2F stays inside the id as a slash.
    QTest::newRow("escaped slash stays in the id") << QStringLiteral("kelvara://loc/a%2Fb") << some("a/b");
    QTest::newRow("lower-case escapes") << QStringLiteral("kelvara://loc/a%2fb%c3%bc")
                                        << some("a/bü");
    // A user and a numeric port in the authority are accepted and ignored.
    QTest::newRow("user and port") << "kelvara://me@loc:80/" + uuid << theId;
    QTest::newRow("escaped byte-order mark first, lower-case escapes")
        << QStringLiteral("kelvara://loc/%ef%bb%bf%41") << std::optional<QString>(QStringLiteral("\uFEFFA"));
    // Typed or pasted in full width, a link reads as its plain form, as a part number does.
    QTest::newRow("all in full width") << fullWidth("kelvara://loc/" + uuid) << theId;
    QTest::newRow("id in full width") << "kelvara://loc/" + fullWidth(uuid) << theId;
    QTest::newRow("scheme in full width, id in capitals") << fullWidth("KELVARA") + "://loc/" + uuid.toUpper()
                                                          << theId;
    // Full-width '%' and hexadecimal digits are folded before unescaping.
    QTest::newRow("full-width escapes") << fullWidth("kelvara://loc/a%2Fb") << some("a/b");
    // What an escape writes is the id's own character, not folded.
    QTest::newRow("escaped full-width character stays") << QStringLiteral("kelvara://loc/%EF%BC%A1")
                                                        << std::optional<QString>(QStringLiteral("\uFF21"));

    // Exactly one non-empty segment is required; two segments, or none, give no id.
    QTest::newRow("two segments") << "kelvara://loc/a/" + uuid << none;
    QTest::newRow("no segment") << QStringLiteral("kelvara://loc/") << none;
    QTest::newRow("no path") << QStringLiteral("kelvara://loc") << none;
    QTest::newRow("only a query") << QStringLiteral("kelvara://loc?id=x") << none;
    QTest::newRow("another host") << "kelvara://link/" + uuid << none;
    // The host must be exactly loc, not merely start with it.
    QTest::newRow("host with a suffix") << "kelvara://loc.example/" + uuid << none;
    QTest::newRow("another scheme") << "https://loc/" + uuid << none;
    // Without the two slashes there is no authority and so no host.
    QTest::newRow("no slashes, so no host") << "kelvara:loc/" + uuid << none;
    QTest::newRow("one slash") << "kelvara:/loc/" + uuid << none;
    QTest::newRow("port not a number") << "kelvara://loc:x/" + uuid << none;
    QTest::newRow("no scheme") << "//loc/" + uuid << none;
    QTest::newRow("bare id") << uuid << none;
    QTest::newRow("empty") << QString() << none;
    QTest::newRow("blanks") << QStringLiteral(" \t\n") << none;
    QTest::newRow("a search text") << QStringLiteral("brick 2x4") << none;
    QTest::newRow("scheme with a blank") << "kel vara://loc/" + uuid << none;
    // An escape cut short or with non-hexadecimal digits rejects the whole text, not just that
    // character.
    QTest::newRow("percent at the end") << QStringLiteral("kelvara://loc/abc%") << none;
    QTest::newRow("one digit escape") << QStringLiteral("kelvara://loc/abc%4") << none;
    QTest::newRow("escape not hex") << QStringLiteral("kelvara://loc/a%zzb") << none;
    // The unescaped bytes must be valid UTF-8: a broken sequence or a lone continuation byte gives
    // no id.
    QTest::newRow("bytes not UTF-8") << QStringLiteral("kelvara://loc/a%C3%28") << none;
    QTest::newRow("lone continuation byte") << QStringLiteral("kelvara://loc/%80") << none;
    // Folding full width does not get past the host check.
    QTest::newRow("full width, another host") << fullWidth("kelvara://link/" + uuid) << none;
}

void TestLabelUri::reads()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, id);
    QCOMPARE(LabelUri::locationId(text), id);
}

void TestLabelUri::veryLongInput()
{
    // A scanner gone astray or a pasted file: long texts are read to the end, not cut.
    const QString longId = QString(200000, u'x') + QStringLiteral("ü/") + QString(200000, u'y');
    // 400,003 characters with a slash in the middle, written as %2F, come back whole.
    QCOMPARE(LabelUri::locationId(LabelUri::forLocation(longId)), std::optional<QString>(longId));
    // Nothing but slashes leaves no segment.
    QCOMPARE(LabelUri::locationId(QStringLiteral("kelvara://loc/") + QString(300000, u'/')), std::nullopt);
    QCOMPARE(LabelUri::locationId(QStringLiteral("kelvara://loc/") + QString(300000, u'%')), std::nullopt);
    // 100,001 segments are too many for a single id.
    QCOMPARE(LabelUri::locationId(QStringLiteral("kelvara://loc/a") + QStringLiteral("/b").repeated(100000)),
             std::nullopt);
    // A long run of letters with no scheme gives no id.
    QCOMPARE(LabelUri::locationId(QString(400000, u'k')), std::nullopt);
}

QTEST_APPLESS_MAIN(TestLabelUri)
#include "tst_label_uri.moc"

/*
 * These tests call the link-code helpers of OnlineLinkUri as plain functions. formatTyped turns
 * free typing or a paste into upper-case groups of four, drops look-alike and other characters,
 * and stops at twelve characters. grouped only adds the hyphens. normalize and forCode give the
 * bare upper-case code.
 */
#include <QtTest>

#include "sync/online/link_code.h"

using namespace kelvara::sync;

class TestLinkCode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typed_data();
    void typed();
    void grouped_data();
    void grouped();
    void uriHoldsTheNormalForm();
};

// What the code field shows after the user typed or pasted `text`.
void TestLinkCode::typed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("small letters, a blank and hyphens") << "abcd efgh-jkmn" << "ABCD-EFGH-JKMN";
    // I, 0, L, 1 and O are all removed, which leaves nothing to show.
    QTest::newRow("look-alikes drop out") << "I0L1O" << "";
    // Of 13 valid characters, only the first 12 are kept.
    QTest::newRow("a 13th character is dropped") << "ABCDEFGHJKMNP" << "ABCD-EFGH-JKMN";
    QTest::newRow("partial code") << "ab-cd ef" << "ABCD-EF";
    // Separators are removed first, so a paste in groups of three comes out regrouped in fours.
    QTest::newRow("a pasted code in other groups") << "abc-def-ghj-kmn" << "ABCD-EFGH-JKMN";
    QTest::newRow("other characters") << "a!b?c😀d" << "ABCD";
}

void TestLinkCode::typed()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const QString formatted = OnlineLinkUri::formatTyped(text);
    QCOMPARE(formatted, shown);
    // 14 is 12 characters plus the 2 hyphens between three groups of four.
    QVERIFY(formatted.size() <= 14);
    // Formatting what is shown changes nothing.
    QCOMPARE(OnlineLinkUri::formatTyped(formatted), formatted);
}

void TestLinkCode::grouped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("groups");
    QTest::newRow("six, with a hyphen and a blank") << "ab-cd ef" << "ABCD-EF";
    QTest::newRow("twelve") << "abcdefghjkmn" << "ABCD-EFGH-JKMN";
    QTest::newRow("none") << "" << "";
}

void TestLinkCode::grouped()
{
    QFETCH(QString, text);
    QFETCH(QString, groups);
    QCOMPARE(OnlineLinkUri::grouped(text), groups);
}

void TestLinkCode::uriHoldsTheNormalForm()
{
    QCOMPARE(OnlineLinkUri::forCode(QStringLiteral("abcd-EFGH-jkmn")).toString(),
             QStringLiteral("kelvara://link/ABCDEFGHJKMN"));
    QCOMPARE(OnlineLinkUri::normalize(QStringLiteral(" ab-cd\tef ")), QStringLiteral("ABCDEF"));
}

// QTEST_APPLESS_MAIN creates no application object, and these static calls do without one.
QTEST_APPLESS_MAIN(TestLinkCode)
#include "tst_link_code.moc"

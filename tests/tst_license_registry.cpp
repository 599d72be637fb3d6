#include <QTemporaryDir>
#include <QtTest>

#include "license_registry.h"
#include "support/test_support.h"

using namespace kelvara;
using kelvara::test::writeFile;

namespace {

// Reduces entries to their names, so the order can be compared as one string list.
QStringList namesOf(const QList<LicenseEntry> &entries)
{
    QStringList names;
    for (const LicenseEntry &e : entries)
        names.append(e.name);
    return names;
}

} // namespace

class TestLicenseRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shippedFontLicensesInOrder();
    void readsNothingBeforeAsked();
};

void TestLicenseRegistry::shippedFontLicensesInOrder()
{
    LicenseRegistry registry;
    registerFontLicenses(registry);
    const QList<LicenseEntry> entries = registry.entries();
    QCOMPARE(namesOf(entries), (QStringList{"Nunito", "Rubik", "Fredoka"}));
    for (const LicenseEntry &e : entries) {
        QVERIFY2(e.text.startsWith(QStringLiteral("Copyright ")) && e.text.contains(e.name + QStringLiteral(" Project Authors")),
                 qPrintable(e.name));
        QVERIFY(e.text.contains(QStringLiteral("SIL OPEN FONT LICENSE Version 1.1")));
    }
}

void TestLicenseRegistry::readsNothingBeforeAsked()
{
    QTemporaryDir dir;
    LicenseRegistry registry;
    // Registered over an empty folder: the texts arrive only afterwards.
    registerFontLicenses(registry, dir.path());
    int asked = 0;
    // The counter shows the source is called only when entries are asked for, and only once.
    registry.addSource([&asked]() -> std::optional<LicenseEntry> {
        ++asked;
        return LicenseEntry{QStringLiteral("Other"), QStringLiteral("other text")};
    });
    QCOMPARE(asked, 0);
    writeFile(dir.filePath(QStringLiteral("OFL-fredoka.txt")), "fredoka text");
    writeFile(dir.filePath(QStringLiteral("OFL-nunito.txt")), "nunito text");

    // No file is written for the third font, so reading it warns; ignoreMessage both allows that
    // warning and fails the test if it never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Rubik")));
    const QList<LicenseEntry> expected{{QStringLiteral("Nunito"), QStringLiteral("nunito text")},
                                       {QStringLiteral("Fredoka"), QStringLiteral("fredoka text")},
                                       {QStringLiteral("Other"), QStringLiteral("other text")}};
    QCOMPARE(registry.entries(), expected);
    // Asked once: later reads give the same entries.
    writeFile(dir.filePath(QStringLiteral("OFL-nunito.txt")), "changed");
    QCOMPARE(registry.entries(), expected);
    QCOMPARE(asked, 1);
}

QTEST_APPLESS_MAIN(TestLicenseRegistry)
#include "tst_license_registry.moc"

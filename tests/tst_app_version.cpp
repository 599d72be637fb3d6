/*
 * Tests the version helpers in turn. fullVersion joins a version and a build number with '+'.
 * displayVersion puts the build number in parentheses. versionText reads a product version string
 * and falls back to "?". The built-in product version must match the CMake project version, and
 * userAgent must name the platform. The _data functions list inputs with their expected text for
 * the matching test.
 */
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include "app_version.h"
#include "support/test_support.h"

using namespace kelvara;

class TestAppVersion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fullVersionJoinsTheBuildNumber_data();
    void fullVersionJoinsTheBuildNumber();
    void displayVersion_data();
    void displayVersion();
    void versionTextOfTheProductVersion_data();
    void versionTextOfTheProductVersion();
    void builtInVersionIsTheProjectVersion();
    void userAgentNamesThePlatform();
};

void TestAppVersion::fullVersionJoinsTheBuildNumber_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("buildNumber");
    QTest::addColumn<QString>("expected");

    QTest::newRow("with a build number") << "1.1.1" << "5" << "1.1.1+5";
    QTest::newRow("empty build number") << "1.1.1" << "" << "1.1.1";
    // A build number that is empty or equal to the version is left out, so the bare version comes
    // back.
    QTest::newRow("build number equal to the version") << "1.1.1" << "1.1.1" << "1.1.1";
}

void TestAppVersion::fullVersionJoinsTheBuildNumber()
{
    QFETCH(QString, version);
    QFETCH(QString, buildNumber);
    QFETCH(QString, expected);
    QCOMPARE(fullVersion(version, buildNumber), expected);
}

void TestAppVersion::displayVersion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("build number in parentheses") << "1.1.1+5" << "1.1.1 (5)";
    // Only the first '+' separates the version: "2.0+a+b" gives the build "a+b".
    QTest::newRow("split at the first plus") << "2.0+a+b" << "2.0 (a+b)";
    QTest::newRow("version alone") << "1.1.1" << "1.1.1";
    // Text without '+' is returned unchanged, even "?".
    QTest::newRow("unreadable") << "?" << "?";
}

void TestAppVersion::displayVersion()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(kelvara::displayVersion(text), expected);
}

void TestAppVersion::versionTextOfTheProductVersion_data()
{
    QTest::addColumn<QString>("productVersion");
    QTest::addColumn<QString>("expected");

    QTest::newRow("version and build") << "2.0.3+12" << "2.0.3+12";
    QTest::newRow("version alone") << "2.0.3" << "2.0.3";
    // An empty build number after the '+' is dropped, leaving "2.0.3".
    QTest::newRow("empty build number") << "2.0.3+" << "2.0.3";
    QTest::newRow("build equal to version") << "2.0.3+2.0.3" << "2.0.3";
    // An empty string or nothing before the '+' gives "?".
    QTest::newRow("nothing") << "" << "?";
    QTest::newRow("no version before the plus") << "+12" << "?";
}

void TestAppVersion::versionTextOfTheProductVersion()
{
    QFETCH(QString, productVersion);
    QFETCH(QString, expected);
    QCOMPARE(versionText(productVersion), expected);
}

void TestAppVersion::builtInVersionIsTheProjectVersion()
{
    QFile cmake(kelvara::test::sourcePath(QStringLiteral("CMakeLists.txt")));
    QVERIFY(cmake.open(QIODevice::ReadOnly));
    // Captures the dotted number that follows VERSION in the project() call.
    const auto match = QRegularExpression(QStringLiteral(R"(project\(Kelvara VERSION ([0-9.]+))"))
                           .match(QString::fromUtf8(cmake.readAll()));
    QVERIFY(match.hasMatch());
    // Only the part before '+' is compared, since the project version in CMakeLists.txt carries no
    // build number.
    QCOMPARE(builtInProductVersion().section(QLatin1Char('+'), 0, 0), match.captured(1));
    // Called without an argument, versionText gives the built-in product version unchanged.
    QCOMPARE(versionText(), builtInProductVersion());
}

void TestAppVersion::userAgentNamesThePlatform()
{
#if defined(Q_OS_LINUX)
    const QString platform = QStringLiteral("linux");
#elif defined(Q_OS_WIN)
    const QString platform = QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    const QString platform = QStringLiteral("macos");
#else
    // On other systems the expected platform name is the kernel type.
    const QString platform = QSysInfo::kernelType();
#endif
    QCOMPARE(userAgent(QStringLiteral("2.0.3+12")), QStringLiteral("Kelvara/2.0.3+12 (%1)").arg(platform));
    // The version text goes into the agent exactly as given, "?" included.
    QCOMPARE(userAgent(QStringLiteral("?")), QStringLiteral("Kelvara/? (%1)").arg(platform));
}

QTEST_APPLESS_MAIN(TestAppVersion)
#include "tst_app_version.moc"

/*
 * Unit tests for the Windows glue, run against FakeWin32Calls, which answers each system call from
 * fields a test sets and appends one text line per call to `calls`. Each test sets those fields,
 * drives the glue (darkTitleBar, isThemeChange, TitleBarFollower, attachConsole, ComApartment) and
 * compares `calls` with an exact expected list, so both which calls happen and their order are
 * checked. Each data-driven test pairs a `_data` slot that fills a table of rows with a slot that
 * fetches each row's columns by name and type.
 */
#include <map>

#include <QtTest>

#include "windows/com_apartment.h"
#include "windows/console.h"
#include "windows/title_bar.h"

using namespace kelvara::windows;

namespace {

// Every stream other than StandardStream::output maps to "stderr"; these names are the keys of the
// fake's stream sets and also appear in the recorded call text.
QString streamName(StandardStream stream)
{
    return stream == StandardStream::output ? QStringLiteral("stdout") : QStringLiteral("stderr");
}

// Answers as the system would and writes down every call in order.
class FakeWin32Calls : public Win32Calls
{
public:
    // Answers readUserDword, keyed by (key, value name); a pair absent from the map reads as no
    // value, which the title bar tests use for a missing setting.
    std::map<std::pair<std::u16string, std::u16string>, std::uint32_t> registry;
    bool parentConsole = false;
    bool debugger = false;
    bool canAllocate = true;
    // Streams named here report having a target; streamHasTarget is not recorded, so it never
    // appears in `calls`, only its effect on which reopens follow.
    QSet<QString> streamsWithTarget;
    // Streams named here fail reopenOnConsole; all other streams succeed.
    QSet<QString> streamsThatCannotReopen;
    bool apartmentWorks = true;
    // Every recorded call in order, as text lines the tests compare verbatim; tests clear it
    // between phases.
    QStringList calls;

    std::optional<std::uint32_t> readUserDword(const std::u16string &key, const std::u16string &name) override
    {
        calls << QStringLiteral("read %1\\%2").arg(QString::fromStdU16String(key), QString::fromStdU16String(name));
        const auto found = registry.find({key, name});
        return found == registry.end() ? std::nullopt : std::optional(found->second);
    }
    void setWindowBoolAttribute(WindowHandle window, unsigned attribute, bool value) override
    {
        // The handle is written as an integer, so the window 0x4242 appears as 16962 in the
        // expected lines.
        calls << QStringLiteral("attribute %1 of %2 = %3")
                     .arg(attribute)
                     .arg(quintptr(window))
                     .arg(value ? QStringLiteral("true") : QStringLiteral("false"));
    }
    bool attachParentConsole() override { return record(QStringLiteral("attach parent"), parentConsole); }
    bool debuggerPresent() override { return record(QStringLiteral("debugger?"), debugger); }
    bool allocateConsole() override { return record(QStringLiteral("allocate"), canAllocate); }
    bool streamHasTarget(StandardStream stream) override { return streamsWithTarget.contains(streamName(stream)); }
    bool reopenOnConsole(StandardStream stream) override
    {
        return record(QStringLiteral("reopen %1").arg(streamName(stream)),
                      !streamsThatCannotReopen.contains(streamName(stream)));
    }
    void duplicateOutputOnto(int descriptor) override { calls << QStringLiteral("dup stdout onto %1").arg(descriptor); }
    void resyncStreams() override { calls << QStringLiteral("resync"); }
    bool initializeApartment() override { return record(QStringLiteral("COM in"), apartmentWorks); }
    void uninitializeApartment() override { calls << QStringLiteral("COM out"); }

private:
    // Logs `call` and then returns the configured answer, for calls whose result the glue acts on.
    bool record(const QString &call, bool answer)
    {
        calls << call;
        return answer;
    }
};

// Window handle used throughout the title bar tests; as an integer 0x4242 prints as 16962 in
// recorded attribute calls.
const auto window = reinterpret_cast<WindowHandle>(quintptr(0x4242));
// Must equal the text readUserDword logs for personalizeKey and appsUseLightThemeValue, the pair
// setTheme writes.
const QString readTheme =
    QStringLiteral(R"(read Software\Microsoft\Windows\CurrentVersion\Themes\Personalize\AppsUseLightTheme)");

void setTheme(FakeWin32Calls &fake, std::uint32_t value)
{
    fake.registry[{personalizeKey, appsUseLightThemeValue}] = value;
}

} // namespace

class TestWindowsGlue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void titleBarDecision_data();
    void titleBarDecision();
    void themeChangeMessages_data();
    void themeChangeMessages();
    void titleBarWithoutValueIsLeftAlone();
    void titleBarFollowsAFlip();
    void console_data();
    void console();
    void apartmentIsReleasedOnlyWhenMade();
};

void TestWindowsGlue::titleBarDecision_data()
{
    QTest::addColumn<std::optional<std::uint32_t>>("value");
    QTest::addColumn<std::optional<bool>>("dark");

    // A value of 0 gives a dark title bar, 1 and 0xFFFFFFFF give light, and no value gives no
    // decision at all.
    QTest::newRow("dark apps") << std::optional<std::uint32_t>(0) << std::optional(true);
    QTest::newRow("light apps") << std::optional<std::uint32_t>(1) << std::optional(false);
    QTest::newRow("any other value is light") << std::optional<std::uint32_t>(0xFFFFFFFF) << std::optional(false);
    QTest::newRow("missing or not a DWORD") << std::optional<std::uint32_t>() << std::optional<bool>();
}

void TestWindowsGlue::titleBarDecision()
{
    QFETCH(std::optional<std::uint32_t>, value);
    QFETCH(std::optional<bool>, dark);
    QCOMPARE(darkTitleBar(value), dark);
}

void TestWindowsGlue::themeChangeMessages_data()
{
    QTest::addColumn<unsigned>("message");
    QTest::addColumn<QString>("area");
    QTest::addColumn<bool>("isChange");

    // A colorization change counts with no area; a setting change counts only when its area is
    // exactly ImmersiveColorSet, so no area, another area or that name with extra characters do
    // not, and another message naming that area does not either.
    QTest::newRow("colorization") << colorizationChangedMessage << QString() << true;
    QTest::newRow("colour set changed") << settingChangeMessage << QStringLiteral("ImmersiveColorSet") << true;
    QTest::newRow("setting change without an area") << settingChangeMessage << QString() << false;
    QTest::newRow("another setting") << settingChangeMessage << QStringLiteral("Policy") << false;
    QTest::newRow("a longer name") << settingChangeMessage << QStringLiteral("ImmersiveColorSetX") << false;
    QTest::newRow("another message naming the area") << 0x0005u << QStringLiteral("ImmersiveColorSet") << false;
}

void TestWindowsGlue::themeChangeMessages()
{
    QFETCH(unsigned, message);
    QFETCH(QString, area);
    QFETCH(bool, isChange);
    const std::u16string text = area.toStdU16String();
    // A null QString means a message without area text and is passed as nullptr; `text` outlives
    // the call, so c_str() stays valid during it.
    QCOMPARE(isThemeChange(message, area.isNull() ? nullptr : text.c_str()), isChange);
}

void TestWindowsGlue::titleBarWithoutValueIsLeftAlone()
{
    FakeWin32Calls fake;
    TitleBarFollower follower(fake, window);
    follower.onMessage(window, colorizationChangedMessage, nullptr);
    // With no registry value the constructor reads once and the colorization message reads again,
    // and neither read leads to an attribute call.
    QCOMPARE(fake.calls, QStringList({readTheme, readTheme}));
}

void TestWindowsGlue::titleBarFollowsAFlip()
{
    FakeWin32Calls fake;
    setTheme(fake, 0);
    TitleBarFollower follower(fake, window);
    // Construction reads the theme and applies it at once: value 0 sets attribute 20 of window
    // 16962 to true.
    QCOMPARE(fake.calls, QStringList({readTheme, QStringLiteral("attribute 20 of 16962 = true")}));

    // The user switches to light apps: nothing until the system says so, to this window.
    fake.calls.clear();
    setTheme(fake, 1);
    // A message that is neither change message is ignored even for this window, and a colour-set
    // change sent to another handle (0x99) is ignored too, so no read happens.
    follower.onMessage(window, 0x0005u, nullptr);
    const std::u16string area = colorSetArea;
    follower.onMessage(reinterpret_cast<WindowHandle>(quintptr(0x99)), settingChangeMessage, area.c_str());
    QCOMPARE(fake.calls, QStringList());
    // Only this window with the colour-set area rereads the value; 1 now turns the attribute off.
    follower.onMessage(window, settingChangeMessage, area.c_str());
    QCOMPARE(fake.calls, QStringList({readTheme, QStringLiteral("attribute 20 of 16962 = false")}));

    fake.calls.clear();
    setTheme(fake, 0);
    // A colorization message without area text also rereads, and value 0 turns the attribute back
    // on.
    follower.onMessage(window, colorizationChangedMessage, nullptr);
    QCOMPARE(fake.calls, QStringList({readTheme, QStringLiteral("attribute 20 of 16962 = true")}));
}

void TestWindowsGlue::console_data()
{
    QTest::addColumn<bool>("parentConsole");
    QTest::addColumn<bool>("debugger");
    QTest::addColumn<bool>("canAllocate");
    QTest::addColumn<QStringList>("withTarget");
    QTest::addColumn<QStringList>("cannotReopen");
    QTest::addColumn<QStringList>("calls");

    const QStringList none;
    // With a parent console both streams are reopened and resynced, without asking about a
    // debugger or allocating.
    QTest::newRow("started from a console")
        << true << false << true << none << none
        << QStringList{"attach parent", "reopen stdout", "reopen stderr", "resync"};
    // A stream that already has a target is not reopened, so stdout redirected to a file keeps it
    // and only stderr is reopened.
    QTest::newRow("from a console, output redirected to a file")
        << true << false << true << QStringList{"stdout"} << none
        << QStringList{"attach parent", "reopen stderr", "resync"};
    // Without a parent console and without a debugger the glue stops after asking, allocating
    // nothing and touching no stream.
    QTest::newRow("no console, no debugger") << false << false << true << none << none
                                             << QStringList{"attach parent", "debugger?"};
    QTest::newRow("debugged: a new console")
        << false << true << true << none << none
        << QStringList{"attach parent", "debugger?", "allocate", "reopen stdout", "reopen stderr", "resync"};
    // When allocation fails, no stream is reopened and nothing is resynced.
    QTest::newRow("debugged, no console to be had")
        << false << true << false << none << none << QStringList{"attach parent", "debugger?", "allocate"};
    // Each failed reopen is followed by duplicating standard output onto that stream's descriptor:
    // 1 after stdout, 2 after stderr.
    QTest::newRow("reopening fails: standard output's descriptor instead")
        << false << true << true << none << QStringList{"stdout", "stderr"}
        << QStringList{"attach parent", "debugger?", "allocate", "reopen stdout", "dup stdout onto 1",
                       "reopen stderr", "dup stdout onto 2", "resync"};
}

void TestWindowsGlue::console()
{
    QFETCH(bool, parentConsole);
    QFETCH(bool, debugger);
    QFETCH(bool, canAllocate);
    QFETCH(QStringList, withTarget);
    QFETCH(QStringList, cannotReopen);
    QFETCH(QStringList, calls);
    FakeWin32Calls fake;
    fake.parentConsole = parentConsole;
    fake.debugger = debugger;
    fake.canAllocate = canAllocate;
    // Sets built from the row's lists, so stream lookups do not depend on order.
    fake.streamsWithTarget = QSet<QString>(withTarget.begin(), withTarget.end());
    fake.streamsThatCannotReopen = QSet<QString>(cannotReopen.begin(), cannotReopen.end());
    // Only attachConsole runs; the recorded calls must equal the row's list exactly.
    attachConsole(fake);
    QCOMPARE(fake.calls, calls);
}

void TestWindowsGlue::apartmentIsReleasedOnlyWhenMade()
{
    FakeWin32Calls fake;
    {
        // The apartment releases COM in its destructor when the scope closes, and only if its
        // initialization succeeded: the failed case below logs COM in alone.
        const ComApartment apartment(fake);
        QVERIFY(apartment.initialized());
        QCOMPARE(fake.calls, QStringList{QStringLiteral("COM in")});
    }
    QCOMPARE(fake.calls, QStringList({QStringLiteral("COM in"), QStringLiteral("COM out")}));

    fake.calls.clear();
    fake.apartmentWorks = false;
    {
        const ComApartment apartment(fake);
        QVERIFY(!apartment.initialized());
    }
    QCOMPARE(fake.calls, QStringList{QStringLiteral("COM in")});
}

// Runs the tests without creating a Qt application object.
QTEST_APPLESS_MAIN(TestWindowsGlue)
#include "tst_windows_glue.moc"

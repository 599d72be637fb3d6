/*
 * Tests the preferences store: loading a JSON file into a Preferences value, writing the value
 * back as compact JSON with keys in a fixed order, and telling listeners of changes. Data-driven
 * rows feed file contents or a PreferencesChange through the same load and update path, and init()
 * gives every test function a fresh temporary folder. A missing, damaged or mistyped input falls
 * back to defaults field by field, and loading leaves the file untouched. update() emits changed
 * before its asynchronous write finishes, and reports a failed write both through the returned
 * future and through writeFailed, keeping the new value in memory.
 */
#include <optional>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "files/json_file.h"
#include "preferences_store.h"
#include "support/test_support.h"

using namespace kelvara;
using kelvara::test::await;
using kelvara::test::failureOf;
using kelvara::test::readFile;
using kelvara::test::writeFile;

// Lets Preferences and PreferencesChange be used as QTest data columns.
Q_DECLARE_METATYPE(kelvara::Preferences)
Q_DECLARE_METATYPE(kelvara::PreferencesChange)

namespace QTest {
// Makes QCOMPARE failures print preferences as their compact JSON; qstrdup is used because QTest
// frees the returned string with delete[].
template<>
char *toString(const kelvara::Preferences &p)
{
    return qstrdup(compactJson(p.toJson()).constData());
}
} // namespace QTest

namespace {

// The file form of the default label settings.
const QByteArray defaultLabels =
    R"({"layout":"avery-3474","customSheet":{"labelWidth":70,"labelHeight":37,"columns":3,"rows":8,)"
    R"("pageWidth":210,"pageHeight":297,"marginLeft":0,"marginTop":0.5,"gapX":0,"gapY":0},)"
    R"("customRoll":{"labelWidth":62,"labelHeight":29},"showName":true,"showPath":true,)"
    R"("showContents":false,"showImage":false,"outline":false,"rotate":false})";

// The file form of the defaults, with the palette given.
QByteArray defaultFile(const QByteArray &palette = "scaffale", const QByteArray &tail = {})
{
    // Keys come in the order the writer emits them: palette, themeMode, labels, the two photo
    // flags, then any optional keys given as tail. For example, defaultFile("mattoncino") is the
    // default file with only the palette changed.
    return R"({"palette":")" + palette + R"(","themeMode":"system","labels":)" + defaultLabels
        + R"(,"photoRecognitionAccepted":false,"photoBatchReviewLater":false)" + tail + "}";
}

} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void readsTheFile_data();
    void readsTheFile();
    void writesCompactJsonInKeyOrder_data();
    void writesCompactJsonInKeyOrder();
    void copyWithKeepsWhatIsNotGiven();

    void tellsListenersBeforeWriting();
    void quickUpdatesEndWithTheLastOnDisk();
    void unreadableFileFailsTheLoad();
    void failedWriteIsReportedAndKeepsTheValue();
    void failedWriteKeepsTheOldFile();

private:
    // Optional, so that emplace() in init() destroys the previous QTemporaryDir, and with it the
    // previous folder, before making a new one.
    std::optional<QTemporaryDir> m_dir;
    QString path() const { return m_dir->filePath(QStringLiteral("preferences.json")); }
};

void TestPreferences::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestPreferences::readsTheFile_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Preferences>("expected");

    // Each expected value is the defaults with only the named fields changed, so a row states just
    // what the file overrides.
    const Preferences defaults;
    auto with = [&](const PreferencesChange &change) { return defaults.copyWith(change); };

    QTest::newRow("missing file") << false << QByteArray() << defaults;
    QTest::newRow("empty file") << true << QByteArray() << defaults;
    // Truncated JSON, a top level that is not an object, and null all load as plain defaults
    // instead of failing.
    QTest::newRow("not JSON") << true << QByteArray(R"({"palette":)") << defaults;
    QTest::newRow("an array") << true << QByteArray("[]") << defaults;
    QTest::newRow("null") << true << QByteArray("null") << defaults;
    QTest::newRow("empty object") << true << QByteArray("{}") << defaults;
    QTest::newRow("only the palette") << true << QByteArray(R"({"palette":"scatola"})")
                                      << with({.palette = AppPalette::scatola});
    // Enum names must match exactly: differently cased names are ignored, and both fields keep
    // their defaults.
    QTest::newRow("names differing in case") << true << QByteArray(R"({"palette":"Scatola","themeMode":"DARK"})")
                                             << defaults;
    QTest::newRow("every key") << true
                               << QByteArray(R"({"palette":"mattoncino","themeMode":"dark","languageCode":"pt",)"
                                             R"("labels":{"showImage":true},"photoRecognitionAccepted":true,)"
                                             R"("photoBatchReviewLater":true,"expandedLocations":["b","a"]})")
                               << with({.palette = AppPalette::mattoncino,
                                        .themeMode = ThemeMode::dark,
                                        .languageCode = LanguageChoice{QStringLiteral("pt")},
                                        .labels = [] {
                                            labels::LabelSettings l;
                                            l.showImage = true;
                                            return l;
                                        }(),
                                        .photoRecognitionAccepted = true,
                                        .photoBatchReviewLater = true,
                                        .expandedLocations = QStringList{"b", "a"}});
    // Label settings are checked key by key: the layout value, the huge column count and the text
    // given for showPath are dropped, while the valid roll width and outline still apply.
    QTest::newRow("label settings checked key by key")
        << true
        << QByteArray(R"({"labels":{"layout":"avery-9999","customSheet":{"columns":1e30},)"
                      R"("customRoll":{"labelWidth":40},"showPath":"no","outline":true}})")
        << with({.labels = labels::LabelSettings().copyWith(
                     {.customRoll = labels::LabelSettings::defaultCustomRoll().copyWith({.labelWidth = 40}),
                      .outline = true})});
    // Only the JSON literal true counts: the string "true" and the number 1 leave both flags
    // false.
    QTest::newRow("booleans that are not the literal true")
        << true << QByteArray(R"({"photoRecognitionAccepted":"true","photoBatchReviewLater":1})") << defaults;
    QTest::newRow("values of the wrong type")
        << true
        << QByteArray(R"({"palette":2,"themeMode":null,"languageCode":7,"labels":"x","expandedLocations":{"a":1}})")
        << defaults;
    // Members that are not strings are skipped, and the duplicate "a" is dropped after its first
    // place, leaving a, b.
    QTest::newRow("open places among other values")
        << true << QByteArray(R"({"expandedLocations":["a",3,"b",null,"a",["c"]]})")
        << with({.expandedLocations = QStringList{"a", "b"}});
    // A string where a list belongs leaves the field unset, which differs from the empty list of
    // the next row.
    QTest::newRow("open places as a text") << true << QByteArray(R"({"expandedLocations":"a"})") << defaults;
    QTest::newRow("no open places") << true << QByteArray(R"({"expandedLocations":[]})")
                                    << with({.expandedLocations = QStringList()});
    QTest::newRow("unknown keys") << true << QByteArray(R"({"zoom":2,"themeMode":"light"})")
                                  << with({.themeMode = ThemeMode::light});
    // The language code is kept exactly as read, with no check of its content.
    QTest::newRow("language taken unchecked") << true << QByteArray(R"({"languageCode":"<b>xx</b>"})")
                                              << with({.languageCode = LanguageChoice{QStringLiteral("<b>xx</b>")}});
}

void TestPreferences::readsTheFile()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(Preferences, expected);

    if (exists)
        writeFile(path(), content);
    // load() reads the file once, here; every comparison below works on this single read.
    const auto store = PreferencesStore::load(path());
    QCOMPARE(store->value(), expected);
    // Loading never writes.
    QCOMPARE(QFile::exists(path()), exists);
    if (exists)
        QCOMPARE(readFile(path()), content);
}

void TestPreferences::writesCompactJsonInKeyOrder_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: no file
    QTest::addColumn<PreferencesChange>("change");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("the first update creates the file") << QByteArray() << PreferencesChange{} << defaultFile();
    // The duplicate "p2" is dropped on writing, and the optional keys languageCode and
    // expandedLocations follow the fixed ones.
    QTest::newRow("every field")
        << QByteArray()
        << PreferencesChange{.palette = AppPalette::scatola,
                             .themeMode = ThemeMode::dark,
                             .languageCode = LanguageChoice{QStringLiteral("it")},
                             .photoRecognitionAccepted = true,
                             .photoBatchReviewLater = true,
                             .expandedLocations = QStringList{"p2", "p1", "p2"}}
        << QByteArray(R"({"palette":"scatola","themeMode":"dark","labels":)" + defaultLabels
                      + R"(,"photoRecognitionAccepted":true,"photoBatchReviewLater":true,)"
                        R"("languageCode":"it","expandedLocations":["p2","p1"]})");
    // An empty LanguageChoice clears the language, so the key leaves the file and the result
    // equals the default file.
    QTest::newRow("language cleared") << QByteArray(R"({"languageCode":"de"})")
                                      << PreferencesChange{.languageCode = LanguageChoice{}} << defaultFile();
    QTest::newRow("no open places") << QByteArray()
                                    << PreferencesChange{.expandedLocations = QStringList()}
                                    << defaultFile("scaffale", R"(,"expandedLocations":[])");
    // Keys the store does not know are not carried over into the rewritten file.
    QTest::newRow("unknown keys dropped") << QByteArray(R"({"zoom":2,"palette":"mattoncino"})")
                                          << PreferencesChange{} << defaultFile("mattoncino");
    // onlineServiceUrl is kept: a value already in the file survives a rewrite even though the
    // change does not mention it.
    QTest::newRow("the service address set by hand is kept")
        << QByteArray(R"({"onlineServiceUrl":"https://kelvara.example","palette":"mattoncino"})") << PreferencesChange{}
        << defaultFile("mattoncino", R"(,"onlineServiceUrl":"https://kelvara.example")");
    // onlineDeviceName is written after onlineServiceUrl.
    QTest::newRow("the name of the last link kept after the address")
        << QByteArray(R"({"onlineServiceUrl":"https://kelvara.example"})")
        << PreferencesChange{.onlineDeviceName = QStringLiteral("Anna's desk")}
        << defaultFile("scaffale", R"(,"onlineServiceUrl":"https://kelvara.example","onlineDeviceName":"Anna's desk")");
    // Quotes, backslashes and newlines are escaped, while the non-ASCII letter is written as plain
    // UTF-8.
    QTest::newRow("text escaped") << QByteArray()
                                  << PreferencesChange{.languageCode = LanguageChoice{QStringLiteral("a\"b\\c\nü")}}
                                  << defaultFile("scaffale", R"(,"languageCode":"a\"b\\c\nü")");
}

void TestPreferences::writesCompactJsonInKeyOrder()
{
    QFETCH(QByteArray, before);
    QFETCH(PreferencesChange, change);
    QFETCH(QByteArray, expected);

    if (!before.isEmpty())
        writeFile(path(), before);
    const auto store = PreferencesStore::load(path());
    // The written bytes are checked, and then that loading them gives back the same value.
    const Preferences written = store->value().copyWith(change);
    // The update returns a future for the write; await blocks until the file is on disk.
    await(store->update(written));
    QCOMPARE(readFile(path()), expected);
    QCOMPARE(PreferencesStore::load(path())->value(), written);
}

void TestPreferences::copyWithKeepsWhatIsNotGiven()
{
    const Preferences start = Preferences().copyWith({.palette = AppPalette::mattoncino,
                                                      .languageCode = LanguageChoice{QStringLiteral("fr")},
                                                      .expandedLocations = QStringList{"a"}});
    const Preferences dark = start.copyWith({.themeMode = ThemeMode::dark});
    QCOMPARE(dark.palette, AppPalette::mattoncino);
    QCOMPARE(dark.languageCode, std::optional<QString>(QStringLiteral("fr")));
    QCOMPARE(dark.expandedLocations, std::optional<QStringList>(QStringList{"a"}));
    QCOMPARE(dark.themeMode, ThemeMode::dark);
    // Not giving the language keeps it; an empty choice clears it.
    QCOMPARE(dark.copyWith({}).languageCode, dark.languageCode);
    QVERIFY(!dark.copyWith({.languageCode = LanguageChoice{}}).languageCode.has_value());
}

void TestPreferences::tellsListenersBeforeWriting()
{
    const auto store = PreferencesStore::load(path());
    const Preferences dark = store->value().copyWith({.themeMode = ThemeMode::dark});
    std::optional<bool> fileExisted;
    std::optional<Preferences> told;
    // The slot runs inside update(): it records whether the file exists yet, and checks that
    // value() already holds the new preferences.
    connect(store.get(), &PreferencesStore::changed, this, [&](const Preferences &p) {
        fileExisted = QFile::exists(path());
        told = p;
        QCOMPARE(store->value(), dark);
    });
    QFuture<void> written = store->update(dark);
    // told is set before any waiting, so changed was emitted synchronously inside update().
    QVERIFY(told.has_value());
    QCOMPARE(*told, dark);
    // value_or(true) makes this check fail as well if the slot never ran.
    QCOMPARE(fileExisted.value_or(true), false);
    await(written);
    QCOMPARE(PreferencesStore::load(path())->value(), dark);
}

void TestPreferences::quickUpdatesEndWithTheLastOnDisk()
{
    const auto store = PreferencesStore::load(path());
    QList<QFuture<void>> writes;
    QStringList open;
    // Twenty updates without waiting, each adding one more place; only the last future is awaited.
    for (int i = 0; i < 20; ++i) {
        open.append(QStringLiteral("place-%1").arg(i));
        writes.append(store->update(store->value().copyWith({.expandedLocations = open})));
    }
    await(writes.last());
    // Every earlier future has also completed, and none was cancelled, though only the last one
    // was awaited.
    for (const QFuture<void> &w : writes)
        QVERIFY(w.isFinished() && !w.isCanceled());
    // The file ends with all 20 places, so no earlier write landed after the last one.
    QCOMPARE(PreferencesStore::load(path())->value().expandedLocations, std::optional<QStringList>(open));
}

void TestPreferences::unreadableFileFailsTheLoad()
{
    // A folder at the file's path makes reading fail; load() then throws a FileError naming the
    // file instead of falling back to defaults.
    QVERIFY(QDir().mkpath(path()));
    try {
        PreferencesStore::load(path());
        QFAIL("a folder in place of the file was read");
    } catch (const FileError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("preferences.json")), qPrintable(e.message()));
    }
}

void TestPreferences::failedWriteIsReportedAndKeepsTheValue()
{
    // The file's folder cannot be made: a file stands where it should be.
    const QString blocker = m_dir->filePath(QStringLiteral("support"));
    writeFile(blocker, "not a folder");
    const auto store = PreferencesStore::load(QDir(blocker).filePath(QStringLiteral("preferences.json")));
    QSignalSpy changed(store.get(), &PreferencesStore::changed);
    QSignalSpy failed(store.get(), &PreferencesStore::writeFailed);

    const Preferences dark = store->value().copyWith({.themeMode = ThemeMode::dark});
    // The update's future fails, with a message naming the blocking path.
    const std::optional<QString> failure = failureOf(store->update(dark));
    QVERIFY(failure.has_value());
    QVERIFY2(failure->contains(QStringLiteral("support")), qPrintable(*failure));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), *failure);
    // changed still fired once and value() keeps the new preferences: a failed write is reported,
    // not rolled back.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(store->value(), dark);
    // The blocking file is left as it was.
    QCOMPARE(readFile(blocker), QByteArray("not a folder"));
}

void TestPreferences::failedWriteKeepsTheOldFile()
{
    const QByteArray old = R"({"palette":"scatola"})";
    writeFile(path(), old);
    const auto store = PreferencesStore::load(path());
    QSignalSpy failed(store.get(), &PreferencesStore::writeFailed);

    std::optional<QString> failure;
    // The default file is well over 64 bytes, so under this limit the write cannot complete; the
    // helper returning false means no limit could be set.
    if (!kelvara::test::withFileSizeLimit(64, [&] {
            failure = failureOf(store->update(store->value().copyWith({.themeMode = ThemeMode::dark})));
        }))
        QSKIP("needs a file-size limit");

    QVERIFY(failure.has_value());
    QCOMPARE(failed.count(), 1);
    // The old bytes are still there: a partly written file never takes the place of the old one.
    QCOMPARE(readFile(path()), old);
    // No temporary file is left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"preferences.json"});
}

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"

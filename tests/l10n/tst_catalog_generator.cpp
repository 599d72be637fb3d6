/*
 * Runs the catalogue generator as a separate process on an English reference file and one German
 * file, and checks what it accepts, what it rejects and what it writes. Each data row of the first
 * test changes one thing in a complete German file and names the message the generator must print,
 * or leaves the message empty when the files must be accepted. The second test feeds a valid
 * German file with escapes and checks the generated file names and two generated expressions. Both
 * tests go through run(), which writes the two files into a fresh temporary directory before
 * starting the process.
 */
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The defaults are what run() returns when a file cannot be written or the process does not finish
// in time, so a test expecting exit code 0 or 1 fails on them.
struct GeneratorRun
{
    int exitCode = -1;
    QString errors;
};

// The reference holds one plain key, one plural message counted by an int and one message with a
// text parameter, so every German row is checked against all three kinds.
const char *kEnglish = "# reference\n"
                       "title = \"Title\"\n"
                       "lotCount(lots: int) plural(lots)\n"
                       "  one: \"1 lot\"\n"
                       "  other: \"{lots} lots\"\n"
                       "greeting(name: text) = \"Hello {name}\"\n";

} // namespace

class TestCatalogGenerator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void checksEveryLanguageAgainstTheReference_data();
    void checksEveryLanguageAgainstTheReference();
    void writesTheClassesOfEveryLanguage();

private:
    GeneratorRun run(QTemporaryDir &dir, const QByteArray &english, const QByteArray &german);
};

// Each call writes en.txt and de.txt into dir, so both tests use a new QTemporaryDir per call and
// leave no files behind.
GeneratorRun TestCatalogGenerator::run(QTemporaryDir &dir, const QByteArray &english, const QByteArray &german)
{
    for (const auto &[name, content] : {std::pair{"en.txt", english}, std::pair{"de.txt", german}}) {
        QFile file(dir.filePath(name));
        // A short write counts as a failure; writing only part of a file would otherwise test a
        // file nobody meant.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return {};
    }
    QProcess process;
    // The process gets the output directory, the reference language and one language=path pair per
    // file; German comes before English, so the reference is not taken from the first pair.
    process.start(QStringLiteral(KELVARA_L10N_GENERATOR_PATH),
                  {dir.path(), "en", "de=" + dir.filePath("de.txt"), "en=" + dir.filePath("en.txt")});
    // A run that is still going after 30 seconds counts as failed rather than blocking the test.
    if (!process.waitForFinished(30000))
        return {};
    // Messages are read from standard error only; standard output is not collected.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

void TestCatalogGenerator::checksEveryLanguageAgainstTheReference_data()
{
    QTest::addColumn<QByteArray>("german");
    QTest::addColumn<QString>("error"); // empty: the files are accepted

    // Same keys, parameters and plural forms as kEnglish, so this file alone must be accepted and
    // each row below differs from it in one place.
    const QByteArray good = "title = \"Titel\"\n"
                            "lotCount(lots: int) plural(lots)\n"
                            "  one: \"1 Posten\"\n"
                            "  other: \"{lots} Posten\"\n"
                            "greeting(name: text) = \"Hallo {name}\"\n";
    QTest::newRow("complete") << good << QString();
    // Every line ends in CRLF, yet only the appended key is expected as an error, so the line
    // endings themselves must be accepted.
    QTest::newRow("CRLF lines and an unknown key")
        << QByteArray(good).replace("\n", "\r\n") + "# note\nextra = \"x\"\n" << "unknown key 'extra'";
    // The greeting line is moved to the front: good.left(indexOf("greeting")) keeps the title and
    // lotCount lines, so the result is greeting, title, lotCount, and key order must not matter.
    QTest::newRow("keys in another order")
        << QByteArray("greeting(name: text) = \"Hallo {name}\"\n") + good.left(good.indexOf("greeting")) << QString();
    QTest::newRow("missing key") << QByteArray(good).replace("title = \"Titel\"\n", "") << "missing key 'title'";
    QTest::newRow("key twice") << good + "title = \"Noch einmal\"\n" << "key 'title' given twice";
    // The expected message quotes the parameter list the German file wrote, here the changed type;
    // the next row does the same for a changed name.
    QTest::newRow("other parameter type")
        << QByteArray(good).replace("greeting(name: text)", "greeting(name: int)") << "'greeting' takes (name: int)";
    QTest::newRow("renamed parameter")
        << QByteArray(good).replace("(name: text) = \"Hallo {name}\"", "(who: text) = \"Hallo {who}\"")
        << "'greeting' takes (who: text)";
    QTest::newRow("unknown type")
        << QByteArray(good).replace("name: text", "name: date") << "unknown parameter type 'date'";
    QTest::newRow("unknown placeholder")
        << QByteArray(good).replace("Hallo {name}", "Hallo {name} {nom}") << "unknown placeholder {nom}";
    QTest::newRow("placeholder used nowhere")
        << QByteArray(good).replace("Hallo {name}", "Hallo") << "{name} appears in no form";
    // unused(name) allows a form that leaves out {name}, which the row before rejects.
    QTest::newRow("placeholder declared unused")
        << QByteArray(good).replace("greeting(name: text) = \"Hallo {name}\"",
                                    "greeting(name: text) unused(name) = \"Hallo\"")
        << QString();
    // German needs both the one and the other form; removing one leaves 1 of 2.
    QTest::newRow("missing plural form")
        << QByteArray(good).replace("  other: \"{lots} Posten\"\n", "") << "'lotCount': needs 2 plural forms, has 1";
    QTest::newRow("plural form twice") << QByteArray(good).replace("  other:", "  one:") << "plural form given twice";
    QTest::newRow("unknown plural form") << QByteArray(good).replace("  other:", "  few:") << "unknown plural form 'few'";
    QTest::newRow("plural on a text")
        << QByteArray(good).replace("greeting(name: text) = \"Hallo {name}\"",
                                    "greeting(name: text) plural(name)\n  one: \"Hallo\"\n  other: \"Hallo {name}\"")
        << "plural count 'name' must be an int";
    // A language may give a plain text where the reference has a plural, as long as the parameters
    // match.
    QTest::newRow("no plural in this language")
        << QByteArray(good).replace("lotCount(lots: int) plural(lots)\n  one: \"1 Posten\"\n  other: \"{lots} Posten\"\n",
                                    "lotCount(lots: int) = \"Posten: {lots}\"\n")
        << QString();
    QTest::newRow("bare brace") << QByteArray(good).replace("Hallo {name}", "Hallo {name} }") << "'}' without '{'";
    // In the German file this is a backslash before t, which the generator must not accept as an
    // escape.
    QTest::newRow("unknown escape") << QByteArray(good).replace("Titel", "Ti\\tel") << "unknown escape \\t";
    QTest::newRow("unclosed text") << QByteArray(good).replace("\"Titel\"", "\"Titel") << "text without closing quote";
    // A blank line and a comment after the last key must not be read as a new, empty entry.
    QTest::newRow("appended block") << good + "\n# appended later\n" << QString();
}

void TestCatalogGenerator::checksEveryLanguageAgainstTheReference()
{
    QFETCH(QByteArray, german);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const GeneratorRun result = run(dir, kEnglish, german);
    if (error.isEmpty()) {
        // The generator's messages are printed on failure, so a rejected row shows why.
        QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
    } else {
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.errors.contains(error), qPrintable(result.errors));
        // Every error must name the German file, so the user knows which file to fix.
        QVERIFY2(result.errors.contains("de.txt:"), qPrintable(result.errors));
    }
}

void TestCatalogGenerator::writesTheClassesOfEveryLanguage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The file text is Ti\"tel\n\{x\}: an escaped quote, a newline escape and escaped braces,
    // which must not be read as a placeholder.
    const QByteArray german = "title = \"Ti\\\"tel\\n\\{x\\}\"\n"
                              "lotCount(lots: int) plural(lots)\n  one: \"1 Posten\"\n  other: \"{lots} Posten\"\n"
                              "greeting(name: text) = \"Hallo {name}\"\n";
    const GeneratorRun result = run(dir, kEnglish, german);
    QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
    // One shared header, a header and source for each of the two languages, and a .inc file; all
    // six must exist after a successful run.
    for (const char *name : {"app_localizations.h", "app_localizations_de.h", "app_localizations_de.cpp",
                             "app_localizations_en.h", "app_localizations_en.cpp", "app_localizations_cases.inc"})
        QVERIFY2(QFile::exists(dir.filePath(name)), name);
    QFile source(dir.filePath("app_localizations_de.cpp"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray code = source.readAll();
    // Escapes reach the C++ text as the characters they stand for.
    QVERIFY2(code.contains("QStringLiteral(\"Ti\\\"tel\\n{x}\")"), code.constData());
    // A text placeholder becomes the parameter appended to the text before it, not a runtime
    // substitution.
    QVERIFY(code.contains("QStringLiteral(\"Hallo \") + name"));
}

// Creates a QCoreApplication with no GUI before the tests run, which the QProcess in run() then
// works under.
QTEST_GUILESS_MAIN(TestCatalogGenerator)
#include "tst_catalog_generator.moc"

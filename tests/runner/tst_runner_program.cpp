// The real program `kelvara` with a stand-in application library in a temporary "data" folder
// beside a copy of it (stub_app.cpp prints what its entry and its window see).
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "support/virtual_screen.h"

namespace {

constexpr int kTimeoutMs = 60000;
const QString kProbeColor = QStringLiteral("#2a7f62");

struct Run
{
    int exitCode = -1;
    QMultiMap<QString, QString> lines;
    QString errors;
};

} // namespace

class TestRunnerProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void argumentsArriveAsUtf8();
    void mainWindow_data();
    void mainWindow();
    void entryWithoutViewEndsWithOne();
    void slowStepDoesNotHoldTheEnd();

private:
    // Runs the program (through `shell` when given, the program's path being $0) until it ends.
    Run run(const QStringList &environment, const QString &shell = {});

    QTemporaryDir m_folder;
    QString m_program;
};

void TestRunnerProgram::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_program = m_folder.filePath(QStringLiteral("kelvara"));
    QVERIFY(QFile::copy(QStringLiteral(KELVARA_PROGRAM), m_program));
    QVERIFY(QDir(m_folder.path()).mkdir(QStringLiteral("data")));
    QVERIFY(QFile::copy(QStringLiteral(KELVARA_STUB_APP), m_folder.filePath(QStringLiteral("data/libapp.so"))));
}

Run TestRunnerProgram::run(const QStringList &environment, const QString &shell)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_QPA_PLATFORM", "KELVARA_STUB_ENTRY"})
        env.remove(QString::fromLatin1(name));
    for (const QString &entry : environment)
        env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    process.setProcessEnvironment(env);
    if (shell.isEmpty())
        process.start(m_program, {});
    else
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), shell, m_program});
    Run result;
    if (!process.waitForFinished(kTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.errors = QStringLiteral("did not end: ");
    }
    result.errors += QString::fromLocal8Bit(process.readAllStandardError());
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    // Kept in order for keys that repeat (QMultiMap::values gives the latest first).
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const qsizetype colon = line->indexOf(": ");
        if (colon > 0)
            result.lines.insert(QString::fromUtf8(line->left(colon)), QString::fromUtf8(line->mid(colon + 2)));
        else if (line->endsWith(':'))
            result.lines.insert(QString::fromUtf8(line->chopped(1)), QString());
    }
    return result;
}

void TestRunnerProgram::argumentsArriveAsUtf8()
{
    // Qt's own option is taken out; a byte that is not UTF-8 arrives as the empty text.
    const Run run = this->run({QStringLiteral("QT_QPA_PLATFORM=offscreen")},
                              QStringLiteral(R"sh(exec "$0" -style fusion a "ü b" "$(printf '\377')")sh"));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QCOMPARE(run.lines.value(QStringLiteral("arguments")), QStringLiteral("3"));
    QCOMPARE(run.lines.values(QStringLiteral("argument")),
             QStringList({QStringLiteral("61"), QStringLiteral("c3bc2062"), QString()}));
    QCOMPARE(run.lines.value(QStringLiteral("argv ends")), QStringLiteral("yes"));
}

void TestRunnerProgram::mainWindow_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("grab");

    QTest::newRow("1280 × 800") << QSize(1920, 1080) << QString() << "1280 800" << "1280 800";
    QTest::newRow("scaled by 1.5") << QSize(2560, 1440) << "1.5" << "1280 800" << "1920 1200";
    // Without a window manager the frame is the window: 768 - 10 high.
    QTest::newRow("screen of 1366 × 768") << QSize(1366, 768) << QString() << "1280 758" << "1280 758";
}

void TestRunnerProgram::mainWindow()
{
    QFETCH(QSize, screen);
    QFETCH(QString, scale);
    QFETCH(QString, content);
    QFETCH(QString, grab);
    const kelvara::test::VirtualScreen server(screen);
    QVERIFY2(!server.display().isEmpty(), qPrintable(server.error()));
    QStringList environment{QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY=") + server.display()};
    if (!scale.isEmpty())
        environment << QStringLiteral("QT_SCALE_FACTOR=") + scale;
    const Run run = this->run(environment);

    // Closed by the root view once it had looked: the program ends with 0.
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QCOMPARE(run.lines.value(QStringLiteral("title")), QStringLiteral("Kelvara"));
    QCOMPARE(run.lines.value(QStringLiteral("embedded")), QStringLiteral("yes"));
    QCOMPARE(run.lines.value(QStringLiteral("icon sizes")), QStringLiteral("16 20 24 32 40 48 64 96 256"));
    QCOMPARE(run.lines.value(QStringLiteral("minimum")), QStringLiteral("400 600"));
    QCOMPARE(run.lines.value(QStringLiteral("frame")), QStringLiteral("10 10"));
    QCOMPARE(run.lines.value(QStringLiteral("content")), content);
    QCOMPARE(run.lines.value(QStringLiteral("root")), content);
    QCOMPARE(run.lines.value(QStringLiteral("frame inside the screen")), QStringLiteral("yes"));
    // The screen's own pixels: the root view fills the window, whose corner is 10, 10 scaled.
    QCOMPARE(run.lines.value(QStringLiteral("grab")), grab + u' ' + kProbeColor);
    QCOMPARE(run.lines.value(QStringLiteral("screen inside the corner")), kProbeColor);
    QVERIFY(run.lines.value(QStringLiteral("screen before the corner")) != kProbeColor);
}

void TestRunnerProgram::entryWithoutViewEndsWithOne()
{
    const Run run = this->run({QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("KELVARA_STUB_ENTRY=none")});
    QCOMPARE(run.lines.value(QStringLiteral("entry")), QStringLiteral("none"));
    QVERIFY2(run.exitCode == 1, qPrintable(run.errors));
}

// A step still under way on the thread pool when the window closes (a sync step at a slow folder)
// gets a few seconds, not the minute it would take: the program ends without it, with 0.
void TestRunnerProgram::slowStepDoesNotHoldTheEnd()
{
    QElapsedTimer running;
    running.start();
    const Run run = this->run({QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("KELVARA_STUB_ENTRY=slow-step")});
    QCOMPARE(run.lines.value(QStringLiteral("entry")), QStringLiteral("slow step"));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QVERIFY2(running.elapsed() < 45000, qPrintable(QString::number(running.elapsed())));
    QVERIFY2(run.errors.contains(QStringLiteral("interrotto")), qPrintable(run.errors));
}

QTEST_GUILESS_MAIN(TestRunnerProgram)
#include "tst_runner_program.moc"

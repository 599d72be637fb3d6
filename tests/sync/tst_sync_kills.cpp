#include <functional>
#include <memory>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "sync_world.h"

using namespace kelvara;
using namespace kelvara::sync;
using Computer = kelvara::test::FolderComputer;

Q_DECLARE_METATYPE(std::function<void(Computer &, Computer &)>)

namespace {

using Scene = std::function<void(Computer &, Computer &)>;

// The laptop's run, in a process of its own that dies at `killAt` ("none": it does not). Its
// output: the steps it passed, and "done ..." when it lived to the end.
QStringList runChild(const QString &home, const QString &killAt, const QString &answer)
{
    QProcess child;
    QStringList arguments{home, killAt};
    if (!answer.isEmpty())
        arguments.append(answer);
    child.start(QStringLiteral(KELVARA_SYNC_KILL_CHILD), arguments);
    if (!child.waitForFinished(120000))
        qWarning("the child did not end");
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (killAt == QLatin1String("none") && child.exitStatus() != QProcess::NormalExit)
        qWarning("the child died: %s", child.readAllStandardError().constData());
    return lines;
}

} // namespace

// A computer's sync run killed at each of its steps, in a process of its own: whatever step it
// dies at, the next start goes on, and every change made on either computer ends in both
// archives or in a backup the user was told of.
class TestSyncKills : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedAtEachStep_data();
    void killedAtEachStep();
};

void TestSyncKills::killedAtEachStep_data()
{
    QTest::addColumn<Scene>("before");
    QTest::addColumn<QString>("answer");

    // Both at the desk's first copy.
    const auto synced = [](Computer &desk, Computer &laptop) { test::startTogether(desk, laptop, "D0"); };
    QTest::newRow("upload") << Scene([synced](Computer &desk, Computer &laptop) {
        synced(desk, laptop);
        laptop.change("L1");
    }) << QString();
    QTest::newRow("download") << Scene([synced](Computer &desk, Computer &laptop) {
        synced(desk, laptop);
        desk.change("D1");
        QCOMPARE(desk.sync().outcome, SyncOutcome::uploaded);
    }) << QString();
    const auto bothChanged = [synced](Computer &desk, Computer &laptop) {
        synced(desk, laptop);
        desk.change("D1");
        QCOMPARE(desk.sync().outcome, SyncOutcome::uploaded);
        laptop.change("L1");
    };
    QTest::newRow("the copy kept, replacing the archive") << Scene(bothChanged) << QStringLiteral("keepRemote");
    QTest::newRow("this computer's kept, replacing the copy") << Scene(bothChanged) << QStringLiteral("keepLocal");
}

void TestSyncKills::killedAtEachStep()
{
    QFETCH(Scene, before);
    QFETCH(QString, answer);

    // The steps of the run, from one that lives to its end.
    QStringList steps;
    {
        QTemporaryDir dir;
        Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
        Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
        before(desk, laptop);
        laptop.services.reset();
        for (const QString &line : runChild(laptop.home, QStringLiteral("none"), answer)) {
            if (line.startsWith(QLatin1String("step ")))
                steps.append(line.mid(5));
        }
        QVERIFY2(steps.size() > 5, qPrintable(steps.join(", ")));
        qInfo("%lld steps: %s", qint64(steps.size()), qPrintable(steps.join(", ")));
    }

    for (const QString &killAt : steps) {
        QTemporaryDir dir;
        Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
        Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
        before(desk, laptop);
        laptop.services.reset();
        const QStringList output = runChild(laptop.home, killAt, answer);
        QVERIFY2(!output.isEmpty() && !output.last().startsWith(QLatin1String("done")),
                 qPrintable(QStringLiteral("the run did not die at %1").arg(killAt)));

        laptop.start();
        // The user answered knowing that the side replaced is kept as a backup.
        if (!answer.isEmpty()) {
            for (const QString &backup : laptop.localBackups())
                laptop.tell(QDir(laptop.home).filePath(QStringLiteral("sync/backup/") + backup));
        }
        // Meanwhile the desk goes on.
        desk.change("D2");
        desk.settle(ConflictResolution::keepLocal);
        QVERIFY2(test::converge({&laptop, &desk}, ConflictResolution::keepRemote), qPrintable(killAt));
        test::checkNothingLost({&desk, &laptop});
        if (QTest::currentTestFailed()) {
            qWarning("killed at %s", qPrintable(killAt));
            return;
        }
        // Nothing half written stays behind.
        QCOMPARE(QDir(laptop.folder()).entryList(QDir::Files | QDir::Hidden), QStringList({"kelvara.db", "kelvara.json"}));
        QCOMPARE(QDir(laptop.home).entryList({QStringLiteral("*.partial*")}, QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(QDir(laptop.home + "/sync/backup").entryList({QStringLiteral("*.partial*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }
}

QTEST_GUILESS_MAIN(TestSyncKills)
#include "tst_sync_kills.moc"

#include <functional>
#include <memory>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPromise>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "files/json_file.h"
#include "sync/file_digest.h"
#include "sync_world.h"

using namespace kelvara;
using namespace kelvara::sync;
using kelvara::test::await;
using kelvara::test::readFile;
using kelvara::test::writeFile;
using Computer = kelvara::test::FolderComputer;

namespace {

// Computers sharing one sync folder in a temporary folder of their own.
struct RaceWorld
{
    QTemporaryDir dir;
    std::map<QString, std::unique_ptr<Computer>> computers;

    Computer &operator[](const QString &name)
    {
        std::unique_ptr<Computer> &computer = computers[name];
        if (!computer)
            computer = std::make_unique<Computer>(dir.filePath(name), dir.filePath(QStringLiteral("cloud")));
        return *computer;
    }
    QList<Computer *> all()
    {
        QList<Computer *> list;
        for (auto &[name, computer] : computers)
            list.append(computer.get());
        return list;
    }
};

// How a race is played: one run held before one step of its folder, another run (or two) going to
// its end meanwhile.
struct Race
{
    // The run held, through the folder given.
    std::function<QFuture<SyncResult>(std::shared_ptr<RemoteFolder>)> held;
    // Whether the held run carries out the user's answer (a keep): what it sets aside was shown.
    bool heldAnswered = false;
    Computer *heldBy = nullptr;
    // What the others do while it is held.
    std::function<void()> meanwhile;
};

using RaceScene = std::function<Race(RaceWorld &, ConflictResolution)>;

// Checks an outcome while a scene is set up (the test looks for a failure once it is).
void expectOutcome(SyncOutcome outcome, SyncOutcome expected)
{
    QTest::qCompare(outcome, expected, "outcome", "expected", __FILE__, __LINE__);
}

// The copy in the folder made unreadable for good, as a cloud client that gave up halfway leaves it.
void cutTheCopy(Computer &computer)
{
    const QString copy = computer.folder() + QStringLiteral("/kelvara.db");
    const QByteArray bytes = readFile(copy);
    writeFile(copy, bytes.left(bytes.size() / 2));
}

// A computer that joins the folder later and downloads its copy.
void joinLater(Computer &computer)
{
    computer.chooseFolder();
    expectOutcome(computer.sync().outcome, SyncOutcome::downloaded);
}

// The computer's upload with the change `part`, held by `gates` before it puts its copy in place:
// its copy whole under its temporary name, the copy it replaces in the backups. Gives the run, and
// the gate in `gate`.
QFuture<SyncResult> uploadHeldBeforePlacing(Computer &computer, const QString &part, test::StepGates &gates,
                                            QString &gate)
{
    computer.change(part);
    const QString who = QFileInfo(computer.home).fileName();
    gate = who + ":move " + computer.incomingName() + "#1";
    gates.close(gate);
    QFuture<SyncResult> run =
        computer.begin(std::nullopt, std::make_shared<test::SteppedFolder>(computer.folder(), gates.of(who)));
    const bool waited = QTest::qWaitFor([&] { return gates.reached(gate) || run.isFinished(); }, 30000);
    if (!waited || !gates.reached(gate))
        QTest::qFail("the upload ended before it put its copy in place", __FILE__, __LINE__);
    return run;
}

// Runs that fail because the copy is not complete, as the user sees them before the question.
void meetNotComplete(Computer &computer)
{
    try {
        computer.sync();
        QFAIL("the copy not complete was taken for one");
    } catch (const CopyNotReadyError &) {
    }
}

// The computer's upload dies once it has put the copy aside, leaving its temporary copy.
void uploadDiesHalfway(Computer &computer)
{
    bool dead = false;
    auto dying = std::make_shared<test::SteppedFolder>(computer.folder(), [&dead](const QString &step) {
        dead = dead || step.startsWith(QLatin1String("move kelvara.db."));
        if (dead)
            return QtFuture::makeExceptionalFuture(std::make_exception_ptr(FileError(QStringLiteral("killed"))));
        return QtFuture::makeReadyFuture();
    });
    QVERIFY(test::failureOf(computer.begin(std::nullopt, dying)));
    QVERIFY(!QFile::exists(computer.folder() + QStringLiteral("/kelvara.db")));
}

// What is wrong with the way a run ended, as a user would meet it: empty for a result, or for a
// failure the user is told in words of its own (the copy not ready, another computer syncing);
// else what it ended with.
QString unexpectedEnd(QFuture<SyncResult> run)
{
    if (!run.isFinished())
        return QStringLiteral("still running");
    try {
        run.waitForFinished();
    } catch (const CopyNotReadyError &) {
        return QString();
    } catch (const std::exception &e) {
        return QStringLiteral("failed: %1").arg(QString::fromUtf8(e.what()));
    }
    return run.resultCount() > 0 ? QString() : QStringLiteral("ended cancelled, without a result");
}

// The descriptor in the folder of `computer`.
RemoteArchiveInfo descriptorIn(const Computer &computer)
{
    const std::optional<RemoteArchiveInfo> read =
        RemoteArchiveInfo::tryParse(QString::fromUtf8(readFile(computer.folder() + QStringLiteral("/kelvara.json"))));
    return read.value_or(RemoteArchiveInfo());
}

// A folder whose first move of the copy into the backups finds the name taken, by another computer
// that set its own copy aside in the same second, and meanwhile a third computer took the copy.
class CrowdedFolder : public LocalDirectoryRemoteFolder
{
public:
    using LocalDirectoryRemoteFolder::LocalDirectoryRemoteFolder;

    QFuture<bool> moveIfFree(const QString &from, const QString &to) override
    {
        if (from == QStringLiteral("kelvara.db") && to.startsWith(QStringLiteral("backup/")) && !m_crowded) {
            m_crowded = true;
            QDir(directory()).mkpath(QStringLiteral("backup"));
            QFile::rename(directory() + QStringLiteral("/kelvara.db"), directory() + QStringLiteral("/elsewhere.db"));
            return QtFuture::makeReadyFuture(false);
        }
        return LocalDirectoryRemoteFolder::moveIfFree(from, to);
    }

private:
    bool m_crowded = false;
};

// A folder in which, right after the upload wrote its descriptor, another computer's move takes
// the copy out of its place: back again once a look has found the place empty, or for good.
class CopyAwayAfterItsDescriptor : public LocalDirectoryRemoteFolder
{
public:
    CopyAwayAfterItsDescriptor(const QString &directory, bool comesBack)
        : LocalDirectoryRemoteFolder(directory)
        , m_comesBack(comesBack)
    {
    }

    QFuture<void> writeText(const QString &path, const QString &content) override
    {
        QFuture<void> written = LocalDirectoryRemoteFolder::writeText(path, content);
        if (path != QStringLiteral("kelvara.json") || m_away)
            return written;
        m_away = true;
        return written.then([directory = directory()] {
            if (!QFile::rename(directory + QStringLiteral("/kelvara.db"), directory + QStringLiteral("/away.db")))
                qFatal("the copy could not be taken away");
        });
    }

    QFuture<bool> exists(const QString &path) override
    {
        QFuture<bool> answer = LocalDirectoryRemoteFolder::exists(path);
        if (path != QStringLiteral("kelvara.db") || !m_away || !m_comesBack || m_back)
            return answer;
        m_back = true;
        return answer.then([directory = directory()](bool there) {
            if (!QFile::rename(directory + QStringLiteral("/away.db"), directory + QStringLiteral("/kelvara.db")))
                qFatal("the copy could not be put back");
            return there;
        });
    }

private:
    bool m_comesBack = false;
    bool m_away = false;
    bool m_back = false;
};

// No revision names two archives: the descriptor in place and every computer's last sync that
// names a revision of the same archive agree on its copy.
void checkOneCopyPerRevision(const QList<Computer *> &computers, const Computer &folderOf)
{
    QHash<qint64, QString> copies;
    QHash<qint64, QString> namedBy;
    const auto claim = [&](qint64 revision, const std::optional<QString> &sha256, const QString &who) {
        if (!sha256)
            return;
        if (copies.contains(revision) && copies.value(revision) != *sha256) {
            QFAIL(qPrintable(QStringLiteral("revision %1 names two archives: %2's and %3's")
                                 .arg(revision)
                                 .arg(namedBy.value(revision), who)));
        }
        copies.insert(revision, *sha256);
        namedBy.insert(revision, who);
    };
    const RemoteArchiveInfo inPlace = descriptorIn(folderOf);
    if (inPlace.revision > 0)
        claim(inPlace.revision, inPlace.sha256, QStringLiteral("the descriptor in place"));
    for (Computer *computer : computers) {
        const SyncState state = computer->store().value();
        if (state.lastRevision && state.lastArchiveId == inPlace.archiveId)
            claim(*state.lastRevision, state.lastSha256, QFileInfo(computer->home).fileName());
    }
}

// The descriptor in place, and a whole copy of it in place or in the folder's backups.
bool descriptorWithItsCopy(const Computer &computer)
{
    const QString folder = computer.folder();
    if (!QFile::exists(folder + "/kelvara.json"))
        return false;
    const RemoteArchiveInfo described = descriptorIn(computer);
    QStringList files{folder + "/kelvara.db"};
    for (const QString &name : QDir(folder + "/backup").entryList(QDir::Files))
        files.append(folder + "/backup/" + name);
    for (const QString &file : files) {
        if (QFile::exists(file) && described.sha256 == digestOfFile(file).sha256)
            return true;
    }
    return false;
}

// The files of the folder and what each holds.
QHash<QString, QByteArray> folderFiles(const Computer &computer)
{
    QHash<QString, QByteArray> files;
    QDirIterator it(computer.folder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(computer.folder()).relativeFilePath(path), readFile(path));
    }
    return files;
}

} // namespace

Q_DECLARE_METATYPE(RaceScene)

// Two computers' runs through one folder overlap: one is held before each step of its folder in
// turn (each look, listing, move and read-back) while the others run to their end, then goes on.
// Whatever the step, every change made on any computer ends in every archive or in a copy kept
// aside that a question showed with its counts; no run sets aside a copy it did not look at.
class TestSyncRaces : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void heldAtEachStep_data();
    void heldAtEachStep();

    void finishedUploadIsNotSetAside();
    void revisionIsWrittenOnce();
    void ownUploadReplacedIsAsked_data();
    void ownUploadReplacedIsAsked();
    void computerBehindTakesTheDescribedCopy();
    void outdatedDescriptorBesideAWholeCopy_data();
    void outdatedDescriptorBesideAWholeCopy();

    void threeComputersInTheSameSecond();
    void setAsideIsAlwaysAnswered();
    void folderOfTheInterfaceAlone();
    void rewriteNeverGoesOverANewerDescriptor();
    void displacedCopyKeepsItsNameThroughPrunes_data();
    void displacedCopyKeepsItsNameThroughPrunes();
    void descriptorWithoutItsCopySettles();
    void unfinishedUploadIsTaken();
    void keepOverAnUploadIsToldWithTheDownload();
    void takenBackupNameThenCopyGoneIsARace();
    void copyOutOfPlaceAfterItsDescriptor_data();
    void copyOutOfPlaceAfterItsDescriptor();
    void takenUploadIsInStep_data();
    void takenUploadIsInStep();
    void takenUploadIsInStepWhileItsOwnerStaysAway_data();
    void takenUploadIsInStepWhileItsOwnerStaysAway();
    void ownDescribedCopyUnderItsTemporaryName_data();
    void ownDescribedCopyUnderItsTemporaryName();
    void keepThatLosesItsRaceLeavesTheCopyDescribed();
    void rewriteHeldAtItsWrite();
    void takeWhoseFileGoes_data();
    void takeWhoseFileGoes();
    void keptOverIsToldAfterAnotherUpload_data();
    void keptOverIsToldAfterAnotherUpload();
};

void TestSyncRaces::heldAtEachStep_data()
{
    QTest::addColumn<RaceScene>("scene");
    QTest::addColumn<ConflictResolution>("answer");

    const auto twoUploads = [](RaceWorld &world, ConflictResolution answer) -> Race {
        Computer &desk = world["desk"];
        Computer &laptop = world["laptop"];
        test::startTogether(desk, laptop, "D0");
        desk.change("D1");
        laptop.change("L1");
        Race race;
        race.heldBy = &laptop;
        race.held = [&laptop](std::shared_ptr<RemoteFolder> folder) { return laptop.begin(std::nullopt, folder); };
        race.meanwhile = [&desk, answer] { desk.settle(answer); };
        return race;
    };
    QTest::newRow("two uploads, questions answered with this computer's")
        << RaceScene(twoUploads) << ConflictResolution::keepLocal;
    QTest::newRow("two uploads, questions answered with the other copy")
        << RaceScene(twoUploads) << ConflictResolution::keepRemote;

    QTest::newRow("two uploads, a third computer reading meanwhile")
        << RaceScene([twoUploads](RaceWorld &world, ConflictResolution answer) -> Race {
               Race race = twoUploads(world, answer);
               Computer &tablet = world["tablet"];
               tablet.chooseFolder();
               expectOutcome(tablet.sync().outcome, SyncOutcome::downloaded);
               const std::function<void()> upload = race.meanwhile;
               race.meanwhile = [upload, &tablet, answer] {
                   upload();
                   tablet.settle(answer);
               };
               return race;
           })
        << ConflictResolution::keepRemote;

    // The desk's copy cut short for good; the laptop and the tablet each keep their own archive.
    QTest::newRow("two keeps over one damaged copy") << RaceScene([](RaceWorld &world, ConflictResolution) -> Race {
        Computer &desk = world["desk"];
        Computer &laptop = world["laptop"];
        Computer &tablet = world["tablet"];
        test::startTogether(desk, laptop, "D0");
        tablet.chooseFolder();
        expectOutcome(tablet.sync().outcome, SyncOutcome::downloaded);
        desk.change("D1");
        expectOutcome(desk.sync().outcome, SyncOutcome::uploaded);
        cutTheCopy(desk);
        laptop.change("L1");
        tablet.change("T1");
        meetNotComplete(laptop);
        meetNotComplete(tablet);
        Race race;
        race.heldBy = &laptop;
        race.heldAnswered = true;
        race.held = [&laptop](std::shared_ptr<RemoteFolder> folder) { return laptop.beginKeep(folder); };
        race.meanwhile = [&tablet] { tablet.keep(); };
        return race;
    }) << ConflictResolution::keepRemote;

    // The desk's upload died halfway (its copy put aside, its temporary copy left); the laptop
    // keeps its own archive while the desk comes back to finish its upload, in either order.
    const auto interrupted = [](RaceWorld &world, bool keepHeld) -> Race {
        Computer &desk = world["desk"];
        Computer &laptop = world["laptop"];
        test::startTogether(desk, laptop, "D0");
        desk.change("D1");
        uploadDiesHalfway(desk);
        laptop.change("L1");
        meetNotComplete(laptop);
        Race race;
        if (keepHeld) {
            race.heldBy = &laptop;
            race.heldAnswered = true;
            race.held = [&laptop](std::shared_ptr<RemoteFolder> folder) { return laptop.beginKeep(folder); };
            race.meanwhile = [&desk] { desk.settle(ConflictResolution::keepRemote); };
        } else {
            race.heldBy = &desk;
            race.held = [&desk](std::shared_ptr<RemoteFolder> folder) { return desk.begin(std::nullopt, folder); };
            race.meanwhile = [&laptop] { laptop.keep(); };
        }
        return race;
    };
    QTest::newRow("a keep held, the interrupted upload coming back")
        << RaceScene([interrupted](RaceWorld &world, ConflictResolution) -> Race { return interrupted(world, true); })
        << ConflictResolution::keepRemote;
    QTest::newRow("the interrupted upload coming back held, a keep")
        << RaceScene([interrupted](RaceWorld &world, ConflictResolution) -> Race { return interrupted(world, false); })
        << ConflictResolution::keepLocal;
}

void TestSyncRaces::heldAtEachStep()
{
    QFETCH(RaceScene, scene);
    QFETCH(ConflictResolution, answer);
    for (int held = 1;; ++held) {
        RaceWorld world;
        Race race = scene(world, answer);
        if (QTest::currentTestFailed())
            return;

        int steps = 0;
        QString stepHeld;
        QPromise<void> gate;
        gate.start();
        auto folder = std::make_shared<test::SteppedFolder>(race.heldBy->folder(), [&](const QString &step) {
            if (++steps != held)
                return QtFuture::makeReadyFuture();
            stepHeld = step;
            return gate.future();
        });
        QFuture<SyncResult> running = race.held(folder);
        // The held run reaches its gate before the others start, or ends before it.
        QTRY_VERIFY(running.isFinished() || !stepHeld.isEmpty());
        if (stepHeld.isEmpty()) {
            try {
                await(running);
            } catch (const std::exception &e) {
                qInfo("the run without a hold: %s", e.what());
            }
            QVERIFY2(held > 8, "the held run took fewer steps than an upload");
            break;
        }
        // The others' runs may find the folder halfway: they are told so, as a user is.
        try {
            race.meanwhile();
        } catch (const std::exception &e) {
            qInfo("meanwhile: %s", e.what());
        }
        gate.finish();
        QVERIFY(test::waitFor(running));
        try {
            race.heldBy->take(await(running), race.heldAnswered);
        } catch (const std::exception &e) {
            qInfo("held before %s: %s", qPrintable(stepHeld), e.what());
        }
        const QList<Computer *> all = world.all();
        QVERIFY2(test::converge(all, ConflictResolution::keepRemote), qPrintable(stepHeld));
        test::checkNothingLost(all);
        if (QTest::currentTestFailed()) {
            qWarning("held before step %d, %s", held, qPrintable(stepHeld));
            return;
        }
        const QStringList left = QDir(race.heldBy->folder()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(left == QStringList({"kelvara.db", "kelvara.json"}), qPrintable(left.join(", ") + " after " + stepHeld));
    }
}

// The laptop's run has looked at the folder and waits before its first move; the desk uploads
// meanwhile. The laptop's run then finds the desk's copy where it looked for the first one: it
// puts it back, records nothing and meets it as a conflict.
void TestSyncRaces::finishedUploadIsNotSetAside()
{
    QTemporaryDir dir;
    Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
    Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
    test::startTogether(desk, laptop, "D0");
    desk.change("D1");
    laptop.change("L1");

    test::StepGates gates;
    gates.close("laptop:move kelvara.db#1");
    QFuture<SyncResult> held = laptop.begin(std::nullopt, std::make_shared<test::SteppedFolder>(laptop.folder(), gates.of("laptop")));
    QTRY_VERIFY(gates.reached("laptop:move kelvara.db#1"));
    QCOMPARE(desk.sync().outcome, SyncOutcome::uploaded);
    const QByteArray deskCopy = readFile(desk.folder() + "/kelvara.db");
    gates.open("laptop:move kelvara.db#1");
    const SyncResult met = laptop.take(await(held));
    QCOMPARE(met.outcome, SyncOutcome::conflict);
    QCOMPARE(met.remote->revision, 2);
    QCOMPARE(met.remote->sha256, desk.store().value().lastSha256);
    QVERIFY(laptop.store().value().dirty);
    QCOMPARE(laptop.store().value().lastRevision, std::optional<qint64>(1));
    // The desk's copy is in place, and no backup holds it under another revision.
    QCOMPARE(readFile(desk.folder() + "/kelvara.db"), deskCopy);
    for (const QString &name : QDir(desk.folder() + "/backup").entryList(QDir::Files))
        QVERIFY2(readFile(desk.folder() + "/backup/" + name) != deskCopy, qPrintable(name));
    QCOMPARE(desk.sync().outcome, SyncOutcome::upToDate);
}

// A keep writes above every revision the folder shows: its descriptor and its backups' names. The
// first descriptor comes back over revision 3's, whose copy is cut short: the backups hold
// revisions 1 and 2, so the laptop's copy is revision 3, which the desk, whose revision 3 it
// replaces, is asked about.
void TestSyncRaces::revisionIsWrittenOnce()
{
    QTemporaryDir dir;
    Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
    Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
    test::startTogether(desk, laptop, "D0");
    const QString descriptor = desk.folder() + "/kelvara.json";
    const QByteArray first = readFile(descriptor);
    for (const char *part : {"D1", "D2"}) {
        desk.change(part);
        QCOMPARE(desk.sync().outcome, SyncOutcome::uploaded);
    }
    writeFile(descriptor, first);
    cutTheCopy(desk);
    laptop.change("L1");
    meetNotComplete(laptop);
    QCOMPARE(laptop.keep().outcome, SyncOutcome::uploaded);
    QCOMPARE(laptop.store().value().lastRevision, std::optional<qint64>(3));
    QCOMPARE(desk.sync().outcome, SyncOutcome::conflict);
    QVERIFY(test::converge({&desk, &laptop}, ConflictResolution::keepRemote));
    test::checkNothingLost({&desk, &laptop});
}

void TestSyncRaces::ownUploadReplacedIsAsked_data()
{
    QTest::addColumn<bool>("sameRevision");
    QTest::newRow("the same revision written again over it") << true;
    QTest::newRow("a later revision, the upload set aside as not complete") << false;
}

// The desk's last upload was replaced by a copy that does not hold it. The desk, unchanged since,
// is asked, with both sides counted, as for another archive; it never simply downloads.
void TestSyncRaces::ownUploadReplacedIsAsked()
{
    QFETCH(bool, sameRevision);
    QTemporaryDir dir;
    Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
    Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
    test::startTogether(desk, laptop, "D0");
    desk.change("D1");
    desk.change("D2");
    QCOMPARE(desk.sync().outcome, SyncOutcome::uploaded);
    const QString copy = desk.folder() + "/kelvara.db";
    const QString descriptor = desk.folder() + "/kelvara.json";
    const RemoteArchiveInfo deskUpload = *RemoteArchiveInfo::tryParse(QString::fromUtf8(readFile(descriptor)));

    laptop.change("L1");
    if (sameRevision) {
        // The laptop's copy written as revision 2 too, over the desk's (as a run past its look did).
        const QString snapshot = dir.filePath("laptop.db");
        await(laptop.services->archive().exportSnapshot(snapshot));
        RemoteArchiveInfo written = deskUpload;
        const FileDigest digest = digestOfFile(snapshot);
        written.size = digest.size;
        written.sha256 = digest.sha256;
        written.device = "laptop";
        QVERIFY(QFile::remove(copy));
        QVERIFY(QFile::copy(snapshot, copy));
        writeFile(descriptor, indentedJson(written.toJson()));
    } else {
        // The desk's copy found cut short; the laptop keeps its own over it.
        cutTheCopy(desk);
        meetNotComplete(laptop);
        QCOMPARE(laptop.keep().outcome, SyncOutcome::uploaded);
    }
    const SyncResult asked = desk.sync();
    QCOMPARE(asked.outcome, SyncOutcome::conflict);
    QVERIFY(!asked.conflict->localChanged);
    QCOMPARE(asked.conflict->local.lots, 3);
    QCOMPARE(asked.conflict->remote.lots, 2);
    QVERIFY(desk.parts().contains("D2"));
    QVERIFY(test::converge({&desk, &laptop}, ConflictResolution::keepRemote));
    test::checkNothingLost({&desk, &laptop});
}

// The folder holds the descriptor of revision 2 beside the laptop's whole temporary copy, its
// upload cut short once it had put revision 2 aside. The tablet, unchanged one revision behind,
// is not offered to keep its older archive: it can take revision 2 from the backups, and the desk,
// whose work revision 2 holds, loses nothing.
void TestSyncRaces::computerBehindTakesTheDescribedCopy()
{
    QTemporaryDir dir;
    Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
    Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
    Computer tablet(dir.filePath("tablet"), dir.filePath("cloud"));
    test::startTogether(desk, laptop, "D0");
    tablet.chooseFolder();
    QCOMPARE(tablet.sync().outcome, SyncOutcome::downloaded);
    desk.change("D1");
    QCOMPARE(desk.sync().outcome, SyncOutcome::uploaded);
    QCOMPARE(laptop.sync().outcome, SyncOutcome::downloaded);
    laptop.change("L2");
    uploadDiesHalfway(laptop);
    QCOMPARE(QDir(laptop.folder()).entryList({"kelvara.db.*.tmp"}, QDir::Files).size(), 1);

    SyncService &service = tablet.services->syncService();
    for (int run = 0; run < 2; ++run)
        meetNotComplete(tablet);
    const IncompleteCopyReport report = *service.incompleteCopy();
    QCOMPARE(report.copy.kind, IncompleteCopyKind::copyMissing);
    QVERIFY(!report.localChanged);
    QVERIFY(report.behind);
    QVERIFY(report.copy.describedCopyAt);
    QVERIFY(report.copy.describedCopyAt->startsWith("backup/"));
    // Counted: the copy the offer would download, revision 2, not the laptop's larger temporary copy.
    QCOMPARE(report.copy.foundLots, std::optional<qint64>(2));

    const SyncResult taken = await(service.takeDescribedCopy(tablet.backend(), report.copy));
    QCOMPARE(taken.outcome, SyncOutcome::downloaded);
    QCOMPARE(tablet.parts(), QStringList({"D0", "D1"}));
    QCOMPARE(tablet.store().value().lastRevision, std::optional<qint64>(2));
    // The laptop comes back and finishes its upload; everyone takes it.
    QVERIFY(test::converge({&desk, &laptop, &tablet}, ConflictResolution::keepRemote));
    test::checkNothingLost({&desk, &laptop, &tablet});
    QCOMPARE(tablet.parts(), QStringList({"D0", "D1", "L2"}));
}

void TestSyncRaces::outdatedDescriptorBesideAWholeCopy_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<ConflictResolution>("answer");
    // The cloud client kept the newer descriptor under a name of its own.
    QTest::addColumn<bool>("newerKept");
    QTest::newRow("the computer whose upload it is") << "desk" << ConflictResolution::keepRemote << false;
    QTest::newRow("another computer keeps the copy") << "laptop" << ConflictResolution::keepRemote << false;
    QTest::newRow("another computer keeps the copy, the newer descriptor kept aside")
        << "laptop" << ConflictResolution::keepRemote << true;
    QTest::newRow("another computer keeps its own") << "laptop" << ConflictResolution::keepLocal << false;
}

// A cloud client puts the first descriptor back beside the desk's whole second copy. The desk
// writes the descriptor of its copy again without asking; another computer is asked which of the
// two to keep, and its answer holds for that copy. A descriptor written anew says who saved the
// copy and when, as far as anything in the folder or on the computer tells: never the writer's
// time for another's copy, never an empty name where the name can be known.
void TestSyncRaces::outdatedDescriptorBesideAWholeCopy()
{
    QFETCH(QString, who);
    QFETCH(ConflictResolution, answer);
    QFETCH(bool, newerKept);
    QTemporaryDir dir;
    Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
    Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
    test::startTogether(desk, laptop, "D0");
    const QString descriptor = desk.folder() + "/kelvara.json";
    const QByteArray first = readFile(descriptor);
    desk.change("D1");
    QCOMPARE(desk.sync().outcome, SyncOutcome::uploaded);
    const QByteArray copy = readFile(desk.folder() + "/kelvara.db");
    const RemoteArchiveInfo saved = *RemoteArchiveInfo::tryParse(QString::fromUtf8(readFile(descriptor)));
    laptop.change("L1");
    if (newerKept)
        writeFile(desk.folder() + "/kelvara (desk's conflicted copy).json", readFile(descriptor));
    writeFile(descriptor, first);
    // The descriptor written anew for the desk's copy, as the folder holds it after the run.
    const auto writtenAgain = [&] {
        const std::optional<RemoteArchiveInfo> written = RemoteArchiveInfo::tryParse(QString::fromUtf8(readFile(descriptor)));
        QVERIFY(written);
        QCOMPARE(written->revision, 2);
        QCOMPARE(written->sha256, saved.sha256);
        if (who == "desk" || newerKept) {
            QCOMPARE(written->device, saved.device);
            QCOMPARE(written->deviceId, saved.deviceId);
            QCOMPARE(written->updatedAt, saved.updatedAt);
        } else {
            // Nothing names the computer; the time is the backup's its upload took, to the second.
            QCOMPARE(written->updatedAt.toSecsSinceEpoch(), saved.updatedAt.toSecsSinceEpoch());
        }
    };

    if (who == "desk") {
        QCOMPARE(desk.sync().outcome, SyncOutcome::upToDate);
        writtenAgain();
        const std::optional<RemoteArchiveInfo> written = RemoteArchiveInfo::tryParse(QString::fromUtf8(readFile(descriptor)));
        QVERIFY(written);
        QCOMPARE(written->revision, 2);
        QCOMPARE(written->sha256, desk.store().value().lastSha256);
        QCOMPARE(readFile(desk.folder() + "/kelvara.db"), copy);
        QCOMPARE(laptop.sync().outcome, SyncOutcome::conflict);
        QVERIFY(test::converge({&desk, &laptop}, answer));
        test::checkNothingLost({&desk, &laptop});
        return;
    }

    try {
        laptop.sync();
        QFAIL("a copy beside an outdated descriptor was taken");
    } catch (const CopyNotReadyError &e) {
        QCOMPARE(e.incomplete().kind, IncompleteCopyKind::descriptorOutdated);
    }
    const IncompleteCopyReport report = *laptop.services->syncService().incompleteCopy();
    QCOMPARE(report.copy.foundLots, std::optional<qint64>(2));
    // This computer's side as a conflict shows it: its counts and its last change.
    QVERIFY(report.local);
    QCOMPARE(report.local->lots, 2);
    QVERIFY(report.local->changedAt.isValid());
    QCOMPARE(readFile(descriptor), first);
    // The answer to the question about that copy: as the question shows it.
    RemoteArchiveInfo shown = *report.copy.described;
    shown.sha256 = report.copy.foundSha256;
    shown.size = report.copy.foundSize;
    const SyncResult done = laptop.sync(ConflictChoice{answer, shown});
    QCOMPARE(done.outcome, answer == ConflictResolution::keepRemote ? SyncOutcome::downloaded : SyncOutcome::uploaded);
    QVERIFY(!done.backupPath.isEmpty());
    const QStringList backups = QDir(desk.folder() + "/backup").entryList(QDir::Files);
    if (answer == ConflictResolution::keepLocal) {
        // The desk's copy went into the backups under its own revision, 2.
        QCOMPARE(readFile(desk.folder() + "/backup/" + backups.filter("-r000002").value(0)), copy);
        QCOMPARE(laptop.store().value().lastRevision, std::optional<qint64>(3));
    } else {
        writtenAgain();
        QCOMPARE(laptop.parts(), QStringList({"D0", "D1"}));
        QCOMPARE(laptop.store().value().lastRevision, std::optional<qint64>(2));
        // What the download says is who saved it, and when.
        QCOMPARE(done.remote->updatedAt.toSecsSinceEpoch(), saved.updatedAt.toSecsSinceEpoch());
        if (newerKept)
            QCOMPARE(done.remote->device, saved.device);
    }
    QVERIFY(test::converge({&desk, &laptop}, ConflictResolution::keepRemote));
    test::checkNothingLost({&desk, &laptop});
}

// Three computers, each with a change, press Sync in the same second, round after round: every run
// ends with its result or a failure the user is told in words, never cancelled, and the UI thread
// goes on answering; in the end every change is in every archive or kept where a question showed it.
void TestSyncRaces::threeComputersInTheSameSecond()
{
    RaceWorld world;
    Computer &desk = world["desk"];
    Computer &laptop = world["laptop"];
    Computer &tablet = world["tablet"];
    test::startTogether(desk, laptop, "D0");
    tablet.chooseFolder();
    QCOMPARE(tablet.sync().outcome, SyncOutcome::downloaded);
    const QList<Computer *> all = world.all();

    test::WindowWatch window;
    int downloads = 0;
    for (int round = 1; round <= 8; ++round) {
        // One computer a round without a change of its own, which downloads what the others upload.
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (i != round % all.size())
                all[i]->change(QStringLiteral("%1%2").arg(QFileInfo(all[i]->home).fileName()).arg(round));
        }
        QList<QFuture<SyncResult>> runs;
        for (Computer *computer : all)
            runs.append(computer->begin(std::nullopt));
        for (qsizetype i = 0; i < runs.size(); ++i) {
            QVERIFY2(test::waitFor(runs[i]), "a run never ended");
            const QString wrong = unexpectedEnd(runs[i]);
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("round %1, %2: %3").arg(round).arg(all[i]->home, wrong)));
            if (runs[i].resultCount() > 0)
                all[i]->take(runs[i].result());
        }
        QVERIFY2(descriptorWithItsCopy(desk), qPrintable(QStringLiteral("round %1: the descriptor without its copy").arg(round)));
        // The computer without a change (nor one left from a question not answered) takes what the
        // others left, and is then in step with it: its next run asks nothing and moves nothing.
        Computer &idle = *all[round % all.size()];
        if (!idle.store().value().dirty) {
            const SyncOutcome caughtUp = idle.sync().outcome;
            QVERIFY2(caughtUp == SyncOutcome::downloaded || caughtUp == SyncOutcome::upToDate,
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(int(caughtUp))));
            downloads += caughtUp == SyncOutcome::downloaded;
            QCOMPARE(idle.sync().outcome, SyncOutcome::upToDate);
        }
        test::checkNothingLost(all, false);
        if (QTest::currentTestFailed())
            return;
    }
    qInfo("the longest the UI thread went without answering: %lld ms", window.longestGap());
    QVERIFY2(window.longestGap() < 1000, qPrintable(QString::number(window.longestGap())));
    // How often the runs in the same second left the computer without a change something to take.
    qInfo("downloads of a computer without a change: %d", downloads);
    QVERIFY2(test::converge(all, ConflictResolution::keepRemote),
             qPrintable(QString::fromUtf8(readFile(desk.folder() + "/kelvara.json")) + " | "
                        + QDir(desk.folder()).entryList(QDir::Files).join(", ")));
    test::checkNothingLost(all);
}

// The desk's last sync was its own upload, which the laptop's keep set aside as not complete. Asked
// again and again whether the folder holds it set aside, the folder answers every time, and each of
// the desk's runs asks the user rather than failing.
void TestSyncRaces::setAsideIsAlwaysAnswered()
{
    QTemporaryDir dir;
    Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
    Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
    test::startTogether(desk, laptop, "D0");
    desk.change("D1");
    QCOMPARE(desk.sync().outcome, SyncOutcome::uploaded);
    const RemoteArchiveInfo deskUpload =
        *RemoteArchiveInfo::tryParse(QString::fromUtf8(readFile(desk.folder() + "/kelvara.json")));
    cutTheCopy(desk);
    laptop.change("L1");
    meetNotComplete(laptop);
    QCOMPARE(laptop.keep().outcome, SyncOutcome::uploaded);
    QVERIFY(!QDir(desk.folder() + "/backup").entryList({"incomplete-*"}, QDir::Files).isEmpty());

    for (int call = 1; call <= 20; ++call) {
        const std::shared_ptr<SyncBackend> backend = desk.backend();
        QFuture<bool> asked = toFuture(backend->holdsSetAside(deskUpload));
        QVERIFY(test::waitFor(asked));
        QVERIFY2(asked.resultCount() == 1, qPrintable(QStringLiteral("call %1 ended without an answer").arg(call)));
        QVERIFY(asked.result());
    }
    for (int run = 1; run <= 5; ++run) {
        QFuture<SyncResult> running = desk.begin(std::nullopt);
        QVERIFY(test::waitFor(running));
        QVERIFY2(test::endOf(running).isEmpty(), qPrintable(test::endOf(running)));
        QCOMPARE(desk.take(running.result()).outcome, SyncOutcome::conflict);
    }
    QVERIFY(test::converge({&desk, &laptop}, ConflictResolution::keepRemote));
    test::checkNothingLost({&desk, &laptop});
}

// A folder that has only the operations every folder must have, as one the platform grants through
// a picker: a computer uploads into it, another downloads from it and keeps its archive over a copy
// cut short.
void TestSyncRaces::folderOfTheInterfaceAlone()
{
    QTemporaryDir dir;
    Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
    Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
    const auto through = [](Computer &computer) { return std::make_shared<test::PlainFolder>(computer.folder()); };
    // A run's own end, its failure included; one that ends cancelled fails the test.
    const auto run = [&through](Computer &computer) {
        QFuture<SyncResult> running = computer.begin(std::nullopt, through(computer));
        if (!test::waitFor(running) || test::endOf(running) == QStringLiteral("cancelled"))
            throw std::runtime_error("the run never ended, or ended cancelled");
        return computer.take(await(running)).outcome;
    };
    desk.change("D0");
    desk.chooseFolder();
    QCOMPARE(run(desk), SyncOutcome::uploaded);
    laptop.chooseFolder();
    QCOMPARE(run(laptop), SyncOutcome::downloaded);
    desk.change("D1");
    QCOMPARE(run(desk), SyncOutcome::uploaded);
    QCOMPARE(run(laptop), SyncOutcome::downloaded);

    cutTheCopy(desk);
    laptop.change("L1");
    QVERIFY_THROWS_EXCEPTION(CopyNotReadyError, run(laptop));
    QFuture<SyncResult> keeping = laptop.beginKeep(through(laptop));
    QVERIFY(test::waitFor(keeping));
    QVERIFY2(test::endOf(keeping).isEmpty(), qPrintable(test::endOf(keeping)));
    QCOMPARE(laptop.take(keeping.result(), true).outcome, SyncOutcome::uploaded);
    QCOMPARE(run(desk), SyncOutcome::conflict);
    QVERIFY(test::converge({&desk, &laptop}, ConflictResolution::keepRemote));
    test::checkNothingLost({&desk, &laptop});
}

// The desk writes the descriptor of its own copy again beside the outdated one a cloud client put
// back. Held at its last step before that write, it meets the laptop's newer descriptor, written
// meanwhile as the laptop kept its own archive over the desk's copy: it writes nothing over it, so
// that no revision names two archives.
void TestSyncRaces::rewriteNeverGoesOverANewerDescriptor()
{
    QTemporaryDir dir;
    Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
    Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
    test::startTogether(desk, laptop, "D0");
    const QString descriptor = desk.folder() + "/kelvara.json";
    const QByteArray first = readFile(descriptor);
    desk.change("D1");
    QCOMPARE(desk.sync().outcome, SyncOutcome::uploaded);
    laptop.change("L1");
    writeFile(descriptor, first);

    // Held at the look at the descriptor right before the write, or at the write itself.
    bool listed = false;
    bool held = false;
    QPromise<void> gate;
    gate.start();
    auto folder = std::make_shared<test::SteppedFolder>(desk.folder(), [&](const QString &step) {
        listed = listed || step == "list backup";
        const bool last = (listed && step == "readText kelvara.json") || step == "writeText kelvara.json";
        if (held || !last)
            return QtFuture::makeReadyFuture();
        held = true;
        return gate.future();
    });
    QFuture<SyncResult> rewriting = desk.begin(std::nullopt, folder);
    QTRY_VERIFY(held || rewriting.isFinished());
    QVERIFY(held);

    QVERIFY_THROWS_EXCEPTION(CopyNotReadyError, laptop.sync());
    const IncompleteCopyReport report = *laptop.services->syncService().incompleteCopy();
    RemoteArchiveInfo shown = *report.copy.described;
    shown.sha256 = report.copy.foundSha256;
    shown.size = report.copy.foundSize;
    QCOMPARE(laptop.sync(ConflictChoice{ConflictResolution::keepLocal, shown}).outcome, SyncOutcome::uploaded);
    const QByteArray newer = readFile(descriptor);
    QCOMPARE(descriptorIn(laptop).revision, 3);

    gate.finish();
    QVERIFY(test::waitFor(rewriting));
    QVERIFY2(test::endOf(rewriting) != "cancelled", "the rewrite ended cancelled");
    if (rewriting.resultCount() > 0)
        desk.take(rewriting.result());
    QCOMPARE(readFile(descriptor), newer);
    QVERIFY(test::converge({&desk, &laptop}, ConflictResolution::keepRemote));
    test::checkNothingLost({&desk, &laptop});
}

// The desk's upload moves into the backups the copy it looked at, but the laptop's upload went by
// meanwhile: it moved the laptop's copy. Before the desk puts it back, or before it has even
// checked what it moved, a third computer's upload takes the place. The laptop's copy stays in the backups under its own revision and computer,
// and the prunes of ten more uploads leave it.
void TestSyncRaces::displacedCopyKeepsItsNameThroughPrunes_data()
{
    QTest::addColumn<bool>("beforeTheCheck");
    QTest::newRow("the third upload comes before the put-back") << false;
    QTest::newRow("the third upload comes before the moved copy is checked") << true;
}

void TestSyncRaces::displacedCopyKeepsItsNameThroughPrunes()
{
    QFETCH(bool, beforeTheCheck);
    QTemporaryDir dir;
    Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
    Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
    test::startTogether(desk, laptop, "D0");
    const QString copy = desk.folder() + "/kelvara.db";
    const QString descriptor = desk.folder() + "/kelvara.json";
    const QByteArray firstCopy = readFile(copy);
    desk.change("D1");
    laptop.change("L1");

    bool listed = false;
    bool atMove = false;
    bool atPutBack = false;
    QPromise<void> moveGate;
    QPromise<void> putBackGate;
    moveGate.start();
    putBackGate.start();
    auto folder = std::make_shared<test::SteppedFolder>(desk.folder(), [&](const QString &step) {
        // Held right before it moves the copy, or reads what describes it first.
        listed = listed || step == "list backup";
        if (listed && !atMove && (step == "move kelvara.db" || step == "readText kelvara.json")) {
            atMove = true;
            return moveGate.future();
        }
        const bool putBack = beforeTheCheck ? step.startsWith("digest backup/") : step.startsWith("move backup/");
        if (putBack && !atPutBack) {
            atPutBack = true;
            return putBackGate.future();
        }
        return QtFuture::makeReadyFuture();
    });
    QFuture<SyncResult> held = desk.begin(std::nullopt, folder);
    QTRY_VERIFY(atMove);
    QCOMPARE(laptop.sync().outcome, SyncOutcome::uploaded);
    const RemoteArchiveInfo laptopCopy = descriptorIn(laptop);
    const QByteArray laptopBytes = readFile(copy);
    moveGate.finish();
    QTRY_VERIFY(atPutBack);
    // A third computer's upload: its copy and its descriptor.
    writeFile(copy, firstCopy);
    const FileDigest third = digestOfFile(copy);
    writeFile(descriptor, indentedJson(RemoteArchiveInfo(laptopCopy.archiveId, 3, 4, QDateTime::currentDateTime(),
                                                         "tablet", third.size, third.sha256, QStringLiteral("tablet-id"))
                                           .toJson()));
    putBackGate.finish();
    QVERIFY(test::waitFor(held));
    QVERIFY2(test::endOf(held) != "cancelled", "the desk's upload ended cancelled");

    // Where the laptop's copy is now.
    const auto displaced = [&]() -> QString {
        for (const QString &name : QDir(desk.folder() + "/backup").entryList(QDir::Files)) {
            if (readFile(desk.folder() + "/backup/" + name) == laptopBytes)
                return name;
        }
        return QString();
    };
    const QString name = displaced();
    QVERIFY2(name.contains("-r000002-from-"), qPrintable(name));
    QVERIFY2(name.contains(QString(laptopCopy.device).replace(QRegularExpression("[^A-Za-z0-9_.-]+"), "_").left(40)),
             qPrintable(name));
    for (int upload = 1; upload <= 11; ++upload) {
        desk.change(QStringLiteral("P%1").arg(upload));
        desk.settle(ConflictResolution::keepLocal);
    }
    QCOMPARE(displaced(), name);
    QVERIFY(test::converge({&desk, &laptop}, ConflictResolution::keepRemote));
    test::checkNothingLost({&desk, &laptop});
}

// An upload cut short once it had put the copy aside left the descriptor without its copy, and no
// temporary copy. The next run of a computer without any change puts the copy back in its place,
// and the folder has settled: every computer finds its copy whole.
void TestSyncRaces::descriptorWithoutItsCopySettles()
{
    QTemporaryDir dir;
    Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
    Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
    test::startTogether(desk, laptop, "D0");
    desk.change("D1");
    QCOMPARE(desk.sync().outcome, SyncOutcome::uploaded);
    const QByteArray copy = readFile(desk.folder() + "/kelvara.db");
    QVERIFY(QFile::rename(desk.folder() + "/kelvara.db", desk.folder() + "/backup/kelvara-20240501-102030-r000002.db"));
    const QByteArray descriptor = readFile(desk.folder() + "/kelvara.json");

    QCOMPARE(laptop.sync().outcome, SyncOutcome::downloaded);
    QCOMPARE(readFile(desk.folder() + "/kelvara.db"), copy);
    QCOMPARE(readFile(desk.folder() + "/kelvara.json"), descriptor);
    QCOMPARE(laptop.parts(), QStringList({"D0", "D1"}));
    QCOMPARE(desk.sync().outcome, SyncOutcome::upToDate);
    QCOMPARE(laptop.sync().outcome, SyncOutcome::upToDate);
}

// The laptop's upload died once it had put the copy aside, leaving its temporary copy whole. The
// tablet, without a change and holding the copy put aside already, is offered the laptop's copy:
// it takes it (its own archive kept), holding exactly that copy, and the folder settles with nothing
// lost.
void TestSyncRaces::unfinishedUploadIsTaken()
{
    QTemporaryDir dir;
    Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
    Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
    Computer tablet(dir.filePath("tablet"), dir.filePath("cloud"));
    test::startTogether(desk, laptop, "D0");
    tablet.chooseFolder();
    QCOMPARE(tablet.sync().outcome, SyncOutcome::downloaded);
    laptop.change("L1");
    uploadDiesHalfway(laptop);
    const QStringList left = QDir(laptop.folder()).entryList({"kelvara.db.*.tmp"}, QDir::Files);
    QCOMPARE(left.size(), 1);

    meetNotComplete(tablet);
    const IncompleteCopyReport report = *tablet.services->syncService().incompleteCopy();
    QCOMPARE(report.copy.takeFrom, std::optional<QString>(left.first()));
    QCOMPARE(report.copy.foundLots, std::optional<qint64>(2));
    QVERIFY(!report.localChanged);

    const SyncResult taken = tablet.take(await(tablet.services->syncService().takeDescribedCopy(tablet.backend(), report.copy)), true);
    QCOMPARE(taken.outcome, SyncOutcome::downloaded);
    QCOMPARE(taken.takenFrom, left.first());
    QVERIFY(!taken.backupPath.isEmpty());
    QCOMPARE(tablet.parts(), QStringList({"D0", "L1"}));
    QVERIFY(!tablet.store().value().dirty);

    // Taken, it is not offered again: the tablet is in step with the folder as it stands.
    QCOMPARE(tablet.sync().outcome, SyncOutcome::upToDate);
    QVERIFY(!tablet.services->syncService().incompleteCopy());
    QVERIFY(test::converge({&desk, &laptop, &tablet}, ConflictResolution::keepRemote));
    test::checkNothingLost({&desk, &laptop, &tablet});
    QCOMPARE(desk.parts(), QStringList({"D0", "L1"}));
}

// The laptop's user keeps its archive over the desk's last upload. The desk, unchanged since, is
// told so with the download that follows, and where its own archive is kept.
void TestSyncRaces::keepOverAnUploadIsToldWithTheDownload()
{
    QTemporaryDir dir;
    Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
    Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
    test::startTogether(desk, laptop, "D0");
    desk.change("D1");
    QCOMPARE(desk.sync().outcome, SyncOutcome::uploaded);
    laptop.change("L1");
    QCOMPARE(laptop.sync().outcome, SyncOutcome::conflict);
    QCOMPARE(laptop.choose(ConflictResolution::keepLocal).outcome, SyncOutcome::uploaded);

    const SyncResult told = desk.sync();
    QCOMPARE(told.outcome, SyncOutcome::downloaded);
    QVERIFY(told.keptOver);
    QVERIFY(test::partsInFile(told.backupPath).contains("D1"));
    // Another computer's ordinary upload after that is a plain download again.
    laptop.change("L2");
    QCOMPARE(laptop.sync().outcome, SyncOutcome::uploaded);
    QVERIFY(!desk.sync().keptOver);
    test::checkNothingLost({&desk, &laptop});
}

// The desk's upload finds the backup name taken, and the copy gone by its next try: another
// computer synced at the same moment, as the user is told; no file error.
void TestSyncRaces::takenBackupNameThenCopyGoneIsARace()
{
    QTemporaryDir dir;
    Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
    Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
    test::startTogether(desk, laptop, "D0");
    desk.change("D1");
    try {
        desk.take(await(desk.begin(std::nullopt, std::make_shared<CrowdedFolder>(desk.folder()))));
        QFAIL("the upload went on without the copy it looked at");
    } catch (const CopyNotReadyError &e) {
        QVERIFY(e.incomplete().raceLost);
    }
    QVERIFY(QFile::rename(desk.folder() + "/elsewhere.db", desk.folder() + "/kelvara.db"));
    QVERIFY(test::converge({&desk, &laptop}, ConflictResolution::keepRemote));
    test::checkNothingLost({&desk, &laptop});
}

void TestSyncRaces::copyOutOfPlaceAfterItsDescriptor_data()
{
    QTest::addColumn<bool>("comesBack");
    QTest::newRow("moved out and back while the upload looks") << true;
    QTest::newRow("taken for good") << false;
}

// The desk's upload has written its descriptor when the read-back finds the place of its copy
// empty: it never describes a copy it has not found, and where its own copy comes back, its
// upload holds; where it does not, the desk is told that another computer took it.
void TestSyncRaces::copyOutOfPlaceAfterItsDescriptor()
{
    QFETCH(bool, comesBack);
    QTemporaryDir dir;
    Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
    Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
    test::startTogether(desk, laptop, "D0");
    desk.change("D1");
    QFuture<SyncResult> running =
        desk.begin(std::nullopt, std::make_shared<CopyAwayAfterItsDescriptor>(desk.folder(), comesBack));
    QVERIFY(test::waitFor(running));
    if (comesBack) {
        QCOMPARE(desk.take(await(running)).outcome, SyncOutcome::uploaded);
    } else {
        try {
            desk.take(await(running));
            QFAIL("the upload held without its copy");
        } catch (const CopyNotReadyError &e) {
            QVERIFY(e.incomplete().raceLost);
        }
        QVERIFY(QFile::rename(desk.folder() + "/away.db", desk.folder() + "/kelvara.db"));
    }
    // The descriptor in place is the desk's own, for the copy in place.
    const RemoteArchiveInfo described = descriptorIn(desk);
    QCOMPARE(described.sha256, std::optional(digestOfFile(desk.folder() + "/kelvara.db").sha256));
    QVERIFY(test::converge({&desk, &laptop}, ConflictResolution::keepRemote));
    test::checkNothingLost({&desk, &laptop});
}

void TestSyncRaces::takenUploadIsInStep_data()
{
    QTest::addColumn<bool>("withChanges");
    QTest::addColumn<bool>("ownerFinishes");
    QTest::newRow("downloaded without changes, its owner finishes") << false << true;
    QTest::newRow("taken over changes, its owner finishes") << true << true;
    QTest::newRow("downloaded without changes, another computer keeps its own") << false << false;
    QTest::newRow("taken over changes, another computer keeps its own") << true << false;
}

// The laptop's upload waits before it puts its copy in place; the tablet takes it (downloaded as the
// cloud copy, or taken over changes of its own). The tablet then holds exactly that copy: not
// changed, and in step with it once it stands in place, whatever its revision; a copy another
// computer kept since is simply downloaded, and a change made after the take is uploaded.
void TestSyncRaces::takenUploadIsInStep()
{
    QFETCH(bool, withChanges);
    QFETCH(bool, ownerFinishes);
    QTemporaryDir dir;
    Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
    Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
    Computer tablet(dir.filePath("tablet"), dir.filePath("cloud"));
    test::startTogether(desk, laptop, "D0");
    joinLater(tablet);
    if (withChanges)
        tablet.change("T0");
    test::StepGates gates;
    QString placing;
    QFuture<SyncResult> uploading = uploadHeldBeforePlacing(laptop, "L1", gates, placing);
    if (QTest::currentTestFailed())
        return;
    const QString upload = laptop.folder() + "/" + laptop.incomingName();
    const FileDigest taken = digestOfFile(upload);

    meetNotComplete(tablet);
    QCOMPARE(tablet.services->syncService().incompleteCopy()->copy.takeFrom, std::optional(laptop.incomingName()));
    const SyncResult took = tablet.takeOffered();
    QCOMPARE(took.outcome, SyncOutcome::downloaded);
    QCOMPARE(took.takenFrom, laptop.incomingName());
    QCOMPARE(tablet.parts(), QStringList({"D0", "L1"}));
    QVERIFY(!tablet.store().value().dirty);
    QCOMPARE(tablet.store().value().lastSha256, std::optional(taken.sha256));

    if (ownerFinishes) {
        gates.open(placing);
        QCOMPARE(laptop.take(await(uploading)).outcome, SyncOutcome::uploaded);
        QCOMPARE(descriptorIn(laptop).sha256, std::optional(taken.sha256));
        QCOMPARE(tablet.sync().outcome, SyncOutcome::upToDate);
        QCOMPARE(tablet.store().value().lastRevision, laptop.store().value().lastRevision);
    } else {
        desk.change("D1");
        meetNotComplete(desk);
        QCOMPARE(desk.keep().outcome, SyncOutcome::uploaded);
        const SyncResult after = tablet.sync();
        QCOMPARE(after.outcome, SyncOutcome::downloaded);
        QVERIFY(!after.keptOver);
        QCOMPARE(tablet.parts(), QStringList({"D0", "D1"}));
        gates.open(placing);
        QVERIFY(test::waitFor(uploading));
        QCOMPARE(unexpectedEnd(uploading), QString());
        if (uploading.resultCount() > 0)
            laptop.take(uploading.result());
    }
    tablet.change("T2");
    QCOMPARE(tablet.sync().outcome, SyncOutcome::uploaded);
    QVERIFY(test::converge({&desk, &laptop, &tablet}, ConflictResolution::keepRemote));
    test::checkNothingLost({&desk, &laptop, &tablet});
    checkOneCopyPerRevision({&desk, &laptop, &tablet}, desk);
}

void TestSyncRaces::takenUploadIsInStepWhileItsOwnerStaysAway_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the upload downloaded without changes") << "download";
    QTest::newRow("the upload taken over changes") << "take";
    QTest::newRow("the upload downloaded, then the program starts again") << "restart";
    QTest::newRow("the copy described downloaded from the backups") << "described";
}

// The laptop's upload died once it had put the copy aside, leaving its temporary copy whole, and the
// laptop stays away. The tablet takes that upload (or, behind, the copy described, from the
// backups): holding exactly that copy, it is in step with the folder as it stands, now and a minute
// on, and leaves it as it is. A change made after that is uploaded over the files left, which are
// kept aside and named.
void TestSyncRaces::takenUploadIsInStepWhileItsOwnerStaysAway()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
    Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
    Computer tablet(dir.filePath("tablet"), dir.filePath("cloud"));
    test::startTogether(desk, laptop, "D0");
    joinLater(tablet);
    if (how == "described") {
        desk.change("D1");
        QCOMPARE(desk.sync().outcome, SyncOutcome::uploaded);
        QCOMPARE(laptop.sync().outcome, SyncOutcome::downloaded);
    }
    if (how == "take")
        tablet.change("T0");
    laptop.change("L1");
    uploadDiesHalfway(laptop);
    const QString left = laptop.incomingName();
    QVERIFY(QFile::exists(laptop.folder() + "/" + left));

    meetNotComplete(tablet);
    const std::optional<QString> offered = tablet.services->syncService().incompleteCopy()->copy.takeFrom;
    QVERIFY(offered);
    QCOMPARE(offered->startsWith("backup/"), how == "described");
    const QString from = *offered;
    const FileDigest taken = digestOfFile(laptop.folder() + "/" + from);
    QCOMPARE(tablet.takeOffered().outcome, SyncOutcome::downloaded);
    QCOMPARE(tablet.store().value().lastSha256, std::optional(taken.sha256));
    if (how == "restart")
        tablet.restart();
    const QStringList held = tablet.parts();

    const QHash<QString, QByteArray> before = folderFiles(tablet);
    for (const int minutes : {0, 2}) {
        const QDateTime later = QDateTime::currentDateTime().addSecs(60 * minutes);
        tablet.services->syncService().setClock([later] { return later; });
        try {
            QCOMPARE(tablet.sync().outcome, SyncOutcome::upToDate);
        } catch (const CopyNotReadyError &e) {
            QFAIL(qPrintable(QStringLiteral("not in step with the copy it holds, %1 minutes on: %2").arg(minutes).arg(e.what())));
        }
        QVERIFY(!tablet.services->syncService().incompleteCopy());
        QVERIFY(!tablet.store().value().dirty);
        QCOMPARE(tablet.parts(), held);
        QVERIFY(folderFiles(tablet) == before);
    }

    tablet.change("T2");
    SyncResult uploaded;
    try {
        uploaded = tablet.sync();
    } catch (const CopyNotReadyError &e) {
        QFAIL(qPrintable(QStringLiteral("the change was not uploaded: %1").arg(e.what())));
    }
    QCOMPARE(uploaded.outcome, SyncOutcome::uploaded);
    QVERIFY(uploaded.unfinishedSetAside);
    QCOMPARE(descriptorIn(tablet).sha256, std::optional(digestOfFile(tablet.folder() + "/kelvara.db").sha256));
    QVERIFY(!QFile::exists(tablet.folder() + "/" + left));
    bool uploadKept = false;
    for (const QString &aside : uploaded.setAside)
        uploadKept = uploadKept || (aside.endsWith(left) && test::partsInFile(aside).contains("L1"));
    QVERIFY2(uploadKept, qPrintable(uploaded.setAside.join(", ")));
    QCOMPARE(desk.sync().outcome, SyncOutcome::downloaded);
    QVERIFY(desk.parts().contains("T2"));
    QVERIFY(test::converge({&desk, &laptop, &tablet}, ConflictResolution::keepRemote));
    test::checkNothingLost({&desk, &laptop, &tablet});
    checkOneCopyPerRevision({&desk, &laptop, &tablet}, desk);
}

void TestSyncRaces::ownDescribedCopyUnderItsTemporaryName_data()
{
    QTest::addColumn<QString>("who");
    QTest::newRow("the computer whose name it is") << "owner";
    QTest::newRow("another computer, a minute on") << "other";
    QTest::newRow("gone everywhere, put back by the computer that holds it") << "gone";
}

// The descriptor describes the laptop's copy, which stands under the laptop's temporary name and
// not in place (a cloud client brought the name back). It is never removed: the laptop moves it
// into place at its next look, another computer once it has stood so for a minute. Where the copy
// is gone everywhere, the laptop, whose archive is exactly that copy, puts it back.
void TestSyncRaces::ownDescribedCopyUnderItsTemporaryName()
{
    QFETCH(QString, who);
    QTemporaryDir dir;
    Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
    Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
    test::startTogether(desk, laptop, "D0");
    laptop.change("L1");
    QCOMPARE(laptop.sync().outcome, SyncOutcome::uploaded);
    const QString copy = laptop.folder() + "/kelvara.db";
    const QByteArray bytes = readFile(copy);
    const QByteArray descriptor = readFile(laptop.folder() + "/kelvara.json");
    QVERIFY(QFile::rename(copy, laptop.folder() + "/" + laptop.incomingName()));

    if (who == "owner") {
        QCOMPARE(laptop.sync().outcome, SyncOutcome::upToDate);
    } else if (who == "gone") {
        QVERIFY(QFile::remove(laptop.folder() + "/" + laptop.incomingName()));
        const SyncResult back = laptop.sync();
        QCOMPARE(back.outcome, SyncOutcome::uploaded);
        QCOMPARE(readFile(copy), bytes);
        QCOMPARE(back.remote->sha256, descriptorIn(laptop).sha256);
        QCOMPARE(desk.sync().outcome, SyncOutcome::downloaded);
        QCOMPARE(desk.parts(), QStringList({"D0", "L1"}));
        QVERIFY(test::converge({&desk, &laptop}, ConflictResolution::keepRemote));
        test::checkNothingLost({&desk, &laptop});
        return;
    } else {
        meetNotComplete(desk);
        QCOMPARE(readFile(laptop.folder() + "/" + laptop.incomingName()), bytes);
        const QDateTime later = QDateTime::currentDateTime().addSecs(61);
        desk.services->syncService().setClock([later] { return later; });
        QCOMPARE(desk.sync().outcome, SyncOutcome::downloaded);
        QCOMPARE(desk.parts(), QStringList({"D0", "L1"}));
    }
    QCOMPARE(readFile(copy), bytes);
    QCOMPARE(readFile(laptop.folder() + "/kelvara.json"), descriptor);
    QVERIFY(!QFile::exists(laptop.folder() + "/" + laptop.incomingName()));
    QVERIFY(test::converge({&desk, &laptop}, ConflictResolution::keepRemote));
    test::checkNothingLost({&desk, &laptop});
}

// The laptop keeps its archive over the desk's upload left unfinished; its keep has moved the
// descriptor aside when the desk comes back and takes its upload back. The keep, lost, puts back
// what it moved: the folder keeps a descriptor whose copy it holds, not only a backup the prune
// takes.
void TestSyncRaces::keepThatLosesItsRaceLeavesTheCopyDescribed()
{
    QTemporaryDir dir;
    Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
    Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
    test::startTogether(desk, laptop, "D0");
    desk.change("D1");
    uploadDiesHalfway(desk);
    laptop.change("L1");
    meetNotComplete(laptop);

    test::StepGates gates;
    const QString settingAside = "laptop:move " + desk.incomingName() + "#1";
    gates.close(settingAside);
    QFuture<SyncResult> keeping = laptop.beginKeep(std::make_shared<test::SteppedFolder>(laptop.folder(), gates.of("laptop")));
    QTRY_VERIFY(gates.reached(settingAside));
    QVERIFY(!QFile::exists(desk.folder() + "/kelvara.json"));
    // The desk's run has taken its upload back and waits in its look.
    const QString looking = "desk:exists kelvara.db#1";
    gates.close(looking);
    QFuture<SyncResult> back = desk.begin(std::nullopt, std::make_shared<test::SteppedFolder>(desk.folder(), gates.of("desk")));
    QTRY_VERIFY(gates.reached(looking));
    QVERIFY(!QFile::exists(desk.folder() + "/" + desk.incomingName()));

    gates.open(settingAside);
    QVERIFY(test::waitFor(keeping));
    try {
        laptop.take(await(keeping), true);
        QFAIL("the keep held without the upload it set aside");
    } catch (const CopyNotReadyError &e) {
        QVERIFY(e.incomplete().raceLost);
    }
    QVERIFY2(descriptorWithItsCopy(desk), "the folder holds no descriptor with its copy");

    gates.open(looking);
    QVERIFY(test::waitFor(back));
    QCOMPARE(unexpectedEnd(back), QString());
    if (back.resultCount() > 0)
        desk.take(back.result());
    QVERIFY(test::converge({&desk, &laptop}, ConflictResolution::keepRemote));
    test::checkNothingLost({&desk, &laptop});
    checkOneCopyPerRevision({&desk, &laptop}, desk);
}

// The desk writes the descriptor of its own copy again beside the outdated one a cloud client put
// back; between its check of the descriptor and its write, the laptop keeps its own archive over
// that copy, whole. The desk's descriptor would name the laptop's copy by the desk's revision: it
// puts back what it read, and no revision names two archives.
void TestSyncRaces::rewriteHeldAtItsWrite()
{
    QTemporaryDir dir;
    Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
    Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
    test::startTogether(desk, laptop, "D0");
    const QString descriptor = desk.folder() + "/kelvara.json";
    const QByteArray first = readFile(descriptor);
    desk.change("D1");
    QCOMPARE(desk.sync().outcome, SyncOutcome::uploaded);
    laptop.change("L1");
    writeFile(descriptor, first);

    test::StepGates gates;
    const QString writing = "desk:writeText kelvara.json#1";
    gates.close(writing);
    QFuture<SyncResult> rewriting =
        desk.begin(std::nullopt, std::make_shared<test::SteppedFolder>(desk.folder(), gates.of("desk")));
    QTRY_VERIFY(gates.reached(writing) || rewriting.isFinished());
    QVERIFY(gates.reached(writing));

    QVERIFY_THROWS_EXCEPTION(CopyNotReadyError, laptop.sync());
    const IncompleteCopyReport report = *laptop.services->syncService().incompleteCopy();
    RemoteArchiveInfo shown = *report.copy.described;
    shown.sha256 = report.copy.foundSha256;
    shown.size = report.copy.foundSize;
    QCOMPARE(laptop.sync(ConflictChoice{ConflictResolution::keepLocal, shown}).outcome, SyncOutcome::uploaded);

    gates.open(writing);
    QVERIFY(test::waitFor(rewriting));
    QCOMPARE(unexpectedEnd(rewriting), QString());
    if (rewriting.resultCount() > 0)
        desk.take(rewriting.result());
    checkOneCopyPerRevision({&desk, &laptop}, desk);
    // The laptop, whose copy stands beside the descriptor put back, describes it again first.
    QVERIFY(test::converge({&laptop, &desk}, ConflictResolution::keepRemote));
    test::checkNothingLost({&desk, &laptop});
    checkOneCopyPerRevision({&desk, &laptop}, desk);
}

void TestSyncRaces::takeWhoseFileGoes_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("set aside by another computer's keep") << "keep";
    QTest::newRow("taken back by its owner") << "owner";
    QTest::newRow("moved into place by its finished upload") << "finished";
}

// The tablet takes the laptop's upload left unfinished; before its download, the file goes. The
// tablet is told that another computer synced at the same moment, and nothing is lost.
void TestSyncRaces::takeWhoseFileGoes()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
    Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
    Computer tablet(dir.filePath("tablet"), dir.filePath("cloud"));
    test::startTogether(desk, laptop, "D0");
    joinLater(tablet);
    test::StepGates gates;
    QString placing;
    QFuture<SyncResult> uploading;
    if (how == "finished") {
        uploading = uploadHeldBeforePlacing(laptop, "L1", gates, placing);
    } else {
        laptop.change("L1");
        uploadDiesHalfway(laptop);
    }
    if (QTest::currentTestFailed())
        return;
    meetNotComplete(tablet);

    const QString fetching = "tablet:downloadFile " + laptop.incomingName() + "#1";
    gates.close(fetching);
    QFuture<SyncResult> taking = tablet.beginTake(std::make_shared<test::SteppedFolder>(tablet.folder(), gates.of("tablet")));
    QTRY_VERIFY(gates.reached(fetching) || taking.isFinished());
    QVERIFY(gates.reached(fetching));
    if (how == "keep") {
        desk.change("D1");
        meetNotComplete(desk);
        QCOMPARE(desk.keep().outcome, SyncOutcome::uploaded);
    } else if (how == "owner") {
        QCOMPARE(laptop.sync().outcome, SyncOutcome::uploaded);
    } else {
        gates.open(placing);
        QCOMPARE(laptop.take(await(uploading)).outcome, SyncOutcome::uploaded);
    }
    QVERIFY(!QFile::exists(laptop.folder() + "/" + laptop.incomingName()));
    gates.open(fetching);
    QVERIFY(test::waitFor(taking));
    try {
        tablet.take(await(taking), true);
        QFAIL("the take went on without its file");
    } catch (const CopyNotReadyError &e) {
        QVERIFY(e.incomplete().raceLost);
    }
    QCOMPARE(tablet.parts(), QStringList({"D0"}));
    QVERIFY(test::converge({&desk, &laptop, &tablet}, ConflictResolution::keepRemote));
    test::checkNothingLost({&desk, &laptop, &tablet});
}

void TestSyncRaces::keptOverIsToldAfterAnotherUpload_data()
{
    QTest::addColumn<bool>("tabletKeeps");
    QTest::newRow("an ordinary upload on top") << false;
    // The tablet's keep replaces the laptop's keep in turn: both the desk and the laptop are told.
    QTest::newRow("another keep on top") << true;
}

// The laptop's user keeps its archive over the desk's last upload, and the tablet uploads on top
// before the desk's next run: the desk is told all the same that its upload was kept over, once,
// its own uploads after that included.
void TestSyncRaces::keptOverIsToldAfterAnotherUpload()
{
    QFETCH(bool, tabletKeeps);
    QTemporaryDir dir;
    Computer desk(dir.filePath("desk"), dir.filePath("cloud"));
    Computer laptop(dir.filePath("laptop"), dir.filePath("cloud"));
    Computer tablet(dir.filePath("tablet"), dir.filePath("cloud"));
    test::startTogether(desk, laptop, "D0");
    joinLater(tablet);
    desk.change("D1");
    QCOMPARE(desk.sync().outcome, SyncOutcome::uploaded);
    laptop.change("L1");
    QCOMPARE(laptop.sync().outcome, SyncOutcome::conflict);
    QCOMPARE(laptop.choose(ConflictResolution::keepLocal).outcome, SyncOutcome::uploaded);
    if (tabletKeeps) {
        tablet.change("T1");
        QCOMPARE(tablet.sync().outcome, SyncOutcome::conflict);
        QCOMPARE(tablet.choose(ConflictResolution::keepLocal).outcome, SyncOutcome::uploaded);
    } else {
        QCOMPARE(tablet.sync().outcome, SyncOutcome::downloaded);
        tablet.change("T1");
        QCOMPARE(tablet.sync().outcome, SyncOutcome::uploaded);
    }

    const SyncResult told = desk.sync();
    QCOMPARE(told.outcome, SyncOutcome::downloaded);
    QVERIFY(told.keptOver);
    QVERIFY(test::partsInFile(told.backupPath).contains("D1"));
    const SyncResult laptopNext = laptop.sync();
    QCOMPARE(laptopNext.outcome, SyncOutcome::downloaded);
    QCOMPARE(laptopNext.keptOver, tabletKeeps);
    if (tabletKeeps)
        QVERIFY(test::partsInFile(laptopNext.backupPath).contains("L1"));
    // Nobody is told again: not after the desk's own upload, nor at the next downloads.
    desk.change("D2");
    QCOMPARE(desk.sync().outcome, SyncOutcome::uploaded);
    const SyncResult laptopAgain = laptop.sync();
    QCOMPARE(laptopAgain.outcome, SyncOutcome::downloaded);
    QVERIFY(!laptopAgain.keptOver);
    laptop.change("L2");
    QCOMPARE(laptop.sync().outcome, SyncOutcome::uploaded);
    const SyncResult next = desk.sync();
    QCOMPARE(next.outcome, SyncOutcome::downloaded);
    QVERIFY(!next.keptOver);
    const SyncResult tabletNext = tablet.sync();
    QCOMPARE(tabletNext.outcome, SyncOutcome::downloaded);
    QVERIFY(!tabletNext.keptOver);
    QVERIFY(test::converge({&desk, &laptop, &tablet}, ConflictResolution::keepRemote));
    test::checkNothingLost({&desk, &laptop, &tablet});
}

QTEST_GUILESS_MAIN(TestSyncRaces)
#include "tst_sync_races.moc"

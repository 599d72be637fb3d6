#include <memory>
#include <optional>

#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "data/archive/archive_controller.h"
#include "data/archive/archive_repository.h"
#include "data/db/connection.h"
#include "l10n/app_localizations.h"
#include "sync/remote_folder.h"
#include "sync/sync_service.h"
#include "sync/sync_state_store.h"
#include "ui/actions/sync_action.h"
#include "ui/actions/sync_incomplete.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/message_area.h"
#include "../sync_fixture.h"

using namespace kelvara;
using namespace kelvara::ui;
using kelvara::sync::IncompleteCopyKind;
using kelvara::sync::IncompleteCopyReport;
using kelvara::sync::SyncRunStatus;
using kelvara::test::await;

Q_DECLARE_METATYPE(kelvara::sync::IncompleteCopyReport)
Q_DECLARE_METATYPE(kelvara::ui::IncompleteCopyOffer)

namespace {

const QDateTime firstFound(QDate(2024, 5, 1), QTime(10, 20));

IncompleteCopyReport reportOf(IncompleteCopyKind kind, std::optional<qint64> foundLots, int runs = 1)
{
    IncompleteCopyReport report;
    report.copy.kind = kind;
    report.copy.foundLots = foundLots;
    report.copy.foundPieces = foundLots ? std::optional<qint64>(*foundLots * 3) : std::nullopt;
    report.local = sync::ArchiveSummary{2, 5, QDateTime()};
    report.runs = runs;
    report.since = firstFound;
    return report;
}

// A computer in an English window synchronised through the folder `cloud`.
struct IncompleteComputer : test::SyncComputer
{
    explicit IncompleteComputer(const QString &cloud)
        : SyncComputer(std::nullopt)
    {
        test::writeFile(dir.filePath(QStringLiteral("preferences.json")), R"({"languageCode":"en"})");
        restart();
        showWindow({900, 700});
        sync::makeSyncSubfolder(cloud);
        store().update(store().value().withFolder(cloud));
    }

    void addLot(const QString &part)
    {
        await(services->archive().repository()->addStock(part, 4, 1, QStringLiteral("N"), std::nullopt));
    }
    QStringList parts()
    {
        QStringList parts = await(services->archive().repository()->database()->run([](db::Connection &c) {
            QStringList parts;
            c.query(QStringLiteral("SELECT part_num FROM lots"), [&parts](db::Statement &row) { parts.append(row.text(0)); });
            return parts;
        }));
        parts.sort();
        return parts;
    }
    QFuture<sync::SyncRun> sync() { return ui::runSync(screen, *providers, routes::SyncMode::user); }
    AlertDialog *question()
    {
        AlertDialog *top = nullptr;
        (void)QTest::qWaitFor([&] { return (top = qobject_cast<AlertDialog *>(DialogHost::of(&window->window).top())); },
                              5000);
        return top;
    }
    bool noQuestion() { return DialogHost::of(&window->window).top() == nullptr; }
};

// The desk and the laptop share the folder `cloud`; each has a change since, the desk's saved
// there, and the desk's copy is then cut short for good, as the laptop's last run found it.
struct CopyCutShort
{
    QTemporaryDir cloud;
    IncompleteComputer desk{cloud.path()};
    IncompleteComputer laptop{cloud.path()};
    QString copy = cloud.filePath(QStringLiteral("Kelvara/kelvara.db"));
    QByteArray cut;

    CopyCutShort()
    {
        desk.addLot(QStringLiteral("3001"));
        QCOMPARE(await(desk.sync()).status, SyncRunStatus::done);
        QCOMPARE(await(laptop.sync()).status, SyncRunStatus::done);
        desk.addLot(QStringLiteral("3002"));
        QCOMPARE(await(desk.sync()).status, SyncRunStatus::done);
        laptop.addLot(QStringLiteral("3003"));
        const QByteArray whole = test::readFile(copy);
        cut = whole.left(whole.size() / 2);
        test::writeFile(copy, cut);
        QCOMPARE(await(laptop.sync()).status, SyncRunStatus::retry);
    }

    // The laptop's next run comes a minute later, when a copy still not complete is asked about.
    void aMinuteLater()
    {
        const QDateTime later = QDateTime::currentDateTime().addSecs(61);
        laptop.services->syncService().setClock([later] { return later; });
    }
};

} // namespace

class TestSyncIncomplete : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test::applyTheme(); }

    void whenToAsk_data();
    void whenToAsk();
    void offers_data();
    void offers();
    void questions_data();
    void questions();

    void userGetsPastACopyThatStaysDamaged();
    void aQuestionClosesWithItsFolder();
};

void TestSyncIncomplete::whenToAsk_data()
{
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("told");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("asks");

    QTest::newRow("first run") << 1 << 0 << false << false << false;
    QTest::newRow("three runs within ten minutes") << 3 << 9 << false << false << false;
    QTest::newRow("two runs over an hour") << 2 << 60 << false << true << false;
    QTest::newRow("three runs over ten minutes") << 3 << 10 << false << false << true;
    QTest::newRow("three runs over ten minutes, automatic") << 3 << 10 << false << true << true;
    QTest::newRow("the user runs again after being told") << 2 << 1 << true << false << true;
    // Within a minute it may be another computer's upload under way.
    QTest::newRow("the user runs again within a minute") << 2 << 0 << true << false << false;
    QTest::newRow("an automatic run after the user was told") << 2 << 1 << true << true << false;
}

void TestSyncIncomplete::whenToAsk()
{
    QFETCH(int, runs);
    QFETCH(int, minutes);
    QFETCH(bool, told);
    QFETCH(bool, automatic);
    QFETCH(bool, asks);
    IncompleteCopyReport report = reportOf(IncompleteCopyKind::copyMismatch, std::nullopt, runs);
    report.told = told;
    QCOMPARE(asksAboutIncompleteCopy(report, firstFound.addSecs(minutes * 60), automatic), asks);
}

void TestSyncIncomplete::offers_data()
{
    QTest::addColumn<IncompleteCopyReport>("report");
    QTest::addColumn<IncompleteCopyOffer>("offer");

    using K = IncompleteCopyKind;
    const auto clean = [](IncompleteCopyReport report) {
        report.localChanged = false;
        return report;
    };
    const auto behind = [](IncompleteCopyReport report) {
        report.behind = true;
        return report;
    };
    const auto describedAside = [](IncompleteCopyReport report) {
        report.copy.describedCopyAt = QStringLiteral("backup/kelvara-20240501-102030-r000002.db");
        return report;
    };
    QTest::newRow("changes of its own") << reportOf(K::copyMismatch, 4) << IncompleteCopyOffer::keepLocal;
    QTest::newRow("changes of its own, behind") << behind(reportOf(K::copyMissing, 4)) << IncompleteCopyOffer::keepLocal;
    QTest::newRow("unchanged, a copy holding fewer lots") << clean(reportOf(K::copyMismatch, 1)) << IncompleteCopyOffer::keepLocal;
    QTest::newRow("unchanged, nothing readable") << clean(reportOf(K::copyMismatch, std::nullopt)) << IncompleteCopyOffer::keepLocal;
    QTest::newRow("unchanged, a copy holding more lots") << clean(reportOf(K::descriptorMissing, 3)) << IncompleteCopyOffer::none;
    QTest::newRow("unchanged and behind") << clean(behind(reportOf(K::copyMissing, std::nullopt))) << IncompleteCopyOffer::none;
    QTest::newRow("unchanged and behind, the described copy whole in the backups")
        << clean(behind(describedAside(reportOf(K::copyMissing, 2)))) << IncompleteCopyOffer::takeDescribed;
    IncompleteCopyReport outdated = reportOf(K::descriptorOutdated, 2);
    outdated.copy.foundSha256 = QString(64, QLatin1Char('a'));
    outdated.copy.described = sync::RemoteArchiveInfo(QStringLiteral("archive"), 1);
    QTest::newRow("a whole copy beside an outdated descriptor") << outdated << IncompleteCopyOffer::chooseSide;
    QTest::newRow("unchanged, a whole copy beside an outdated descriptor")
        << clean(outdated) << IncompleteCopyOffer::chooseSide;
}

void TestSyncIncomplete::offers()
{
    QFETCH(IncompleteCopyReport, report);
    QFETCH(IncompleteCopyOffer, offer);
    QCOMPARE(incompleteCopyOffer(report), offer);
    // Nothing to offer: never asked, however long it stays.
    report.runs = 5;
    report.told = true;
    QCOMPARE(asksAboutIncompleteCopy(report, firstFound.addSecs(3600), false), offer != IncompleteCopyOffer::none);
}

void TestSyncIncomplete::questions_data()
{
    QTest::addColumn<IncompleteCopyReport>("report");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    // The confirming answer; destructive where it replaces the copy for everyone.
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<bool>("destructive");

    const QString since = QStringLiteral(" It has been like this since May 1, 2024 10:20. This computer: 2 lots · 5 pieces.");
    const QString folder = QStringLiteral("\n\nKeep this computer's archive? The files of the incomplete copy are moved "
                                          "into the backup folder of the sync folder; nothing is deleted. Or wait until "
                                          "the copy is complete.");
    const QString cloudTitle = QStringLiteral("The cloud copy is still not complete");
    const QString keep = QStringLiteral("Keep this computer's archive");
    QTest::newRow("another upload's copy beside an old descriptor")
        << reportOf(IncompleteCopyKind::copyMismatch, 2034) << false << cloudTitle
        << "The cloud copy (kelvara.db) does not match its description (kelvara.json): it is cut short, damaged or "
           "from another upload."
               + since + " The other copy: 2,034 lots · 6,102 pieces." + folder
            << keep << true;
    QTest::newRow("copy cut short") << reportOf(IncompleteCopyKind::copyMismatch, std::nullopt) << false << cloudTitle
                                    << "The cloud copy (kelvara.db) does not match its description (kelvara.json): it is "
                                       "cut short, damaged or from another upload."
                                           + since + " The other copy: cannot be read." + folder
            << keep << true;
    QTest::newRow("descriptor cut short") << reportOf(IncompleteCopyKind::descriptorUnreadable, 1) << false << cloudTitle
                                          << "The description of the cloud copy (kelvara.json) cannot be read." + since
                                                 + " The other copy: 1 lot · 3 pieces." + folder
            << keep << true;
    QTest::newRow("descriptor without its copy")
        << reportOf(IncompleteCopyKind::copyMissing, std::nullopt) << false << cloudTitle
        << "The cloud copy (kelvara.db) is missing beside its description (kelvara.json)." + since
               + " The other copy: cannot be read." + folder
            << keep << true;
    QTest::newRow("copy without its descriptor")
        << reportOf(IncompleteCopyKind::descriptorMissing, 3) << false << cloudTitle
        << "The cloud copy (kelvara.db) has no description (kelvara.json)." + since + " The other copy: 3 lots · 9 pieces."
               + folder
            << keep << true;
    QTest::newRow("an unfinished upload") << reportOf(IncompleteCopyKind::uploadUnfinished, std::nullopt) << false
                                          << cloudTitle
                                          << "The sync folder holds only another computer's unfinished upload." + since
                                                 + " The other copy: cannot be read." + folder
            << keep << true;
    QTest::newRow("copy gone") << reportOf(IncompleteCopyKind::copyGone, std::nullopt) << false << cloudTitle
                               << "The sync folder no longer holds a copy, although this computer was synced with it."
                                      + since + " The other copy: cannot be read." + folder
            << keep << true;
    QTest::newRow("online, replaced") << reportOf(IncompleteCopyKind::copyMismatch, std::nullopt) << true
                                      << "The copy on Kelvara Online is still not complete"
                                      << "The copy on Kelvara Online does not match its description." + since
                                             + " The other copy: cannot be read.\n\nKeep this computer's archive as the "
                                               "copy on Kelvara Online? Or wait until the copy is complete."
            << keep << true;
    IncompleteCopyReport aside = reportOf(IncompleteCopyKind::copyMissing, 2);
    aside.localChanged = false;
    aside.behind = true;
    aside.copy.describedCopyAt = QStringLiteral("backup/kelvara-20240501-102030-r000002.db");
    QTest::newRow("the described copy whole in the backups, this archive unchanged")
        << aside << false << cloudTitle
        << "The cloud copy (kelvara.db) is missing beside its description (kelvara.json)." + since
               + " The other copy: 2 lots · 6 pieces.\n\nThe copy its description names is whole in the backup folder of "
                 "the sync folder, and newer than this computer's archive. Download it? Or wait until the copy is "
                 "complete."
        << "Download the cloud copy" << false;
}

void TestSyncIncomplete::questions()
{
    QFETCH(IncompleteCopyReport, report);
    QFETCH(bool, online);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, confirm);
    QFETCH(bool, destructive);
    const auto l = test::localizationsFor(QStringLiteral("en"));
    const Confirmation question = incompleteCopyQuestion(*l, QStringLiteral("en"), report, online);
    QCOMPARE(question.title, title);
    QCOMPARE(question.message, message);
    QCOMPARE(question.confirmLabel, confirm);
    QCOMPARE(question.cancelLabel, QStringLiteral("Wait"));
    QCOMPARE(question.destructive, destructive);
}

// The cloud copy is cut short for good. The user is told it is not complete; pressing Sync again a
// minute later asks: waiting changes nothing, keeping this computer's archive puts the damaged
// files aside in the folder's backup and makes this archive the copy. The computer whose upload
// was set aside is asked before it takes it.
void TestSyncIncomplete::userGetsPastACopyThatStaysDamaged()
{
    CopyCutShort folder;
    QVERIFY(!QTest::currentTestFailed());
    IncompleteComputer &desk = folder.desk;
    IncompleteComputer &laptop = folder.laptop;
    QVERIFY(laptop.noQuestion());
    QCOMPARE(laptop.message(), QStringLiteral("The cloud copy is not complete yet: sync again in a few minutes."));
    // Within a minute it may still be an upload under way: told again, not asked.
    QCOMPARE(await(laptop.sync()).status, SyncRunStatus::retry);
    QVERIFY(laptop.noQuestion());

    // Sync again after being told, a minute later: the question. Waiting changes nothing.
    folder.aMinuteLater();
    QFuture<sync::SyncRun> waiting = laptop.sync();
    AlertDialog *question = laptop.question();
    QVERIFY(question);
    QCOMPARE(question->titleLabel()->text(), QStringLiteral("The cloud copy is still not complete"));
    QVERIFY(question->messageLabel()->text().contains(QStringLiteral("This computer: 2 lots · 2 pieces.")));
    QCOMPARE(question->buttons().first()->text(), QStringLiteral("Wait"));
    QTest::mouseClick(question->buttons().first(), Qt::LeftButton);
    QCOMPARE(await(waiting).status, SyncRunStatus::pending);
    QCOMPARE(test::readFile(folder.copy), folder.cut);

    QFuture<sync::SyncRun> keeping = laptop.sync();
    question = laptop.question();
    QVERIFY(question);
    QCOMPARE(question->buttons().last()->text(), QStringLiteral("Keep this computer's archive"));
    QTest::mouseClick(question->buttons().last(), Qt::LeftButton);
    QCOMPARE(await(keeping).status, SyncRunStatus::done);
    const QDir backup(folder.cloud.filePath(QStringLiteral("Kelvara/backup")));
    const QStringList aside = backup.entryList({QStringLiteral("incomplete-*")}, QDir::Files, QDir::Name);
    QCOMPARE(aside.size(), 2);
    QCOMPARE(test::readFile(backup.filePath(aside.first())), folder.cut);
    // The message names the files set aside, and Show finds them.
    QCOMPARE(laptop.message(), QStringLiteral("This computer's archive is now the cloud copy. The incomplete files are "
                                              "kept in the backup folder of the sync folder: %1.")
                                   .arg(aside.join(QStringLiteral(", "))));
    QPushButton *show = MessageArea::of(&laptop.window->window).actionButton();
    QVERIFY(show);
    QCOMPARE(show->text(), QStringLiteral("Show"));

    // The desk, whose last upload was set aside, is asked with both sides counted rather than
    // simply taking the laptop's archive; it keeps the cloud copy, its own archive kept aside.
    QFuture<sync::SyncRun> asking = desk.sync();
    AlertDialog *conflict = desk.question();
    QVERIFY(conflict);
    QCOMPARE(conflict->objectName(), QStringLiteral("syncConflictDialog"));
    QCOMPARE(conflict->titleLabel()->text(), QStringLiteral("Another archive in the cloud"));
    QPushButton *keepCloud = nullptr;
    for (QPushButton *button : conflict->buttons()) {
        if (button->text() == QStringLiteral("Keep the cloud one"))
            keepCloud = button;
    }
    QVERIFY(keepCloud);
    QTest::mouseClick(keepCloud, Qt::LeftButton);
    QCOMPARE(await(asking).status, SyncRunStatus::done);
    QCOMPARE(desk.parts(), QStringList({"3001", "3003"}));
    QVERIFY(desk.message().contains(QStringLiteral("This computer's archive is saved as")));
    QCOMPARE(laptop.parts(), QStringList({"3001", "3003"}));
}

// The question is about the shared folder's copy; another folder chosen closes it unanswered, and
// nothing is put aside or uploaded anywhere.
void TestSyncIncomplete::aQuestionClosesWithItsFolder()
{
    CopyCutShort folder;
    QVERIFY(!QTest::currentTestFailed());
    IncompleteComputer &laptop = folder.laptop;
    const QDir backup(folder.cloud.filePath(QStringLiteral("Kelvara/backup")));
    const QStringList backups = backup.entryList(QDir::Files);

    folder.aMinuteLater();
    QFuture<sync::SyncRun> asking = laptop.sync();
    const QPointer<AlertDialog> question = laptop.question();
    QVERIFY(question);
    QTemporaryDir other;
    sync::makeSyncSubfolder(other.path());
    laptop.store().update(laptop.store().value().withFolder(other.path()));
    QCOMPARE(await(asking).status, SyncRunStatus::pending);
    QTRY_VERIFY(!question);
    QVERIFY(laptop.noQuestion());
    QCOMPARE(test::readFile(folder.copy), folder.cut);
    QCOMPARE(backup.entryList(QDir::Files), backups);
    QCOMPARE(QDir(other.filePath(QStringLiteral("Kelvara"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(laptop.parts(), QStringList({"3001", "3003"}));
}

QTEST_MAIN(TestSyncIncomplete)
#include "tst_sync_incomplete.moc"

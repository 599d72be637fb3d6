/*
 * Checks how sync treats a shared copy that stays incomplete: when a run asks the user, what each
 * report is offered, the wording of the questions, and what each answer does to the folder and the
 * archive. The data-driven slots call asksAboutIncompleteCopy, incompleteCopyOffer and the
 * question builders directly on reports made by reportOf. The scenario slots build two
 * IncompleteComputer instances over one temporary folder. CopyCutShort or UploadLeftUnfinished
 * damages that folder through real syncs and file edits. Each scenario then moves the laptop's
 * clock past the one-minute window, starts a sync, waits for its dialog, clicks an answer, and
 * checks the run status, files, backups, lots and message.
 */
#include <memory>
#include <optional>

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "data/archive/archive_controller.h"
#include "data/archive/archive_copy.h"
#include "data/archive/archive_repository.h"
#include "data/db/connection.h"
#include "l10n/app_localizations.h"
#include "sync/file_digest.h"
#include "sync/remote_folder.h"
#include "sync/sync_service.h"
#include "sync/sync_state_store.h"
#include "ui/actions/sync_action.h"
#include "ui/actions/sync_incomplete.h"
#include "ui/actions/sync_status.h"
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

// Registers the report and offer types with the meta-type system, which QTest::addColumn and
// QFETCH need before these types can be stored as row data.
Q_DECLARE_METATYPE(kelvara::sync::IncompleteCopyReport)
Q_DECLARE_METATYPE(kelvara::ui::IncompleteCopyOffer)

namespace {

// The time every report was first found. whenToAsk measures elapsed minutes from it, and the
// question texts render it as the "since" time.
const QDateTime firstFound(QDate(2024, 5, 1), QTime(10, 20));

// Builds a report of `kind` whose found copy holds `foundLots` lots, or is unreadable when that is
// empty. The local side is always 2 lots and 5 pieces with no change time. localChanged, behind
// and told keep their defaults, which callers override per row.
IncompleteCopyReport reportOf(IncompleteCopyKind kind, std::optional<qint64> foundLots, int runs = 1)
{
    IncompleteCopyReport report;
    report.copy.kind = kind;
    report.copy.foundLots = foundLots;
    // Pieces are derived as three per lot, so 2034 lots give 6102 pieces, shown as "2,034 lots ·
    // 6,102 pieces". An unreadable copy leaves both counts empty, which renders as "cannot be
    // read".
    report.copy.foundPieces = foundLots ? std::optional<qint64>(*foundLots * 3) : std::nullopt;
    // These counts appear as "This computer: 2 lots · 5 pieces." in every questions row.
    report.local = sync::ArchiveSummary{2, 5, QDateTime()};
    report.runs = runs;
    report.since = firstFound;
    return report;
}

// A computer in an English window synchronised through the folder `cloud`.
struct IncompleteComputer : test::SyncComputer
{
    // The order matters: preferences go to disk before restart() loads them, so every message
    // compared below is in English. The sync folder is created and stored only after the window is
    // up.
    explicit IncompleteComputer(const QString &cloud)
        : SyncComputer(std::nullopt)
    {
        test::writeFile(dir.filePath(QStringLiteral("preferences.json")), R"({"languageCode":"en"})");
        restart();
        showWindow({900, 700});
        sync::makeSyncSubfolder(cloud);
        // Storing the folder is what makes the next sync() use `cloud`;
        // aQuestionClosesWithItsFolder changes this same value to close a question.
        store().update(store().value().withFolder(cloud));
    }

    // Adds one lot with part number `part` and waits for the write, so the next sync sees it. The
    // lot counts in later messages rise by one per call.
    void addLot(const QString &part)
    {
        await(services->archive().repository()->addStock(part, 4, 1, QStringLiteral("N"), std::nullopt));
    }
    // Reads every part number in the local lots table and returns them sorted, so comparisons do
    // not depend on row order.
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
    // Starts a user-mode sync through the same path as the Sync action. It returns the future
    // unawaited so a test can answer a dialog before waiting for the run.
    QFuture<sync::SyncRun> sync() { return ui::runSync(screen, *providers, routes::SyncMode::user); }
    // Polls for up to five seconds until the window's dialog host has an AlertDialog on top. It
    // returns null on timeout, so QVERIFY(question) fails instead of the test blocking.
    AlertDialog *question()
    {
        AlertDialog *top = nullptr;
        (void)QTest::qWaitFor([&] { return (top = qobject_cast<AlertDialog *>(DialogHost::of(&window->window).top())); },
                              5000);
        return top;
    }
    // True only when the dialog host shows no dialog of any kind.
    bool noQuestion() { return DialogHost::of(&window->window).top() == nullptr; }
};

// The desk and the laptop share the folder `cloud`; each has a change since, the desk's saved
// there, and the desk's copy is then cut short for good, as the laptop's last run found it.
struct CopyCutShort
{
    // Declared before both computers so the directory exists when they take its path, and is
    // destroyed after them.
    QTemporaryDir cloud;
    IncompleteComputer desk{cloud.path()};
    IncompleteComputer laptop{cloud.path()};
    // The shared database copy that the laptop's sync reads and the fixture cuts.
    QString copy = cloud.filePath(QStringLiteral("Kelvara/kelvara.db"));
    // The truncated bytes, kept to prove later that waiting or closing leaves the copy exactly as
    // it was.
    QByteArray cut;

    // The desk uploads lot 3001 and the laptop downloads it. The desk then uploads 3002 while the
    // laptop adds 3003 unsynced. After the copy is halved, the laptop's run must end in retry: its
    // first sighting, told but not asked. A failing QCOMPARE here returns only from this
    // constructor, so each test checks QTest::currentTestFailed() right after building it.
    CopyCutShort()
    {
        desk.addLot(QStringLiteral("3001"));
        QCOMPARE(await(desk.sync()).status, SyncRunStatus::done);
        QCOMPARE(await(laptop.sync()).status, SyncRunStatus::done);
        desk.addLot(QStringLiteral("3002"));
        QCOMPARE(await(desk.sync()).status, SyncRunStatus::done);
        laptop.addLot(QStringLiteral("3003"));
        const QByteArray whole = test::readFile(copy);
        // Keeps the first half, e.g. 4096 of 8192 bytes, which can no longer match its
        // description.
        cut = whole.left(whole.size() / 2);
        test::writeFile(copy, cut);
        QCOMPARE(await(laptop.sync()).status, SyncRunStatus::retry);
    }

    // The laptop's next run comes a minute later, when a copy still not complete is asked about.
    void aMinuteLater()
    {
        // 61 seconds moves past the one-minute window in which a user run is told again rather
        // than asked. The lambda returns this fixed time for every later run, so the run after
        // Wait asks again without another shift.
        const QDateTime later = QDateTime::currentDateTime().addSecs(61);
        laptop.services->syncService().setClock([later] { return later; });
    }
};

// The desk and the laptop share the folder `cloud` at the desk's first lot; the desk's next upload
// (a second lot) stopped with its program between moving the copy it replaced into the folder's
// backups and putting its own in place: a descriptor without its copy, that copy (the one the
// laptop holds) in the backups, and the desk's upload whole under its temporary name.
struct UploadLeftUnfinished
{
    QTemporaryDir cloud;
    IncompleteComputer desk{cloud.path()};
    IncompleteComputer laptop{cloud.path()};
    // The program's subfolder inside the shared folder, holding the copy, its descriptor and the
    // backup folder.
    QDir folder{cloud.filePath(QStringLiteral("Kelvara"))};
    QString temporary;

    // The descriptor saved after the first upload describes the copy the laptop already holds.
    // After the desk's second upload, its copy is renamed to the temporary name and the old
    // descriptor is written back. The folder then shows a descriptor without its copy and the
    // second upload whole under the temporary name.
    UploadLeftUnfinished()
    {
        desk.addLot(QStringLiteral("3001"));
        QCOMPARE(await(desk.sync()).status, SyncRunStatus::done);
        QCOMPARE(await(laptop.sync()).status, SyncRunStatus::done);
        const QByteArray described = test::readFile(folder.filePath(QStringLiteral("kelvara.json")));
        desk.addLot(QStringLiteral("3002"));
        QCOMPARE(await(desk.sync()).status, SyncRunStatus::done);
        // The temporary name is built from the desk's device id, so the upload reads as that
        // computer's file.
        temporary = QStringLiteral("kelvara.db.%1.tmp").arg(desk.store().value().deviceId);
        QVERIFY(folder.rename(QStringLiteral("kelvara.db"), temporary));
        test::writeFile(folder.filePath(QStringLiteral("kelvara.json")), described);
    }

    // The laptop's runs from `seconds` after now.
    void later(int seconds)
    {
        // Fixes the laptop's sync clock at `seconds` past now for all its later runs; 61 passes
        // the window in which an unfinished upload still counts as under way.
        const QDateTime later = QDateTime::currentDateTime().addSecs(seconds);
        laptop.services->syncService().setClock([later] { return later; });
    }
    // The laptop's local backups, and those made since note().
    QDir backups{laptop.services->syncService().backupFolder()};
    QStringList backupsBefore;
    QStringList filesBefore;
    // The files of the folder and the laptop's backups before a question is answered.
    void note()
    {
        backupsBefore = backups.entryList(QDir::Files);
        filesBefore = files();
    }
    // Removes each name seen at note() once, leaving only backups made since. With two new backups
    // the list has two entries, which checkTaken rejects.
    QStringList newBackups() const
    {
        QStringList made = backups.entryList(QDir::Files);
        for (const QString &name : backupsBefore)
            made.removeOne(name);
        return made;
    }
    // Top-level files followed by the backup subfolder's files, in entryList order. Any file
    // added, moved or removed in either place makes the list differ from filesBefore.
    QStringList files() const
    {
        return QDir(folder).entryList(QDir::Files) + QDir(folder.filePath(QStringLiteral("backup"))).entryList(QDir::Files);
    }

    // The laptop took the desk's upload: nothing in the folder moved, and this computer's archive of
    // `keptLots` lots is kept, said so with Show; it holds exactly that upload now, unchanged.
    void checkTaken(qint64 keptLots)
    {
        // The laptop now holds the desk's second upload, 3001 and 3002, whatever lots it had
        // before.
        QCOMPARE(laptop.parts(), QStringList({"3001", "3002"}));
        // Taking downloads without moving anything, so the temporary upload stays in the folder
        // under its name.
        QCOMPARE(files(), filesBefore);
        const QStringList kept = newBackups();
        QCOMPARE(kept.size(), 1);
        // Exactly one local backup was made, holding the laptop's previous archive. keptLots is 1
        // when it had no changes and 3 after adding two lots.
        QCOMPARE(archive::inspectArchiveCopy(backups.filePath(kept.first())).lots, keptLots);
        QCOMPARE(laptop.message(), QStringLiteral("Downloaded the upload another computer left unfinished. This "
                                                  "computer's previous archive is kept as %1.")
                                       .arg(kept.first()));
        QPushButton *show = MessageArea::of(&laptop.window->window).actionButton();
        QVERIFY(show);
        QCOMPARE(show->text(), QStringLiteral("Show"));
        // The run leaves no unsynced changes, and the recorded digest is that of the temporary
        // upload. The laptop counts as synced with exactly that file.
        QVERIFY(!laptop.store().value().dirty);
        QCOMPARE(laptop.store().value().lastSha256, std::optional(sync::digestOfFile(folder.filePath(temporary)).sha256));
    }
};

// The button of `dialog` that reads `text`; none without one.
QPushButton *buttonOf(AlertDialog *dialog, const QString &text)
{
    for (QPushButton *button : dialog->buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Joins the texts of every QLabel under `side` with '|' in findChildren order. Callers take the
// first two sections, the side's name and its counts.
QString sideLines(QWidget *side)
{
    QStringList texts;
    for (QLabel *label : side->findChildren<QLabel *>())
        texts.append(label->text());
    return texts.join(QLatin1Char('|'));
}

} // namespace

class TestSyncIncomplete : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Applies the theme once, before any slot builds a window.
    void initTestCase() { test::applyTheme(); }

    void whenToAsk_data();
    void whenToAsk();
    void offers_data();
    void offers();
    void questions_data();
    void questions();
    void unfinishedUploadQuestions_data();
    void unfinishedUploadQuestions();

    void userGetsPastACopyThatStaysDamaged();
    void aQuestionClosesWithItsFolder();
    void anUnfinishedUploadIsTakenWithoutChanges();
    void anUnfinishedUploadAgainstChanges_data();
    void anUnfinishedUploadAgainstChanges();
};

void TestSyncIncomplete::whenToAsk_data()
{
    // Each row gives the report's run count, the minutes since firstFound, whether the user was
    // already told, whether the run is automatic, and whether it must ask.
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("told");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("asks");

    // A first sighting is never asked about.
    QTest::newRow("first run") << 1 << 0 << false << false << false;
    QTest::newRow("three runs within ten minutes") << 3 << 9 << false << false << false;
    // Two automatic runs an hour apart do not reach three runs, so they are not asked.
    QTest::newRow("two runs over an hour") << 2 << 60 << false << true << false;
    // Three runs with exactly ten minutes elapsed ask; one minute fewer, as in the row above, does
    // not.
    QTest::newRow("three runs over ten minutes") << 3 << 10 << false << false << true;
    QTest::newRow("three runs over ten minutes, automatic") << 3 << 10 << false << true << true;
    // Once told, a user run a minute later asks even with only two runs.
    QTest::newRow("the user runs again after being told") << 2 << 1 << true << false << true;
    // Within a minute it may be another computer's upload under way.
    QTest::newRow("the user runs again within a minute") << 2 << 0 << true << false << false;
    // Having been told does not make an automatic run ask.
    QTest::newRow("an automatic run after the user was told") << 2 << 1 << true << true << false;
}

void TestSyncIncomplete::whenToAsk()
{
    QFETCH(int, runs);
    QFETCH(int, minutes);
    QFETCH(bool, told);
    QFETCH(bool, automatic);
    QFETCH(bool, asks);
    // Only runs, told and timing vary; kind and counts stay fixed across rows.
    IncompleteCopyReport report = reportOf(IncompleteCopyKind::copyMismatch, std::nullopt, runs);
    report.told = told;
    // "Now" is firstFound plus minutes × 60 seconds, e.g. 10 minutes gives 600 s past it.
    QCOMPARE(asksAboutIncompleteCopy(report, firstFound.addSecs(minutes * 60), automatic), asks);
}

void TestSyncIncomplete::offers_data()
{
    QTest::addColumn<IncompleteCopyReport>("report");
    QTest::addColumn<IncompleteCopyOffer>("offer");

    using K = IncompleteCopyKind;
    // Marks the report as having no local changes since the last sync, so a download is not
    // refused to protect them.
    const auto clean = [](IncompleteCopyReport report) {
        report.localChanged = false;
        return report;
    };
    // Marks this computer as behind the described copy.
    const auto behind = [](IncompleteCopyReport report) {
        report.behind = true;
        return report;
    };
    // The described copy found whole in the folder's backups, and whether a take downloads it (this
    // computer does not hold it).
    const auto describedAside = [](IncompleteCopyReport report, bool taken = true) {
        report.copy.describedCopyAt = QStringLiteral("backup/kelvara-20240501-102030-r000002.db");
        // With `taken` false, the backup is the copy this computer already holds, so takeFrom
        // stays unset.
        if (taken)
            report.copy.takeFrom = report.copy.describedCopyAt;
        return report;
    };
    // Another computer's upload left unfinished, whole, and whether a take downloads it.
    const auto unfinished = [](IncompleteCopyReport report, bool taken = true) {
        report.copy.incoming = {QStringLiteral("kelvara.db.6f1c.tmp")};
        // With `taken` false, the upload cannot be downloaded, e.g. because it cannot be read.
        if (taken)
            report.copy.takeFrom = QStringLiteral("kelvara.db.6f1c.tmp");
        return report;
    };
    // With local changes, a mismatched copy offers keepLocal whether behind or not.
    QTest::newRow("changes of its own") << reportOf(K::copyMismatch, 4) << IncompleteCopyOffer::keepLocal;
    QTest::newRow("changes of its own, behind") << behind(reportOf(K::copyMissing, 4)) << IncompleteCopyOffer::keepLocal;
    // Unchanged with the found copy at 1 lot, below the local 2, still offers keepLocal. Unchanged
    // with a larger copy (3 lots) or while behind offers nothing.
    QTest::newRow("unchanged, a copy holding fewer lots") << clean(reportOf(K::copyMismatch, 1)) << IncompleteCopyOffer::keepLocal;
    QTest::newRow("unchanged, nothing readable") << clean(reportOf(K::copyMismatch, std::nullopt)) << IncompleteCopyOffer::keepLocal;
    QTest::newRow("unchanged, a copy holding more lots") << clean(reportOf(K::descriptorMissing, 3)) << IncompleteCopyOffer::none;
    QTest::newRow("unchanged and behind") << clean(behind(reportOf(K::copyMissing, std::nullopt))) << IncompleteCopyOffer::none;
    // A takeDescribed offer needs all three: no local changes, behind, and takeFrom pointing at
    // the whole backup.
    QTest::newRow("unchanged and behind, the described copy whole in the backups")
        << clean(behind(describedAside(reportOf(K::copyMissing, 2)))) << IncompleteCopyOffer::takeDescribed;
    // The described copy aside is the one this computer holds: never offered for download.
    QTest::newRow("unchanged, the described copy this computer holds in the backups")
        << clean(describedAside(reportOf(K::copyMissing, 2), false)) << IncompleteCopyOffer::keepLocal;
    QTest::newRow("unchanged, another computer's upload left unfinished")
        << clean(unfinished(reportOf(K::uploadUnfinished, 3))) << IncompleteCopyOffer::takeDescribed;
    // takeFrom set by the upload wins over the backup left untaken, so the upload is offered.
    QTest::newRow("unchanged, the described copy this computer holds, beside an unfinished upload")
        << clean(unfinished(describedAside(reportOf(K::copyMissing, 3), false))) << IncompleteCopyOffer::takeDescribed;
    QTest::newRow("unchanged, an unfinished upload that cannot be read")
        << clean(unfinished(reportOf(K::uploadUnfinished, std::nullopt), false)) << IncompleteCopyOffer::keepLocal;
    // With local changes, a takeable unfinished upload becomes a choice between both sides, not a
    // plain keep.
    QTest::newRow("changes of its own, another computer's upload left unfinished")
        << unfinished(reportOf(K::uploadUnfinished, 3)) << IncompleteCopyOffer::chooseUnfinished;
    // Here the backup's path stays in takeFrom and the upload adds none, yet local changes make
    // the offer keepLocal.
    QTest::newRow("changes of its own, the described copy aside beside an unfinished upload")
        << unfinished(describedAside(reportOf(K::copyMissing, 3)), false) << IncompleteCopyOffer::keepLocal;
    // The found copy gets a digest and the descriptor its own archive info. Either way, with or
    // without changes, the user chooses a side.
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
    // The offer depends only on the report's contents, not on timing.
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
    // True where confirming replaces the copy for everyone; false where it only downloads.
    QTest::addColumn<bool>("destructive");

    // The time text comes from firstFound and the counts from the fixed local summary in reportOf.
    const QString since = QStringLiteral(" It has been like this since May 1, 2024 10:20. This computer: 2 lots · 5 pieces.");
    // Appended to every keep question about the folder; the online row uses its own ending
    // instead.
    const QString folder = QStringLiteral("\n\nKeep this computer's archive? The files of the incomplete copy are moved "
                                          "into the backup folder of the sync folder; nothing is deleted. Or wait until "
                                          "the copy is complete.");
    const QString cloudTitle = QStringLiteral("The cloud copy is still not complete");
    const QString keep = QStringLiteral("Keep this computer's archive");
    // The other copy's counts follow the three-pieces-per-lot rule, 2034 lots giving "6,102
    // pieces", with thousands separators.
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
    // The online variant uses its own title and asks to make this archive the online copy; it
    // names no files and no backup folder.
    QTest::newRow("online, replaced") << reportOf(IncompleteCopyKind::copyMismatch, std::nullopt) << true
                                      << "The copy on Kelvara Online is still not complete"
                                      << "The copy on Kelvara Online does not match its description." + since
                                             + " The other copy: cannot be read.\n\nKeep this computer's archive as the "
                                               "copy on Kelvara Online? Or wait until the copy is complete."
            << keep << true;
    // Unchanged, behind and with a takeable backup, as in offers, so the question turns into a
    // non-destructive download.
    IncompleteCopyReport aside = reportOf(IncompleteCopyKind::copyMissing, 2);
    aside.localChanged = false;
    aside.behind = true;
    aside.copy.describedCopyAt = QStringLiteral("backup/kelvara-20240501-102030-r000002.db");
    aside.copy.takeFrom = aside.copy.describedCopyAt;
    QTest::newRow("the described copy whole in the backups, this archive unchanged")
        << aside << false << cloudTitle
        << "The cloud copy (kelvara.db) is missing beside its description (kelvara.json)." + since
               + " The other copy: 2 lots · 6 pieces.\n\nThe copy its description names is whole in the backup folder of "
                 "the sync folder, and newer than this computer's archive. Download it? Or wait until the copy is "
                 "complete."
        << "Download the cloud copy" << false;
    // Unchanged with a takeable unfinished upload: also a download, which keeps this computer's
    // archive as a backup copy.
    IncompleteCopyReport left = reportOf(IncompleteCopyKind::uploadUnfinished, 2034);
    left.localChanged = false;
    left.copy.incoming = {QStringLiteral("kelvara.db.6f1c.tmp")};
    left.copy.takeFrom = left.copy.incoming.first();
    QTest::newRow("another computer's upload left unfinished, this archive unchanged")
        << left << false << cloudTitle
        << "The sync folder holds only another computer's unfinished upload." + since
               + " The other copy: 2,034 lots · 6,102 pieces.\n\nAnother computer's upload that was never finished is "
                 "whole in the sync folder. Download it? This computer's archive is kept as a backup copy. Or wait until "
                 "the copy is complete."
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
    // The same report renders differently when `online` is set; the language code is passed
    // separately for dates and numbers.
    const Confirmation question = incompleteCopyQuestion(*l, QStringLiteral("en"), report, online);
    QCOMPARE(question.title, title);
    QCOMPARE(question.message, message);
    QCOMPARE(question.confirmLabel, confirm);
    // Every incomplete-copy question offers Wait as its cancel answer.
    QCOMPARE(question.cancelLabel, QStringLiteral("Wait"));
    QCOMPARE(question.destructive, destructive);
}

void TestSyncIncomplete::unfinishedUploadQuestions_data()
{
    // A negative value makes the local summary empty, shown as "cannot be read".
    QTest::addColumn<qint64>("localLots"); // -1: not counted
    QTest::addColumn<qint64>("uploadLots");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("upload");
    // The filled answer: the side with more lots, the upload when both hold as many.
    QTest::addColumn<bool>("uploadIsFilled");
    // Asked again before this archive replaces an upload with more lots; empty: not asked.
    QTest::addColumn<QString>("second");

    // The filled answer goes to the larger side, so the local one only when it holds more lots;
    // with equal counts the upload is filled.
    QTest::newRow("this computer larger") << qint64(2034) << qint64(2) << "2,034 lots · 6,102 pieces"
                                          << "2 lots · 6 pieces" << false << "";
    QTest::newRow("as many lots") << qint64(2) << qint64(2) << "2 lots · 6 pieces" << "2 lots · 6 pieces" << true << "";
    // 1 local lot against 2034 uploaded: keeping this archive would replace more lots, so a second
    // question asks first.
    QTest::newRow("the upload larger")
        << qint64(1) << qint64(2034) << "1 lot · 3 pieces" << "2,034 lots · 6,102 pieces" << true
        << "The unfinished upload has 2,034 lots, this computer only 1. Keep this computer's archive all the same? The "
           "upload is kept in the backup folder of the sync folder.";
    // An uncounted local side counts as 0 lots in the second question, so even a 1-lot upload
    // triggers it.
    QTest::newRow("this computer not counted")
        << qint64(-1) << qint64(1) << "cannot be read" << "1 lot · 3 pieces" << true
        << "The unfinished upload has 1 lot, this computer 0. Keep this computer's archive all the same? The upload is "
           "kept in the backup folder of the sync folder.";
}

void TestSyncIncomplete::unfinishedUploadQuestions()
{
    QFETCH(qint64, localLots);
    QFETCH(qint64, uploadLots);
    QFETCH(QString, local);
    QFETCH(QString, upload);
    QFETCH(bool, uploadIsFilled);
    QFETCH(QString, second);
    IncompleteCopyReport report = reportOf(IncompleteCopyKind::uploadUnfinished, uploadLots);
    // Only a counted local side gets a change time, which renders as "Last change: …"; otherwise
    // the time stays empty.
    report.local = localLots < 0 ? std::nullopt
                                 : std::optional(sync::ArchiveSummary{localLots, localLots * 3,
                                                                      QDateTime(QDate(2024, 5, 2), QTime(8, 5))});
    report.copy.incoming = {QStringLiteral("kelvara.db.6f1c.tmp")};
    // With local changes left at the reportOf default and a takeable upload, the offer must be
    // chooseUnfinished.
    report.copy.takeFrom = report.copy.incoming.first();
    QCOMPARE(incompleteCopyOffer(report), IncompleteCopyOffer::chooseUnfinished);
    const auto l = test::localizationsFor(QStringLiteral("en"));
    const ConflictQuestion question = unfinishedUploadQuestion(*l, QStringLiteral("en"), report);
    QCOMPARE(question.title, QStringLiteral("Another computer's upload was never finished"));
    QCOMPARE(question.message, QStringLiteral("You have unsynced changes, and the sync folder holds an upload of another "
                                              "computer that was never finished. Which do you want to keep: this "
                                              "computer's archive or the upload? The other is kept as a backup copy."));
    QCOMPARE(question.local.name, QStringLiteral("This computer"));
    QCOMPARE(question.local.counts, local);
    QCOMPARE(question.local.time, localLots < 0 ? QString() : QStringLiteral("Last change: May 2, 2024 08:05"));
    QCOMPARE(question.remote.name, QStringLiteral("Unfinished upload"));
    QCOMPARE(question.remote.counts, upload);
    // The upload's time is the report's `since`, rendered from firstFound.
    QCOMPARE(question.remote.time, QStringLiteral("Unfinished since May 1, 2024 10:20"));
    QCOMPARE(question.keepLocalLabel, QStringLiteral("Keep this one"));
    QCOMPARE(question.keepRemoteLabel, QStringLiteral("Take the upload"));
    QCOMPARE(question.cancelLabel, QStringLiteral("Wait"));
    QCOMPARE(question.copyIsFilled, uploadIsFilled);
    // Empty when the upload has no more lots than this computer. When present, its confirm label
    // matches the keep answer and it is destructive.
    const std::optional<Confirmation> sure = largerUnfinishedQuestion(*l, QStringLiteral("en"), report);
    QCOMPARE(sure ? sure->message : QString(), second);
    if (sure) {
        QCOMPARE(sure->confirmLabel, QStringLiteral("Keep this one"));
        QVERIFY(sure->destructive);
    }
    // In German, with its own plural.
    const auto de = test::localizationsFor(QStringLiteral("de"));
    QCOMPARE(unfinishedUploadQuestion(*de, QStringLiteral("de"), report).remote.name,
             QStringLiteral("Nicht beendeter Upload"));
    const std::optional<Confirmation> german = largerUnfinishedQuestion(*de, QStringLiteral("de"), report);
    QCOMPARE(german.has_value(), sure.has_value());
    if (german)
        QVERIFY2(german->message.startsWith(QStringLiteral("Der nicht beendete Upload hat ")), qPrintable(german->message));
}

// The cloud copy is cut short for good. The user is told it is not complete; pressing Sync again a
// minute later asks: waiting changes nothing, keeping this computer's archive puts the damaged
// files aside in the folder's backup and makes this archive the copy. The computer whose upload
// was set aside is asked before it takes it.
void TestSyncIncomplete::userGetsPastACopyThatStaysDamaged()
{
    CopyCutShort folder;
    // The fixture's QCOMPARE returns only from its constructor, so its failure has to be checked
    // here.
    QVERIFY(!QTest::currentTestFailed());
    IncompleteComputer &desk = folder.desk;
    IncompleteComputer &laptop = folder.laptop;
    QVERIFY(laptop.noQuestion());
    // The message left by the fixture's first sighting.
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
    // The laptop holds two lots, 3001 and 3003, and its real counts appear in place of reportOf's.
    QVERIFY(question->messageLabel()->text().contains(QStringLiteral("This computer: 2 lots · 2 pieces.")));
    QCOMPARE(question->buttons().first()->text(), QStringLiteral("Wait"));
    // The first button is Wait; the run ends pending and the cut copy stays byte for byte.
    QTest::mouseClick(question->buttons().first(), Qt::LeftButton);
    QCOMPARE(await(waiting).status, SyncRunStatus::pending);
    QCOMPARE(test::readFile(folder.copy), folder.cut);

    // The clock is still fixed past the window, so the next user run asks again without moving it.
    QFuture<sync::SyncRun> keeping = laptop.sync();
    question = laptop.question();
    QVERIFY(question);
    QCOMPARE(question->buttons().last()->text(), QStringLiteral("Keep this computer's archive"));
    QTest::mouseClick(question->buttons().last(), Qt::LeftButton);
    QCOMPARE(await(keeping).status, SyncRunStatus::done);
    const QDir backup(folder.cloud.filePath(QStringLiteral("Kelvara/backup")));
    // Two incomplete files are set aside. Sorted by name, the first holds the cut bytes.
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
    // Found by text because the conflict dialog's button order is not fixed here.
    QPushButton *keepCloud = nullptr;
    for (QPushButton *button : conflict->buttons()) {
        if (button->text() == QStringLiteral("Keep the cloud one"))
            keepCloud = button;
    }
    QVERIFY(keepCloud);
    QTest::mouseClick(keepCloud, Qt::LeftButton);
    QCOMPARE(await(asking).status, SyncRunStatus::done);
    // Keeping the cloud one leaves both computers with 3001 and 3003; the desk's 3002 survives
    // only in its saved copy.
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
    // Snapshot of the folder's backups, to prove below that closing the question set nothing
    // aside.
    const QStringList backups = backup.entryList(QDir::Files);

    folder.aMinuteLater();
    QFuture<sync::SyncRun> asking = laptop.sync();
    // A QPointer becomes null when the dialog is deleted, which is what QTRY_VERIFY below waits
    // for.
    const QPointer<AlertDialog> question = laptop.question();
    QVERIFY(question);
    QTemporaryDir other;
    sync::makeSyncSubfolder(other.path());
    // Pointing the laptop at another folder while the question is open must end the run pending
    // and close the dialog.
    laptop.store().update(laptop.store().value().withFolder(other.path()));
    QCOMPARE(await(asking).status, SyncRunStatus::pending);
    QTRY_VERIFY(!question);
    QVERIFY(laptop.noQuestion());
    QCOMPARE(test::readFile(folder.copy), folder.cut);
    QCOMPARE(backup.entryList(QDir::Files), backups);
    // The new folder's subfolder stays empty, so nothing was uploaded there either.
    QCOMPARE(QDir(other.filePath(QStringLiteral("Kelvara"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    // The laptop's own lots, including unsynced 3003, are untouched.
    QCOMPARE(laptop.parts(), QStringList({"3001", "3003"}));
}

// The laptop, without a change since its last sync, meets the desk's upload left unfinished. For a
// minute it may be under way, and is said so; then it is a copy stuck like any other, and the
// laptop is offered the desk's upload, counted as that file, never the copy it holds already.
void TestSyncIncomplete::anUnfinishedUploadIsTakenWithoutChanges()
{
    UploadLeftUnfinished folder;
    QVERIFY(!QTest::currentTestFailed());
    IncompleteComputer &laptop = folder.laptop;
    // The first sighting of an unfinished upload is taken for one still under way: retry with a
    // "right now" message, no question.
    QCOMPARE(await(laptop.sync()).status, SyncRunStatus::retry);
    QVERIFY(laptop.noQuestion());
    QCOMPARE(laptop.message(), QStringLiteral("Another computer is syncing with the cloud right now: sync again in a moment."));

    folder.later(61);
    // Snapshot before the run whose effects checkTaken compares.
    folder.note();
    QFuture<sync::SyncRun> taking = laptop.sync();
    AlertDialog *question = laptop.question();
    QVERIFY(question);
    QCOMPARE(question->titleLabel()->text(), QStringLiteral("The cloud copy is still not complete"));
    const QString message = question->messageLabel()->text();
    // The laptop's single lot against the desk's two: the upload is counted from its own file, not
    // from the copy the laptop holds.
    QVERIFY2(message.contains(QStringLiteral("This computer: 1 lot · 1 piece. The other copy: 2 lots · 2 pieces.")),
             qPrintable(message));
    QVERIFY2(message.endsWith(QStringLiteral("Another computer's upload that was never finished is whole in the sync "
                                             "folder. Download it? This computer's archive is kept as a backup copy. Or "
                                             "wait until the copy is complete.")),
             qPrintable(message));
    // No longer taken for an upload under way, also where the screens keep the failure.
    QCOMPARE(SyncFailureProvider::of(*laptop.providers).text(*test::localizationsFor(QStringLiteral("en"))),
             QStringLiteral("The cloud copy is not complete yet: sync again in a few minutes."));
    QPushButton *take = buttonOf(question, QStringLiteral("Download the cloud copy"));
    QVERIFY(take);
    QTest::mouseClick(take, Qt::LeftButton);
    QCOMPARE(await(taking).status, SyncRunStatus::done);
    // The laptop had no changes, so its kept backup holds its single lot.
    folder.checkTaken(1);
}

void TestSyncIncomplete::anUnfinishedUploadAgainstChanges_data()
{
    QTest::addColumn<QString>("answer");
    // Each answer is the exact button text clicked in the test.
    QTest::newRow("wait") << "Wait";
    QTest::newRow("keep this one") << "Keep this one";
    QTest::newRow("take the upload") << "Take the upload";
}

// The laptop has two lots of its own since its last sync when it meets the desk's upload left
// unfinished: a minute on, which to keep, with both counted, as in a conflict. Waiting changes
// nothing; keeping sets the upload aside in the folder's backups and makes this archive the copy;
// taking it downloads the upload, this archive kept in the local backups.
void TestSyncIncomplete::anUnfinishedUploadAgainstChanges()
{
    QFETCH(QString, answer);
    UploadLeftUnfinished folder;
    QVERIFY(!QTest::currentTestFailed());
    IncompleteComputer &laptop = folder.laptop;
    // Two unsynced lots bring the laptop to three, more than the upload's two, so the choice is a
    // conflict dialog.
    laptop.addLot(QStringLiteral("3003"));
    laptop.addLot(QStringLiteral("3004"));
    // As before, the first sighting is retried as a sync under way, even with local changes.
    QCOMPARE(await(laptop.sync()).status, SyncRunStatus::retry);
    QCOMPARE(laptop.message(), QStringLiteral("Another computer is syncing with the cloud right now: sync again in a moment."));

    folder.later(61);
    folder.note();
    // The upload's bytes, used in the keep branch to find the file set aside.
    const QByteArray upload = test::readFile(folder.folder.filePath(folder.temporary));
    QFuture<sync::SyncRun> asking = laptop.sync();
    AlertDialog *question = laptop.question();
    QVERIFY(question);
    QCOMPARE(question->objectName(), QStringLiteral("syncConflictDialog"));
    QCOMPARE(question->titleLabel()->text(), QStringLiteral("Another computer's upload was never finished"));
    // The first two label texts on each side: name, then counts.
    QCOMPARE(sideLines(question->findChild<QWidget *>(QStringLiteral("syncConflictLocal"))).section('|', 0, 1),
             QStringLiteral("This computer|3 lots · 3 pieces"));
    QCOMPARE(sideLines(question->findChild<QWidget *>(QStringLiteral("syncConflictRemote"))).section('|', 0, 1),
             QStringLiteral("Unfinished upload|2 lots · 2 pieces"));
    // Wait, the upload's, then this computer's: it holds more lots.
    QStringList labels;
    for (QPushButton *button : question->buttons())
        labels.append(button->text());
    // Wait comes first, then the upload's answer, then this computer's, because this side holds
    // more lots.
    QCOMPARE(labels, QStringList({"Wait", "Take the upload", "Keep this one"}));
    QTest::mouseClick(buttonOf(question, answer), Qt::LeftButton);

    if (answer == QLatin1String("Wait")) {
        QCOMPARE(await(asking).status, SyncRunStatus::pending);
        // Waiting moves no file, keeps all three lots and makes no local backup.
        QCOMPARE(folder.files(), folder.filesBefore);
        QCOMPARE(laptop.parts(), QStringList({"3001", "3003", "3004"}));
        QCOMPARE(folder.newBackups(), QStringList());
    } else if (answer == QLatin1String("Keep this one")) {
        QCOMPARE(await(asking).status, SyncRunStatus::done);
        QCOMPARE(laptop.parts(), QStringList({"3001", "3003", "3004"}));
        // The desk's upload is kept whole in the folder's backups, and this archive is the copy.
        const QDir aside(folder.folder.filePath(QStringLiteral("backup")));
        // Several incomplete files may be set aside; exactly one must carry the upload's bytes.
        const QStringList set = aside.entryList({QStringLiteral("incomplete-*")}, QDir::Files);
        QStringList uploads;
        for (const QString &name : set) {
            if (test::readFile(aside.filePath(name)) == upload)
                uploads.append(name);
        }
        QCOMPARE(uploads.size(), 1);
        // The temporary upload is gone from the folder, and the copy now holds the laptop's three
        // lots.
        QVERIFY(!folder.folder.exists(folder.temporary));
        QCOMPARE(archive::inspectArchiveCopy(folder.folder.filePath(QStringLiteral("kelvara.db"))).lots, 3);
        // Named as the other computer's upload, not as files cut short.
        QVERIFY2(laptop.message().startsWith(QStringLiteral("This computer's archive is now the cloud copy. The other "
                                                            "computer's unfinished upload is kept in the backup folder of "
                                                            "the sync folder: ")),
                 qPrintable(laptop.message()));
        QVERIFY(laptop.message().contains(uploads.first()));
    } else {
        QCOMPARE(await(asking).status, SyncRunStatus::done);
        // The kept local backup holds the laptop's three lots. checkTaken's failures return only
        // from checkTaken, so its result is checked here before the last step.
        folder.checkTaken(3);
        if (QTest::currentTestFailed())
            return;
    }
    // Whatever the answer, no dialog stays open afterwards.
    QVERIFY(laptop.noQuestion());
}

// Generates main(), which creates the application object and runs every private slot of the class
// in order.
QTEST_MAIN(TestSyncIncomplete)
#include "tst_sync_incomplete.moc"

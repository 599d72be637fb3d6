/*
 * Tests how a sync conflict is put to the user, first through the pure text builders
 * conflictQuestion, largerCopyQuestion and choiceMessage, then end to end with several
 * ConflictComputer instances that share one temporary folder and run ui::runSync. In the
 * end-to-end tests a computer usually syncs first to seed the folder, then another adds lots of
 * its own and starts a run without awaiting it. The test waits for the dialog that run opens,
 * clicks a button by its position, and only then awaits the SyncRun future. It then checks the
 * status, the lot count, the backup folder and the message shown.
 */
#include <memory>
#include <optional>

#include <QDir>
#include <QPointer>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QtTest>

#include "data/archive/archive_controller.h"
#include "data/archive/archive_copy.h"
#include "data/archive/archive_repository.h"
#include "data/db/connection.h"
#include "l10n/app_localizations.h"
#include "support/folder_channel.h"
#include "sync/remote_folder.h"
#include "sync/sync_service.h"
#include "sync/sync_state_store.h"
#include "ui/actions/sync_action.h"
#include "ui/actions/sync_conflict.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/message_area.h"
#include "../sync_fixture.h"

using namespace kelvara;
using namespace kelvara::ui;
using kelvara::sync::ArchiveSummary;
using kelvara::sync::ConflictResolution;
using kelvara::sync::SyncRunStatus;
using kelvara::test::await;

// These declarations let QTest::addColumn and QFETCH carry these types in the data-driven rows
// below.
Q_DECLARE_METATYPE(kelvara::sync::SyncResult)
Q_DECLARE_METATYPE(kelvara::ui::ConflictQuestion)
Q_DECLARE_METATYPE(kelvara::ui::routes::SyncMode)

namespace {

// The remote copy's save time. The expected texts in questions_data show it as the cloud side's
// time and in the message.
const QDateTime saved(QDate(2024, 5, 1), QTime(10, 20));
// The local side's last change, shown as "Last change: …" on this computer's side of the question.
const QDateTime changed(QDate(2024, 5, 2), QTime(8, 5));

// Builds a bare conflict result without running a sync. The remote descriptor always uses the id
// "archive-1", the saved time and `device`. An empty `device` gives the "another computer"
// wording, as the questions rows show. The flags are passed straight into SyncConflict in the
// order firstMeeting, otherArchive, localChanged.
sync::SyncResult conflictOf(ArchiveSummary local, ArchiveSummary remote, bool firstMeeting, bool otherArchive,
                            bool localChanged = true, const QString &device = QStringLiteral("Desk"))
{
    sync::SyncResult result;
    result.outcome = sync::SyncOutcome::conflict;
    result.remote = sync::RemoteArchiveInfo(QStringLiteral("archive-1"), 7, 4, saved, device);
    result.conflict = sync::SyncConflict{local, remote, firstMeeting, otherArchive, localChanged};
    return result;
}

// A computer in an English window synchronised through the folder `cloud`.
struct ConflictComputer : test::SyncComputer
{
    // The steps run in a fixed order. The preferences file is written before restart() so the
    // restarted computer reads English. The window is shown at a fixed size. The Kelvara subfolder
    // is made in `cloud` before the state store is pointed at it.
    ConflictComputer(const QString &cloud)
        : SyncComputer(std::nullopt)
    {
        // English is forced because every expected string in these tests is the English text.
        test::writeFile(dir.filePath(QStringLiteral("preferences.json")), R"({"languageCode":"en"})");
        restart();
        showWindow({900, 700});
        sync::makeSyncSubfolder(cloud);
        store().update(store().value().withFolder(cloud));
    }

    // Reaches the folder `cloud` through `channel`, as a folder picked through the platform.
    void pickThrough(std::shared_ptr<test::LocalFolderChannel> channel, const QString &cloud)
    {
        // The channel is installed before the store changes, so the picked-folder state already
        // finds it in place.
        services->setFolderChannel(std::move(channel));
        store().update(test::LocalFolderChannel::picking(store().value(), cloud));
    }
    // Adds one lot of `part` with a quantity of 1, using the same other arguments as addLots.
    void addPart(const QString &part)
    {
        await(services->archive().repository()->addStock(part, 4, 1, QStringLiteral("N"), std::nullopt));
    }
    // Part numbers are "300" followed by the index, so a count of 3 makes 3000, 3001 and 3002.
    // Each lot holds `quantity` pieces, so addLots(40, 3) shows as "40 lots · 120 pieces". Adding
    // a part that already exists merges into its lot. For example, 3 lots of 1 plus addLots(6, 1)
    // gives "6 lots · 9 pieces".
    void addLots(int count, int quantity)
    {
        for (int i = 0; i < count; ++i)
            await(services->archive().repository()->addStock(QStringLiteral("300%1").arg(i), 4, quantity,
                                                             QStringLiteral("N"), std::nullopt));
    }
    // Counts rows in the lots table on this computer's database, awaiting the query so the count
    // reflects every addStock awaited before.
    qint64 lots()
    {
        return await(services->archive().repository()->database()->run(
            [](db::Connection &c) { return *c.scalarInteger(QStringLiteral("SELECT count(*) FROM lots")); }));
    }
    // Starts a run on this computer's screen and providers without waiting for it. A conflict
    // question opens while the future is still pending.
    QFuture<sync::SyncRun> sync(routes::SyncMode mode = routes::SyncMode::user)
    {
        return ui::runSync(screen, *providers, mode);
    }
    QList<Dialog *> dialogs() { return DialogHost::of(&window->window).dialogs(); }
    // The question that comes once `old` has gone (a new one may take its address); none without.
    AlertDialog *questionAfter(const QPointer<AlertDialog> &old)
    {
        AlertDialog *again = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                again = qobject_cast<AlertDialog *>(DialogHost::of(&window->window).top());
                return !old && again;
            },
            20000);
        return old ? nullptr : again;
    }
    // Polls for up to 20 seconds for any dialog on top and returns nullptr on timeout. Callers
    // cast the result and check it with QVERIFY.
    Dialog *topDialog()
    {
        Dialog *top = nullptr;
        (void)QTest::qWaitFor([&] { return (top = DialogHost::of(&window->window).top()) != nullptr; }, 20000);
        return top;
    }
};

// The desk has saved its collection of `deskLots` lots in the folder `cloud`; the laptop, new there,
// has `laptopLots` lots of its own.
struct SharedFolder
{
    // Declared before both computers because members are built in declaration order, so the folder
    // exists when their constructors make the subfolder in it. It is also destroyed after them.
    QTemporaryDir cloud;
    ConflictComputer desk{cloud.path()};
    ConflictComputer laptop{cloud.path()};

    // A failing QCOMPARE here only returns from the constructor. Callers therefore check
    // QTest::currentTestFailed() right after building a SharedFolder.
    SharedFolder(int deskLots, int laptopLots)
    {
        desk.addLots(deskLots, 1);
        QCOMPARE(await(desk.sync()).status, SyncRunStatus::done);
        laptop.addLots(laptopLots, 1);
    }
};

// Joins the text of every label under `side` with '|'. Tests take section 0 to 1 for
// "name|counts", or section 1 alone for the counts.
QString sideTexts(QWidget *side)
{
    QStringList texts;
    for (QLabel *label : side->findChildren<QLabel *>())
        texts.append(label->text());
    return texts.join(QLatin1Char('|'));
}

} // namespace

class TestSyncConflict : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The theme is applied once before all tests, so dialogs are built with the theme's button
    // properties such as "kelvaraButton".
    void initTestCase() { test::applyTheme(); }

    void questions_data();
    void questions();
    void secondQuestion_data();
    void secondQuestion();
    void choiceMessages();

    void newComputerMeetsALargerCopy();
    void secondQuestionDeclinedChangesNothing();
    void anotherArchiveIsAskedAbout();
    void oneQuestionAtATime();
    void aQuestionWhoseCopyMovedOnIsAskedAgain();
    void twoAnswersAtTheSameMoment();
    void aQuestionClosesWithItsFolder_data();
    void aQuestionClosesWithItsFolder();
    void anAnswerActsOnlyWhereItWasAsked();
    void aCopyKeptOverThisComputersUploadIsSaidSo_data();
    void aCopyKeptOverThisComputersUploadIsSaidSo();
};

void TestSyncConflict::questions_data()
{
    QTest::addColumn<sync::SyncResult>("result");
    QTest::addColumn<bool>("online");
    QTest::addColumn<ConflictQuestion>("expected");

    // The English rendering of `saved`, used in every expected message and time line below.
    const QString date = QStringLiteral("May 1, 2024 10:20");
    // Local has 1 lot and the copy has 2,038, so the copy is the filled answer. With localChanged
    // left true and otherArchive false, the title is "Changes on both sides".
    ConflictQuestion both;
    both.title = QStringLiteral("Changes on both sides");
    both.message = QStringLiteral("You have unsynced changes, but the cloud has a newer version saved by Desk on %1. "
                                  "Which one do you want to keep? The other is kept as a backup copy.")
                       .arg(date);
    both.local = {QStringLiteral("This computer"), QStringLiteral("1 lot · 2 pieces"),
                  QStringLiteral("Last change: May 2, 2024 08:05")};
    both.remote = {QStringLiteral("Cloud"), QStringLiteral("2,038 lots · 11,901 pieces"),
                   QStringLiteral("Saved by Desk on %1").arg(date)};
    both.keepRemoteLabel = QStringLiteral("Keep the cloud one");
    both.keepLocalLabel = QStringLiteral("Keep this one");
    both.cancelLabel = QStringLiteral("Cancel");
    both.copyIsFilled = true;
    QTest::newRow("both changed") << conflictOf({1, 2, changed}, {2038, 11901, saved}, false, false) << false << both;
    // A copy described anew where no descriptor of it was left: only its time is known.
    ConflictQuestion unknown = both;
    unknown.message.replace(QStringLiteral("saved by Desk"), QStringLiteral("saved by another computer"));
    unknown.remote.time = QStringLiteral("Saved by another computer on %1").arg(date);
    QTest::newRow("a copy whose computer is not known")
        << conflictOf({1, 2, changed}, {2038, 11901, saved}, false, false, true, QString()) << false << unknown;

    // The filled answer is the side with more lots, whether or not they have met before.
    QTest::newRow("first meeting, a larger copy")
        << conflictOf({1, 2, changed}, {2038, 11901, saved}, true, false) << false << both;
    // With the lot counts swapped, this computer holds more lots, so copyIsFilled turns false. The
    // firstMeeting rows show that this flag does not change the choice.
    ConflictQuestion larger = both;
    larger.local.counts = QStringLiteral("2,038 lots · 11,901 pieces");
    larger.remote.counts = QStringLiteral("1 lot · 2 pieces");
    larger.copyIsFilled = false;
    QTest::newRow("this computer larger") << conflictOf({2038, 11901, changed}, {1, 2, saved}, false, false) << false
                                          << larger;
    QTest::newRow("first meeting, this computer larger")
        << conflictOf({2038, 11901, changed}, {1, 2, saved}, true, false) << false << larger;
    // With 5 lots on each side the tie goes to the copy: copyIsFilled stays true from `both`,
    // although the copy's piece count is far larger.
    ConflictQuestion equal = both;
    equal.local.counts = QStringLiteral("5 lots · 2 pieces");
    equal.remote.counts = QStringLiteral("5 lots · 11,901 pieces");
    QTest::newRow("as many lots: the copy") << conflictOf({5, 2, changed}, {5, 11901, saved}, false, false) << false
                                            << equal;

    // With otherArchive set and online true, the remote is named "Kelvara Online", its button
    // reads "Keep the online one", and the message ends with "backup" rather than "backup copy".
    // The title stays "Changes on both sides" because localChanged is still true.
    ConflictQuestion other = both;
    other.message = QStringLiteral("Kelvara Online holds another archive, saved by Desk on %1. Which one do you want "
                                   "to keep? The other is kept as a backup.")
                        .arg(date);
    other.local.counts = QStringLiteral("0 lots · 0 pieces");
    other.remote = {QStringLiteral("Kelvara Online"), QStringLiteral("1 lot · 1 piece"),
                    QStringLiteral("Saved by Desk on %1").arg(date)};
    other.keepRemoteLabel = QStringLiteral("Keep the online one");
    QTest::newRow("another archive online, changed here")
        << conflictOf({0, 0, changed}, {1, 1, saved}, false, true) << true << other;

    // Nothing changed here: the title says what happened instead.
    ConflictQuestion otherOnly = other;
    otherOnly.title = QStringLiteral("Another archive on Kelvara Online");
    QTest::newRow("another archive online, nothing changed here")
        << conflictOf({0, 0, changed}, {1, 1, saved}, false, true, false) << true << otherOnly;
    // The folder variant of another archive. Local holds 4 lots against the copy's 1, so this
    // computer's side is filled.
    ConflictQuestion otherInFolder = both;
    otherInFolder.title = QStringLiteral("Another archive in the cloud");
    otherInFolder.message = QStringLiteral("The cloud holds another archive, saved by Desk on %1. Which one do you want "
                                           "to keep? The other is kept as a backup copy.")
                                .arg(date);
    otherInFolder.local.counts = QStringLiteral("4 lots · 8 pieces");
    otherInFolder.remote.counts = QStringLiteral("1 lot · 1 piece");
    otherInFolder.copyIsFilled = false;
    QTest::newRow("another archive in the folder, nothing changed here")
        << conflictOf({4, 8, changed}, {1, 1, saved}, false, true, false) << false << otherInFolder;
}

// The fields are compared one by one first so a failure names the field that differs. The final
// comparison of the whole struct then catches the rest, such as labels and time lines.
void TestSyncConflict::questions()
{
    QFETCH(sync::SyncResult, result);
    QFETCH(bool, online);
    QFETCH(ConflictQuestion, expected);
    const auto l = test::localizationsFor(QStringLiteral("en"));
    const ConflictQuestion question = conflictQuestion(*l, QStringLiteral("en"), result, online);
    QCOMPARE(question.title, expected.title);
    QCOMPARE(question.message, expected.message);
    QCOMPARE(question.local.counts, expected.local.counts);
    QCOMPARE(question.remote.name, expected.remote.name);
    QCOMPARE(question.remote.counts, expected.remote.counts);
    QCOMPARE(question.copyIsFilled, expected.copyIsFilled);
    QCOMPARE(question, expected);
}

// The second question comes only when the copy has strictly more lots than this computer. Equal
// and fewer lots give no question.
void TestSyncConflict::secondQuestion_data()
{
    QTest::addColumn<qint64>("localLots");
    QTest::addColumn<qint64>("remoteLots");
    QTest::addColumn<bool>("online");
    // The online row's wording differs from the folder row's: it says "the copy on Kelvara Online"
    // and "this computer 0" without "only".
    QTest::addColumn<QString>("message"); // empty: not asked

    QTest::newRow("a larger copy") << qint64(1) << qint64(2038) << false
                                   << "The cloud copy has 2,038 lots, this computer only 1. Keep this computer's "
                                      "archive all the same? The cloud copy is kept as a backup copy.";
    QTest::newRow("online, one lot") << qint64(0) << qint64(1) << true
                                     << "The copy on Kelvara Online has 1 lot, this computer 0. Keep this computer's "
                                        "archive all the same? The online copy is kept as a backup.";
    QTest::newRow("as many lots") << qint64(5) << qint64(5) << false << "";
    QTest::newRow("fewer lots") << qint64(9) << qint64(5) << false << "";
}

void TestSyncConflict::secondQuestion()
{
    QFETCH(qint64, localLots);
    QFETCH(qint64, remoteLots);
    QFETCH(bool, online);
    QFETCH(QString, message);
    const auto l = test::localizationsFor(QStringLiteral("en"));
    // Pieces are fixed at 1 on both sides, so only the lot counts decide whether there is a
    // question and what its figures are.
    const std::optional<Confirmation> question =
        largerCopyQuestion(*l, QStringLiteral("en"), conflictOf({localLots, 1, changed}, {remoteLots, 1, saved}, false, false), online);
    QCOMPARE(question.has_value(), !message.isEmpty());
    if (question) {
        QCOMPARE(question->title, QStringLiteral("Replace the larger archive?"));
        QCOMPARE(question->message, message);
        QCOMPARE(question->confirmLabel, QStringLiteral("Keep this one"));
    }
}

void TestSyncConflict::choiceMessages()
{
    const auto l = test::localizationsFor(QStringLiteral("en"));
    // The message names only the file name of the backup, not its folder.
    const QString backup = QStringLiteral("/home/anna/.kelvara/sync/backup/kelvara-20240501-102030-r000007.db");
    QCOMPARE(choiceMessage(*l, ConflictResolution::keepLocal, backup),
             QStringLiteral("This computer's archive is kept. The other copy is saved as kelvara-20240501-102030-r000007.db."));
    QCOMPARE(choiceMessage(*l, ConflictResolution::keepRemote, backup),
             QStringLiteral("The other copy is kept. This computer's archive is saved as kelvara-20240501-102030-r000007.db."));
    // An empty backup path gives an empty message, so there is nothing to tell when no backup file
    // was written.
    QCOMPARE(choiceMessage(*l, ConflictResolution::keepRemote, QString()), QString());
    // The same builder localises through the given localizations. The German text keeps the file
    // name in place.
    const auto de = test::localizationsFor(QStringLiteral("de"));
    QCOMPARE(choiceMessage(*de, ConflictResolution::keepLocal, backup),
             QStringLiteral("Das Archiv dieses Computers wird behalten. Die andere Kopie ist als "
                            "kelvara-20240501-102030-r000007.db gespeichert."));
}

// A new computer with two lots meets the folder of a collection of forty: the copy is the
// filled answer; keeping this computer's two lots asks once more and keeps the forty aside.
void TestSyncConflict::newComputerMeetsALargerCopy()
{
    QTemporaryDir cloud;
    ConflictComputer desk(cloud.path());
    desk.addLots(40, 3);
    QCOMPARE(await(desk.sync()).status, SyncRunStatus::done);

    ConflictComputer laptop(cloud.path());
    // Two lots of 5 pieces show as "2 lots · 10 pieces" against the desk's "40 lots · 120 pieces".
    laptop.addLots(2, 5);
    QFuture<sync::SyncRun> running = laptop.sync();
    auto *dialog = qobject_cast<AlertDialog *>(laptop.topDialog());
    QVERIFY(dialog);
    QCOMPARE(sideTexts(dialog->findChild<QWidget *>(QStringLiteral("syncConflictLocal"))).section('|', 0, 1),
             QStringLiteral("This computer|2 lots · 10 pieces"));
    QCOMPARE(sideTexts(dialog->findChild<QWidget *>(QStringLiteral("syncConflictRemote"))).section('|', 0, 1),
             QStringLiteral("Cloud|40 lots · 120 pieces"));
    // Cancel, then this computer's, then the copy's, filled and last.
    const QList<QPushButton *> buttons = dialog->buttons();
    // There are exactly three buttons, with the filled answer always last. Here that is the
    // cloud's copy because it has more lots, which leaves this computer's answer at index 1.
    QCOMPARE(buttons.size(), 3);
    QCOMPARE(buttons.at(1)->text(), QStringLiteral("Keep this one"));
    QCOMPARE(buttons.at(2)->text(), QStringLiteral("Keep the cloud one"));
    QCOMPARE(buttons.at(2)->property("kelvaraButton").toString(), QStringLiteral("filled"));
    // Choosing the smaller side is what brings up the second question, largerCopyQuestion, as a
    // new dialog.
    QTest::mouseClick(buttons.at(1), Qt::LeftButton);

    auto *sure = qobject_cast<AlertDialog *>(laptop.topDialog());
    QVERIFY(sure && sure != dialog);
    QCOMPARE(sure->messageLabel()->text(),
             QStringLiteral("The cloud copy has 40 lots, this computer only 2. Keep this computer's archive all the "
                            "same? The cloud copy is kept as a backup copy."));
    // The last button confirms ("Keep this one"). The first would cancel, as
    // secondQuestionDeclinedChangesNothing shows.
    QTest::mouseClick(sure->buttons().last(), Qt::LeftButton);
    QCOMPARE(await(running).status, SyncRunStatus::done);

    // Keeping this computer's archive leaves its 2 lots. The cloud's 40 lots survive only as the
    // single backup file.
    QCOMPARE(laptop.lots(), 2);
    const QDir backups(QDir(laptop.services->syncService().backupFolder()));
    const QStringList kept = backups.entryList(QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(archive::inspectArchiveCopy(backups.filePath(kept.first())).lots, 40);
    QCOMPARE(laptop.message(),
             QStringLiteral("This computer's archive is kept. The other copy is saved as %1.").arg(kept.first()));
}

void TestSyncConflict::secondQuestionDeclinedChangesNothing()
{
    SharedFolder folder(3, 1);
    QVERIFY(!QTest::currentTestFailed());
    ConflictComputer &laptop = folder.laptop;
    // The state is snapshotted before the run, so the test can prove a declined second question
    // writes nothing to the store.
    const sync::SyncState before = laptop.store().value();

    QFuture<sync::SyncRun> running = laptop.sync();
    auto *dialog = qobject_cast<AlertDialog *>(laptop.topDialog());
    QVERIFY(dialog);
    QTest::mouseClick(dialog->buttons().at(1), Qt::LeftButton); // this computer's
    auto *sure = qobject_cast<AlertDialog *>(laptop.topDialog());
    QVERIFY(sure && sure != dialog);
    // Cancelling the second question ends the whole run as pending, not back at the first
    // question.
    QTest::mouseClick(sure->buttons().first(), Qt::LeftButton); // cancel
    QCOMPARE(await(running).status, SyncRunStatus::pending);
    QCOMPARE(laptop.lots(), 1);
    QCOMPARE(laptop.store().value(), before);
    QCOMPARE(QDir(laptop.services->syncService().backupFolder()).entryList(QDir::Files), QStringList());
}

// The desk has synced its collection; a new laptop put its own archive over it. The desk asks
// before it takes the other archive, and keeps its own aside when the user takes it.
void TestSyncConflict::anotherArchiveIsAskedAbout()
{
    QTemporaryDir cloud;
    ConflictComputer desk(cloud.path());
    // The desk holds 4 lots of 2 pieces, shown as "4 lots · 8 pieces" in its later question.
    desk.addLots(4, 2);
    QCOMPARE(await(desk.sync()).status, SyncRunStatus::done);
    ConflictComputer laptop(cloud.path());
    laptop.addLots(1, 1);
    QFuture<sync::SyncRun> laptopRun = laptop.sync();
    auto *laptopDialog = qobject_cast<AlertDialog *>(laptop.topDialog());
    QVERIFY(laptopDialog);
    // The laptop keeps its own single lot and confirms, so its archive replaces the desk's in the
    // folder. From the desk's side that is another archive.
    QTest::mouseClick(laptopDialog->buttons().at(1), Qt::LeftButton);
    auto *sure = qobject_cast<AlertDialog *>(laptop.topDialog());
    QVERIFY(sure && sure != laptopDialog);
    QTest::mouseClick(sure->buttons().last(), Qt::LeftButton);
    QCOMPARE(await(laptopRun).status, SyncRunStatus::done);

    QFuture<sync::SyncRun> deskRun = desk.sync();
    auto *dialog = qobject_cast<AlertDialog *>(desk.topDialog());
    QVERIFY(dialog);
    // Nothing changed on the desk: the title says what happened.
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Another archive in the cloud"));
    QVERIFY(dialog->messageLabel()->text().startsWith(QStringLiteral("The cloud holds another archive, saved by")));
    QCOMPARE(sideTexts(dialog->findChild<QWidget *>(QStringLiteral("syncConflictLocal"))).section('|', 1, 1),
             QStringLiteral("4 lots · 8 pieces"));
    QCOMPARE(sideTexts(dialog->findChild<QWidget *>(QStringLiteral("syncConflictRemote"))).section('|', 1, 1),
             QStringLiteral("1 lot · 1 piece"));
    // The desk holds more lots: its own archive is the filled answer.
    QCOMPARE(dialog->buttons().last()->text(), QStringLiteral("Keep this one"));
    // The desk's own archive has more lots, so it is filled and last. That puts the cloud's answer
    // at index 1, so button positions depend on which side is filled.
    QTest::mouseClick(dialog->buttons().at(1), Qt::LeftButton); // the cloud's
    QCOMPARE(await(deskRun).status, SyncRunStatus::done);
    // The desk ends with the laptop's 1 lot. Its own 4 lots are found only in the backup.
    QCOMPARE(desk.lots(), 1);
    const QDir backups(QDir(desk.services->syncService().backupFolder()));
    const QStringList kept = backups.entryList(QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(archive::inspectArchiveCopy(backups.filePath(kept.first())).lots, 4);
    QCOMPARE(desk.message(), QStringLiteral("The other copy is kept. This computer's archive is saved as %1.").arg(kept.first()));
}

// The desk's collection is in the folder; the laptop has lots of its own. The scheduler's run and
// a press of Sync right after it meet the same conflict: one question, answered once.
void TestSyncConflict::oneQuestionAtATime()
{
    QTemporaryDir cloud;
    ConflictComputer desk(cloud.path());
    desk.addLots(3, 1);
    QCOMPARE(await(desk.sync()).status, SyncRunStatus::done);
    ConflictComputer laptop(cloud.path());
    laptop.addLots(2, 4);

    // The automatic run opens the question. The user's press below arrives while it is still open.
    QFuture<sync::SyncRun> automatic = laptop.sync(routes::SyncMode::automatic);
    auto *dialog = qobject_cast<AlertDialog *>(laptop.topDialog());
    QVERIFY(dialog);
    QFuture<sync::SyncRun> pressed = laptop.sync();
    // The second run ends without a question of its own, and leaves the first one open.
    const QPointer<AlertDialog> first = dialog;
    // The wait ends as soon as the pressed run finishes, the first question vanishes, or a second
    // dialog appears. A wrong outcome therefore fails quickly instead of hiding behind the
    // timeout.
    QVERIFY(QTest::qWaitFor([&] { return pressed.isFinished() || !first || laptop.dialogs().size() > 1; }, 20000));
    QVERIFY2(first && laptop.dialogs() == QList<Dialog *>{dialog}, "the question was closed or another one opened");
    QVERIFY(pressed.isFinished());
    // The second run ends as pending without asking, because the first run's question is still
    // open.
    QCOMPARE(pressed.result().status, SyncRunStatus::pending);

    // The one answer holds: the copy's three lots, this computer's two kept aside and named.
    QCOMPARE(dialog->buttons().at(1)->text(), QStringLiteral("Keep this one"));
    QTest::mouseClick(dialog->buttons().last(), Qt::LeftButton); // the copy's, filled
    QCOMPARE(await(automatic).status, SyncRunStatus::done);
    QCOMPARE(laptop.lots(), 3);
    // The dialog closes after the run completes, so this is retried rather than checked once.
    QTRY_VERIFY(laptop.dialogs().isEmpty());
    const QStringList kept = QDir(laptop.services->syncService().backupFolder()).entryList(QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(laptop.message(), QStringLiteral("The other copy is kept. This computer's archive is saved as %1.").arg(kept.first()));
    // And the next press finds nothing to ask.
    QCOMPARE(await(laptop.sync()).status, SyncRunStatus::done);
    QCOMPARE(laptop.message(), QStringLiteral("Already up to date."));
}

// While the laptop's question is open the desk saves a larger collection: the next run closes the
// question, whose figures are old, and asks again with the copy's new ones.
void TestSyncConflict::aQuestionWhoseCopyMovedOnIsAskedAgain()
{
    QTemporaryDir cloud;
    ConflictComputer desk(cloud.path());
    desk.addLots(3, 1);
    QCOMPARE(await(desk.sync()).status, SyncRunStatus::done);
    ConflictComputer laptop(cloud.path());
    // The laptop holds 4 lots against the copy's 3, so its own side is filled at first.
    laptop.addLots(4, 2);

    QFuture<sync::SyncRun> first = laptop.sync();
    auto *dialog = qobject_cast<AlertDialog *>(laptop.topDialog());
    QVERIFY(dialog);
    QCOMPARE(sideTexts(dialog->findChild<QWidget *>(QStringLiteral("syncConflictRemote"))).section('|', 1, 1),
             QStringLiteral("3 lots · 3 pieces"));
    QCOMPARE(dialog->buttons().last()->text(), QStringLiteral("Keep this one")); // 4 lots against 3

    desk.addLots(6, 1); // parts 3000 to 3005: three new lots, three merged
    // The desk's own sync meets no conflict and uploads its 6 lots while the laptop's question is
    // still open.
    QCOMPARE(await(desk.sync()).status, SyncRunStatus::done);
    const QPointer<AlertDialog> old = dialog;
    // A new automatic run notices that the copy differs from the one the open question describes.
    // It closes that question and asks its own.
    QFuture<sync::SyncRun> second = laptop.sync(routes::SyncMode::automatic);
    // The old question goes, and the new one comes.
    AlertDialog *again = laptop.questionAfter(old);
    QVERIFY(again);
    // The first run ends as pending because its question was closed unanswered.
    QCOMPARE(await(first).status, SyncRunStatus::pending);
    QCOMPARE(laptop.dialogs().size(), 1);
    QCOMPARE(sideTexts(again->findChild<QWidget *>(QStringLiteral("syncConflictRemote"))).section('|', 1, 1),
             QStringLiteral("6 lots · 9 pieces"));
    // The copy has now passed the laptop, 6 lots against 4, so the cloud's answer is filled.
    QCOMPARE(again->buttons().last()->text(), QStringLiteral("Keep the cloud one")); // now 6 against 4

    QTest::mouseClick(again->buttons().last(), Qt::LeftButton);
    QCOMPARE(await(second).status, SyncRunStatus::done);
    QCOMPARE(laptop.lots(), 6);
    QTRY_VERIFY(laptop.dialogs().isEmpty());
}

// Two computers answer the question about the same copy at the same moment, each keeping its own:
// the desk's answer reaches the folder first but waits there, the laptop's goes through. The
// desk's run finds the copy moved on and asks again at once, against the laptop's copy, saying why.
void TestSyncConflict::twoAnswersAtTheSameMoment()
{
    QTemporaryDir cloud;
    // This computer only seeds the folder with a 1-lot archive that both of the others then
    // conflict with.
    ConflictComputer other(cloud.path());
    other.addLots(1, 1);
    QCOMPARE(await(other.sync()).status, SyncRunStatus::done);

    // The promise is started but not finished, so its future stays pending until gate.finish()
    // below.
    QPromise<void> gate;
    gate.start();
    bool holding = false;
    QString held;
    // Each folder step goes through this callback. Steps pass at once until holding is set. After
    // that, the first step is recorded in `held` and waits on the gate. Every later step passes
    // again, so only one step is ever held.
    auto channel = std::make_shared<test::LocalFolderChannel>([&](const QString &step) {
        if (!holding || !held.isEmpty())
            return QtFuture::makeReadyFuture();
        held = step;
        return gate.future();
    });
    ConflictComputer desk(cloud.path());
    // Only the desk reaches the folder through the gated channel. The laptop's steps are never
    // held.
    desk.pickThrough(channel, cloud.path());
    desk.addLots(2, 1);
    ConflictComputer laptop(cloud.path());
    laptop.addLots(4, 1);

    QFuture<sync::SyncRun> deskRun = desk.sync();
    const QPointer<AlertDialog> question = qobject_cast<AlertDialog *>(desk.topDialog());
    QVERIFY(question);
    // The first question carries no reason label. The label appears only on the question asked
    // again below.
    QVERIFY(!question->findChild<QLabel *>(QStringLiteral("syncConflictReason")));
    // The laptop calls the sync service directly with no dialog. It keeps the remote descriptor it
    // was shown, so it can answer against exactly that copy.
    const sync::SyncResult laptopAsked =
        await(toFuture(laptop.services->syncService().sync(laptop.services->backend())));
    QCOMPARE(laptopAsked.outcome, sync::SyncOutcome::conflict);

    // The desk's answer first; once it waits at the folder, the laptop's.
    holding = true;
    QPushButton *keepDesk = question->buttons().last(); // two lots against one: filled
    QCOMPARE(keepDesk->text(), QStringLiteral("Keep this one"));
    QTest::mouseClick(keepDesk, Qt::LeftButton);
    // Once a step is held, the desk's answer has started but has not reached the folder.
    QTRY_VERIFY(!held.isEmpty());
    const sync::ConflictChoice laptopChoice{ConflictResolution::keepLocal, *laptopAsked.remote};
    // The laptop keeps its own archive against the copy it saw. Nothing blocks its answer, so its
    // upload goes through first.
    QCOMPARE(await(toFuture(laptop.services->syncService().sync(laptop.services->backend(), laptopChoice))).outcome,
             sync::SyncOutcome::uploaded);
    // Releasing the gate lets the desk's held step continue. It then finds the copy in the folder
    // moved on.
    gate.finish();

    AlertDialog *again = desk.questionAfter(question);
    QVERIFY(again);
    auto *reason = again->findChild<QLabel *>(QStringLiteral("syncConflictReason"));
    QVERIFY(reason);
    QVERIFY(reason->isVisible());
    QCOMPARE(reason->text(), QStringLiteral("Another computer synced while you were deciding"));
    // The new question compares against the laptop's upload, 4 lots of 1, while the desk still has
    // its 2.
    QCOMPARE(sideTexts(again->findChild<QWidget *>(QStringLiteral("syncConflictRemote"))).section('|', 1, 1),
             QStringLiteral("4 lots · 4 pieces"));
    QCOMPARE(sideTexts(again->findChild<QWidget *>(QStringLiteral("syncConflictLocal"))).section('|', 1, 1),
             QStringLiteral("2 lots · 2 pieces"));
    // The same desk run stays unfinished and asks again, rather than ending and leaving a later
    // run to ask.
    QVERIFY(!deskRun.isFinished());
    QTest::mouseClick(again->buttons().first(), Qt::LeftButton); // cancel
    QCOMPARE(await(deskRun).status, SyncRunStatus::pending);
    // Cancelling the second question leaves the desk's 2 lots in place. The dirty flag stays set,
    // so its changes are still to be synced.
    QCOMPARE(desk.lots(), 2);
    QVERIFY(desk.store().value().dirty);
}

void TestSyncConflict::aQuestionClosesWithItsFolder_data()
{
    QTest::addColumn<bool>("answerGiven");
    QTest::newRow("open") << false;
    // In this row the filled answer is clicked right before the folder changes, so the answer is
    // under way when the switch happens.
    QTest::newRow("answered as the folder changes") << true;
}

// The laptop's question is about the folder it shares with the desk; the user chooses another
// folder before answering it, or as the answer is on its way. The question goes unanswered: no
// copy is taken, none put in either folder, and the laptop's change stays marked.
void TestSyncConflict::aQuestionClosesWithItsFolder()
{
    QFETCH(bool, answerGiven);
    SharedFolder folder(3, 1);
    QVERIFY(!QTest::currentTestFailed());
    ConflictComputer &laptop = folder.laptop;
    const QTemporaryDir &cloud = folder.cloud;

    QFuture<sync::SyncRun> running = laptop.sync();
    auto *dialog = qobject_cast<AlertDialog *>(laptop.topDialog());
    QVERIFY(dialog);
    QCOMPARE(dialog->buttons().last()->text(), QStringLiteral("Keep the cloud one"));
    // The shared folder's descriptor is read before any answer, so the test can prove below that
    // nothing rewrote it.
    const QByteArray shared = test::readFile(cloud.filePath(QStringLiteral("Kelvara/kelvara.json")));
    QTemporaryDir other;
    const QPointer<AlertDialog> question = dialog;
    // The run is not awaited between the click and the folder switch, so the answer and the switch
    // overlap.
    if (answerGiven)
        QTest::mouseClick(dialog->buttons().last(), Qt::LeftButton);
    sync::makeSyncSubfolder(other.path());
    laptop.store().update(laptop.store().value().withFolder(other.path()));

    QCOMPARE(await(running).status, SyncRunStatus::pending);
    // The question closes with the run, so its closing is retried rather than checked once.
    QTRY_VERIFY(!question);
    QVERIFY(laptop.dialogs().isEmpty());
    QCOMPARE(laptop.lots(), 1);
    QVERIFY(laptop.store().value().dirty);
    // The newly chosen folder must stay empty: no archive or descriptor is written there.
    QCOMPARE(QDir(other.filePath(QStringLiteral("Kelvara"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(test::readFile(cloud.filePath(QStringLiteral("Kelvara/kelvara.json"))), shared);
    QCOMPARE(QDir(laptop.services->syncService().backupFolder()).entryList(QDir::Files), QStringList());
}

// An answer given about the shared folder, carried out once another folder is chosen, acts in
// neither: the run ends as pending.
void TestSyncConflict::anAnswerActsOnlyWhereItWasAsked()
{
    SharedFolder folder(3, 1);
    QVERIFY(!QTest::currentTestFailed());
    ConflictComputer &laptop = folder.laptop;
    const QTemporaryDir &cloud = folder.cloud;
    QFuture<sync::SyncRun> asking = laptop.sync();
    QVERIFY(laptop.topDialog());
    // The place is recorded while the question is open. It is what every answer below claims to
    // have been asked about.
    const sync::SyncPlace askedAt = laptop.store().value().place();
    // The descriptor the question was about, read from the shared folder, so each answer names the
    // exact copy that was shown.
    const sync::RemoteArchiveInfo shown =
        *sync::RemoteArchiveInfo::tryParse(QString::fromUtf8(test::readFile(cloud.filePath(QStringLiteral("Kelvara/kelvara.json")))));
    QTemporaryDir other;
    sync::makeSyncSubfolder(other.path());
    laptop.store().update(laptop.store().value().withFolder(other.path()));
    QCOMPARE(await(asking).status, SyncRunStatus::pending);

    // Both answers are tried against the new folder with the old place attached. Each must end as
    // pending and act on neither folder.
    for (const auto resolution : {ConflictResolution::keepRemote, ConflictResolution::keepLocal}) {
        const ConflictAnswer answer{{resolution, shown}, askedAt};
        QCOMPARE(await(ui::runSync(laptop.screen, *laptop.providers, routes::SyncMode::user, answer)).status,
                 SyncRunStatus::pending);
    }
    QCOMPARE(QDir(other.filePath(QStringLiteral("Kelvara"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(laptop.lots(), 1);
    // An answer refused this way leaves no message either.
    QCOMPARE(laptop.message(), QString());

    // Back in the shared folder the answer holds again.
    laptop.store().update(laptop.store().value().withFolder(cloud.path()));
    const ConflictAnswer answer{{ConflictResolution::keepRemote, shown}, askedAt};
    QCOMPARE(await(ui::runSync(laptop.screen, *laptop.providers, routes::SyncMode::user, answer)).status,
             SyncRunStatus::done);
    // Keeping the remote copy gives the desk's 3 lots.
    QCOMPARE(laptop.lots(), 3);
}

void TestSyncConflict::aCopyKeptOverThisComputersUploadIsSaidSo_data()
{
    QTest::addColumn<routes::SyncMode>("mode");
    QTest::newRow("user") << routes::SyncMode::user;
    QTest::newRow("automatic") << routes::SyncMode::automatic;
}

// The laptop's last upload met the desk's changes, and the desk's user chose to keep the desk's
// archive over it. The laptop downloads the desk's archive, and is told that its own was kept over
// and where it is, with Show, in either mode.
void TestSyncConflict::aCopyKeptOverThisComputersUploadIsSaidSo()
{
    QFETCH(routes::SyncMode, mode);
    QTemporaryDir cloud;
    ConflictComputer desk(cloud.path());
    desk.addPart(QStringLiteral("3001"));
    QCOMPARE(await(desk.sync()).status, SyncRunStatus::done);
    ConflictComputer laptop(cloud.path());
    // The laptop's first sync downloads the desk's single lot without a conflict.
    QCOMPARE(await(laptop.sync()).status, SyncRunStatus::done);
    laptop.addPart(QStringLiteral("3002"));
    // The laptop's upload now holds parts 3001 and 3002.
    QCOMPARE(await(laptop.sync()).status, SyncRunStatus::done);
    // The desk adds 3003 without syncing, so its 3001 and 3003 meet the laptop's upload as changes
    // on both sides.
    desk.addPart(QStringLiteral("3003"));
    QFuture<sync::SyncRun> keeping = desk.sync();
    auto *dialog = qobject_cast<AlertDialog *>(desk.topDialog());
    QVERIFY(dialog);
    // Each side has 2 lots, and a tie makes the copy the filled answer, so the desk's own answer
    // sits at index 1.
    QPushButton *keepThis = dialog->buttons().at(1);
    QCOMPARE(keepThis->text(), QStringLiteral("Keep this one"));
    QTest::mouseClick(keepThis, Qt::LeftButton);
    QCOMPARE(await(keeping).status, SyncRunStatus::done);

    const QDir backups(laptop.services->syncService().backupFolder());
    // Backups already present are noted first, so the one this sync adds can be singled out.
    const QStringList before = backups.entryList(QDir::Files);
    QCOMPARE(await(laptop.sync(mode)).status, SyncRunStatus::done);
    // The laptop now holds the desk's 2 lots, 3001 and 3003. Its own 3001 and 3002 are kept only
    // in the new backup.
    QCOMPARE(laptop.lots(), 2);
    QStringList kept = backups.entryList(QDir::Files);
    for (const QString &name : before)
        kept.removeOne(name);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(archive::inspectArchiveCopy(backups.filePath(kept.first())).lots, 2);
    QCOMPARE(laptop.message(), QStringLiteral("Another computer kept its archive over this computer's; this computer's "
                                              "archive is kept in %1.")
                                   .arg(kept.first()));
    // The message carries a Show action in the message area, in both the user and the automatic
    // mode.
    QPushButton *show = MessageArea::of(&laptop.window->window).actionButton();
    QVERIFY(show);
    QCOMPARE(show->text(), QStringLiteral("Show"));
}

// The moc output is included because the Q_OBJECT test class is declared in this source file.
QTEST_MAIN(TestSyncConflict)
#include "tst_sync_conflict.moc"

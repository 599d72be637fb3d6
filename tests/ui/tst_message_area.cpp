/*
 * Exercises MessageArea, the single banner each window keeps, together with the helpers that feed
 * it: showMessage, reportFailure, relay, showFailure, notDoneText and quantityLimitText. Each test
 * builds a test::TestWindow and takes its area through MessageArea::of. It then checks the text,
 * duration, visibility, placement and mouse handling that follow a call, using QSignalSpy on
 * messageShown and messageClosed to count replacements. Failure cases push exceptions, ready or
 * exceptional QFutures and SQLite result codes through reportFailure, and compare the localized
 * words that land in the area. The window scope's preferred language selects those words. Timing
 * cases use short durations with generous waits for busy machines.
 */
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include "data/archive/quantity_limit.h"
#include "data/db/connection.h"
#include "l10n/app_localizations.h"
#include "files/json_file.h"
#include "provider.h"
#include "preferences_store.h"
#include "support/test_support.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/message_area.h"
#include "ui/theme/theme.h"
#include "view_test_support.h"

// Declaring the metatype lets std::exception_ptr serve as a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(std::exception_ptr)

using namespace std::chrono_literals;
using namespace kelvara;
using namespace kelvara::ui;

// The messages at the bottom of the window: one at a time, replaced at once, for their time.
class TestMessageArea : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void oneAreaPerWindowFoundFromAnyWidget();
    void newMessageReplacesTheCurrentAtOnce();
    void messageEndsAfterItsTime();
    void replacingRestartsTheTime();
    void floatsAtTheBottomCentreAboveDialogs();
    void actionIsPressedOnceAndClosesTheMessage();
    void preferenceWriteFailuresAreShown();
    void failedWritesShowTheirError();
    void failuresInTheUsersWords_data();
    void failuresInTheUsersWords();
    void busyWritesSayWhatWasNotDone_data();
    void busyWritesSayWhatWasNotDone();
    void everyWriteActionHasWordsOfItsOwn();
    void additionsPastTheLimitSayWhatTheyWouldHold_data();
    void additionsPastTheLimitSayWhatTheyWouldHold();
    void additionsPastTheLimitWithoutNames();
};

void TestMessageArea::initTestCase()
{
    // Sets the theme once for every test in the class.
    test::applyTheme();
}

void TestMessageArea::oneAreaPerWindowFoundFromAnyWidget()
{
    test::TestWindow a;
    test::TestWindow b;
    // The label sits two levels below the window, so the lookups below must walk up to the window.
    auto *deep = new QLabel(new QWidget(&a.window));
    // find only looks and creates nothing: there is no area yet, so it gives null.
    QVERIFY(!MessageArea::find(deep));
    // of creates the area on first use; after that, find and of from any widget of the same window
    // give that same area.
    MessageArea &area = MessageArea::of(deep);
    QCOMPARE(&MessageArea::of(&a.window), &area);
    QCOMPARE(MessageArea::find(deep), &area);
    // Each window gets an area of its own.
    QVERIFY(&MessageArea::of(&b.window) != &area);
    QVERIFY(area.text().isEmpty());
}

void TestMessageArea::newMessageReplacesTheCurrentAtOnce()
{
    test::TestWindow w;
    QVERIFY(w.show());
    MessageArea &area = MessageArea::of(&w.window);
    QSignalSpy shown(&area, &MessageArea::messageShown);
    QSignalSpy closed(&area, &MessageArea::messageClosed);

    for (const QString &text : {QStringLiteral("Undone: pieces added"), QStringLiteral("Undone: lot move"),
                                QStringLiteral("Undone: new location")}) {
        // The free showMessage takes any widget of the window and shows the text in that window's
        // area.
        showMessage(&w.window, text);
        // No waiting for the old one's time: the new text is there at once, alone.
        QCOMPARE(area.text(), text);
        QVERIFY(area.isVisible());
    }
    // Three shown but two closed: each replacement closes the message before it, and the last one
    // is still open.
    QCOMPARE(shown.count(), 3);
    QCOMPARE(closed.count(), 2);
    // 4000 ms is the duration when none is given.
    QCOMPARE(area.duration(), 4000ms);
    // Repeated messages reuse one area and never add a second child.
    QCOMPARE(w.window.findChildren<MessageArea *>().size(), 1);

    area.clearMessage();
    QVERIFY(area.text().isEmpty());
    // Clearing counts as a close, which makes three.
    QCOMPARE(closed.count(), 3);
}

void TestMessageArea::messageEndsAfterItsTime()
{
    test::TestWindow w;
    QVERIFY(w.show());
    MessageArea &area = MessageArea::of(&w.window);
    QSignalSpy closed(&area, &MessageArea::messageClosed);
    QElapsedTimer clock;
    clock.start();
    area.showMessage(QStringLiteral("Fill factor: 60%"), 200ms);
    // The 20 s wait is headroom for slow machines; the message itself lasts 200 ms.
    QVERIFY(closed.wait(20000));
    // 190 rather than 200 allows for the coarseness of the timer.
    QVERIFY(clock.elapsed() >= 190);
    QVERIFY(area.text().isEmpty());
    // It fades out and then takes no room.
    QTRY_VERIFY(!area.isVisible());

    area.showMessage(QStringLiteral("How it works"), MessageArea::hintDuration);
    // hintDuration is the longer preset, 6000 ms.
    QCOMPARE(area.duration(), 6000ms);
}

void TestMessageArea::replacingRestartsTheTime()
{
    test::TestWindow w;
    QVERIFY(w.show());
    MessageArea &area = MessageArea::of(&w.window);
    area.showMessage(QStringLiteral("first"), 300ms);
    // 200 of the first message's 300 ms have passed, so its timer runs out about 100 ms after the
    // second message is shown.
    QTest::qWait(200);
    QElapsedTimer shown;
    shown.start();
    area.showMessage(QStringLiteral("second"), 2000ms);
    // The first one's time has run out, and it does not take the second with it (unless a busy
    // machine overslept the second one's time too, when there is nothing to see).
    QTest::qWait(400);
    // 1800 leaves a 200 ms margin before the second message's 2000 ms end; past it, the text may
    // rightly be gone already.
    if (shown.elapsed() < 1800)
        QCOMPARE(area.text(), QStringLiteral("second"));
    // The second message still ends on its own time.
    QTRY_VERIFY_WITH_TIMEOUT(area.text().isEmpty(), 20000);
}

void TestMessageArea::floatsAtTheBottomCentreAboveDialogs()
{
    test::TestWindow w(QSize(1000, 700));
    QVERIFY(w.show());
    MessageArea &area = MessageArea::of(&w.window);
    area.showMessage(QStringLiteral("Location not found in this archive: it may have been deleted, or this device "
                                    "isn't synced yet."));
    const QRect r = area.geometry();
    // The area is centred on x 500 of the 1000-wide window, within one pixel.
    QVERIFY(qAbs(r.center().x() - 500) <= 1);
    // The bottom edge lies within the window's last 40 pixels.
    QVERIFY(r.bottom() < 700 && r.bottom() > 700 - 40);
    // The width is capped at 672, with 12 of tolerance.
    QVERIFY(r.width() <= 672 + 12);

    area.setBottomInset(80);
    // The inset lifts the area by at least 80, and the position is recomputed without another
    // message.
    QVERIFY(area.geometry().bottom() < 700 - 80);

    // On a narrow window the message keeps 16 from each side.
    w.window.resize(300, 500);
    // After the resize, margins of 16 with 6 of tolerance mean left ≥ 10 and right ≤ 290 in the
    // 300-wide window.
    QVERIFY(area.geometry().left() >= 16 - 6 && area.geometry().right() <= 300 - 16 + 6);

    // A dialog opened later lies below the message.
    auto *dialog = new Dialog;
    dialog->resize(200, 100);
    showDialog(&w.window, dialog);
    const QObjectList children = w.window.children();
    const QWidget *layer = dialog->parentWidget();
    // Qt stacks later children above earlier ones, so a higher index in children() means the area
    // is drawn over the dialog's layer.
    QVERIFY(children.indexOf(&area) > children.indexOf(layer));
    dialog->dismiss();
}

// A message with an action takes clicks for its button only while it is shown; a plain one
// lets every click through to what lies below it.
void TestMessageArea::actionIsPressedOnceAndClosesTheMessage()
{
    test::TestWindow w(QSize(800, 600));
    QVERIFY(w.show());
    MessageArea &area = MessageArea::of(&w.window);
    area.showMessage(QStringLiteral("Saved."));
    // A plain message has no button and lets mouse events through to the widgets below.
    QVERIFY(!area.actionButton());
    QVERIFY(area.testAttribute(Qt::WA_TransparentForMouseEvents));

    int pressed = 0;
    area.showMessage(QStringLiteral("The other copy is kept. This computer's archive is saved as "
                                    "kelvara-20240501-102030-r000007.db."),
                     8s, QStringLiteral("Show"), [&pressed] { ++pressed; });
    QPushButton *show = area.actionButton();
    QVERIFY(show);
    QCOMPARE(show->text(), QStringLiteral("Show"));
    QVERIFY(!area.testAttribute(Qt::WA_TransparentForMouseEvents));
    // The button sits inside the message, at its end, clear of the text.
    QVERIFY(area.rect().contains(show->geometry()));
    // The button's right edge lies past the middle, so it sits at the message's end.
    QVERIFY(show->geometry().right() > area.width() / 2);
    // One click calls the callback once and clears the message. It also removes the button and
    // makes the area transparent to the mouse again.
    QTest::mouseClick(show, Qt::LeftButton);
    QCOMPARE(pressed, 1);
    QCOMPARE(area.text(), QString());
    QVERIFY(!area.actionButton());
    QVERIFY(area.testAttribute(Qt::WA_TransparentForMouseEvents));

    // A plain message after it has no action.
    area.showMessage(QStringLiteral("Saved."));
    // The button belongs to its message only and does not carry over to the next one.
    QVERIFY(!area.actionButton());
}

void TestMessageArea::preferenceWriteFailuresAreShown()
{
    QTemporaryDir dir;
    // The file's folder cannot be made: a file stands where it should be.
    const QString blocker = dir.filePath(QStringLiteral("support"));
    test::writeFile(blocker, "not a folder");
    // The store is loaded from a path whose folder can never be created, so every write it
    // attempts fails.
    const auto store = PreferencesStore::load(QDir(blocker).filePath(QStringLiteral("preferences.json")));
    test::TestWindow w;
    QVERIFY(w.show());
    MessageArea &area = MessageArea::of(&w.window);
    // relay ties the store's writeFailed signal to the area, with the lambda giving the localized
    // words to show.
    area.relay(store.get(), &PreferencesStore::writeFailed, [](const l10n::AppLocalizations &l) { return l.settingsNotSaved(); });

    // failureOf yields the failure's own text, which must exist but is not what the area shows.
    const std::optional<QString> failure = test::failureOf(store->update(store->value().copyWith({.themeMode = ThemeMode::dark})));
    QVERIFY(failure.has_value());
    // In the user's words: the failure's own text is for the debug log.
    QTRY_COMPARE(area.text(), QStringLiteral("The settings could not be saved."));
    QCOMPARE(area.duration(), 4000ms);
}

void TestMessageArea::failedWritesShowTheirError()
{
    test::TestWindow w;
    QVERIFY(w.show());
    MessageArea &area = MessageArea::of(&w.window);

    // A success shows nothing, and the value goes on to what follows.
    QCOMPARE(test::await(reportFailure(&w.window, QtFuture::makeReadyFuture(42))), 42);
    // Lets any queued work run first, so that "nothing shown" is not checked too early.
    test::settle();
    QVERIFY(area.text().isEmpty());

    // A failure shows the error's own text, also when the screen that started it has gone; what
    // follows fails alike.
    auto *page = new QWidget(&w.window);
    QPromise<int> write;
    write.start();
    QFuture<int> next = reportFailure(page, write.future());
    // The page is deleted before the write fails, yet the message still reaches the window's area.
    delete page;
    write.setException(std::make_exception_ptr(db::DatabaseError(QStringLiteral("disk I/O error"))));
    write.finish();
    // The chained future keeps the raw error text, while the area below shows the general user
    // words instead.
    QCOMPARE(test::failureOf(next), QStringLiteral("disk I/O error"));
    QCOMPARE(area.text(), QStringLiteral("The data could not be read or saved."));
    QCOMPARE(area.duration(), 4000ms);
}

void TestMessageArea::failuresInTheUsersWords_data()
{
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");
    // DatabaseError and ProviderError share the data words, and a FileError without a path gets
    // the file words.
    QTest::newRow("the database")
        << std::make_exception_ptr(db::DatabaseError(QStringLiteral("database or disk is full"), 13))
        << "The data could not be read or saved." << "Die Daten konnten nicht gelesen oder gespeichert werden.";
    QTest::newRow("a query that a view waited for")
        << std::make_exception_ptr(ProviderError(QStringLiteral("no such table: lots")))
        << "The data could not be read or saved." << "Die Daten konnten nicht gelesen oder gespeichert werden.";
    QTest::newRow("a file")
        << std::make_exception_ptr(FileError(QStringLiteral("Cannot write /x/preferences.json: No space left on device")))
        << "A file could not be read or written." << "Eine Datei konnte nicht gelesen oder geschrieben werden.";
    // A FileError that carries a path names that path in the user's words, and its own diagnostic
    // text is dropped.
    QTest::newRow("a file the user chose")
        << std::make_exception_ptr(FileError(QStringLiteral("No such file or directory"), QStringLiteral("/photos/gone.jpg")))
        << "Could not read or write /photos/gone.jpg." << "/photos/gone.jpg konnte nicht gelesen oder geschrieben werden.";
    // Any other std::exception falls back to the unexpected-error words, whatever language its
    // text is in.
    QTest::newRow("an Italian diagnostic")
        << std::make_exception_ptr(std::runtime_error("Risposta non valida: manca «token»"))
        << "An unexpected error occurred." << "Ein unerwarteter Fehler ist aufgetreten.";
}

// Whatever failed, the area says it in the user's language; the failure's own text is a
// diagnostic, never shown.
void TestMessageArea::failuresInTheUsersWords()
{
    QFETCH(std::exception_ptr, failure);
    QFETCH(QString, english);
    QFETCH(QString, german);
    test::TestWindow w;
    QVERIFY(w.show());
    MessageArea &area = MessageArea::of(&w.window);
    try {
        // Rethrowing turns the stored exception_ptr back into a std::exception reference for
        // showFailure.
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        area.showFailure(error);
        QCOMPARE(area.text(), english);
        // Changing the scope's language changes the words of the next showFailure on the same
        // area.
        w.scope.setPreferredLanguage(QStringLiteral("de"));
        area.showFailure(error);
        QCOMPARE(area.text(), german);
    }
}

void TestMessageArea::busyWritesSayWhatWasNotDone_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("lots");
    QTest::addColumn<QString>("words");
    const QString en = QStringLiteral("the archive is in use by another program. Try again.");
    // With two lots the plural is used; the one-lot row below checks the singular.
    QTest::newRow("en") << "en" << 2 << "The lots were not moved: " + en;
    QTest::newRow("en, one lot") << "en" << 1 << "The lot was not moved: " + en;
    QTest::newRow("de") << "de" << 2
                        << "Die Posten wurden nicht verschoben: Das Archiv wird gerade von einem anderen Programm "
                           "verwendet. Versuche es erneut.";
    QTest::newRow("es") << "es" << 2
                        << "No se han movido los lotes: otro programa está usando el archivo. Vuelve a intentarlo.";
    QTest::newRow("fr") << "fr" << 2
                        << "Les lots n'ont pas été déplacés : l'archive est utilisée par un autre programme. "
                           "Réessayez.";
    QTest::newRow("it") << "it" << 2
                        << "I lotti non sono stati spostati: l'archivio è in uso da parte di un altro programma. "
                           "Riprova.";
    QTest::newRow("pt") << "pt" << 2
                        << "Os lotes não foram movidos: o arquivo está sendo usado por outro programa. Tente de novo.";
}

// A write that another program kept out of the archive (SQLite's busy, also in its extended
// forms) says what was not done and why; any other failure of the same write keeps the general
// words, and so does a busy failure of something that names no action.
void TestMessageArea::busyWritesSayWhatWasNotDone()
{
    QFETCH(QString, language);
    QFETCH(int, lots);
    QFETCH(QString, words);
    test::TestWindow w;
    w.scope.setPreferredLanguage(language);
    QVERIFY(w.show());
    MessageArea &area = MessageArea::of(&w.window);
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(&w.window);
    // Builds an already failed future that carries a DatabaseError with the given SQLite result
    // code.
    const auto failing = [](int code) {
        return QtFuture::makeExceptionalFuture(
            std::make_exception_ptr(db::DatabaseError(QStringLiteral("database is locked"), code)));
    };
    const WriteAction move{WriteAction::moveLots, lots};

    // The returned future still fails: reportFailure reports the failure but does not swallow it.
    QVERIFY(test::failureOf(reportFailure(&w.window, failing(SQLITE_BUSY), move)));
    QCOMPARE(area.text(), words);
    QCOMPARE(area.duration(), 4000ms);
    // Cleared between calls so the next comparison cannot pass on leftover text.
    area.clearMessage();
    // SQLITE_BUSY_SNAPSHOT is an extended busy code, and it gets the same words as plain busy.
    QVERIFY(test::failureOf(reportFailure(&w.window, failing(SQLITE_BUSY_SNAPSHOT), move)));
    QCOMPARE(area.text(), words);

    // A full database is not busy, so the same move gets the general data words.
    QVERIFY(test::failureOf(reportFailure(&w.window, failing(SQLITE_FULL), move)));
    QCOMPARE(area.text(), l.failureData());
    area.clearMessage();
    // Without a WriteAction, even a busy failure keeps the general words.
    QVERIFY(test::failureOf(reportFailure(&w.window, failing(SQLITE_BUSY))));
    QCOMPARE(area.text(), l.failureData());
}

// Each writing action is named in words of its own, in every language.
void TestMessageArea::everyWriteActionHasWordsOfItsOwn()
{
    test::TestWindow w;
    for (const QString &language : QStringList{"de", "en", "es", "fr", "it", "pt"}) {
        w.scope.setPreferredLanguage(language);
        const l10n::AppLocalizations &l = l10n::AppLocalizations::of(&w.window);
        QSet<QString> texts;
        // Walks every kind from addPieces to redo, cast back into the enum.
        for (int kind = WriteAction::addPieces; kind <= WriteAction::redo; ++kind) {
            const QString text = notDoneText(l, WriteAction(WriteAction::Kind(kind)));
            QVERIFY2(!text.isEmpty(), qPrintable(language + " " + QString::number(kind)));
            texts.insert(text);
        }
        // A set of redo + 1 texts holds only if addPieces is 0, the kinds run on without gaps, and
        // no two texts match.
        QCOMPARE(texts.size(), WriteAction::redo + 1);
    }
}

void TestMessageArea::additionsPastTheLimitSayWhatTheyWouldHold_data()
{
    using Holder = archive::QuantityLimitError::Holder;
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("holder");
    QTest::addColumn<std::optional<QString>>("place"); // the path; none: no place
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("words");
    // The place is given as a display path; rows whose place is none stand for a lot without a
    // location.
    const std::optional<QString> box = QStringLiteral("Shelf › Box 3");
    const std::optional<QString> none;
    // The limit texts use locale-formatted numbers: 1000004 shows as 1,000,004 in English and
    // 1.000.004 in German, Spanish, Italian and Portuguese. French uses the narrow no-break space
    // U+202F.
    QTest::newRow("en, quick add") << "en" << int(Holder::lot) << box << int(WriteAction::addPieces)
                                   << "Brick 2 x 4 (Red), Shelf › Box 3: the lot would hold 1,000,004 pieces, but at "
                                      "most 999,999 fit in one lot. The pieces were not added.";
    QTest::newRow("en, received without a place")
        << "en" << int(Holder::lot) << none << int(WriteAction::receiveWanted)
        << "Brick 2 x 4 (Red), No location: the lot would hold 1,000,004 pieces, but at most 999,999 fit in one lot. "
           "The received pieces were not moved to the inventory.";
    // A wanted-list row names only the part and colour, never a place.
    QTest::newRow("en, wanted") << "en" << int(Holder::wantedRow) << none << int(WriteAction::addToWanted)
                                << "Brick 2 x 4 (Red): the wanted list row would hold 1,000,004 pieces, but at most "
                                   "999,999 fit in one row. The pieces were not added to the wanted list.";
    QTest::newRow("de") << "de" << int(Holder::lot) << box << int(WriteAction::addPieces)
                        << "Brick 2 x 4 (Red), Shelf › Box 3: Der Posten hätte dann 1.000.004 Teile, ein Posten fasst "
                           "aber höchstens 999.999. Die Teile wurden nicht hinzugefügt.";
    QTest::newRow("de, wanted") << "de" << int(Holder::wantedRow) << none << int(WriteAction::addToWanted)
                                << "Brick 2 x 4 (Red): Die Zeile der Wunschliste hätte dann 1.000.004 Teile, eine Zeile "
                                   "fasst aber höchstens 999.999. Die Teile wurden nicht zur Wunschliste hinzugefügt.";
    QTest::newRow("es, import") << "es" << int(Holder::lot) << none << int(WriteAction::importFile)
                                << "Brick 2 x 4 (Red), Sin ubicación: el lote tendría 1.000.004 piezas, pero en un lote "
                                   "caben como máximo 999.999. No se ha importado nada.";
    QTest::newRow("fr, wanted") << "fr" << int(Holder::wantedRow) << none << int(WriteAction::addToWanted)
                                << "Brick 2 x 4 (Red) : la ligne de la liste de souhaits contiendrait "
                                   "1\u202F000\u202F004 pièces, mais une ligne en contient au plus 999\u202F999. Les "
                                   "pièces n'ont pas été ajoutées à la liste de souhaits.";
    QTest::newRow("fr, part-out") << "fr" << int(Holder::lot) << box << int(WriteAction::partOut)
                                  << "Brick 2 x 4 (Red), Shelf › Box 3 : le lot contiendrait 1\u202F000\u202F004 "
                                     "pièces, mais un lot en contient au plus 999\u202F999. Les pièces du set n'ont "
                                     "pas été ajoutées.";
    QTest::newRow("it, part-out") << "it" << int(Holder::lot) << box << int(WriteAction::partOut)
                                  << "Brick 2 x 4 (Red), Shelf › Box 3: il lotto avrebbe 1.000.004 pezzi, ma un lotto "
                                     "ne contiene al massimo 999.999. I pezzi del set non sono stati aggiunti.";
    QTest::newRow("pt") << "pt" << int(Holder::lot) << box << int(WriteAction::addPieces)
                        << "Brick 2 x 4 (Red), Shelf › Box 3: o lote teria 1.000.004 peças, mas cabem no máximo "
                           "999.999 em um lote. As peças não foram adicionadas.";
    QTest::newRow("pt, wanted") << "pt" << int(Holder::wantedRow) << none << int(WriteAction::addToWanted)
                                << "Brick 2 x 4 (Red): a linha da lista de desejos teria 1.000.004 peças, mas cabem no "
                                   "máximo 999.999 em uma linha. As peças não foram adicionadas à lista de desejos.";
}

// An addition that a lot or a wanted-list row could not take names that one, says what it would
// hold, the most it takes and what was not done, in every language; a lot without a place is in
// "No location", as the views say.
void TestMessageArea::additionsPastTheLimitSayWhatTheyWouldHold()
{
    QFETCH(QString, language);
    QFETCH(int, holder);
    QFETCH(std::optional<QString>, place);
    QFETCH(int, action);
    QFETCH(QString, words);
    // The arguments are holder, part number, colour number, place id and the quantity the addition
    // would give. A place id is passed only when the row has a place name, so the two stay in
    // step.
    const archive::QuantityLimitError refused(archive::QuantityLimitError::Holder(holder), QStringLiteral("3001"), 4,
                                              place ? std::optional<QString>(QStringLiteral("place-id")) : std::nullopt,
                                              1000004);
    // With names, the text reads "part (colour)" followed by the place path, or "No location" when
    // the place is none.
    const OverfilledNames names{QStringLiteral("Brick 2 x 4"), QStringLiteral("Red"), place};
    QCOMPARE(quantityLimitText(*test::localizationsFor(language), WriteAction(WriteAction::Kind(action)), refused,
                               names),
             words);
}

// Where no names were asked for, the lot is named by its numbers: the part number and "#" and the
// colour id, the place it cannot say left empty.
void TestMessageArea::additionsPastTheLimitWithoutNames()
{
    test::TestWindow w;
    QVERIFY(w.show());
    MessageArea &area = MessageArea::of(&w.window);
    // No place id, and no names through reportFailure.
    const archive::QuantityLimitError refused(archive::QuantityLimitError::Holder::lot, QStringLiteral("3001"), 4,
                                              std::nullopt, 1000004);
    QVERIFY(test::failureOf(reportFailure(&w.window, QtFuture::makeExceptionalFuture(std::make_exception_ptr(refused)),
                                          WriteAction(WriteAction::addPieces))));
    // Without names the lot reads "3001 (#4)", from the part number and the colour number given to
    // the error.
    QCOMPARE(area.text(), QStringLiteral("3001 (#4), No location: the lot would hold 1,000,004 pieces, but at most "
                                         "999,999 fit in one lot. The pieces were not added."));
}

QTEST_MAIN(TestMessageArea)
#include "tst_message_area.moc"

/*
 * Drives the export actions the way a user would, through the dialogs. Each test seeds an archive
 * through the repository of an ExchangeScreen fixture, shows it, and waits for the providers'
 * rows. It then calls exportLots or exportWanted, or clicks the settings page's export button, and
 * answers the format dialog, any AlertDialog question and the save file dialog in turn. The checks
 * cover the bytes on disk against writeExchange's output for the same rows, the clipboard text and
 * the screen's message line, and that declining a question leaves an existing file and the message
 * as they were. Every step waits with QTRY_VERIFY or qWaitFor until the dialog it needs is on top,
 * because each dialog opens only after the previous answer is handled.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "exchange_screen.h"
#include "ui/exchange/exchange_actions.h"
#include "ui/exchange/export_decisions.h"
#include "ui/exchange/export_dialogs.h"
#include "ui/file_dialog_driver.h"
#include "ui/settings/settings_page.h"
#include "ui/shared/alert_dialog.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::exchange;

namespace {

// Two lots: four used black 3001 in Hall › Box 3 with notes, and two red 3023 without a place.
struct ExportScreen : test::ExchangeScreen
{
    // Box 3 is created under the id addPlace returns for Hall, so the first lot sits two levels
    // deep. The import is awaited, so both lots are in the repository before any test shows the
    // screen.
    ExportScreen()
    {
        const QString hall = addPlace(QStringLiteral("Hall"));
        box = addPlace(QStringLiteral("Box 3"), hall);
        test::await(repo().importLots({{.partNum = "3001", .colorId = 0, .condition = "U", .locationId = box,
                                        .notes = "old", .quantity = 4},
                                       {.partNum = "3023", .colorId = 4, .condition = "N", .locationId = std::nullopt,
                                        .notes = {}, .quantity = 2}}));
    }

    // The rows as the export reads them, once they show the lots.
    QList<InventoryRow> rows()
    {
        // Waits up to ten seconds for exactly the two lots the constructor imported. On timeout it
        // only warns and returns whatever the provider holds, so the failure shows in the caller's
        // later comparison rather than here.
        if (!QTest::qWaitFor([&] { return providers->inventoryRowsProvider().valueOr({}).size() == 2; }, 10000))
            qWarning("the rows did not arrive");
        return providers->inventoryRowsProvider().valueOr({});
    }

    // Null both when no dialog is open and when the top dialog is of another type. Tests poll it
    // to wait for one particular dialog to come up or go away.
    template<class T>
    T *dialog() const
    {
        return qobject_cast<T *>(topDialog());
    }

    // Id of the "Box 3" place as addPlace returned it; the first lot is stored there.
    QString box;
};

// A file that could not be opened yields the marker text rather than an empty array, so a file
// that was never written cannot pass as one written empty.
QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

// Exports from the buttons to the file or the clipboard: what the dialogs offer, the file written,
// the questions before a file is replaced, and the messages.
class TestExportActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lotsToAFile_data();
    void lotsToAFile();
    void replacingAFileIsAsked();
    void pathBelowAFileFails();
    void unwritableColoursAskedBeforeWriting();
    void questionsThatDestroyNothingTakeEnter_data();
    void questionsThatDestroyNothingTakeEnter();
    void wantedListToClipboardAndFile();
    void screenThatGoesStopsQuietly();
};

// choice is the index of the format button, and onlyFirst exports just the first row. typed is
// what goes into the save dialog's name field, written is the name expected on disk, and suggested
// is the name the dialog offers first. For example, "inv" typed with BrickStore is expected as
// inv.bsx, while "INV.XML" is expected unchanged.
void TestExportActions::lotsToAFile_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("onlyFirst");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("suggested");

    QTest::newRow("all as BrickStore") << 0 << false << "inv" << "inv.bsx" << "kelvara.bsx";
    QTest::newRow("all as BrickLink XML") << 1 << false << "INV.XML" << "INV.XML" << "kelvara.xml";
    QTest::newRow("one as Rebrickable CSV") << 2 << true << "parts.csv" << "parts.csv" << "kelvara.csv";
}

void TestExportActions::lotsToAFile()
{
    QFETCH(int, choice);
    QFETCH(bool, onlyFirst);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, suggested);
    ExportScreen f;
    auto *settings = new SettingsPage(*f.providers);
    f.setContent(settings);
    QVERIFY(f.show());
    QList<InventoryRow> rows = f.rows();
    // The set names only the first lot's id, and rows is cut to that same row, so the expected
    // file below is built from exactly what was exported. Otherwise the settings page's button
    // exports every lot.
    if (onlyFirst) {
        rows = rows.mid(0, 1);
        exportLots(f.page, *f.providers, QSet<QString>{rows.constFirst().lot.id});
    } else {
        QTest::mouseClick(settings->exportButton(), Qt::LeftButton);
    }

    QTRY_VERIFY(f.dialog<ExportFormatDialog>());
    ExportFormatDialog *formats = f.dialog<ExportFormatDialog>();
    QCOMPARE(formats->titleLabel()->text(), onlyFirst ? QStringLiteral("Export 1 lot") : QStringLiteral("Export 2 lots"));
    // The format dialog always opens on the first format, whatever was chosen last time.
    QCOMPARE(formats->choices()->selected(), 0);
    QTest::mouseClick(formats->choices()->buttons().at(choice), Qt::LeftButton);
    QTest::mouseClick(formats->exportButton(), Qt::LeftButton);

    QTRY_VERIFY(test::saveFileDialog());
    QFileDialog *save = test::saveFileDialog();
    QCOMPARE(test::fileNameField(save)->text(), suggested);
    // The save dialog's accept button reads "Export" rather than the stock label.
    QCOMPARE(test::acceptButton(save)->text(), QStringLiteral("Export"));
    test::typeAndAccept(save, f.dir.path(), typed);

    const QString path = f.dir.filePath(written);
    // ExportFormatDialog::formats is indexed like its buttons, so the expected bytes come from
    // writeExchange on the same rows. The file is compared with the library's own output, not with
    // hand-written text.
    const ExchangeFormat format = ExportFormatDialog::formats.at(choice);
    QTRY_COMPARE(f.message(), QStringLiteral("Exported %1 to %2.")
                                  .arg(onlyFirst ? QStringLiteral("1 lot") : QStringLiteral("2 lots"), path));
    QCOMPARE(fileContent(path), kelvara::exchange::writeExchange(format, exchangeLotsOf(rows)).text.toUtf8());
}

void TestExportActions::replacingAFileIsAsked()
{
    ExportScreen f;
    QVERIFY(f.show());
    // Both files start as "old", so any later write, or the lack of one, shows in their content.
    const QString bare = f.file(QStringLiteral("inv.bsx"), "old");
    const QString appended = f.file(QStringLiteral("inv.txt.bsx"), "old");
    // No format is clicked, so the first one, BrickStore, is exported. Returning false when a
    // dialog does not appear within ten seconds makes the QVERIFY at the call fail, instead of a
    // later call on a null dialog.
    const auto startExport = [&f] {
        exportLots(f.page, *f.providers, std::nullopt);
        if (!QTest::qWaitFor([&f] { return f.dialog<ExportFormatDialog>() != nullptr; }, 10000))
            return false;
        QTest::mouseClick(f.dialog<ExportFormatDialog>()->exportButton(), Qt::LeftButton);
        return QTest::qWaitFor([] { return test::saveFileDialog() != nullptr; }, 10000);
    };

    // The save dialog's own question names inv.bsx, the file the bare name becomes: No keeps the
    // dialog open, and cancelling it writes nothing.
    QVERIFY(startExport());
    // The No is arranged before the name is accepted, since the save dialog asks about inv.bsx
    // during the accept itself.
    test::answerNextMessageBox(QMessageBox::No);
    test::typeAndAccept(test::saveFileDialog(), f.dir.path(), QStringLiteral("inv"));
    test::settle();
    // After No the save dialog is still open, and only cancelling it ends the export with nothing
    // written and no message.
    QVERIFY(test::saveFileDialog());
    test::cancelFileDialog(test::saveFileDialog());
    QTRY_VERIFY(!test::saveFileDialog());
    test::settle();
    QCOMPARE(fileContent(bare), QByteArray("old"));
    QCOMPARE(f.message(), QString());

    // "inv.txt" keeps its name in the save dialog, which asks nothing; the extension appended
    // afterwards names a file that exists: asked here, and only written on yes. Enter, in a
    // question that replaces, is Cancel.
    QVERIFY(startExport());
    test::typeAndAccept(test::saveFileDialog(), f.dir.path(), QStringLiteral("inv.txt"));
    QTRY_VERIFY(f.dialog<AlertDialog>() && !f.dialog<ExportFormatDialog>());
    // The window active again once the save dialog has gone, the question has the keyboard.
    QVERIFY(f.window.show());
    QTRY_VERIFY(f.dialog<AlertDialog>()->isAncestorOf(QApplication::focusWidget()));
    // Return in a question that would replace a file acts as Cancel: the file keeps "old" and no
    // message appears.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!f.topDialog());
    test::settle();
    QCOMPARE(fileContent(appended), QByteArray("old"));
    QCOMPARE(f.message(), QString());
    // The first pass clicks the first button, Cancel, and checks nothing changed. The second
    // clicks the last button, Replace, and the export then overwrites inv.txt.bsx.
    for (const bool replace : {false, true}) {
        QVERIFY(startExport());
        test::typeAndAccept(test::saveFileDialog(), f.dir.path(), QStringLiteral("inv.txt"));
        QTRY_VERIFY(f.dialog<AlertDialog>() && !f.dialog<ExportFormatDialog>());
        auto *question = f.dialog<AlertDialog>();
        QCOMPARE(question->titleLabel()->text(), QStringLiteral("Replace “inv.txt.bsx”?"));
        QTest::mouseClick(replace ? question->buttons().constLast() : question->buttons().constFirst(),
                          Qt::LeftButton);
        QTRY_VERIFY(!f.topDialog());
        test::settle();
        if (!replace) {
            QCOMPARE(fileContent(appended), QByteArray("old"));
            QCOMPARE(f.message(), QString());
        }
    }
    QTRY_COMPARE(f.message(), QStringLiteral("Exported 2 lots to %1.").arg(appended));
    // The replaced file now starts as XML. No file was created under the bare typed name inv.txt;
    // only the name with the appended extension was written.
    QVERIFY(fileContent(appended).startsWith("<?xml"));
    QVERIFY(!QFile::exists(f.dir.filePath(QStringLiteral("inv.txt"))));
}

void TestExportActions::pathBelowAFileFails()
{
    ExportScreen f;
    QVERIFY(f.show());
    f.file(QStringLiteral("notes.txt"), "a file, not a folder");
    exportLots(f.page, *f.providers, std::nullopt);
    QTRY_VERIFY(f.dialog<ExportFormatDialog>());
    QTest::mouseClick(f.dialog<ExportFormatDialog>()->exportButton(), Qt::LeftButton);
    QTRY_VERIFY(test::saveFileDialog());
    // The path puts the export below an existing file, so the folder cannot be created. The
    // message starts with the fixed failure text, and notes.txt keeps its content.
    test::typeAndAccept(test::saveFileDialog(), f.dir.path(), QStringLiteral("notes.txt/inv"));

    QTRY_VERIFY(!f.message().isEmpty());
    QVERIFY2(f.message().startsWith(QStringLiteral("Export failed: Cannot create the folder ")), qPrintable(f.message()));
    QCOMPARE(fileContent(f.dir.filePath(QStringLiteral("notes.txt"))), QByteArray("a file, not a folder"));
}

// Lots whose colour no BrickLink file can hold are named before anything is written; Cancel writes
// nothing, "Write the rest" writes the others (Pearl Titanium through BrickLink 77), and the CSV,
// which carries Rebrickable ids, asks nothing and writes them all.
void TestExportActions::unwritableColoursAskedBeforeWriting()
{
    test::ExchangeScreen f;
    // Colours 10000 and 1006 have no BrickLink colour, and 1103 is written as BrickLink's 148. The
    // two skipped lots hold 1200 + 3 = 1203 pieces, shown below as "1,203".
    test::await(f.repo().importLots({{.partNum = "3001", .colorId = 10000, .condition = "N", .locationId = {},
                                      .notes = {}, .quantity = 1200},
                                     {.partNum = "3023", .colorId = 1103, .condition = "N", .locationId = {},
                                      .notes = {}, .quantity = 4},
                                     {.partNum = "3023", .colorId = 1006, .condition = "U", .locationId = {},
                                      .notes = {}, .quantity = 3}}));
    QVERIFY(f.show());
    QTRY_COMPARE(f.providers->inventoryRowsProvider().valueOr({}).size(), 3);
    const auto exportAs = [&f](int choice) {
        exportLots(f.page, *f.providers, std::nullopt);
        if (!QTest::qWaitFor([&f] { return qobject_cast<ExportFormatDialog *>(f.topDialog()) != nullptr; }, 10000))
            return false;
        auto *formats = qobject_cast<ExportFormatDialog *>(f.topDialog());
        QTest::mouseClick(formats->choices()->buttons().at(choice), Qt::LeftButton);
        QTest::mouseClick(formats->exportButton(), Qt::LeftButton);
        return true;
    };
    // The second cast keeps the format dialog, still on top just after its button is clicked, from
    // passing as the question.
    const auto asked = [&f] {
        auto *top = qobject_cast<AlertDialog *>(f.topDialog());
        return top && !qobject_cast<ExportFormatDialog *>(top);
    };
    const auto question = [&f] { return qobject_cast<AlertDialog *>(f.topDialog()); };

    // BrickStore (0) and BrickLink XML (1) ask the same question. After Cancel, within 100 ms no
    // dialog, save dialog or message is left.
    for (const int choice : {0, 1}) {
        QVERIFY(exportAs(choice));
        QVERIFY(QTest::qWaitFor(asked));
        QCOMPARE(question()->titleLabel()->text(), QStringLiteral("Write without some lots?"));
        // Pearl Titanium is written, but comes back as the colour BrickLink 77 stands for.
        QCOMPARE(question()->messageLabel()->text(),
                 QStringLiteral("2 lots (1,203 pieces) have colors that BrickLink files cannot hold: 3001 #10000, "
                                "3023 #1006\n\n1 lot of Color 1103 is written as BrickLink's Color 148.\nBrickLink "
                                "files hold one number for both colors: read back, they come in BrickLink's."));
        QCOMPARE(question()->buttons().constLast()->text(), QStringLiteral("Write the rest"));
        QTest::mouseClick(question()->buttons().constFirst(), Qt::LeftButton);
        test::settle(100);
        QVERIFY(!f.topDialog());
        QVERIFY(!test::saveFileDialog());
        QCOMPARE(f.message(), QString());
    }

    // "Write the rest" as XML saves only the 1103 lot, as colour 77 with quantity 4. The message
    // counts one lot written and two skipped.
    QVERIFY(exportAs(1));
    QVERIFY(QTest::qWaitFor(asked));
    QTest::mouseClick(question()->buttons().constLast(), Qt::LeftButton);
    QTRY_VERIFY(test::saveFileDialog());
    test::typeAndAccept(test::saveFileDialog(), f.dir.path(), QStringLiteral("rest"));
    const QString path = f.dir.filePath(QStringLiteral("rest.xml"));
    QTRY_COMPARE(f.message(),
                 QStringLiteral("Exported 1 lot to %1. 2 lots skipped: color without a BrickLink equivalent.").arg(path));
    QCOMPARE(fileContent(path), QByteArray("<INVENTORY>\n  <ITEM>\n    <ITEMTYPE>P</ITEMTYPE>\n    <ITEMID>3023</ITEMID>\n"
                                           "    <COLOR>77</COLOR>\n    <QTY>4</QTY>\n    <CONDITION>N</CONDITION>\n"
                                           "  </ITEM>\n</INVENTORY>\n"));

    // The CSV (choice 2) carries Rebrickable ids, so it goes straight to the save dialog and
    // writes all three lots.
    QVERIFY(exportAs(2));
    QTRY_VERIFY(test::saveFileDialog());
    test::typeAndAccept(test::saveFileDialog(), f.dir.path(), QStringLiteral("all"));
    QTRY_COMPARE(f.message(), QStringLiteral("Exported 3 lots to %1.").arg(f.dir.filePath(QStringLiteral("all.csv"))));
}

void TestExportActions::questionsThatDestroyNothingTakeEnter_data()
{
    // The first lot is part 3001 and any later one is 3023, each with quantity 1.
    QTest::addColumn<QList<int>>("colors"); // of the lots exported, one lot each
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<bool>("writes");
    QTest::newRow("other colours") << QList<int>{1103, 0} << "Export with other colors?"
                                   << QStringList{"Cancel", "Export"} << true;
    QTest::newRow("some lots left out") << QList<int>{1006, 0} << "Write without some lots?"
                                        << QStringList{"Cancel", "Write the rest"} << true;
    // With both colours unwritable there is nothing to export: the only button is Close, and
    // Return must not open a save dialog.
    QTest::newRow("no lot left") << QList<int>{1006, 10000} << "No lot can be written" << QStringList{"Close"}
                                 << false;
}

// The questions before an export destroy nothing: Enter takes their filled button, as in the
// import dialog. When no lot could be written there is nothing to take: the question says so and
// only closes.
void TestExportActions::questionsThatDestroyNothingTakeEnter()
{
    QFETCH(QList<int>, colors);
    QFETCH(QString, title);
    QFETCH(QStringList, buttons);
    QFETCH(bool, writes);
    test::ExchangeScreen f;
    QList<archive::LotImportRow> lots;
    for (qsizetype i = 0; i < colors.size(); ++i)
        lots.append({.partNum = i == 0 ? "3001" : "3023", .colorId = colors.at(i), .condition = "N",
                     .locationId = {}, .notes = {}, .quantity = 1});
    test::await(f.repo().importLots(lots));
    QVERIFY(f.show());
    QTRY_COMPARE(f.providers->inventoryRowsProvider().valueOr({}).size(), colors.size());

    exportLots(f.page, *f.providers, std::nullopt);
    QTRY_VERIFY(qobject_cast<ExportFormatDialog *>(f.topDialog()));
    QTest::mouseClick(qobject_cast<ExportFormatDialog *>(f.topDialog())->exportButton(), Qt::LeftButton);
    QTRY_VERIFY(f.topDialog() && !qobject_cast<ExportFormatDialog *>(f.topDialog()));
    auto *question = qobject_cast<AlertDialog *>(f.topDialog());
    QVERIFY(question);
    QCOMPARE(question->titleLabel()->text(), title);
    QStringList labels;
    for (const QPushButton *button : question->buttons())
        labels << button->text();
    QCOMPARE(labels, buttons);

    // Return goes to whichever widget has focus, which must be the question's filled button. When
    // that leads on, the save dialog is cancelled, so in every row the message stays empty.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    if (writes) {
        QTRY_VERIFY(test::saveFileDialog());
        test::cancelFileDialog(test::saveFileDialog());
        QTRY_VERIFY(!test::saveFileDialog());
    } else {
        QTRY_VERIFY(!f.topDialog());
        test::settle(100);
        QVERIFY(!test::saveFileDialog());
    }
    QCOMPARE(f.message(), QString());
}

void TestExportActions::wantedListToClipboardAndFile()
{
    test::ExchangeScreen f;
    // The two 3023 rows in colour 4, with quantities 5 and 1, differ only in condition. The CSV
    // below sums them to 6, while the message still counts three rows.
    test::await(f.repo().addWanted({{.partNum = "3001", .colorId = 0, .condition = "X", .notes = "wall", .quantity = 3},
                                    {.partNum = "3023", .colorId = 4, .condition = "U", .notes = {}, .quantity = 5},
                                    {.partNum = "3023", .colorId = 4, .condition = "N", .notes = {}, .quantity = 1}}));
    QVERIFY(f.show());
    QTRY_COMPARE(f.providers->wantedRowsProvider().valueOr({}).size(), 3);
    const QList<WantedRow> rows = f.providers->wantedRowsProvider().valueOr({});

    // Copy: the BrickLink wanted list, selected at first.
    exportWanted(f.page, *f.providers, std::nullopt);
    QTRY_VERIFY(qobject_cast<WantedExportDialog *>(f.topDialog()));
    auto *dialog = qobject_cast<WantedExportDialog *>(f.topDialog());
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Export 3 rows"));
    QCOMPARE(dialog->choices()->selected(), 0);
    // The copy button must carry an icon.
    QVERIFY(!dialog->copyButton()->icon().isNull());
    QTest::mouseClick(dialog->copyButton(), Qt::LeftButton);
    QTRY_COMPARE(f.message(), QStringLiteral("3 rows copied to the clipboard."));
    // The clipboard must hold exactly writeBrickLinkWantedList's text for the same rows, the first
    // choice, selected by default.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             kelvara::exchange::writeBrickLinkWantedList(exchangeLotsOf(rows)).text);

    // Save: the Rebrickable parts list, rows of one part and colour added up, every row counted.
    exportWanted(f.page, *f.providers, std::nullopt);
    QTRY_VERIFY(qobject_cast<WantedExportDialog *>(f.topDialog()));
    dialog = qobject_cast<WantedExportDialog *>(f.topDialog());
    QTest::mouseClick(dialog->choices()->buttons().at(1), Qt::LeftButton);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(test::saveFileDialog());
    // Choosing the CSV changes the offered name to wanted.csv, and "list" typed becomes list.csv.
    QCOMPARE(test::fileNameField(test::saveFileDialog())->text(), QStringLiteral("wanted.csv"));
    test::typeAndAccept(test::saveFileDialog(), f.dir.path(), QStringLiteral("list"));
    const QString path = f.dir.filePath(QStringLiteral("list.csv"));
    QTRY_COMPARE(f.message(), QStringLiteral("Exported 3 rows to %1.").arg(path));
    // The CSV has a header and CRLF line ends, and lists 3001 colour 0 with 3, then 3023 colour 4
    // with 5 + 1 = 6.
    QCOMPARE(fileContent(path), QByteArray("Part,Color,Quantity\r\n3001,0,3\r\n3023,4,6\r\n"));

    // A row in a colour BrickLink lacks: asked first, then left out of the copy, counted as a row.
    test::await(f.repo().addWanted({{.partNum = "3023", .colorId = 1006, .condition = "X", .notes = {}, .quantity = 2}}));
    QTRY_COMPARE(f.providers->wantedRowsProvider().valueOr({}).size(), 4);
    exportWanted(f.page, *f.providers, std::nullopt);
    QTRY_VERIFY(qobject_cast<WantedExportDialog *>(f.topDialog()));
    QTest::mouseClick(qobject_cast<WantedExportDialog *>(f.topDialog())->copyButton(), Qt::LeftButton);
    QTRY_VERIFY(f.topDialog() && !qobject_cast<WantedExportDialog *>(f.topDialog()));
    auto *asked = qobject_cast<AlertDialog *>(f.topDialog());
    QVERIFY(asked);
    QCOMPARE(asked->titleLabel()->text(), QStringLiteral("Write without some rows?"));
    QCOMPARE(asked->messageLabel()->text(),
             QStringLiteral("1 row (2 pieces) has a color that BrickLink files cannot hold: 3023 #1006"));
    QTest::mouseClick(asked->buttons().constLast(), Qt::LeftButton);
    QTRY_COMPARE(f.message(),
                 QStringLiteral("3 rows copied to the clipboard. 1 row skipped: color without a BrickLink equivalent."));
}

void TestExportActions::screenThatGoesStopsQuietly()
{
    ExportScreen f;
    // A bare widget stands as the screen the export starts from, so it can be deleted without
    // taking the page with it.
    auto *screen = new QWidget;
    f.setContent(screen);
    QVERIFY(f.show());
    QFuture<void> done = exportLots(screen, *f.providers, std::nullopt);
    QTRY_VERIFY(f.dialog<ExportFormatDialog>());

    // The screen goes while its question is open: the answer leads nowhere.
    delete screen;
    // The answer comes after the screen is gone: the future must still finish, with no save dialog
    // and no message.
    QTest::mouseClick(f.dialog<ExportFormatDialog>()->exportButton(), Qt::LeftButton);
    QTRY_VERIFY(done.isFinished());
    test::settle(100);
    QVERIFY(!test::saveFileDialog());
    QCOMPARE(f.message(), QString());
}

QTEST_MAIN(TestExportActions)
#include "tst_export_actions.moc"

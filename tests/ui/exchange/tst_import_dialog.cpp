/*
 * Tests the import dialog from the file chosen to the rows written, each case driving a fresh
 * test::ExchangeScreen. A case builds a file in the screen's folder, often with brickStore(), and
 * starts importChosenFile through openImport(), which waits for the dialog. It then checks what
 * the dialog shows, presses Import, Cancel or Enter, and compares the lot strings f.lots()
 * returns. Data-driven cases pair a _data function that adds rows with a test that reads them
 * through QFETCH.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "data/exchange/exchange_fixtures.h"
#include "exchange_screen.h"
#include "ui/exchange/exchange_actions.h"
#include "ui/exchange/import_dialog.h"
#include "ui/file_dialog_driver.h"
#include "ui/settings/settings_page.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/segmented_switch.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::exchange;
using kelvara::exchange::ExchangeLot;
using kelvara::exchange::ExchangeReadResult;

namespace {

// A BrickStore file of lots, one <Item> each: part, BrickLink colour, quantity, condition
// (empty: none), remarks and comments.
struct FileLot
{
    QString part;
    // Tests expect this default BrickLink colour to come out as colour 0 in the lot strings, as 5
    // comes out as 4.
    int color = 11;
    int qty = 1;
    QString condition{};
    QString remarks{};
    QString comments{};
};

// Builds the whole document in one pass and writes each value as it is, with no escaping. A lot
// with only a part, e.g. {.part = "3001"}, gives an Item with ItemID, type P, ColorID 11 and Qty 1
// and nothing more.
QByteArray brickStore(const QList<FileLot> &lots)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BrickStoreXML>\n <Inventory>\n";
    for (const FileLot &lot : lots) {
        text += "  <Item><ItemID>" + lot.part.toUtf8() + "</ItemID><ItemTypeID>P</ItemTypeID><ColorID>"
            + QByteArray::number(lot.color) + "</ColorID><Qty>" + QByteArray::number(lot.qty) + "</Qty>";
        // Leaving the element out is what makes the dialog offer its condition switch, as in
        // placesFromTheFile and enterPressesImport.
        if (!lot.condition.isEmpty())
            text += "<Condition>" + lot.condition.toUtf8() + "</Condition>";
        if (!lot.remarks.isEmpty())
            text += "<Remarks>" + lot.remarks.toUtf8() + "</Remarks>";
        if (!lot.comments.isEmpty())
            text += "<Comments>" + lot.comments.toUtf8() + "</Comments>";
        text += "</Item>\n";
    }
    // The closing tags are appended after the loop, so an empty list still gives a well-formed
    // inventory with no items.
    return text + " </Inventory>\n</BrickStoreXML>\n";
}

// Clicks the centre of the segment at `index` as a user would, so the switch's own click handling
// picks the value.
void clickSegment(SegmentedSwitch *segments, int index)
{
    // No keyboard modifiers; the position is in the switch's own coordinates.
    QTest::mouseClick(segments, Qt::LeftButton, {}, segments->segmentCenter(index));
}

// Opens the import dialog of `path` from a plain screen; the action's future.
QFuture<void> openImport(test::ExchangeScreen &f, const QString &path, bool toWanted = false)
{
    // The returned future finishes only when the whole action ends: after a write, a Cancel, a
    // failure or the screen going away.
    QFuture<void> done = importChosenFile(f.page, *f.providers, path, {.toWanted = toWanted});
    // Waits up to ten seconds but only warns on a timeout; callers then fail on their own QVERIFY
    // of the dialog, which gives a clearer report.
    if (!QTest::qWaitFor([&f] { return f.importDialog() != nullptr; }, 10000))
        qWarning("the import dialog did not open");
    return done;
}

} // namespace

// The import from the file chosen to the lots or wanted rows written: what the dialog shows, the
// choices it offers, and how a write goes when it is declined, doubled or fails.
class TestImportDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wantedListFromTheSettingsButton();
    // QtTest runs the matching test once per row added here, with each row's columns read back by
    // QFETCH.
    void placesFromTheFile_data();
    void placesFromTheFile();
    void enterPressesImport_data();
    void enterPressesImport();
    void doubleClickImportsOnce();
    void declinedCapacityWritesNothing();
    void deletedPlaceKeepsTheDialog();
    void unreadableFiles_data();
    void unreadableFiles();
    void fileTextsAreShownLiterally();
    void screenThatGoesOpensNothing();
    void whatIsLeftOutByKind_data();
    void whatIsLeftOutByKind();
    void markedPartNumberStaysUnknown_data();
    void markedPartNumberStaysUnknown();
    void pastTheLimitNamesTheLot();
    void longFileNameLosesItsMiddle();
};

// Reaches the import from the settings page rather than through importChosenFile, so the open-file
// dialog and its button text are part of the test.
void TestImportDialog::wantedListFromTheSettingsButton()
{
    test::ExchangeScreen f;
    auto *settings = new SettingsPage(*f.providers);
    f.setContent(settings);
    QVERIFY(f.show());
    const QString path = f.file(QStringLiteral("wanted.xml"), kelvara::exchange::fixtures::fixtureBytes("bricklink_wanted.xml"));

    QTest::mouseClick(settings->importButton(), Qt::LeftButton);
    QTRY_VERIFY(test::openFileDialog());
    // The file dialog's accept button is expected to read Import rather than the default Open.
    QCOMPARE(test::acceptButton(test::openFileDialog())->text(), QStringLiteral("Import"));
    test::typeAndAccept(test::openFileDialog(), path);

    QTRY_VERIFY(f.importDialog());
    ImportDialog *dialog = f.importDialog();
    // A wanted list starts on the wanted list, even from the inventory's button.
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Import wanted.xml"));
    // Segment 1 of the destination switch is the wanted list and segment 0 the inventory lots, as
    // the later click on 0 and the visible place field show.
    QCOMPARE(dialog->destinationSwitch()->selected(), 1);
    QCOMPARE(dialog->summaryLabel()->text(),
             QStringLiteral("3 rows, 126 pieces. Identical rows already in the wanted list are added up."));
    QCOMPARE(dialog->noticeTexts(),
             (QStringList{QStringLiteral("The file is a BrickLink wanted list."),
                          QStringLiteral("1 part number is not in the catalog (4073): imported anyway, without name "
                                         "or image. BrickLink and Rebrickable sometimes number the same part "
                                         "differently.")}));
    // A wanted list has no place, so the place field is hidden until the lots destination is
    // chosen.
    QVERIFY(!dialog->placeField()->isVisible());

    // Switching destinations rewrites the summary from rows to lots and shows the place field and
    // condition switch.
    clickSegment(dialog->destinationSwitch(), 0);
    QCOMPARE(dialog->summaryLabel()->text(),
             QStringLiteral("3 lots, 126 pieces. Identical lots already in the same location are added up."));
    QVERIFY(dialog->placeField()->isVisible());
    QVERIFY(dialog->conditionSwitch()->isVisible());
    QTest::mouseClick(dialog->importButton(), Qt::LeftButton);

    // The MINQTY quantities as lots, new, without a place; the remark that names no place kept
    // as notes.
    QTRY_COMPARE(f.lots(), (QStringList{QStringLiteral("3001/71 N x25 @- [for the castle wall]"),
                                        QStringLiteral("3023/14 N x1 @-"), QStringLiteral("4073/72 N x100 @-")}));
    QTRY_VERIFY(!f.importDialog());
    // An empty message means the import succeeded without any error text.
    QCOMPARE(f.message(), QString());

    // One change: one Ctrl+Z takes all of it back.
    QTest::keyClick(&f.window.window, Qt::Key_Z, Qt::ControlModifier);
    // The three lots are gone after a single undo, so the import was recorded as a single change.
    QTRY_COMPARE(f.lots(), QStringList());
}

// Each row runs the same three-lot file once keeping the places read from the remarks and once
// turning them off.
void TestImportDialog::placesFromTheFile_data()
{
    QTest::addColumn<bool>("useFileLocations");
    QTest::addColumn<QStringList>("lots");

    // Lot 1 keeps its recognized place, Box 3, and lot 2 lands in Shelf 2. Lot 3 names no known
    // place, so it goes to Hall with its remarks after its comment, joined by " · ".
    QTest::newRow("file locations") << true
                                    << QStringList{QStringLiteral("3001/0 N x1 @Hall [x · Shelf 9]"),
                                                   QStringLiteral("3001/0 U x4 @Box 3"),
                                                   QStringLiteral("3023/4 U x2 @Shelf 2")};
    // Everything in the default place, the remarks dropped.
    QTest::newRow("default place") << false
                                   << QStringList{QStringLiteral("3001/0 N x1 @Hall [x]"),
                                                  QStringLiteral("3001/0 U x4 @Hall"),
                                                  QStringLiteral("3023/4 U x2 @Hall")};
}

void TestImportDialog::placesFromTheFile()
{
    QFETCH(bool, useFileLocations);
    QFETCH(QStringList, lots);
    test::ExchangeScreen f;
    // Builds the nesting Hall › Shelf 2 › Box 3: addPlace takes the parent's id as its second
    // argument.
    const QString hall = f.addPlace(QStringLiteral("Hall"));
    const QString shelf = f.addPlace(QStringLiteral("Shelf 2"), hall);
    f.addPlace(QStringLiteral("Box 3"), shelf);
    QVERIFY(f.show());
    // The remarks as this program exports them, typed by hand, and naming no place.
    const QString path = f.file(QStringLiteral("backup.bsx"),
                                brickStore({{.part = "3001", .qty = 4, .condition = "U", .remarks = "Hall › Shelf 2 › Box 3"},
                                            {.part = "3023", .color = 5, .qty = 2, .remarks = "hall/shelf 2"},
                                            {.part = "3001", .qty = 1, .condition = "N", .remarks = "Shelf 9",
                                             .comments = "x"}}));

    openImport(f, path);
    ImportDialog *dialog = f.importDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->destinationSwitch()->selected(), 0);
    QVERIFY(dialog->fileLocationsBox()->isChecked());
    // Two remark texts match a place (one exactly, one typed by hand in lower case with slashes),
    // and "Shelf 9" matches none, hence 2 of 3.
    QCOMPARE(dialog->fileLocationsLine()->text(),
             QStringLiteral("Recognized for 2 of 3 lots. The others go to the location below, with the text in "
                            "their notes."));
    // Clicking the line toggles the check box too, which the next comparison checks.
    if (!useFileLocations)
        QTest::mouseClick(dialog->fileLocationsLine(), Qt::LeftButton);
    QCOMPARE(dialog->fileLocationsBox()->isChecked(), useFileLocations);
    // The default place: the first place of the list, below "No location".
    QComboBox *places = dialog->placeField()->comboBox();
    places->setFocus();
    // One Down from "No location" picks the first place, Hall; value() returns the chosen place's
    // id.
    QTest::keyClick(places, Qt::Key_Down);
    QCOMPARE(dialog->placeField()->value(), std::optional(hall));
    // The lot without a condition takes the chosen one.
    clickSegment(dialog->conditionSwitch(), 1);
    QTest::mouseClick(dialog->importButton(), Qt::LeftButton);

    QTRY_COMPARE(f.lots(), lots);
    QTRY_VERIFY(!f.importDialog());
}

void TestImportDialog::enterPressesImport_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("lots");

    // The single lot without a condition takes N, the switch's default. "Shelf 9" matches no
    // place, so the lot has no place and keeps the text as notes.
    const QStringList imported{QStringLiteral("3001/0 N x2 @- [Shelf 9]")};
    // An empty focus string leaves focus wherever the dialog put it on opening.
    QTest::newRow("as the dialog opens") << "" << imported;
    QTest::newRow("on the check box") << "box" << imported;
    QTest::newRow("on the place list") << "places" << imported;
    QTest::newRow("on the condition") << "condition" << imported;
    // A button with the focus is the one Enter presses.
    QTest::newRow("on Cancel") << "cancel" << QStringList();
}

// Enter presses the Import button from any field in the dialog but Cancel. Either way the dialog
// closes and the action's future finishes.
void TestImportDialog::enterPressesImport()
{
    QFETCH(QString, focus);
    QFETCH(QStringList, lots);
    test::ExchangeScreen f;
    QVERIFY(f.show());
    const QString path = f.file(QStringLiteral("two.bsx"), brickStore({{.part = "3001", .qty = 2, .remarks = "Shelf 9"}}));
    QFuture<void> done = openImport(f, path);
    ImportDialog *dialog = f.importDialog();
    QVERIFY(dialog);
    // Waits until the dialog has taken focus, so the later setFocus calls are not undone by the
    // dialog opening late.
    QTRY_VERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
    if (focus == QLatin1String("box"))
        dialog->fileLocationsBox()->setFocus();
    else if (focus == QLatin1String("places"))
        dialog->placeField()->comboBox()->setFocus();
    else if (focus == QLatin1String("condition"))
        dialog->conditionSwitch()->setFocus();
    else if (focus == QLatin1String("cancel"))
        dialog->buttons().constFirst()->setFocus();
    QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));

    // The key goes to whatever widget holds focus, as a real Enter press would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(done.isFinished());
    QVERIFY(!f.importDialog());
    QTRY_COMPARE(f.lots(), lots);
}

// Runs two clicks and a direct import() call against one pending write and expects the lot written
// once with its 4 pieces, not 8 or 12.
void TestImportDialog::doubleClickImportsOnce()
{
    test::ExchangeScreen f;
    QVERIFY(f.show());
    const QString path = f.file(QStringLiteral("four.bsx"), brickStore({{.part = "3001", .qty = 4, .condition = "N"}}));
    QFuture<void> done = openImport(f, path);
    ImportDialog *dialog = f.importDialog();
    QVERIFY(dialog);
    // Every lot has its condition: no choice to offer.
    QVERIFY(!dialog->conditionSwitch());
    // Neither choice appears when every lot has a condition and no lot has remarks.
    QVERIFY(!dialog->fileLocationsBox());

    // A double click: the second press lands while the capacity check waits for the fill
    // estimate, and so would a second call that got past the button.
    QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
    // The direct call checks that the guard sits inside import() itself, not only in the button's
    // enabled state.
    dialog->import();
    QTRY_VERIFY(done.isFinished());
    QTRY_COMPARE(f.lots(), QStringList{QStringLiteral("3001/0 N x4 @-")});
    // After the first write appears, waits a little longer and checks again so a late second write
    // would still show.
    test::settle(100);
    QCOMPARE(f.lots(), QStringList{QStringLiteral("3001/0 N x4 @-")});
}

// A capacity warning asks before writing; declining leaves the dialog as it was, and a second
// Import asks again.
void TestImportDialog::declinedCapacityWritesNothing()
{
    test::ExchangeScreen f;
    // Room for 600 mm³ of pieces; twenty bricks take 1,280.
    f.addPlace(QStringLiteral("Tiny"), std::nullopt, archive::InnerSize{10, 10, 10});
    QVERIFY(f.show());
    const QString path =
        f.file(QStringLiteral("big.bsx"), brickStore({{.part = "3001", .qty = 20, .condition = "N", .remarks = "Tiny"}}));
    openImport(f, path);
    ImportDialog *dialog = f.importDialog();
    QVERIFY(dialog);

    QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
    // The button turns off as soon as it is pressed, while the capacity check runs.
    QVERIFY(!dialog->importButton()->isEnabled());
    QTRY_VERIFY(qobject_cast<AlertDialog *>(f.topDialog()) && f.topDialog() != dialog);
    auto *question = static_cast<AlertDialog *>(f.topDialog());
    // The question's first button declines the write and its last button, used below, confirms it.
    QTest::mouseClick(question->buttons().constFirst(), Qt::LeftButton);

    // Declined: the dialog as it was, nothing written.
    QTRY_COMPARE(f.topDialog(), dialog);
    // Declining turns the Import button back on, so the user can change the choices and try again.
    QTRY_VERIFY(dialog->importButton()->isEnabled());
    test::settle(100);
    QCOMPARE(f.lots(), QStringList());

    // Asked again and confirmed: written.
    QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
    QTRY_VERIFY(f.topDialog() != dialog);
    question = qobject_cast<AlertDialog *>(f.topDialog());
    QVERIFY(question);
    // Confirming writes the lot in Tiny, overfilled as it is.
    QTest::mouseClick(question->buttons().constLast(), Qt::LeftButton);
    QTRY_COMPARE(f.lots(), QStringList{QStringLiteral("3001/0 N x20 @Tiny")});
}

// The place the remarks matched is deleted while the dialog is open; the write fails with a
// message and the dialog stays for another try.
void TestImportDialog::deletedPlaceKeepsTheDialog()
{
    test::ExchangeScreen f;
    const QString box = f.addPlace(QStringLiteral("Box"));
    QVERIFY(f.show());
    const QString path =
        f.file(QStringLiteral("box.bsx"), brickStore({{.part = "3001", .qty = 2, .condition = "N", .remarks = "Box"}}));
    QFuture<void> done = openImport(f, path);
    ImportDialog *dialog = f.importDialog();
    QVERIFY(dialog);

    // The place the remarks matched goes while the dialog is open.
    test::await(f.repo().deleteLocation(box));
    QTest::mouseClick(dialog->importButton(), Qt::LeftButton);

    QTRY_VERIFY(!f.message().isEmpty());
    QCOMPARE(f.importDialog(), dialog);
    QTRY_VERIFY(dialog->importButton()->isEnabled());
    QCOMPARE(f.lots(), QStringList());
    // The action is still running after the failed write; only Cancel ends it.
    QVERIFY(!done.isFinished());

    // Cancel: nothing written, the action ends.
    QTest::mouseClick(dialog->buttons().constFirst(), Qt::LeftButton);
    QTRY_VERIFY(done.isFinished());
    QTRY_VERIFY(!f.importDialog());
    QCOMPARE(f.lots(), QStringList());
}

// Each row names a file that fails before any dialog opens, and the text shown in the screen's
// message.
void TestImportDialog::unreadableFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    // When the column is set, the warning must appear in the log, because QTest::ignoreMessage
    // fails the test if the message never comes.
    QTest::addColumn<QString>("logged"); // what the debug log says besides; empty: not looked at

    QTest::newRow("unknown extension") << "inventory.txt" << QByteArray("Part,Color,Quantity\n3001,0,1\n")
                                       << "Unknown format: use a .csv, .xml or .bsx file." << "";
    QTest::newRow("bad CSV row") << "parts.csv" << QByteArray("Part,Color,Quantity\n3001,red,2\n")
                                 << "Could not read the file: Invalid row: 3001,red,2" << "";
    // As a spreadsheet in a European language saves it.
    QTest::newRow("CSV with semicolons") << "parts.csv" << QByteArray("Part;Color;Quantity\r\n3001;0;2\r\n")
                                         << "Could not read the file: The file is separated by semicolons "
                                            "(Part;Color;Quantity) and must be separated by commas"
                                         << "";
    // Where the fault is goes to the log only.
    QTest::newRow("not UTF-8") << "latin.bsx" << QByteArray("<BrickStoreXML>\xe9</BrickStoreXML>")
                               << "Could not read the file: The file is not valid UTF-8"
                               << "latin.bsx non riuscito: Il file non è in UTF-8 valido (byte 15)";
    // An empty name makes the test use a path in the folder that was never written.
    QTest::newRow("missing file") << "" << QByteArray() << "Could not read the file: The file no longer exists" << "";
}

void TestImportDialog::unreadableFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(QString, logged);
    test::ExchangeScreen f;
    QVERIFY(f.show());
    // gone.bsx is only a path: the file is never created, so reading it fails.
    const QString path = name.isEmpty() ? f.dir.filePath(QStringLiteral("gone.bsx")) : f.file(name, content);

    if (!logged.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(logged)));
    QFuture<void> done = importChosenFile(f.page, *f.providers, path);
    QVERIFY(test::waitFor(done));
    QCOMPARE(f.message(), message);
    // A file that cannot be read leaves only the message: no import dialog or other dialog is left
    // on top.
    QVERIFY(!f.topDialog());
}

// Texts taken from the file, the file name and a part number written as tags, must show as typed,
// not as rich text.
void TestImportDialog::fileTextsAreShownLiterally()
{
    test::ExchangeScreen f;
    QVERIFY(f.show());
    ExchangeReadResult read;
    // Feeds a read result straight to showImportDialog, skipping the file, so the part number can
    // hold any text.
    read.lots = {kelvara::exchange::fixtures::lot(QStringLiteral("<i>p</i>"), 0, 1)};
    showImportDialog(f.page, *f.providers, QStringLiteral("<b>x</b>.bsx"), read, false);
    QTRY_VERIFY(f.importDialog());
    ImportDialog *dialog = f.importDialog();
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Import <b>x</b>.bsx"));
    QCOMPARE(dialog->titleLabel()->textFormat(), Qt::PlainText);
    // The part number is unknown to the catalogue, so the first notice names it in brackets,
    // unchanged.
    QVERIFY(dialog->noticeTexts().constFirst().contains(QStringLiteral("(<i>p</i>)")));
    // Checks every label of the dialog, not just the title, for one whose text contains '<'.
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        if (label->text().contains(QLatin1Char('<')))
            QCOMPARE(label->textFormat(), Qt::PlainText);
}

// The screen the action was started from is deleted while the file is read; the action must end
// without opening a dialog or showing a message.
void TestImportDialog::screenThatGoesOpensNothing()
{
    test::ExchangeScreen f;
    auto *screen = new QWidget;
    f.setContent(screen);
    QVERIFY(f.show());
    const QString path = f.file(QStringLiteral("four.bsx"), brickStore({{.part = "3001", .qty = 4, .condition = "N"}}));
    QFuture<void> done = importChosenFile(screen, *f.providers, path);
    // Deleted right away, while the read started by importChosenFile is still pending.
    delete screen;
    QTRY_VERIFY(done.isFinished());
    // Waits a little past the end of the action so a dialog opened late would still be seen.
    test::settle(100);
    QVERIFY(!f.topDialog());
    QCOMPARE(f.message(), QString());
}

// Before the import the dialog says what it leaves out, one line per kind, and what it imports
// though the catalogue lacks it; Import then writes only the rest.
void TestImportDialog::whatIsLeftOutByKind_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<QStringList>("lots");

    // Builds one item with condition U and the given type, so the type decides whether it counts
    // as a part.
    const auto item = [](const char *type, const char *part, int color, int qty) {
        return QByteArray("  <Item><ItemID>") + part + "</ItemID><ItemTypeID>" + type + "</ItemTypeID><ColorID>"
            + QByteArray::number(color) + "</ColorID><Qty>" + QByteArray::number(qty)
            + "</Qty><Condition>U</Condition></Item>\n";
    };
    // Of seven items, two are kept: 3001 ×2, and the 3023 with colour 1, which comes out as colour
    // 15. That gives 2 lots and 5 pieces; the other five items fall into the four notices.
    QTest::newRow("BrickStore")
        << "inventory.bsx"
        << QByteArray("<BrickStoreXML>\n <Inventory>\n") + item("P", "3001", 11, 2) + item("S", "6086-1", 11, 1)
               + item("M", "cas001", 0, 1) + item("P", "3023", 11, 0) + item("P", "3023", 30, 4)
               + item("P", "\xEF\xBF\xBE", 11, 5) + item("P", "3023", 1, 3) + " </Inventory>\n</BrickStoreXML>\n"
        << "2 lots, 5 pieces. Identical lots already in the same location are added up."
        << QStringList{"2 items are not parts (sets, minifigures…) and will be skipped.",
                       "1 row has a quantity of 0 or less and will be skipped.",
                       "1 lot has an unknown BrickLink color (#30) and will be skipped.",
                       "1 row has no usable part number and will be skipped."}
        << QStringList{"3001/0 U x2 @-", "3023/15 U x3 @-"};
    // Colours named as the file writes them, each with its lots, in the order of their first lot;
    // the colours the program writes itself read back (Warm Tan, Speckle DBGray-Silver).
    const auto blItem = [](const char *color) {
        // The BrickLink XML form, with upper-case tags and a colour given either as a number or as
        // a name.
        return QByteArray("  <ITEM><ITEMTYPE>P</ITEMTYPE><ITEMID>3001</ITEMID><COLOR>") + color
            + "</COLOR><QTY>2</QTY><CONDITION>N</CONDITION></ITEM>\n";
    };
    // Of seven items, colour 30 three times, Black and 45 are unknown: 5 lots in one notice, kept
    // as 3, 1 and 1 in the order each first appears. 241 and 117 read back, giving 2 lots of 2
    // pieces.
    QTest::newRow("BrickLink XML, several unknown colours")
        << "colours.xml"
        << QByteArray("<INVENTORY>\n") + blItem("30") + blItem("241") + blItem("Black") + blItem("30") + blItem("117")
               + blItem("45") + blItem("30") + "</INVENTORY>\n"
        << "2 lots, 4 pieces. Identical lots already in the same location are added up."
        << QStringList{"5 lots have an unknown BrickLink color (#30: 3 lots, Black: 1 lot, #45: 1 lot) and will be "
                       "skipped."}
        << QStringList{"3001/1089 N x2 @-", "3001/76 N x2 @-"};
    // Quantities 0 and -2 are skipped, and so is the row whose part cell holds only a control
    // byte. The unknown colour 123456 is kept, giving 2 lots: 2 + 1200 = 1,202 pieces.
    QTest::newRow("Rebrickable CSV")
        << "parts.csv" << QByteArray("Part,Color,Quantity\n3001,0,2\n3001,123456,1200\n3023,0,0\n\x01,0,1\n3023,4,-2\n")
        << "2 lots, 1,202 pieces. Identical lots already in the same location are added up."
        << QStringList{"2 rows have a quantity of 0 or less and will be skipped.",
                       "1 row has no usable part number and will be skipped.",
                       "1 lot has a color that is not in the catalog (#123456): imported anyway, shown by its number."}
        << QStringList{"3001/0 N x2 @-", "3001/123456 N x1200 @-"};
    // A byte-order mark in a later line is part of its value: a part number the catalogue lacks,
    // named with the mark shown rather than as the 3001 it has.
    QTest::newRow("Rebrickable CSV, a mark in a later line")
        << "marked.csv" << QByteArray("Part,Color,Quantity\n3001,0,2\n3001\xEF\xBB\xBF,0,1\n")
        << "2 lots, 3 pieces. Identical lots already in the same location are added up."
        << QStringList{"1 part number is not in the catalog (3001<U+FEFF>): imported anyway, without name or image. "
                       "BrickLink and Rebrickable sometimes number the same part differently."}
        << QStringList{"3001/0 N x2 @-", QStringLiteral("3001\uFEFF/0 N x1 @-")};
}

// Opens the file, compares the summary and each notice line, then imports and checks that only the
// rows the notices did not skip were written.
void TestImportDialog::whatIsLeftOutByKind()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, summary);
    QFETCH(QStringList, notices);
    QFETCH(QStringList, lots);
    test::ExchangeScreen f;
    QVERIFY(f.show());
    QFuture<void> done = openImport(f, f.file(name, content));
    ImportDialog *dialog = f.importDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->summaryLabel()->text(), summary);
    QCOMPARE(dialog->noticeTexts(), notices);

    QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
    QTRY_COMPARE(f.lots(), lots);
    QTRY_VERIFY(done.isFinished());
}

void TestImportDialog::markedPartNumberStaysUnknown_data()
{
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("shown");
    // The mark is put before and after the number; the notice shows it as <U+FEFF> where it
    // stands.
    QTest::newRow("mark first") << QStringLiteral("\uFEFF3001") << "<U+FEFF>3001";
    QTest::newRow("mark last") << QStringLiteral("3001\uFEFF") << "3001<U+FEFF>";
}

// A part number with a character that shows nothing is the number the notice says the catalogue
// lacks, everywhere after the import too: its lot shows no name, and the plain part, added or
// imported later, makes a lot of its own rather than joining it.
void TestImportDialog::markedPartNumberStaysUnknown()
{
    QFETCH(QString, marked);
    QFETCH(QString, shown);
    // The same colour for both rows, so only the mark keeps the second row from joining the first
    // lot.
    test::ExchangeScreen f;
    QVERIFY(f.show());
    QFuture<void> done = openImport(
        f, f.file(QStringLiteral("marked.csv"), "Part,Color,Quantity\n3001,4,2\n" + marked.toUtf8() + ",4,1\n"));
    ImportDialog *dialog = f.importDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->noticeTexts(),
             QStringList{"1 part number is not in the catalog (" + shown
                         + "): imported anyway, without name or image. BrickLink and Rebrickable sometimes number "
                           "the same part differently."});
    QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
    QTRY_VERIFY(done.isFinished());
    QTRY_COMPARE(f.lots(), (QStringList{QStringLiteral("3001/4 N x2 @-"), marked + QStringLiteral("/4 N x1 @-")}));

    // The inventory names the plain part only.
    QStringList names;
    QVERIFY(QTest::qWaitFor(
        [&] {
            names.clear();
            // valueOr({}) gives an empty list while the rows are still loading, so the wait keeps
            // polling until both rows are there.
            for (const InventoryRow &row : f.providers->inventoryRowsProvider().valueOr({}))
                names.append(row.lot.partNum + QLatin1Char('=') + row.displayName());
            names.sort();
            return names.size() == 2;
        },
        10000));
    // The unknown number has no catalogue name, so the name shown is the number itself.
    QCOMPARE(names, (QStringList{QStringLiteral("3001=Brick 2 x 4"), marked + QLatin1Char('=') + marked}));

    // Adds 5 and imports 3 of the plain 3001 in colour 4 and condition N, with no place. Both join
    // the existing lot: 2 + 5 + 3 = 10.
    test::await(f.repo().addStock(QStringLiteral("3001"), 4, 5, QStringLiteral("N"), std::nullopt));
    test::await(f.repo().importLots({{QStringLiteral("3001"), 4, QStringLiteral("N"), std::nullopt, QString(), 3}}));
    QTRY_COMPARE(f.lots(), (QStringList{QStringLiteral("3001/4 N x10 @-"), marked + QStringLiteral("/4 N x1 @-")}));
    // The marked number, added again, joins its own lot.
    test::await(f.repo().addStock(marked, 4, 1, QStringLiteral("N"), std::nullopt));
    QTRY_COMPARE(f.lots(), (QStringList{QStringLiteral("3001/4 N x10 @-"), marked + QStringLiteral("/4 N x2 @-")}));
    // Undone, the lot is put back as it was, its number too.
    QTest::keyClick(&f.window.window, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(f.lots(), (QStringList{QStringLiteral("3001/4 N x10 @-"), marked + QStringLiteral("/4 N x1 @-")}));
}

// Lots that would take a lot of the archive past what the editors take are refused, naming that
// lot by its part, colour and place: nothing imported, the dialog kept.
void TestImportDialog::pastTheLimitNamesTheLot()
{
    test::ExchangeScreen f;
    const QString hall = f.addPlace(QStringLiteral("Hall"));
    const QString shelf = f.addPlace(QStringLiteral("Shelf 2"), hall);
    // An existing 3023 lot of 999,990 in colour 4 on Shelf 2. The 20 imported 3023 with file
    // colour 5 (shown as 4) and a place of Hall › Shelf 2 would join it: 999,990 + 20 = 1,000,010.
    test::await(f.repo().addStock(QStringLiteral("3023"), 4, 999990, QStringLiteral("N"), shelf));
    QVERIFY(f.show());
    const QString path = f.file(QStringLiteral("big.bsx"),
                                brickStore({{.part = "3001", .qty = 1, .condition = "N"},
                                            {.part = "3023", .color = 5, .qty = 20, .condition = "N",
                                             .remarks = "Hall › Shelf 2"}}));
    QFuture<void> done = openImport(f, path);
    ImportDialog *dialog = f.importDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->fileLocationsBox()->isChecked());
    // Waits until the stock added before showing is in the list, so the later checks start from a
    // known state.
    QTRY_COMPARE(f.lots(), QStringList{QStringLiteral("3023/4 N x999990 @Shelf 2")});
    // Takes the count of local changes before Import; it must be the same afterwards.
    const int changes = f.services->localChanges().value();
    QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
    // The message names the lot by catalogue name, colour and full place path. The 3001 lot, which
    // would fit, is not imported either.
    QTRY_COMPARE(f.message(), QStringLiteral("Plate 1 x 2 (Color 4), Hall › Shelf 2: the lot would hold 1,000,010 "
                                             "pieces, but at most 999,999 fit in one lot. Nothing was imported."));
    QTRY_VERIFY(dialog->importButton()->isEnabled());
    QCOMPARE(f.importDialog(), dialog);
    QCOMPARE(f.lots(), QStringList{QStringLiteral("3023/4 N x999990 @Shelf 2")});
    // An unchanged change count shows the refusal wrote nothing at all, not just that the list
    // looks the same.
    QCOMPARE(f.services->localChanges().value(), changes);
    // Cancel after the refusal ends the action.
    QTest::mouseClick(dialog->buttons().constFirst(), Qt::LeftButton);
    QTRY_VERIFY(done.isFinished());
}

// A long file name keeps its start and its end in the title, which fits the dialog.
void TestImportDialog::longFileNameLosesItsMiddle()
{
    test::ExchangeScreen f;
    QVERIFY(f.show());
    const QString name = QStringLiteral("mobile_police_station_with_helicopter_and_every_spare_part_60047288.bsx");
    QFuture<void> done = openImport(f, f.file(name, brickStore({{.part = QStringLiteral("3001")}})));
    ImportDialog *dialog = f.importDialog();
    QVERIFY(dialog);
    QLabel *title = dialog->titleLabel();
    // The title's middle is replaced by an ellipsis once the dialog has laid itself out, which may
    // happen after it opens.
    QTRY_VERIFY(title->text().contains(QStringLiteral("…")));
    // Waits a moment more for any later resize before reading the final title.
    test::settle(50);
    const QString text = title->text();
    QVERIFY2(text.startsWith(QStringLiteral("Import mobile_poli")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("7288.bsx")), qPrintable(text));
    // The elided text must fit within the label's contents rectangle as its own font measures it.
    QVERIFY2(title->fontMetrics().horizontalAdvance(text) <= title->contentsRect().width(), qPrintable(text));
    // The long name must not widen the dialog past its content width plus a 200-pixel margin.
    QVERIFY(dialog->width() <= ImportDialog::kContentWidth + 200);

    QTest::mouseClick(dialog->buttons().constFirst(), Qt::LeftButton);
    QTRY_VERIFY(done.isFinished());
}

// Builds the test program's main function and runs every private slot of the class.
QTEST_MAIN(TestImportDialog)
#include "tst_import_dialog.moc"

/*
 * Tests that chooseFileToOpen and chooseFileToSave show Qt's widget file dialog and return a
 * QFuture that gives the path the user typed and accepted. The future holds nullopt when the user
 * cancels, and it is cancelled when the widget that asked goes away. Each test shows a
 * test::TestWindow and starts a dialog, which appears after the call returns. It polls with
 * QTRY_VERIFY until the driver helpers find the dialog, types or clicks through them, then waits
 * on the future. Files the dialogs must see are created in a QTemporaryDir that is removed when
 * the test ends.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "file_dialog_driver.h"
#include "support/test_support.h"
#include "ui/shared/file_dialogs.h"
#include "view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui;

namespace {

// The dialog's name filter is this label followed by each suffix as a glob in parentheses, as
// checked below: "Rebrickable, BrickLink, BrickStore (*.csv *.xml *.bsx)".
const FileTypes exchangeTypes{QStringLiteral("Rebrickable, BrickLink, BrickStore"),
                              {QStringLiteral("csv"), QStringLiteral("xml"), QStringLiteral("bsx")}};
// The label already contains "(.bsx)", yet the filter still gets its own "(*.bsx)" appended, so
// labels are used as given and never parsed for suffixes.
const FileTypes brickStoreTypes{QStringLiteral("BrickStore (.bsx)"), {QStringLiteral("bsx")}};

// Writes a single byte so that the path exists as a real file that the dialogs can find.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

// Qt's own file dialogs, driven by typing and clicking: what they offer and what they answer.
class TestFileDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test::applyTheme(); }
    void openDialogOffersTheTypesAndAnswersTheChosenFile();
    void saveDialogAnswers_data();
    void saveDialogAnswers();
    void replacingAnExistingFileIsAskedFirst();
    void callerThatGoesClosesTheDialog();
};

void TestFileDialogs::openDialogOffersTheTypesAndAnswersTheChosenFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("inventory.bsx"));
    touch(path);
    test::TestWindow screen;
    QVERIFY(screen.show());

    // The call returns at once with an unfinished future, and the dialog shows up later, which is
    // why the next line polls for it.
    QFuture<std::optional<QString>> chosen =
        chooseFileToOpen(&screen.window, {.types = exchangeTypes, .acceptLabel = QStringLiteral("Import")});
    QTRY_VERIFY(test::openFileDialog());
    QFileDialog *dialog = test::openFileDialog();
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Rebrickable, BrickLink, BrickStore (*.csv *.xml *.bsx)")});
    QCOMPARE(test::acceptButton(dialog)->text(), QStringLiteral("Import"));
    // A non-native dialog is a QFileDialog widget, which the driver helpers can find and type
    // into; it is modal only to the window it belongs to.
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);

    test::typeAndAccept(dialog, path);
    QVERIFY(test::waitFor(chosen));
    QCOMPARE(chosen.result(), std::optional(path));
    // The first dialog must be gone before the next call, or test::openFileDialog() could find the
    // old one.
    QTRY_VERIFY(!test::openFileDialog());

    // Cancelled: none.
    chosen = chooseFileToOpen(&screen.window, {.types = exchangeTypes});
    QTRY_VERIFY(test::openFileDialog());
    test::cancelFileDialog(test::openFileDialog());
    QVERIFY(test::waitFor(chosen));
    QCOMPARE(chosen.result(), std::nullopt);
}

// Each row is a name typed into the save dialog and the path expected back, both relative to a
// temporary directory.
void TestFileDialogs::saveDialogAnswers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer");

    // The suffix is added only to a name that has none.
    QTest::newRow("bare name") << "inv" << "inv.bsx";
    // The suffix check ignores case, so "INV.BSX" is not turned into "INV.BSX.bsx".
    QTest::newRow("own suffix in capitals") << "INV.BSX" << "INV.BSX";
    QTest::newRow("other suffix") << "inv.txt" << "inv.txt";
}

void TestFileDialogs::saveDialogAnswers()
{
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QTemporaryDir dir;
    test::TestWindow screen;
    QVERIFY(screen.show());

    QFuture<std::optional<QString>> chosen =
        chooseFileToSave(&screen.window, {.suggestedName = QStringLiteral("kelvara.bsx"),
                                          .types = brickStoreTypes,
                                          .acceptLabel = QStringLiteral("Export"),
                                          .defaultSuffix = QStringLiteral("bsx")});
    QTRY_VERIFY(test::saveFileDialog());
    QFileDialog *dialog = test::saveFileDialog();
    // suggestedName fills the name field before the user types anything.
    QCOMPARE(test::fileNameField(dialog)->text(), QStringLiteral("kelvara.bsx"));
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("BrickStore (.bsx) (*.bsx)")});
    QCOMPARE(test::acceptButton(dialog)->text(), QStringLiteral("Export"));

    // A full path is typed, so the folder the dialog opened in makes no difference.
    test::typeAndAccept(dialog, dir.filePath(typed));
    QVERIFY(test::waitFor(chosen));
    QCOMPARE(chosen.result(), std::optional(dir.filePath(answer)));
}

void TestFileDialogs::replacingAnExistingFileIsAskedFirst()
{
    QTemporaryDir dir;
    // The bare name the user types becomes inv.bsx, which exists: the question names that file.
    touch(dir.filePath(QStringLiteral("inv.bsx")));
    test::TestWindow screen;
    QVERIFY(screen.show());
    QFuture<std::optional<QString>> chosen = chooseFileToSave(
        &screen.window, {.types = brickStoreTypes, .defaultSuffix = QStringLiteral("bsx")});
    QTRY_VERIFY(test::saveFileDialog());

    // No: the dialog stays open and has not answered.
    test::answerNextMessageBox(QMessageBox::No);
    test::typeAndAccept(test::saveFileDialog(), dir.filePath(QStringLiteral("inv")));
    // Runs pending events so that a future which wrongly finished after the "No" would be seen as
    // finished here.
    test::settle();
    QVERIFY(!chosen.isFinished());
    QVERIFY(test::saveFileDialog());

    // Yes: the file that will be replaced is the answer.
    test::answerNextMessageBox(QMessageBox::Yes);
    // The same bare name is typed again; after "Yes" the answer is the completed name inv.bsx, not
    // the typed "inv".
    test::typeAndAccept(test::saveFileDialog(), dir.filePath(QStringLiteral("inv")));
    QVERIFY(test::waitFor(chosen));
    QCOMPARE(chosen.result(), std::optional(dir.filePath(QStringLiteral("inv.bsx"))));
}

void TestFileDialogs::callerThatGoesClosesTheDialog()
{
    test::TestWindow screen;
    QVERIFY(screen.show());
    // The dialog's owner is a child page, not the window, so deleting only the page must be enough
    // to close it.
    auto *page = new QWidget(&screen.window);
    QFuture<std::optional<QString>> chosen = chooseFileToOpen(page, {.types = exchangeTypes});
    QTRY_VERIFY(test::openFileDialog());

    delete page;
    QTRY_VERIFY(!test::openFileDialog());
    QVERIFY(test::waitFor(chosen));
    // Cancelled, not finished with nullopt: a caller that went away is told apart from a user who
    // pressed Cancel.
    QVERIFY(chosen.isCanceled());
}

QTEST_MAIN(TestFileDialogs)
#include "tst_file_dialogs.moc"

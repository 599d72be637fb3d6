#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include "ui/lots/lots_fixture.h"
#include "ui/quantity_steps.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/quantity_field.h"
#include "ui/shared/segmented_switch.h"
#include "ui/shared/selection_bar.h"
#include "ui/shared/top_bar.h"
#include "ui/wanted/wanted_dialogs.h"
#include "ui/wanted/wanted_list_view.h"
#include "ui/wanted/wanted_page.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::wanted;

namespace {

// The wanted list page over a real archive (no catalogue: parts show their numbers, colours
// "#" and their id), with helpers that act as the user does.
class Page
{
public:
    explicit Page(test::LotsFixture &f)
        : f(f)
    {
    }

    void open()
    {
        page = new WantedPage(*f.providers);
        f.show(page);
        QVERIFY(caughtUp());
    }

    // A wanted row; its id.
    QString want(const QString &part, int color, qint64 quantity, const QString &condition = QStringLiteral("N"),
                 const QString &notes = QString())
    {
        const qsizetype before = items().size();
        test::await(f.repo().addWanted({{part, color, condition, notes, quantity}}));
        const QList<archive::WantedItem> all = items();
        if (all.size() == before)
            qFatal("no new wanted row");
        return all.first().id; // most recently changed first
    }

    QList<archive::WantedItem> items() const
    {
        return test::await(f.repo().database()->run([](db::Connection &c) {
            return archive::selectRows<archive::WantedItem>(c, QStringLiteral("ORDER BY updated_at DESC, rowid DESC"));
        }));
    }
    // Every wanted row as "part color condition xN [notes]", sorted.
    QStringList wanted() const
    {
        QStringList texts;
        for (const archive::WantedItem &item : items()) {
            QString text = QStringLiteral("%1 %2 %3 x%4").arg(item.partNum).arg(item.colorId).arg(item.condition).arg(item.quantity);
            if (!item.notes.isEmpty())
                text += QStringLiteral(" [") + item.notes + u']';
            texts << text;
        }
        texts.sort();
        return texts;
    }

    // The page shows what the archive holds now.
    bool caughtUp()
    {
        const qsizetype count = items().size();
        return QTest::qWaitFor(
            [&] {
                const QList<WantedRow> *rows = f.providers->wantedRowsProvider().value();
                return f.providers->wantedRowsProvider().isReady() && rows && rows->size() == count
                    && page->currentBody() == (count == 0 ? static_cast<QWidget *>(page->emptyState()) : page->listBlock());
            },
            10000);
    }

    WantedListView *view() const { return page->listView(); }
    SelectionBar *bar() const { return page->selectionBar(); }
    QString header() const { return page->selection() ? bar()->countLabel()->text() : page->summaryLabel()->text(); }
    QStringList shownIds() const { return view()->wantedModel()->shownIds(); }

    void search(const QString &text)
    {
        page->searchField()->clear();
        QTest::keyClicks(page->searchField(), text);
    }
    QPoint centreOf(const QString &id) const { return view()->rowRect(id).center(); }
    void tap(const QString &id) { QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, centreOf(id)); }
    void longPress(const QString &id)
    {
        const Selection before = page->selection();
        QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, centreOf(id));
        QVERIFY(QTest::qWaitFor([&] { return page->selection() != before; }, 5000));
        QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, centreOf(id));
    }

    template<class D>
    D *waitForDialog() const
    {
        D *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = qobject_cast<D *>(f.dialog())) != nullptr; }, 10000))
            return nullptr;
        return dialog;
    }

    // Opens the receive dialog for the selection.
    ReceiveDialog *openReceive()
    {
        QTest::mouseClick(bar()->actionButton(), Qt::LeftButton);
        return waitForDialog<ReceiveDialog>();
    }

    static void choosePlace(ReceiveDialog *dialog, const QString &place)
    {
        QComboBox *combo = dialog->locationField()->comboBox();
        combo->setCurrentIndex(combo->findText(place));
        Q_EMIT combo->activated(combo->currentIndex());
    }

    test::LotsFixture &f;
    WantedPage *page = nullptr;
};

} // namespace

// The wanted list page, its editor and receiving, over a real archive with real input events.
class TestWantedPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::English); }
    void emptyListAndMenu();
    void searchSummaryAndTiles();
    void selectionUnderSearch();
    void selectionCountsRowsInTheirWords_data();
    void selectionCountsRowsInTheirWords();
    void deleteAsksAndCancelKeeps();
    void vanishedRowsLeaveTheSelection();
    void selectingKeepsTheScroll();
    void editorMergesTrimsAndRefuses();
    void editorKeepsChangesMadeMeanwhile_data();
    void editorKeepsChangesMadeMeanwhile();
    void editorOfARowPastTheLargestTypedQuantity();
    void editorSteppersAroundTheTop_data();
    void editorSteppersAroundTheTop();
    void editorDeleteIsUndone();
    void editorSaveKeptOutSaysWhatWasNotDone_data();
    void editorSaveKeptOutSaysWhatWasNotDone();
    void receiveBooksTheRows();
    void receiveTitlesAndCondition_data();
    void receiveTitlesAndCondition();
    void receiveRefusedOrFailedKeepsTheDialog();
    void receivePastTheLimitIsRefused();
    void receivePlaceListLinesUpWithTheField();
    void readKeptOutReadsAgain_data();
    void readKeptOutReadsAgain();
};

void TestWantedPage::emptyListAndMenu()
{
    test::LotsFixture f;
    Page p(f);
    p.open();
    QCOMPARE(p.page->topBar()->title(), QStringLiteral("Wanted list"));
    QCOMPARE(p.page->currentBody(), p.page->emptyState());
    QCOMPARE(p.page->emptyState()->titleLabel()->text(), QStringLiteral("Nothing to buy"));
    QVERIFY(p.page->importAction()->isEnabled());
    QVERIFY(!p.page->exportAction()->isEnabled());

    p.want("3001", 4, 2);
    QVERIFY(p.caughtUp());
    QVERIFY(p.page->exportAction()->isEnabled());
    QCOMPARE(p.page->importAction()->text(), QStringLiteral("Import file…"));
    // The menu's entries: the import always, the export with rows.
    QTest::mouseClick(p.page->menuButton(), Qt::LeftButton);
    QTRY_VERIFY(p.page->menu()->isVisible());
    p.page->menu()->close();
}

void TestWantedPage::searchSummaryAndTiles()
{
    test::LotsFixture f;
    Page p(f);
    const QString five = p.want("3001", 4, 5);
    const QString seven = p.want("3003", 1050, 7, "U", "<b>for the hall</b>");
    const QString one = p.want("3020", 4, 1);
    f.stock("3003", 1050, 12, std::nullopt);
    p.open();
    QTRY_COMPARE(p.header(), QStringLiteral("3 rows, 13 pieces to buy"));

    p.search(QStringLiteral("  3001 "));
    QCOMPARE(p.shownIds(), QStringList{five});
    QCOMPARE(p.header(), QStringLiteral("1 row, 5 pieces to buy"));
    p.search(QStringLiteral("HALL #1050"));
    QCOMPARE(p.shownIds(), QStringList{seven});
    p.search(QStringLiteral("3020"));
    QCOMPARE(p.shownIds(), QStringList{one});
    QCOMPARE(p.header(), QStringLiteral("1 row, 1 piece to buy"));
    p.search(QStringLiteral("nothing"));
    QCOMPARE(p.header(), QStringLiteral("0 rows, 0 pieces to buy"));
    QVERIFY(p.page->noResultsState()->isVisible());
    QCOMPARE(p.page->noResultsState()->titleLabel()->text(), QStringLiteral("No results"));
    p.search(QStringLiteral("   "));
    QCOMPARE(p.shownIds().size(), 3);

    // A tile with pieces held or notes is three lines high, else two.
    QTRY_COMPARE(p.view()->rowRect(seven).height(), int(WantedDelegate::tallTileHeight));
    QCOMPARE(p.view()->rowRect(five).height(), int(WantedDelegate::shortTileHeight));
}

void TestWantedPage::selectionUnderSearch()
{
    test::LotsFixture f;
    Page p(f);
    const QString a = p.want("3001", 4, 5);
    const QString b = p.want("3001", 1, 2);
    const QString c = p.want("3003", 4, 7);
    const QString d = p.want("3004", 4, 1);
    p.open();

    // A long press starts the mode; "Select all" under a search takes only the rows shown.
    p.longPress(d);
    p.search(QStringLiteral("3001"));
    QTest::mouseClick(p.bar()->selectAllButton(), Qt::LeftButton);
    QCOMPARE(p.page->selection(), Selection(QSet<QString>{a, b, d}));
    QCOMPARE(p.header(), QStringLiteral("3 selected"));
    p.search(QString());
    QCOMPARE(p.shownIds().size(), 4);
    QVERIFY(!p.page->selection()->contains(c));

    // In the mode a tap toggles; the last untick ends it.
    p.tap(c);
    p.tap(c);
    p.tap(a);
    p.tap(b);
    QCOMPARE(p.page->selection(), Selection(QSet<QString>{d}));
    p.tap(d);
    QCOMPARE(p.page->selection(), Selection());
    QVERIFY(p.page->summaryLabel()->isVisible());

    // Rows selected, then hidden by a search, are received too; the mode then ends.
    p.longPress(a);
    p.tap(c);
    p.search(QStringLiteral("3004"));
    ReceiveDialog *dialog = p.openReceive();
    QVERIFY(dialog);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Pieces received: 2 rows"));
    Page::choosePlace(dialog, QStringLiteral("No location"));
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    QTRY_COMPARE(f.dialogCount(), 0);
    QTRY_COMPARE(p.page->selection(), Selection());
    QCOMPARE(p.wanted(), (QStringList{"3001 1 N x2", "3004 4 N x1"}));
    QCOMPARE(f.lots(), (QStringList{"3001 4 N @- x5", "3003 4 N @- x7"}));
    QCOMPARE(f.message(), QString());
}

void TestWantedPage::selectionCountsRowsInTheirWords_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("one");
    QTest::addColumn<QString>("two");
    QTest::newRow("en") << "en" << "1 selected" << "2 selected";
    QTest::newRow("es") << "es" << "1 seleccionada" << "2 seleccionadas";
    QTest::newRow("fr") << "fr" << "1 sélectionnée" << "2 sélectionnées";
    QTest::newRow("it") << "it" << "1 selezionata" << "2 selezionate";
    QTest::newRow("pt") << "pt" << "1 selecionada" << "2 selecionadas";
}

// The selection bar counts rows of the wanted list ("fila", "ligne", "riga", "linha": feminine),
// not lots.
void TestWantedPage::selectionCountsRowsInTheirWords()
{
    QFETCH(QString, language);
    QFETCH(QString, one);
    QFETCH(QString, two);
    test::LotsFixture f;
    f.window.scope.setPreferredLanguage(language);
    Page p(f);
    const QString a = p.want("3001", 4, 5);
    const QString b = p.want("3003", 4, 2);
    p.open();
    p.longPress(a);
    QCOMPARE(p.header(), one);
    p.tap(b);
    QCOMPARE(p.header(), two);
}

void TestWantedPage::deleteAsksAndCancelKeeps()
{
    test::LotsFixture f;
    Page p(f);
    const QString a = p.want("3001", 4, 5);
    const QString b = p.want("3003", 4, 7);
    const QString c = p.want("3004", 4, 1);
    const QString kept = p.want("3005", 4, 1);
    p.open();
    p.longPress(a);
    p.tap(b);
    p.tap(c);
    p.search(QStringLiteral("3005"));

    QTest::mouseClick(p.bar()->deleteButton(), Qt::LeftButton);
    QTRY_VERIFY(f.dialog() && f.dialog()->titleLabel()->text() == QStringLiteral("Delete 3 rows?"));
    QTest::mouseClick(f.dialogButton(QStringLiteral("Cancel")), Qt::LeftButton);
    QTRY_COMPARE(f.dialogCount(), 0);
    QCOMPARE(p.page->selection()->size(), 3);
    QCOMPARE(p.items().size(), 4);

    // A delete the database refuses: a message in the user's words; the rows and the selection stay.
    f.failWrites("wanted_items", "DELETE", "the archive is read-only");
    QTest::mouseClick(p.bar()->deleteButton(), Qt::LeftButton);
    QTRY_VERIFY(f.dialogButton(QStringLiteral("Delete")));
    QTest::mouseClick(f.dialogButton(QStringLiteral("Delete")), Qt::LeftButton);
    QTRY_COMPARE(f.message(), QStringLiteral("The data could not be read or saved."));
    QTRY_VERIFY(!p.page->isActing());
    QCOMPARE(p.page->selection()->size(), 3);
    QCOMPARE(p.items().size(), 4);
    f.dropFailures("wanted_items", "DELETE");

    // Confirmed, the hidden selected rows go in one change and the mode ends.
    const int before = f.changes();
    QTest::mouseClick(p.bar()->deleteButton(), Qt::LeftButton);
    QTRY_VERIFY(f.dialogButton(QStringLiteral("Delete")));
    QTest::mouseClick(f.dialogButton(QStringLiteral("Delete")), Qt::LeftButton);
    QTRY_COMPARE(p.page->selection(), Selection());
    QCOMPARE(p.wanted(), QStringList{"3005 4 N x1"});
    QCOMPARE(f.changes(), before + 1);

    // One row: the singular question.
    p.search(QString());
    QTRY_VERIFY(p.caughtUp());
    p.longPress(kept);
    QTest::mouseClick(p.bar()->deleteButton(), Qt::LeftButton);
    QTRY_VERIFY(f.dialog() && f.dialog()->titleLabel()->text() == QStringLiteral("Delete the row?"));
    QTest::keyClick(f.dialog(), Qt::Key_Escape);
    QTRY_COMPARE(f.dialogCount(), 0);
    QCOMPARE(p.page->selection(), Selection(QSet<QString>{kept}));
}

void TestWantedPage::vanishedRowsLeaveTheSelection()
{
    test::LotsFixture f;
    Page p(f);
    const QString a = p.want("3001", 4, 5);
    const QString b = p.want("3003", 4, 7);
    p.open();
    p.longPress(a);
    p.tap(b);

    // Gone elsewhere (another window, a sync): the count and the actions follow at once.
    test::await(f.repo().deleteWanted({a}));
    QTRY_COMPARE(p.page->selection(), Selection(QSet<QString>{b}));
    QCOMPARE(p.header(), QStringLiteral("1 selected"));
    test::await(f.repo().deleteWanted({b}));
    QTRY_COMPARE(p.page->selection(), Selection());
    QTRY_COMPARE(p.page->currentBody(), p.page->emptyState());
}

// Scrolled to the end, into the room below the last row: the selection bar taking the summary's
// place must not throw the rows the user holds a finger on up or down.
void TestWantedPage::selectingKeepsTheScroll()
{
    test::LotsFixture f({900, 600});
    Page p(f);
    QList<archive::WantedImportRow> many;
    for (int color = 1; color <= 12; ++color)
        many.append({QStringLiteral("3001"), color, QStringLiteral("N"), QString(), 1});
    test::await(f.repo().addWanted(many));
    p.open();
    QScrollBar *bar = p.view()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    const QString bottom = p.shownIds().constLast();
    p.longPress(bottom);
    QCOMPARE(p.header(), QStringLiteral("1 selected"));
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), scrolled);
    p.tap(bottom);
    QTRY_COMPARE(p.page->selection(), Selection());
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), scrolled);
}

void TestWantedPage::editorMergesTrimsAndRefuses()
{
    test::LotsFixture f;
    Page p(f);
    const QString used = p.want("3001", 4, 3, "U", "b");
    const QString fresh = p.want("3001", 4, 2, "N", "a");
    p.open();

    p.tap(fresh);
    auto *editor = p.waitForDialog<WantedEditorDialog>();
    QVERIFY(editor);
    QCOMPARE(editor->titleLabel()->text(), QStringLiteral("Wanted list row"));
    QLineEdit *quantity = editor->quantityField()->lineEdit();
    QCOMPARE(quantity->text(), QStringLiteral("2"));
    // Save follows the typed quantity: nothing, 0 and more than 999,999 are refused alike.
    for (const QString &text : {QString(), QStringLiteral("0"), QStringLiteral("1000000")}) {
        quantity->selectAll();
        QTest::keyClicks(quantity, text.isEmpty() ? QStringLiteral("\b") : text);
        if (text.isEmpty())
            quantity->clear();
        QVERIFY2(!editor->saveButton()->isEnabled(), qPrintable(text));
    }
    // Enter in the field saves nothing.
    quantity->selectAll();
    QTest::keyClicks(quantity, QStringLiteral("2"));
    QVERIFY(editor->saveButton()->isEnabled());
    QTest::keyClick(quantity, Qt::Key_Return);
    QTest::qWait(50);
    QCOMPARE(f.dialogCount(), 1);

    // Turned Used beside a Used row: one row of 5, the notes joined once.
    QTest::mouseClick(editor->conditionSwitch(), Qt::LeftButton, {}, editor->conditionSwitch()->segmentCenter(1));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(f.dialogCount(), 0);
    QCOMPARE(p.wanted(), QStringList{"3001 4 U x5 [b · a]"});

    // Notes saved trimmed.
    QVERIFY(p.caughtUp());
    p.tap(used);
    editor = p.waitForDialog<WantedEditorDialog>();
    QVERIFY(editor);
    editor->notesEdit()->clear();
    QTest::keyClicks(editor->notesEdit(), QStringLiteral("  x  "));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(f.dialogCount(), 0);
    QCOMPARE(p.wanted(), QStringList{"3001 4 U x5 [x]"});
}

void TestWantedPage::editorKeepsChangesMadeMeanwhile_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("saved");

    // Meanwhile (a sync from the other computer) the row became 7 pieces noted "sync".
    QTest::newRow("nothing touched") << QString() << QString() << "3001 4 N x7 [sync]";
    QTest::newRow("notes typed") << QString() << "mine" << "3001 4 N x7 [mine]";
    QTest::newRow("quantity typed") << "4" << QString() << "3001 4 N x4 [sync]";
    QTest::newRow("quantity typed back to what it was") << "2" << QString() << "3001 4 N x7 [sync]";
}

void TestWantedPage::editorKeepsChangesMadeMeanwhile()
{
    QFETCH(QString, quantity);
    QFETCH(QString, notes);
    QFETCH(QString, saved);

    test::LotsFixture f;
    Page p(f);
    const QString row = p.want("3001", 4, 2, "N", "a");
    p.open();
    p.tap(row);
    auto *editor = p.waitForDialog<WantedEditorDialog>();
    QVERIFY(editor);
    test::await(f.repo().updateWanted(row, 7, QStringLiteral("N"), QStringLiteral("sync")));
    if (!quantity.isEmpty()) {
        editor->quantityField()->lineEdit()->selectAll();
        QTest::keyClicks(editor->quantityField()->lineEdit(), quantity);
    }
    if (!notes.isEmpty()) {
        editor->notesEdit()->selectAll();
        QTest::keyClicks(editor->notesEdit(), notes);
    }
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(f.dialogCount(), 0);
    QCOMPARE(p.wanted(), QStringList{saved});
}

void TestWantedPage::editorOfARowPastTheLargestTypedQuantity()
{
    test::LotsFixture f;
    Page p(f);
    // Merging 999,999 and 5 pieces (a row edited to the other's condition) goes past what a
    // quantity field takes.
    const QString row = p.want("3001", 4, 999999, "N");
    test::await(f.repo().updateWanted(p.want("3001", 4, 5, "X"), 5, "N", QString()));
    p.open();
    p.tap(row);
    auto *editor = p.waitForDialog<WantedEditorDialog>();
    QVERIFY(editor);
    QuantityField *field = editor->quantityField();
    QCOMPARE(field->lineEdit()->text(), QStringLiteral("1000004"));
    // Untouched, the quantity is not refused.
    QVERIFY(!field->hasError());
    QVERIFY(editor->saveButton()->isEnabled());

    // Typed, it is, and the field says why.
    field->lineEdit()->selectAll();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("1000005"));
    QVERIFY(field->hasError());
    QVERIFY(!editor->saveButton()->isEnabled());
    QCOMPARE(field->helperText(), QStringLiteral("A whole number from 1 to 999,999"));
    field->lineEdit()->selectAll();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("1000004"));
    QVERIFY(!field->hasError());
    QVERIFY(field->helperText().isEmpty());

    // A notes-only save.
    QTest::keyClicks(editor->notesEdit(), QStringLiteral("two orders"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(f.dialogCount(), 0);
    QCOMPARE(p.wanted(), QStringList{"3001 4 N x1000004 [two orders]"});
}

// A row merged past the largest quantity that can be typed: the steppers never lower it, a
// refused quantity turns Save off and says why with the limit in full, also in a narrow window.
void TestWantedPage::editorSteppersAroundTheTop_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("shown");
    // What the field says; empty: it takes the quantity.
    QTest::addColumn<QString>("hint");
    // The row after Save; empty: Save is off.
    QTest::addColumn<QString>("saved");
    const QString hint = QStringLiteral("A whole number from 1 to 999,999");
    QTest::newRow("merged, plus") << qint64(1000004) << QString() << "+" << 900 << "1000004" << QString()
                                  << "3001 4 N x1000004";
    QTest::newRow("merged, plus twice, narrow") << qint64(1000004) << QString() << "++" << 400 << "1000004"
                                                << QString() << "3001 4 N x1000004";
    QTest::newRow("merged, minus") << qint64(1000004) << QString() << "-" << 900 << "1000003" << hint << QString();
    QTest::newRow("merged, minus, narrow") << qint64(1000004) << QString() << "-" << 400 << "1000003" << hint
                                           << QString();
    QTest::newRow("merged, minus then plus") << qint64(1000004) << QString() << "-+" << 900 << "1000003" << hint
                                             << QString();
    QTest::newRow("merged, emptied, narrow") << qint64(1000004) << QString() << "c" << 400 << "" << hint << QString();
    QTest::newRow("merged, the top typed, plus") << qint64(1000004) << "999999" << "+" << 900 << "999999"
                                                 << QString() << "3001 4 N x999999";
    QTest::newRow("merged, typed back") << qint64(1000004) << "1000004" << "" << 900 << "1000004" << QString()
                                        << "3001 4 N x1000004";
    QTest::newRow("top, plus") << qint64(999999) << QString() << "+" << 900 << "999999" << QString()
                               << "3001 4 N x999999";
    QTest::newRow("top, minus") << qint64(999999) << QString() << "-" << 900 << "999998" << QString()
                                << "3001 4 N x999998";
    QTest::newRow("one, minus") << qint64(1) << QString() << "-" << 400 << "0" << hint << QString();
}

void TestWantedPage::editorSteppersAroundTheTop()
{
    QFETCH(qint64, stored);
    QFETCH(QString, typed);
    QFETCH(QString, steps);
    QFETCH(int, width);
    QFETCH(QString, shown);
    QFETCH(QString, hint);
    QFETCH(QString, saved);

    test::LotsFixture f({width, 800});
    Page p(f);
    const qint64 first = qMin<qint64>(stored, 999999);
    const QString row = p.want("3001", 4, first, "N");
    if (stored > first) // a row edited to the same condition merges (an addition would be refused)
        test::await(f.repo().updateWanted(p.want("3001", 4, stored - first, "X"), stored - first, "N", QString()));
    const QStringList before{QStringLiteral("3001 4 N x%1").arg(stored)};
    QCOMPARE(p.wanted(), before);
    p.open();
    p.tap(row);
    auto *editor = p.waitForDialog<WantedEditorDialog>();
    QVERIFY(editor);
    QuantityField *field = editor->quantityField();
    QCOMPARE(field->lineEdit()->text(), QString::number(stored));
    const int plain = field->height();

    if (!typed.isEmpty())
        test::typeQuantity(field, typed);
    test::stepQuantity(field, steps);
    QCOMPARE(field->lineEdit()->text(), shown);
    QCOMPARE(field->hasError(), !hint.isEmpty());
    QCOMPARE(field->helperText(), hint);
    QCOMPARE(editor->saveButton()->isEnabled(), !saved.isEmpty());

    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    if (!saved.isEmpty()) {
        QTRY_COMPARE(f.dialogCount(), 0);
        QCOMPARE(p.wanted(), QStringList{saved});
        return;
    }
    // The limit in full, also in a narrow window.
    QTRY_VERIFY(test::showsWholeHelper(field));
    QVERIFY(test::helperLines(field, plain) >= 2);
    test::settle(100);
    QCOMPARE(f.dialogCount(), 1);
    QCOMPARE(p.wanted(), before);
}

void TestWantedPage::editorDeleteIsUndone()
{
    test::LotsFixture f;
    Page p(f);
    const QString row = p.want("3001", 4, 2, "X", "keep");
    p.open();
    p.tap(row);
    auto *editor = p.waitForDialog<WantedEditorDialog>();
    QVERIFY(editor);
    // A write the database refuses: a message in the user's words, and the editor stays to try again.
    f.failWrites("wanted_items", "DELETE", "the archive is read-only");
    QTest::mouseClick(editor->deleteButton(), Qt::LeftButton);
    QTRY_COMPARE(f.message(), QStringLiteral("The data could not be read or saved."));
    QTRY_VERIFY(editor->deleteButton()->isEnabled());
    QCOMPARE(f.dialog(), static_cast<AlertDialog *>(editor));
    f.dropFailures("wanted_items", "DELETE");
    // At once, without a question.
    QTest::mouseClick(editor->deleteButton(), Qt::LeftButton);
    QTRY_COMPARE(f.dialogCount(), 0);
    QCOMPARE(p.items().size(), 0);
    QTRY_COMPARE(p.page->currentBody(), p.page->emptyState());
    f.undoByKey();
    QTRY_COMPARE(p.wanted(), QStringList{"3001 4 X x2 [keep]"});
    QVERIFY(p.caughtUp());
}

void TestWantedPage::editorSaveKeptOutSaysWhatWasNotDone_data()
{
    test::heldElsewhereRows();
}

// Another program holds the archive when Save reads the row as it is now and writes it: Save
// says that the row was not saved and why, whichever step was kept out, and the editor stays
// with the typed quantity; once the archive is free, Save writes it.
void TestWantedPage::editorSaveKeptOutSaysWhatWasNotDone()
{
    QFETCH(test::DatabaseHeldElsewhere::Keeps, keeps);
    test::LotsFixture f;
    Page p(f);
    const QString row = p.want("3001", 4, 2, "N");
    p.open();
    p.tap(row);
    auto *editor = p.waitForDialog<WantedEditorDialog>();
    QVERIFY(editor);
    const int before = f.changes();
    editor->quantityField()->lineEdit()->selectAll();
    QTest::keyClicks(editor->quantityField()->lineEdit(), QStringLiteral("6"));

    test::DatabaseHeldElsewhere otherProgram(f.archiveFile(), keeps);
    QVERIFY(otherProgram.isHeld());
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(
        f.message(),
        QStringLiteral("The wanted list row was not saved: the archive is in use by another program. Try again."),
        30000);
    QTRY_VERIFY(editor->saveButton()->isEnabled());
    QCOMPARE(f.dialog(), static_cast<AlertDialog *>(editor));
    QCOMPARE(editor->quantityField()->lineEdit()->text(), QStringLiteral("6"));

    otherProgram.release();
    QCOMPARE(f.changes(), before);
    QCOMPARE(p.wanted(), QStringList{"3001 4 N x2"});
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(f.dialogCount(), 0);
    QCOMPARE(p.wanted(), QStringList{"3001 4 N x6"});
}

void TestWantedPage::receiveBooksTheRows()
{
    test::LotsFixture f;
    Page p(f);
    const QString shelf = f.place(QStringLiteral("Shelf"));
    f.stock("3001", 4, 10, shelf);
    const QString a = p.want("3001", 4, 5, "N");
    const QString b = p.want("3003", 4, 2, "X");
    p.open();
    p.longPress(a);
    p.tap(b);

    // At the place: the equal lot grows, the row wanted in any condition takes the one chosen.
    ReceiveDialog *dialog = p.openReceive();
    QVERIFY(dialog);
    Page::choosePlace(dialog, QStringLiteral("Shelf"));
    QTest::mouseClick(dialog->conditionSwitch(), Qt::LeftButton, {}, dialog->conditionSwitch()->segmentCenter(1));
    const int before = f.changes();
    // Pressed twice in a row, it books once.
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    QTRY_COMPARE(f.dialogCount(), 0);
    QTRY_COMPARE(p.page->selection(), Selection());
    QCOMPARE(f.changes(), before + 1);
    QCOMPARE(f.lots(), (QStringList{"3001 4 N @Shelf x15", "3003 4 U @Shelf x2"}));
    QCOMPARE(p.items().size(), 0);
}

void TestWantedPage::receiveTitlesAndCondition_data()
{
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("asksCondition");
    QTest::addColumn<QStringList>("lots");
    const QString where = QStringLiteral(" from the wanted list to the inventory, in the chosen location.");
    QTest::newRow("one row") << QStringList{"U"} << "Pieces received" << "1 piece moves" + where << false
                             << QStringList{"3001 4 U @- x1"};
    QTest::newRow("three rows, none any")
        << QStringList{"N", "U", "N"} << "Pieces received: 3 rows" << "5 pieces move" + where << false
        << QStringList{"3001 4 N @- x1", "3001 4 U @- x1", "3003 4 N @- x3"};
    QTest::newRow("one any among three: New by default")
        << QStringList{"N", "X", "U"} << "Pieces received: 3 rows" << "6 pieces move" + where << true
        << QStringList{"3001 4 N @- x1", "3002 4 N @- x2", "3003 4 U @- x3"};
}

void TestWantedPage::receiveTitlesAndCondition()
{
    QFETCH(QStringList, conditions);
    QFETCH(QString, title);
    QFETCH(QString, summary);
    QFETCH(bool, asksCondition);
    QFETCH(QStringList, lots);
    test::LotsFixture f;
    Page p(f);
    // Rows 3001, 3002, 3003 of 1, 2 and 3 pieces; the second 3001 when two share a part.
    QStringList ids;
    for (qsizetype i = 0; i < conditions.size(); ++i) {
        const bool sharePart = conditions.size() == 3 && !asksCondition && i == 1;
        ids << p.want(sharePart ? QStringLiteral("3001") : QStringLiteral("300%1").arg(i + 1), 4,
                      sharePart ? 1 : i + 1, conditions.at(i));
    }
    p.open();
    p.longPress(ids.first());
    for (qsizetype i = 1; i < ids.size(); ++i)
        p.tap(ids.at(i));
    ReceiveDialog *dialog = p.openReceive();
    QVERIFY(dialog);
    QCOMPARE(dialog->titleLabel()->text(), title);
    QCOMPARE(dialog->messageLabel()->text(), summary);
    QCOMPARE(dialog->conditionSwitch() != nullptr, asksCondition);
    // None of the parts lies anywhere: nothing is chosen until "No location" is.
    QVERIFY(!dialog->addButton()->isEnabled());
    Page::choosePlace(dialog, QStringLiteral("No location"));
    QCOMPARE(dialog->locationField()->value(), std::nullopt);
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    QTRY_COMPARE(f.dialogCount(), 0);
    QCOMPARE(f.lots(), lots);
}

void TestWantedPage::receiveRefusedOrFailedKeepsTheDialog()
{
    test::LotsFixture f;
    Page p(f);
    f.place(QStringLiteral("Small"), true);
    const QString a = p.want("3001", 4, 20, "X");
    p.open();
    p.longPress(a);
    ReceiveDialog *dialog = p.openReceive();
    QVERIFY(dialog);
    Page::choosePlace(dialog, QStringLiteral("Small"));
    QTest::mouseClick(dialog->conditionSwitch(), Qt::LeftButton, {}, dialog->conditionSwitch()->segmentCenter(1));
    const int before = f.changes();

    // Twenty pieces do not fit: the question; cancelled, nothing is written and the choices stay.
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    QVERIFY(!dialog->addButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(f.dialogButton(QStringLiteral("Continue anyway")) != nullptr, 10000);
    QTest::mouseClick(f.dialogButton(QStringLiteral("Cancel")), Qt::LeftButton);
    QTRY_COMPARE(f.dialog(), static_cast<AlertDialog *>(dialog));
    QTRY_VERIFY(dialog->addButton()->isEnabled());
    QCOMPARE(dialog->locationField()->comboBox()->currentText(), QStringLiteral("Small"));
    QCOMPARE(dialog->conditionSwitch()->selected(), 1);
    QCOMPARE(f.changes(), before);

    // No place then, and a write the database refuses: its message, and Add works again.
    Page::choosePlace(dialog, QStringLiteral("No location"));
    f.failLotWrites("INSERT", "the disk is full");
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    QTRY_COMPARE(f.message(), QStringLiteral("The data could not be read or saved."));
    QTRY_VERIFY(dialog->addButton()->isEnabled());
    QCOMPARE(f.dialog(), static_cast<AlertDialog *>(dialog));
    QCOMPARE(p.items().size(), 1);
    QCOMPARE(p.page->selection(), Selection(QSet<QString>{a}));
    QCOMPARE(f.changes(), before);
}

void TestWantedPage::readKeptOutReadsAgain_data()
{
    test::readAgainRows(false);
}

// Another program keeps the archive from being read when the list is first read: the page says
// so, with Retry, and reads again once the archive is free, without waiting for a write.
void TestWantedPage::readKeptOutReadsAgain()
{
    QFETCH(QString, how);
    test::LotsFixture f;
    Page p(f);
    p.want("3001", 4, 5);
    const int changes = f.changes();
    // Only the way under test reads again, unless it is the timer's.
    const test::ReadRetryPeriod period(how);

    test::DatabaseHeldElsewhere otherProgram(f.archiveFile(), test::DatabaseHeldElsewhere::Keeps::readsOut);
    QVERIFY(otherProgram.isHeld());
    p.page = new WantedPage(*f.providers);
    f.show(p.page);
    QTRY_COMPARE_WITH_TIMEOUT(p.page->currentBody(), p.page->errorLabel()->parentWidget(), 30000);
    QCOMPARE(p.page->errorLabel()->text(),
             QStringLiteral("The data could not be read: the archive is in use by another program. Try again."));
    QVERIFY(p.page->retryButton()->isVisible());
    QCOMPARE(p.page->retryButton()->text(), QStringLiteral("Retry"));

    otherProgram.release();
    if (how == "retry") {
        QTest::mouseClick(p.page->retryButton(), Qt::LeftButton);
    } else if (how == "page") {
        delete p.page;
        p.page = new WantedPage(*f.providers);
        f.show(p.page);
    } else if (how == "show") {
        p.page->hide();
        p.page->show();
    }
    QTRY_COMPARE_WITH_TIMEOUT(p.page->currentBody(), p.page->listBlock(), 30000);
    QCOMPARE(p.shownIds().size(), 1);
    QCOMPARE(f.changes(), changes);
}

// Pieces received into a lot that would then hold more than the editors take are refused, naming
// the lot and its total: nothing booked, the dialog and the selection as they were.
void TestWantedPage::receivePastTheLimitIsRefused()
{
    test::LotsFixture f;
    Page p(f);
    const QString shelf = f.place(QStringLiteral("Shelf"));
    f.stock("3001", 4, 999995, shelf);
    const QString a = p.want("3001", 4, 9, "N");
    p.open();
    p.longPress(a);
    ReceiveDialog *dialog = p.openReceive();
    QVERIFY(dialog);
    Page::choosePlace(dialog, QStringLiteral("Shelf"));
    const int before = f.changes();
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    // Without a catalogue, the part and the colour by their numbers.
    QTRY_COMPARE(f.message(), QStringLiteral("3001 (#4), Shelf: the lot would hold 1,000,004 pieces, but at most "
                                             "999,999 fit in one lot. The received pieces were not moved to the "
                                             "inventory."));
    QTRY_VERIFY(dialog->addButton()->isEnabled());
    QCOMPARE(f.dialog(), static_cast<AlertDialog *>(dialog));
    QCOMPARE(f.lots(), QStringList{"3001 4 N @Shelf x999995"});
    QCOMPARE(p.wanted(), QStringList{"3001 4 N x9"});
    QCOMPARE(p.page->selection(), Selection(QSet<QString>{a}));
    QCOMPARE(f.changes(), before);
}

QTEST_MAIN(TestWantedPage)
#include "tst_wanted_page.moc"

void TestWantedPage::receivePlaceListLinesUpWithTheField()
{
    test::LotsFixture f;
    Page p(f);
    f.place(QStringLiteral("Shelf"));
    f.place(QStringLiteral("Drawer"));
    const QString a = p.want("3001", 4, 5, "N");
    p.open();
    p.longPress(a);
    ReceiveDialog *dialog = p.openReceive();
    QVERIFY(dialog);
    LocationDropdown *field = dialog->locationField();
    QTRY_VERIFY(field->isVisible());
    test::settle();

    // The open list starts where the field's box starts and is as wide, symbol included.
    QComboBox *combo = field->comboBox();
    combo->showPopup();
    QWidget *popup = combo->view()->window();
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(popup->geometry().x(), field->mapToGlobal(QPoint(0, 0)).x());
    QCOMPARE(popup->geometry().width(), field->width());
    combo->hidePopup();
    QTRY_VERIFY(!popup->isVisible());
}

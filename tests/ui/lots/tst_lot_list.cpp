#include <functional>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "lots_fixture.h"
#include "ui/lots/lot_bulk_actions.h"
#include "ui/lots/lot_editor_dialog.h"
#include "ui/lots/lot_list_area.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/selection_bar.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::lots;

namespace {

// The lots of the archive in a LotListArea, as a page would show them: every row the providers
// give, or those `shows` lets through (a search).
class Host : public QObject
{
public:
    Host(test::LotsFixture &f)
        : f(f)
        , area(new LotListArea(*f.providers))
    {
        f.providers->inventoryRowsProvider().watch(this, [this] { feed(); });
        f.providers->locationTreeProvider().watch(this, [this] { feed(); });
        f.show(area);
        feed();
    }

    void feed()
    {
        std::shared_ptr<const QList<InventoryRow>> rows = f.providers->inventoryRowsProvider().sharedValue();
        QList<qsizetype> shown;
        for (qsizetype i = 0; rows && i < rows->size(); ++i) {
            if (!shows || shows(rows->at(i)))
                shown.append(i);
        }
        area->setLots({rows, shown, f.providers->locationTreeProvider().sharedValue()});
    }

    LotListView *view() const { return area->view(); }
    SelectionBar *bar() const { return area->selectionBar(); }

    QPoint centreOf(const QString &lotId) const { return view()->lotRect(lotId).center(); }
    void tap(const QString &lotId) { QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, centreOf(lotId)); }
    // Holds the press until the long press has acted.
    void longPress(const QString &lotId)
    {
        const Selection before = area->selection();
        QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, centreOf(lotId));
        QVERIFY(QTest::qWaitFor([&] { return area->selection() != before; }, 5000));
        QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, centreOf(lotId));
    }
    QString header() const
    {
        return area->selection() ? bar()->countLabel()->text() : area->summaryLabel()->text();
    }

    // Moves the selection to the place named `place` ("No location" for none) through the
    // dialog; the dialog's title.
    QString move(const QString &place)
    {
        QTest::mouseClick(bar()->actionButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return qobject_cast<MoveLotsDialog *>(f.dialog()) != nullptr; }, 5000))
            return QStringLiteral("no dialog");
        auto *dialog = qobject_cast<MoveLotsDialog *>(f.dialog());
        const QString title = dialog->titleLabel()->text();
        QComboBox *combo = dialog->chooser()->comboBox();
        combo->setCurrentIndex(combo->findText(place));
        Q_EMIT combo->activated(combo->currentIndex());
        QTest::mouseClick(dialog->moveButton(), Qt::LeftButton);
        return title;
    }

    test::LotsFixture &f;
    LotListArea *area;
    std::function<bool(const InventoryRow &)> shows;
};

} // namespace

// The lots' list with its presses, the selection bar, moving and deleting, over a real archive.
class TestLotList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::English); }
    void pressesSelectAndOpen();
    void hiddenSelectedLotMovesToo();
    void equalLotsMergeAndOneUndoRestoresBoth();
    void capacityRefusedWritesNothing();
    void vanishedLotLeavesTheCountAndDeleteFailsVisibly();
    void moveRefusedByABusyArchive();
    void exportKeepsTheSelection();
};

void TestLotList::pressesSelectAndOpen()
{
    test::LotsFixture f;
    const QString a = f.stock("3001", 4, 1500, std::nullopt);
    const QString b = f.stock("3003", 1, 2, std::nullopt, archive::condition::used);
    const QString c = f.stock("3004", 1, 3, std::nullopt);
    QVERIFY(f.caughtUp());
    Host host(f);
    QTRY_COMPARE(host.view()->lotModel()->rowCount(), 3);
    QCOMPARE(host.header(), QStringLiteral("3 lots · 1,505 pieces"));

    // A long press starts the mode with that lot; again on it ends the mode.
    host.longPress(b);
    QCOMPARE(host.area->selection(), Selection(QSet<QString>{b}));
    QCOMPARE(host.header(), QStringLiteral("1 selected"));
    QVERIFY(host.bar()->actionButton()->isEnabled());
    host.longPress(b);
    QCOMPARE(host.area->selection(), Selection());
    QVERIFY(host.area->summaryLabel()->isVisible());
    QVERIFY(!host.bar()->isVisible());

    // In the mode a tap ticks and unticks; unticking the last ends it.
    host.longPress(a);
    host.tap(c);
    QCOMPARE(host.header(), QStringLiteral("2 selected"));
    host.tap(a);
    QCOMPARE(host.area->selection(), Selection(QSet<QString>{c}));
    // The tick box is a tap like the rest of the row.
    const QRect row = host.view()->lotRect(c);
    QTest::mouseClick(host.view()->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 26, row.center().y()));
    QCOMPARE(host.area->selection(), Selection());

    // The mode on with nothing ticked (the page's select button) keeps the actions off.
    host.area->setSelection(QSet<QString>());
    QCOMPARE(host.header(), QStringLiteral("0 selected"));
    QVERIFY(!host.bar()->actionButton()->isEnabled());
    QVERIFY(!host.bar()->exportButton()->isEnabled());
    QVERIFY(!host.bar()->deleteButton()->isEnabled());
    QVERIFY(host.bar()->selectAllButton()->isEnabled());
    QTest::mouseClick(host.bar()->closeButton(), Qt::LeftButton);
    QCOMPARE(host.area->selection(), Selection());

    // Outside the mode a tap opens the lot's editor.
    host.tap(a);
    QTRY_VERIFY(qobject_cast<LotEditorDialog *>(f.dialog()) != nullptr);
    QCOMPARE(qobject_cast<LotEditorDialog *>(f.dialog())->row().lot.id, a);
}

void TestLotList::hiddenSelectedLotMovesToo()
{
    test::LotsFixture f;
    const QString shelf = f.place(QStringLiteral("Shelf"));
    const QString box = f.place(QStringLiteral("Box"));
    const QString a = f.stock("3001", 4, 3, shelf);
    const QString b = f.stock("3003", 1, 4, std::nullopt);
    const QString c = f.stock("3004", 1, 5, std::nullopt);
    QVERIFY(f.caughtUp());
    Host host(f);
    QTRY_COMPARE(host.view()->lotModel()->rowCount(), 3);

    host.longPress(a);
    host.tap(b);
    // A search hides the first; "Select all" adds what is shown and keeps it.
    host.shows = [&](const InventoryRow &row) { return row.lot.id != a; };
    host.feed();
    QCOMPARE(host.view()->lotModel()->rowCount(), 2);
    QCOMPARE(host.header(), QStringLiteral("2 selected"));
    QTest::mouseClick(host.bar()->selectAllButton(), Qt::LeftButton);
    QCOMPARE(host.header(), QStringLiteral("3 selected"));
    host.tap(c);
    QCOMPARE(host.header(), QStringLiteral("2 selected"));

    QCOMPARE(host.move(QStringLiteral("Box")), QStringLiteral("Move 2 lots"));
    QTRY_COMPARE(f.lots(), (QStringList{"3001 4 N @Box x3", "3003 1 N @Box x4", "3004 1 N @- x5"}));
    QTRY_COMPARE(host.area->selection(), Selection());
    Q_UNUSED(box);
}

void TestLotList::equalLotsMergeAndOneUndoRestoresBoth()
{
    test::LotsFixture f;
    const QString a = f.stock("3001", 4, 3, f.place(QStringLiteral("A")));
    const QString b = f.stock("3001", 4, 4, f.place(QStringLiteral("B")));
    f.place(QStringLiteral("C"));
    QVERIFY(f.caughtUp());
    Host host(f);
    QTRY_COMPARE(host.view()->lotModel()->rowCount(), 2);
    host.longPress(a);
    host.tap(b);
    QCOMPARE(host.move(QStringLiteral("C")), QStringLiteral("Move 2 lots"));
    QTRY_COMPARE(f.lots(), QStringList{"3001 4 N @C x7"});
    QTRY_COMPARE(host.view()->lotModel()->rowCount(), 1);

    f.undoByKey();
    QTRY_COMPARE(f.lots(), (QStringList{"3001 4 N @A x3", "3001 4 N @B x4"}));
    QTRY_COMPARE(host.view()->lotModel()->rowCount(), 2);
}

void TestLotList::capacityRefusedWritesNothing()
{
    test::LotsFixture f;
    f.place(QStringLiteral("Small"), true);
    const QString lot = f.stock("3001", 4, 10, f.place(QStringLiteral("Shelf")));
    QVERIFY(f.caughtUp());
    Host host(f);
    QTRY_COMPARE(host.view()->lotModel()->rowCount(), 1);
    host.longPress(lot);
    const int before = f.changes();

    // Ten pieces of 64 mm³ do not fit in 600: the question; cancelled, nothing moves.
    host.move(QStringLiteral("Small"));
    QTRY_VERIFY_WITH_TIMEOUT(f.dialogButton(QStringLiteral("Continue anyway")) != nullptr, 10000);
    QTest::mouseClick(f.dialogButton(QStringLiteral("Cancel")), Qt::LeftButton);
    QTRY_COMPARE(f.dialogCount(), 0);
    QTRY_VERIFY(!host.area->isActing());
    QCOMPARE(f.changes(), before);
    QCOMPARE(f.lots(), QStringList{"3001 4 N @Shelf x10"});
    QCOMPARE(host.header(), QStringLiteral("1 selected"));

    // "No location" takes them out of every place, with no question.
    host.move(QStringLiteral("No location"));
    QTRY_COMPARE(f.lots(), QStringList{"3001 4 N @- x10"});
    QTRY_COMPARE(host.area->selection(), Selection());
    QCOMPARE(f.changes(), before + 1);
}

void TestLotList::vanishedLotLeavesTheCountAndDeleteFailsVisibly()
{
    test::LotsFixture f;
    const QString a = f.stock("3001", 4, 3, std::nullopt);
    const QString b = f.stock("3003", 4, 4, std::nullopt);
    const QString c = f.stock("3004", 4, 5, std::nullopt);
    QVERIFY(f.caughtUp());
    Host host(f);
    QTRY_COMPARE(host.view()->lotModel()->rowCount(), 3);
    host.longPress(a);
    host.tap(b);
    host.tap(c);
    QCOMPARE(host.header(), QStringLiteral("3 selected"));

    // Undoing the last addition takes c away: the selection forgets it.
    f.undoByKey();
    QTRY_COMPARE(host.header(), QStringLiteral("2 selected"));

    // A delete that fails in the database shows why and keeps the selection.
    f.failLotWrites("DELETE", "the disk is full");
    QTest::mouseClick(host.bar()->deleteButton(), Qt::LeftButton);
    QTRY_VERIFY(f.dialogButton(QStringLiteral("Delete")) != nullptr);
    QCOMPARE(f.dialog()->titleLabel()->text(), QStringLiteral("Delete 2 lots?"));
    QCOMPARE(f.dialog()->messageLabel()->text(), QStringLiteral("The pieces will be removed from the archive."));
    QTest::mouseClick(f.dialogButton(QStringLiteral("Delete")), Qt::LeftButton);
    QTRY_COMPARE(f.message(), QStringLiteral("The data could not be read or saved."));
    QCOMPARE(ui::MessageArea::of(&f.window.window).duration(), ui::MessageArea::defaultDuration);
    QTRY_VERIFY(!host.area->isActing());
    QCOMPARE(host.header(), QStringLiteral("2 selected"));
    QCOMPARE(f.lots().size(), 2);
}

// Another program in the middle of a change holds the archive: the move waits its turn, is
// refused and says what was not done and why; nothing moved and the lots stay selected. Once
// the other program is done, the same move goes through.
void TestLotList::moveRefusedByABusyArchive()
{
    test::LotsFixture f;
    const QString shelf = f.place(QStringLiteral("Shelf"));
    f.place(QStringLiteral("Box"));
    const QString a = f.stock("3001", 4, 3, shelf);
    const QString b = f.stock("3003", 1, 4, std::nullopt);
    QVERIFY(f.caughtUp());
    Host host(f);
    QTRY_COMPARE(host.view()->lotModel()->rowCount(), 2);
    host.longPress(a);
    host.tap(b);
    const int before = f.changes();

    test::DatabaseHeldElsewhere otherProgram(f.archiveFile());
    QVERIFY(otherProgram.isHeld());
    QCOMPARE(host.move(QStringLiteral("Box")), QStringLiteral("Move 2 lots"));
    QTRY_COMPARE_WITH_TIMEOUT(
        f.message(), QStringLiteral("The lots were not moved: the archive is in use by another program. Try again."),
        30000);
    QTRY_VERIFY(!host.area->isActing());
    QCOMPARE(host.header(), QStringLiteral("2 selected"));
    QCOMPARE(f.lots(), (QStringList{"3001 4 N @Shelf x3", "3003 1 N @- x4"}));
    QCOMPARE(f.changes(), before);

    otherProgram.release();
    host.move(QStringLiteral("Box"));
    QTRY_COMPARE(f.lots(), (QStringList{"3001 4 N @Box x3", "3003 1 N @Box x4"}));
    QTRY_COMPARE(host.area->selection(), Selection());
}

void TestLotList::exportKeepsTheSelection()
{
    test::LotsFixture f;
    const QString a = f.stock("3001", 4, 3, std::nullopt);
    QVERIFY(f.caughtUp());
    Host host(f);
    QTRY_COMPARE(host.view()->lotModel()->rowCount(), 1);
    host.longPress(a);
    QTest::mouseClick(host.bar()->exportButton(), Qt::LeftButton);
    QTRY_COMPARE(f.dialogCount(), 1);
    f.dialog()->dismiss();
    QCOMPARE(host.area->selection(), Selection(QSet<QString>{a}));
}

QTEST_MAIN(TestLotList)
#include "tst_lot_list.moc"

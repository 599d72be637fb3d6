/*
 * Drives the place editor and the series dialog through a real archive and window, typing and
 * clicking as a user would. It then reads the stored places back to check what was written and
 * that undo reverts it. Fixture fixes a 900 × 800 window, and top() fetches the dialog on top of
 * the window's dialog host. openFilled() reaches a dialog that is ready to write. Each test adds
 * its places, waits for the tree provider to catch up and shows the window before opening a
 * dialog. The show functions hand back a future that finishes when the dialog closes.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "archive_window.h"
#include "ui/locations/location_editor_dialog.h"
#include "ui/locations/location_series_dialog.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/location_kinds.h"
#include "ui/shared/message_area.h"
#include "ui/theme/theme.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::ui;
using namespace kelvara::ui::locations;

namespace {

using K = LocationKind;

struct Fixture : test::ArchiveWindow
{
    Fixture()
        : ArchiveWindow(QSize(900, 800))
    {
    }

    template<class D>
    D *top()
    {
        // Casts the topmost hosted dialog to D, giving null when none is open or it is another
        // type.
        return qobject_cast<D *>(DialogHost::of(&w.window).top());
    }

    // Opens the series dialog (12 places) or the editor of a new place named Drawer inside
    // Cabinet; the future of its closing and its writing button.
    std::pair<QFuture<QVariant>, QPushButton *> openFilled(bool series)
    {
        // Dereferences the Cabinet lookup, so callers must have added a place named Cabinet first.
        const Location cabinet = *placeNamed("Cabinet");
        if (series) {
            QFuture<QVariant> closed = showSeriesDialog(&w.window, *providers, cabinet);
            auto *dialog = top<LocationSeriesDialog>();
            // Setting the last number to 12, from the default start of 1, makes 12 places;
            // doubleClickWritesOnce counts them as 13 with the cabinet.
            dialog->toEdit()->setText(QStringLiteral("12"));
            return {closed, dialog->createButton()};
        }
        QFuture<QVariant> closed = showLocationEditor(&w.window, *providers, cabinet, std::nullopt);
        auto *dialog = top<LocationEditorDialog>();
        // A name alone lets the editor save; the three size fields may all stay empty.
        QTest::keyClicks(dialog->nameEdit(), QStringLiteral("Drawer"));
        return {closed, dialog->saveButton()};
    }
};

// Chooses the kind as the user does: the entry becomes current and the combo reports it.
void chooseKind(LocationKindDropdown *field, K kind)
{
    QComboBox *combo = field->comboBox();
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal
    // is raised by hand for the dialog to react.
    combo->setCurrentIndex(combo->findData(int(kind)));
    Q_EMIT combo->activated(combo->currentIndex());
}

void retype(QLineEdit *edit, const QString &text)
{
    // Clears by selecting all and pressing Backspace, then types key by key so the field's
    // per-character filtering applies as it would for a user.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

} // namespace

class TestLocationDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void createsAChildAndUndoes();
    void sizeFieldsDecideSave();
    void sameSizeOption_data();
    void sameSizeOption();
    void seriesOfTwelveAndUndo();
    void seriesRangeLimits();
    void doubleClickWritesOnce_data();
    void doubleClickWritesOnce();
    void failedWriteKeepsTheDialogOpen_data();
    void failedWriteKeepsTheDialogOpen();
};

void TestLocationDialogs::initTestCase()
{
    // Applies the theme so the palette colours compared later are the theme's own.
    test::applyTheme();
}

void TestLocationDialogs::createsAChildAndUndoes()
{
    Fixture f;
    const QString cabinet = f.add(QStringLiteral("Cabinet"), K::cabinet);
    QVERIFY(f.treeCaughtUp());
    QVERIFY(f.w.show());

    // A parent and no place to edit make the editor create a new child of Cabinet.
    const QFuture<QVariant> closed = showLocationEditor(&f.w.window, *f.providers, f.placeNamed("Cabinet"), std::nullopt);
    auto *dialog = f.top<LocationEditorDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("New location"));
    QCOMPARE(dialog->insideLine()->text(), QStringLiteral("Inside: Cabinet"));
    // A new place inside a cabinet starts as a drawer, with its dimension section shown.
    QCOMPARE(dialog->kindField()->value(), K::drawer);
    QVERIFY(dialog->sizeSection()->isVisible());
    // Nothing else in the cabinet yet: no option to share the dimensions.
    QVERIFY(!dialog->sameSizeLine()->isVisible());
    QTRY_VERIFY(dialog->nameEdit()->hasFocus());

    // The blanks around name and code are typed on purpose: they are stored trimmed.
    QTest::keyClicks(dialog->nameEdit(), QStringLiteral("  Drawer A "));
    QTest::keyClicks(dialog->codeEdit(), QStringLiteral(" A-01 "));
    QTest::keyClicks(dialog->notesEdit(), QStringLiteral("top left"));
    QTest::keyClicks(dialog->sizeEdits()[0], QStringLiteral("40"));
    // The decimal comma is accepted and stored as 30.5; the three size fields are width, depth and
    // height in that order.
    QTest::keyClicks(dialog->sizeEdits()[1], QStringLiteral("30,5"));
    QTest::keyClicks(dialog->sizeEdits()[2], QStringLiteral("20"));
    // Enter in the name saves.
    QTest::keyClick(dialog->nameEdit(), Qt::Key_Return);
    QVERIFY(test::waitFor(closed));
    // A save that closes the dialog leaves a valid value in the future.
    QVERIFY(closed.result().isValid());

    const std::optional<Location> drawer = f.placeNamed("Drawer A");
    QVERIFY(drawer);
    QCOMPARE(drawer->parentId, std::optional(cabinet));
    QCOMPARE(drawer->kind, K::drawer);
    QCOMPARE(drawer->code, QStringLiteral("A-01"));
    QCOMPARE(drawer->notes, QStringLiteral("top left"));
    QCOMPARE(drawer->innerWidth, std::optional(40.0));
    QCOMPARE(drawer->innerDepth, std::optional(30.5));
    QCOMPARE(drawer->innerHeight, std::optional(20.0));

    f.undoByKey();
    // One Ctrl+Z removes the new place; QTRY waits for the undo to reach the archive.
    QTRY_VERIFY(!f.placeNamed("Drawer A"));
}

void TestLocationDialogs::sizeFieldsDecideSave()
{
    Fixture f;
    f.add(QStringLiteral("Room"), K::warehouse);
    // A top-level drawer with stored dimensions, opened below for editing.
    const QString drawer = f.add(QStringLiteral("Drawer"), K::drawer, std::nullopt, InnerSize{40, 12.5, 20});
    QVERIFY(f.treeCaughtUp());
    QVERIFY(f.w.show());

    // No parent plus an existing place makes the editor change that place.
    const QFuture<QVariant> closed = showLocationEditor(&f.w.window, *f.providers, std::nullopt, f.placeNamed("Drawer"));
    auto *dialog = f.top<LocationEditorDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Edit location"));
    // Editing has no Inside line at all, so the widget is absent rather than hidden.
    QVERIFY(!dialog->insideLine());
    QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("Drawer"));
    QCOMPARE(dialog->sizeEdits()[0]->text(), QStringLiteral("40"));
    // The stored 12.5 shows with a point in the English window.
    QCOMPARE(dialog->sizeEdits()[1]->text(), QStringLiteral("12.5"));
    // A top-level place never offers the same dimensions to others.
    QVERIFY(!dialog->sameSizeLine()->isVisible());

    const QColor normal = Theme::current().colors.onSurfaceVariant();
    const QColor error = Theme::current().colors.error();
    QLineEdit *width = dialog->sizeEdits()[0];
    // Letters and blanks are dropped as they are typed.
    retype(width, QStringLiteral("1x2 a,5"));
    // The x, the a and the blank are refused as typed, leaving 12,5.
    QCOMPARE(width->text(), QStringLiteral("12,5"));
    QVERIFY(dialog->saveButton()->isEnabled());
    QCOMPARE(dialog->sizeHelp()->palette().color(QPalette::WindowText), normal);

    // A zero size disables Save and turns the help text to the error colour.
    retype(width, QStringLiteral("0"));
    QVERIFY(!dialog->saveButton()->isEnabled());
    QCOMPARE(dialog->sizeHelp()->palette().color(QPalette::WindowText), error);
    // A lone comma is not a number either.
    retype(width, QStringLiteral(","));
    QVERIFY(!dialog->saveButton()->isEnabled());
    // Two filled fields and an empty one.
    width->clear();
    QVERIFY(!dialog->saveButton()->isEnabled());
    // Enter does nothing while the dimensions are invalid.
    QTest::keyClick(dialog->nameEdit(), Qt::Key_Return);
    test::settle();
    // settle lets queued work run first, so the check sees that Enter really left the dialog open.
    QVERIFY(!closed.isFinished());

    // A cabinet has no dimensions: the section goes and Save can store.
    chooseKind(dialog->kindField(), K::cabinet);
    QVERIFY(!dialog->sizeSection()->isVisible());
    QVERIFY(dialog->saveButton()->isEnabled());

    // A name of blanks: Save is enabled but writes nothing.
    retype(dialog->nameEdit(), QStringLiteral("   "));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    test::settle();
    QVERIFY(!closed.isFinished());
    // Nothing was written: the stored place is still a drawer.
    QCOMPARE(f.placeNamed("Drawer")->kind, K::drawer);

    retype(dialog->nameEdit(), QStringLiteral("Cabinet"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QVERIFY(test::waitFor(closed));
    const std::optional<Location> saved = f.placeNamed("Cabinet");
    QVERIFY(saved);
    // The edit keeps the place's id and drops its dimensions together with the kind change.
    QCOMPARE(saved->id, drawer);
    QCOMPARE(saved->kind, K::cabinet);
    QCOMPARE(saved->innerWidth, std::nullopt);

    f.undoByKey();
    QTRY_VERIFY(f.placeNamed("Drawer"));
    // Undo brings back the name, the kind and the depth the cabinet had dropped.
    QCOMPARE(f.placeNamed("Drawer")->innerDepth, std::optional(12.5));
}

void TestLocationDialogs::sameSizeOption_data()
{
    QTest::addColumn<LocationKind>("kind");
    QTest::addColumn<bool>("option");
    QTest::addColumn<QString>("checkboxText");
    QTest::addColumn<QStringList>("resized");

    // Drawer 2 is edited among Drawers 1–4 and Boxes 1–2. The option counts the other three
    // drawers, and checking it resizes all four.
    QTest::newRow("the other drawers") << K::drawer << true
                                       << "Same dimensions for the other 3 of this kind in Cabinet"
                                       << QStringList{"Drawer 1", "Drawer 2", "Drawer 3", "Drawer 4"};
    // Unchecked, only the edited place changes.
    QTest::newRow("without the option") << K::drawer << false
                                        << "Same dimensions for the other 3 of this kind in Cabinet"
                                        << QStringList{"Drawer 2"};
    // After switching to box the option names the two boxes, and Drawer 2, now a box itself, is
    // resized with them.
    QTest::newRow("turned into a box: the boxes") << K::box << true
                                                  << "Same dimensions for the other 2 of this kind in Cabinet"
                                                  << QStringList{"Box 1", "Box 2", "Drawer 2"};
    // The section is hidden: the siblings the user cannot see keep their dimensions.
    QTest::newRow("turned into a cabinet") << K::cabinet << true << "" << QStringList{};
}

void TestLocationDialogs::sameSizeOption()
{
    QFETCH(LocationKind, kind);
    QFETCH(bool, option);
    QFETCH(QString, checkboxText);
    QFETCH(QStringList, resized);

    Fixture f;
    const QString cabinet = f.add(QStringLiteral("Cabinet"), K::cabinet);
    const InnerSize old{10, 10, 10};
    // Six children of one cabinet, boxes interleaved with drawers, all at 10 × 10 × 10.
    for (const char *name : {"Drawer 1", "Drawer 2", "Box 1", "Drawer 3", "Box 2", "Drawer 4"}) {
        const QString n = QString::fromLatin1(name);
        f.add(n, n.startsWith(QLatin1String("Box")) ? K::box : K::drawer, cabinet, old);
    }
    QVERIFY(f.treeCaughtUp());
    QVERIFY(f.w.show());

    const QFuture<QVariant> closed = showLocationEditor(&f.w.window, *f.providers, std::nullopt, f.placeNamed("Drawer 2"));
    auto *dialog = f.top<LocationEditorDialog>();
    QVERIFY(dialog);
    QVERIFY(dialog->sameSizeLine()->isVisible());
    QCOMPARE(dialog->sameSizeText()->text(), QStringLiteral("Same dimensions for the other 3 of this kind in Cabinet"));
    // Clicking the text, not the box, toggles the option.
    if (option)
        QTest::mouseClick(dialog->sameSizeText(), Qt::LeftButton);
    QCOMPARE(dialog->sameSizeBox()->isChecked(), option);

    chooseKind(dialog->kindField(), kind);
    // An empty text marks the case where the line is hidden, so its wording is not checked.
    if (!checkboxText.isEmpty())
        QCOMPARE(dialog->sameSizeText()->text(), checkboxText);
    // 12,5 in every field is the new size the loop below looks for.
    for (QLineEdit *edit : dialog->sizeEdits())
        retype(edit, QStringLiteral("12,5"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QVERIFY(test::waitFor(closed));

    QStringList got;
    for (const Location &place : f.places()) {
        // Places at 12.5 were resized. Any other place besides Drawer 2 and the cabinet must still
        // hold width 10.
        if (place.innerWidth == 12.5)
            got.append(place.name);
        else if (place.name != QLatin1String("Drawer 2") && place.id != cabinet)
            QCOMPARE(place.innerWidth, std::optional(old.width));
    }
    got.sort();
    QCOMPARE(got, resized);
    // Turned into a cabinet, Drawer 2 loses its dimensions entirely.
    if (kind == K::cabinet)
        QCOMPARE(f.placeNamed("Drawer 2")->innerWidth, std::nullopt);

    // One undo puts every place back.
    f.undoByKey();
    // After undo the next undoable step is the last addLocation from setup, so the edit and the
    // sibling resizes were one step.
    QTRY_COMPARE(f.repo().history().undoOp(), std::optional(ArchiveOp::addLocation));
    // Every child, Drawer 2 included, is back at width 10.
    for (const Location &place : f.places()) {
        if (place.id != cabinet)
            QCOMPARE(place.innerWidth, std::optional(old.width));
    }
}

void TestLocationDialogs::seriesOfTwelveAndUndo()
{
    Fixture f;
    const QString cabinet = f.add(QStringLiteral("Cabinet"), K::cabinet);
    QVERIFY(f.treeCaughtUp());
    QVERIFY(f.w.show());

    const QFuture<QVariant> closed = showSeriesDialog(&f.w.window, *f.providers, *f.placeNamed("Cabinet"));
    auto *dialog = f.top<LocationSeriesDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Add a series"));
    QCOMPARE(dialog->helpLine()->text(),
             QStringLiteral("Create several locations inside Cabinet, numbered in sequence."));
    QCOMPARE(dialog->kindField()->value(), K::drawer);
    // Before any typing the preview offers 24 places numbered 01 to 24.
    QCOMPARE(dialog->previewLine()->text(), QStringLiteral("24 will be created: 01 … 24"));
    QTRY_VERIFY(dialog->prefixEdit()->hasFocus());

    // The prefix is trimmed to A, and the typed 1x2 filters to 12.
    QTest::keyClicks(dialog->prefixEdit(), QStringLiteral(" A "));
    retype(dialog->toEdit(), QStringLiteral("1x2"));
    QCOMPARE(dialog->toEdit()->text(), QStringLiteral("12"));
    QCOMPARE(dialog->previewLine()->text(), QStringLiteral("12 will be created: A01 … A12"));
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    QVERIFY(test::waitFor(closed));

    QStringList names;
    for (const Location &place : f.places()) {
        // Every child of the cabinet is a drawer whose code equals its name.
        if (place.parentId == cabinet) {
            QCOMPARE(place.kind, K::drawer);
            QCOMPARE(place.code, place.name);
            names.append(place.name);
        }
    }
    QStringList expected;
    for (int i = 1; i <= 12; ++i)
        expected.append(QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0')));
    names.sort();
    QCOMPARE(names, expected);

    f.undoByKey();
    // One undo removes all 12, leaving only the cabinet.
    QTRY_COMPARE(f.places().size(), 1);
}

void TestLocationDialogs::seriesRangeLimits()
{
    Fixture f;
    f.add(QStringLiteral("Cabinet"), K::cabinet);
    QVERIFY(f.treeCaughtUp());
    QVERIFY(f.w.show());

    showSeriesDialog(&f.w.window, *f.providers, *f.placeNamed("Cabinet"));
    auto *dialog = f.top<LocationSeriesDialog>();
    QVERIFY(dialog);
    // 500 is the largest count accepted; 501 shows this message and disables Create.
    const QString invalid = QStringLiteral("Invalid range (500 at most).");
    retype(dialog->toEdit(), QStringLiteral("501"));
    QCOMPARE(dialog->previewLine()->text(), invalid);
    QVERIFY(!dialog->createButton()->isEnabled());
    retype(dialog->toEdit(), QStringLiteral("500"));
    // At 500 the numbers pad to three digits.
    QCOMPARE(dialog->previewLine()->text(), QStringLiteral("500 will be created: 001 … 500"));
    QVERIFY(dialog->createButton()->isEnabled());
    // An empty start field makes the range invalid.
    dialog->fromEdit()->clear();
    QCOMPARE(dialog->previewLine()->text(), invalid);
    QVERIFY(!dialog->createButton()->isEnabled());
    retype(dialog->fromEdit(), QStringLiteral("007"));
    retype(dialog->toEdit(), QStringLiteral("10"));
    // Leading zeros typed in the start are not kept: 7 to 10 makes 4 places, padded to two digits
    // like 10.
    QCOMPARE(dialog->previewLine()->text(), QStringLiteral("4 will be created: 07 … 10"));
}

void TestLocationDialogs::doubleClickWritesOnce_data()
{
    QTest::addColumn<bool>("series");
    QTest::newRow("Save of the editor") << false;
    QTest::newRow("Create of the series") << true;
}

void TestLocationDialogs::doubleClickWritesOnce()
{
    QFETCH(bool, series);

    Fixture f;
    f.add(QStringLiteral("Cabinet"), K::cabinet);
    QVERIFY(f.treeCaughtUp());
    QVERIFY(f.w.show());

    const auto [closed, button] = f.openFilled(series);
    // A double-click and then a click press the button three times, yet only one write may happen.
    QTest::mouseDClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(test::waitFor(closed));
    test::settle();

    // Cabinet plus the 12 series places, or plus the one new drawer.
    QCOMPARE(f.places().size(), series ? 13 : 2);
    // One undo removes everything the dialog wrote, which proves it was a single write.
    QCOMPARE(test::await(f.repo().undo()), std::optional(ArchiveOp::addLocation));
    // The Cabinet's own creation is the only change left.
    QCOMPARE(f.places().size(), 1);
    // The next undo removes Cabinet, and after that nothing is left to undo.
    QCOMPARE(test::await(f.repo().undo()), std::optional(ArchiveOp::addLocation));
    QCOMPARE(test::await(f.repo().undo()), std::nullopt);
}

void TestLocationDialogs::failedWriteKeepsTheDialogOpen_data()
{
    QTest::addColumn<bool>("series");
    QTest::newRow("new place") << false;
    QTest::newRow("series") << true;
}

void TestLocationDialogs::failedWriteKeepsTheDialogOpen()
{
    QFETCH(bool, series);

    Fixture f;
    f.add(QStringLiteral("Cabinet"), K::cabinet);
    QVERIFY(f.treeCaughtUp());
    QVERIFY(f.w.show());

    const auto [closed, button] = f.openFilled(series);
    // The parent goes while the dialog is open: the new places cannot join it.
    test::await(f.repo().deleteLocation(f.placeNamed("Cabinet")->id));
    QTest::mouseClick(button, Qt::LeftButton);
    // The failure shows a message, held for the default duration.
    QTRY_VERIFY(!MessageArea::of(&f.w.window).text().isEmpty());
    QCOMPARE(MessageArea::of(&f.w.window).duration(), MessageArea::defaultDuration);
    test::settle();
    // The dialog stays open and its button is enabled again.
    QVERIFY(!closed.isFinished());
    QVERIFY(button->isEnabled());
    // The deleted Cabinet is gone and no new place was created.
    QVERIFY(f.places().isEmpty());
}

QTEST_MAIN(TestLocationDialogs)
#include "tst_location_dialogs.moc"

// The batch item editor over a real archive and a small real catalogue, driven with real input:
// the quantity it gives the item, the candidate sheet, the colour chooser, the conditions of both
// modes, and a place suggestion that arrives after it opened.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "data/archive/archive_repository.h"
#include "data/catalog/catalog_repository.h"
#include "ui/color_wheel/color_wheel_sheet.h"
#include "ui/quantity_steps.h"
#include "ui/recognition/batch_item_editor.h"
#include "ui/recognition/photo_recognition_page.h"
#include "ui/recognition/recognition_fixture.h"
#include "ui/shared/bottom_sheet.h"
#include "ui/shared/clamped_label.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/navigator.h"
#include "ui/shared/quantity_field.h"
#include "ui/shared/segmented_switch.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::recognition;
using kelvara::recognition::PhotoBatchItem;
using kelvara::recognition::PhotoBatchQueries;
using kelvara::recognition::PhotoRecognition;
using kelvara::recognition::RecognitionCandidate;

namespace {

// Builds a candidate whose recognised part and catalogue part share one number and name, in
// category 11 shown as "Bricks". The score is a fraction: 0.87 shows as "87%" in the editor's
// subtitle.
RecognitionCandidate candidate(const QString &partNum, const QString &name, double score)
{
    RecognitionCandidate c;
    c.recognized = kelvara::recognition::RecognizedPart{.id = partNum, .name = name, .score = score};
    c.part = catalog::CatalogPart();
    c.part->partNum = partNum;
    c.part->name = name;
    c.part->categoryId = 11;
    c.categoryName = QStringLiteral("Bricks");
    return c;
}

// The editor on a page of its own over the program's window, with every callback counted.
struct EditorFixture : test::RecognitionFixture
{
    // Stays null until open() succeeds; the page it is placed on is its parent.
    BatchItemEditor *editor = nullptr;
    // Each counter starts at zero for every test, and each fixture opens its own editor.
    int changes = 0;
    int submits = 0;
    int colorPicks = 0;
    // Each index the editor asks to switch to, in order. A tap on the candidate already chosen
    // must not add one.
    QList<int> candidatesAsked;
    // Each pinned state the pin button reports, in the order of its clicks.
    QList<bool> pins;
    QList<std::optional<QString>> placesChosen;
    // The id of a stored box, awaited once the fixture is built. The late suggestion test stores
    // pieces there so the suggestion has a place to point at.
    QString box;

    EditorFixture()
    {
        box = test::await(repo().addLocation({.kind = archive::LocationKind::box, .name = QStringLiteral("Box")}));
    }

    // Built again on each call from the providers' current repositories, so it always sees the
    // pieces stored during a test.
    PhotoBatchQueries queries() const
    {
        return PhotoBatchQueries::of(providers->catalogRepoProvider().current(), providers->archiveRepoProvider().current());
    }

    // An item of the candidates, built as the batch page builds it (colour and suggestion
    // included).
    kelvara::recognition::PhotoBatchItemPtr item(const QList<RecognitionCandidate> &candidates, bool wanted = false)
    {
        // The recognised colour's score 0.64 is what the colour row shows as "64%".
        PhotoRecognition recognition;
        recognition.candidates = candidates;
        recognition.color = kelvara::recognition::RecognizedColor{5, 0.64};
        kelvara::recognition::PhotoBatchSettings settings;
        settings.wanted = wanted;
        // Wanted items start as "X" and stock items as "N". That is why the condition switch opens
        // on segment 2 in wanted mode and on segment 0 in stock.
        settings.condition = wanted ? QStringLiteral("X") : QStringLiteral("N");
        // Awaited here, so the item already holds its colour and any place suggestion before the
        // editor sees it.
        return test::await(kelvara::recognition::photoBatchItemFrom(
            recognition, {photoBytes, QStringLiteral("brick.jpg")}, settings, queries()));
    }

    // Returns false without building anything when the fixture is not ready or the item is null.
    // Otherwise it returns whether the editor became visible.
    bool open(const kelvara::recognition::PhotoBatchItemPtr &item, bool wanted = false)
    {
        if (!ready() || !item)
            return false;
        BatchItemEditorOptions options;
        options.wanted = wanted;
        // Records the index, then hands back the result of selectPhotoBatchCandidate in the same
        // mode. This lets the tests check both that the editor asked and what it then shows.
        options.onCandidate = [this, item, wanted](int index) {
            candidatesAsked << index;
            return kelvara::recognition::selectPhotoBatchCandidate(item, index, wanted, queries());
        };
        // Counts colour picks and answers each one with a fresh place suggestion for the item.
        options.onColorPicked = [this, item, wanted] {
            ++colorPicks;
            return kelvara::recognition::suggestPhotoBatchLocation(item, wanted, queries());
        };
        options.onChanged = [this] { ++changes; };
        options.onSubmit = [this] { ++submits; };
        // The editor's pin state changes only when this calls setPinned back. isPinned() after a
        // click therefore shows that the callback ran.
        options.onPinChanged = [this](bool pinned) {
            pins << pinned;
            editor->setPinned(pinned);
        };
        options.onLocationChanged = [this](const std::optional<QString> &id) { placesChosen << id; };
        // The stretch keeps the editor at the top of its own page, which is pushed onto the home
        // navigator.
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        editor = new BatchItemEditor(*providers, item, options, page);
        layout->addWidget(editor);
        layout->addStretch(1);
        pushPage(home(), page);
        return QTest::qWaitFor([this] { return editor->isVisible(); });
    }

    QLineEdit *quantity() const { return editor->quantityField()->lineEdit(); }
    // Null when no dialog is open. The tests poll it to learn that a sheet has closed.
    Dialog *topDialog() const { return DialogHost::of(app.get()).top(); }
};

// Three candidates with falling scores. The first one of any list is the one the item starts with.
const RecognitionCandidate brick2x4 = candidate(QStringLiteral("3001"), QStringLiteral("Brick 2 x 4"), 0.87);
const RecognitionCandidate brick2x2 = candidate(QStringLiteral("3003"), QStringLiteral("Brick 2 x 2"), 0.4);
const RecognitionCandidate plate2x4 = candidate(QStringLiteral("3020"), QStringLiteral("Plate 2 x 4"), 0.1);

} // namespace

class TestBatchItemEditor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsTheItem();
    void typedQuantity_data();
    void typedQuantity();
    void entryPastTheTopKeepsItsPieces();
    void otherCandidates();
    void pickedColour();
    void conditionsAndPlaceByMode_data();
    void conditionsAndPlaceByMode();
    void lateSuggestionThenOwnPlace();
};

void TestBatchItemEditor::showsTheItem()
{
    EditorFixture f;
    auto item = f.item({brick2x4, brick2x2, plate2x4});
    QVERIFY(f.open(item));
    QCOMPARE(f.editor->nameLabel()->text(), QStringLiteral("Brick 2 x 4"));
    // The subtitle joins part number, category name and the score as a whole percentage.
    QCOMPARE(f.editor->subtitleLabel()->text(), QStringLiteral("3001 · Bricks · 87%"));
    QVERIFY(f.editor->otherCandidatesButton()->isVisible());
    // Three candidates less the one chosen leave two. The count sets both the number and the
    // singular or plural form.
    QCOMPARE(f.editor->otherCandidatesButton()->text(), QStringLiteral("2 other suggestions"));
    QTRY_VERIFY(f.editor->photo()->hasPicture());
    // The recognised red, with its score.
    QCOMPARE(f.editor->colorRow()->titleLabel()->text(), QStringLiteral("Red"));
    QCOMPARE(f.editor->colorRow()->subtitleLabel()->text(), QStringLiteral("64%"));
    QCOMPARE(f.quantity()->text(), QStringLiteral("1"));
    // Stock mode opens on segment 0, matching the "N" condition the item was built with.
    QCOMPARE(f.editor->conditionSwitch()->selected(), 0);
    QVERIFY(f.editor->pinButton()->isVisible());
    QCOMPARE(f.editor->pinButton()->toolTip(), QStringLiteral("Use this location for the next parts too"));
    QTest::mouseClick(f.editor->pinButton(), Qt::LeftButton);
    QCOMPARE(f.pins, QList<bool>{true});
    QVERIFY(f.editor->isPinned());

    // Enter submits.
    f.quantity()->setFocus();
    // Return in the quantity field calls onSubmit once.
    QTest::keyClick(f.quantity(), Qt::Key_Return);
    QCOMPARE(f.submits, 1);
}

// Any text that is not a whole number from 1 to 999,999 leaves the item at quantity 0 and not
// ready. "99999999999" is also too large for an int.
void TestBatchItemEditor::typedQuantity_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<bool>("ready");
    QTest::newRow("a number") << "12" << 12 << true;
    QTest::newRow("letters") << "abc" << 0 << false;
    QTest::newRow("minus two") << "-2" << 0 << false;
    QTest::newRow("past the top") << "99999999999" << 0 << false;
    QTest::newRow("the top") << "999999" << 999999 << true;
}

void TestBatchItemEditor::typedQuantity()
{
    QFETCH(QString, typed);
    QFETCH(int, quantity);
    QFETCH(bool, ready);

    EditorFixture f;
    auto item = f.item({brick2x4});
    QVERIFY(f.open(item));
    // Whatever text reaches the field (a paste, say).
    f.quantity()->setText(typed);
    QCOMPARE(item->quantity, quantity);
    QCOMPARE(item->isReady(), ready);
    // Each row sets the text once, so exactly one change is reported, whether the text is valid or
    // not.
    QCOMPARE(f.changes, 1);
    QCOMPARE(f.editor->quantityField()->hasError(), !ready);

    // The buttons take the same road.
    f.quantity()->setText(QStringLiteral("3"));
    // Plus steps from the quantity just typed: 3 becomes 4.
    QTest::mouseClick(f.editor->quantityField()->plusButton(), Qt::LeftButton);
    QCOMPARE(item->quantity, 4);
}

// An entry that took in others may hold more than can be typed: plus leaves it, minus steps it
// down and is refused with the limit in full, until the quantity is typed back.
void TestBatchItemEditor::entryPastTheTopKeepsItsPieces()
{
    EditorFixture f;
    auto item = f.item({brick2x4});
    // 999,999 plus 5 gives 1,000,004, more than can be typed.
    item->quantity = 1000004; // two entries of 999,999 and 5 merged
    QVERIFY(f.open(item));
    QuantityField *field = f.editor->quantityField();
    QCOMPARE(f.quantity()->text(), QStringLiteral("1000004"));
    QVERIFY(item->isReady());
    // The field's height with no helper text. It is kept to measure how many lines the helper
    // takes later.
    const int plain = field->height();

    // Plus above the top leaves both the text and the item alone, and reports no change.
    test::stepQuantity(field, QStringLiteral("+"));
    QCOMPARE(f.quantity()->text(), QStringLiteral("1000004"));
    QCOMPARE(item->quantity, 1000004);
    QVERIFY(item->isReady());
    QVERIFY(!field->hasError());
    QCOMPARE(f.changes, 0);

    // Minus takes 1000004 to 1000003, which is still past 999,999. So the item drops to 0 with an
    // error, and the following plus does not step it.
    test::stepQuantity(field, QStringLiteral("-+"));
    QCOMPARE(f.quantity()->text(), QStringLiteral("1000003"));
    QCOMPARE(item->quantity, 0);
    QVERIFY(!item->isReady());
    QVERIFY(field->hasError());
    QCOMPARE(field->helperText(), QStringLiteral("A whole number from 1 to 999,999"));
    QTRY_VERIFY(test::showsWholeHelper(field));
    // The full limit message wraps onto at least two lines instead of being cut short.
    QVERIFY(test::helperLines(field, plain) >= 2);

    // Typing the merged quantity back is accepted again and clears the error and its helper text.
    test::typeQuantity(field, QStringLiteral("1000004"));
    QCOMPARE(item->quantity, 1000004);
    QVERIFY(item->isReady());
    QVERIFY(!field->hasError());
    QVERIFY(field->helperText().isEmpty());

    // At exactly 999,999 plus does nothing, so the top is never passed by stepping.
    test::typeQuantity(field, QStringLiteral("999999"));
    test::stepQuantity(field, QStringLiteral("+"));
    QCOMPARE(item->quantity, 999999);
}

void TestBatchItemEditor::otherCandidates()
{
    EditorFixture f;
    // One candidate: no sheet to open.
    {
        auto single = f.item({brick2x4});
        QVERIFY(f.open(single));
        QVERIFY(!f.editor->otherCandidatesButton()->isVisible());
        // Pops the single-candidate page so the next editor opens on the same fixture.
        Navigator::of(f.home()).pop();
    }

    auto item = f.item({brick2x4, brick2x2});
    QVERIFY(f.open(item));
    QCOMPARE(f.editor->otherCandidatesButton()->text(), QStringLiteral("1 other suggestion"));
    // The one already chosen changes nothing.
    QTest::mouseClick(f.editor->otherCandidatesButton(), Qt::LeftButton);
    BottomSheet *sheet = nullptr;
    QTRY_VERIFY((sheet = qobject_cast<BottomSheet *>(f.topDialog())));
    QList<ListTile *> rows;
    // Sheet menu items such as Cancel are also list tiles. Leaving them out keeps only the
    // candidates, in candidate order.
    for (ListTile *row : sheet->findChildren<ListTile *>())
        if (!qobject_cast<SheetMenuItem *>(row))
            rows << row;
    QCOMPARE(rows.size(), 2);
    // The sheet rows show number and category without the score.
    QCOMPARE(rows[1]->subtitleLabel()->text(), QStringLiteral("3003 · Bricks"));
    QTest::mouseClick(rows[0], Qt::LeftButton);
    QTRY_VERIFY(!f.topDialog());
    // Lets queued work run, so an empty list really means the editor never asked.
    test::settle();
    QVERIFY(f.candidatesAsked.isEmpty());
    QCOMPARE(f.changes, 0);

    // Cancel changes nothing either.
    QTest::mouseClick(f.editor->otherCandidatesButton(), Qt::LeftButton);
    QTRY_VERIFY((sheet = qobject_cast<BottomSheet *>(f.topDialog())));
    // The last sheet item is Cancel.
    QTest::mouseClick(sheet->items().constLast(), Qt::LeftButton);
    QTRY_VERIFY(!f.topDialog());
    QVERIFY(f.candidatesAsked.isEmpty());

    // Another one: the part, and its colour by the rule (3003 exists only in white).
    QTest::mouseClick(f.editor->otherCandidatesButton(), Qt::LeftButton);
    QTRY_VERIFY((sheet = qobject_cast<BottomSheet *>(f.topDialog())));
    rows.clear();
    for (ListTile *row : sheet->findChildren<ListTile *>())
        if (!qobject_cast<SheetMenuItem *>(row))
            rows << row;
    QTest::mouseClick(rows[1], Qt::LeftButton);
    QTRY_COMPARE(f.candidatesAsked, QList<int>{1});
    QCOMPARE(f.changes, 1);
    // Polled because the colour arrives only after the candidate request finishes.
    QTRY_COMPARE(f.editor->colorRow()->titleLabel()->text(), QStringLiteral("White"));
    QCOMPARE(f.editor->nameLabel()->text(), QStringLiteral("Brick 2 x 2"));
    // The recognised score belongs to the recognised colour only.
    QCOMPARE(f.editor->colorRow()->subtitleLabel()->text(), QString());
}

void TestBatchItemEditor::pickedColour()
{
    EditorFixture f;
    // The plate's colours are unknown and the recognised one is not in the catalogue's colours.
    RecognitionCandidate plate = plate2x4;
    auto item = f.item({plate});
    // With no colour id the item cannot be ready, and the row asks the user to choose one.
    item->colorId.reset();
    QVERIFY(f.open(item));
    QCOMPARE(f.editor->colorRow()->titleLabel()->text(), QStringLiteral("Choose the color"));
    QVERIFY(!item->isReady());

    QTest::mouseClick(f.editor->colorRow(), Qt::LeftButton);
    color_wheel::ColorWheelSheet *sheet = nullptr;
    QTRY_VERIFY((sheet = qobject_cast<color_wheel::ColorWheelSheet *>(f.topDialog())));
    // The filter narrows the wheel to Black, and Return picks it and closes the sheet.
    QTest::keyClicks(sheet->filterEdit(), QStringLiteral("Black"));
    QTest::keyClick(sheet->filterEdit(), Qt::Key_Return);
    QTRY_VERIFY(!f.topDialog());
    QCOMPARE(item->colorId, std::optional<int>(test::catalogBlack));
    QVERIFY(item->isReady());
    QCOMPARE(f.changes, 1);
    // Picking a colour asks for a new place suggestion once. This is polled because it may come
    // after the sheet has closed.
    QTRY_COMPARE(f.colorPicks, 1);
    QCOMPARE(f.editor->colorRow()->titleLabel()->text(), QStringLiteral("Black"));
    // A colour picked by hand has no recognition score to show.
    QCOMPARE(f.editor->colorRow()->subtitleLabel()->text(), QString());
}

void TestBatchItemEditor::conditionsAndPlaceByMode_data()
{
    QTest::addColumn<bool>("wanted");
    QTest::newRow("stock") << false;
    QTest::newRow("wanted") << true;
}

void TestBatchItemEditor::conditionsAndPlaceByMode()
{
    QFETCH(bool, wanted);

    EditorFixture f;
    auto item = f.item({brick2x4}, wanted);
    QVERIFY(f.open(item, wanted));
    SegmentedSwitch *conditions = f.editor->conditionSwitch();
    QCOMPARE(conditions->selected(), wanted ? 2 : 0);
    // Segment 1 is "U" in both modes. Only wanted mode has "X" at segment 2 to go back to.
    QTest::mouseClick(conditions, Qt::LeftButton, {}, conditions->segmentCenter(1));
    QCOMPARE(item->condition, QStringLiteral("U"));
    QCOMPARE(f.changes, 1);
    if (wanted) {
        QTest::mouseClick(conditions, Qt::LeftButton, {}, conditions->segmentCenter(2));
        QCOMPARE(item->condition, QStringLiteral("X"));
    }
    test::settle();
    // The place dropdown and the pin button exist only in stock mode, and are null in wanted mode.
    QCOMPARE(f.editor->locationDropdown() != nullptr, !wanted);
    QCOMPARE(f.editor->pinButton() != nullptr, !wanted);
}

void TestBatchItemEditor::lateSuggestionThenOwnPlace()
{
    EditorFixture f;
    auto item = f.item({brick2x4});
    QVERIFY(f.open(item));
    // Polled because the dropdown may be added after the editor is first shown.
    QTRY_VERIFY(f.editor->locationDropdown());
    QVERIFY(!f.editor->suggestionNote()->isVisible());
    // Nothing is stored yet, so there is no suggestion and no note.
    QCOMPARE(f.editor->locationDropdown()->value(), std::optional<QString>());

    // Pieces of the same part and colour are stored meanwhile; the page asks again and shows the
    // item anew.
    test::await(f.repo().addStock(QStringLiteral("3001"), test::catalogRed, 5, QStringLiteral("N"), f.box));
    // The suggestion changes the item outside the editor. refresh() is what makes the dropdown and
    // note show it.
    test::await(kelvara::recognition::suggestPhotoBatchLocation(item, false, f.queries()));
    f.editor->refresh();
    QCOMPARE(f.editor->locationDropdown()->value(), std::optional<QString>(f.box));
    QVERIFY(f.editor->suggestionNote()->isVisible());

    // The user's own choice, "No location", clears the note and keeps later suggestions away.
    QComboBox *combo = f.editor->locationDropdown()->comboBox();
    combo->setFocus();
    // Home picks the first entry, "No location". Because the user picked it, it counts as a choice
    // even though its id is empty.
    QTest::keyClick(combo, Qt::Key_Home);
    QCOMPARE(item->locationId, std::optional<QString>());
    QVERIFY(item->locationChosen);
    QVERIFY(!f.editor->suggestionNote()->isVisible());
    QCOMPARE(f.placesChosen, QList<std::optional<QString>>{std::nullopt});
    // Once a place is chosen, a later suggestion leaves it as it is.
    test::await(kelvara::recognition::suggestPhotoBatchLocation(item, false, f.queries()));
    f.editor->refresh();
    QCOMPARE(f.editor->locationDropdown()->value(), std::optional<QString>());
}

QTEST_MAIN(TestBatchItemEditor)
#include "tst_batch_item_editor.moc"

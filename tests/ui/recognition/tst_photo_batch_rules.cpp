// The photo batch page's decisions: the check marks of the review and what an edit that merges
// two entries does to them, the rows the one write sends, the row's colour and place line, and
// when "Undo last" may reach the archive's history.
#include <QtTest>

#include "data/archive/location_tree.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations_delegate.h"
#include "ui/recognition/photo_batch_rules.h"

using namespace kelvara;
using namespace kelvara::ui::recognition;
using kelvara::recognition::PhotoBatchItem;
using kelvara::recognition::PhotoBatchItemPtr;
using kelvara::recognition::RecognitionCandidate;

namespace {

// Tests the photo batch rules as free functions over a queue of shared PhotoBatchItem entries and
// a PhotoBatchExclusion, a set of raw entry pointers that marks the unchecked ones. The helper
// english() loads the English texts once and keeps them in a function-local static. The helpers
// item() and change() build the minimal entries and archive changes the rules read. Each test
// builds a queue, excludes some entries by pointer, calls one rule and compares its result. The
// tests that requeue, remove or toggle entries also check the exclusion set afterwards, because
// those rules rewrite it in place.
const l10n::AppLocalizations &english()
{
    static const auto texts = l10n::AppLocalizations::delegate.load(l10n::AppLocale::fromString("en")).result();
    return *texts;
}

// Builds an entry with one candidate whose recognised id and catalogue part number are both
// partNum, named "Part " plus that number. Its condition is "N" unless a test changes it, as for b
// below. Quantity defaults to 1 and place to none.
PhotoBatchItemPtr item(const QString &partNum, std::optional<int> colorId, int quantity = 1,
                       std::optional<QString> place = std::nullopt)
{
    auto entry = std::make_shared<PhotoBatchItem>();
    RecognitionCandidate c;
    c.recognized.id = partNum;
    c.part = catalog::CatalogPart();
    c.part->partNum = partNum;
    c.part->name = QStringLiteral("Part ") + partNum;
    entry->candidates = {c};
    entry->colorId = colorId;
    entry->quantity = quantity;
    entry->condition = QStringLiteral("N");
    entry->locationId = place;
    return entry;
}

// Builds a change of the given op that carries one lot with the given id. Two changes of the same
// op therefore differ only by lot id, which the "an older addition" row depends on.
archive::ArchiveChange change(archive::ArchiveOp op, const QString &lotId)
{
    archive::ArchiveChange c;
    c.op = op;
    archive::Lot lot;
    lot.id = lotId;
    c.lots.append({lotId, std::nullopt, lot});
    return c;
}

} // namespace

class TestPhotoBatchRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the entry count, the indexes left unchecked, the expected select-all state
    // and the exclusion size after one tap. One unchecked of three gives PartiallyChecked, and the
    // tap checks all of them, so 0 stay excluded. All checked gives Checked, and the tap unchecks
    // all 3.
    void selectAllFollowsTheUncheckedEntries_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<QList<int>>("unchecked");
        QTest::addColumn<Qt::CheckState>("state");
        QTest::addColumn<int>("uncheckedAfterTap");
        QTest::newRow("all checked") << 3 << QList<int>{} << Qt::Checked << 3;
        QTest::newRow("one unchecked") << 3 << QList<int>{1} << Qt::PartiallyChecked << 0;
        QTest::newRow("none checked") << 3 << QList<int>{0, 1, 2} << Qt::Unchecked << 0;
    }
    void selectAllFollowsTheUncheckedEntries()
    {
        QFETCH(int, entries);
        QFETCH(QList<int>, unchecked);
        QFETCH(Qt::CheckState, state);
        QFETCH(int, uncheckedAfterTap);
        QList<PhotoBatchItemPtr> queue;
        for (int i = 0; i < entries; ++i)
            queue.append(item(QString::number(3000 + i), 4));
        PhotoBatchExclusion excluded;
        // Marks are raw pointers, so the exclusion owns nothing, and each entry must stay alive in
        // the queue while it is marked.
        for (int i : unchecked)
            excluded.insert(queue[i].get());
        // The selection is the queue without the marked entries; for example, 3 entries with 1
        // unchecked leave 2.
        QCOMPARE(photoBatchSelected(queue, excluded).size(), entries - unchecked.size());
        QCOMPARE(photoBatchSelectAllState(queue, excluded), state);
        photoBatchToggleAll(queue, excluded);
        QCOMPARE(excluded.size(), uncheckedAfterTap);
    }

    // An edit that makes an entry the same lot as another merges the two; checked pieces are
    // never dropped with unchecked ones.
    void anEditedEntryMergesAndKeepsCheckedPieces_data()
    {
        QTest::addColumn<bool>("editedChecked");
        QTest::addColumn<bool>("otherChecked");
        QTest::addColumn<bool>("mergedChecked");
        QTest::newRow("both checked") << true << true << true;
        QTest::newRow("checked into unchecked") << true << false << true;
        QTest::newRow("unchecked into checked") << false << true << true;
        QTest::newRow("both unchecked") << false << false << false;
    }
    void anEditedEntryMergesAndKeepsCheckedPieces()
    {
        QFETCH(bool, editedChecked);
        QFETCH(bool, otherChecked);
        QFETCH(bool, mergedChecked);
        // other holds 2 pieces of 3001 in colour 4, and edited holds 1 piece of 3001 in colour 15.
        // They differ only by colour, and third stays distinct throughout.
        const PhotoBatchItemPtr other = item(QStringLiteral("3001"), 4, 2);
        const PhotoBatchItemPtr third = item(QStringLiteral("3003"), 15);
        const PhotoBatchItemPtr edited = item(QStringLiteral("3001"), 15);
        QList<PhotoBatchItemPtr> queue{edited, third, other};
        PhotoBatchExclusion excluded;
        if (!editedChecked)
            excluded.insert(edited.get());
        if (!otherChecked)
            excluded.insert(other.get());

        // With part, colour, condition and place now equal, requeue folds edited into other: 2 + 1
        // pieces give the 3 checked below.
        edited->colorId = 4; // now the same lot as `other`
        // The returned holder is the entry that now carries the pieces, here the older one and not
        // the edited one.
        const PhotoBatchItemPtr holder = requeuePhotoBatchItem(queue, excluded, edited);

        QCOMPARE(holder, other);
        // edited leaves the queue, and other moves from last to first, ahead of third.
        QCOMPARE(queue, (QList<PhotoBatchItemPtr>{other, third}));
        QCOMPARE(other->quantity, 3);
        // The merged entry is checked if either side was checked, so only the "both unchecked" row
        // keeps it excluded.
        QCOMPARE(!excluded.contains(other.get()), mergedChecked);
        // The merged-away entry's pointer must not remain in the exclusion once the entry has left
        // the queue.
        QVERIFY(!excluded.contains(edited.get()));
        QVERIFY(!excluded.contains(third.get()));
    }

    void anEditedEntryThatMergesWithNothingComesToTheFrontWithItsMark()
    {
        const PhotoBatchItemPtr first = item(QStringLiteral("3001"), 4);
        const PhotoBatchItemPtr edited = item(QStringLiteral("3003"), 15);
        QList<PhotoBatchItemPtr> queue{first, edited};
        // edited starts unchecked, and the test checks that this mark survives requeueing.
        PhotoBatchExclusion excluded{edited.get()};
        QCOMPARE(requeuePhotoBatchItem(queue, excluded, edited), edited);
        // No other entry is the same lot, so edited only moves to the front.
        QCOMPARE(queue, (QList<PhotoBatchItemPtr>{edited, first}));
        QVERIFY(excluded.contains(edited.get()));

        // Removing an entry drops it from the queue and drops its pointer from the exclusion,
        // which leaves the exclusion empty here.
        removePhotoBatchItem(queue, excluded, edited);
        QCOMPARE(queue, QList<PhotoBatchItemPtr>{first});
        QVERIFY(excluded.isEmpty());
    }

    // The place for all checked entries is the user's choice: no later suggestion moves them.
    void thePlaceForAllGoesIntoTheWrittenRows()
    {
        // a starts with a suggested place "old", which the place for all must replace and stop
        // treating as a suggestion.
        const PhotoBatchItemPtr a = item(QStringLiteral("3001"), 4, 2, QStringLiteral("old"));
        a->locationSuggested = true;
        const PhotoBatchItemPtr b = item(QStringLiteral("3003"), 15, 5);
        b->condition = QStringLiteral("U");
        // This entry is unchecked, so setPhotoBatchPlace never receives it and its place "kept"
        // must survive.
        const PhotoBatchItemPtr unchecked = item(QStringLiteral("3020"), 0, 1, QStringLiteral("kept"));
        QList<PhotoBatchItemPtr> queue{a, b, unchecked};
        const PhotoBatchExclusion excluded{unchecked.get()};
        const QList<PhotoBatchItemPtr> selected = photoBatchSelected(queue, excluded);

        // The place is applied only to the selection, not to the whole queue.
        setPhotoBatchPlace(selected, QStringLiteral("box"));
        QVERIFY(a->locationChosen && !a->locationSuggested);
        QCOMPARE(unchecked->locationId, QStringLiteral("kept"));

        const QList<archive::LotImportRow> lots = photoBatchLotRows(selected);
        QCOMPARE(lots.size(), 2);
        // The rows follow the selection order and carry part, colour, condition, the chosen place,
        // an empty field and the quantity.
        QCOMPARE(lots[0], (archive::LotImportRow{QStringLiteral("3001"), 4, QStringLiteral("N"), QStringLiteral("box"), {}, 2}));
        QCOMPARE(lots[1], (archive::LotImportRow{QStringLiteral("3003"), 15, QStringLiteral("U"), QStringLiteral("box"), {}, 5}));
        const QList<archive::WantedImportRow> wanted = photoBatchWantedRows(selected);
        // Wanted rows carry no place; the second one keeps b's condition "U" and quantity 5.
        QCOMPARE(wanted[1], (archive::WantedImportRow{QStringLiteral("3003"), 15, QStringLiteral("U"), {}, 5}));
        const QList<archive::StockChange> changes = photoBatchStockChanges(selected);
        QCOMPARE(changes.size(), 2);
        // Each stock change adds the entry's quantity at the chosen place, here 5 pieces of 3003
        // into "box".
        QCOMPARE(changes[1].delta, 5);
        QCOMPARE(changes[1].locationId, QStringLiteral("box"));
        QCOMPARE(changes[1].partNum, QStringLiteral("3003"));
    }

    // Adding needs a non-empty selection, no save running, and for each checked entry a colour, at
    // least one piece and no colour read in progress. The missing count covers only what the user
    // must supply, a colour or pieces. An unchecked entry without a colour blocks nothing, as the
    // "ready" row shows.
    void addSelectedNeedsReadyCheckedEntries_data()
    {
        QTest::addColumn<std::optional<int>>("uncheckedColor");
        QTest::addColumn<std::optional<int>>("checkedColor");
        QTest::addColumn<int>("checkedQuantity");
        QTest::addColumn<bool>("readingColors");
        QTest::addColumn<bool>("saving");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("missing");
        const std::optional<int> none;
        const std::optional<int> red(4);
        QTest::newRow("ready") << none << red << 1 << false << false << true << 0;
        QTest::newRow("saving") << red << red << 1 << false << true << false << 0;
        QTest::newRow("checked without colour") << red << none << 1 << false << false << false << 1;
        QTest::newRow("checked without pieces") << red << red << 0 << false << false << false << 1;
        // Another part chosen, its colours not read yet: waits, but lacks nothing the user must give.
        QTest::newRow("colours being read") << red << red << 1 << true << false << false << 0;
        // A colour the catalogue does not know is still a colour.
        QTest::newRow("unknown colour id") << red << std::optional<int>(9999) << 1 << false << false << true << 0;
    }
    void addSelectedNeedsReadyCheckedEntries()
    {
        QFETCH(std::optional<int>, uncheckedColor);
        QFETCH(std::optional<int>, checkedColor);
        QFETCH(int, checkedQuantity);
        QFETCH(bool, readingColors);
        QFETCH(bool, saving);
        QFETCH(bool, enabled);
        QFETCH(int, missing);
        // Only this entry varies; the other is excluded below, so its colour can matter only
        // through the selection.
        const PhotoBatchItemPtr checked = item(QStringLiteral("3001"), checkedColor, checkedQuantity);
        checked->readingColors = readingColors;
        const PhotoBatchItemPtr unchecked = item(QStringLiteral("3003"), uncheckedColor);
        const QList<PhotoBatchItemPtr> queue{checked, unchecked};
        // The exclusion is passed inline and holds only the unchecked entry.
        const QList<PhotoBatchItemPtr> selected = photoBatchSelected(queue, {unchecked.get()});
        QCOMPARE(photoBatchCanAddSelected(selected, saving), enabled);
        QCOMPARE(photoBatchNotReady(selected), missing);
        // An empty selection is never ready, even when no save is running.
        QCOMPARE(photoBatchCanAddSelected({}, false), false);
    }

    // The questions before leaving: the queue, the photos still to recognise, or both.
    void theQuestionBeforeLeaving_data()
    {
        // Each row gives the queued entry count, the count of photos still to recognise, and the
        // expected title and message. An empty title means no question is expected.
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("photos");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing to lose") << 0 << 0 << QString() << QString();
        // With entries present, the title asks about the parts; with only photos, it asks about
        // stopping.
        QTest::newRow("entries") << 2 << 0 << QStringLiteral("Discard the recognized parts?")
                                 << QStringLiteral("The parts in the list haven't been added yet and will be lost.");
        QTest::newRow("one photo") << 0 << 1 << QStringLiteral("Stop recognizing the photos?")
                                   << QStringLiteral("1 photo hasn't been recognized yet and will be dropped.");
        // With both present, the two sentences join with one space. The photo count is pluralised,
        // so 1 gives "photo" and 3 gives "photos".
        QTest::newRow("both") << 1 << 3 << QStringLiteral("Discard the recognized parts?")
                              << QStringLiteral("The parts in the list haven't been added yet and will be lost. "
                                                "3 photos haven't been recognized yet and will be dropped.");
    }
    void theQuestionBeforeLeaving()
    {
        QFETCH(int, entries);
        QFETCH(int, photos);
        QFETCH(QString, title);
        QFETCH(QString, message);
        const std::optional<PhotoBatchLeaveQuestion> question =
            photoBatchLeaveQuestion(english(), entries, photos);
        // The question exists exactly when the row expects a title, so 0 entries and 0 photos give
        // none.
        QCOMPARE(question.has_value(), !title.isEmpty());
        if (question) {
            QCOMPARE(question->title, title);
            QCOMPARE(question->message, message);
        }
    }

    // The line reads colour, then " · ", then place. The place shows as the tree path "Cabinet ›
    // Drawer" or as "No location". An unknown colour, or a colour table not yet loaded, shows
    // "Choose the color" and sets missingColor. Wanted rows leave out the place part.
    void theRowLineSaysColourAndPlace_data()
    {
        QTest::addColumn<std::optional<int>>("colorId");
        QTest::addColumn<bool>("colorsLoaded");
        QTest::addColumn<std::optional<QString>>("place");
        QTest::addColumn<bool>("treeLoaded");
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("missing");
        const std::optional<QString> drawer = QStringLiteral("d");
        QTest::newRow("colour and place") << std::optional<int>(4) << true << drawer << true << false
                                          << QStringLiteral("Red · Cabinet › Drawer") << false;
        QTest::newRow("no place") << std::optional<int>(4) << true << std::optional<QString>() << true << false
                                  << QStringLiteral("Red · No location") << false;
        QTest::newRow("tree loading") << std::optional<int>(4) << true << drawer << false << false
                                      << QStringLiteral("Red · No location") << false;
        QTest::newRow("unknown colour") << std::optional<int>(9999) << true << drawer << true << false
                                        << QStringLiteral("Choose the color · Cabinet › Drawer") << true;
        QTest::newRow("colours loading") << std::optional<int>(4) << false << drawer << true << false
                                         << QStringLiteral("Choose the color · Cabinet › Drawer") << true;
        QTest::newRow("no colour, wanted") << std::optional<int>() << true << drawer << true << true
                                           << QStringLiteral("Choose the color") << true;
        QTest::newRow("wanted") << std::optional<int>(4) << true << drawer << true << true << QStringLiteral("Red")
                                << false;
    }
    void theRowLineSaysColourAndPlace()
    {
        QFETCH(std::optional<int>, colorId);
        QFETCH(bool, colorsLoaded);
        QFETCH(std::optional<QString>, place);
        QFETCH(bool, treeLoaded);
        QFETCH(bool, wanted);
        QFETCH(QString, text);
        QFETCH(bool, missing);
        // The table knows only id 4, so 9999 counts as unknown even though it is set.
        const QHash<int, catalog::CatalogColor> colors{{4, {4, QStringLiteral("Red"), QStringLiteral("C91A09")}}};
        archive::Location cabinet;
        cabinet.id = QStringLiteral("c");
        cabinet.name = QStringLiteral("Cabinet");
        archive::Location drawer;
        drawer.id = QStringLiteral("d");
        drawer.parentId = cabinet.id;
        drawer.name = QStringLiteral("Drawer");
        // The drawer's parent is the cabinet, so place "d" resolves to the two-step path.
        const archive::LocationTree tree({cabinet, drawer});
        // A null table or tree stands for data still loading. The row then falls back to "Choose
        // the color" or "No location".
        const PhotoBatchRowLine line = photoBatchRowLine(english(), *item(QStringLiteral("3001"), colorId, 1, place),
                                                         colorsLoaded ? &colors : nullptr, treeLoaded ? &tree : nullptr,
                                                         wanted);
        QCOMPARE(line.text, text);
        QCOMPARE(line.missingColor, missing);
        // The resolved colour is present exactly when the line does not ask for one.
        QCOMPARE(line.color.has_value(), !missing);
    }

    // next is the archive's next undo step, and own is the page's last addition. Undo is allowed
    // only when both exist, are equal and no save runs. A later move, or an older addition
    // differing by lot id "b", disables it.
    void undoReachesOnlyThePagesOwnLastAddition_data()
    {
        using archive::ArchiveOp;
        QTest::addColumn<std::optional<archive::ArchiveChange>>("next");
        QTest::addColumn<std::optional<archive::ArchiveChange>>("own");
        QTest::addColumn<bool>("saving");
        QTest::addColumn<bool>("enabled");
        // One value serves as both next and own, so the enabled rows compare equal changes.
        const auto added = std::optional(change(ArchiveOp::addStock, QStringLiteral("a")));
        QTest::newRow("own addition next") << added << added << false << true;
        QTest::newRow("while saving") << added << added << true << false;
        QTest::newRow("a move came after") << std::optional(change(ArchiveOp::moveLots, QStringLiteral("a"))) << added
                                           << false << false;
        // After Ctrl+Z elsewhere undid the page's addition, an older addition is next.
        QTest::newRow("an older addition") << std::optional(change(ArchiveOp::addStock, QStringLiteral("b"))) << added
                                           << false << false;
        QTest::newRow("nothing to undo") << std::optional<archive::ArchiveChange>() << added << false << false;
        QTest::newRow("nothing added") << added << std::optional<archive::ArchiveChange>() << false << false;
    }
    void undoReachesOnlyThePagesOwnLastAddition()
    {
        QFETCH(std::optional<archive::ArchiveChange>, next);
        QFETCH(std::optional<archive::ArchiveChange>, own);
        QFETCH(bool, saving);
        QFETCH(bool, enabled);
        QCOMPARE(photoBatchCanUndo(next, own, saving), enabled);
    }
};

// The rules are exercised without any widget, so a GUI-less test main suffices.
QTEST_GUILESS_MAIN(TestPhotoBatchRules)
#include "tst_photo_batch_rules.moc"

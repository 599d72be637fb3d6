#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_repository.h"
#include "data/catalog/catalog_test_dump.h"
#include "int_notifier.h"
#include "providers.h"
#include "support/test_support.h"
#include "ui/placement/placement_choice_dialog.h"
#include "ui/placement/placement_page.h"
#include "ui/placement/placement_tile.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/message_area.h"
#include "ui/shared/top_bar.h"
#include "ui/undo/undo_buttons.h"
#include "ui/view_test_support.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::ui;
using namespace kelvara::ui::placement;
using kelvara::test::await;

namespace {

// A placement page over a real archive in a shown English window. Every piece of 3001 takes
// 64 mm³; a cabinet with two drawers of 1,000 mm³ (600 usable), the first holding 2 red 3001.
class PageFixture
{
public:
    explicit PageFixture(bool withPartSizes = true)
        : window(QSize(900, 800))
    {
        test::applyTheme();
        test::pointCatalogServerAtNothing();
        const QString sizes = dir.filePath(QStringLiteral("part_sizes.csv.gz"));
        if (withPartSizes)
            test::writeFile(sizes, test::gzip("part,x,y,z\n3001,10,10,10\n"));
        services = AppServices::initialize(dir.filePath(QStringLiteral("support")));
        providers = std::make_unique<Providers>(*services, sizes);
        const QString room =
            await(repo().addLocation({.kind = LocationKind::warehouse, .name = QStringLiteral("Room")}));
        cabinet = await(repo().addLocation({.kind = LocationKind::cabinet,
                                            .name = QStringLiteral("Cabinet"),
                                            .parentId = room,
                                            .innerSize = InnerSize{20, 10, 10}}));
        await(repo().setGrid(cabinet, 1, 2));
        drawer1 = drawer(QStringLiteral("Drawer 1"), 0);
        drawer2 = drawer(QStringLiteral("Drawer 2"), 1);
        await(repo().addStock(QStringLiteral("3001"), 4, 2, QStringLiteral("N"), drawer1));
        new QVBoxLayout(&window.window);
        window.window.layout()->setContentsMargins(0, 0, 0, 0);
    }

    ~PageFixture()
    {
        delete page;
        providers.reset();
        services.reset();
    }

    ArchiveRepository &repo() const { return *services->archive().repository(); }

    QString drawer(const QString &name, int col)
    {
        return await(repo().addLocation({.kind = LocationKind::drawer,
                                         .name = name,
                                         .parentId = cabinet,
                                         .cell = GridCell{0, col, 1, 1}}));
    }

    // A lot without a place. The page lists the most recently changed first and the archive
    // keeps times to the second: one lot a second, so that the order is certain.
    void unplaced(int color, qint64 quantity)
    {
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > second, 10000);
        await(repo().addStock(QStringLiteral("3001"), color, quantity, QStringLiteral("N"), std::nullopt));
    }

    // Opens the page and waits until it shows the archive as it is now.
    void open()
    {
        page = new PlacementPage(*providers);
        window.window.layout()->addWidget(page);
        if (!window.show())
            qFatal("the test window was not shown");
        waitUntilShown();
    }

    void waitUntilShown()
    {
        QTRY_VERIFY_WITH_TIMEOUT(providers->placementPlannerProvider().isReady() && !page->isLoading(), 10000);
        test::settle(20);
    }

    // Each card as "suggestion | detail", or "suggestion" when there is no place.
    QStringList cards() const
    {
        QStringList texts;
        for (PlacementTile *tile : page->tiles()) {
            const QString detail = tile->detailText();
            texts.append(detail.isEmpty() ? tile->suggestionText() : tile->suggestionText() + " | " + detail);
        }
        return texts;
    }

    // The lots as "color@place xN", sorted, as the live query gives them now.
    QStringList lots() const
    {
        QStringList texts;
        for (const Lot &lot : providers->lotsProvider().valueOr({}))
            texts.append(QStringLiteral("%1@%2 x%3")
                             .arg(lot.colorId)
                             .arg(lot.locationId ? placeName(*lot.locationId) : QStringLiteral("-"))
                             .arg(lot.quantity));
        texts.sort();
        return texts;
    }

    QString placeName(const QString &id) const
    {
        if (id == drawer1)
            return QStringLiteral("D1");
        if (id == drawer2)
            return QStringLiteral("D2");
        return id;
    }

    AlertDialog *dialog() const { return qobject_cast<AlertDialog *>(DialogHost::of(&window.window).top()); }

    // Opens the choice dialog of the card at `index` by a click on the card.
    PlacementChoiceDialog *choose(int index)
    {
        PlacementTile *tile = page->tiles().at(index);
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() / 2, tile->height() / 2));
        if (!QTest::qWaitFor([this] { return dialog() != nullptr; }, 5000))
            return nullptr;
        return qobject_cast<PlacementChoiceDialog *>(dialog());
    }

    void clickRow(PlacementChoiceDialog *choice, const QString &title)
    {
        for (ListTile *row : choice->rows()) {
            if (row->titleLabel() && row->titleLabel()->text() == title) {
                QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
                return;
            }
        }
        QFAIL(qPrintable("no row " + title));
    }

    int changes() const { return services->localChanges().value(); }

    QTemporaryDir dir;
    test::TestWindow window;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<Providers> providers;
    QString cabinet;
    QString drawer1;
    QString drawer2;
    PlacementPage *page = nullptr;
};

const QString path1 = QStringLiteral("Room › Cabinet › Drawer 1");
const QString path2 = QStringLiteral("Room › Cabinet › Drawer 2");

} // namespace

class TestPlacementPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::English); }
    void applySuggestionsThenUndo();
    void nothingToPlaceShowsOnlyTheEmptyState();
    void leavingALotOutAndBack();
    void anotherPlaceThenCapacityQuestion();
    void applyRefusedByABusyArchive();
    void failuresInTheUsersLanguage_data();
    void failuresInTheUsersLanguage();
};

void TestPlacementPage::applySuggestionsThenUndo()
{
    PageFixture f;
    f.unplaced(1, 2);
    f.unplaced(4, 3);
    f.open();
    QCOMPARE(f.page->summaryLabel()->text(),
             QStringLiteral("2 lots without a location: 2 with a suggestion. Tap a lot to pick another place."));
    QVERIFY(!f.page->noMeasuresCard()->isVisibleTo(f.page));
    // The red lot joins its part and colour, the blue one its part; the drawer would then hold
    // 5 and then 7 pieces of 64 mm³ in its 600 usable mm³: 53 % and 75 %.
    QCOMPARE(f.cards(), (QStringList{path1 + " | this piece is already there · 53% full",
                                     path1 + " | same part, other color · 75% full"}));
    QCOMPARE(f.page->applyButton()->text(), QStringLiteral("Place 2 lots"));

    QTest::mouseClick(f.page->applyButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.page->currentBody(), f.page->emptyState(), 10000);
    QTRY_COMPARE(f.lots(), (QStringList{"1@D1 x2", "4@D1 x5"}));

    // One change, undone from the page's own bar.
    auto *undo = f.page->topBar()->findChild<UndoButtons *>();
    QVERIFY(undo);
    QTRY_VERIFY(undo->undoButton()->isEnabled());
    QTest::mouseClick(undo->undoButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.page->tiles().size(), 2, 10000);
    QTRY_COMPARE(f.page->currentBody() == f.page->emptyState(), false);
    QTRY_COMPARE(f.lots(), (QStringList{"1@- x2", "4@- x3", "4@D1 x2"}));
    QTRY_VERIFY(f.page->applyButton()->isEnabled());
}

void TestPlacementPage::nothingToPlaceShowsOnlyTheEmptyState()
{
    PageFixture f;
    f.open();
    QCOMPARE(f.page->currentBody(), f.page->emptyState());
    QVERIFY(f.page->emptyState()->findChild<QLabel *>() != nullptr);
    QVERIFY(f.page->tiles().isEmpty());
}

void TestPlacementPage::leavingALotOutAndBack()
{
    PageFixture f;
    f.unplaced(1, 2);
    f.unplaced(4, 3);
    f.open();

    // Unchecked: stays without a place, and the other lot is planned without it.
    QTest::mouseClick(f.page->tiles().at(0)->checkBox(), Qt::LeftButton);
    QCOMPARE(f.cards(), (QStringList{"Stays without a location", path1 + " | same part, other color · 43% full"}));
    QCOMPARE(f.page->applyButton()->text(), QStringLiteral("Place 1 lot"));
    QVERIFY(f.page->tiles().at(0)->checkBox()->isEnabled());
    QVERIFY(!f.page->tiles().at(0)->checkBox()->isChecked());

    // The same from the dialog for the other lot: nothing left to apply.
    PlacementChoiceDialog *choice = f.choose(1);
    QVERIFY(choice);
    f.clickRow(choice, QStringLiteral("Leave without a location"));
    QTRY_COMPARE(f.cards(), (QStringList{"Stays without a location", "Stays without a location"}));
    QCOMPARE(f.page->applyButton()->text(), QStringLiteral("Place 0 lots"));
    QVERIFY(!f.page->applyButton()->isEnabled());

    // A pinned lot's dialog offers the way back instead of the options.
    choice = f.choose(1);
    QVERIFY(choice);
    QCOMPARE(choice->rows().at(0)->titleLabel()->text(), QStringLiteral("Use the automatic suggestion"));
    f.clickRow(choice, QStringLiteral("Use the automatic suggestion"));
    QTRY_COMPARE(f.cards().at(1), path1 + " | same part, other color · 43% full");
    // Checking the box returns the first lot to its suggestion too.
    QTest::mouseClick(f.page->tiles().at(0)->checkBox(), Qt::LeftButton);
    QCOMPARE(f.cards(), (QStringList{path1 + " | this piece is already there · 53% full",
                                     path1 + " | same part, other color · 75% full"}));
    QCOMPARE(f.page->applyButton()->text(), QStringLiteral("Place 2 lots"));
    QTRY_COMPARE(f.lots(), (QStringList{"1@- x2", "4@- x3", "4@D1 x2"}));
}

void TestPlacementPage::anotherPlaceThenCapacityQuestion()
{
    PageFixture f;
    // Too many for any drawer: no suggestion.
    f.unplaced(1, 12);
    f.open();
    QCOMPARE(f.cards(), QStringList{"No place with enough room"});
    QVERIFY(!f.page->tiles().at(0)->checkBox()->isEnabled());
    QVERIFY(!f.page->applyButton()->isEnabled());

    PlacementChoiceDialog *choice = f.choose(0);
    QVERIFY(choice);
    QVERIFY(!choice->moveButton()->isVisible());
    f.clickRow(choice, QStringLiteral("Another location…"));
    QTRY_VERIFY(choice->chooser()->isVisible());
    QVERIFY(choice->moveButton()->isVisible());
    // "No location" in the chooser is no place to move to.
    QComboBox *combo = choice->chooser()->comboBox();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Up);
    QCOMPARE(choice->chooser()->value(), std::nullopt);
    QVERIFY(!choice->moveButton()->isEnabled());
    // No location, Room, Cabinet, Drawer 1, Drawer 2.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(choice->chooser()->value(), std::optional(f.drawer2));
    QVERIFY(choice->moveButton()->isEnabled());
    QTest::mouseClick(choice->moveButton(), Qt::LeftButton);
    // 12 pieces of 600 usable mm³ worth 768 mm³: 128 %.
    QTRY_COMPARE(f.cards(), QStringList{path2 + " | your choice · 128% full"});
    QVERIFY(f.page->tiles().at(0)->checkBox()->isChecked());

    // A double click asks once: the button is off from the first click on. The question is
    // cancelled: nothing is written and the button comes back.
    const int before = f.changes();
    QTest::mouseClick(f.page->applyButton(), Qt::LeftButton);
    QTest::mouseClick(f.page->applyButton(), Qt::LeftButton);
    QVERIFY(!f.page->applyButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(f.dialog() != nullptr, 20000);
    test::settle(100);
    QCOMPARE(DialogHost::of(&f.window.window).dialogs().size(), 1);
    QCOMPARE(f.dialog()->buttons().size(), 2);
    QTest::mouseClick(f.dialog()->buttons().at(0), Qt::LeftButton);
    QTRY_VERIFY(f.page->applyButton()->isEnabled());
    QCOMPARE(f.changes(), before);
    QTRY_COMPARE(f.lots(), (QStringList{"1@- x12", "4@D1 x2"}));

    // Going on anyway writes it, once, however often the button is clicked meanwhile.
    QTest::mouseClick(f.page->applyButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.dialog() != nullptr, 20000);
    QTest::mouseClick(f.dialog()->buttons().at(1), Qt::LeftButton);
    QTest::mouseClick(f.page->applyButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.page->currentBody(), f.page->emptyState(), 10000);
    QTRY_COMPARE(f.lots(), (QStringList{"1@D2 x12", "4@D1 x2"}));
    test::settle(100);
    QCOMPARE(f.changes(), before + 1);
    QCOMPARE(DialogHost::of(&f.window.window).dialogs().size(), 0);
}

// Another program in the middle of a change holds the archive: applying waits its turn, is
// refused and says what was not done and why; nothing was placed, the suggestions stay and the
// button comes back for another try, which goes through once the other program is done.
void TestPlacementPage::applyRefusedByABusyArchive()
{
    PageFixture f;
    f.unplaced(1, 2);
    f.unplaced(4, 3);
    f.open();
    const QStringList suggested = f.cards();
    const int before = f.changes();

    test::DatabaseHeldElsewhere otherProgram(QDir(f.dir.path()).filePath(QStringLiteral("support/kelvara.db")));
    QVERIFY(otherProgram.isHeld());
    QTest::mouseClick(f.page->applyButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(
        MessageArea::of(&f.window.window).text(),
        QStringLiteral("The lots were not placed: the archive is in use by another program. Try again."), 30000);
    QTRY_VERIFY(f.page->applyButton()->isEnabled());
    QCOMPARE(f.cards(), suggested);
    QCOMPARE(f.lots(), (QStringList{"1@- x2", "4@- x3", "4@D1 x2"}));
    QCOMPARE(f.changes(), before);

    otherProgram.release();
    QTest::mouseClick(f.page->applyButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.page->currentBody(), f.page->emptyState(), 10000);
    QTRY_COMPARE(f.lots(), (QStringList{"1@D1 x2", "4@D1 x5"}));
}

// A planner that cannot be built is told in the user's language, and in the next one when the
// language changes; its own message (the database's English, say) goes to the debug log once.
void TestPlacementPage::failuresInTheUsersLanguage_data()
{
    QTest::addColumn<bool>("partSizes");
    QTest::addColumn<QByteArray>("breaking");
    QTest::addColumn<QString>("diagnostic");
    QTest::newRow("no part sizes") << false << QByteArray() << "The part-size table is missing or damaged.";
    QTest::newRow("lots unreadable") << true << QByteArray("ALTER TABLE lots RENAME TO lots_away")
                                     << "no such table: lots";
}

void TestPlacementPage::failuresInTheUsersLanguage()
{
    QFETCH(bool, partSizes);
    QFETCH(QByteArray, breaking);
    QFETCH(QString, diagnostic);
    PageFixture f(partSizes);
    f.unplaced(4, 3);
    if (!breaking.isEmpty()) {
        QVERIFY(test::changeDatabaseElsewhere(QDir(f.dir.path()).filePath(QStringLiteral("support/kelvara.db")), breaking));
    }
    f.window.scope.setPreferredLanguage(QStringLiteral("de"));
    const QRegularExpression logged(QRegularExpression::escape(diagnostic));
    // Logged once: the first time is expected, any other fails.
    QTest::ignoreMessage(QtWarningMsg, logged);
    QTest::failOnWarning(logged);
    f.page = new PlacementPage(*f.providers);
    f.window.window.layout()->addWidget(f.page);
    QVERIFY(f.window.show());
    QTRY_VERIFY_WITH_TIMEOUT(f.providers->placementPlannerProvider().hasError(), 10000);
    QTRY_COMPARE(f.page->currentBody(), f.page->errorLabel()->parentWidget());
    QCOMPARE(f.page->errorLabel()->text(), QStringLiteral("Die Daten konnten nicht gelesen oder gespeichert werden."));

    f.window.scope.setPreferredLanguage(QStringLiteral("en"));
    QTRY_COMPARE(f.page->errorLabel()->text(), QStringLiteral("The data could not be read or saved."));
    QCOMPARE(f.page->currentBody(), f.page->errorLabel()->parentWidget());
}

QTEST_MAIN(TestPlacementPage)
#include "tst_placement_page.moc"

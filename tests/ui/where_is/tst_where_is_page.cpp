#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "data/archive/archive_repository.h"
#include "labels/label_uri.h"
#include "providers.h"
#include "support/test_support.h"
#include "ui/grid/grid_page.h"
#include "ui/inventory/inventory_page.h"
#include "ui/shared/clamped_label.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/message_area.h"
#include "ui/shared/navigator.h"
#include "ui/shared/placeholder_page.h"
#include "ui/shared/top_bar.h"
#include "ui/view_test_support.h"
#include "ui/where_is/part_card.h"
#include "ui/where_is/where_is_page.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::ui;
using namespace kelvara::ui::where_is;
using kelvara::test::await;

namespace {

// A where-is page over a real archive in a shown English window, without a catalogue: a cabinet
// with a grid and a drawer in its cell A1, a box in no grid, and lots of 3001 in both, in no
// place, and used.
class PageFixture
{
public:
    PageFixture()
        : window(QSize(800, 900))
    {
        test::applyTheme();
        test::pointCatalogServerAtNothing();
        services = AppServices::initialize(dir.path());
        providers = std::make_unique<Providers>(*services);
        cabinet = await(repo().addLocation({.kind = LocationKind::cabinet, .name = QStringLiteral("Cabinet")}));
        await(repo().setGrid(cabinet, 2, 2));
        drawer = await(repo().addLocation({.kind = LocationKind::drawer,
                                           .name = QStringLiteral("A1"),
                                           .parentId = cabinet,
                                           .cell = GridCell{0, 0, 1, 1}}));
        box = await(repo().addLocation({.kind = LocationKind::box, .name = QStringLiteral("Box")}));
        await(repo().addStock(QStringLiteral("3001"), 4, 5, QStringLiteral("N"), drawer));
        await(repo().addStock(QStringLiteral("3001"), 4, 3, QStringLiteral("N"), box));
        await(repo().addStock(QStringLiteral("3001"), 4, 2, QStringLiteral("N"), std::nullopt));
        await(repo().addStock(QStringLiteral("3001"), 1, 1, QStringLiteral("U"), drawer));
        await(repo().addStock(QStringLiteral("30010"), 4, 40, QStringLiteral("N"), box));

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

    QString name(const QString &id) const
    {
        if (id == cabinet)
            return QStringLiteral("cabinet");
        if (id == drawer)
            return QStringLiteral("drawer");
        if (id == box)
            return QStringLiteral("box");
        return id;
    }

    // The page alone in the window, or, `pushed`, on a page stack as the home page opens it, so
    // that it hides when a page opens on top of it.
    void open(const QString &query, bool pushed = false)
    {
        page = new WhereIsPage(*providers, query);
        if (pushed) {
            auto *stack = new Navigator;
            window.window.layout()->addWidget(stack);
            stack->setRoot(new QWidget);
            if (!window.show())
                qFatal("the test window was not shown");
            stack->push(page);
        } else {
            window.window.layout()->addWidget(page);
            if (!window.show())
                qFatal("the test window was not shown");
        }
        QTRY_VERIFY_WITH_TIMEOUT(providers->inventoryRowsProvider().isReady()
                                     && providers->locationTreeProvider().isReady(),
                                 10000);
        test::settle(50);
    }

    // The pages opened on top: "grid <container> <highlight>" for a grid page, "inventory
    // <path>" for the inventory of a place.
    QStringList opened() const
    {
        QStringList shown;
        for (QWidget *pushed : Navigator::of(&window.window).pushedPages()) {
            if (auto *grid = qobject_cast<grid::GridPage *>(pushed))
                shown.append(QStringLiteral("grid %1 %2").arg(name(grid->locationId()),
                                                               name(grid->highlightId().value_or("-"))));
            else if (auto *inventory = qobject_cast<inventory::InventoryPage *>(pushed))
                shown.append(QStringLiteral("inventory ") + inventory->topBar()->title());
        }
        return shown;
    }

    QLineEdit *field() const { return page->searchField(); }
    QString message() const { return MessageArea::of(&window.window).text(); }

    QTemporaryDir dir;
    test::TestWindow window;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<Providers> providers;
    QString cabinet;
    QString drawer;
    QString box;
    WhereIsPage *page = nullptr;
};

// Each lot row of a card as "place | colour".
QStringList rowTexts(PartCard *card)
{
    QStringList texts;
    for (ListTile *row : card->rows())
        texts.append(row->findChild<ClampedLabel *>()->text() + " | " + row->subtitleLabel()->text());
    return texts;
}

const QString placeId = QStringLiteral("3f2a8c1e-5b7d-4e19-9a0c-6d1e2f3a4b5c");

} // namespace

class TestWhereIsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::English); }
    void cardsAndOpeningPlaces();
    void emptyQueryFocusesAndShowsTheStates();
    void labels_data();
    void labels();
    void blankAfterAScannedLabel_data();
    void blankAfterAScannedLabel();
    void failuresInTheUsersLanguage_data();
    void failuresInTheUsersLanguage();
    void readKeptOutReadsAgain_data();
    void readKeptOutReadsAgain();
};

void TestWhereIsPage::cardsAndOpeningPlaces()
{
    PageFixture f;
    f.open(QStringLiteral("3001"));
    // Opened with a part number: the results at once, the field without focus.
    QVERIFY(!f.field()->hasFocus());
    QCOMPARE(f.page->currentResults(), f.page->resultsView());
    const QList<PartCard *> cards = f.page->cards();
    QCOMPARE(cards.size(), 2);
    // The exact number first, though 30010 has more pieces; three places, the lots without a
    // place counting as one.
    QCOMPARE(cards[0]->titleLabel()->text(), QStringLiteral("3001"));
    QCOMPARE(cards[0]->subtitleLabel()->text(), QStringLiteral("3001 · 11 pieces in 3 locations"));
    QCOMPARE(cards[1]->subtitleLabel()->text(), QStringLiteral("30010 · 40 pieces in 1 location"));
    QCOMPARE(rowTexts(cards[0]), (QStringList{"Cabinet › A1 | #1 · Used", "Box | #4", "Cabinet › A1 | #4",
                                              "No location | #4"}));

    const QList<ListTile *> rows = cards[0]->rows();
    // The quantities end in one column, also in the row without a place and its chevron.
    QSet<int> quantityEnds;
    for (ListTile *row : rows) {
        const QLabel *quantity = row->trailing()->findChild<QLabel *>();
        quantityEnds.insert(quantity->mapTo(cards[0], quantity->rect().topRight()).x());
    }
    QCOMPARE(quantityEnds.size(), 1);
    const auto tap = [](ListTile *row) {
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    };
    tap(rows[3]); // no place: nothing
    tap(rows[2]); // in the cabinet's grid: the grid page with the drawer highlighted
    tap(rows[1]); // in no grid: its inventory
    QCOMPARE(f.opened(), (QStringList{"grid cabinet drawer", "inventory Box"}));
    QVERIFY(!rows[3]->isActivatable());

    // The results follow the archive.
    await(f.repo().addStock(QStringLiteral("3001"), 4, 4, QStringLiteral("N"), f.box));
    QTRY_COMPARE(f.page->cards().value(0) ? f.page->cards()[0]->subtitleLabel()->text() : QString(),
                 QStringLiteral("3001 · 15 pieces in 3 locations"));
}

void TestWhereIsPage::emptyQueryFocusesAndShowsTheStates()
{
    PageFixture f;
    f.open(QString());
    QTRY_VERIFY(f.field()->hasFocus());
    QCOMPARE(f.page->currentResults(), f.page->startState());
    QTest::keyClicks(f.field(), QStringLiteral("   "));
    QTRY_COMPARE(f.page->currentResults(), f.page->startState());
    QTest::keyClicks(f.field(), QStringLiteral("technic"));
    QTRY_COMPARE(f.page->currentResults(), f.page->noResultsState());
    QCOMPARE(f.page->noResultsState()->titleLabel()->text(), QStringLiteral("No results"));
}

void TestWhereIsPage::labels_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("left");
    QTest::addColumn<bool>("notFound");

    // "box" and "unknown" stand for the box's id and an id of no place.
    QTest::newRow("pasted") << "paste" << "kelvara://loc/box" << QStringList{"inventory Box"} << "" << false;
    QTest::newRow("pasted, capitals") << "paste" << "KELVARA://LOC/box" << QStringList{"inventory Box"} << "" << false;
    // A typing scanner with Caps Lock on sends the id in capitals too.
    QTest::newRow("typed in capitals") << "type" << "KELVARA://LOC/BOX" << QStringList{"inventory Box"} << "" << false;
    QTest::newRow("pasted in capitals") << "paste" << "KELVARA://LOC/BOX" << QStringList{"inventory Box"} << "" << false;
    QTest::newRow("typed until complete") << "type" << "kelvara://loc/box" << QStringList{"inventory Box"} << ""
                                          << false;
    // Nothing at the id's first characters; Enter takes what is there.
    QTest::newRow("typed half an id, then Enter")
        << "type+enter" << "kelvara://loc/half" << QStringList{} << "" << true;
    QTest::newRow("unknown place") << "paste" << "kelvara://loc/unknown" << QStringList{} << "" << true;
    QTest::newRow("malformed escape") << "type+enter" << "kelvara://loc/%zz" << QStringList{}
                                      << "kelvara://loc/%zz" << false;
    QTest::newRow("extra segments") << "paste" << "kelvara://loc/box/x" << QStringList{} << "kelvara://loc/box/x"
                                    << false;
    // An East Asian input method types full width by default: the link reads as its plain form.
    QTest::newRow("pasted in full width") << "paste" << "ｋｅｌｖａｒａ：／／ｌｏｃ／WIDEBOX" << QStringList{"inventory Box"}
                                          << "" << false;
    QTest::newRow("typed in full width") << "type" << "ｋｅｌｖａｒａ：／／ｌｏｃ／WIDEBOX" << QStringList{"inventory Box"}
                                         << "" << false;
    QTest::newRow("id pasted in full width") << "paste" << "kelvara://loc/WIDEBOX" << QStringList{"inventory Box"} << ""
                                             << false;
}

void TestWhereIsPage::labels()
{
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(QStringList, opened);
    QFETCH(QString, left);
    QFETCH(bool, notFound);

    PageFixture f;
    f.open(QString());
    // The archive's ids are UUIDs, which a typing scanner completes.
    QString wideBox = f.box;
    for (QChar &c : wideBox)
        c = QChar(c.unicode() + 0xFEE0);
    text.replace(QStringLiteral("WIDEBOX"), wideBox)
        .replace(QStringLiteral("BOX"), f.box.toUpper())
        .replace(QStringLiteral("box"), f.box)
        .replace(QStringLiteral("unknown"), placeId)
        .replace(QStringLiteral("half"), f.box.left(8));
    left.replace(QStringLiteral("box"), f.box);
    if (how == QLatin1String("paste")) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(f.field(), Qt::Key_V, Qt::ControlModifier);
    } else {
        // One key a character, each with the text it types (keyClicks takes ASCII only).
        for (const QChar c : std::as_const(text))
            QTest::sendKeyEvent(QTest::Click, f.field(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        if (how == QLatin1String("type+enter"))
            QTest::keyClick(f.field(), Qt::Key_Return);
    }
    if (notFound)
        QTRY_COMPARE(f.message(), QStringLiteral("Location not found in this archive: it may have been deleted, or "
                                                 "this device isn't synced yet."));
    QTRY_COMPARE(f.opened(), opened);
    test::settle(50);
    QCOMPARE(f.opened(), opened);
    QCOMPARE(f.field()->text(), left);
    if (!notFound)
        QCOMPARE(f.message(), QString());
}

void TestWhereIsPage::blankAfterAScannedLabel_data()
{
    QTest::addColumn<Qt::Key>("blank");
    QTest::addColumn<bool>("known");
    for (const auto &[name, key] : {std::pair{"space", Qt::Key_Space}, {"tab", Qt::Key_Tab}, {"Enter", Qt::Key_Return}}) {
        QTest::addRow("%s after a place", name) << key << true;
        QTest::addRow("%s after no place", name) << key << false;
    }
}

// A scanner set to send a blank after each code types the label's link and then the blank, each
// key to whatever has the focus. The place opens and stays open; a link that names no place says
// so and leaves the field empty with the focus, ready for the next code. A search typed with
// blanks between its words still finds.
void TestWhereIsPage::blankAfterAScannedLabel()
{
    QFETCH(Qt::Key, blank);
    QFETCH(bool, known);
    PageFixture f;
    // As the home page opens it: on the page stack, so that it hides under the place's page.
    f.open(QString(), true);
    QTRY_VERIFY(f.field()->hasFocus());
    const auto scan = [blank](const QString &id) {
        QTest::keyClicks(nullptr, labels::LabelUri::forLocation(id));
        QTest::keyClick(static_cast<QWidget *>(nullptr), blank);
    };
    if (!known) {
        scan(placeId);
        QTRY_COMPARE(f.message(), QStringLiteral("Location not found in this archive: it may have been deleted, or "
                                                 "this device isn't synced yet."));
        QVERIFY(f.field()->hasFocus());
        QCOMPARE(f.field()->text(), QString());
    }
    scan(f.box);
    QTRY_COMPARE(f.opened(), QStringList{"inventory Box"});
    test::settle(100);
    QCOMPARE(f.opened(), QStringList{"inventory Box"});
    QCOMPARE(f.field()->text(), QString());

    Navigator::of(&f.window.window).pop();
    QTRY_VERIFY(f.field()->hasFocus());
    QTest::keyClicks(nullptr, QStringLiteral(" 30010 box "));
    QCOMPARE(f.field()->text(), QStringLiteral(" 30010 box "));
    QTRY_COMPARE(f.page->cards().size(), 1);
    QCOMPARE(f.page->cards()[0]->titleLabel()->text(), QStringLiteral("30010"));
}

// Rows that cannot be read are told in the user's language, and in the next one when the language
// changes; the database's own message goes to the debug log once, however often the search
// changes meanwhile, and the field stays usable.
void TestWhereIsPage::failuresInTheUsersLanguage_data()
{
    QTest::addColumn<QByteArray>("breaking");
    QTest::addColumn<QString>("diagnostic");
    QTest::newRow("lots unreadable") << QByteArray("ALTER TABLE lots RENAME TO lots_away") << "no such table: lots";
    QTest::newRow("places unreadable") << QByteArray("ALTER TABLE locations RENAME TO locations_away")
                                       << "no such table: locations";
}

void TestWhereIsPage::failuresInTheUsersLanguage()
{
    QFETCH(QByteArray, breaking);
    QFETCH(QString, diagnostic);
    PageFixture f;
    QVERIFY(test::changeDatabaseElsewhere(QDir(f.dir.path()).filePath(QStringLiteral("kelvara.db")), breaking));
    f.window.scope.setPreferredLanguage(QStringLiteral("de"));
    const QRegularExpression logged(QRegularExpression::escape(diagnostic));
    // Logged once: the first time is expected, any other fails.
    QTest::ignoreMessage(QtWarningMsg, logged);
    QTest::failOnWarning(logged);
    f.page = new WhereIsPage(*f.providers, QStringLiteral("3001"));
    f.window.window.layout()->addWidget(f.page);
    QVERIFY(f.window.show());
    QTRY_VERIFY_WITH_TIMEOUT(f.page->errorLabel()->isVisible(), 10000);
    QCOMPARE(f.page->currentResults(), f.page->errorLabel()->parentWidget());
    QCOMPARE(f.page->errorLabel()->text(), QStringLiteral("Die Daten konnten nicht gelesen oder gespeichert werden."));

    QTest::keyClicks(f.field(), QStringLiteral(" red"));
    QCOMPARE(f.field()->text(), QStringLiteral("3001 red"));
    // The rows may be read again meanwhile, and fail again: the page loads, then fails once more.
    QTRY_COMPARE(f.page->currentResults(), f.page->errorLabel()->parentWidget());
    f.window.scope.setPreferredLanguage(QStringLiteral("en"));
    QTRY_COMPARE(f.page->errorLabel()->text(), QStringLiteral("The data could not be read or saved."));
    test::settle(50);
}

void TestWhereIsPage::readKeptOutReadsAgain_data()
{
    test::readAgainRows(true);
}

// Another program keeps the archive from being read when the search first reads it: the page
// says so, with Retry, and reads again once the archive is free, without waiting for a write.
void TestWhereIsPage::readKeptOutReadsAgain()
{
    QFETCH(QString, how);
    PageFixture f;
    const int changes = f.services->localChanges().value();
    // Only the way under test reads again, unless it is the timer's.
    const test::ReadRetryPeriod period(how);

    test::DatabaseHeldElsewhere otherProgram(QDir(f.dir.path()).filePath(QStringLiteral("kelvara.db")),
                                             test::DatabaseHeldElsewhere::Keeps::readsOut);
    QVERIFY(otherProgram.isHeld());
    f.page = new WhereIsPage(*f.providers, QStringLiteral("3001"));
    f.window.window.layout()->addWidget(f.page);
    QVERIFY(f.window.show());
    QTRY_COMPARE_WITH_TIMEOUT(f.page->currentResults(), f.page->errorLabel()->parentWidget(), 30000);
    QCOMPARE(f.page->errorLabel()->text(),
             QStringLiteral("The data could not be read: the archive is in use by another program. Try again."));
    QVERIFY(f.page->retryButton()->isVisible());
    QCOMPARE(f.page->retryButton()->text(), QStringLiteral("Retry"));

    otherProgram.release();
    if (how == "retry") {
        QTest::mouseClick(f.page->retryButton(), Qt::LeftButton);
    } else if (how == "key") {
        QTest::keyClicks(f.field(), QStringLiteral(" "));
    } else if (how == "page") {
        delete f.page;
        f.page = new WhereIsPage(*f.providers, QStringLiteral("3001"));
        f.window.window.layout()->addWidget(f.page);
    } else if (how == "show") {
        f.page->hide();
        f.page->show();
    }
    QTRY_COMPARE_WITH_TIMEOUT(f.page->currentResults(), f.page->resultsView(), 30000);
    QCOMPARE(f.page->groups().size(), 2);
    QCOMPARE(f.services->localChanges().value(), changes);
}

QTEST_MAIN(TestWhereIsPage)
#include "tst_where_is_page.moc"

/*
 * Tests the overview page in two ways: its pure layout and ranking helpers are fed data rows, and
 * the real page is shown in a window over a real archive in a temporary support folder. Screen
 * builds the services, providers and window, and makes the page either at once or later through
 * openPage(). tileValues and rowTexts turn the page's stat tiles and list cards into plain strings
 * for comparison. Archive contents are written through the repository before showLoaded(), and the
 * tests then wait for the page to reflect them.
 */
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "data/catalog/catalog_test_dump.h"
#include "l10n/localizations_delegate.h"
#include "providers.h"
#include "support/test_support.h"
#include "ui/overview/overview_cards.h"
#include "ui/overview/overview_page.h"
#include "ui/overview/overview_rules.h"
#include "ui/shared/read_failure_card.h"
#include "ui/placement/placement_page.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/location_path.h"
#include "ui/shared/message_area.h"
#include "ui/shared/navigator.h"
#include "ui/shared/top_bar.h"
#include "ui/shared/wanted_list_card.h"
#include "../view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::overview;
using archive::LocationTotal;

namespace {

// The program's services over an empty support folder, and the overview in an English window.
struct Screen
{
    // Members are built in declaration order: the folder must exist before the services start on
    // its path, and the providers need the services.
    QTemporaryDir dir;
    std::unique_ptr<AppServices> services = AppServices::initialize(dir.path());
    Providers providers{*services};
    test::TestWindow window;
    OverviewPage *page = nullptr;

    // The page is made at once unless `later`: then by openPage().
    explicit Screen(QSize size = {900, 900}, bool later = false)
        : window(size)
    {
        // A margin-free layout lets the page fill the window; openPage() adds to this layout, so
        // it has to exist first.
        auto *layout = new QVBoxLayout(&window.window);
        layout->setContentsMargins(0, 0, 0, 0);
        if (!later)
            openPage();
    }

    void openPage()
    {
        page = new OverviewPage(providers, [] {});
        window.window.layout()->addWidget(page);
    }

    archive::ArchiveRepository &repo() { return *services->archive().repository(); }
    // The statistics are shown once the first totals have arrived.
    bool showLoaded()
    {
        // True only when the window is shown and the totals leave their hidden state within 5 s.
        return window.show() && QTest::qWaitFor([this] { return !page->totals()->isHidden(); }, 5000);
    }
};

QStringList tileValues(const StatGrid *grid)
{
    QStringList values;
    for (const StatTile *tile : grid->tiles())
        values << tile->valueLabel()->fullText();
    return values;
}

// The rows of a list card as the texts they show, joined with " | ".
QStringList rowTexts(const ListCard *card)
{
    QStringList rows;
    for (const QWidget *row : card->rows()) {
        QStringList parts;
        // Each row is read child by child: elided labels by their full text, location paths by
        // their path, and plain labels only when they hold text, so a row reads like "#4 | 520".
        for (const QObject *child : row->findChildren<QWidget *>()) {
            if (const auto *label = qobject_cast<const ElidedLabel *>(child))
                parts << label->fullText();
            else if (const auto *path = qobject_cast<const LocationPath *>(child))
                parts << path->path();
            else if (const auto *plain = qobject_cast<const QLabel *>(child); plain && !plain->text().isEmpty())
                parts << plain->text();
        }
        rows << parts.join(QStringLiteral(" | "));
    }
    return rows;
}

} // namespace

// The overview: its layout rules, its rankings and texts, and the page over a real archive.
class TestOverviewPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test::applyTheme(); }

    void statColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("tileWidth");
        // The widths fit a 12 spacing between tiles: (480 − 2·12)/3 = 152, (300 − 12)/2 = 144,
        // (100 − 12)/2 = 44, (800 − 4·12)/5 = 150.4 and (1068 − 48)/5 = 204; the columns never
        // drop below two or rise above five.
        QTest::newRow("480: three of 152") << 480 << 3 << 152.0;
        QTest::newRow("300: the lower limit") << 300 << 2 << 144.0;
        QTest::newRow("narrower still: two") << 100 << 2 << 44.0;
        QTest::newRow("1068: five, not six") << 1068 << 5 << 204.0;
        QTest::newRow("800: exactly five") << 800 << 5 << 150.4;
    }

    void statColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(double, tileWidth);
        QCOMPARE(overview::statColumns(width), columns);
        QCOMPARE(statTileWidth(width, columns), tileWidth);
    }

    void dotBar_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<qint64>("pieces");
        QTest::addColumn<qint64>("maxPieces");
        QTest::addColumn<int>("dots");
        // dotSlots(300) must be 20; pieces over the maximum times the slots give the dots, rounded
        // to nearest and never below one: 10/1000·20 = 0.2 → 1, 5/40·20 = 2.5 → 3, and 49/400·20 =
        // 2.45 → 2.
        QTest::newRow("the first colour fills 300") << 300.0 << qint64(1000) << qint64(1000) << 20;
        QTest::newRow("a tenth of 20") << 300.0 << qint64(10) << qint64(1000) << 1;
        QTest::newRow("0.02 of a dot is raised to one") << 300.0 << qint64(1) << qint64(1000) << 1;
        QTest::newRow("a half rounds up") << 300.0 << qint64(5) << qint64(40) << 3;
        QTest::newRow("just under a half rounds down") << 300.0 << qint64(49) << qint64(400) << 2;
        // The slot rows fit dots 12 wide placed every 15: 12 holds one, 27 = 12 + 15 holds two,
        // and 11 still gives one.
        QTest::newRow("one dot fits in 12") << 12.0 << qint64(7) << qint64(7) << 1;
        QTest::newRow("no room still shows one") << 11.0 << qint64(7) << qint64(7) << 1;
        QTest::newRow("27 holds two") << 27.0 << qint64(7) << qint64(7) << 2;
    }

    void dotBar()
    {
        QFETCH(double, width);
        QFETCH(qint64, pieces);
        QFETCH(qint64, maxPieces);
        QFETCH(int, dots);
        QCOMPARE(dotCount(pieces, maxPieces, dotSlots(width)), dots);
    }

    // A place ranks by the pieces of its own lots, not by those of the places inside it.
    void fullestRankByOwnPieces()
    {
        // The second field of a total holds the pieces compared below: the drawer's 500 ranks
        // first, and the nine bags follow with 10 to 18 pieces.
        QHash<QString, LocationTotal> totals{{QStringLiteral("cabinet"), {1, 5}},
                                             {QStringLiteral("drawer"), {3, 500}}};
        for (int i = 0; i < 9; ++i)
            totals.insert(QStringLiteral("bag%1").arg(i), {1, 10 + i});
        const QList<RankedLocation> ranked = fullestLocations(totals);
        QCOMPARE(ranked.size(), kTopRows);
        QCOMPARE(ranked.first(), (RankedLocation{QStringLiteral("drawer"), {3, 500}}));
        for (qsizetype i = 1; i < ranked.size(); ++i)
            QVERIFY(ranked.at(i - 1).total.pieces >= ranked.at(i).total.pieces);
        // The cabinet's own 5 pieces are the fewest: it drops out.
        for (const RankedLocation &place : ranked)
            QVERIFY(place.id != QLatin1String("cabinet"));
        // No totals give no rows.
        QVERIFY(fullestLocations({}).isEmpty());
    }

    void texts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("pieces");
        QTest::addColumn<QString>("unplaced");
        // Grouping follows the language (1,234 in English, 1.234 in German), and a single piece
        // takes the singular.
        QTest::newRow("one") << "en" << qint64(1) << "1 piece without a location";
        QTest::newRow("grouped") << "en" << qint64(1234) << "1,234 pieces without a location";
        QTest::newRow("grouped in German") << "de" << qint64(1234) << "1.234 Teile ohne Lagerort";
    }

    void texts()
    {
        QFETCH(QString, language);
        QFETCH(qint64, pieces);
        QFETCH(QString, unplaced);
        QCOMPARE(unplacedText(*test::localizationsFor(language), language, pieces), unplaced);
    }

    void colorNames()
    {
        const QHash<int, catalog::CatalogColor> colors{{4, {4, QStringLiteral("Red"), QStringLiteral("C91A09"), false}}};
        QCOMPARE(colorName(4, &colors), QStringLiteral("Red"));
        // An id missing from the colours is shown as # and the id, and so is every id while the
        // map is still null.
        QCOMPARE(colorName(1050, &colors), QStringLiteral("#1050"));
        // While the catalogue colours load.
        QCOMPARE(colorName(4, nullptr), QStringLiteral("#4"));
    }

    void emptyArchiveWithoutCatalog()
    {
        Screen s;
        QVERIFY(s.showLoaded());
        QTRY_VERIFY(s.page->catalogPrompt()->isVisible());
        QCOMPARE(s.page->catalogDownloadButton()->text(), QStringLiteral("Download"));
        QVERIFY(s.page->totals()->isVisible());
        QCOMPARE(s.page->totalValue()->text(), QStringLiteral("0"));
        // Each of the five stat tiles reads 0, and the unplaced and wanted cards stay hidden in an
        // empty archive.
        QCOMPARE(tileValues(s.page->statGrid()), QStringList(5, QStringLiteral("0")));
        QVERIFY(!s.page->unplacedCard()->isVisible());
        QVERIFY(!s.page->wantedCard()->isVisible());
        for (const ListCard *card : {static_cast<ListCard *>(s.page->topColorsCard()),
                                     static_cast<ListCard *>(s.page->topLocationsCard())}) {
            // The cards' answers follow the totals'.
            QTRY_VERIFY(card->emptyLabel()->isVisible());
            QCOMPARE(card->rowCount(), 0);
            QCOMPARE(card->emptyLabel()->text(), QStringLiteral("Nothing to show yet."));
        }
        QCOMPARE(s.page->topColorsCard()->titleLabel()->text(), QStringLiteral("Top colors"));
        QCOMPARE(s.page->topLocationsCard()->titleLabel()->text(), QStringLiteral("Fullest drawers"));
    }

    // The catalogue prompt of a first start: the page scrolls by what its content needs at its
    // width, nothing when it fits (the prompt's texts wrap, and the stat tiles stack only when
    // narrow).
    void scrollsOnlyByWhatDoesNotFit_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("fits");
        QTest::newRow("wide") << QSize(1280, 800) << true;
        QTest::newRow("wide, short") << QSize(1280, 500) << false;
        QTest::newRow("narrow") << QSize(400, 800) << false;
        QTest::newRow("narrow, tall") << QSize(400, 1100) << true;
    }

    void scrollsOnlyByWhatDoesNotFit()
    {
        QFETCH(QSize, size);
        QFETCH(bool, fits);
        Screen s(size);
        QVERIFY(s.showLoaded());
        QTRY_VERIFY(s.page->catalogPrompt()->isVisible());
        // The cards settle their sizes once their contents arrived.
        test::settle();
        QScrollArea *scroll = s.page->scrollArea();
        const QWidget *column = scroll->widget();
        // Excess is the column's height at the viewport's width minus the viewport's height; the
        // scroll range must equal it when positive and be 0 otherwise.
        const auto excess = [&] { return column->heightForWidth(scroll->viewport()->width()) - scroll->viewport()->height(); };
        QTRY_COMPARE(scroll->verticalScrollBar()->maximum(), std::max(0, excess()));
        QCOMPARE(excess() <= 0, fits);
    }

    void filledArchive()
    {
        Screen s;
        archive::ArchiveRepository &repo = s.repo();
        // Hall holds drawer A1. The stock adds 500 and 20 pieces in colour 4 to the drawer, 5
        // pieces in colour 1 to the hall, and 1,234 unplaced pieces in colour 0: 1,759 in all.
        const QString hall = test::await(repo.addLocation({.kind = archive::LocationKind::cabinet,
                                                           .name = QStringLiteral("Hall")}));
        const QString drawer = test::await(repo.addLocation({.kind = archive::LocationKind::drawer,
                                                             .name = QStringLiteral("A1"),
                                                             .parentId = hall}));
        test::await(repo.addStock(QStringLiteral("3001"), 4, 500, QStringLiteral("N"), drawer));
        test::await(repo.addStock(QStringLiteral("3003"), 4, 20, QStringLiteral("N"), drawer));
        test::await(repo.addStock(QStringLiteral("3001"), 1, 5, QStringLiteral("N"), hall));
        test::await(repo.addStock(QStringLiteral("3004"), 0, 1234, QStringLiteral("U"), std::nullopt));
        test::await(repo.addWanted({{QStringLiteral("3001"), 4, QStringLiteral("N"), QString(), 3}}));
        QVERIFY(s.showLoaded());

        QTRY_COMPARE(s.page->totalValue()->text(), QStringLiteral("1,759"));
        QCOMPARE(tileValues(s.page->statGrid()),
                 (QStringList{"4", "3", "4", "3", "1"}));
        QVERIFY(s.page->unplacedCard()->isVisible());
        QCOMPARE(s.page->unplacedTitle()->text(), QStringLiteral("1,234 pieces without a location"));
        QTRY_VERIFY(s.page->wantedCard()->isVisible());

        // Without a catalogue the colours show their ids; the most pieces first.
        QTRY_COMPARE(rowTexts(s.page->topColorsCard()),
                     (QStringList{"#0 | 1,234", "#4 | 520", "#1 | 5"}));
        const auto bars = s.page->topColorsCard()->findChildren<DotBar *>();
        QCOMPARE(bars.size(), 3);
        // The hall shows only its own 5 pieces, not the 520 of the drawer inside it.
        QTRY_COMPARE(rowTexts(s.page->topLocationsCard()),
                     (QStringList{QStringLiteral("Hall › A1 | 520 pieces · 2 lots"),
                                  QStringLiteral("Hall | 5 pieces · 1 lot")}));

        // The placement suggestions and the wanted list open on top.
        Navigator &pages = Navigator::of(s.page);
        // Each opening is checked on its own, with popToRoot in between so that the wanted page is
        // the only one pushed.
        QTest::mouseClick(s.page->placementButton(), Qt::LeftButton);
        QVERIFY(qobject_cast<placement::PlacementPage *>(pages.top()));
        pages.popToRoot();
        QTest::mouseClick(s.page->wantedCard()->tile(), Qt::LeftButton);
        QCOMPARE(pages.pushedPages().size(), 1);
        pages.popToRoot();

        // Placing the last unplaced pieces takes the card away.
        const QList<archive::Lot> lots = test::await(s.providers.lotsProvider().awaitValue(s.page));
        for (const archive::Lot &lot : lots) {
            if (!lot.locationId)
                test::await(repo.moveLots({lot.id}, drawer));
        }
        QTRY_VERIFY(!s.page->unplacedCard()->isVisible());
    }

    void topCardsColumns_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("sideBySide");
        // The page keeps 16 on either side of its column.
        QTest::newRow("760 available") << 760 + 32 << true;
        QTest::newRow("759 available") << 759 + 32 << false;
        QTest::newRow("narrow") << 420 << false;
    }

    void topCardsColumns()
    {
        QFETCH(int, windowWidth);
        QFETCH(bool, sideBySide);
        Screen s({windowWidth, 900});
        // No scroll bar takes width from the column: a short page.
        QVERIFY(s.showLoaded());
        QTRY_COMPARE(s.page->topCardsSideBySide(), sideBySide);
        const QRect colors = s.page->topColorsCard()->geometry();
        const QRect places = s.page->topLocationsCard()->geometry();
        if (sideBySide) {
            QCOMPARE(colors.top(), places.top());
            // An odd width splits with one pixel more on one side; right() and bottom() are
            // inclusive, hence the −1 when measuring the gap.
            QVERIFY(qAbs(colors.width() - places.width()) <= 1);
            QCOMPARE(places.left() - colors.right() - 1, kGap);
        } else {
            QCOMPARE(colors.left(), places.left());
            QCOMPARE(places.top() - colors.bottom() - 1, kGap);
        }
    }

    // Counts of millions show whole in the top colours, in a wide and a narrow window, in one
    // column as wide as the widest.
    void largeColourCountsShowWhole_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("wide") << 900;
        QTest::newRow("narrow") << 400;
    }

    void largeColourCountsShowWhole()
    {
        QFETCH(int, windowWidth);
        Screen s({windowWidth, 900});
        // An addition takes a lot up to 999,999 pieces; lots merged by moves hold more.
        const auto stock = [&s](const QString &partNum, int colorId, qint64 quantity) {
            const archive::Lot lot =
                test::await(s.repo().addStock(partNum, colorId, 1, QStringLiteral("N"), std::nullopt));
            test::await(s.repo().updateLot(lot.id, quantity, lot.condition, lot.locationId, lot.notes));
        };
        stock(QStringLiteral("3001"), 4, 2049781);
        stock(QStringLiteral("3001"), 1, 15158484);
        stock(QStringLiteral("3003"), 0, 7);
        QVERIFY(s.showLoaded());
        QTRY_COMPARE(rowTexts(s.page->topColorsCard()),
                     (QStringList{"#1 | 15,158,484", "#4 | 2,049,781", "#0 | 7"}));
        test::settle(100);
        QList<int> widths;
        for (const QWidget *row : s.page->topColorsCard()->rows()) {
            const QList<QLabel *> labels = row->findChildren<QLabel *>();
            QLabel *count = nullptr;
            for (QLabel *label : labels)
                if (label->text().contains(QRegularExpression(QStringLiteral("^[0-9,]+$"))))
                    count = label;
            QVERIFY(count);
            // Each count label must be wide enough for its whole text, end inside its row, and
            // match the others' width.
            QVERIFY2(count->contentsRect().width() >= count->fontMetrics().horizontalAdvance(count->text()),
                     qPrintable(count->text()));
            QVERIFY(count->geometry().right() <= row->width());
            widths << count->width();
        }
        QCOMPARE(widths.size(), 3);
        QCOMPARE(widths.at(0), widths.at(1));
        QCOMPARE(widths.at(1), widths.at(2));
    }

    // Fills the how column that the test switches on to bring the page back.
    void readKeptOutReadsAgain_data() { test::readAgainRows(false); }

    // Another program keeps the archive from being read when the overview first reads it: the
    // page says so above all, with Retry, and the totals, the counts and the wanted list come back
    // once the archive is free, without a write.
    void readKeptOutReadsAgain()
    {
        QFETCH(QString, how);
        // The page is made later, so that its first read already meets the held database.
        Screen s({900, 900}, true);
        archive::ArchiveRepository &repo = s.repo();
        test::await(repo.addStock(QStringLiteral("3001"), 4, 12, QStringLiteral("N"), std::nullopt));
        test::await(repo.addWanted({{QStringLiteral("3003"), 1, QStringLiteral("N"), QString(), 3}}));
        // The change count taken here is compared at the end: reading again must not write.
        const int changes = s.services->localChanges().value();
        const test::ReadRetryPeriod period(how);

        test::DatabaseHeldElsewhere otherProgram(s.dir.filePath(QStringLiteral("kelvara.db")),
                                                 test::DatabaseHeldElsewhere::Keeps::readsOut);
        QVERIFY(otherProgram.isHeld());
        s.openPage();
        QVERIFY(s.window.show());
        QTRY_VERIFY_WITH_TIMEOUT(s.page->failureCard()->isVisible(), 30000);
        QCOMPARE(s.page->failureCard()->textLabel()->text(),
                 QStringLiteral("The data could not be read: the archive is in use by another program. Try again."));
        QCOMPARE(s.page->failureCard()->retryButton()->text(), QStringLiteral("Retry"));
        QVERIFY(!s.page->totals()->isVisible());
        QVERIFY(!s.page->wantedCard()->isVisible());

        otherProgram.release();
        if (how == "retry") {
            QTest::mouseClick(s.page->failureCard()->retryButton(), Qt::LeftButton);
        } else if (how == "page") {
            // The page is deleted and a new one is made, which must read again on its own.
            delete s.page;
            s.openPage();
        } else if (how == "show") {
            s.page->hide();
            s.page->show();
        }
        QTRY_VERIFY_WITH_TIMEOUT(s.page->totals()->isVisible(), 30000);
        QCOMPARE(s.page->totalValue()->text(), QStringLiteral("12"));
        // With one lot of 12 unplaced pieces, the first four tiles read 1 and the last reads 0.
        QCOMPARE(tileValues(s.page->statGrid()), (QStringList{"1", "1", "1", "1", "0"}));
        QVERIFY(s.page->unplacedCard()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(s.page->wantedCard()->isVisible(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(rowTexts(s.page->topColorsCard()), QStringList{"#4 | 12"}, 30000);
        QTRY_VERIFY(!s.page->failureCard()->isVisible());
        QCOMPARE(s.services->localChanges().value(), changes);
    }


    // The prompt's button updates the catalogue; the prompt goes without a restart.
    void downloadFromThePrompt()
    {
        test::HttpTestServer server;
        QVERIFY(server.listen());
        // The catalogue download is sent to the local server, which serves the small test dump.
        test::useServer(server);
        test::serveDump(server, test::smallDump());
        Screen s;
        QVERIFY(s.showLoaded());
        QTRY_VERIFY(s.page->catalogPrompt()->isVisible());
        QTest::mouseClick(s.page->catalogDownloadButton(), Qt::LeftButton);
        // The click first opens a dialog on the host; the message then has to arrive within 20 s,
        // and the prompt has to go.
        QVERIFY(DialogHost::of(s.page).top());
        QTRY_COMPARE_WITH_TIMEOUT(MessageArea::of(s.page).text(), QStringLiteral("Catalog updated."), 20000);
        QTRY_VERIFY(!s.page->catalogPrompt()->isVisible());
    }
};

QTEST_MAIN(TestOverviewPage)
#include "tst_overview_page.moc"

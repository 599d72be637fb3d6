#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QtTest>

#include "data/db/connection.h"

#include "data/catalog/catalog_test_dump.h"
#include "sets_fixture.h"
#include "support/http_test_server.h"
#include "ui/shared/clamped_label.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/wanted_list_card.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::sets;
using test::SetsApp;
using test::SetsCatalog;

namespace {

// A set search that answers only when the test says so; it remembers every question.
struct HeldSearch
{
    struct Call
    {
        QString text;
        std::shared_ptr<QPromise<QList<catalog::SetInfo>>> answer;
    };
    QList<Call> calls;

    SetSearch function()
    {
        return [this](const QString &text) {
            auto promise = std::make_shared<QPromise<QList<catalog::SetInfo>>>();
            promise->start();
            calls.append({text, promise});
            return promise->future();
        };
    }

    void answer(qsizetype call, const QList<catalog::SetInfo> &sets)
    {
        calls[call].answer->addResult(sets);
        calls[call].answer->finish();
    }

    void fail(qsizetype call, const QString &message)
    {
        calls[call].answer->setException(std::make_exception_ptr(db::DatabaseError(message)));
        calls[call].answer->finish();
    }
};

catalog::SetInfo set(const QString &setNum, const QString &name)
{
    catalog::SetInfo info;
    info.set.setNum = setNum;
    info.set.name = name;
    info.set.numParts = 10;
    return info;
}

QStringList tileTitles(const SetsPage *page)
{
    QStringList titles;
    for (ListTile *tile : page->tiles())
        titles << tile->findChild<ClampedLabel *>()->text();
    return titles;
}

} // namespace

// The sets destination: the panels by catalogue status, the search with its answers in any order,
// the tiles and the way into a set.
class TestSetsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { test::pointCatalogServerAtNothing(); }

    // Without sets the page offers the catalogue; once the update has brought sets, the search.
    void catalogPanels_data()
    {
        QTest::addColumn<SetsCatalog>("catalog");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::newRow("parts, no sets") << SetsCatalog::partsOnly << "Sets not in the catalog yet" << "Update";
        QTest::newRow("no catalogue") << SetsCatalog::empty << "Catalog not downloaded yet" << "Download";
    }

    void catalogPanels()
    {
        QFETCH(SetsCatalog, catalog);
        QFETCH(QString, title);
        QFETCH(QString, button);
        SetsApp f(catalog);
        QVERIFY(f.ready());
        SetsPage *page = f.openSets();
        QVERIFY(page);
        QTRY_COMPARE(page->currentView(), page->catalogState());
        QCOMPARE(page->catalogState()->titleLabel()->text(), title);
        QCOMPARE(page->catalogButton()->text(), button);

        test::HttpTestServer server;
        QVERIFY(server.listen());
        test::serveDump(server, test::smallDump());
        test::useServer(server);
        QTest::mouseClick(page->catalogButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(page->currentView(), page->searchView(), 20000);
        QVERIFY(page->wantedCard()->isVisible());
    }

    // The whole road over the real catalogue: searching by name, a tile's texts, "No results"
    // for what no set matches, and a tap opening the set.
    void searchAndOpen()
    {
        SetsApp f;
        QVERIFY(f.ready());
        SetsPage *page = f.openSets();
        QVERIFY(page);
        QCOMPARE(page->currentView(), page->searchView());
        QCOMPARE(page->currentResults(), page->startState());
        QCOMPARE(page->startState()->titleLabel()->text(), QStringLiteral("Search for a set"));

        QTest::keyClicks(page->searchField(), QStringLiteral("zzz"));
        QTRY_COMPARE(page->currentResults(), page->noResultsState());

        page->searchField()->clear();
        QTest::keyClicks(page->searchField(), QStringLiteral("cruiser"));
        QTRY_COMPARE(tileTitles(page), QStringList{QStringLiteral("Space Cruiser")});
        QCOMPARE(page->currentResults(), page->resultsView());
        QCOMPARE(page->tiles().constFirst()->subtitleLabel()->text(), QStringLiteral("1234-1 · 2019 · Space · 101 pieces"));

        page->searchField()->clear();
        QTest::keyClicks(page->searchField(), QStringLiteral("5678"));
        QTRY_COMPARE(tileTitles(page), QStringList{QStringLiteral("Castle Gate")});
        QCOMPARE(page->tiles().constFirst()->subtitleLabel()->text(), QStringLiteral("5678-1 · 0 pieces"));

        QTest::mouseClick(page->tiles().constFirst(), Qt::LeftButton);
        auto *detail = qobject_cast<SetDetailPage *>(Navigator::of(f.home()).top());
        QVERIFY(detail);
        QCOMPARE(detail->setNum(), QStringLiteral("5678-1"));
    }

    // Answers in any order: only the newest text's answer is shown; progress, never "No results",
    // until it has come; a failure shows its error in place of the earlier sets; clearing shows
    // the start at once.
    void newestAnswerWins()
    {
        SetsApp f;
        QVERIFY(f.ready());
        SetsPage *page = f.openSets();
        HeldSearch search;
        page->setSetSearch(search.function());

        QTest::keyClicks(page->searchField(), QStringLiteral("1"));
        QCOMPARE(search.calls.size(), 1);
        QCOMPARE(page->currentResults(), page->loadingView());
        search.answer(0, {});
        QTRY_COMPARE(page->currentResults(), page->noResultsState());

        QTest::keyClicks(page->searchField(), QStringLiteral("04"));
        QCOMPARE(search.calls.size(), 3);
        QCOMPARE(search.calls[1].text, QStringLiteral("10"));
        QCOMPARE(search.calls[2].text, QStringLiteral("104"));
        // Nothing has answered for "104" yet, and the earlier answer held no sets.
        QCOMPARE(page->currentResults(), page->loadingView());
        search.answer(2, {set(QStringLiteral("10400-1"), QStringLiteral("Newest"))});
        QTRY_COMPARE(tileTitles(page), QStringList{QStringLiteral("Newest")});
        // "10" answers late: dropped.
        search.answer(1, {set(QStringLiteral("10-1"), QStringLiteral("Older")), set(QStringLiteral("100-1"), QStringLiteral("Old"))});
        test::settle();
        QCOMPARE(tileTitles(page), QStringList{QStringLiteral("Newest")});

        // A longer text keeps the list until its own answer; then its failure replaces it.
        QTest::keyClicks(page->searchField(), QStringLiteral("5"));
        QCOMPARE(page->currentResults(), page->resultsView());
        search.fail(3, QStringLiteral("disk I/O error"));
        QTRY_COMPARE(page->currentResults(), page->errorLabel()->parentWidget());
        QCOMPARE(page->errorLabel()->text(), QStringLiteral("The data could not be read or saved."));

        // Cleared: the start at once, whatever is still under way; blanks count as empty.
        QTest::keyClicks(page->searchField(), QStringLiteral("6"));
        page->searchField()->clear();
        QCOMPARE(page->currentResults(), page->startState());
        QTest::keyClicks(page->searchField(), QStringLiteral("  "));
        QCOMPARE(page->currentResults(), page->startState());
        search.answer(4, {set(QStringLiteral("104506-1"), QStringLiteral("Late"))});
        test::settle();
        QCOMPARE(page->currentResults(), page->startState());
    }
};

QTEST_MAIN(TestSetsPage)
#include "tst_sets_page.moc"

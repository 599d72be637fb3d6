#include <cmath>

#include <QLabel>
#include <QtTest>

#include "grid_page_fixture.h"
#include "ui/grid/grid_controls.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::ui::grid;
using kelvara::test::await;
using kelvara::test::GridPageFixture;

namespace {

const QString part3001 = QStringLiteral("3001");
const QString newCondition = QStringLiteral("N");

// A measured cabinet of 1 × 4 cells (1,000,000 mm³ each, 600,000 usable at the default fill
// factor) with drawer A1 over the first two cells at 75 % and drawer A3 in the third at 200 %.
struct MeasuredCabinet
{
    explicit MeasuredCabinet(GridPageFixture &f)
    {
        cabinet = await(f.repo().addLocation({.code = QStringLiteral("C"),
                                              .kind = LocationKind::cabinet,
                                              .name = QStringLiteral("Cabinet"),
                                              .innerSize = InnerSize{400, 100, 100}}));
        await(f.repo().setGrid(cabinet, 1, 4));
        a1 = f.drawer(cabinet, QStringLiteral("A1"), GridCell{0, 0, 1, 2});
        a3 = f.drawer(cabinet, QStringLiteral("A3"), GridCell{0, 2, 1, 1});
        // The size of one piece from the program's own part-size table.
        await(f.repo().addStock(part3001, 4, 1, newCondition, a1));
        const double piece =
            await(f.providers->occupancyProvider().awaitValue(&f.window.window)).of(a1)->used;
        QVERIFY(piece > 0 && piece < 10'000);
        const auto add = [&](const QString &place, double volume, qint64 already) {
            await(f.repo().addStock(part3001, 4, qint64(std::llround(volume / piece)) - already, newCondition, place));
        };
        add(a1, 900'000, 1);
        add(a3, 1'200'000, 0);
    }

    QString cabinet;
    QString a1;
    QString a3;
};

// The fill of a place by the estimate the capacity check reads; -1 while there is none.
double fillOf(GridPageFixture &f, const QString &placeId)
{
    const OccupancyModel *model = f.providers->occupancyProvider().value();
    const std::optional<Occupancy> occupancy = model ? model->of(placeId) : std::nullopt;
    return occupancy ? occupancy->fraction() : -1;
}

// Opens the cabinet once the estimate holds every piece: a write is announced to the
// providers a moment after it is done.
void openFilled(GridPageFixture &f, const MeasuredCabinet &storage)
{
    QTRY_VERIFY_WITH_TIMEOUT(fillOf(f, storage.a3) > 1.9, 10000);
    f.open(storage.cabinet);
}

// The line of the open "Out of space" question that names a place.
QString overfillLine(GridPageFixture &f)
{
    auto *dialog = qobject_cast<ui::AlertDialog *>(f.topDialog());
    if (!dialog || dialog->titleLabel()->text() != QLatin1String("Out of space"))
        return {};
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->text().startsWith(QLatin1String("Cabinet")))
            return label->text();
    }
    return {};
}

} // namespace

// The grid page asks before a change of its layout overfills a place, and writes only when the
// user goes on.
class TestGridCapacity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shrinkingAPlaceAsks();
    void mergingIntoAnOverfullPlaceAsks();
};

void TestGridCapacity::shrinkingAPlaceAsks()
{
    GridPageFixture f;
    const MeasuredCabinet storage(f);
    openFilled(f, storage);
    f.design();
    const QStringList before{"A1@0,0 1x2", "A3@0,2 1x1"};
    QCOMPARE(f.shownLayout(), before);

    for (const QString &button : {QStringLiteral("Cancel"), QStringLiteral("Continue anyway")}) {
        f.tap(0, 0);
        f.choose(QStringLiteral("Move or resize"));
        QTRY_VERIFY(f.page->placingId());
        // Half the room for the same pieces.
        f.drag({0, 0}, {0, 0});
        QTRY_COMPARE(overfillLine(f), QStringLiteral("Cabinet \u203A A1: 75% → 150%"));
        f.answer(button);
        QTRY_VERIFY(!f.topDialog());
    }
    QTRY_COMPARE(f.shownLayout(), (QStringList{"A1@0,0 1x1", "A3@0,2 1x1"}));
    f.undo();
    QTRY_COMPARE(f.shownLayout(), before);
}

void TestGridCapacity::mergingIntoAnOverfullPlaceAsks()
{
    GridPageFixture f;
    const MeasuredCabinet storage(f);
    openFilled(f, storage);
    f.design();

    // 2,100,000 mm³ of pieces in the 1,800,000 usable of three cells.
    f.drag({0, 0}, {0, 2});
    f.answer(QStringLiteral("Merge"));
    QTRY_VERIFY(overfillLine(f).startsWith(QStringLiteral("Cabinet \u203A A1: 75% → ")));
    f.answer(QStringLiteral("Cancel"));
    QTRY_VERIFY(!f.topDialog());
    QTest::qWait(50);
    QCOMPARE(f.shownLayout(), (QStringList{"A1@0,0 1x2", "A3@0,2 1x1"}));

    f.drag({0, 0}, {0, 2});
    f.answer(QStringLiteral("Merge"));
    QTRY_VERIFY(!overfillLine(f).isEmpty());
    f.answer(QStringLiteral("Continue anyway"));
    QTRY_COMPARE(f.shownLayout(), QStringList{"A1@0,0 1x3"});
}

QTEST_MAIN(TestGridCapacity)
#include "tst_grid_capacity.moc"

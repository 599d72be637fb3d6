/*
 * Tests the grid setup panel for a place. It opens at 8 × 8 with filling checked. Preset chips and
 * the rows and columns steppers change the size within fixed ends. The fill box's text counts the
 * cells and names what each cell becomes by the place's kind. The create callback runs only once
 * while its write is pending.
 */
#include <QCheckBox>
#include <QPromise>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "data/archive/place_fixtures.h"
#include "l10n/localization_scope.h"
#include "ui/grid/grid_controls.h"
#include "ui/grid/grid_setup.h"
#include "ui/theme/theme.h"

using namespace kelvara;
using namespace kelvara::archive;
using namespace kelvara::ui::grid;

class TestGridSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void presetsAndSteppers();
    void createsOnceAtATime();

private:
    // Kept across the tests so every window attached to it shows English texts.
    l10n::LocalizationScope m_scope;
};

void TestGridSetup::initTestCase()
{
    m_scope.setPreferredLanguage(QStringLiteral("en"));
}

void TestGridSetup::presetsAndSteppers()
{
    QWidget window;
    m_scope.attach(&window);
    GridSetup setup(fixtures::place("cab", std::nullopt, LocationKind::cabinet), {}, &window);
    QCOMPARE(setup.rows(), 8);
    QCOMPARE(setup.cols(), 8);
    QVERIFY(setup.fillBox()->isChecked());
    // 8 × 8 gives 64 cells, and a cabinet's cells are drawers.
    QCOMPARE(setup.fillBox()->text(), QStringLiteral("Create 64 × Drawer now, one per cell"));
    QCOMPARE(setup.presetChips().at(4)->text(), QStringLiteral("8 × 8"));
    QVERIFY(setup.presetChips().at(4)->isChecked());

    // 10 x 6, then the steppers up to their ends.
    setup.presetChips().at(5)->click();
    QCOMPARE(setup.rows(), 10);
    QCOMPARE(setup.cols(), 6);
    QVERIFY(!setup.presetChips().at(4)->isChecked());
    QCOMPARE(setup.fillBox()->text(), QStringLiteral("Create 60 × Drawer now, one per cell"));
    // Sixty clicks go past both ends: rows stop at 52 and columns at 40, and each plus button is
    // then disabled.
    for (int i = 0; i < 60; ++i) {
        setup.rowsStepper()->plusButton()->click();
        setup.colsStepper()->plusButton()->click();
    }
    QCOMPARE(setup.rows(), 52);
    QCOMPARE(setup.cols(), 40);
    QVERIFY(!setup.rowsStepper()->plusButton()->isEnabled());
    QVERIFY(!setup.colsStepper()->plusButton()->isEnabled());
    for (int i = 0; i < 60; ++i)
        setup.rowsStepper()->minusButton()->click();
    QCOMPARE(setup.rows(), 1);
    QVERIFY(!setup.rowsStepper()->minusButton()->isEnabled());

    // A box's cells become compartments.
    GridSetup box(fixtures::place("box", std::nullopt, LocationKind::box), {}, &window);
    box.presetChips().at(6)->click();
    QCOMPARE(box.fillBox()->text(), QStringLiteral("Create 3 × Compartment now, one per cell"));
}

void TestGridSetup::createsOnceAtATime()
{
    QWidget window;
    m_scope.attach(&window);
    QList<std::tuple<int, int, bool>> calls;
    // Stands for the write; the panel waits on its future before allowing another create.
    QPromise<void> writing;
    GridSetup setup(fixtures::place("cab", std::nullopt, LocationKind::cabinet),
                    [&](int rows, int cols, bool fill) {
                        calls.append({rows, cols, fill});
                        writing.start();
                        return writing.future();
                    },
                    &window);
    setup.presetChips().at(1)->click();
    // The box starts checked, so this click unchecks it and the callback receives false.
    setup.fillBox()->click();
    setup.createButton()->click();
    // Clicking again while the future is unfinished makes no second call.
    setup.createButton()->click();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.constFirst(), std::make_tuple(4, 6, false));
    QVERIFY(!setup.createButton()->isEnabled());
    writing.finish();
    // QTRY because the button is enabled again only once the finished future is delivered.
    QTRY_VERIFY(setup.createButton()->isEnabled());
}

QTEST_MAIN(TestGridSetup)
#include "tst_grid_setup.moc"

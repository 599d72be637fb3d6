/*
 * Checks the popup-menu rows that createMenu and menuItem build. Each test fills a QMenu with
 * entries whose QWidgetAction carries a MenuRow, then compares the row's colours, fonts and sizes
 * with the current theme, either through its accessors or from its grabbed pixels. initTestCase
 * must run first: it loads the application fonts and sets the light theme that later checks read
 * through Theme::current(). The interactive tests block in exec, so a single-shot timer clicks or
 * closes the menu from inside its event loop.
 */
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWidgetAction>
#include <QtTest>

#include "ui/app_fonts.h"
#include "ui/shared/menu_item.h"
#include "ui/theme/theme.h"
#include "ui/theme/palette_table.h"
#include "ui/theme/theme_widgets.h"
#include "ui/view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui;

namespace {

// Precondition: the action came from menuItem and is a QWidgetAction, since the static_cast is
// unchecked; qobject_cast still gives null if the carried widget is not a MenuRow.
MenuRow *rowOf(QAction *action)
{
    return qobject_cast<MenuRow *>(static_cast<QWidgetAction *>(action)->defaultWidget());
}

// Whether ink of this colour's hue shows in `area` (antialiased over the white menu, thin
// glyphs have few pixels of the exact colour).
bool shows(const QImage &image, const QRect &area, const QColor &color)
{
    // Scans the area inclusively, row by row, and stops at the first matching pixel.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            const int hueDistance = qAbs(p.hue() - color.hue());
            // The saturation floor skips the white background and grey antialiasing, where hue
            // means little. The hue distance wraps at 360: hues 355 and 5 differ by 350 raw,
            // min(350, 10) = 10, which is within 12.
            if (p.saturation() > 100 && qMin(hueDistance, 360 - hueDistance) <= 12)
                return true;
        }
    return false;
}

} // namespace

// Popup-menu entries: their rows, colours, and what can be chosen.
class TestMenuItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void rowsShowTheirRoles();
    void chosenEntryGivesItsValue();
    void disabledEntryShowsButCannotBeChosen();
    void menuIsAsWideAsItsWidestEntry_data();
    void menuIsAsWideAsItsWidestEntry();
};

void TestMenuItem::initTestCase()
{
    // An empty result is required here, because the label weights checked below depend on the
    // application fonts.
    QVERIFY(loadApplicationFonts().isEmpty());
    setCurrentTheme(buildTheme(AppPalette::scaffale, Brightness::light)); // primary blue, error red
}

void TestMenuItem::rowsShowTheirRoles()
{
    const Theme theme = Theme::current();
    QMenu *menu = createMenu(nullptr);
    QAction *plain = menuItem(menu, 1, QStringLiteral("inventory_2"), QStringLiteral("Open"));
    // As the checks below use them, the trailing flags are danger, enabled and selected, in that
    // order.
    QAction *selected = menuItem(menu, 2, QStringLiteral("check"), QStringLiteral("Current"), false, true, true);
    QAction *danger = menuItem(menu, 3, QStringLiteral("inventory_2"), QStringLiteral("Delete"), true, true, true);

    // Rows have a fixed height of 44, which the pixel boxes below centre on: the icon at (44 − 20)
    // / 2 = 12, the check mark at (44 − 18) / 2 = 13.
    QCOMPARE(rowOf(plain)->sizeHint().height(), 44);
    QCOMPARE(rowOf(plain)->iconColor(), theme.colors.primary());
    QCOMPARE(rowOf(plain)->labelColor(), theme.colors.onSurface());
    // Plain labels are Medium, and selected or danger labels are DemiBold.
    QCOMPARE(rowOf(plain)->labelFont().weight(), QFont::Medium);
    QCOMPARE(rowOf(selected)->labelColor(), theme.colors.primary());
    QCOMPARE(rowOf(selected)->labelFont().weight(), QFont::DemiBold);
    // Danger wins over selected for the label; the check mark stays primary.
    QCOMPARE(rowOf(danger)->iconColor(), theme.colors.error());
    QCOMPARE(rowOf(danger)->labelColor(), theme.colors.error());
    QCOMPARE(rowOf(danger)->labelFont().weight(), QFont::DemiBold);

    MenuRow *row = rowOf(danger);
    const QImage image = row->grab().toImage();
    const int w = image.width();
    // Icon 20 at 12 from the start, the check mark 18 at 12 from the end.
    QVERIFY(shows(image, QRect(12, 12, 20, 20), theme.colors.error()));
    QVERIFY(!shows(image, QRect(12, 12, 20, 20), theme.colors.primary()));
    QVERIFY(shows(image, QRect(w - 12 - 18, 13, 18, 18), theme.colors.primary()));
    // The label band starts at 12 + 20 + 14 = 46, after padding, icon and gap. It ends 12 + 18 +
    // 14 = 44 before the right edge, clear of the check mark and its gap.
    QVERIFY(shows(image, QRect(46, 0, w - 46 - 44, 44), theme.colors.error()));
    // Without selection no check mark.
    const QImage plainImage = rowOf(plain)->grab().toImage();
    // plainImage.width() − 30 is the same x as w − 12 − 18 above, so this is the check mark's box
    // on a row without selection.
    QVERIFY(!shows(plainImage, QRect(plainImage.width() - 30, 13, 18, 18), theme.colors.primary()));

    // The colours follow the theme.
    const Theme before = theme;
    // The rows are not rebuilt, so the comparison shows that each row reads its colours from the
    // current theme.
    setCurrentTheme(buildTheme(AppPalette::scaffale, Brightness::dark));
    QCOMPARE(rowOf(danger)->labelColor(), Theme::current().colors.error());
    // Guards against a vacuous pass: if both brightnesses shared one error colour, the line above
    // would prove nothing.
    QVERIFY(Theme::current().colors.error() != before.colors.error());
    // Restores the light theme that the remaining tests assume.
    setCurrentTheme(before);
    // The menu was created without a parent, so it must be deleted here.
    delete menu;
}

void TestMenuItem::chosenEntryGivesItsValue()
{
    QWidget window;
    window.resize(400, 400);
    // The window is shown so that the menu has an on-screen parent and a place to map its position
    // from.
    window.show();
    QMenu *menu = createMenu(&window);
    menuItem(menu, QStringLiteral("first"), QStringLiteral("inventory_2"), QStringLiteral("First"));
    QAction *second = menuItem(menu, QStringLiteral("second"), QStringLiteral("inventory_2"), QStringLiteral("Second"));
    // exec blocks this function, so the click has to come from a timer that fires inside the
    // menu's event loop. Passing menu as the context drops the lambda if the menu goes first.
    QTimer::singleShot(50, menu, [menu, second] {
        QWidget *row = rowOf(second);
        QVERIFY(row->isVisible());
        QCOMPARE(row->height(), 44);
        const QPoint centre = row->geometry().center();
        // Moving first makes the row the active entry before the click, as a real pointer would;
        // the row's geometry is in the menu's own coordinates.
        QTest::mouseMove(menu, centre);
        QTest::mouseClick(menu, Qt::LeftButton, {}, centre);
    });
    QAction *chosen = menu->exec(window.mapToGlobal(QPoint(10, 10)));
    QVERIFY(chosen);
    // The action's data holds the value given to menuItem, a string here and an int in the other
    // tests.
    QCOMPARE(chosen->data().toString(), QStringLiteral("second"));
}

void TestMenuItem::disabledEntryShowsButCannotBeChosen()
{
    QWidget window;
    window.resize(400, 400);
    window.show();
    QMenu *menu = createMenu(&window);
    QAction *off = menuItem(menu, 7, QStringLiteral("inventory_2"), QStringLiteral("Unavailable"), false, false);
    QSignalSpy triggered(off, &QAction::triggered);
    bool visible = false;
    QImage drawn;
    // The lambda captures by reference; that is only valid because exec keeps this frame alive
    // until the menu closes.
    QTimer::singleShot(50, menu, [&] {
        MenuRow *row = rowOf(off);
        visible = row->isVisible();
        // The row alone, without the menu's background behind it.
        drawn = QImage(row->size(), QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        row->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        QTest::mouseMove(menu, row->geometry().center());
        QTest::mouseClick(menu, Qt::LeftButton, {}, row->geometry().center());
        // A click on a disabled entry leaves the menu open, so a second timer closes it and lets
        // exec return null.
        QTimer::singleShot(50, menu, [menu] { menu->close(); });
    });
    QAction *chosen = menu->exec(window.mapToGlobal(QPoint(10, 10)));
    QVERIFY(visible);
    QVERIFY(!chosen);
    QCOMPARE(triggered.size(), 0);
    QVERIFY(!rowOf(off)->isEnabled());
    // Drawn, but at 38 %: no pixel more opaque than that.
    int strongest = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            strongest = qMax(strongest, qAlpha(drawn.pixel(x, y)));
    // The bound is 0.38 × 255 + 2 ≈ 98.9, so no pixel may have an alpha above 98. The strongest >
    // 0 part proves the row drew something at all.
    QVERIFY2(strongest > 0 && strongest <= 0.38 * 255 + 2, qPrintable(QString::number(strongest)));
}

void TestMenuItem::menuIsAsWideAsItsWidestEntry_data()
{
    QTest::addColumn<AppPalette>("palette");
    // Runs once per palette, each data row named after it, because font metrics are the same but
    // the theme differs.
    for (AppPalette palette : allPalettes())
        QTest::newRow(qPrintable(paletteName(palette))) << palette;
}

void TestMenuItem::menuIsAsWideAsItsWidestEntry()
{
    QFETCH(AppPalette, palette);
    test::applyTheme(palette, Brightness::light);
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    QMenu *menu = createMenu(&owner);
    // Chosen entries are bold and carry a check mark; none of them is cut.
    const QList<QAction *> entries{
        menuItem(menu, 0, QStringLiteral("devices"), QStringLiteral("Same as system"), false, true, true),
        menuItem(menu, 1, QStringLiteral("account_tree"), QStringLiteral("Archive order"), false, true, true),
        menuItem(menu, 2, QStringLiteral("create_new_folder"), QStringLiteral("Add sub-location")),
        menuItem(menu, 3, QStringLiteral("delete"), QStringLiteral("Delete"), true),
    };
    // popup returns at once, unlike exec, so the test can wait for the menu to be exposed and laid
    // out and then measure its rows.
    menu->popup(owner.mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    for (QAction *entry : entries) {
        const MenuRow *row = rowOf(entry);
        // 12 of padding at either end, the icon of 20 and 14 of gap; the check mark and its gap.
        const double room = row->width() - 2 * 12 - 20 - 14 - (row->selected() ? 14 + 18 : 0);
        const double label = QFontMetricsF(row->labelFont()).horizontalAdvance(row->label());
        // On failure, the message names the label with its room and its measured width.
        QVERIFY2(room >= label, qPrintable(QStringLiteral("%1: %2 of %3").arg(row->label()).arg(room).arg(label)));
    }
    // Cut to its rounded shape: no corner is left to show black where nothing composes it.
    QVERIFY(!menu->mask().contains(QPoint(0, 0)));
    QVERIFY(!menu->mask().contains(QPoint(menu->width() - 1, menu->height() - 1)));
    QVERIFY(menu->mask().contains(menu->rect().center()));
    menu->close();
}

QTEST_MAIN(TestMenuItem)
#include "tst_menu_item.moc"

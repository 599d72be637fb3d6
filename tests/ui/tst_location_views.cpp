/*
 * Tests the helpers and widgets that show places: fitting a path of names joined by › into a
 * width, fitting a place line with fixed details after it, the LocationPath label, the order,
 * symbols and colours of the kinds, the kind badge, and the kind and place dropdowns. Widths in
 * the data-driven tests are the advance of a sample text in the body font plus a few pixels, so
 * each row names the text that just fits rather than a pixel count that would change with the
 * font. Widget tests put the control in a TestWindow, show it, then read what it displays or
 * emits. viewStorage supplies one small tree for the dropdown tests.
 */
#include <QComboBox>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include "support/test_support.h"
#include "ui/icons.h"
#include "ui/shared/chooser_combo.h"
#include "ui/shared/location_dropdown.h"
#include "ui/shared/location_kinds.h"
#include "ui/shared/location_path.h"
#include "ui/theme/theme.h"
#include "view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui;
using archive::Location;
using archive::LocationKind;

namespace {

// Builds a place field by field; code defaults to empty for places that have none.
Location viewPlace(const QString &id, std::optional<QString> parent, LocationKind kind, const QString &name,
               const QString &code = QString())
{
    Location l;
    l.id = id;
    l.parentId = std::move(parent);
    l.kind = kind;
    l.name = name;
    l.code = code;
    return l;
}

// Room › Cabinet › Drawer 3, a compartment in the drawer, and a bag on its own.
archive::LocationTree viewStorage()
{
    // The compartment's name holds angle brackets, and the tests expect it to appear unchanged in
    // the chooser and in the closed field. The bag has no parent, so it makes a second root.
    return archive::LocationTree({viewPlace("room", std::nullopt, LocationKind::warehouse, "Room"),
                                  viewPlace("cab", "room", LocationKind::cabinet, "Cabinet", "C1"),
                                  viewPlace("d3", "cab", LocationKind::drawer, "Drawer 3", "A-03"),
                                  viewPlace("c1", "d3", LocationKind::compartment, "Tiles <1x1>"),
                                  viewPlace("bag", std::nullopt, LocationKind::bag, "Wheels")});
}

} // namespace

// Places as the screens show them: paths fitted to a width, the place and kind choosers, the
// kinds' order, symbols, colours and badge.
class TestLocationViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pathFitsTheWidth_data();
    void pathFitsTheWidth();
    void pathLineCutsWhatStillDoesNotFit();
    void placeLineKeepsTheEndOfThePath_data();
    void placeLineKeepsTheEndOfThePath();
    void kindsInDisplayOrderWithSymbolsAndColours();
    void kindBadgeTintsWithTheKind();
    void kindDropdownOffersEveryKindInOrder();
    void placeDropdownEntries();
    void placeDropdownClosedField_data();
    void placeDropdownClosedField();
    void placeDropdownChoosingByKeyboard();

private:
    // The body medium font of the applied theme, read once. Every width here is measured with it,
    // which is also the role the LocationPath labels below are given.
    QFont m_font;
};

void TestLocationViews::initTestCase()
{
    // The theme has to be applied before its font can be read.
    test::applyTheme();
    m_font = Theme::current().text.font(TextRole::bodyMedium);
}

void TestLocationViews::pathFitsTheWidth_data()
{
    QTest::addColumn<QString>("path");
    // The width is that of `measure`, plus `extra` pixels; none when `measure` is "unbounded".
    QTest::addColumn<QString>("measure");
    QTest::addColumn<double>("extra");
    QTest::addColumn<QString>("expected");
    const QString path = QStringLiteral("Room › Cabinet › Drawer 3");
    QTest::newRow("whole path fits") << path << path << 0.0 << path;
    QTest::newRow("unbounded") << path << "unbounded" << 0.0 << path;
    // One pixel less than the whole path drops the first part and puts … in its place.
    QTest::newRow("a pixel short keeps two parts") << path << path << -1.0 << "… › Cabinet › Drawer 3";
    QTest::newRow("holds two parts exactly") << path << "… › Cabinet › Drawer 3" << 0.0 << "… › Cabinet › Drawer 3";
    // One pixel less than the two-part form leaves only the last part.
    QTest::newRow("holds only the last") << path << "… › Cabinet › Drawer 3" << -1.0 << "… › Drawer 3";
    // An empty sample gives a width of 5 pixels, too narrow for anything. The result is still the
    // ellipsis and the last part, left for the caller to cut further.
    QTest::newRow("holds nothing: the last, to be cut") << path << "" << 5.0 << "… › Drawer 3";
    // A single part has nothing to drop, so it comes back whole however narrow the width.
    QTest::newRow("one part that does not fit") << "Hobby room" << "" << 5.0 << "Hobby room";
    // With two parts, any width short of the whole path leaves … and the last part.
    QTest::newRow("two parts") << "Room › Drawer 3" << "Room › Drawer" << 0.0 << "… › Drawer 3";
    // An empty path stays empty.
    QTest::newRow("empty") << "" << "" << 0.0 << "";
}

void TestLocationViews::pathFitsTheWidth()
{
    QFETCH(QString, path);
    QFETCH(QString, measure);
    QFETCH(double, extra);
    QFETCH(QString, expected);
    const QFontMetricsF metrics(m_font);
    std::optional<double> width;
    // A width of std::nullopt means no limit.
    if (measure != QLatin1String("unbounded"))
        width = metrics.horizontalAdvance(measure) + extra;
    QCOMPARE(fitLocationPath(path, metrics, width), expected);
}

void TestLocationViews::placeLineKeepsTheEndOfThePath_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("isPath");
    // The width is that of `measure`, plus `extra` pixels.
    QTest::addColumn<QString>("measure");
    QTest::addColumn<double>("extra");
    QTest::addColumn<QString>("expected");
    const QString path = QStringLiteral("Room › Cabinet › Drawer A4");
    // The details that must stay whole at the end of every line.
    const QString rest = QStringLiteral(" · 12 · Used");
    QTest::newRow("whole line fits") << path << true << path + rest << 0.0 << path + rest;
    QTest::newRow("a pixel short: the path's start goes first")
        << path << true << path + rest << -1.0 << "… › Cabinet › Drawer A4" + rest;
    QTest::newRow("room for the last part") << path << true << "… › Drawer A4" + rest << 0.0
                                            << "… › Drawer A4" + rest;
    // Narrower than "… › Drawer A4": the drawer's name keeps its end, the details stay whole.
    QTest::newRow("the last part keeps its end") << path << true << "…wer A4" + rest << 0.5 << "…wer A4" + rest;
    // A one-part path behaves the same way: its start is cut and its end kept.
    QTest::newRow("one part keeps its end") << "Drawer A4" << true << "…A4" + rest << 0.5 << "…A4" + rest;
    // When only the details fit, the place is dropped entirely, with no ellipsis.
    QTest::newRow("no room for the place") << path << true << rest << 0.0 << rest;
    // A text of its own is cut at its end, the details kept.
    QTest::newRow("not a path") << "No location" << false << "No loc…" + rest << 0.5 << "No loc…" + rest;
}

void TestLocationViews::placeLineKeepsTheEndOfThePath()
{
    QFETCH(QString, place);
    QFETCH(bool, isPath);
    QFETCH(QString, measure);
    QFETCH(double, extra);
    QFETCH(QString, expected);
    const QFontMetricsF metrics(m_font);
    const QString rest = QStringLiteral(" · 12 · Used");
    const QString shown = fitPlaceLine(place, isPath, rest, metrics, metrics.horizontalAdvance(measure) + extra);
    QCOMPARE(shown, expected);
}

void TestLocationViews::pathLineCutsWhatStillDoesNotFit()
{
    test::TestWindow w;
    auto *layout = new QVBoxLayout(&w.window);
    auto *shortPath = new LocationPath(QStringLiteral("Room › Cabinet › Drawer 3"), TextRole::bodyMedium);
    auto *onePart = new LocationPath(QStringLiteral("Hobby room <north>"), TextRole::bodyMedium);
    const QFontMetricsF metrics(m_font);
    // The width is the advance of "… › Drawer 3" rounded up, plus two pixels, so that form fits
    // but the two-part form does not.
    shortPath->setFixedWidth(qCeil(metrics.horizontalAdvance(QStringLiteral("… › Drawer 3"))) + 2);
    // 40 pixels cannot hold the one-part name. With nothing to drop, it is cut at its end, keeping
    // its first letter.
    onePart->setFixedWidth(40);
    layout->addWidget(shortPath);
    layout->addWidget(onePart);
    QVERIFY(w.show());
    QCOMPARE(shortPath->displayedText(), QStringLiteral("… › Drawer 3"));
    QVERIFY(onePart->displayedText().endsWith(QStringLiteral("…")));
    QVERIFY(onePart->displayedText().startsWith(QStringLiteral("H")));
    // A cut path shows whole in its tooltip, as text, never as markup.
    QVERIFY(onePart->toolTip().contains(QStringLiteral("Hobby room &lt;north&gt;")));

    // Given room, the whole path and no tooltip.
    shortPath->setFixedWidth(600);
    // Widening re-fits the text at once: the whole path shows and the tooltip is cleared.
    QCOMPARE(shortPath->displayedText(), QStringLiteral("Room › Cabinet › Drawer 3"));
    QVERIFY(shortPath->toolTip().isEmpty());
}

void TestLocationViews::kindsInDisplayOrderWithSymbolsAndColours()
{
    // locationKindOrder is copied into a QList so it can be compared with the expected order in
    // one step.
    const QList<LocationKind> order(locationKindOrder.begin(), locationKindOrder.end());
    QCOMPARE(order, (QList<LocationKind>{LocationKind::warehouse, LocationKind::furniture, LocationKind::shelf,
                                         LocationKind::cabinet, LocationKind::box, LocationKind::drawer,
                                         LocationKind::compartment, LocationKind::bag}));
    QSet<QString> symbols;
    for (LocationKind kind : locationKindOrder) {
        const KindSymbol symbol = locationKindSymbol(kind);
        // Each kind's symbol must name an icon that exists in the form given.
        QVERIFY2(hasIcon(symbol.name, symbol.form), qPrintable(symbol.name));
        symbols.insert(symbol.name);
        QCOMPARE(locationKindColor(kind).alpha(), 255);
    }
    // Eight kinds and eight distinct names, so no two kinds share a symbol.
    QCOMPARE(symbols.size(), 8);
    // Two kinds are checked against fixed colours; the loop above has already required every
    // kind's colour to be fully opaque.
    QCOMPARE(locationKindColor(LocationKind::drawer), QColor::fromRgba(0xFFD4A017));
    QCOMPARE(locationKindColor(LocationKind::bag), QColor::fromRgba(0xFF5A93DB));
}

void TestLocationViews::kindBadgeTintsWithTheKind()
{
    test::TestWindow w;
    auto *badge = new LocationKindBadge(LocationKind::box, 36, &w.window);
    QVERIFY(w.show());
    // The badge uses the given size as the side of its square.
    QCOMPARE(badge->size(), QSize(36, 36));
    const QImage image = badge->grab().toImage();
    const ColorScheme &colors = Theme::current().colors;
    // Beside the symbol, inside the rounded square: the tint; the very corner shows the page.
    QCOMPARE(image.pixelColor(18, 3), lerpColor(colors.surfaceContainerLow(), QColor::fromRgba(0xFFC91A09), 0.18));
    QCOMPARE(image.pixelColor(0, 0), colors.surface());
    // Both the tint and the symbol colour are lerpColor blends of the kind's own colour with a
    // colour from the current theme, so both change with the theme.
    QCOMPARE(LocationKindBadge::symbolColor(LocationKind::box),
             lerpColor(QColor::fromRgba(0xFFC91A09), colors.onSurface(), 0.2));
}

void TestLocationViews::kindDropdownOffersEveryKindInOrder()
{
    test::TestWindow w;
    auto *layout = new QVBoxLayout(&w.window);
    auto *kinds = new LocationKindDropdown(LocationKind::drawer);
    layout->addWidget(kinds);
    QVERIFY(w.show());
    QCOMPARE(kinds->label(), QStringLiteral("Type"));
    QComboBox *combo = kinds->comboBox();
    QStringList labels;
    for (int i = 0; i < combo->count(); ++i)
        labels << combo->itemText(i);
    QCOMPARE(labels, (QStringList{"Storage room", "Furniture / shelving", "Shelf", "Cabinet", "Box / case", "Drawer",
                                  "Compartment", "Bag"}));
    // The kind passed to the constructor is the one selected.
    QCOMPARE(kinds->value(), LocationKind::drawer);

    QSignalSpy changed(kinds, &LocationKindDropdown::changed);
    combo->setFocus();
    // Down moves from Drawer to the next kind, Compartment, and emits changed once with the new
    // kind.
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<LocationKind>(), LocationKind::compartment);
}

void TestLocationViews::placeDropdownEntries()
{
    test::TestWindow w;
    auto *layout = new QVBoxLayout(&w.window);
    auto *places = new LocationDropdown(viewStorage(), std::nullopt);
    layout->addWidget(places);
    QVERIFY(w.show());
    QCOMPARE(places->label(), QStringLiteral("Location"));
    QComboBox *combo = places->comboBox();
    QStringList texts;
    QList<int> depths;
    for (int i = 0; i < combo->count(); ++i) {
        texts << combo->itemText(i);
        depths << combo->itemData(i, ChooserCombo::depthRole).toInt();
    }
    // "No location" first, then depth first; a code in parentheses, none without one.
    QCOMPARE(texts, (QStringList{"No location", "Room", "Cabinet (C1)", "Drawer 3 (A-03)", "Tiles <1x1>", "Wheels"}));
    // Depth counts ancestors, so the bag, which has no parent, is back at 0.
    QCOMPARE(depths, (QList<int>{0, 0, 1, 2, 3, 0}));
    // The "No location" entry carries no data; every other entry carries its place id, as entry 4
    // shows with c1.
    QVERIFY(!combo->itemData(0).isValid());
    QCOMPARE(combo->itemData(4).toString(), QStringLiteral("c1"));
}

void TestLocationViews::placeDropdownClosedField_data()
{
    QTest::addColumn<std::optional<QString>>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<std::optional<QString>>("chosen");
    QTest::addColumn<QString>("shown");
    QTest::newRow("none") << std::optional<QString>() << 400 << std::optional<QString>() << "No location";
    // An id missing from the tree is not kept, and the value becomes none.
    QTest::newRow("an id not in the tree") << std::optional<QString>("gone") << 400 << std::optional<QString>()
                                           << "No location";
    QTest::newRow("room for the whole path") << std::optional<QString>("d3") << 500 << std::optional<QString>("d3")
                                             << "Room › Cabinet › Drawer 3";
    // At 210 pixels the path is cut from its start, and the name's angle brackets stay as written.
    QTest::newRow("narrow: the end of the path") << std::optional<QString>("c1") << 210
                                                 << std::optional<QString>("c1") << "… › Tiles <1x1>";
}

void TestLocationViews::placeDropdownClosedField()
{
    QFETCH(std::optional<QString>, value);
    QFETCH(int, width);
    QFETCH(std::optional<QString>, chosen);
    QFETCH(QString, shown);
    // The layout has no margins, so the window's width is the field's width.
    test::TestWindow w(QSize(width, 200));
    auto *layout = new QVBoxLayout(&w.window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *places = new LocationDropdown(viewStorage(), value);
    layout->addWidget(places);
    QVERIFY(w.show());
    QCOMPARE(places->value(), chosen);
    // closedText is what the closed field shows after it is fitted to the width.
    auto *combo = static_cast<ChooserCombo *>(places->comboBox());
    QCOMPARE(combo->closedText(), shown);
}

void TestLocationViews::placeDropdownChoosingByKeyboard()
{
    test::TestWindow w;
    auto *layout = new QVBoxLayout(&w.window);
    auto *places = new LocationDropdown(viewStorage(), QStringLiteral("cab"));
    layout->addWidget(places);
    QVERIFY(w.show());
    QSignalSpy changed(places, &LocationDropdown::changed);
    places->comboBox()->setFocus();
    // From Cabinet, Down goes to the next entry in depth-first order, which is Drawer 3.
    QTest::keyClick(places->comboBox(), Qt::Key_Down);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<std::optional<QString>>(), std::optional<QString>("d3"));
    // Home goes to the first entry, No location, which is reported as an empty optional.
    QTest::keyClick(places->comboBox(), Qt::Key_Home);
    QCOMPARE(changed.last().at(0).value<std::optional<QString>>(), std::optional<QString>());

    // A new tree without the chosen place goes back to none; with it, keeps it.
    places->setValue(QStringLiteral("bag"));
    places->setTree(viewStorage());
    QCOMPARE(places->value(), std::optional<QString>("bag"));
    places->setTree(archive::LocationTree({viewPlace("room", std::nullopt, LocationKind::warehouse, "Room")}));
    QCOMPARE(places->value(), std::optional<QString>());
}

QTEST_MAIN(TestLocationViews)
#include "tst_location_views.moc"

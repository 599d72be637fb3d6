#include <QApplication>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "ui/grid/grid_controls.h"
#include "ui/icons.h"
#include "ui/theme/palette_table.h"
#include "ui/theme/theme_widgets.h"
#include "ui/view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui;

Q_DECLARE_METATYPE(kelvara::AppPalette)
Q_DECLARE_METATYPE(kelvara::ui::Brightness)

namespace {

// The kinds of control that show a symbol, as the screens make them.
enum class Control { filled, tonal, outlined, text, danger, fab, chip, selectedChip, iconButton, selectedSegment };

const QList<std::pair<Control, const char *>> kControls{
    {Control::filled, "filled"},         {Control::tonal, "tonal"},
    {Control::outlined, "outlined"},     {Control::text, "text"},
    {Control::danger, "danger"},         {Control::fab, "add button"},
    {Control::chip, "chip"},             {Control::selectedChip, "selected chip"},
    {Control::iconButton, "icon button"}, {Control::selectedSegment, "selected segment"},
};

// The colour the control's text and symbol are drawn in.
QColor foregroundOf(Control control, const Theme &theme)
{
    const ColorScheme &c = theme.colors;
    switch (control) {
    case Control::filled:
        return c.onPrimary();
    case Control::tonal:
    case Control::selectedChip:
    case Control::selectedSegment:
        return c.onSecondaryContainer();
    case Control::outlined:
    case Control::text:
        return c.primary();
    case Control::danger:
        return c.onError();
    case Control::fab:
        return theme.style.onFab;
    case Control::chip:
        return c.onSurfaceVariant();
    case Control::iconButton:
        return c.onSurface();
    }
    return c.onSurface();
}

QWidget *makeControl(Control control)
{
    const QIcon symbol = icon(QStringLiteral("check_circle"), IconForm::filled);
    switch (control) {
    case Control::iconButton: {
        auto *button = new QToolButton;
        button->setIcon(symbol);
        return button;
    }
    case Control::selectedSegment: {
        auto *segments = new grid::SegmentedSwitch;
        segments->setIconSegments({QStringLiteral("list"), QStringLiteral("dashboard")}, {QString(), QString()});
        segments->setSelected(0);
        return segments;
    }
    default:
        break;
    }
    auto *button = new QPushButton;
    button->setIcon(symbol);
    switch (control) {
    case Control::chip:
    case Control::selectedChip:
        styleChip(button);
        button->setChecked(control == Control::selectedChip);
        break;
    default: {
        static const QMap<Control, ButtonKind> kinds{
            {Control::filled, ButtonKind::filled}, {Control::tonal, ButtonKind::tonal},
            {Control::outlined, ButtonKind::outlined}, {Control::text, ButtonKind::text},
            {Control::danger, ButtonKind::danger}, {Control::fab, ButtonKind::fab}};
        styleButton(button, kinds.value(control));
    }
    }
    return button;
}

} // namespace

// The standard controls drawn from the theme: what the user reads on them stands out in every
// palette and brightness.
class TestControlLooks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void symbolsTakeTheirControlsForeground_data();
    void symbolsTakeTheirControlsForeground();
    void buttonSymbolsHaveTheirSizes();
};

void TestControlLooks::symbolsTakeTheirControlsForeground_data()
{
    QTest::addColumn<AppPalette>("palette");
    QTest::addColumn<Brightness>("brightness");
    QTest::addColumn<int>("control");
    for (AppPalette palette : allPalettes()) {
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            for (const auto &[control, name] : kControls)
                QTest::addRow("%s %s %s", qPrintable(paletteName(palette)),
                              brightness == Brightness::dark ? "dark" : "light", name)
                    << palette << brightness << int(control);
        }
    }
}

void TestControlLooks::symbolsTakeTheirControlsForeground()
{
    QFETCH(AppPalette, palette);
    QFETCH(Brightness, brightness);
    QFETCH(int, control);
    test::applyTheme(palette, brightness);
    const Theme &theme = Theme::current();
    test::TestWindow window({240, 120});
    auto *layout = new QVBoxLayout(&window.window);
    QWidget *widget = makeControl(Control(control));
    layout->addWidget(widget, 0, Qt::AlignCenter);
    QVERIFY(window.show());

    const QImage image = window.window.grab().toImage();
    const QRect box = widget->geometry();
    // The control's own fill beside the symbol (the page where it has none).
    const QColor background = image.pixelColor(box.center().x(), box.top() + 4 + int(theme.borderSide().width));
    QRect symbolArea = box.adjusted(6, 6, -6, -6);
    if (Control(control) == Control::selectedSegment)
        symbolArea.setRight(box.center().x() - 4);
    const QColor ink = test::strongestAgainst(image, symbolArea, background);
    QCOMPARE(ink.name(), foregroundOf(Control(control), theme).name());
    QVERIFY2(test::contrastRatio(ink, background) >= 3.0,
             qPrintable(QStringLiteral("%1 on %2: %3").arg(ink.name(), background.name()).arg(test::contrastRatio(ink, background))));
}

void TestControlLooks::buttonSymbolsHaveTheirSizes()
{
    test::applyTheme();
    QPushButton button(QStringLiteral("Update"));
    button.setIcon(icon(QStringLiteral("download")));
    QToolButton iconButton;
    iconButton.setIcon(icon(QStringLiteral("undo")));
    QCOMPARE(button.iconSize(), QSize(18, 18));
    QCOMPARE(iconButton.iconSize(), QSize(24, 24));
}

QTEST_MAIN(TestControlLooks)
#include "tst_control_looks.moc"

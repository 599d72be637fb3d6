/*
 * Checks that the standard controls, once the app theme is applied, draw their symbols,
 * indicators, slider and progress bars in the theme's colours. Each test builds widgets in a
 * test::TestWindow, shows it, grabs it into an image and reads pixels at places given by widget
 * geometry or by the style's own rectangles. The symbol test runs every palette, both brightnesses
 * and every entry of kControls: makeControl builds the widget, the fill is sampled beside the
 * symbol, and the ink that stands out most must equal foregroundOf and reach a contrast of at
 * least 3. Tests apply the theme before reading Theme::current(), so both use the same palette.
 */
#include <QApplication>
#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "ui/icons.h"
#include "ui/shared/segmented_switch.h"
#include "ui/theme/control_painting.h"
#include "ui/theme/palette_table.h"
#include "ui/theme/theme_widgets.h"
#include "ui/view_test_support.h"

using namespace kelvara;
using namespace kelvara::ui;

namespace {

// The kinds of control that show a symbol, as the screens make them.
enum class Control { filled, tonal, outlined, text, danger, fab, chip, selectedChip, iconButton, selectedSegment };

// The symbol test covers exactly the controls in this list, and the names become part of each data
// row's tag; a new Control needs an entry here as well as a case in foregroundOf and makeControl.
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
    // Several kinds share an ink: tonal, selected chip and selected segment use
    // onSecondaryContainer, outlined and text buttons use primary, and the add button takes its
    // ink from theme.style rather than from the colour scheme.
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
    // Every enumerator returns inside the switch, so this is reached only for a value outside the
    // enum; it gives the function a result on every path.
    return c.onSurface();
}

// Returns an unparented widget showing the filled check_circle symbol; the caller's layout takes
// it over.
QWidget *makeControl(Control control)
{
    const QIcon symbol = icon(QStringLiteral("check_circle"), IconForm::filled);
    switch (control) {
    // The icon button and the segmented switch are not push buttons, so they return here; every
    // other kind goes on to the QPushButton below.
    case Control::iconButton: {
        auto *button = new QToolButton;
        button->setIcon(symbol);
        return button;
    }
    case Control::selectedSegment: {
        auto *segments = new SegmentedSwitch;
        // Two icon-only segments with the first selected, so the selected segment's symbol sits in
        // the left half of the switch.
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
        // The two chip kinds differ only in checked state, and foregroundOf expects the checked
        // one to change its ink.
        button->setChecked(control == Control::selectedChip);
        break;
    default: {
        // The map has no entry for chips, the icon button or the selected segment, because those
        // kinds never reach this branch.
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
    void checkBoxesAndRadioButtonsFromTheTheme_data();
    void checkBoxesAndRadioButtonsFromTheTheme();
    void sliderHasARoundHandleInPrimary();
    void progressBarShowsItsPartAndBusyOneMoves();
};

void TestControlLooks::symbolsTakeTheirControlsForeground_data()
{
    QTest::addColumn<AppPalette>("palette");
    QTest::addColumn<Brightness>("brightness");
    // Stored as an int and cast back to Control after QFETCH.
    QTest::addColumn<int>("control");
    for (AppPalette palette : allPalettes()) {
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            // Each palette gives 2 × 10 rows, tagged like "<palette> dark filled".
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
    // Applied before the control is made, so the widget is styled from this palette.
    test::applyTheme(palette, brightness);
    const Theme &theme = Theme::current();
    test::TestWindow window({240, 120});
    auto *layout = new QVBoxLayout(&window.window);
    QWidget *widget = makeControl(Control(control));
    layout->addWidget(widget, 0, Qt::AlignCenter);
    QVERIFY(window.show());

    // The control is laid straight into the window, so its geometry() is already in the grabbed
    // image's coordinates.
    const QImage image = window.window.grab().toImage();
    const QRect box = widget->geometry();
    // The control's own fill beside the symbol (the page where it has none).
    const QColor background = image.pixelColor(box.center().x(), box.top() + 4 + int(theme.borderSide().width));
    // Six pixels in from every side, which keeps the outline and rounded corners out of the ink
    // search.
    QRect symbolArea = box.adjusted(6, 6, -6, -6);
    // For the switch only the part left of the centre is searched, which holds the selected first
    // segment and not the unselected second one.
    if (Control(control) == Control::selectedSegment)
        symbolArea.setRight(box.center().x() - 4);
    const QColor ink = test::strongestAgainst(image, symbolArea, background);
    // name() gives #rrggbb, so the comparison ignores alpha.
    QCOMPARE(ink.name(), foregroundOf(Control(control), theme).name());
    // On failure the message shows both colours and the ratio reached.
    QVERIFY2(test::contrastRatio(ink, background) >= 3.0,
             qPrintable(QStringLiteral("%1 on %2: %3").arg(ink.name(), background.name()).arg(test::contrastRatio(ink, background))));
}

// Neither button sets an icon size, so both sizes come from the style in effect after applyTheme.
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

void TestControlLooks::checkBoxesAndRadioButtonsFromTheTheme_data()
{
    QTest::addColumn<AppPalette>("palette");
    QTest::addColumn<Brightness>("brightness");
    for (AppPalette palette : allPalettes()) {
        for (Brightness brightness : {Brightness::light, Brightness::dark})
            QTest::addRow("%s %s", qPrintable(paletteName(palette)), brightness == Brightness::dark ? "dark" : "light")
                << palette << brightness;
    }
}

void TestControlLooks::checkBoxesAndRadioButtonsFromTheTheme()
{
    QFETCH(AppPalette, palette);
    QFETCH(Brightness, brightness);
    test::applyTheme(palette, brightness);
    const ColorScheme &c = Theme::current().colors;
    test::TestWindow window({300, 200});
    auto *layout = new QVBoxLayout(&window.window);
    auto *off = new QCheckBox(QStringLiteral("Create 64 drawers"));
    auto *on = new QCheckBox(QStringLiteral("Same size"));
    on->setChecked(true);
    auto *chosen = new QRadioButton(QStringLiteral("A1"));
    auto *other = new QRadioButton(QStringLiteral("B1"));
    chosen->setChecked(true);
    for (QWidget *widget : {static_cast<QWidget *>(off), static_cast<QWidget *>(on), static_cast<QWidget *>(chosen),
                            static_cast<QWidget *>(other)})
        layout->addWidget(widget);
    QVERIFY(window.show());
    const QImage image = window.window.grab().toImage();
    // A corner pixel away from every control, taken as the page colour.
    const QColor page = image.pixelColor(2, 2);
    // The style gives the indicator rectangle in the button's coordinates; adding the button's
    // position makes it a rectangle in the window image.
    const auto indicator = [&](QAbstractButton *button, QStyle::SubElement element) {
        QStyleOptionButton option;
        option.initFrom(button);
        return button->style()->subElementRect(element, &option, button).translated(button->pos());
    };

    // Unticked: an 18-pixel box whose outline stands out from the page.
    const QRect offBox = indicator(off, QStyle::SE_CheckBoxIndicator);
    QCOMPARE(offBox.size(), QSize(18, 18));
    QVERIFY(test::contrastRatio(test::strongestAgainst(image, offBox, page), page) >= 3.0);
    // Ticked: filled with primary, marked in onPrimary.
    const QRect onBox = indicator(on, QStyle::SE_CheckBoxIndicator);
    // Two pixels in from the corner lands on the box's fill, clear of its edge and of the tick.
    QCOMPARE(image.pixelColor(onBox.left() + 2, onBox.top() + 2).name(), c.primary().name());
    QCOMPARE(test::strongestAgainst(image, onBox.adjusted(2, 2, -2, -2), c.primary()).name(), c.onPrimary().name());
    // Radio buttons: a ring that stands out, and primary round the chosen one's dot.
    const QRect chosenRing = indicator(chosen, QStyle::SE_RadioButtonIndicator);
    QCOMPARE(chosenRing.size(), QSize(20, 20));
    // The chosen ring's centre shows primary, and the other ring's centre shows the page, so only
    // the chosen one is filled.
    QCOMPARE(image.pixelColor(chosenRing.center()).name(), c.primary().name());
    const QRect otherRing = indicator(other, QStyle::SE_RadioButtonIndicator);
    QCOMPARE(image.pixelColor(otherRing.center()).name(), page.name());
    QVERIFY(test::contrastRatio(test::strongestAgainst(image, otherRing, page), page) >= 3.0);
}

void TestControlLooks::sliderHasARoundHandleInPrimary()
{
    test::applyTheme(AppPalette::mattoncino, Brightness::dark);
    const ColorScheme &c = Theme::current().colors;
    test::TestWindow window({320, 80});
    auto *layout = new QVBoxLayout(&window.window);
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 10);
    slider->setValue(5);
    slider->setFixedWidth(280);
    // Without the focus: the handle's halo does not show.
    slider->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(slider);
    QVERIFY(window.show());
    // Cropped to the slider, so the handle rectangle, which is in slider coordinates, indexes this
    // image directly.
    const QImage image = window.window.grab().toImage().copy(slider->geometry());
    // The option repeats the slider's range and value by hand, so subControlRect gives the handle
    // where the style drew it.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = 0;
    option.maximum = 10;
    option.sliderPosition = option.sliderValue = 5;
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    QCOMPARE(handle.width(), 20);
    QCOMPARE(image.pixelColor(handle.center()).name(), c.primary().name());
    // Round: the corners of its box show the page.
    QCOMPARE(image.pixelColor(handle.left(), handle.center().y() - 9).name(), c.surface().name());
    // The track: primary before the handle, the container colour after it.
    const int y = handle.center().y();
    // With the value 5 of 0 … 10 the handle sits in the middle of the 280-wide track, so 20 pixels
    // before and after it both fall on the track.
    QCOMPARE(image.pixelColor(handle.left() - 20, y).name(), c.primary().name());
    QCOMPARE(image.pixelColor(handle.right() + 20, y).name(), c.surfaceContainerHighest().name());
}

void TestControlLooks::progressBarShowsItsPartAndBusyOneMoves()
{
    test::applyTheme();
    const ColorScheme &c = Theme::current().colors;
    test::TestWindow window({300, 120});
    auto *layout = new QVBoxLayout(&window.window);
    auto *half = new QProgressBar;
    half->setRange(0, 100);
    half->setValue(50);
    half->setTextVisible(false);
    auto *busy = new QProgressBar;
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    layout->addWidget(half);
    layout->addWidget(busy);
    QVERIFY(window.show());
    // The bar is 4 pixels high when laid out at its size hint.
    QCOMPARE(half->sizeHint().height(), 4);

    const QImage halfImage = window.window.grab().toImage().copy(half->geometry());
    const int y = half->height() / 2;
    // At half progress, a quarter of the way along falls on the filled part and three quarters of
    // the way along on the empty part.
    QCOMPARE(halfImage.pixelColor(half->width() / 4, y).name(), c.primary().name());
    QCOMPARE(halfImage.pixelColor(half->width() * 3 / 4, y).name(), c.surfaceContainerHighest().name());

    // A busy bar never looks finished, and it moves.
    const auto primaryShare = [&](const QImage &image) {
        // Returns the fraction of the middle row that is exactly primary.
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, image.height() / 2) == c.primary();
        return double(count) / image.width();
    };
    // Grabs the window again on each call, so the retrying check below sees new frames.
    const auto shot = [&] { return window.window.grab().toImage().copy(busy->geometry()); };
    const QImage first = shot();
    QVERIFY(primaryShare(first) < 0.9);
    // Retries until a grab differs from the first, which shows the busy bar is moving.
    QTRY_VERIFY(shot() != first);
    // Every sweep shows some of the indicator most of the time and never the whole track.
    for (int step = 0; step < 20; ++step) {
        double covered = 0;
        // Sums the segment lengths at the phases 0, 0.05 … 0.95; the total must stay under 0.9,
        // the bound also applied to the grabbed bar.
        for (const auto &[start, end] : busySegments(step / 20.0))
            covered += end - start;
        QVERIFY(covered < 0.9);
    }
}

QTEST_MAIN(TestControlLooks)
#include "tst_control_looks.moc"

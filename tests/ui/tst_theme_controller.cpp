/*
 * Checks that a ThemeController fed by a PreferencesStore and a SystemAppearance with no working
 * bus restyles a live widget tree when the palette or theme mode preference changes. init() gives
 * each case a fresh store in a temporary directory. Each case then builds a controller and often a
 * Page, changes preferences through the store, and either calls finishTransition or waits for the
 * animation to end. It then compares Theme::current(), pixels grabbed from the page, label
 * palettes and the font faces actually drawn against buildTheme for the same palette and
 * brightness. The application fonts must load in initTestCase before any case runs.
 */
#include <QApplication>
#include <QDBusConnection>
#include <QRawFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include "preferences_store.h"
#include "support/test_support.h"
#include "ui/app_fonts.h"
#include "ui/theme/system_appearance.h"
#include "ui/theme/theme_controller.h"
#include "ui/theme/theme_widgets.h"

using namespace kelvara;
using namespace kelvara::ui;

// Registers ThemeMode so it can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(kelvara::ThemeMode)

namespace {

// A page as screens build them: a filled background, a card, a themed label, a field, a button.
struct Page
{
    // The other widgets end up as children of root, through the layout or the card, so they are
    // destroyed with the Page.
    QWidget root;
    Card *card;
    QLabel *title;
    QLineEdit *field;
    QPushButton *button;

    Page()
    {
        // Without a filled background the grab would not show the window colour that backgroundOf
        // and the row tables compare against.
        root.setAutoFillBackground(true);
        // The fixed size keeps the 20-pixel margins and the sample point (5, 295) at known places.
        root.resize(400, 300);
        auto *layout = new QVBoxLayout(&root);
        layout->setContentsMargins(20, 20, 20, 20);
        // The card is first in the layout, so with the margins it spans x from 20 and y 20 to 99;
        // the checks at y 60 hit its mid-height.
        card = new Card;
        card->setFixedHeight(80);
        title = new QLabel(QStringLiteral("Title"), card);
        setTextStyle(title, TextRole::titleLarge, ColorRole::onSurfaceVariant);
        layout->addWidget(card);
        field = new QLineEdit;
        layout->addWidget(field);
        button = new QPushButton(QStringLiteral("Save"));
        styleButton(button, ButtonKind::filled);
        layout->addWidget(button);
        layout->addStretch();
    }

    QImage grab() { return root.grab().toImage(); }
};

// Pixel (5, 295) lies in the left and bottom margins below the stretch, so only the root's filled
// background can show there.
QRgb backgroundOf(Page &page)
{
    return page.grab().pixel(5, 295);
}

} // namespace

// The theme applied to a live widget tree, following the preferences and the desktop.
class TestThemeController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void pageFollowsPaletteAndBrightness_data();
    void pageFollowsPaletteAndBrightness();
    void changeAnimatesWithoutRebuildingThePage();
    void unrelatedPreferenceChangesNothing();
    void fontsFollowEveryPaletteChange();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferencesStore> m_store;
};

void TestThemeController::initTestCase()
{
    // The font-face checks later depend on the fonts loaded here, so the whole run requires an
    // empty result.
    QVERIFY(loadApplicationFonts().isEmpty());
}

void TestThemeController::init()
{
    // A new directory and store for each case, so a palette or mode saved by one case never
    // carries into the next.
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = PreferencesStore::load(m_dir->filePath(QStringLiteral("preferences.json")));
}

void TestThemeController::pageFollowsPaletteAndBrightness_data()
{
    QTest::addColumn<AppPalette>("palette");
    QTest::addColumn<ThemeMode>("mode");
    QTest::addColumn<QRgb>("background");
    QTest::newRow("scaffale light") << AppPalette::scaffale << ThemeMode::light << QRgb(0xFFF3F5F8);
    QTest::newRow("scaffale dark") << AppPalette::scaffale << ThemeMode::dark << QRgb(0xFF11151A);
    QTest::newRow("mattoncino light") << AppPalette::mattoncino << ThemeMode::light << QRgb(0xFFFBF6F0);
    QTest::newRow("mattoncino dark") << AppPalette::mattoncino << ThemeMode::dark << QRgb(0xFF191512);
    QTest::newRow("scatola light") << AppPalette::scatola << ThemeMode::light << QRgb(0xFFFFF4CC);
    QTest::newRow("scatola dark") << AppPalette::scatola << ThemeMode::dark << QRgb(0xFF0F1830);
    // The desktop gives nothing here (no bus, no palette): system means light.
    QTest::newRow("scatola system") << AppPalette::scatola << ThemeMode::system << QRgb(0xFFFFF4CC);
}

void TestThemeController::pageFollowsPaletteAndBrightness()
{
    QFETCH(AppPalette, palette);
    QFETCH(ThemeMode, mode);
    QFETCH(QRgb, background);
    // A connection made under a name that was never connected is not connected, so the desktop
    // offers no colour scheme.
    SystemAppearance desktop(QDBusConnection(QStringLiteral("no bus")), std::nullopt);
    ThemeController controller(*m_store, desktop);
    Page page;
    page.root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page.root));

    // The update is awaited so the controller has seen it, and finishTransition jumps to the end
    // so no animation frame is compared.
    kelvara::test::await(m_store->update(m_store->value().copyWith({.palette = palette, .themeMode = mode})));
    controller.finishTransition();
    // Any mode other than dark maps to light, which is what the system row expects with no desktop
    // preference.
    const Theme expected = buildTheme(palette, mode == ThemeMode::dark ? Brightness::dark : Brightness::light);
    QCOMPARE(Theme::current(), expected);

    const QImage image = page.grab();
    QCOMPARE(image.pixel(5, 295), background);
    // Inside the card, its colour; its outline at its edge (mid-height, clear of the corners).
    QCOMPARE(image.pixel(25 + int(expected.card().border.width), 60), expected.card().color.rgba());
    QCOMPARE(image.pixel(20, 60), expected.card().border.color.rgba());
    QCOMPARE(page.title->font().family(), expected.text.style(TextRole::titleLarge).family);
    QCOMPARE(page.title->palette().color(QPalette::WindowText), expected.colors.onSurfaceVariant());
    // The filled button in primary, from the style sheet.
    QCOMPARE(image.pixel(page.button->geometry().center().x(), page.button->geometry().top() + 3), expected.colors.primary().rgba());
}

void TestThemeController::changeAnimatesWithoutRebuildingThePage()
{
    SystemAppearance desktop(QDBusConnection(QStringLiteral("no bus")), std::nullopt);
    kelvara::test::await(m_store->update(m_store->value().copyWith({.themeMode = ThemeMode::light})));
    ThemeController controller(*m_store, desktop);
    Page page;
    page.root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page.root));
    // The typed text and the focus are checked after the change, which shows the page was kept
    // rather than rebuilt.
    page.field->setFocus();
    QTest::keyClicks(page.field, QStringLiteral("3001"));
    QCOMPARE(backgroundOf(page), 0xFFF3F5F8u);

    const Theme from = Theme::current();
    // The spy is made before the update so that every emission of the transition is counted.
    QSignalSpy themeChanges(&ThemeNotifier::instance(), &ThemeNotifier::changed);
    // Not awaited: the next check requires the transition to have started within this call.
    m_store->update(m_store->value().copyWith({.themeMode = ThemeMode::dark}));
    QVERIFY(controller.isTransitionRunning());
    QCOMPARE(controller.target().brightness, Brightness::dark);

    // Somewhere in between after a few frames: neither end.
    QTRY_VERIFY(themeChanges.size() >= 2);
    // On a slow run the animation may already be over, so the in-between checks only run while it
    // lasts.
    if (controller.isTransitionRunning()) {
        const QRgb between = backgroundOf(page);
        // The background may still be the light start only while fewer than three changes have
        // been emitted.
        QVERIFY(between != 0xFFF3F5F8u || themeChanges.size() < 3);
        // Mid-way it can be no brighter than the light start, since it is moving toward the dark
        // end.
        QVERIFY(qGray(between) <= qGray(0xFFF3F5F8u));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!controller.isTransitionRunning(), 10000);
    QCOMPARE(backgroundOf(page), 0xFF11151Au);
    QCOMPARE(Theme::current(), buildTheme(AppPalette::scaffale, Brightness::dark));
    QVERIFY(Theme::current() != from);
    // The open page kept its state.
    QCOMPARE(page.field->text(), QStringLiteral("3001"));
    QVERIFY(page.field->hasFocus());
    QCOMPARE(page.title->palette().color(QPalette::WindowText), Theme::current().colors.onSurfaceVariant());
}

void TestThemeController::unrelatedPreferenceChangesNothing()
{
    SystemAppearance desktop(QDBusConnection(QStringLiteral("no bus")), std::nullopt);
    ThemeController controller(*m_store, desktop);
    QSignalSpy themeChanges(&ThemeNotifier::instance(), &ThemeNotifier::changed);
    // Kept to show that an unrelated preference leaves the application style sheet untouched.
    const QString sheet = qApp->styleSheet();
    m_store->update(m_store->value().copyWith({.photoRecognitionAccepted = true}));
    QVERIFY(!controller.isTransitionRunning());
    // Lets queued events run, so a late theme change would still be counted.
    kelvara::test::settle();
    QCOMPARE(themeChanges.size(), 0);
    QCOMPARE(qApp->styleSheet(), sheet);
}

void TestThemeController::fontsFollowEveryPaletteChange()
{
    SystemAppearance desktop(QDBusConnection(QStringLiteral("no bus")), std::nullopt);
    ThemeController controller(*m_store, desktop);
    Page page;
    auto *section = createLabel(TextRole::titleMedium, ColorRole::onSurface);
    section->setText(QStringLiteral("Appearance"));
    auto *headline = createLabel(TextRole::headlineLarge, ColorRole::onSurface);
    headline->setText(QStringLiteral("18,254"));
    auto *plain = new QLabel(QStringLiteral("Applies to this device only."));
    for (QWidget *widget : {static_cast<QWidget *>(section), static_cast<QWidget *>(headline), static_cast<QWidget *>(plain)})
        page.root.layout()->addWidget(widget);
    page.root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page.root));

    // Each palette after another one: nothing keeps the fonts of the palette shown before.
    for (AppPalette palette : {AppPalette::mattoncino, AppPalette::scaffale, AppPalette::scatola, AppPalette::mattoncino,
                               AppPalette::scatola, AppPalette::scaffale}) {
        kelvara::test::await(m_store->update(m_store->value().copyWith({.palette = palette})));
        controller.finishTransition();
        const TextTheme &text = Theme::current().text;
        const QString body = text.style(TextRole::bodyMedium).family;
        const QString heading = text.style(TextRole::titleMedium).family;
        // Fredoka ships its bold only; the other heading fonts have their extra bold too.
        const QString heaviest = heading == QLatin1String("Fredoka") ? QStringLiteral("Bold") : QStringLiteral("ExtraBold");
        // The face the text is drawn with, as family and style.
        const auto shown = [](QWidget *widget) {
            // QRawFont::fromFont resolves the face that is really drawn, so a fallback face would
            // show up as a different family or style.
            const QRawFont face = QRawFont::fromFont(widget->font());
            return face.familyName() + QLatin1Char(' ') + face.styleName();
        };
        QCOMPARE(shown(section), heading + QStringLiteral(" Bold"));
        QCOMPARE(shown(headline), heading + QLatin1Char(' ') + heaviest);
        QCOMPARE(shown(page.button), body + QStringLiteral(" Medium"));
        QCOMPARE(shown(plain), body + QStringLiteral(" Regular"));
    }
}

QTEST_MAIN(TestThemeController)
#include "tst_theme_controller.moc"

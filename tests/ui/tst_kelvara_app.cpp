// The root view: the language it resolves for our texts and Qt's own, the window's title, and a
// change of palette re-colouring the open page in place.
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "home/app_fixture.h"
#include "l10n/localization_scope.h"
#include "ui/home/navigation_bars.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_controller.h"
#include "ui/theme/theme_qt.h"

using namespace kelvara;
using namespace kelvara::ui;

class TestKelvaraApp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void language_data();
    void language();
    void paletteChangeRecoloursTheOpenPage();
};

void TestKelvaraApp::language_data()
{
    QTest::addColumn<QString>("preference");
    QTest::addColumn<QStringList>("system");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("overview");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("preference over the system") << "it" << QStringList{"es-ES"} << "it" << "Panoramica" << "Annulla";
    QTest::newRow("first supported of the system") << "" << QStringList{"ja-JP", "es-ES"} << "es" << "Resumen" << "Cancelar";
    QTest::newRow("nothing supported: German") << "" << QStringList{"ja"} << "de" << "Übersicht" << "Abbrechen";
}

void TestKelvaraApp::language()
{
    QFETCH(QString, preference);
    QFETCH(QStringList, system);
    QFETCH(QString, language);
    QFETCH(QString, overview);
    QFETCH(QString, cancel);
    test::AppFixture f({1000, 700}, preference.isEmpty() ? std::nullopt : std::optional(preference));
    f.app->localization().setSystemLanguages(system);
    QVERIFY(f.show());
    QCOMPARE(f.app->windowTitle(), QStringLiteral("Kelvara"));
    QCOMPARE(f.app->localization().locale().languageCode, language);
    QCOMPARE(f.home()->rail()->items().first()->label(), overview);
    // Qt's own controls speak the same language.
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), cancel);

    // A new choice on the settings page reaches the open page.
    f.setPreferences({.languageCode = LanguageChoice{QStringLiteral("en")}});
    QTRY_COMPARE(f.home()->rail()->items().first()->label(), QStringLiteral("Overview"));
}

void TestKelvaraApp::paletteChangeRecoloursTheOpenPage()
{
    test::AppFixture f;
    f.setPreferences({.palette = AppPalette::scaffale, .themeMode = ThemeMode::light});
    QVERIFY(f.show());
    f.home()->setDestination(HomeDestination::locations);
    const QPointer<QWidget> page = f.home()->currentPage();
    const QColor before = qPaletteFor(buildTheme(AppPalette::scaffale, Brightness::light)).color(QPalette::Window);
    const QColor after = qPaletteFor(buildTheme(AppPalette::mattoncino, Brightness::dark)).color(QPalette::Window);
    QCOMPARE(page->palette().color(QPalette::Window), before);

    // A transition of 200 ms, not a jump: running as the change arrives (seen right after the
    // theme took it, since a busy machine may end the 200 ms before the change is awaited).
    bool transitionStarted = false;
    QObject watching;
    QObject::connect(&f.services->preferencesStore(), &PreferencesStore::changed, &watching,
                     [&] { transitionStarted = f.app->themeController().isTransitionRunning(); });
    f.setPreferences({.palette = AppPalette::mattoncino, .themeMode = ThemeMode::dark});
    QVERIFY(transitionStarted);
    QTRY_VERIFY_WITH_TIMEOUT(!f.app->themeController().isTransitionRunning(), 10000);
    QCOMPARE(page->palette().color(QPalette::Window), after);
    QCOMPARE(f.home()->palette().color(QPalette::Window), after);
    // The same page, still shown.
    QVERIFY(page);
    QCOMPARE(f.home()->currentPage(), page.data());
    QCOMPARE(f.home()->destination(), HomeDestination::locations);
}

QTEST_MAIN(TestKelvaraApp)
#include "tst_kelvara_app.moc"

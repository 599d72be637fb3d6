/*
 * Tests the settings page, both through its widget-free rules and through its live controls. Pure
 * rules (language label, fill-factor steps, catalog tile texts, version title) are checked as
 * data-driven rows. The live cases build SettingsScreen, which holds real services over a
 * temporary folder and the page in a window. They then drive the page with mouse, key and wheel
 * events and read back the preferences store, its JSON file, the archive's fill factor and the
 * local-changes counter. Store values change as soon as a control is used, but the file and
 * archive writes land later, so those are checked with QTRY. Language changes go through the full
 * app fixture, so the whole window is translated.
 */
#include <QAction>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpontaneKeyEvent>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <QtTest>

#include "about_links.h"
#include "app_services.h"
#include "data/archive/archive_controller.h"
#include "data/db/connection.h"
#include "l10n/localizations_delegate.h"
#include "providers.h"
#include "support/test_support.h"
#include "ui/settings/settings_page.h"
#include "ui/settings/settings_rules.h"
#include "ui/settings/settings_widgets.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/list_tile.h"
#include "ui/shared/menu_item.h"
#include "ui/shared/message_area.h"
#include "ui/shared/wheel_focus.h"
#include "../home/app_fixture.h"
#include "../view_test_support.h"
#include "ui/home/navigation_bars.h"

using namespace kelvara;
using namespace kelvara::ui;
using namespace kelvara::ui::settings;

// Lets the catalog tile rows carry an optional status, where nullopt stands for a status that is
// still loading.
Q_DECLARE_METATYPE(std::optional<kelvara::catalog::CatalogStatus>)

namespace {

// The program's services over an empty support folder and the settings page in an English window.
struct SettingsScreen
{
    // Members are built in declaration order. The folder exists before the services are
    // initialised in it, the providers wrap the services, and the window exists before the
    // constructor puts the page in it.
    QTemporaryDir dir;
    std::unique_ptr<AppServices> services = AppServices::initialize(dir.path());
    Providers providers{*services};
    test::TestWindow window{{800, 1000}};
    SettingsPage *page = nullptr;

    // The page fills the window's layout with no margins, so the geometry tests measure the page
    // itself.
    SettingsScreen()
    {
        auto *layout = new QVBoxLayout(&window.window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new SettingsPage(providers);
        layout->addWidget(page);
    }

    PreferencesStore &store() { return services->preferencesStore(); }
    // preferences.json as it is on the disk now.
    QJsonObject file() { return QJsonDocument::fromJson(test::readFile(store().path())).object(); }
    // Blocks until the fill-factor provider yields a value for the page, which is the factor as
    // stored in the archive, not the slider's value.
    double storedFillFactor() { return test::await(providers.fillFactorProvider().awaitValue(page)); }
    // The fill-factor control appears some time after the page does, so this waits up to 5 s and
    // returns nullptr if it never comes.
    FillFactorControl *fillFactor()
    {
        if (!QTest::qWaitFor([this] { return page->fillFactorControl() != nullptr; }, 5000))
            return nullptr;
        return page->fillFactorControl();
    }
};

// The entries of an open menu: label, enabled, selected.
QStringList menuEntries(const QMenu *menu)
{
    // Every action that is not a MenuRow widget action is written as "---", which is how
    // separators show up in the expected lists.
    QStringList entries;
    for (const QAction *action : menu->actions()) {
        const auto *widgetAction = qobject_cast<const QWidgetAction *>(action);
        const auto *row = widgetAction ? qobject_cast<const MenuRow *>(widgetAction->defaultWidget()) : nullptr;
        if (!row) {
            entries << QStringLiteral("---");
            continue;
        }
        // Example: the current language reads "English (disabled) ✓", since it is both disabled
        // and selected.
        entries << row->label() + (action->isEnabled() ? QString() : QStringLiteral(" (disabled)")) +
                       (row->selected() ? QStringLiteral(" ✓") : QString());
    }
    return entries;
}

// Finds an entry by its visible label and returns nullptr when no row has that label.
QAction *menuEntry(const QMenu *menu, const QString &label)
{
    for (QAction *action : menu->actions()) {
        const auto *widgetAction = qobject_cast<const QWidgetAction *>(action);
        const auto *row = widgetAction ? qobject_cast<const MenuRow *>(widgetAction->defaultWidget()) : nullptr;
        if (row && row->label() == label)
            return action;
    }
    return nullptr;
}

// One notch of the mouse wheel over the middle of `target`, as the window system delivers it:
// spontaneous, so that the application passes an ignored one on to the parents.
void wheelOver(QWidget *target, int notches)
{
    // The point is in the target's own coordinates; the global position comes from mapToGlobal.
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    // Each notch is 120 units of angle delta. A positive count gives a negative delta, which
    // scrolls the page down: wheelOver(slider, 1) raises the scroll bar's value.
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    // Going through QApplication::notify uses the application's dispatch, which passes an ignored
    // spontaneous wheel event on to the parent widgets and lets the installed wheel-focus rule
    // act.
    QApplication::instance()->notify(target, &event);
}

// The middle of the slider's handle when it stands at `step`.
QPoint handleAt(QSlider *slider, int step)
{
    // Describes the slider as the style would see it with the handle at `step`, so the rectangle
    // matches what is drawn for that value.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = step;
    option.sliderValue = step;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
}

void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons)
{
    // The trigger button is always the left one; the state passed in (LeftButton while held,
    // NoButton on release) tells a drag from a release.
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Takes the addresses the page opens instead of the browser and the mail program.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // The URLs in the order the page asked to open them.
    QList<QUrl> opened;
    // Invokable, so QDesktopServices can call it by the name "open" given to setUrlHandler.
    Q_INVOKABLE void open(const QUrl &url) { opened.append(url); }
};

// The settings page: its rules, and its controls writing the preferences and the archive.
class TestSettingsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The theme is applied once for the test run, before any widget is built.
    void initTestCase() { test::applyTheme(); }

    void languageLabel_data()
    {
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<QString>("label");
        // No code chosen gives "Same as system". A code missing from the table is shown as the
        // bare code, as "ja".
        QTest::newRow("none chosen") << std::optional<QString>() << "Same as system";
        QTest::newRow("German") << std::optional<QString>("de") << "Deutsch";
        QTest::newRow("Portuguese") << std::optional<QString>("pt") << "Português";
        QTest::newRow("not in the table") << std::optional<QString>("ja") << "ja";
    }

    void languageLabel()
    {
        QFETCH(std::optional<QString>, code);
        QFETCH(QString, label);
        QCOMPARE(languageButtonLabel(*test::localizationsFor("en"), code), label);
    }

    void fillFactorRules_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<int>("step");
        // Rows give the stored factor, whether a reset is offered, and the slider step. A reset is
        // offered only when the factor is more than 0.001 away from 0.6: 0.6005 is 0.0005 off and
        // gets none, while 0.5985 is 0.0015 off and gets one.
        QTest::newRow("the default") << 0.6 << false << 10;
        QTest::newRow("0.65") << 0.65 << true << 11;
        QTest::newRow("within 0.001") << 0.6005 << false << 10;
        QTest::newRow("just beyond 0.001") << 0.5985 << true << 10;
        // Factors outside the track are clamped to its ends, 0.05 to step 0 and 2.0 to step 28,
        // while still offering a reset. A value between steps such as 0.62 goes to the nearest
        // one: (0.62 − 0.1) / 0.05 = 10.4, which gives 10.
        QTest::newRow("calibrated below the track") << 0.05 << true << 0;
        QTest::newRow("calibrated above the track") << 2.0 << true << 28;
        QTest::newRow("between two steps") << 0.62 << true << 10;
    }

    void fillFactorRules()
    {
        QFETCH(double, stored);
        QFETCH(bool, reset);
        QFETCH(int, step);
        QCOMPARE(offersFillFactorReset(stored), reset);
        QCOMPARE(sliderStepOf(stored), step);
        // Every step is a value on the 0.05 grid, stored as it reads.
        QCOMPARE(QString::number(fillFactorOfStep(step), 'f', 3),
                 QString::number(0.1 + step * 0.05, 'f', 3));
    }

    void catalogTexts_data()
    {
        QTest::addColumn<std::optional<catalog::CatalogStatus>>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("action");
        const QString missingTitle = QStringLiteral("Catalog not downloaded yet");
        const QString missingMessage =
            QStringLiteral("Needed to search parts by number or name, and for sets (about 18 MB from Rebrickable).");
        // A status still loading and an empty status both get the "not downloaded" texts with a
        // Download action.
        QTest::newRow("loading") << std::optional<catalog::CatalogStatus>() << missingTitle << missingMessage
                                 << "Download";
        QTest::newRow("empty") << std::optional(catalog::CatalogStatus{}) << missingTitle << missingMessage
                               << "Download";
        const QDateTime imported(QDate(2026, 3, 4), QTime(9, 5), Qt::LocalTime);
        // Counts are grouped in English ("12,345") and the import time is shown in local time. Any
        // parts at all turn the action into Update.
        QTest::newRow("with parts") << std::optional(catalog::CatalogStatus{12345, 215, 2000, imported})
                                    << "12,345 parts, 215 colors, 2,000 sets" << "Updated on Mar 4, 2026 09:05"
                                    << "Update";
        // Singular nouns for counts of 1. Without an import time the subtitle falls back to the
        // missing-catalog message, while the action stays Update.
        QTest::newRow("one part, no import time") << std::optional(catalog::CatalogStatus{1, 1, 0, std::nullopt})
                                                  << "1 part, 1 color, 0 sets" << missingMessage << "Update";
    }

    void catalogTexts()
    {
        QFETCH(std::optional<catalog::CatalogStatus>, status);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, action);
        const CatalogTile tile = catalogTile(*test::localizationsFor("en"), QStringLiteral("en"), status);
        QCOMPARE(tile.title, title);
        QCOMPARE(tile.subtitle, subtitle);
        QCOMPARE(tile.action, action);
    }

    void versionTitles_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("title");
        // A build number after "+" is shown in parentheses, surrounding blanks are trimmed, and
        // text it can't read is shown as given.
        QTest::newRow("with a build number") << "1.2.3+4" << "Kelvara 1.2.3 (4)";
        QTest::newRow("without") << "1.1.1" << "Kelvara 1.1.1";
        QTest::newRow("blanks around") << " 2.0.0 " << "Kelvara 2.0.0";
        QTest::newRow("unreadable") << "?" << "Kelvara ?";
    }

    void versionTitles()
    {
        QFETCH(QString, version);
        QFETCH(QString, title);
        QCOMPARE(versionTitle(version), title);
    }

    // The menu in its order, the current entry checked and disabled; a choice is stored and the
    // root view turns every open text at once; the system entry removes it from the file.
    void languageChoice()
    {
        test::AppFixture f;
        QVERIFY(f.show());
        f.home()->setDestination(HomeDestination::settings);
        auto *page = qobject_cast<SettingsPage *>(f.home()->currentPage());
        QVERIFY(page);
        PreferencesStore &store = f.services->preferencesStore();
        // Reads the file fresh on every call, so QTRY can poll until the asynchronous write has
        // landed.
        const auto file = [&store] { return QJsonDocument::fromJson(test::readFile(store.path())).object(); };
        LanguageButton *button = page->languageButton();
        QCOMPARE(button->text(), QStringLiteral("English"));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(button->isMenuOpen());
        // "Same as system" comes first, then a separator, then the languages. The current one is
        // marked and disabled, so choosing it again is not possible.
        QCOMPARE(menuEntries(button->menu()),
                 (QStringList{"Same as system", "---", "Italiano", "English (disabled) ✓", "Français", "Deutsch",
                              "Español", "Português"}));
        menuEntry(button->menu(), QStringLiteral("Deutsch"))->trigger();
        QTRY_VERIFY(!button->isMenuOpen());
        // The store takes the code as soon as the entry is triggered; the file is written
        // afterwards, which is why the next line polls.
        QCOMPARE(store.value().languageCode, std::optional<QString>(QStringLiteral("de")));
        QTRY_COMPARE(file().value(QStringLiteral("languageCode")).toString(), QStringLiteral("de"));
        // The whole window speaks German at once, the open page included.
        QTRY_COMPARE(f.home()->rail()->items().first()->label(), QStringLiteral("Übersicht"));
        QCOMPARE(button->text(), QStringLiteral("Deutsch"));
        QCOMPARE(page->catalogButton()->text(), test::localizationsFor("de")->catalogDownload());
        QCOMPARE(page->advancedSection()->titleLabel()->text(), test::localizationsFor("de")->advanced());
        // The palette cards side by side stay level though one German description wraps once more.
        const QList<PaletteChoice *> &cards = page->paletteChoices();
        // Card 0 wants less height than card 2, yet it is laid out at card 2's height, so the row
        // takes its height from the tallest card.
        QVERIFY(cards.at(0)->sizeHint().height() < cards.at(2)->sizeHint().height());
        QTRY_COMPARE(cards.at(0)->height(), cards.at(2)->sizeHint().height());
        for (const PaletteChoice *card : cards) {
            QCOMPARE(card->y(), cards.at(2)->y());
            QCOMPARE(card->height(), cards.at(2)->height());
        }

        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(button->isMenuOpen());
        QVERIFY(menuEntries(button->menu()).contains(QStringLiteral("Deutsch (disabled) ✓")));
        // The system entry is found by its German label, since the menu is now in German.
        menuEntry(button->menu(), test::localizationsFor("de")->languageSystem())->trigger();
        QCOMPARE(store.value().languageCode, std::nullopt);
        // Going back to the system language removes the key from the file instead of writing an
        // empty value.
        QTRY_VERIFY(!file().contains(QStringLiteral("languageCode")));
        // Only checks that the label moved away from German, because the system language depends
        // on the machine running the test.
        QTRY_VERIFY(button->text() != QStringLiteral("Deutsch"));
    }

    // With or without the help button beside it, each section's title is as far below its card's top.
    void sectionTitlesLevel()
    {
        SettingsScreen s;
        QVERIFY(s.window.show());
        const QList<SettingsSection *> sections = s.page->findChildren<SettingsSection *>();
        // These two checks make sure sections with and without the help button both exist, so that
        // the geometry comparison below covers both cases.
        QVERIFY(std::any_of(sections.cbegin(), sections.cend(), [](auto *section) { return section->helpButton()->isHidden(); }));
        QVERIFY(std::any_of(sections.cbegin(), sections.cend(), [](auto *section) { return section->helpButton()->isVisible(); }));
        // Every title must sit at the same geometry as the first section's title.
        for (const SettingsSection *section : sections)
            QCOMPARE(section->titleLabel()->geometry(), sections.constFirst()->titleLabel()->geometry());
    }

    void paletteAndThemeMode()
    {
        SettingsScreen s;
        QVERIFY(s.window.show());
        const QList<PaletteChoice *> &cards = s.page->paletteChoices();
        QCOMPARE(cards.size(), 3);
        // On a fresh folder the first palette card is the selected one.
        QVERIFY(cards.at(0)->isSelected());
        QCOMPARE(cards.at(1)->palette(), AppPalette::mattoncino);

        QTest::mouseClick(cards.at(1), Qt::LeftButton);
        // The store changes at once, while the card's selection and the file follow
        // asynchronously.
        QCOMPARE(s.store().value().palette, AppPalette::mattoncino);
        QTRY_VERIFY(cards.at(1)->isSelected());
        QVERIFY(!cards.at(0)->isSelected());
        QTRY_COMPARE(s.file().value(QStringLiteral("palette")).toString(), QStringLiteral("mattoncino"));

        // Tapping the selected card writes the file again.
        QVERIFY(QFile::remove(s.store().path()));
        QTest::mouseClick(cards.at(1), Qt::LeftButton);
        QTRY_VERIFY(QFile::exists(s.store().path()));
        QCOMPARE(s.file().value(QStringLiteral("palette")).toString(), QStringLiteral("mattoncino"));

        SegmentedChoice *mode = s.page->themeModeChoice();
        // The theme-mode segments follow the enum's order, so segment 2 is ThemeMode::dark.
        QCOMPARE(mode->selected(), int(ThemeMode::system));
        QCOMPARE(mode->segments().at(0)->text(), QStringLiteral("Same as system"));
        QTest::mouseClick(mode->segments().at(2), Qt::LeftButton);
        QCOMPARE(s.store().value().themeMode, ThemeMode::dark);
        // The selected segment cannot be taken away.
        QTest::mouseClick(mode->segments().at(2), Qt::LeftButton);
        QCOMPARE(mode->selected(), int(ThemeMode::dark));
        QVERIFY(mode->segments().at(2)->isChecked());
        QCOMPARE(s.store().value().themeMode, ThemeMode::dark);
    }

    void sectionHelp()
    {
        SettingsScreen s;
        QVERIFY(s.window.show());
        QToolButton *help = s.page->advancedSection()->helpButton();
        QVERIFY(help->isVisible());
        QCOMPARE(help->toolTip(), QStringLiteral("How it works"));
        QTest::mouseClick(help, Qt::LeftButton);
        // The help dialog is pushed onto the page's dialog host; that host's top is empty again
        // after Close.
        auto *dialog = qobject_cast<AlertDialog *>(DialogHost::of(s.page).top());
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Container fill"));
        QVERIFY(dialog->messageLabel()->text().startsWith(
            QStringLiteral("A drawer's percentage compares the size of its pieces with its inside volume.")));
        QCOMPARE(dialog->buttons().size(), 1);
        QCOMPARE(dialog->buttons().first()->text(), QStringLiteral("Close"));
        QTest::mouseClick(dialog->buttons().first(), Qt::LeftButton);
        QTRY_VERIFY(!DialogHost::of(s.page).top());
        // Appearance and the catalogue have no help; sync, import and export, and advanced have.
        int withHelp = 0;
        // Only visible help buttons count, so hidden ones in appearance and catalog don't.
        for (const SettingsSection *section : s.page->findChildren<SettingsSection *>())
            withHelp += section->helpButton()->isVisible() ? 1 : 0;
        QCOMPARE(withHelp, 3);
        QCOMPARE(s.page->importButton()->text(), QStringLiteral("Import file…"));
        QCOMPARE(s.page->exportButton()->text(), QStringLiteral("Export…"));
    }

    // A drag writes one value, at its end; the reset button comes with it and takes it away.
    void fillFactorDragWritesOnce()
    {
        SettingsScreen s;
        QVERIFY(s.window.show());
        FillFactorControl *control = s.fillFactor();
        QVERIFY(control);
        QCOMPARE(control->valueLabel()->text(), QStringLiteral("Fill factor: 60%"));
        QVERIFY(!control->resetButton()->isVisible());
        QSlider *slider = control->slider();
        // Step 10 is 0.1 + 10 × 0.05 = 0.6, the default, which is why the reset button starts
        // hidden.
        QCOMPARE(slider->value(), 10);

        // The local-changes counter goes up once for each write to the archive, so it counts how
        // many times the drag wrote.
        const int changesBefore = s.services->localChanges().value();
        sendMouse(slider, QEvent::MouseButtonPress, handleAt(slider, 10), Qt::LeftButton);
        QVERIFY(slider->isSliderDown());
        // Each step adds 5 percentage points to the label: steps 11, 12 and 13 read 65%, 70% and
        // 75% while the button is held.
        for (int step = 11; step <= 13; ++step) {
            sendMouse(slider, QEvent::MouseMove, handleAt(slider, step), Qt::LeftButton);
            QCOMPARE(control->valueLabel()->text(), QStringLiteral("Fill factor: %1%").arg(60 + (step - 10) * 5));
        }
        // After a settle with the button still down, neither the counter nor the stored factor has
        // moved, so dragging writes nothing.
        test::settle(100);
        QCOMPARE(s.services->localChanges().value(), changesBefore);
        QCOMPARE(s.storedFillFactor(), 0.6);
        // The release at step 13 writes its value once: 0.1 + 13 × 0.05 = 0.75.
        sendMouse(slider, QEvent::MouseButtonRelease, handleAt(slider, 13), Qt::NoButton);

        QTRY_COMPARE(s.services->localChanges().value(), changesBefore + 1);
        QTRY_COMPARE(s.storedFillFactor(), 0.75);
        QTRY_VERIFY(!control->draggedValue());
        QCOMPARE(control->valueLabel()->text(), QStringLiteral("Fill factor: 75%"));
        QTRY_VERIFY(control->resetButton()->isVisible());
        QCOMPARE(control->resetButton()->text(), QStringLiteral("Reset to 60%"));
        // A second settle checks that no late duplicate write follows the first.
        test::settle(100);
        QCOMPARE(s.services->localChanges().value(), changesBefore + 1);

        // A key is a step of its own and writes at once.
        slider->setFocus();
        // One Right key moves one step, 0.75 to 0.8, and writes at once, with no press or release
        // involved.
        QTest::keyClick(slider, Qt::Key_Right);
        QTRY_COMPARE(s.storedFillFactor(), 0.8);
        QCOMPARE(s.services->localChanges().value(), changesBefore + 2);

        // Reset writes 0.6 back and hides the button again, since the value is no longer offered
        // for reset.
        QTest::mouseClick(control->resetButton(), Qt::LeftButton);
        QTRY_COMPARE(s.storedFillFactor(), 0.6);
        QTRY_VERIFY(!control->resetButton()->isVisible());
        QCOMPARE(slider->value(), 10);
    }

    // Scrolling the page with the wheel passes over the fill factor without changing it; once the
    // slider has the focus, the wheel is its own.
    void wheelScrollsThePageOverTheFillFactor()
    {
        // The wheel-focus rule is installed on the application, so it sees wheel events before the
        // widgets under the pointer do.
        installWheelFocusRule(QApplication::instance());
        SettingsScreen s;
        // A short window makes the page scroll, which is needed for the wheel to have something to
        // move.
        s.window.window.resize(800, 420);
        QVERIFY(s.window.show());
        FillFactorControl *control = s.fillFactor();
        QVERIFY(control);
        QSlider *slider = control->slider();
        auto *area = s.page->findChild<QScrollArea *>();
        QVERIFY(area);
        QScrollBar *bar = area->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // The slider is scrolled into view with the bar strictly between its ends, so the wheel
        // can move the page both ways.
        area->ensureWidgetVisible(slider);
        test::settle(50);
        QVERIFY(!slider->visibleRegion().isEmpty());
        QVERIFY(bar->value() > 0 && bar->value() < bar->maximum());
        QVERIFY(!slider->hasFocus());

        const int changesBefore = s.services->localChanges().value();
        const int before = bar->value();
        // Over an unfocused slider the wheel moves the page and not the slider, and the slider
        // does not take the focus.
        wheelOver(slider, 1);
        QVERIFY(bar->value() > before);
        QCOMPARE(slider->value(), 10);
        QVERIFY(!slider->hasFocus());
        const int middle = bar->value();
        wheelOver(slider, -1);
        QVERIFY(bar->value() < middle);
        QCOMPARE(slider->value(), 10);
        test::settle(100);
        // Two wheel notches wrote nothing to the archive.
        QCOMPARE(s.services->localChanges().value(), changesBefore);
        QCOMPARE(s.storedFillFactor(), 0.6);

        // Once the slider has the focus it takes the wheel: its value changes and the page stays
        // where it was.
        slider->setFocus();
        QTRY_VERIFY(slider->hasFocus());
        const int scrolled = bar->value();
        wheelOver(slider, 1);
        QVERIFY(slider->value() != 10);
        QCOMPARE(bar->value(), scrolled);
    }

    // The value's label keeps the width of its longest value: the slider beside it stays put
    // while the value gains a digit.
    void fillFactorSliderStaysInPlace()
    {
        SettingsScreen s;
        QVERIFY(s.window.show());
        FillFactorControl *control = s.fillFactor();
        QVERIFY(control);
        QSlider *slider = control->slider();
        QTRY_COMPARE(control->valueLabel()->text(), QStringLiteral("Fill factor: 60%"));
        test::settle(100);
        // The slider's left edge in page coordinates, before the value gets one more digit.
        const int left = slider->mapTo(s.page, QPoint()).x();
        slider->setFocus();
        // Eight Right steps from step 10 reach step 18: 0.1 + 18 × 0.05 = 1.0, shown as 100%.
        for (int step = 0; step < 8; ++step)
            QTest::keyClick(slider, Qt::Key_Right);
        QTRY_COMPARE(s.storedFillFactor(), 1.0);
        QTRY_COMPARE(control->valueLabel()->text(), QStringLiteral("Fill factor: 100%"));
        test::settle(50);
        // The left edge is unchanged, so the label kept the width of its widest value.
        QCOMPARE(slider->mapTo(s.page, QPoint()).x(), left);
    }

    // A write that fails shows why for 4 s and leaves the stored value shown, not the dragged one.
    void failedFillFactorWrite()
    {
        SettingsScreen s;
        QVERIFY(s.window.show());
        FillFactorControl *control = s.fillFactor();
        QVERIFY(control);
        // Triggers make every insert, update or delete on the meta table abort, so the next
        // fill-factor write fails inside the archive.
        test::await(s.services->archive().repository()->database()->write([](db::Connection &c) {
            for (const char *event : {"INSERT", "UPDATE", "DELETE"})
                c.execute(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON meta "
                                         "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END")
                              .arg(QLatin1String(event)));
        }));
        control->slider()->setFocus();
        QTest::keyClick(control->slider(), Qt::Key_Right);
        QTRY_COMPARE(MessageArea::of(s.page).text(), QStringLiteral("The data could not be read or saved."));
        // The failure message stays up for 4000 ms.
        QCOMPARE(MessageArea::of(s.page).duration(), std::chrono::milliseconds(4000));
        QTRY_VERIFY(!control->draggedValue());
        // After the failure both the label and the slider return to the stored 60%, step 10.
        QCOMPARE(control->valueLabel()->text(), QStringLiteral("Fill factor: 60%"));
        QCOMPARE(control->slider()->value(), 10);
        QCOMPARE(s.storedFillFactor(), 0.6);
    }

    // A factor calibrated beyond the track shows its true percentage with the slider at its end.
    void calibratedFactorBeyondTheTrack()
    {
        SettingsScreen s;
        // The factor is stored before the page is shown, so the control reads it on its first
        // load.
        test::await(s.services->archive().repository()->setFillFactor(1.8));
        QVERIFY(s.window.show());
        FillFactorControl *control = s.fillFactor();
        QVERIFY(control);
        // The label shows the true 180% while the slider stops at its last step, 28, and a reset
        // is offered.
        QTRY_COMPARE(control->valueLabel()->text(), QStringLiteral("Fill factor: 180%"));
        QCOMPARE(control->slider()->value(), 28);
        QVERIFY(control->resetButton()->isVisible());
    }

    void about()
    {
        // The about links are set before the page is built, so the page picks them up when it is
        // created.
        setAboutLinks({QUrl(QStringLiteral("https://example.org/coffee")), QStringLiteral("me@example.org")});
        SettingsScreen s;
        QVERIFY(s.window.show());
        QCOMPARE(s.page->versionLabel()->text(), versionTitle(s.services->appVersion()));
        QCOMPARE(s.page->contactTile()->subtitleLabel()->text(), QStringLiteral("me@example.org"));

        UrlCatcher catcher;
        // Both schemes are routed to the catcher, so clicks are recorded instead of opening a
        // browser or a mail program.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
        QTest::mouseClick(s.page->supportButton(), Qt::LeftButton);
        QTest::mouseClick(s.page->contactTile(), Qt::LeftButton);
        // The handlers are removed right after the clicks, so later tests open links as usual.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        // Support opens the https link, and the contact tile opens the address with a "mailto:"
        // prefix, in click order.
        QCOMPARE(catcher.opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/coffee")),
                                      QUrl(QStringLiteral("mailto:me@example.org"))}));
        // Empty links are restored so the next page built doesn't show these.
        setAboutLinks({});
    }
};

QTEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"

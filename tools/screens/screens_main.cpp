// Renders every page of the program offscreen into PNG files, for review: each page at 1280 x 800
// and 400 x 800, light and dark, in the default palette; the overview in every palette too; the
// destinations of a first start with an empty archive and no catalogue ("empty-...").
//
//   screens_tool <demo support folder> <output folder>
//
// The demo folder comes from demo_archive_tool; it is copied first, so the run changes nothing
// in it. The program speaks English here. The run fails when a picture does not have the size
// asked for (a page widened the window).
#include <functional>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "app_services.h"
#include "preferences_store.h"
#include "providers.h"
#include "screen_grab.h"
#include "screen_pages.h"
#include "support/fake_online_service.h"
#include "support/memory_secure_storage.h"
#include "ui/app_fonts.h"
#include "ui/home/home_page.h"
#include "ui/kelvara_app.h"
#include "ui/locations/locations_page.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/message_area.h"
#include "ui/shared/navigator.h"
#include "ui/theme/theme_controller.h"
#include "support/test_support.h"
#include "ui/view_test_support.h"

using namespace kelvara;

namespace {

struct Look
{
    AppPalette palette;
    ThemeMode mode;
};

const QList<QSize> kSizes{{1280, 800}, {400, 800}};
// After a page is opened, the window must have had no event for this long before the picture.
constexpr int kQuietMs = 250;

QString modeName(ThemeMode mode)
{
    return mode == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// Runs the event loop until `done` holds or `timeoutMs` passed.
void spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Lets the page load: the event loop runs until nothing has happened for a while (or 5 s).
void settle()
{
    QDeadlineTimer deadline(5000);
    QDeadlineTimer quiet(kQuietMs);
    while (!quiet.hasExpired() && !deadline.hasExpired()) {
        if (QCoreApplication::instance()->thread()->eventDispatcher()->processEvents(QEventLoop::AllEvents))
            quiet.setRemainingTime(kQuietMs);
        else
            QThread::msleep(5);
    }
}

class Renderer
{
public:
    // The pictures' names start with `prefix`.
    Renderer(ui::KelvaraApp &app, PreferencesStore &preferences, const QString &out, const QString &prefix = {})
        : m_app(app)
        , m_preferences(preferences)
        , m_out(out)
        , m_prefix(prefix)
    {
    }

    void setLook(const Look &look)
    {
        test::await(m_preferences.update(m_preferences.value().copyWith({.palette = look.palette, .themeMode = look.mode})));
        m_app.themeController().finishTransition();
        m_look = look;
    }

    void setSize(QSize size)
    {
        m_app.resize(size);
        m_size = size;
        settle();
    }

    void shoot(const QString &page)
    {
        m_app.themeController().finishTransition();
        settle();
        const QString file = QStringLiteral("%1-%2-%3-%4x%5.png")
                                 .arg(m_prefix + page, paletteName(m_look.palette), modeName(m_look.mode))
                                 .arg(m_size.width())
                                 .arg(m_size.height());
        tools::ScreenGrab grab = tools::grabAtSize(m_app, m_size);
        if (!grab.fault.isEmpty())
            m_faults.append(QStringLiteral("%1: %2").arg(file, grab.fault));
        // A popup menu is a window of its own: drawn in where it shows.
        if (QWidget *popup = QApplication::activePopupWidget()) {
            QPainter painter(&grab.picture);
            painter.drawPixmap(popup->mapToGlobal(QPoint()) - m_app.mapToGlobal(QPoint()), popup->grab());
        }
        if (!grab.picture.save(QDir(m_out).filePath(file)))
            qFatal("cannot write %s", qPrintable(file));
        ++m_count;
    }

    void destination(ui::HomeDestination destination, const QString &name)
    {
        m_app.homePage()->setDestination(destination);
        shoot(name);
    }

    void pages(const QList<tools::ScreenPage> &pages, QSize size)
    {
        setSize(size);
        for (const tools::ScreenPage &page : pages) {
            if (page.size.isValid() ? page.size == size : kSizes.contains(size))
                this->page(page);
        }
    }

    void page(const tools::ScreenPage &page)
    {
        ui::HomePage *home = m_app.homePage();
        home->setDestination(ui::HomeDestination::overview);
        // What a page keeps (the open places, a view chosen) stays with that page's picture.
        const Preferences before = m_preferences.value();
        tools::ScreenContext context{m_app, m_app.providers()};
        page.open(context);
        shoot(page.name);
        // The archive a page held as another program would is let go before the next one.
        tools::releaseArchive(context);
        leaveAll();
        test::await(m_preferences.update(before));
        ui::locations::LocationsPage::resetRunSettings();
        settle();
    }

    int count() const { return m_count; }
    const QStringList &faults() const { return m_faults; }

private:
    void leaveAll()
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        ui::Navigator::of(m_app.homePage()).popToRoot();
        for (ui::Dialog *dialog : ui::DialogHost::of(&m_app).dialogs())
            dialog->dismiss();
        // A message a page showed is not the next one's.
        ui::MessageArea::of(&m_app).clearMessage();
        settle();
        // A pointer a page's gesture held down is let go once that page is gone; a drag that
        // lives on in a destination is called off first, so that letting go drops nothing. The
        // release goes to the window itself, which does nothing with it.
        QTest::keyClick(&m_app, Qt::Key_Escape);
        QTest::mouseRelease(&m_app, Qt::LeftButton, {}, QPoint(m_app.width() - 1, m_app.height() - 1));
    }

    ui::KelvaraApp &m_app;
    PreferencesStore &m_preferences;
    QString m_out;
    QString m_prefix;
    Look m_look{};
    QSize m_size;
    int m_count = 0;
    QStringList m_faults;
};

const QList<std::pair<ui::HomeDestination, QString>> kDestinations{
    {ui::HomeDestination::overview, QStringLiteral("overview")},
    {ui::HomeDestination::inventory, QStringLiteral("inventory")},
    {ui::HomeDestination::locations, QStringLiteral("locations")},
    {ui::HomeDestination::sets, QStringLiteral("sets")},
    {ui::HomeDestination::settings, QStringLiteral("settings")},
};

// The offscreen platform says what it cannot do for every window and popup; nothing to act on.
QtMessageHandler g_defaultHandler = nullptr;

void dropPlatformNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.startsWith(QLatin1String("This plugin does not support")))
        g_defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform's one screen is 800 x 600 by default and popups keep inside it:
    // a screen that holds the largest window instead.
    QTemporaryDir platformDir;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        const QString config = platformDir.filePath(QStringLiteral("screens.json"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1920, "height": 1200,)"
                       R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
            qFatal("cannot write %s", qPrintable(config));
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    }
    QApplication application(argc, argv);
    g_defaultHandler = qInstallMessageHandler(dropPlatformNoise);
    if (argc != 3)
        qFatal("usage: screens_tool <demo support folder> <output folder>");
    const QDir demo(QString::fromLocal8Bit(argv[1]));
    const QString out = QString::fromLocal8Bit(argv[2]);
    if (!demo.exists(QStringLiteral("kelvara.db")) || !QDir().mkpath(out))
        qFatal("no demo archive in %s, or cannot write %s", argv[1], argv[2]);

    QTemporaryDir home;
    if (!QFile::copy(demo.filePath(QStringLiteral("kelvara.db")), home.filePath(QStringLiteral("kelvara.db"))) ||
        !QFile::link(demo.absoluteFilePath(QStringLiteral("catalog.db")), home.filePath(QStringLiteral("catalog.db"))))
        qFatal("cannot copy the demo folder");

    for (const QString &file : ui::loadApplicationFonts())
        qWarning("The font %s could not be loaded", qPrintable(file));
    // The online screens talk to a local fake, with the device token in memory.
    qputenv("KELVARA_ONLINE_URL", tools::screenOnlineService().address().toEncoded());
    const std::unique_ptr<AppServices> services =
        AppServices::initialize(home.path(), std::make_shared<test::MemorySecureStorage>());
    PreferencesStore &preferences = services->preferencesStore();
    test::await(preferences.update(preferences.value().copyWith({.languageCode = LanguageChoice{QStringLiteral("en")}})));
    Providers providers(*services);

    // The offscreen pointer rests at 10, 10, over the back button of every page pushed: away
    // with it, so that no picture shows a hovered control.
    QCursor::setPos(-1000, -1000);
    ui::KelvaraApp app(providers);
    app.resize(kSizes.first());
    app.show();
    spinUntil([&] { return providers.locationsProvider().isReady() && providers.statsProvider().isReady(); }, 20000);

    Renderer renderer(app, preferences, out);
    const QList<tools::ScreenPage> pages = tools::screenPages();
    // The sizes some pages ask for besides the run's own.
    QList<QSize> otherSizes;
    for (const tools::ScreenPage &page : pages) {
        if (page.size.isValid() && !kSizes.contains(page.size) && !otherSizes.contains(page.size))
            otherSizes.append(page.size);
    }
    for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        renderer.setLook({AppPalette::scaffale, mode});
        for (QSize size : kSizes) {
            renderer.setSize(size);
            for (const auto &[destination, name] : kDestinations)
                renderer.destination(destination, name);
            renderer.pages(pages, size);
        }
        for (QSize size : otherSizes)
            renderer.pages(pages, size);
    }
    for (AppPalette palette : {AppPalette::mattoncino, AppPalette::scatola}) {
        for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
            renderer.setLook({palette, mode});
            for (QSize size : kSizes) {
                renderer.setSize(size);
                renderer.destination(ui::HomeDestination::overview, QStringLiteral("overview"));
                renderer.destination(ui::HomeDestination::settings, QStringLiteral("settings"));
            }
        }
    }
    int count = renderer.count();
    QStringList faults = renderer.faults();
    app.hide();

    // A first start: an empty archive and no catalogue, whose server is not there.
    test::pointCatalogServerAtNothing();
    QTemporaryDir emptyHome;
    {
        const std::unique_ptr<AppServices> emptyServices = AppServices::initialize(emptyHome.path());
        PreferencesStore &emptyPreferences = emptyServices->preferencesStore();
        test::await(emptyPreferences.update(
            emptyPreferences.value().copyWith({.languageCode = LanguageChoice{QStringLiteral("en")}})));
        Providers emptyProviders(*emptyServices);
        ui::KelvaraApp emptyApp(emptyProviders);
        emptyApp.resize(kSizes.first());
        emptyApp.show();
        spinUntil([&] { return emptyProviders.locationsProvider().isReady() && emptyProviders.statsProvider().isReady(); },
                  20000);
        Renderer first(emptyApp, emptyPreferences, out, QStringLiteral("empty-"));
        for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
            first.setLook({AppPalette::scaffale, mode});
            for (QSize size : kSizes) {
                first.setSize(size);
                for (const auto &[destination, name] : kDestinations)
                    first.destination(destination, name);
            }
        }
        count += first.count();
        faults += first.faults();
    }
    std::printf("%d pictures in %s\n", count, qPrintable(QDir(out).absolutePath()));
    for (const QString &fault : std::as_const(faults))
        std::fprintf(stderr, "wrong size: %s\n", qPrintable(fault));
    return faults.isEmpty() ? 0 : 1;
}

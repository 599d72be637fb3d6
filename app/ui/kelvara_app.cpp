#include "ui/kelvara_app.h"

#include <cstdio>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "providers.h"
#include "ui/app_lifecycle.h"
#include "ui/home/home_page.h"
#include "ui/shared/dialog_host.h"
#include "ui/shared/language.h"
#include "ui/shared/message_area.h"
#include "ui/shared/navigator.h"
#include "ui/shared/progress_ring.h"
#include "ui/theme/system_appearance.h"
#include "ui/theme/theme_widgets.h"
#include "ui/theme/theme_controller.h"
#include "ui/undo/undo_shortcuts.h"

namespace kelvara::ui {

namespace {

// Prints the start-up marker once the home page's content is on screen: the first frame after
// its current page said that its content is shown.
class StartupMarker : public QObject
{
public:
    explicit StartupMarker(HomePage *home)
        : QObject(home)
        , m_home(home)
    {
        connect(home, &HomePage::pageReady, this, &StartupMarker::tryMark, Qt::SingleShotConnection);
    }

private:
    void tryMark()
    {
        QWidget *page = m_home->currentPage();
        const QWindow *window = m_home->window()->windowHandle();
        if (!page || !window || !window->isExposed()) {
            // Not on screen yet: the window is still being shown.
            QTimer::singleShot(5, this, &StartupMarker::tryMark);
            return;
        }
        // Painted now, with the content, before the line goes out.
        page->repaint();
        std::printf("%s\n", KelvaraApp::startupMarker);
        std::fflush(stdout);
        deleteLater();
    }

    HomePage *m_home;
};

// Said while the window waits at exit for the last sync (the one work an exit waits for); no
// input reaches the window meanwhile, and it closes with the window.
class ExitWaitDialog : public Dialog
{
public:
    ExitWaitDialog()
    {
        setObjectName(QStringLiteral("exitWaitDialog"));
        setDismissible(false);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(24, 24, 24, 24);
        row->setSpacing(16);
        row->addWidget(new ProgressRing(24, 3));
        auto *text = createLabel(TextRole::bodyLarge, ColorRole::onSurface);
        text->setObjectName(QStringLiteral("exitWaitText"));
        row->addWidget(text, 1);
        onLanguageChanged(this, [text](const l10n::AppLocalizations &l) { text->setText(l.syncFinishing()); });
    }
};

} // namespace

KelvaraApp::KelvaraApp(Providers &providers, QWidget *parent)
    : QWidget(parent)
    , m_providers(providers)
{
    // Before the theme replaces the application palette, which is the desktop's until then.
    m_appearance = new SystemAppearance(this);
    m_theme = new ThemeController(providers.services().preferencesStore(), *m_appearance, this);
    setAutoFillBackground(true);

    // Attached here first, so that every page made below speaks the language from the start.
    m_scope = new l10n::LocalizationScope(this);
    m_scope->attach(this);
    followPreferences();

    m_shortcuts = new UndoShortcuts(providers, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new Navigator(this);
    // Made in the navigator, not moved into it: a moved widget is styled again with everything in
    // it, and the home page's are styled as it is made.
    m_home = new HomePage(providers, m_navigator);
    m_navigator->setRoot(m_home);
    layout->addWidget(m_navigator);

    if (!qEnvironmentVariableIsEmpty("KELVARA_STARTUP_MARKER"))
        new StartupMarker(m_home);
}

KelvaraApp::~KelvaraApp() = default;

void KelvaraApp::followPreferences()
{
    ValueProvider<Preferences> &preferences = m_providers.preferencesProvider();
    const auto apply = [this, &preferences] { m_scope->setPreferredLanguage(preferences.current().languageCode); };
    preferences.watch(this, apply);
    apply();
}

bool KelvaraApp::event(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        attachToWindow();
    return QWidget::event(event);
}

void KelvaraApp::attachToWindow()
{
    QWidget *window = this->window();
    if (window == m_window)
        return;
    m_window = window;
    // Dialogs and messages are children of the window, beside this view.
    m_scope->attach(window);
    window->setWindowTitle(QStringLiteral("Kelvara"));
    MessageArea::of(this).relay(&m_providers.services().preferencesStore(), &PreferencesStore::writeFailed,
                                [](const l10n::AppLocalizations &l) { return l.settingsNotSaved(); });
    delete m_lifecycle;
    m_lifecycle = new AppLifecycle(window, this);
    connect(m_lifecycle, &AppLifecycle::exitWaiting, this, [this] { showDialog(this, new ExitWaitDialog); });
}

} // namespace kelvara::ui

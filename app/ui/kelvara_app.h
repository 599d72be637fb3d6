#pragma once

#include <QPointer>
#include <QWidget>

namespace kelvara {
class Providers;
}
namespace kelvara::l10n {
class LocalizationScope;
}

namespace kelvara::ui {

class AppLifecycle;
class HomePage;
class Navigator;
class SystemAppearance;
class ThemeController;
class UndoShortcuts;

// The root view of the application, over the provider hub of the run (and through it the
// service graph); it hands the hub on to every page it makes. It shows the theme of the
// preferences' palette and theme mode, the language of the preferences (else the system's first
// supported one, else German) for our texts and Qt's own, the undo and redo keys over every
// page and dialog, and the page navigation with the home page at its root.
//
// Once it is in its window (the program's main window, or itself as a window in a test), the
// window takes the title "Kelvara", the language, the message area (which also reports failed
// writes of the preferences) and the lifecycle that follows it. While the exit waits for the
// last sync, a dialog over the window says so ("Finishing the sync…").
//
// With the environment variable KELVARA_STARTUP_MARKER set, it prints the line
// "kelvara: home page shown" once the home page's first frame with its content is painted.
class KelvaraApp : public QWidget
{
    Q_OBJECT
public:
    explicit KelvaraApp(Providers &providers, QWidget *parent = nullptr);
    ~KelvaraApp() override;

    Providers &providers() const { return m_providers; }
    Navigator *navigator() const { return m_navigator; }
    HomePage *homePage() const { return m_home; }
    ThemeController &themeController() const { return *m_theme; }
    SystemAppearance &systemAppearance() const { return *m_appearance; }
    l10n::LocalizationScope &localization() const { return *m_scope; }
    // Null until the root view is shown in its window.
    AppLifecycle *lifecycle() const { return m_lifecycle; }

    static constexpr const char *startupMarker = "kelvara: home page shown";

protected:
    bool event(QEvent *event) override;

private:
    void attachToWindow();
    void followPreferences();

    Providers &m_providers;
    SystemAppearance *m_appearance;
    ThemeController *m_theme;
    l10n::LocalizationScope *m_scope;
    UndoShortcuts *m_shortcuts;
    Navigator *m_navigator;
    HomePage *m_home;
    QPointer<QWidget> m_window;
    AppLifecycle *m_lifecycle = nullptr;
};

} // namespace kelvara::ui

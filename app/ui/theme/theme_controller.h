#pragma once

#include <QObject>
#include <QVariantAnimation>

#include "ui/theme/theme.h"

namespace kelvara {
class PreferencesStore;
}

namespace kelvara::ui {

class SystemAppearance;

// Shows the theme of the preferences' palette and theme mode on the whole application and
// follows them and the desktop's brightness: a change animates the palette and the current
// theme over 200 ms (linear) and applies the style sheet and fonts at its end. The open
// page keeps its state; nothing is rebuilt. One per application, created by the shell
// before its first window is shown. UI thread only.
class ThemeController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTransitionMs = 200;

    // Applies the theme at once (no animation), and the application style on which the
    // style sheet builds (KelvaraProxyStyle).
    ThemeController(PreferencesStore &preferences, SystemAppearance &system, QObject *parent = nullptr);

    // Where the theme is going (the current one once a transition has ended).
    const Theme &target() const { return m_target; }
    bool isTransitionRunning() const;
    // Ends a running transition at once.
    void finishTransition();

private:
    void follow(bool animate);
    void applyFrame(const Theme &theme);
    void applyFinal();

    PreferencesStore &m_preferences;
    SystemAppearance &m_system;
    Theme m_from;
    Theme m_target;
    QVariantAnimation m_transition;
};

} // namespace kelvara::ui

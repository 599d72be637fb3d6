#include "ui/theme/theme_controller.h"

#include <QApplication>

#include "preferences_store.h"
#include "ui/theme/kelvara_proxy_style.h"
#include "ui/theme/system_appearance.h"
#include "ui/theme/theme_qt.h"

namespace kelvara::ui {

ThemeController::ThemeController(PreferencesStore &preferences, SystemAppearance &system, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_system(system)
{
    QApplication::setStyle(new KelvaraProxyStyle);
    m_transition.setDuration(kTransitionMs);
    m_transition.setStartValue(0.0);
    m_transition.setEndValue(1.0);
    m_transition.setEasingCurve(QEasingCurve::Linear);
    connect(&m_transition, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &t) { applyFrame(Theme::lerp(m_from, m_target, t.toDouble())); });
    connect(&m_transition, &QVariantAnimation::finished, this, &ThemeController::applyFinal);
    connect(&preferences, &PreferencesStore::changed, this, [this] { follow(true); });
    connect(&system, &SystemAppearance::brightnessChanged, this, [this] { follow(true); });
    follow(false);
}

bool ThemeController::isTransitionRunning() const
{
    return m_transition.state() == QAbstractAnimation::Running;
}

void ThemeController::finishTransition()
{
    if (isTransitionRunning())
        m_transition.setCurrentTime(kTransitionMs);
}

void ThemeController::follow(bool animate)
{
    const Preferences &preferences = m_preferences.value();
    Theme target = buildTheme(preferences.palette, resolveBrightness(preferences.themeMode, m_system.brightness()));
    if (target == m_target && (animate || target == Theme::current()))
        return;
    // A change during a transition starts the next one from the colours shown now.
    m_from = Theme::current();
    m_target = std::move(target);
    m_transition.stop();
    if (!animate) {
        applyFinal();
        return;
    }
    m_transition.start();
}

void ThemeController::applyFrame(const Theme &theme)
{
    // The current theme first: painted widgets read it when the palette change repaints them.
    setCurrentTheme(theme);
    QApplication::setPalette(qPaletteFor(theme));
}

void ThemeController::applyFinal()
{
    // The font before the style sheet: re-polishing resolves the sheet's font sizes and weights
    // against the font a widget inherits then, and a widget keeps the family it got there (set
    // the other way round, buttons and plain labels kept the previous palette's font). The
    // palette after it: re-polishing puts back the palettes widgets had when they were first
    // polished, and the notification below sets the theme's again.
    QApplication::setFont(applicationFontFor(m_target));
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        app->setStyleSheet(styleSheetFor(m_target));
    QApplication::setPalette(qPaletteFor(m_target));
    setCurrentTheme(m_target, ThemeNotification::always);
}

} // namespace kelvara::ui

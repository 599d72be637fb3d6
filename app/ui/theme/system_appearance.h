#pragma once

#include <optional>

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QPalette>

#include "preferences.h"
#include "ui/theme/color_scheme.h"

namespace kelvara::ui {

// The desktop's light or dark setting: the freedesktop portal's appearance setting
// (org.freedesktop.appearance color-scheme) where the portal answers, else the lightness of
// the platform's palette, else light. Follows the portal's changes while the program runs.
// UI thread only.
class SystemAppearance : public QObject
{
    Q_OBJECT
public:
    // Over the session bus and the application's palette as it is now: create it before
    // the theme replaces that palette.
    explicit SystemAppearance(QObject *parent = nullptr);
    // Over `bus`; `platformPalette` is the fall-back when the portal gives no answer.
    SystemAppearance(const QDBusConnection &bus, const std::optional<QPalette> &platformPalette,
                     QObject *parent = nullptr);

    Brightness brightness() const;
    // The portal's answer: none when it is not there, failed or has no preference.
    std::optional<Brightness> portalBrightness() const { return m_portal; }

    // The portal's value of color-scheme: 1 prefers dark, 2 prefers light, anything else
    // (0, no preference) none.
    static std::optional<Brightness> fromPortalValue(const QVariant &value);
    // Dark when the palette's window colour is darker than mid grey.
    static Brightness fromPalette(const QPalette &palette);

Q_SIGNALS:
    void brightnessChanged(kelvara::ui::Brightness brightness);

private Q_SLOTS:
    void onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    void readPortal();

    QDBusConnection m_bus;
    std::optional<QPalette> m_platformPalette;
    std::optional<Brightness> m_portal;
};

// The brightness the theme mode shows when the desktop's is `system`.
Brightness resolveBrightness(ThemeMode mode, Brightness system);

} // namespace kelvara::ui

/*
 * Works out whether the desktop prefers light or dark. The constructor subscribes to the portal's
 * SettingChanged signal and then asks the portal once, blocking for at most a short time. Any
 * answer is kept in m_portal. brightness prefers m_portal, then the palette saved at construction,
 * then light. onSettingChanged replaces m_portal and emits brightnessChanged only when the
 * resolved brightness moves.
 */
#include "ui/theme/system_appearance.h"

#include <QDBusMessage>
#include <QGuiApplication>

namespace kelvara::ui {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
// A portal that is there answers at once; one that hangs must not hold up the start for long.
constexpr int kTimeoutMs = 500;

// ReadOne gives the value in one variant, the older Read in two.
QVariant unwrap(QVariant value)
{
    // The loop brings both shapes, one or two nested QDBusVariant wrappers, down to the plain
    // value.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

SystemAppearance::SystemAppearance(QObject *parent)
    : SystemAppearance(QDBusConnection::sessionBus(),
                       QGuiApplication::instance() ? std::optional<QPalette>(QGuiApplication::palette()) : std::nullopt,
                       parent)
{
}

SystemAppearance::SystemAppearance(const QDBusConnection &bus, const std::optional<QPalette> &platformPalette,
                                   QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_platformPalette(platformPalette)
{
    // With no connected bus there is neither a signal nor an answer, so brightness rests on the
    // palette alone.
    if (!m_bus.isConnected())
        return;
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    readPortal();
}

void SystemAppearance::readPortal()
{
    // ReadOne is tried first. Any error other than an unknown method, or a reply with no
    // arguments, ends the loop and leaves m_portal empty.
    for (const QString &method : {QStringLiteral("ReadOne"), QStringLiteral("Read")}) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
        call << kNamespace << kKey;
        // QDBus::Block waits for the reply without running the event loop, for up to kTimeoutMs.
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, kTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            // A value other than 1 or 2 still counts as an answer, but it leaves m_portal empty,
            // so the palette decides.
            m_portal = fromPortalValue(reply.arguments().constFirst());
            return;
        }
        // Only an older portal without ReadOne is worth a second question.
        if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
            return;
    }
}

void SystemAppearance::onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value)
{
    if (ns != kNamespace || key != kKey)
        return;
    // The check compares the resolved brightness rather than the portal value. For example, a
    // change from 0 to 2 over a light palette alters nothing visible and emits nothing.
    const Brightness before = brightness();
    m_portal = fromPortalValue(value.variant());
    if (brightness() != before)
        Q_EMIT brightnessChanged(brightness());
}

Brightness SystemAppearance::brightness() const
{
    if (m_portal)
        return *m_portal;
    if (m_platformPalette)
        return fromPalette(*m_platformPalette);
    return Brightness::light;
}

std::optional<Brightness> SystemAppearance::fromPortalValue(const QVariant &value)
{
    bool ok = false;
    const uint scheme = unwrap(value).toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (scheme == 1)
        return Brightness::dark;
    if (scheme == 2)
        return Brightness::light;
    return std::nullopt;
}

Brightness SystemAppearance::fromPalette(const QPalette &palette)
{
    // QColor lightness runs from 0 to 255, so a window colour of lightness 127 counts as dark and
    // 128 as light.
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128 ? Brightness::dark : Brightness::light;
}

Brightness resolveBrightness(ThemeMode mode, Brightness system)
{
    switch (mode) {
    case ThemeMode::light:
        return Brightness::light;
    case ThemeMode::dark:
        return Brightness::dark;
    case ThemeMode::system:
        break;
    }
    return system;
}

} // namespace kelvara::ui

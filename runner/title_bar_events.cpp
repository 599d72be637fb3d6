/*
 * Links the main window to a TitleBarFollower, which sets the title bar at once from the window's
 * native handle; the application-wide native filter then hands it each Windows message. The
 * application object must exist when this is made and when it is destroyed.
 */
#include "title_bar_events.h"

#include <QCoreApplication>
#include <QWidget>

#include <windows.h>

namespace kelvara::runner {

TitleBarEvents::TitleBarEvents(windows::Win32Calls &calls, QWidget &window)
    : m_follower(calls, reinterpret_cast<windows::WindowHandle>(window.winId()))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TitleBarEvents::~TitleBarEvents()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TitleBarEvents::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "windows_generic_MSG")
        return false;
    const MSG *msg = static_cast<const MSG *>(message);
    // A setting change names its area in lParam, which may be null.
    const auto *area = msg->message == WM_SETTINGCHANGE ? reinterpret_cast<const char16_t *>(msg->lParam) : nullptr;
    m_follower.onMessage(msg->hwnd, msg->message, area);
    // Returning false lets Qt handle every message as usual.
    return false;
}

} // namespace kelvara::runner

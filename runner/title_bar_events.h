#pragma once

#include <QAbstractNativeEventFilter>

#include "windows/title_bar.h"

class QWidget;

namespace kelvara::runner {

// Windows only: keeps the main window's title bar light or dark with the system's app setting,
// from now on (the window exists, not yet shown) and on every message that tells of a change.
class TitleBarEvents : public QAbstractNativeEventFilter
{
public:
    TitleBarEvents(windows::Win32Calls &calls, QWidget &window);
    ~TitleBarEvents() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    windows::TitleBarFollower m_follower;
};

} // namespace kelvara::runner

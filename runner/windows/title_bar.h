#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "win32_calls.h"

namespace kelvara::windows {

// Where the system keeps the user's light or dark app setting.
inline const std::u16string personalizeKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
inline const std::u16string appsUseLightThemeValue = u"AppsUseLightTheme";
// DWMWA_USE_IMMERSIVE_DARK_MODE from Windows 10 20H1 on; older headers lack the name.
inline constexpr unsigned immersiveDarkModeAttribute = 20;

// The messages that announce a change of the setting (WM_SETTINGCHANGE with the area
// "ImmersiveColorSet", and WM_DWMCOLORIZATIONCOLORCHANGED); win32_calls.cpp checks them
// against the system's headers.
inline constexpr unsigned settingChangeMessage = 0x001A;
inline constexpr unsigned colorizationChangedMessage = 0x0320;
inline const std::u16string colorSetArea = u"ImmersiveColorSet";

// Whether the title bar is dark for a value of "AppsUseLightTheme": dark for 0, light for any
// other value, and none (leave the title bar alone) when the value could not be read.
std::optional<bool> darkTitleBar(std::optional<std::uint32_t> appsUseLightTheme);

// Whether a message tells that the light or dark setting may have changed; `area` is the text
// that a setting change names, or none.
bool isThemeChange(unsigned message, const char16_t *area);

// Keeps one window's title bar in step with the system's light or dark app setting: once when it
// starts, with the window just created, and again on each message that announces a change.
class TitleBarFollower
{
public:
    TitleBarFollower(Win32Calls &calls, WindowHandle window);

    void update();
    // A message that reached `window`; the title bar follows when it tells of a change.
    void onMessage(WindowHandle window, unsigned message, const char16_t *area);

private:
    Win32Calls &m_calls;
    WindowHandle m_window;
};

} // namespace kelvara::windows

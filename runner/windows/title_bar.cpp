/*
 * Reads the user's light or dark app setting through Win32Calls and sets the window manager's
 * dark-mode attribute to match. TitleBarFollower does this once on construction and again whenever
 * a message to its own window announces a theme change.
 */
#include "title_bar.h"

#include <string_view>

namespace kelvara::windows {

std::optional<bool> darkTitleBar(std::optional<std::uint32_t> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return std::nullopt;
    // For example, 1 gives false (light) and 0 gives true (dark).
    return *appsUseLightTheme == 0;
}

bool isThemeChange(unsigned message, const char16_t *area)
{
    if (message == colorizationChangedMessage)
        return true;
    // The null check comes first because a string_view cannot be built from a null pointer.
    return message == settingChangeMessage && area && std::u16string_view(area) == colorSetArea;
}

TitleBarFollower::TitleBarFollower(Win32Calls &calls, WindowHandle window)
    : m_calls(calls)
    , m_window(window)
{
    update();
}

void TitleBarFollower::update()
{
    const std::optional<bool> dark = darkTitleBar(m_calls.readUserDword(personalizeKey, appsUseLightThemeValue));
    if (dark)
        m_calls.setWindowBoolAttribute(m_window, immersiveDarkModeAttribute, *dark);
}

void TitleBarFollower::onMessage(WindowHandle window, unsigned message, const char16_t *area)
{
    if (window == m_window && isThemeChange(message, area))
        update();
}

} // namespace kelvara::windows

// Built only by the cross-compiled check of the Windows glue (windows_cross_build.cmake): a
// program that reaches every call of the glue, so that the real headers and import libraries
// check each name, type and import. It is never run.
#include "windows/com_apartment.h"
#include "windows/console.h"
#include "windows/title_bar.h"
#include "windows/win32_calls.h"

int main()
{
    kelvara::windows::Win32Calls &calls = kelvara::windows::systemWin32Calls();
    kelvara::windows::attachConsole(calls);
    kelvara::windows::createAndAttachConsole(calls);
    const kelvara::windows::ComApartment apartment(calls);
    kelvara::windows::TitleBarFollower follower(calls, nullptr);
    follower.onMessage(nullptr, kelvara::windows::colorizationChangedMessage, nullptr);
    return apartment.initialized() ? 0 : 1;
}

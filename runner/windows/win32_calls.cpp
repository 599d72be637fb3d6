// The real Windows calls behind Win32Calls (Windows only).
#include "win32_calls.h"

#include <cstdio>
#include <ios>

#include <io.h>
#include <windows.h>
#include <dwmapi.h>
#include <objbase.h>

#include "title_bar.h"

namespace kelvara::windows {

// wide() reinterprets char16_t text as wchar_t, which needs equal sizes; the other two asserts tie
// the numbers written by hand in title_bar.h to the system headers, so a mismatch fails the build.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "wide texts are UTF-16 on Windows");
static_assert(settingChangeMessage == WM_SETTINGCHANGE);
static_assert(colorizationChangedMessage == WM_DWMCOLORIZATIONCOLORCHANGED);

namespace {

const wchar_t *wide(const std::u16string &text)
{
    // The pointer is valid only while `text` lives, which covers the registry call it is passed
    // to.
    return reinterpret_cast<const wchar_t *>(text.c_str());
}

FILE *file(StandardStream stream)
{
    return stream == StandardStream::output ? stdout : stderr;
}

class SystemWin32Calls final : public Win32Calls
{
public:
    std::optional<std::uint32_t> readUserDword(const std::u16string &key, const std::u16string &name) override
    {
        DWORD value = 0;
        // The size is read by RegGetValueW as the buffer's size in bytes.
        DWORD size = sizeof(value);
        // RRF_RT_REG_DWORD refuses a value of any other type.
        if (RegGetValueW(HKEY_CURRENT_USER, wide(key), wide(name), RRF_RT_REG_DWORD, nullptr, &value, &size)
            != ERROR_SUCCESS)
            return std::nullopt;
        return value;
    }

    void setWindowBoolAttribute(WindowHandle window, unsigned attribute, bool value) override
    {
        // The attribute takes a 4-byte BOOL rather than a C++ bool; the returned HRESULT is
        // ignored.
        const BOOL flag = value ? TRUE : FALSE;
        DwmSetWindowAttribute(static_cast<HWND>(window), attribute, &flag, sizeof(flag));
    }

    bool attachParentConsole() override { return AttachConsole(ATTACH_PARENT_PROCESS) != FALSE; }
    bool debuggerPresent() override { return IsDebuggerPresent() != FALSE; }
    bool allocateConsole() override { return AllocConsole() != FALSE; }

    bool streamHasTarget(StandardStream stream) override
    {
        // A program without a console starts with streams bound to no handle (-2, or -1).
        const int descriptor = _fileno(file(stream));
        if (descriptor < 0)
            return false;
        const intptr_t handle = _get_osfhandle(descriptor);
        return handle != -1 && handle != -2;
    }

    bool reopenOnConsole(StandardStream stream) override
    {
        return std::freopen("CONOUT$", "w", file(stream)) != nullptr;
    }

    void duplicateOutputOnto(int descriptor) override { _dup2(_fileno(stdout), descriptor); }
    void resyncStreams() override { std::ios::sync_with_stdio(); }

    // SUCCEEDED also counts S_FALSE (COM already set up this way on the thread), and that call too
    // must be balanced by CoUninitialize.
    bool initializeApartment() override { return SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
    void uninitializeApartment() override { CoUninitialize(); }
};

} // namespace

Win32Calls &systemWin32Calls()
{
    // Made on the first call and kept until the program ends, so the reference stays valid for as
    // long as the console, the apartment and the title bar use it.
    static SystemWin32Calls calls;
    return calls;
}

} // namespace kelvara::windows

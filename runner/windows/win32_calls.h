#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelvara::windows {

// A window of the system (HWND), kept opaque so that the code deciding when to call Windows
// builds and is tested on every system.
using WindowHandle = void *;

enum class StandardStream { output, error };

// The few Windows calls the program makes around Qt: the registry, the window manager, the
// console and COM. win32_calls.cpp makes them for real (Windows only); tests give a fake.
class Win32Calls
{
public:
    virtual ~Win32Calls() = default;

    // A DWORD value under HKEY_CURRENT_USER; none when it is missing or of another type.
    virtual std::optional<std::uint32_t> readUserDword(const std::u16string &key, const std::u16string &name) = 0;
    // Sets a window manager attribute that holds a 4-byte boolean.
    virtual void setWindowBoolAttribute(WindowHandle window, unsigned attribute, bool value) = 0;

    virtual bool attachParentConsole() = 0;
    virtual bool debuggerPresent() = 0;
    virtual bool allocateConsole() = 0;
    // Whether the stream already writes somewhere (a console, a file or a pipe the parent gave).
    virtual bool streamHasTarget(StandardStream stream) = 0;
    // Reopens the stream on the console's output device "CONOUT$".
    virtual bool reopenOnConsole(StandardStream stream) = 0;
    // Duplicates the descriptor of standard output onto `descriptor`.
    virtual void duplicateOutputOnto(int descriptor) = 0;
    // Lets the C++ streams follow the C streams again after they were reopened.
    virtual void resyncStreams() = 0;

    // COM for the calling thread as a single-threaded apartment; false when it failed.
    virtual bool initializeApartment() = 0;
    virtual void uninitializeApartment() = 0;
};

// The real calls; defined on Windows only.
Win32Calls &systemWin32Calls();

} // namespace kelvara::windows

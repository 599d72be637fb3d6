#pragma once

#include "win32_calls.h"

namespace kelvara::windows {

// COM for the main thread as a single-threaded apartment for as long as the object lives:
// made before the application object (the file dialogs and the camera use COM) and released
// after it, once the message loop has ended.
class ComApartment
{
public:
    explicit ComApartment(Win32Calls &calls);
    ~ComApartment();

    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

    bool initialized() const { return m_initialized; }

private:
    Win32Calls &m_calls;
    bool m_initialized;
};

} // namespace kelvara::windows

#include "com_apartment.h"

namespace kelvara::windows {

ComApartment::ComApartment(Win32Calls &calls)
    : m_calls(calls)
    , m_initialized(calls.initializeApartment())
{
}

ComApartment::~ComApartment()
{
    // Only a successful initialisation is balanced; a failed one (another apartment kind) is not.
    if (m_initialized)
        m_calls.uninitializeApartment();
}

} // namespace kelvara::windows

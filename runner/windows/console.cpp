#include "console.h"

namespace kelvara::windows {

namespace {

// Standard output and standard error on "CONOUT$"; when reopening fails, the descriptor of
// standard output is duplicated onto the stream's own descriptor instead.
void sendStreamsToConsole(Win32Calls &calls)
{
    if (!calls.streamHasTarget(StandardStream::output) && !calls.reopenOnConsole(StandardStream::output))
        calls.duplicateOutputOnto(1);
    if (!calls.streamHasTarget(StandardStream::error) && !calls.reopenOnConsole(StandardStream::error))
        calls.duplicateOutputOnto(2);
    calls.resyncStreams();
}

} // namespace

void attachConsole(Win32Calls &calls)
{
    if (calls.attachParentConsole())
        sendStreamsToConsole(calls);
    else if (calls.debuggerPresent())
        createAndAttachConsole(calls);
}

void createAndAttachConsole(Win32Calls &calls)
{
    if (calls.allocateConsole())
        sendStreamsToConsole(calls);
}

} // namespace kelvara::windows

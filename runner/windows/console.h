#pragma once

#include "win32_calls.h"

namespace kelvara::windows {

// Gives the program a console before Qt starts: the console of the process that started it
// (a command prompt), else, under a debugger, a new one. Standard output and standard error
// then write into it, unless they already go somewhere (redirected to a file or a pipe).
// Without either console the program runs without one.
void attachConsole(Win32Calls &calls);

// A new console with standard output and standard error sent there; nothing is redirected
// when no console can be allocated.
void createAndAttachConsole(Win32Calls &calls);

} // namespace kelvara::windows

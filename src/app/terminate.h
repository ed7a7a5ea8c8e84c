#ifndef TERMINATE_H
#define TERMINATE_H

#include <functional>

// Ends the program with the given exit status. Every fatal path of the program goes through here, so
// the status seen by the operating system is always the one the fatal path asked for (-1 shows as 255).
[[noreturn]] void terminateProgram(int status);

// Replaces what terminateProgram does before the process ends; an in-process test installs one to
// record the status (and may leave by throwing). A handler that returns still ends the process.
using TerminateHandler = std::function<void(int status)>;
void setTerminateHandler(TerminateHandler handler);

#endif // TERMINATE_H

#ifndef TERMINATE_H
#define TERMINATE_H

#include <functional>

// Ends the program with the given exit status. Every fatal path of the program goes through here, so
// the status seen by the operating system is always the one the fatal path asked for (-1 shows as 255).
// The before-exit hook runs first.
[[noreturn]] void terminateProgram(int status);

// Replaces what terminateProgram does before the process ends; an in-process test installs one to
// record the status (and may leave by throwing). A handler that returns still ends the process.
using TerminateHandler = std::function<void(int status)>;
void setTerminateHandler(TerminateHandler handler);

// Last words before terminateProgram ends the process (or hands over to the terminate handler), given
// the exit status. A higher layer registers it; this layer knows nothing of what it does (the main
// window switches the board's RF off). It must be short and bounded. A terminateProgram reached from
// inside the hook skips it, so a failure there cannot recurse. An empty hook removes it.
using BeforeExitHook = std::function<void(int status)>;
void setBeforeExitHook(BeforeExitHook hook);

#endif // TERMINATE_H

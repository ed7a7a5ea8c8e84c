#include "terminate.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {
TerminateHandler &terminateHandler()
{
    static TerminateHandler handler;
    return handler;
}

BeforeExitHook &beforeExitHook()
{
    static BeforeExitHook hook;
    return hook;
}

void runBeforeExitHook(int status)
{
    static bool running = false;
    if (running || !beforeExitHook())
        return;
    // Cleared again however the hook is left, so a test handler that throws does not disarm it.
    struct Running
    {
        Running() { running = true; }
        ~Running() { running = false; }
    } guard;
    beforeExitHook()(status);
}
} // namespace

void setTerminateHandler(TerminateHandler handler)
{
    terminateHandler() = std::move(handler);
}

void setBeforeExitHook(BeforeExitHook hook)
{
    beforeExitHook() = std::move(hook);
}

void terminateProgram(int status)
{
    runBeforeExitHook(status);
    if (terminateHandler())
        terminateHandler()(status);
    // The GUI objects are still alive on main's stack; running Qt's global destructors under them is
    // unsafe, so flush the console and leave without them.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

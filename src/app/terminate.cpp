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
} // namespace

void setTerminateHandler(TerminateHandler handler)
{
    terminateHandler() = std::move(handler);
}

void terminateProgram(int status)
{
    if (terminateHandler())
        terminateHandler()(status);
    // The GUI objects are still alive on main's stack; running Qt's global destructors under them is
    // unsafe, so flush the console and leave without them.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

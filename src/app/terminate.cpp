// The exit path, the fatal exits, the teardown's state and the stop teardown run once.

#include "terminate.h"

#include "consolebuffer.h"
#include "lastgasp.h"
#include "quitsignals.h"
#include "stopwait.h"

#include <QDebug>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {
using Clock = std::chrono::steady_clock;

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

bool fatal_exit_begun = false;

bool teardown_running = false;
bool teardown_waits_ended = false;
Clock::time_point teardown_deadline;

StopTeardown &stopTeardown()
{
    static StopTeardown teardown;
    return teardown;
}
bool stop_teardown_run = false;
bool stop_teardown_result = true;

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

void beginFatalExit(int status)
{
    if (fatal_exit_begun)
        return;
    fatal_exit_begun = true;
    runBeforeExitHook(status);
}

void terminateProgram(int status)
{
    if (!fatal_exit_begun)
        runBeforeExitHook(status);
    // Reached only when a test's handler leaves by throwing: the program goes on, its exit abandoned.
    struct Abandoned
    {
        ~Abandoned()
        {
            fatal_exit_begun = false;
            setExitConfirmed(false);
        }
    } abandoned;
    if (terminateHandler())
        terminateHandler()(status);
    removeHeldLockFiles();
    // The GUI objects are still alive on main's stack; running Qt's global destructors under them is
    // unsafe, so flush the console (within its exit bound) and leave without them.
    std::fflush(stdout);
    flushConsoleAtExit();
    std::_Exit(status);
}

void exitAfterFatalNotices(const std::function<void()> &showNotices)
{
    const bool fatal_first = !programEnding();
    if (fatal_first) {
        beginFatalExit(-1);
        showNotices();
        if (!programEnding())
            terminateProgram(-1);
        // The stop came while the box waited: the stop teardown runs, the fatal status stands.
        terminateProgram(statusAfterStopTeardown(-1));
    }
    showNotices();
    // A stop request came first: the program ends as the stop does. Inside the teardown its first step
    // has written RF off already, so the stop's status stands (our choice).
    qDebug().noquote() << QStringLiteral("Fatal condition while the program is stopping: it ends as the "
                                         "stop does");
    terminateProgram(statusAfterStopTeardown(0));
}

void exitWithFatalNotice(const QString &title, const QString &text, NoticeKind kind)
{
    exitAfterFatalNotices([&] { showNotice(kind, title, text); });
}

TeardownScope::TeardownScope(int bound_ms)
{
    teardown_running = true;
    teardown_waits_ended = false;
    teardown_deadline = Clock::now() + std::chrono::milliseconds(bound_ms);
}

TeardownScope::~TeardownScope()
{
    teardown_running = false;
    teardown_waits_ended = false;
}

bool teardownRunning()
{
    return teardown_running;
}

bool teardownWaitsOver()
{
    return teardown_running && (teardown_waits_ended || Clock::now() >= teardown_deadline);
}

void endTeardownWaits()
{
    if (teardown_running)
        teardown_waits_ended = true;
}

void setStopTeardown(StopTeardown teardown)
{
    stopTeardown() = std::move(teardown);
    stop_teardown_run = false;
    stop_teardown_result = true;
}

bool runStopTeardown()
{
    if (stop_teardown_run || !stopTeardown())
        return stop_teardown_result;
    // Marked first, so a stop noticed inside the teardown's own waits does not start it again.
    stop_teardown_run = true;
    stop_teardown_result = stopTeardown()();
    // Written once the teardown's RF-off has left (the link's call); here when it wrote none.
    announceTerminationSignal();
    return stop_teardown_result;
}

int statusAfterStopTeardown(int status)
{
    const bool rf_off_written = runStopTeardown();
    return status == 0 && !rf_off_written ? RF_OFF_NOT_WRITTEN_EXIT_STATUS : status;
}

// The one exit path, the fatal exits with their box, the teardown's state and bound, and the stop's status.

#ifndef TERMINATE_H
#define TERMINATE_H

#include "notice.h"

#include <QString>

#include <functional>

// Ends the program with the given exit status. Every fatal path of the program goes through here, so
// the status seen by the operating system is always the one the fatal path asked for (-1 shows as 255).
// The before-exit hook runs first, unless beginFatalExit already ran it; serial lock files still held
// are removed (the process ends without closing its ports).
[[noreturn]] void terminateProgram(int status);

// Replaces what terminateProgram does before the process ends; an in-process test installs one to
// record the status (and may leave by throwing). A handler that returns still ends the process.
using TerminateHandler = std::function<void(int status)>;
void setTerminateHandler(TerminateHandler handler);

// Last words before terminateProgram ends the process (or hands over to the terminate handler), given
// the exit status. A higher layer registers it; this layer knows nothing of what it does (the main
// window stops every board request and switches the board's RF off). It must be short and bounded. A
// terminateProgram reached from inside the hook skips it, so a failure there cannot recurse. An empty
// hook removes it.
using BeforeExitHook = std::function<void(int status)>;
void setBeforeExitHook(BeforeExitHook hook);

// A fatal path has decided to end the program with this status and is about to show its box: the
// before-exit hook runs now, so nothing waits for the operator's OK with RF on or with requests still
// going to the board. The terminateProgram after the box does not run the hook again. When a test's
// terminate handler leaves by throwing, the program did not end and the next fatal path starts afresh.
void beginFatalExit(int status);

// The one way a fatal path ends the program with its box: the before-exit hook runs (beginFatalExit),
// the notice is shown, and the program ends with status -1 (255). Once a stop was requested (a stop
// signal, the teardown running: programEnding in stopwait.h), also when one comes while the box
// waits, a fatal condition ends nothing on its own: the notice is a console line and the program ends
// through the stop teardown with the stop's status (0; RF_OFF_NOT_WRITTEN_EXIT_STATUS when no RF-off
// could be written). exitAfterFatalNotices takes a step that shows several notices (a reply checker's
// boxes) in place of the one.
[[noreturn]] void exitWithFatalNotice(const QString &title, const QString &text,
                                      NoticeKind kind = NoticeKind::Critical);
[[noreturn]] void exitAfterFatalNotices(const std::function<void()> &showNotices);

// The teardown's board exchanges wait for replies this long in all; after that (or after one lost reply)
// its requests are only written. With the one exchange that may be under way when the time is up, the
// teardown ends within about 4 s, well inside a service manager's stop timeout.
constexpr int TEARDOWN_BOUND_MS = 3000;

// The window's teardown (after a stop request or when the last window closed) runs while one of these
// lives. Meanwhile notices are written to the console instead of waiting for an operator (showNotice),
// and the board link stops waiting for replies once teardownWaitsOver says so, so the teardown ends
// within its time bound whatever the board does.
class TeardownScope
{
public:
    explicit TeardownScope(int bound_ms);
    ~TeardownScope();
    TeardownScope(const TeardownScope &) = delete;
    TeardownScope &operator=(const TeardownScope &) = delete;
};
bool teardownRunning();
// During the teardown: true once its time bound has passed or a wait in it came to nothing
// (endTeardownWaits); false outside the teardown.
bool teardownWaitsOver();
void endTeardownWaits();

// The teardown a stop request leads to, whoever notices the stop: the main window registers its own
// (RF off first, ports closed), which reports whether an RF-off request reached the board port. The
// entry point runs it when the event loop ends, and a wait deep inside a blocking call that a stop cut
// short runs it too (endProgramIfStopRequested, stopwait.h), since it cannot unwind to the event loop.
// It runs once: later calls give the first call's result. Setting one arms it anew; an empty one
// removes it.
using StopTeardown = std::function<bool()>;
void setStopTeardown(StopTeardown teardown);
// True when RF off was written, or no teardown is registered.
bool runStopTeardown();

// Exit status of a stop that could not write RF off at all (no board port could be opened): the
// board may still radiate, so a service manager must not read the stop as a clean one.
constexpr int RF_OFF_NOT_WRITTEN_EXIT_STATUS = 3;

// Runs the stop teardown and gives the status the program ends with: the stop's own status, or
// RF_OFF_NOT_WRITTEN_EXIT_STATUS for an orderly stop (status 0) whose teardown wrote no RF off.
int statusAfterStopTeardown(int status);

#endif // TERMINATE_H

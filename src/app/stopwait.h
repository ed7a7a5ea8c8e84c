// Stop requests, the stop state of the board write gate, and the sliced waits that a stop cuts short.

#ifndef STOPWAIT_H
#define STOPWAIT_H

#include <functional>

// Waits that run outside the event loop (the board start-up, a sweep, a reconnect) and a stop request
// (SIGTERM, SIGINT, SIGHUP) must not hold up each other: these waits look for a stop request at least
// every STOP_CHECK_SLICE_MS and end early when there is one, so the teardown follows within about that
// time wherever the program was waiting. A wait on a port does not wake for the signal itself, so the
// slice is what a stop may wait before it is noticed: well inside the 100 ms in which RF off must reach
// the board (our choice; a slice costs one wake-up of a waiting thread).
constexpr int STOP_CHECK_SLICE_MS = 20;

// Whether waits outside the event loop must end now. Before the teardown: once a stop was requested,
// so the teardown follows within a slice. During the teardown (which itself follows a stop request or
// the window's close): once the teardown's own time bound is over, so its steps (leaving remote mode,
// the RF-off rounds) still get their bounded waits. Noticing a stop here leaves the event loop's own
// wake-up in place, so the loop still quits when it next runs.
bool stopRequested();

// Whether the program is on its way out: a stop was requested or the teardown runs. Nothing may switch
// RF on then.
bool programEnding();

// The power menu's confirmed exit is a stop for the board write gate from the tap on Yes: from then on
// the board gets only RF off and its read-back, as after a stop request (the confirmation's own waits
// stay as they are). Cleared again when the action is cancelled and the program goes on.
void setExitConfirmed(bool confirmed);
// Whether the board may get nothing but RF off and its read-back: programEnding(), or a confirmed exit.
bool boardWritesStopped();

// Sleeps up to ms in slices. True when the whole time passed; false, as soon as it is noticed, when a
// stop was requested (before the sleep or during it).
bool sleepUnlessStopRequested(int ms);

// Which stop ends a sliced wait early. A wait for something to arrive (a reply, input, a quiet board)
// ends at stopRequested(): at the stop before the teardown, once the teardown's bound is over in it. A
// wait for bytes to go out ends early only at a stop before the teardown (our choice): in the teardown
// the bytes are its RF-off and RF read-back, which must leave the port before it is closed, and the
// write wait has its own short bound.
enum class StopCut { anyStop, stopBeforeTeardown };

// The one sliced wait of the program: waits up to ms for something, one slice at a time:
// waitSlice(sliceMs) waits at most sliceMs (never more than STOP_CHECK_SLICE_MS) and says whether it
// came. True once a slice says so. False when the time ran out, when a stop (as `cut` says) was
// requested, or when a slice said no well before its time was up (the device cannot wait at all, for
// example because it is closed or gone: a single long wait would have ended there too).
bool waitUnlessStopRequested(int ms, const std::function<bool(int sliceMs)> &waitSlice,
                             StopCut cut = StopCut::anyStop);

// A wait that a stop request cut short outside the teardown leads to the teardown, not to a fatal
// path: when a stop was requested and the teardown is not running, runs the stop teardown (RF off
// first) and ends the program with the stop's status (terminate.h); otherwise returns, and the caller
// goes on (in the teardown, its steps end within its bound).
void endProgramIfStopRequested();

#endif // STOPWAIT_H

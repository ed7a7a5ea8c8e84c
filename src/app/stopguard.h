// The stop guard: RF off within 100 ms of a stop signal and the program's end within a bound.

#ifndef STOPGUARD_H
#define STOPGUARD_H

#include "terminate.h"

// The stop guard: a thread of its own, not the window's, which the first stop signal wakes. The
// window's thread runs the orderly teardown, but the display server or the console can block it
// outside the link; the guard makes sure RF off reaches the board all the same, and that the program
// ends within a bound:
// - when the teardown's RF-off has not left the program STOP_GUARD_RF_OFF_AT_MS after the signal, the
//   guard writes the last gasp's RF-off (lastgasp.h: a line end, then the channel's "$ECS,<ch>,0") to
//   the board port's descriptor, or through the port's path when it is closed;
// - when the program has not ended STOP_END_BOUND_MS after the signal, the guard writes that RF-off
//   once more, removes the program's own serial lock files and ends the process with the status of a
//   second signal (128 + the signal's number), or with RF_OFF_NOT_WRITTEN_EXIT_STATUS when neither the
//   teardown's RF-off nor any of its own left the program (the board may still radiate).
// With the window's thread free the teardown's RF-off leaves within a few milliseconds and the program
// ends well inside the bound: the guard then writes nothing. Its own RF-off and its end have console
// lines (the request's "TX:" line, the signal's line, the end's line), which it adds to the console
// buffer without waiting for anyone and never writes itself: a console may block. Before it ends the
// process it gives the console's writer STOP_GUARD_CONSOLE_MS to write them.

// RF off must reach the board this long after the first stop signal, whatever the window's thread does.
constexpr int STOP_RF_OFF_BOUND_MS = 100;
// The guard's own RF-off goes out this long after the signal when the teardown's has not (our choice:
// the teardown of a free window thread writes its RF-off within about 30 ms even under load, and the
// 40 ms left cover the guard's wake-up and its write).
constexpr int STOP_GUARD_RF_OFF_AT_MS = 60;
// The program ends this long after the first signal at the latest: the teardown's bound and half of it
// again (our choice: once the bound is over, the exchange under way ends within a stop-check slice, the
// reopening of a closed port for RF off costs two short write waits, and the exit a few milliseconds;
// half the bound covers those with room for a loaded machine).
constexpr int STOP_END_BOUND_MS = TEARDOWN_BOUND_MS + TEARDOWN_BOUND_MS / 2;
// How long the guard's end waits for its console lines to be written (our choice: a console that reads
// takes them within microseconds; one that does not read holds the end no longer than this).
constexpr int STOP_GUARD_CONSOLE_MS = 50;

// Starts the guard thread; false (with a console line) when it cannot be started. Called once by
// quitOnTerminationSignals while the termination signals are still blocked in the calling thread: the
// guard inherits that mask and never takes them.
bool startStopGuard();

// Async-signal-safe: the first stop signal, with its number, from the signal handler.
void wakeStopGuard(int signal_number);

// The orderly stop's RF-off has left the program's own buffer for the board port (the link calls it on
// the window's thread): the guard writes no RF-off of its own. Also writes the stop signal's console
// line, which comes after the RF-off (announceTerminationSignal, quitsignals.h).
void noteStopRfOffWritten();

#endif // STOPGUARD_H

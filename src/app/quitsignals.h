// The termination signals end the program through its event loop and its teardown.

#ifndef QUITSIGNALS_H
#define QUITSIGNALS_H

#include "signalsafe.h"

// SIGTERM (a service manager, a shutdown started elsewhere), SIGINT (Ctrl+C), SIGHUP (the terminal
// closed) and every other catchable signal whose default would end the process without a crash
// (SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT
// and the real-time signals) end the program through its event loop, so the main window's teardown
// runs: RF off, ports closed, serial lock files removed. The handler only writes the signal's number
// to a pipe; a socket notifier on the GUI thread reads it and quits the application. It also wakes the
// stop guard (stopguard.h), which writes RF off and ends the program when the GUI thread is held up
// (by the display server, say). A second signal,
// while the teardown runs or before the first was handled, writes the board's RF-off request to its
// port (lastgasp.h) and ends the process at once with status 128 + its number.

// The shell's convention for "ended by signal n": this plus n.
constexpr int SIGNAL_EXIT_BASE = 128;

// Blocks these signals in the calling thread and in every thread it starts from now on. The entry point
// calls it first in main(), before QApplication starts its threads (the X event reader, D-Bus), so no
// signal runs the handler there: quitOnTerminationSignals unblocks them in its own thread only, the
// main thread, where the handler's two steps (first signal, second signal) follow each other. A thread
// started later inherits the main thread's mask: a signal that lands there is handed on to the main
// thread, and that thread blocks the signals from then on.
void blockTerminationSignals();

// Installs the handlers and unblocks the signals in the calling thread, the main thread; needs the
// application object. False (with a console line) when the pipe or a handler cannot be set up; the
// signals then keep their default action.
bool quitOnTerminationSignals();

// True once one of the signals arrived, even while no event loop ran to see it (the board start-up
// blocks the GUI thread): the entry point then skips its event loop and goes straight to the teardown.
bool terminationSignalReceived();

// Writes "Signal N received: ending the program" once, when a stop signal came. The stop path calls it
// once its RF-off has left the program (and after the stop teardown, should none have), so a console
// that blocks never holds up the RF-off.
void announceTerminationSignal();

// Async-signal-safe, for the stop guard, which writes the line itself: the first stop signal's number
// the first time it is called after one came (then announceTerminationSignal writes nothing), else 0.
int takeTerminationAnnouncement();
// Async-signal-safe: "Signal N received: ending the program", without its line end.
SignalSafeText terminationSignalLine(int signal_number);

#endif // QUITSIGNALS_H

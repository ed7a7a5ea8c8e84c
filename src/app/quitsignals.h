#ifndef QUITSIGNALS_H
#define QUITSIGNALS_H

// SIGTERM (a service manager, a shutdown started elsewhere), SIGINT (Ctrl+C), SIGHUP (the terminal
// closed) and every other catchable signal whose default would end the process without a crash
// (SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT
// and the real-time signals) end the program through its event loop, so the main window's teardown
// runs: RF off, ports closed, serial lock files removed. The handler only writes the signal's number
// to a pipe; a socket notifier on the GUI thread reads it and quits the application. A second signal,
// while the teardown runs or before the first was handled, writes the board's RF-off request to its
// port (lastgasp.h) and ends the process at once with status 128 + its number.

// Installs the handlers; needs the application object. False (with a console line) when the pipe or a
// handler cannot be set up; the signals then keep their default action.
bool quitOnTerminationSignals();

// True once one of the signals arrived, even while no event loop ran to see it (the board start-up
// blocks the GUI thread): the entry point then skips its event loop and goes straight to the teardown.
bool terminationSignalReceived();

#endif // QUITSIGNALS_H

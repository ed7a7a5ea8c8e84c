#ifndef QUITSIGNALS_H
#define QUITSIGNALS_H

// SIGTERM (a service manager, a shutdown started elsewhere), SIGINT (Ctrl+C) and SIGHUP (the terminal
// closed) end the program through its event loop, so the main window's teardown runs: RF off, ports
// closed, serial lock files removed. The handler only writes the signal's number to a pipe; a socket
// notifier on the GUI thread reads it and quits the application. A second signal, while the teardown
// runs or before the first was handled, ends the process at once with status 128 + its number.

// Installs the handlers; needs the application object. False (with a console line) when the pipe or a
// handler cannot be set up; the signals then keep their default action.
bool quitOnTerminationSignals();

// True once one of the signals arrived, even while no event loop ran to see it (the board start-up
// blocks the GUI thread): the entry point then skips its event loop and goes straight to the teardown.
bool terminationSignalReceived();

#endif // QUITSIGNALS_H

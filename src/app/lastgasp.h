#ifndef LASTGASP_H
#define LASTGASP_H

#include <QByteArray>

// The board's RF-off request where the orderly teardown cannot run: a second stop signal during the
// teardown, a crash signal, an exit() from inside a library (Qt ends that way when the display server
// is lost). The board port's descriptor and the prebuilt request are kept in plain static storage that
// a signal handler may read, and sending them takes one write(); the serial lock files the program
// holds are kept the same way, so those ends remove them with unlink(). No allocation, no Qt, nothing
// that can block in the handlers.

// The board port's descriptor while it is open, -1 while it is closed.
void setLastGaspDescriptor(int descriptor);
// The bytes to write: the RF-off request with its line end. Bytes beyond the storage (far more than a
// request) are refused: then nothing is written.
void setLastGaspRequest(const QByteArray &bytes);
// The lock file of an open serial port, one slot per port; an empty path clears the slot.
constexpr int lastGaspLockSlots = 2;
void setHeldLockFile(int slot, const QByteArray &path);

// Async-signal-safe. Writes the request to the board port's descriptor as far as it takes it now (the
// descriptor does not block), when both are known.
void writeLastGaspRequest();
// Async-signal-safe. Removes the lock files held; the process is about to end without closing its ports.
void removeHeldLockFiles();

// Once, from the entry point: the crash signals (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
// SIGSYS) write the request, then end the process as they would have; SIGPIPE no longer ends it (a
// console nobody reads must not stop a request); and an exit hook writes the request for exit() paths.
// After an orderly teardown the board port is closed, so the hook writes nothing.
void installLastGaspHandlers();

#endif // LASTGASP_H

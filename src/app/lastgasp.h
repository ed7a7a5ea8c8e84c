// The last-gasp RF-off where the orderly teardown cannot run, and the lock files such an end removes.

#ifndef LASTGASP_H
#define LASTGASP_H

#include <QByteArray>

// The board's RF-off request where the orderly teardown cannot run: a second stop signal during the
// teardown, a crash signal, an exit() from inside a library (Qt ends that way when the display server
// is lost). The board port's descriptor, its path and the prebuilt request are kept in plain static
// storage that a signal handler may read, and sending them takes an open(), a write() and a close();
// the serial lock files the program holds are kept the same way, so those ends remove them with
// unlink(). No allocation, no Qt, nothing that can block in the handlers. The storage is changed on the
// main thread only; a handler that interrupts a change, and the stop guard's thread reading it while it
// changes, see the old value or the new one whole, never a mix.

// The board port's descriptor while it is open, -1 while it is closed. Changed under the board write
// lock below, so the stop guard never writes to a number the system has given to another file.
void setLastGaspDescriptor(int descriptor);
// The board port's device path, set before every open of it: where the request goes while the port is
// closed (a reconnect's pause, a read error) or is being opened. An empty path clears it.
void setLastGaspPortPath(const QByteArray &path);
// The bytes to write: the RF-off request with its line end. Bytes beyond the storage (far more than a
// request) are refused: then nothing is written.
constexpr int LAST_GASP_REQUEST_CAPACITY = 64;
void setLastGaspRequest(const QByteArray &bytes);
// Async-signal-safe: copies the request into out; its size, 0 when none is set.
int readLastGaspRequest(char (&out)[LAST_GASP_REQUEST_CAPACITY]);
// The lock file of a serial port, one slot per port, registered before the port's open may create it;
// an empty path clears the slot.
constexpr int lastGaspLockSlots = 2;
void setHeldLockFile(int slot, const QByteArray &path);

// Async-signal-safe. Writes the request, when one is set, to the board port's descriptor as far as it
// takes it now (the descriptor does not block). When the port is closed, or its descriptor fails with
// an error, the board port's path is opened for the request (write-only, no controlling terminal, not
// blocking) and closed again. The request starts with a line end, so it never joins a line that is
// partly on the wire.
void writeLastGaspRequest();

// The board write lock: every write(2) the program itself makes to the board port's descriptor holds
// it (writeToDescriptorNow in the link, the stop guard's RF-off below), so the stop guard's RF-off
// never goes beside one of the window's thread, nor into a line such a write has only begun. A holder
// only makes write(2) calls on a descriptor that does not block, so it holds it for microseconds.
// Lock-free. The signal handlers of a second signal and of a crash do not take it: they may have
// interrupted its holder on their own thread, and they end the process.
bool tryLockBoardWrites();
void unlockBoardWrites();

// For the stop guard's thread: writes the request whole, as writeLastGaspRequest does, under the board
// write lock, and for up to ms goes on with what the descriptor did not take at once (its output queue
// full, or another write(2) holding the terminal). The wait for the lock counts in the ms: the guard's
// bound holds whoever keeps it. True when the whole request was written.
bool writeLastGaspRequestWithin(int ms);
// Async-signal-safe. Removes the lock files held; the process is about to end without closing its ports.
// Only a file whose first line is this process's id is removed: when our open failed because another
// process holds the port, its lock is at the registered path and stays.
void removeHeldLockFiles();

// Once, from the entry point: the crash signals (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
// SIGSYS) write the request, then end the process as they would have; SIGPIPE no longer ends it (a
// console nobody reads must not stop a request); and an exit hook writes the request for exit() paths.
// After an orderly teardown the entry point clears the port's path (the port is closed by then), so
// the hook writes nothing.
void installLastGaspHandlers();

#endif // LASTGASP_H

// The program's console: a bounded buffer of console lines that a writer thread of its own writes to standard
// error.

#ifndef CONSOLEBUFFER_H
#define CONSOLEBUFFER_H

#include <QByteArray>

#include <memory>

// The console (standard error) may take nothing for as long as it likes: a terminal stopped with
// Ctrl+S, a log pipe whose reader lives but does not read. So no thread that talks to the board or
// draws the screen ever writes to it: console lines go into a bounded buffer that one writer thread
// drains. When the console does not take them, the oldest lines are dropped; once it takes output
// again the writer first writes "N console lines dropped". The lines that are written keep their
// order. The descriptor is left blocking (a terminal's is shared with the shell): the writer thread
// may wait in write(2), nobody waits for the writer.
// The writer is woken once per burst, not once per line: the first line of a burst wakes it, and it
// takes what came within CONSOLE_GATHER_MS (sooner when the buffer is half full or a flush waits).

// The buffer holds at most this many lines and this many bytes (whichever is reached first; one line
// longer than the byte bound is still kept alone). 4096 lines are about a minute and a half of the
// busiest console output (every reading logged: some 40 lines a second at the default readings
// interval), so a console that pauses for a while loses nothing; 256 KiB, four times what a pipe
// holds, bounds what long lines (a reply dump) cost. Both are small beside the program's own memory.
constexpr int CONSOLE_BUFFER_LINES = 4096;
constexpr int CONSOLE_BUFFER_BYTES = 256 * 1024;

// An orderly exit waits this long at most for the buffer to go out: a console that reads takes the
// few lines left at an exit at once and a full buffer well within it, and one that does not read
// delays the exit by no more than this, a small part of the stop teardown's few seconds.
constexpr int CONSOLE_EXIT_FLUSH_MS = 500;

// How long a line may wait for the lines that follow it before the writer takes them all (our choice:
// far below what an eye or a log reader notices, and longer than one readings tick's exchanges with
// the board or a burst of relayed chunks, which so go out in one write and one wake-up).
constexpr int CONSOLE_GATHER_MS = 20;

// What the lock-free side door below holds in all: a few lines (the stop guard writes three at most).
constexpr int CONSOLE_UNLOCKED_BYTES = 1024;

class ConsoleBuffer
{
public:
    // Lines go to the descriptor; nothing is written before start().
    explicit ConsoleBuffer(int descriptor, int maxLines = CONSOLE_BUFFER_LINES,
                           int maxBytes = CONSOLE_BUFFER_BYTES);
    // Tells the writer to end once it has written what it holds; does not wait for it (it may be
    // blocked in a write).
    ~ConsoleBuffer();
    ConsoleBuffer(const ConsoleBuffer &) = delete;
    ConsoleBuffer &operator=(const ConsoleBuffer &) = delete;

    // Starts the writer thread with the termination signals (and SIGPIPE) blocked, so a stop signal
    // never runs its handler there. False when the thread could not be started.
    bool start();
    // Adds one line (its line end included); never waits for the console.
    void append(QByteArray line);
    // Waits at most timeoutMs until every line appended before the call has been written (or dropped,
    // or refused by a console that is gone). True when it has.
    bool flush(int timeoutMs);

    // Async-signal-safe, for one thread that must not wait for a lock another thread may hold (the stop
    // guard): adds bytes (whole lines) without the buffer's lock and wakes the writer, which writes them
    // after the lines it holds. At most CONSOLE_UNLOCKED_BYTES in the object's life; false for bytes
    // beyond that (they are not added). One such thread at a time.
    bool appendUnlocked(const char *bytes, int size);
    // Async-signal-safe: waits at most timeoutMs until the writer has written (or given up on) every
    // byte appendUnlocked added. True when it has.
    bool waitUnlockedWritten(int timeoutMs);

    // Shared with the writer thread, which may outlive the object.
    struct State;

private:
    std::shared_ptr<State> state;
};

// The program's console: Qt's message stream (qDebug and the rest, Qt's own warnings too), formatted
// exactly as Qt's own handler formats it, goes to standard error through a ConsoleBuffer. An orderly
// exit (exit(), terminateProgram) flushes it within CONSOLE_EXIT_FLUSH_MS; a fatal message (qFatal)
// too, before Qt aborts. Without the writer thread, Qt's own handler stays, with a console line
// saying so. Call once, early in main().
bool installConsoleBuffer();

// The orderly exit's flush of the program's console, at most CONSOLE_EXIT_FLUSH_MS in all however
// often it is called; lines logged after it wait only for what is left of that time. Does nothing
// when the console buffer is not installed.
void flushConsoleAtExit();

// The program console's appendUnlocked and waitUnlockedWritten; false when the buffer is not installed
// (then the lines are not written: the guard never writes to the console itself).
bool appendToConsoleUnlocked(const char *bytes, int size);
bool waitForConsoleUnlocked(int timeoutMs);

#endif // CONSOLEBUFFER_H

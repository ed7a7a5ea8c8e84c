// The remote pass-through: bounds and state, relay calls, session ends, board port drain and quiet wait.

#ifndef PASSTHROUGH_H
#define PASSTHROUGH_H

#include "transport.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QSerialPort>
#include <QTextDecoder>
#include <QTimer>

#include <deque>
#include <memory>

// The unframed remote pass-through of remote command mode: bytes between a remote side (USB port or
// TCP client) and the board port, bounded in each direction, as sent (decoded only for the console).

// Most bytes the remote pass-through holds in one direction: it reads no more from a side while this
// much waits to be written to the other, so TCP's (or the pty's) own flow control slows the sender
// and nothing is dropped. A few kilobytes are a third of a second of the board's 115200 baud. It is
// also the longest remote line passed on (its bytes before the line end): a longer one is discarded.
constexpr qint64 RELAY_HOLD_BYTES = 4096;

// Most chunks of the board's output one pass of the board-to-remote direction takes (each one read of at
// most the board port's read buffer, with its console line), so a board that floods its port cannot keep
// the event loop from the other side, the operator's screen and the timers. 64 chunks of 63 bytes are
// about one RELAY_HOLD_BYTES.
constexpr int RELAY_BOARD_CHUNKS_PER_PASS = 64;

// The relay's window: what it has handed to the board port and the board has not answered yet, at most
// this many lines and bytes. The system's output queue cannot bound it (on a pseudo-terminal TIOCOUTQ
// reads 0 while the board has not read a byte), so the bound comes from the board's answers. A stop's
// RF-off goes out behind no more than this (a longer line, up to RELAY_HOLD_BYTES, goes alone).
constexpr int RELAY_WINDOW_LINES = 8;
constexpr qint64 RELAY_WINDOW_BYTES = 512;
// A handed line counts as answered when a line comes back from the board or, the oldest only, when the
// board has sent no byte for this long since that line became the oldest (the link's first-byte
// bound); age alone answers nothing. So a board that answers within the bound never has more than the
// window ahead of a stop's RF-off, and one that answers nothing still gets one line per bound (the
// slowest rate that does not stall the remote for good). PassThroughState::answerTimer wakes the relay
// when the silence is up; while the board's output waits unread, nothing is answered by silence.
constexpr int RELAY_ANSWER_BOUND_MS = SG_FIRST_BYTE_WAIT_MS;

// What the remote pass-through keeps between calls: a UTF-8 decoder per direction for the console
// lines only (it holds a character cut by a read until its remaining bytes arrive; the bytes
// themselves pass as they are), the served remote's unfinished line, the relay's own queue of whole
// lines and its window.
class PassThroughState
{
public:
    PassThroughState();
    // A new remote session: partial characters and the unfinished line of the old one are dropped;
    // its whole lines, queued or handed, go out as they are.
    void reset();
    // Remote command mode ends (the board port is closed): the session, the queue and the window.
    void clear();
    QTextDecoder &toBoard() { return *toBoardDecoder; }
    QTextDecoder &toRemote() { return *toRemoteDecoder; }
    // The remote's bytes after its last line end, at most RELAY_HOLD_BYTES: held until the line end
    // arrives, so the board only ever gets whole lines and a remote that goes mid-line leaves nothing
    // behind.
    QByteArray heldLine;
    // The line being read is over the limit (more than RELAY_HOLD_BYTES before its line end): the rest
    // of it, up to and including its line end, is discarded as well.
    bool discardingLongLine = false;
    // Whether the board port's own write side may still be busy: bytes queued in it, or the report
    // (bytesWritten) of bytes it wrote still to come. While it is, the pass-through writes through the
    // port only; see boardPortWritten.
    bool boardWritesQueued = false;
    // The relay's own queue: whole remote lines waiting for room in the window. Nothing more is read
    // from the remote while it is (nearly) full, so the remote's own buffer and the kernel's
    // flow control push back on the sender.
    QByteArray waitingLines;
    // Lines handed to the board port and not answered yet, oldest first: each one's size.
    struct HandedLine
    {
        qint64 bytes;
    };
    std::deque<HandedLine> handed;
    qint64 handedBytes = 0;
    QElapsedTimer clock;
    // The time (on `clock`) from which the board's silence counts for the oldest handed line: its last
    // byte read, or the moment that line became the oldest, whichever came later.
    qint64 quietSinceMs = 0;
    // Fires when the board's silence is up for the oldest handed line; the owner connects it to
    // serial_RCM_Resume.
    QTimer answerTimer;

private:
    std::unique_ptr<QTextDecoder> toBoardDecoder;
    std::unique_ptr<QTextDecoder> toRemoteDecoder;
};

// Remote side to board: reads what is readable on input_UART into the relay's queue, line by line,
// each line's bytes unchanged up to and including its line end ("\n" only, as the board's; a "\r" is
// part of the line), and holds the unfinished rest (see PassThroughState::heldLine); a line longer than
// RELAY_HOLD_BYTES is discarded whole, however it was read. Hands queued lines to the board port as the
// window allows (RELAY_WINDOW_LINES, RELAY_WINDOW_BYTES), and only while the port's own write buffer is
// empty: a line counts as handed over once the system took what was handed before it, so a board that
// takes no bytes holds at most one hand-over in the program; reopens the board port (and searches for it)
// first when it reports an error. Reads nothing while the queue has less than RELAY_WINDOW_BYTES of
// room below RELAY_HOLD_BYTES, and at most what tops it up to that. From a stop request on (programEnding) it
// reads and hands over nothing.
void serial_RCM_Transmit(QIODevice &input_UART, QSerialPort &output_UART, PassThroughState &state);

// The relay goes on after room came in the window (answers, the answer timer, the board port's buffer
// emptied): the oldest handed line counts as answered when the board's silence is up for it, queued
// lines go out as the window and the port's buffer allow, and what input_UART still
// holds is read into the queue as it has room. Reads nothing from input_UART when it holds nothing, so
// a call with nothing to do logs nothing. Nothing from a stop request on.
void serial_RCM_Resume(QIODevice &input_UART, QSerialPort &output_UART, PassThroughState &state);

// How much of the board's output one call of serial_RCM_Receive passes on.
enum class BoardOutput {
    // What the board port holds read (one read, at most its read buffer).
    buffered,
    // That, then further chunks waiting on the port, each read and logged on its own, up to
    // RELAY_BOARD_CHUNKS_PER_PASS. Only from the board port's readyRead as the event loop delivers it.
    waiting,
};

// Board to remote side: passes what is readable on the board port to input_UART unframed, bytes as
// they came, bounded in the same way by what input_UART holds to write. A remote side that is not open
// holds nothing, so the board's output is read and dropped. Each line end read answers the oldest
// handed line, and the relay goes on (serial_RCM_Resume).
void serial_RCM_Receive(QIODevice &input_UART, QSerialPort &output_UART, PassThroughState &state,
                        BoardOutput output = BoardOutput::buffered);

// To be called from the board port's bytesWritten, after passing on what waited for room: once the port
// has nothing left to write, its write side falls idle, and the next remote text may go out at once
// (the owner then goes on with serial_RCM_Resume: queued lines wait for the port's buffer to empty).
void boardPortWritten(const QSerialPort &output_UART, PassThroughState &state);

// Why a remote session ends.
enum class RemoteSessionEnd {
    // The remote side went away: its whole lines the relay queued still go out.
    gone,
    // A newer remote is served: the earlier one's text is no longer passed on, so its queued whole
    // lines (which never started) are dropped, with a console line saying how many bytes.
    replaced,
};

// The remote side went away (or another took its place): its unfinished line is discarded, never
// sent, with a console line; its whole lines the board port still holds go out as they are, and so do
// those the relay queued unless a newer remote took its place (with a console line saying how many
// bytes still go), none cut. Nothing is added to the board's line. Starts a new session in `state`.
void endRemoteSession(const QSerialPort &output_UART, PassThroughState &state,
                      RemoteSessionEnd end = RemoteSessionEnd::gone);

// A stop request: the relay's queue (whole lines that never started) is dropped, with a console line,
// and nothing more is handed over; what is in flight (whole lines, or the rest of one the board
// already has) stays in the board port to go out.
void stopRelay(PassThroughState &state);

// Before the board port is closed at a stop: waits up to wait_ms until the port has written everything
// it holds and the system's output queue (TIOCOUTQ, where the device shows it) has drained, reading and
// discarding the board's output meanwhile, so a board that blocks on its own replies goes on reading.
// The close then discards neither the RF-off nor the rest of a line. True when the port handed every
// byte to the system without a fault (with a console line when the wait ran out first). The caller has
// handed the stop's RF-off to the port last: once the port holds nothing more, the stop guard learns
// that it has left the program (noteStopRfOffWritten, stopguard.h in src/app).
bool drainBoardPortBeforeClose(QSerialPort &port, int wait_ms);

// Longest silence of the board port, and the bound of the whole wait, with which waitForQuietBoard
// decides that a board which served a remote controller has worked through what it was sent. The
// board answers a request within milliseconds, so the link's silence gap without a byte (after which
// the drain and the reset's clearing take the board for silent, too) means it has worked through its
// queue; a board that still talks after a few seconds (a remote started a long sweep) is not waited
// for any longer.
constexpr int REMOTE_QUIET_GAP_MS = SG_SILENCE_GAP_MS;
constexpr int REMOTE_QUIET_BOUND_MS = 3000;

// Before the program talks to the board again after remote command mode: reads and discards what the
// board still sends (replies to the remote's last requests) until the port has been silent for
// REMOTE_QUIET_GAP_MS, at most REMOTE_QUIET_BOUND_MS (the link's wait for a quiet port,
// waitForQuietPort), with a console line. Returns whether the board fell silent (a stop request ends
// the wait within a slice and counts as silent; outside the teardown the stop teardown follows). A
// closed port returns at once.
bool waitForQuietBoard(QSerialPort &port);

#endif // PASSTHROUGH_H

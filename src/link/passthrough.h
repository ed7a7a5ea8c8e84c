#ifndef PASSTHROUGH_H
#define PASSTHROUGH_H

#include "transport.h"

#include <QIODevice>
#include <QSerialPort>
#include <QTextDecoder>

#include <memory>

// The unframed remote pass-through of remote command mode: text between a remote side (USB port or
// TCP client) and the board port, bounded in each direction.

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

// What the remote pass-through keeps between calls: a UTF-8 decoder per direction, which holds a
// character cut by a read until its remaining bytes arrive (invalid bytes still become replacement
// characters, as before), and the served remote's unfinished line.
class PassThroughState
{
public:
    PassThroughState();
    // A new remote session: partial characters and the unfinished line of the old one are dropped.
    void reset();
    QTextDecoder &toBoard() { return *toBoardDecoder; }
    QTextDecoder &toRemote() { return *toRemoteDecoder; }
    // The remote's text after its last line end, as UTF-8, at most RELAY_HOLD_BYTES: held until the
    // line end arrives, so the board only ever gets whole lines and a remote that goes mid-line
    // leaves nothing behind.
    QByteArray heldLine;
    // The line being read is over the limit (more than RELAY_HOLD_BYTES before its line end): the rest
    // of it, up to and including its line end, is discarded as well.
    bool discardingLongLine = false;
    // Whether the board port's own write side may still be busy: bytes queued in it, or the report
    // (bytesWritten) of bytes it wrote still to come. While it is, the pass-through writes through the
    // port only; see boardPortWritten.
    bool boardWritesQueued = false;

private:
    std::unique_ptr<QTextDecoder> toBoardDecoder;
    std::unique_ptr<QTextDecoder> toRemoteDecoder;
};

// Remote side to board: passes what is readable on input_UART to the board port line by line, each
// line's bytes unchanged up to and including its line end ("\n" only, as the board's; a "\r" is part
// of the line), and holds the unfinished rest (see PassThroughState::heldLine); a line longer than
// RELAY_HOLD_BYTES is discarded whole, however it was read; reopens the board port (and searches for it)
// first when it reports an error. Reads nothing while the board port holds RELAY_HOLD_BYTES to write,
// and at most what tops it up to that; the caller calls again when the board port has written
// (bytesWritten, then boardPortWritten).
void serial_RCM_Transmit(QIODevice &input_UART, QSerialPort &output_UART, PassThroughState &state);

// How much of the board's output one call of serial_RCM_Receive passes on.
enum class BoardOutput {
    // What the board port holds read (one read, at most its read buffer).
    buffered,
    // That, then further chunks waiting on the port, each read and logged on its own, up to
    // RELAY_BOARD_CHUNKS_PER_PASS. Only from the board port's readyRead as the event loop delivers it.
    waiting,
};

// Board to remote side: passes what is readable on the board port to input_UART unframed, bounded in
// the same way by what input_UART holds to write. A remote side that is not open holds nothing, so
// the board's output is read and dropped.
void serial_RCM_Receive(QIODevice &input_UART, QSerialPort &output_UART, PassThroughState &state,
                        BoardOutput output = BoardOutput::buffered);

// To be called from the board port's bytesWritten, after passing on what waited for room: once the port
// has nothing left to write, its write side falls idle, and the next remote text may go out at once.
void boardPortWritten(const QSerialPort &output_UART, PassThroughState &state);

// The remote side went away (or another took its place): its unfinished line is discarded, never
// sent, with a console line; its whole lines the board port still holds go out as they are (with a
// console line saying how many bytes), none cut. Nothing is added to the board's line. Starts a new
// session in `state`.
void endRemoteSession(const QSerialPort &output_UART, PassThroughState &state);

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

#ifndef PASSTHROUGH_H
#define PASSTHROUGH_H

#include <QIODevice>
#include <QSerialPort>
#include <QTextDecoder>

#include <memory>

// The unframed remote pass-through of remote command mode: text between a remote side (USB port or
// TCP client) and the board port, bounded in each direction.

// Most bytes the remote pass-through holds in one direction: it reads no more from a side while this
// much waits to be written to the other, so TCP's (or the pty's) own flow control slows the sender
// and nothing is dropped. A few kilobytes are a third of a second of the board's 115200 baud.
constexpr qint64 RELAY_HOLD_BYTES = 4096;

// What the remote pass-through keeps between calls: a UTF-8 decoder per direction, which holds a
// character cut by a read until its remaining bytes arrive (invalid bytes still become replacement
// characters, as before), and whether the text last passed to the board left a line open.
class PassThroughState
{
public:
    PassThroughState();
    // A new remote session: partial characters of the old one are dropped.
    void reset();
    QTextDecoder &toBoard() { return *toBoardDecoder; }
    QTextDecoder &toRemote() { return *toRemoteDecoder; }
    bool boardLineOpen = false;

private:
    std::unique_ptr<QTextDecoder> toBoardDecoder;
    std::unique_ptr<QTextDecoder> toRemoteDecoder;
};

// Remote side to board: passes what is readable on input_UART to the board port unframed, reopening
// the board port (and searching for it) first when it reports an error. Reads nothing while the board
// port holds RELAY_HOLD_BYTES to write, and at most what tops it up to that; the caller calls again
// when the board port has written (bytesWritten).
void serial_RCM_Transmit(QIODevice &input_UART, QSerialPort &output_UART, PassThroughState &state);

// Board to remote side: passes what is readable on the board port to input_UART unframed, bounded in
// the same way by what input_UART holds to write. A remote side that is not open holds nothing, so
// the board's output is read and dropped.
void serial_RCM_Receive(QIODevice &input_UART, QSerialPort &output_UART, PassThroughState &state);

// The remote side went away (or another took its place): what it sent and the board has not taken
// yet is discarded, and a line it left open is ended with "\n", so the next remote's text does not
// complete it. Starts a new session in `state`.
void endRemoteSession(QSerialPort &output_UART, PassThroughState &state);

#endif // PASSTHROUGH_H

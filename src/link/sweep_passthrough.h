#ifndef SWEEP_PASSTHROUGH_H
#define SWEEP_PASSTHROUGH_H

#include <QIODevice>
#include <QSerialPort>
#include <QString>
#include <QTextDecoder>

#include <memory>

// The exchanges that do not fit one request and one reply line: the many-line sweep transfer,
// the unframed remote pass-through of remote command mode, and the test command.

// Longest wait for each further chunk of a sweep reply.
constexpr int SWEEP_CHUNK_WAIT_MS = 30000;

// The overall bound of a sweep transfer, from the configured maximum point count. The step is
// rounded to 0.01 MHz after the point cap is applied, so a sweep may hold up to about half as many
// points again as the cap: twice the cap, plus the closing line, covers every real sweep. Each of
// those lines may take SWEEP_LINE_MAX_BYTES and SWEEP_LINE_ALLOWANCE_MS (a real line is about 36
// bytes and a few milliseconds), after the first chunk wait the board may take to start. A reply
// beyond either bound is a board streaming without end.
constexpr int SWEEP_LINE_MAX_BYTES = 128;
constexpr int SWEEP_LINE_ALLOWANCE_MS = 1000;
qint64 sweepReplyMaxLines(double maximumPoints);

// Sends "$SWPD" (MHz, MHz, MHz, dBm) without draining first and collects the many-line reply until it
// holds "$SWPD" and ",OK\r\n", holds ",ERR", or a chunk wait runs out (console line and warning box).
// Returns the text read, complete or not. A reply that outgrows the bound of maximumPoints (the
// configured point cap) in bytes or time ends the same way as a chunk wait that ran out, but returns
// an empty text, so the endless stream is never taken for a sweep.
QString serial_runSweep_dbm(QSerialPort &serial, QString channel, double swpStartFrequency,
                            double swpStopFrequency, double swpStepFrequency, double swpPower_dbm,
                            double maximumPoints);

// Sends "$SWP" (MHz, MHz, MHz, W) and collects the reply until it holds "$SWP,OK" or input stops
// for a whole chunk wait. No box, no test for ",ERR". Beyond the bound of maximumPoints it ends
// with what it read.
QString serial_runSweep_watt(QSerialPort &serial, QString channel, double swpStartFrequency,
                             double swpStopFrequency, double swpStepFrequency, double swpPower_watt,
                             double maximumPoints);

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

// Sends "$TST,channel,count" through the write-read with console output on.
QString serial_Test(QSerialPort &serial, QString channel, int count);

// Shared by the pass-through and the link classes: everything readable on a device now, decoded as
// UTF-8, and a text written as its UTF-8 bytes with nothing added. NUL characters are passed on
// like any other ASCII character, so nothing behind one is lost.
QString readAvailableText(QIODevice &device);
void writeUnframedText(QIODevice &device, const QString &text);

// Unframed text on a link class's own port, logged as "TX:\t" and "RX:\t": nothing is written to a
// closed port, and a closed port reads as an empty text (the "RX:\t" line is written either way).
void writeLoggedText(QSerialPort &port, const QString &text);
QString readLoggedText(QSerialPort &port);

// Waits for the next sweep chunk: input already buffered counts at once, otherwise up to
// SWEEP_CHUNK_WAIT_MS for new input. False when none came.
bool waitForSweepChunk(QSerialPort &serial);

#endif // SWEEP_PASSTHROUGH_H

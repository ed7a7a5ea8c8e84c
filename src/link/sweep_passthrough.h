#ifndef SWEEP_PASSTHROUGH_H
#define SWEEP_PASSTHROUGH_H

#include <QIODevice>
#include <QSerialPort>
#include <QString>

// The exchanges that do not fit one request and one reply line: the many-line sweep transfer,
// the unframed remote pass-through of remote command mode, and the test command.

// Longest wait for each further chunk of a sweep reply.
constexpr int SWEEP_CHUNK_WAIT_MS = 30000;

// Sends "$SWPD" (MHz, MHz, MHz, dBm) without draining first and collects the many-line reply until it
// holds "$SWPD" and ",OK\r\n", holds ",ERR", or a chunk wait runs out (console line and warning box).
// Returns the text read, complete or not.
QString serial_runSweep_dbm(QSerialPort &serial, QString channel, double swpStartFrequency,
                            double swpStopFrequency, double swpStepFrequency, double swpPower_dbm);

// Sends "$SWP" (MHz, MHz, MHz, W) and collects the reply until it holds "$SWP,OK" or input stops
// for a whole chunk wait. No box, no test for ",ERR".
QString serial_runSweep_watt(QSerialPort &serial, QString channel, double swpStartFrequency,
                             double swpStopFrequency, double swpStepFrequency, double swpPower_watt);

// Remote side to board: passes everything readable on input_UART to the board port unframed,
// reopening the board port (and searching for it) first when it reports an error.
void serial_RCM_Transmit(QIODevice &input_UART, QSerialPort &output_UART);

// Board to remote side: passes everything readable on the board port to input_UART unframed.
void serial_RCM_Receive(QIODevice &input_UART, QSerialPort &output_UART);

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

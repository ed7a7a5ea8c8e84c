#ifndef TRANSPORT_H
#define TRANSPORT_H

#include "portlist.h"

#include <QList>
#include <QSerialPort>
#include <QString>

// Lowest layer of the board protocol: line settings, one request line for one reply line within
// bounded waits, recovery from a lost reply, board port search and board reset. All calls block the
// calling (GUI) thread; none starts a thread or a timer.

// Sizes and waits of the board line, shared with the sweep transfer and the link classes.
constexpr int SG_READ_BUFFER_SIZE = 63;     // bytes; a read that fills it earns the longer wait
constexpr int SG_FIRST_BYTE_WAIT_MS = 1000; // first byte of a reply
constexpr int SG_FULL_BUFFER_WAIT_MS = 25;  // more input after a full read buffer
constexpr int SG_WRITE_WAIT_MS = 250;       // bytes of a request to go out
constexpr int SG_READ_PASS_LIMIT = 20;      // read passes per reply
constexpr int SG_SILENCE_GAP_MS = 500;      // without input this long, a board has fallen silent

// Sets the port name and the board's line settings (115200 8N1, no flow control, 63-byte read
// buffer). Does not open the port.
void serial_Setup(QSerialPort &serial, QString portname);

// Drains pending input, writes tx plus "\n", reads one reply line. On a lost reply: packet-loss box,
// up to five reconnect attempts and one resend; a request that cannot be completed ends the program
// with status -1. Returns only a reply holding "\r\n", except during the program's teardown
// (terminate.h): there a lost reply is returned as it stands, and once the teardown's waits are over
// the request is only written and the reply is empty.
QString serialWriteRead(QSerialPort &serial, QString tx, bool output_to_console);

// Reads and logs ("BUFFER JUNK: ") input pending before a request; returns at once when none is.
void serialClearBuffer(QSerialPort &serial);

// Appends "\n", logs ("TX:\t") when asked, writes and waits up to 250 ms for the bytes to go out.
void serialWrite(QSerialPort &serial, QString tx, bool output_to_console);

// Reads into rx until it holds "\r\n" or the passes run out; a counter at or above the limit on
// return means the reply was lost.
void serialRead(QSerialPort &serial, QString &rx, int &message_fail_counter, int &message_fail_limit);

// Candidate board ports: the configured HALQ_port_1 when it exists, otherwise every port with the
// board's USB identifiers. Reads config.txt anew; logs, never shows a box or ends the program.
QList<SerialPortRecord> serial_get_HALQ_port_quiet();

// Whether the port reports a fault: any error but a timeout. A timeout is only the outcome of an
// earlier bounded wait (the reset's clearing ends on one), not a sign that the port is in trouble;
// reopening on it would throw away board output that is still buffered.
bool portReportsFault(const QSerialPort &port);

// Sends "$RST," and the channel, then discards input until the board falls silent. Returns the
// reset request's reply unjudged.
QString serial_reset(QSerialPort &serial, QString channel);

#endif // TRANSPORT_H

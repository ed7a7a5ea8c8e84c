// The board line's transport: the write-read and the port waits beneath every command.

#ifndef TRANSPORT_H
#define TRANSPORT_H

#include "portlist.h"

#include <QList>
#include <QSerialPort>
#include <QString>

#include <functional>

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

// Appends "\n", writes through the board write gate (textio.h), logs ("TX:\t") when asked and waits up
// to 250 ms for the bytes to go out. False when the gate refused the request (the program is
// stopping): nothing was written, and nothing should wait for a reply.
bool serialWrite(QSerialPort &serial, QString tx, bool output_to_console);

// Reads into rx until it holds "\r\n" or the passes run out; a counter at or above the limit on
// return means the reply was lost.
void serialRead(QSerialPort &serial, QString &rx, int &message_fail_counter, int &message_fail_limit);

// The link's waits on a port, each in stop-check slices (waitUnlessStopRequested, stopwait.h), so a
// stop request ends any of them within STOP_CHECK_SLICE_MS. Input (waitForReadyRead): true when input
// came. Output (waitForBytesWritten): true when bytes went out; cut short only by a stop before the
// teardown (StopCut::stopBeforeTeardown). A wait that input or output ended after slices that timed out
// leaves no timeout on a port that had no error before, so the port's error state is what one wait of
// ms would leave. Outside the teardown a wait that a stop cut short leads straight to the stop teardown
// and the stop's status (endProgramIfStopRequested).
bool waitForPortInput(QSerialPort &port, int ms);
bool waitForPortOutput(QSerialPort &port, int ms);

// How a wait for a quiet port ended.
enum class QuietOutcome {
    quiet,        // no input for the gap
    stillSending, // the bound was reached first
    stopped,      // a stop request ended it (stopRequested); the caller logs, then endProgramIfStopRequested
};

// The link's one wait until a port falls silent: waits for input in stop-check slices, hands every
// arrival to takeInput (which reads or discards it), and ends once no input came for gap_ms, and not
// before not_before_ms from the call, within bound_ms in all. A port that cannot wait (closed, gone)
// counts as quiet when its wait was as long as the gap. The callers (the drain before a request, the
// wait before a resend, the clearing after a reset, the wait after remote command mode) keep their own
// console lines.
QuietOutcome waitForQuietPort(QSerialPort &port, int gap_ms, int bound_ms,
                              const std::function<void()> &takeInput, int not_before_ms = 0);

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

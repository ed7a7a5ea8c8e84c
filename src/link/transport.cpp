// The write-read with its drain, bounded reads and recovery from a lost reply (reconnect, quiet wait, one
// resend), the teardown's reply matching, the sliced port waits, the board port search and the board reset.

#include "transport.h"

#include "confighandler.h"
#include "notice.h"
#include "stopwait.h"
#include "terminate.h"
#include "textio.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>

namespace {

constexpr int READ_BUFFER_SIZE = SG_READ_BUFFER_SIZE;
constexpr int FIRST_BYTE_WAIT_MS = SG_FIRST_BYTE_WAIT_MS;
constexpr int PASS_WAIT_MS = 1;
constexpr int FULL_BUFFER_WAIT_MS = SG_FULL_BUFFER_WAIT_MS;
constexpr int WRITE_WAIT_MS = SG_WRITE_WAIT_MS;
constexpr int SILENCE_GAP_MS = SG_SILENCE_GAP_MS;
constexpr int MESSAGE_FAIL_LIMIT = SG_READ_PASS_LIMIT;
constexpr int RECONNECT_RETRIES = 5;
constexpr int RECONNECT_PAUSE_MS = 1000;
// A board that never falls silent must not hold the program: the drain gives up after this long,
// the clearing after a reset (which may follow the board's boot output) after the second bound.
constexpr int DRAIN_BOUND_MS = 5000;
constexpr int RESET_CLEAR_BOUND_MS = 10000;

const char *const CRLF = "\r\n";

void showMessageLostAndExit()
{
    exitWithFatalNotice(QStringLiteral("Message Lost"),
                        QStringLiteral("Sent message been lost.\nSoftware state may be compromised.\n\n"
                                       "Software will shut down."));
}

// One sliced wait on a port (waitForReadyRead or waitForBytesWritten in slices). A slice that timed out
// before the port's event came leaves its timeout on the port; the wait as a whole did not time out.
bool waitOnPort(QSerialPort &port, int ms, StopCut cut, bool (QSerialPort::*waitSlice)(int))
{
    const bool clean = port.error() == QSerialPort::NoError;
    const bool came = waitUnlessStopRequested(
        ms, [&port, waitSlice](int slice_ms) { return (port.*waitSlice)(slice_ms); }, cut);
    if (came && clean && port.error() == QSerialPort::TimeoutError)
        port.clearError();
    return came;
}

// Before a resend the lost reply's rest may still come; taken as the resend's reply it would pair the
// request with the wrong line. So the resend waits for the silence gap, and at least until
// LOST_REST_WINDOW_MS after the loss (a later rest belongs to something else), discarding what arrives
// as "BUFFER JUNK: ". A board that keeps talking holds it RESEND_QUIET_BOUND_MS at most (about four
// silence gaps); a stop ends it within a slice and the teardown follows instead of the resend.
constexpr int LOST_REST_WINDOW_MS = 2000;
constexpr int RESEND_QUIET_BOUND_MS = 2000;

void waitForQuietBeforeResend(QSerialPort &serial, const QElapsedTimer &since_loss)
{
    QString scavenge_RX = readAvailableText(serial);
    const QuietOutcome outcome = waitForQuietPort(
        serial, SILENCE_GAP_MS, RESEND_QUIET_BOUND_MS, [&] { scavenge_RX += readAvailableText(serial); },
        int(LOST_REST_WINDOW_MS - since_loss.elapsed()));
    scavenge_RX += readAvailableText(serial);
    if (!scavenge_RX.isEmpty())
        qDebug().noquote() << QStringLiteral("BUFFER JUNK: ") + scavenge_RX;
    if (outcome == QuietOutcome::stillSending)
        qDebug().noquote() << QStringLiteral("Input did not fall silent within %1 ms before the resend")
                                  .arg(RESEND_QUIET_BOUND_MS);
    if (outcome == QuietOutcome::stopped)
        endProgramIfStopRequested();
}

// Up to five attempts to find the board's port again and reopen it; true once it is open.
// A stop request abandons the attempts within a pause slice: the write-read then leads to the
// teardown (RF off, through a reopened port when it is closed) and the stop's exit status, not to
// "Message Lost".
bool reconnect(QSerialPort &serial)
{
    for (int reconnect_attempts = 1; reconnect_attempts <= RECONNECT_RETRIES; ++reconnect_attempts) {
        if (stopRequested())
            break;
        const QList<SerialPortRecord> ports = serial_get_HALQ_port_quiet();
        if (!ports.isEmpty()) {
            serial.setPortName(ports.first().portName);
            qDebug().noquote() << ports.first().portName;
            serial.close();
            if (!sleepUnlessStopRequested(RECONNECT_PAUSE_MS))
                break;
            if (serial.open(QIODevice::ReadWrite))
                return true;
        }
        if (!sleepUnlessStopRequested(RECONNECT_PAUSE_MS))
            break;
    }
    if (stopRequested())
        qDebug().noquote() << QStringLiteral("Reconnect abandoned: the program is stopping");
    return false;
}

// In the teardown a reply counts only when it answers its request: a line that begins with the request's
// "$" keyword and its ",". A stop may cut the wait for a reply under way, whose late reply (and, in
// remote command mode, the board's answers to client lines in flight) would otherwise be taken for the
// teardown's own, each reply one request late. Those lines are discarded, each with a console line,
// and reading goes on while the teardown's bound lasts; what is left is the request's own reply (or,
// without one, what came of the last read, its loss included).
bool answersRequest(const QString &line, const QString &tx)
{
    const int comma = tx.indexOf(QLatin1Char(','));
    return comma > 0 && line.startsWith(tx.leftRef(comma + 1));
}

QString takeOwnReply(QSerialPort &serial, const QString &tx, QString rx, int &message_fail_counter,
                     int message_fail_limit)
{
    for (;;) {
        for (int end = indexOfAscii(rx, QLatin1String(CRLF)); end >= 0;
             end = indexOfAscii(rx, QLatin1String(CRLF))) {
            const QString line = rx.left(end + 2);
            rx.remove(0, end + 2);
            if (answersRequest(line, tx)) {
                if (!rx.isEmpty())
                    qDebug().noquote() << QStringLiteral("BUFFER JUNK: ") + rx;
                return line;
            }
            qDebug().noquote()
                << QStringLiteral("Not the reply to %1, discarded: %2").arg(tx, line.trimmed());
        }
        if (teardownWaitsOver())
            return rx;
        message_fail_counter = 0;
        serialRead(serial, rx, message_fail_counter, message_fail_limit);
        if (message_fail_counter >= message_fail_limit)
            return rx;
    }
}

} // namespace

void serial_Setup(QSerialPort &serial, QString portname)
{
    serial.setPortName(portname);
    serial.setBaudRate(QSerialPort::Baud115200, QSerialPort::AllDirections);
    serial.setDataBits(QSerialPort::Data8);
    serial.setParity(QSerialPort::NoParity);
    serial.setStopBits(QSerialPort::OneStop);
    serial.setFlowControl(QSerialPort::NoFlowControl);
    serial.setReadBufferSize(READ_BUFFER_SIZE);
}

bool waitForPortInput(QSerialPort &port, int ms)
{
    const bool came = waitOnPort(port, ms, StopCut::anyStop, &QSerialPort::waitForReadyRead);
    if (!came)
        endProgramIfStopRequested();
    return came;
}

bool waitForPortOutput(QSerialPort &port, int ms)
{
    const bool went = waitOnPort(port, ms, StopCut::stopBeforeTeardown, &QSerialPort::waitForBytesWritten);
    if (!went)
        endProgramIfStopRequested();
    return went;
}

QuietOutcome waitForQuietPort(QSerialPort &port, int gap_ms, int bound_ms,
                              const std::function<void()> &takeInput, int not_before_ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        if (stopRequested())
            return QuietOutcome::stopped;
        const qint64 left = bound_ms - elapsed.elapsed();
        if (left <= 0)
            return QuietOutcome::stillSending;
        const qint64 not_before_left = not_before_ms - elapsed.elapsed();
        const int wait = int(qMin<qint64>(qMax<qint64>(gap_ms, not_before_left), left));
        if (!waitOnPort(port, wait, StopCut::anyStop, &QSerialPort::waitForReadyRead)) {
            if (stopRequested())
                return QuietOutcome::stopped;
            return wait >= gap_ms ? QuietOutcome::quiet : QuietOutcome::stillSending;
        }
        takeInput();
    }
}

void serialClearBuffer(QSerialPort &serial)
{
    // Input can wait in the system without being in the port's buffer yet: it came while no event-loop
    // turn ran (between two requests) or while the port was closed for a reconnect. It is pending all
    // the same, so a late reply to an earlier request is drained here, not read as this request's.
    if (serial.bytesAvailable() <= 0)
        takeInWaitingInput(serial);
    if (serial.bytesAvailable() <= 0)
        return;
    QString scavenge_RX;
    // A board that keeps talking must not hold the program for more than the drain bound, nor a stop
    // (or the teardown past its bound) for more than a slice.
    const QuietOutcome outcome = waitForQuietPort(serial, SILENCE_GAP_MS, DRAIN_BOUND_MS,
                                                  [&] { scavenge_RX += readAvailableText(serial); });
    if (outcome == QuietOutcome::stillSending)
        qDebug().noquote() << QStringLiteral("Input did not fall silent within %1 ms").arg(DRAIN_BOUND_MS);
    else if (outcome == QuietOutcome::stopped)
        qDebug().noquote() << QStringLiteral("Drain cut short: the program is stopping");
    scavenge_RX += readAvailableText(serial);
    qDebug().noquote() << QStringLiteral("BUFFER JUNK: ") + scavenge_RX;
    if (outcome == QuietOutcome::stopped)
        endProgramIfStopRequested();
}

bool serialWrite(QSerialPort &serial, QString tx, bool output_to_console)
{
    // The line end goes onto the bytes, not the text: one conversion and no copy of the text. A NUL
    // byte ends what is sent (the line end behind it included), as it did when the end was in the text.
    QByteArray bytes = tx.toUtf8();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    else
        bytes += '\n';
    // Through the gate and the port, then the port's bounded wait for the bytes to go out. That wait
    // also takes in input that arrives meanwhile, so a late line ends up in front of this request's
    // reply, where the reply checker sees two lines, instead of being read alone as this request's reply.
    if (!writeToBoardPort(serial, bytes))
        return false;
    if (output_to_console)
        qDebug().noquote() << QStringLiteral("TX:\t") + tx + QLatin1Char('\n');
    waitForPortOutput(serial, WRITE_WAIT_MS);
    noteStopRfOffLeftPort(serial, bytes);
    // Everything went out: flush() with nothing left only switches off the port's write notification,
    // which Qt leaves on after a blocking write and would otherwise wake the event loop once more.
    if (serial.bytesToWrite() == 0)
        serial.flush();
    return true;
}

void serialRead(QSerialPort &serial, QString &rx, int &message_fail_counter, int &message_fail_limit)
{
    if (!waitForPortInput(serial, FIRST_BYTE_WAIT_MS) && serial.bytesAvailable() <= 0) {
        message_fail_counter = message_fail_limit;
        return;
    }
    qint64 bytes = serial.bytesAvailable();
    while (!containsAscii(rx, QLatin1String(CRLF))) {
        // A NUL byte from the line must not cut off the rest of the reply, its line end included.
        rx += readAvailableText(serial);
        // Only a full read buffer earns the longer wait for the rest of the reply.
        if (bytes > READ_BUFFER_SIZE - 1) {
            waitForPortInput(serial, FULL_BUFFER_WAIT_MS);
            bytes = serial.bytesAvailable();
        }
        if (++message_fail_counter >= message_fail_limit)
            return;
        if (!containsAscii(rx, QLatin1String(CRLF)))
            waitForPortInput(serial, PASS_WAIT_MS);
    }
}

QString serialWriteRead(QSerialPort &serial, QString tx, bool output_to_console)
{
    // The teardown must end within its bound and has written RF off first. Once its time is used up,
    // or a reply in it was lost, its requests still go out (a board that hears but no longer answers
    // still takes an RF-off) but nothing waits for a reply: the reply is empty.
    if (teardownWaitsOver()) {
        serialWrite(serial, tx, output_to_console);
        return QString();
    }

    QString rx;
    int message_fail_counter = 0;
    int message_fail_limit = MESSAGE_FAIL_LIMIT;

    serialClearBuffer(serial);
    if (!serialWrite(serial, tx, output_to_console))
        return rx;
    serialRead(serial, rx, message_fail_counter, message_fail_limit);
    if (teardownRunning() && message_fail_counter < message_fail_limit)
        rx = takeOwnReply(serial, tx, rx, message_fail_counter, message_fail_limit);

    // A lost reply during the teardown costs no box (nobody may be there to acknowledge it), no five
    // reconnect attempts and no resend: it is logged and returned as it stands, and the teardown's
    // later requests go out without waiting.
    if (message_fail_counter >= message_fail_limit && teardownRunning()) {
        qDebug().noquote() << QStringLiteral("Packet loss detected!");
        qDebug().noquote() << QStringLiteral("No reconnect while the program ends: its last requests go "
                                             "out without waiting for replies");
        endTeardownWaits();
        return rx;
    }

    if (message_fail_counter >= message_fail_limit) {
        // A stop request that came meanwhile leads to the teardown, not to a box.
        endProgramIfStopRequested();
        QElapsedTimer since_loss;
        since_loss.start();
        showNotice(NoticeKind::Critical, QStringLiteral("Packet Loss Detected!"),
                   QStringLiteral("Cannot read data: packet loss detected.\n\n"
                                  "Software will attempt to reconnect."));
        qDebug().noquote() << QStringLiteral("Packet loss detected!");

        if (!reconnect(serial)) {
            endProgramIfStopRequested();
            showMessageLostAndExit();
        }

        qDebug().noquote() << QStringLiteral("resending the following command") << tx;
        output_to_console = true;
        message_fail_counter = 0;
        // The lost attempt's partial text is dropped: kept in front, a complete but late line would
        // make the reply look like two lines to the reply checker, which ends the program.
        rx.clear();
        waitForQuietBeforeResend(serial, since_loss);
        serialClearBuffer(serial);
        if (!serialWrite(serial, tx, output_to_console))
            return rx;
        serialRead(serial, rx, message_fail_counter, message_fail_limit);
        if (message_fail_counter >= message_fail_limit)
            showMessageLostAndExit();
    }

    if (output_to_console)
        qDebug().noquote() << QStringLiteral("RX:\t") + rx + QLatin1Char('\n');
    return rx;
}

QList<SerialPortRecord> serial_get_HALQ_port_quiet()
{
    ConfigHandler config(QCoreApplication::applicationDirPath() + QStringLiteral("/config.txt"));
    QList<SerialPortRecord> ports;

    const QString configured = config.get_HALQ_port(1);
    if (!configured.isEmpty()) {
        if (const std::optional<SerialPortRecord> port = findConfiguredPort(configured)) {
            ports.append(*port);
            qDebug().noquote() << port->portName;
        }
        if (ports.isEmpty())
            qDebug().noquote() << QStringLiteral("Could not detect device on port") << configured;
    } else {
        const QList<SerialPortRecord> available = availableSerialPorts();
        for (const SerialPortRecord &port : available) {
            if (port.isSGBoard()) {
                ports.append(port);
                qDebug().noquote() << port.portName;
            }
        }
        if (ports.isEmpty())
            qDebug().noquote() << QStringLiteral("Could not auto-detect signal generator board");
    }

    if (ports.size() > 1)
        qDebug().noquote() << QStringLiteral("Multiple signal generator boards found");
    return ports;
}

bool portReportsFault(const QSerialPort &port)
{
    return port.error() != QSerialPort::NoError && port.error() != QSerialPort::TimeoutError;
}

QString serial_reset(QSerialPort &serial, QString channel)
{
    qDebug().noquote() << QStringLiteral("Resetting SG board");
    const QString reply = serialWriteRead(serial, QStringLiteral("$RST,") + channel, true);

    // Discards input until the board falls silent; a stop request ends the clearing within a slice and
    // leads to the teardown.
    serial.clear(QSerialPort::AllDirections);
    const QuietOutcome outcome = waitForQuietPort(serial, SILENCE_GAP_MS, RESET_CLEAR_BOUND_MS,
                                                  [&serial] { serial.clear(QSerialPort::AllDirections); });
    if (outcome == QuietOutcome::stillSending)
        qDebug().noquote()
            << QStringLiteral("Input did not fall silent within %1 ms after reset").arg(RESET_CLEAR_BOUND_MS);
    else if (outcome == QuietOutcome::stopped)
        qDebug().noquote() << QStringLiteral("Clearing after reset cut short: the program is stopping");
    serial.clear(QSerialPort::AllDirections);
    if (outcome == QuietOutcome::stopped)
        endProgramIfStopRequested();

    qDebug().noquote() << QStringLiteral("Serial buffer cleared after reset\n");
    return reply;
}

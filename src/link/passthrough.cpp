// The remote pass-through: remote lines queued and handed to the board within the relay's window, the board's
// output passed back, session ends, the stop's drain of the board port and the wait for a quiet board.

#include "passthrough.h"

#include "stopguard.h"
#include "stopwait.h"
#include "textio.h"
#include "trackedport.h"
#include "transport.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QTextCodec>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

// Taking more of the board's output in one pass, and writing remote text to the board at once, is done
// on the port's descriptor, not through QSerialPort's waits. Qt 5's port acts on readiness its event
// loop polled before the pass: a read or write made by a wait (waitForReadyRead(0),
// waitForBytesWritten(0), flush()) outside the port's own notification leaves that stale notification
// to read an empty descriptor or write a full pseudo-terminal later in the same turn, and the EAGAIN
// becomes a read or resource error (the program would close the board port). Reads and writes of our
// own treat EAGAIN as "nothing now" and touch none of the port's state; they are made only where the
// port's own notification cannot follow stale: reads from inside its readyRead, writes while its write
// side is idle (then its write notification was not among those polled).

namespace {

std::unique_ptr<QTextDecoder> utf8Decoder()
{
    // IgnoreHeader: a byte-order mark is passed on like any other character, not swallowed.
    return std::unique_ptr<QTextDecoder>(
        QTextCodec::codecForName("UTF-8")->makeDecoder(QTextCodec::IgnoreHeader));
}

// One chunk waiting on the board port, at most its read buffer, read from its descriptor; empty when
// nothing waits. A failing descriptor is left to the port's own read notification, which reports it.
QByteArray readWaitingChunk(QSerialPort &port)
{
    QByteArray chunk(int(port.readBufferSize() > 0 ? port.readBufferSize() : SG_READ_BUFFER_SIZE),
                     Qt::Uninitialized);
    ssize_t n;
    do {
        n = ::read(port.handle(), chunk.data(), size_t(chunk.size()));
    } while (n < 0 && errno == EINTR);
    chunk.truncate(n > 0 ? int(n) : 0);
    return chunk;
}

// Writes to the board port: straight to its descriptor, as far as it takes them, while the port's own
// write side is idle; the rest (all of it while the port is busy, so the order holds) through the port,
// which writes it when there is room and reports it with bytesWritten. A descriptor that fails leaves
// its bytes to the port too, which reports the error. Through the board write gate like every write to
// the board port: after a stop no client byte goes out (the callers stop handing lines over before it).
void writeToBoard(QSerialPort &port, const QByteArray &bytes, PassThroughState &state)
{
    if (!boardWritePassesStopGate(bytes))
        return;
    const qint64 written =
        state.boardWritesQueued ? 0 : writeToDescriptorNow(port, bytes.constData(), bytes.size());
    if (written < bytes.size()) {
        port.write(bytes.constData() + written, bytes.size() - written);
        state.boardWritesQueued = true;
    }
}

// The one line end of a request: the board ends a request line at "\n" and nowhere else, so the
// relay does the same. A "\r" before it is passed on as sent; a lone "\r" is part of the line, never
// an end of its own, so the relay never passes on what the board would take for the start of the next
// request's line.
constexpr char LINE_END = '\n';

// Takes the remote's new text: returns the whole lines now complete (the held start of a line
// included), bytes unchanged, and keeps the unfinished rest in state.heldLine. The limit applies to the
// whole line, whatever the reads it came in: a line of more than RELAY_HOLD_BYTES bytes before its line
// end is no board command (the longest one is a few dozen bytes), and passing any piece of it could run
// a fragment as a command, so all of it is discarded, up to and including its line end, with one
// console line; a line within the limit is passed whole.
QByteArray takeCompleteLines(const QByteArray &text, PassThroughState &state)
{
    const auto noteDiscarded = [] {
        qDebug().noquote() << QStringLiteral(
                                  "Remote line longer than %1 bytes: discarded up to its line end, "
                                  "not passed on.")
                                  .arg(RELAY_HOLD_BYTES);
    };
    QByteArray lines;
    int from = 0;
    while (from < text.size()) {
        const int end = text.indexOf(LINE_END, from);
        if (end < 0) {
            // The unfinished rest: held, unless its line is already known to be over the limit.
            if (!state.discardingLongLine) {
                state.heldLine += text.mid(from);
                if (state.heldLine.size() > RELAY_HOLD_BYTES) {
                    noteDiscarded();
                    state.heldLine.clear();
                    state.discardingLongLine = true;
                }
            }
            break;
        }
        if (state.discardingLongLine) {
            state.discardingLongLine = false;
        } else if (state.heldLine.size() + (end - from) > RELAY_HOLD_BYTES) {
            noteDiscarded();
            state.heldLine.clear();
        } else {
            lines += state.heldLine;
            lines += text.mid(from, end + 1 - from);
            state.heldLine.clear();
        }
        from = end + 1;
    }
    return lines;
}

// Reads up to maxBytes of the remote's bytes, with its console line (decoded for it only), and returns
// the whole lines they complete; the rest waits in the hold (a NUL byte is passed on like any other).
QByteArray readRemoteLines(QIODevice &remote, qint64 maxBytes, PassThroughState &state)
{
    const QByteArray bytes = remote.read(maxBytes);
    qDebug().noquote() << QStringLiteral("inputRX: ") +
                              state.toBoard().toUnicode(bytes.constData(), bytes.size()) + QLatin1Char('\n');
    return takeCompleteLines(bytes, state);
}

// One chunk of the board's output to the remote side as it came, with its console line. Returns how
// many line ends it holds: each answers a handed line. Any byte ends the board's silence.
int passBoardChunk(QIODevice &remote, const QByteArray &bytes, PassThroughState &state)
{
    qDebug().noquote() << QStringLiteral("outputRX: ") +
                              state.toRemote().toUnicode(bytes.constData(), bytes.size()) + QLatin1Char('\n');
    remote.write(bytes);
    if (!bytes.isEmpty())
        state.quietSinceMs = state.clock.elapsed();
    return int(bytes.count(LINE_END));
}

// What a remote side still holds to write. A TCP socket whose peer has gone is closed and its
// buffer emptied, so it holds nothing and the board's output is read and dropped.
qint64 remoteBacklog(const QIODevice &remote)
{
    return remote.isOpen() ? remote.bytesToWrite() : 0;
}

// Handed lines answered by `answers` line ends from the board (or one by its silence), oldest first; a
// line end with nothing handed (a sweep's many lines, output nobody asked for) answers nothing. The
// line that becomes the oldest has the board's silence counted from now.
void takeAnswers(PassThroughState &state, int answers)
{
    for (; answers > 0 && !state.handed.empty(); --answers) {
        state.handedBytes -= state.handed.front().bytes;
        state.handed.pop_front();
    }
    state.quietSinceMs = state.clock.elapsed();
}

// Whether the board's output waits unread: in the port's buffer or in the system.
bool boardOutputWaiting(QSerialPort &port)
{
    return port.bytesAvailable() > 0 || inputWaitingInSystem(port);
}

// The oldest handed line counts as answered once the board has been silent for the bound since it
// became the oldest, unless the board's output waits unread: then the board has answered, and the
// lines are taken as its answers are read. One line per silence: the next one's silence starts now.
void takeOverdue(QSerialPort &port, PassThroughState &state)
{
    if (state.handed.empty() || state.clock.elapsed() - state.quietSinceMs < RELAY_ANSWER_BOUND_MS ||
        boardOutputWaiting(port))
        return;
    takeAnswers(state, 1);
}

// The answer timer runs while lines are handed: until the board's silence is up for the oldest one, or,
// while the board's output waits unread, once more a bound later. It is started only when it is not
// running, so a busy relay does not restart it for every line or byte; a timer that finds the silence
// broken meanwhile is started again for the rest.
void armAnswerTimer(PassThroughState &state)
{
    if (state.handed.empty() || state.answerTimer.isActive())
        return;
    const qint64 left = state.quietSinceMs + RELAY_ANSWER_BOUND_MS - state.clock.elapsed();
    state.answerTimer.start(int(left > 0 ? left : RELAY_ANSWER_BOUND_MS));
}

// Hands queued lines to the board port as the window allows, in one write: whole lines only, and a
// line longer than the window's bytes when nothing else is in flight. Only while the port's own write
// buffer is empty: what the system has not taken yet is still the program's, and a board that takes no
// bytes must not make it grow (at a stop all of it would go out ahead of the RF-off).
void handQueuedLines(QSerialPort &port, PassThroughState &state)
{
    if (port.bytesToWrite() > 0)
        return;
    int take = 0;
    int lines = int(state.handed.size());
    qint64 bytes = state.handedBytes;
    if (lines == 0)
        state.quietSinceMs = state.clock.elapsed();
    while (take < state.waitingLines.size() && lines < RELAY_WINDOW_LINES) {
        const int end = state.waitingLines.indexOf(LINE_END, take);
        if (end < 0)
            break; // the queue holds whole lines only
        const qint64 size = end + 1 - take;
        if (lines > 0 && bytes + size > RELAY_WINDOW_BYTES)
            break;
        state.handed.push_back({size});
        bytes += size;
        ++lines;
        take = end + 1;
    }
    if (take == 0)
        return;
    state.handedBytes = bytes;
    writeToBoard(port, state.waitingLines.left(take), state);
    state.waitingLines.remove(0, take);
}

// Whether the relay's queue takes more of the remote's bytes: a window's worth of room at least, so a
// queue that drains line by line is refilled in reads of some size, not a console line per line.
bool queueHasRoom(const PassThroughState &state)
{
    return state.waitingLines.size() <= RELAY_HOLD_BYTES - RELAY_WINDOW_BYTES;
}

// The relay's common step: overdue lines taken, queued lines handed, and the remote read into the
// queue while it has room and the remote holds bytes. The remote's buffer does not grow meanwhile, so
// this ends.
void relayStep(QIODevice &remote, QSerialPort &port, PassThroughState &state)
{
    takeOverdue(port, state);
    handQueuedLines(port, state);
    while (queueHasRoom(state) && remote.bytesAvailable() > 0) {
        state.waitingLines += readRemoteLines(remote, RELAY_HOLD_BYTES - state.waitingLines.size(), state);
        handQueuedLines(port, state);
    }
    armAnswerTimer(state);
}

} // namespace

PassThroughState::PassThroughState() : toBoardDecoder(utf8Decoder()), toRemoteDecoder(utf8Decoder())
{
    clock.start();
    answerTimer.setSingleShot(true);
}

void PassThroughState::reset()
{
    toBoardDecoder = utf8Decoder();
    toRemoteDecoder = utf8Decoder();
    heldLine.clear();
    discardingLongLine = false;
}

void PassThroughState::clear()
{
    reset();
    waitingLines.clear();
    handed.clear();
    handedBytes = 0;
    answerTimer.stop();
}

void serial_RCM_Transmit(QIODevice &input_UART, QSerialPort &output_UART, PassThroughState &state)
{
    if (programEnding())
        return;
    // Back-pressure: nothing is read while the queue is full. The remote's bytes wait in its own
    // bounded buffer and in the kernel, whose flow control slows the sender.
    if (queueHasRoom(state))
        state.waitingLines +=
            readRemoteLines(input_UART, RELAY_HOLD_BYTES - state.waitingLines.size(), state);

    if (portReportsFault(output_UART)) {
        qDebug().noquote() << output_UART.error() << output_UART.errorString();
        output_UART.close();
        // Closed, the port has nothing queued and no report to come, and what it had in flight is gone
        // with it: nothing is left to answer.
        state.boardWritesQueued = false;
        state.handed.clear();
        state.handedBytes = 0;
        if (!output_UART.open(QIODevice::ReadWrite)) {
            const QList<SerialPortRecord> ports = serial_get_HALQ_port_quiet();
            if (!ports.isEmpty()) {
                output_UART.setPortName(ports.first().portName);
                qDebug().noquote() << ports.first().portName;
                output_UART.open(QIODevice::ReadWrite);
            }
        }
    }

    // A board port that could not be reopened stays closed (so a vanished device stops reporting
    // errors) and the text is lost; say so instead of writing to a closed port. Only whole lines are
    // lost so, never the start of one.
    if (!output_UART.isOpen()) {
        state.waitingLines.clear();
        qDebug().noquote() << QStringLiteral("Board port not open, remote text not passed on:")
                           << output_UART.portName();
        return;
    }
    relayStep(input_UART, output_UART, state);
}

void serial_RCM_Resume(QIODevice &input_UART, QSerialPort &output_UART, PassThroughState &state)
{
    if (programEnding() || !output_UART.isOpen())
        return;
    relayStep(input_UART, output_UART, state);
}

void serial_RCM_Receive(QIODevice &input_UART, QSerialPort &output_UART, PassThroughState &state,
                        BoardOutput output)
{
    // Back-pressure as above: the board's output waits in the board port's bounded read buffer.
    const qint64 held = remoteBacklog(input_UART);
    if (held >= RELAY_HOLD_BYTES)
        return;
    int answers = passBoardChunk(input_UART, output_UART.read(RELAY_HOLD_BYTES - held), state);

    // More waiting on the port is taken in this pass, not one chunk per event-loop turn; only once the
    // port's own buffer is empty (the order holds).
    if (output == BoardOutput::waiting && output_UART.isOpen() && output_UART.bytesAvailable() == 0) {
        for (int chunks = 1;
             chunks < RELAY_BOARD_CHUNKS_PER_PASS && remoteBacklog(input_UART) < RELAY_HOLD_BYTES; ++chunks) {
            const QByteArray bytes = readWaitingChunk(output_UART);
            if (bytes.isEmpty())
                break;
            answers += passBoardChunk(input_UART, bytes, state);
        }
    }
    // Answers make room in the window: the next queued lines go out now.
    if (answers > 0 && !state.handed.empty()) {
        takeAnswers(state, answers);
        serial_RCM_Resume(input_UART, output_UART, state);
    }
}

void boardPortWritten(const QSerialPort &output_UART, PassThroughState &state)
{
    // The report comes before the port looks at its queue again: with nothing queued it stops writing.
    if (output_UART.bytesToWrite() == 0)
        state.boardWritesQueued = false;
}

void endRemoteSession(const QSerialPort &output_UART, PassThroughState &state, RemoteSessionEnd end)
{
    // Its unfinished line is nobody's command: sent, or ended by a line end of ours, it would run a
    // command cut short (a power of "-1" for "-15"), and the next remote's text would complete it.
    if (!state.heldLine.isEmpty())
        qDebug().noquote() << QStringLiteral("Remote side gone: its unfinished line was not passed on: ") +
                                  QString::fromUtf8(state.heldLine);
    // A newer remote is served: the earlier one's lines that never started are not passed on, so the
    // newer one waits behind no more than the window.
    if (end == RemoteSessionEnd::replaced && !state.waitingLines.isEmpty()) {
        qDebug().noquote() << QStringLiteral("Remote side replaced by a newer one: %1 bytes of its whole "
                                             "lines that had not started were dropped.")
                                  .arg(state.waitingLines.size());
        state.waitingLines.clear();
    }
    // Its whole lines already queued or handed to the board port go out as they are: dropping the
    // port's (or the driver's) output could cut a line whose start the board already has, which is
    // exactly such a half command, and would take with it what the program itself writes behind them
    // (its RF-off).
    const qint64 still = state.waitingLines.size() + (output_UART.isOpen() ? output_UART.bytesToWrite() : 0);
    if (still > 0)
        qDebug().noquote() << QStringLiteral("Remote side gone: %1 bytes of its whole lines still go to the "
                                             "board.")
                                  .arg(still);
    state.reset();
}

void stopRelay(PassThroughState &state)
{
    if (!state.waitingLines.isEmpty())
        qDebug().noquote() << QStringLiteral("Relay stopped: %1 bytes of whole remote lines that had not "
                                             "started were dropped.")
                                  .arg(state.waitingLines.size());
    state.waitingLines.clear();
    state.answerTimer.stop();
}

bool drainBoardPortBeforeClose(QSerialPort &port, int wait_ms)
{
    // The board's output is read and dropped before each slice, so the port's read buffer is never
    // full: a full one makes waitForBytesWritten return at once, without writing.
    constexpr int slice_ms = 5;
    const QDeadlineTimer deadline(wait_ms);
    const auto outputQueued = [&port] {
        int queued = 0;
        return ::ioctl(port.handle(), TIOCOUTQ, &queued) == 0 ? queued : 0;
    };
    while (port.isOpen() && !portReportsFault(port) && !deadline.hasExpired()) {
        port.clear(QSerialPort::Input);
        if (port.bytesToWrite() > 0) {
            waitForPortOutput(port, slice_ms);
            continue;
        }
        // The stop's RF-off, handed to the port last, has left the program.
        noteStopRfOffWritten();
        if (outputQueued() > 0)
            QThread::msleep(1);
        else
            return true;
    }
    const bool handed = port.isOpen() && port.bytesToWrite() == 0 && !portReportsFault(port);
    qDebug().noquote() << QStringLiteral("Board port not drained within %1 ms before its close: %2 bytes "
                                         "still in the program, %3 in the system.")
                              .arg(wait_ms)
                              .arg(port.isOpen() ? port.bytesToWrite() : 0)
                              .arg(port.isOpen() ? outputQueued() : 0);
    return handed;
}

bool waitForQuietBoard(QSerialPort &port)
{
    if (!port.isOpen())
        return true;
    qint64 discarded = port.bytesAvailable();
    port.clear(QSerialPort::Input);
    const QuietOutcome outcome =
        waitForQuietPort(port, REMOTE_QUIET_GAP_MS, REMOTE_QUIET_BOUND_MS,
                         [&port, &discarded] { discarded += port.readAll().size(); });
    port.clear(QSerialPort::Input);
    if (outcome == QuietOutcome::stopped)
        qDebug().noquote() << QStringLiteral("Wait for a quiet board cut short: the program is stopping (%1 "
                                             "bytes of its output discarded).")
                                  .arg(discarded);
    else if (outcome == QuietOutcome::quiet)
        qDebug().noquote() << QStringLiteral("Board quiet after remote command mode: %1 bytes of its output "
                                             "discarded.")
                                  .arg(discarded);
    else
        qDebug().noquote() << QStringLiteral("Board still sending %1 ms after remote command mode: %2 bytes "
                                             "of its output discarded.")
                                  .arg(REMOTE_QUIET_BOUND_MS)
                                  .arg(discarded);
    if (outcome == QuietOutcome::stopped)
        endProgramIfStopRequested();
    return outcome != QuietOutcome::stillSending;
}

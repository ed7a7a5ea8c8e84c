#include "passthrough.h"

#include "stopwait.h"
#include "textio.h"
#include "transport.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QTextCodec>

#include <cerrno>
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

// Up to maxBytes of what is readable now, decoded by the direction's decoder.
QString readRelayText(QIODevice &device, qint64 maxBytes, QTextDecoder &decoder)
{
    const QByteArray bytes = device.read(maxBytes);
    return decoder.toUnicode(bytes.constData(), bytes.size());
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
// its bytes to the port too, which reports the error.
void writeToBoard(QSerialPort &port, const QByteArray &bytes, PassThroughState &state)
{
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

// Reads up to maxBytes of the remote's text, with its console line, and returns the whole lines it
// completes; the rest waits in the hold (a NUL character is passed on like any other).
QByteArray readRemoteLines(QIODevice &remote, qint64 maxBytes, PassThroughState &state)
{
    const QString input_rx = readRelayText(remote, maxBytes, state.toBoard());
    qDebug().noquote() << QStringLiteral("inputRX: ") + input_rx + QLatin1Char('\n');
    return takeCompleteLines(input_rx.toUtf8(), state);
}

// One chunk of the board's output to the remote side, with its console line.
void passBoardChunk(QIODevice &remote, const QByteArray &bytes, PassThroughState &state)
{
    const QString output_rx = state.toRemote().toUnicode(bytes.constData(), bytes.size());
    qDebug().noquote() << QStringLiteral("outputRX: ") + output_rx + QLatin1Char('\n');
    writeUnframedText(remote, output_rx);
}

// What a remote side still holds to write. A TCP socket whose peer has gone is closed and its
// buffer emptied, so it holds nothing and the board's output is read and dropped.
qint64 remoteBacklog(const QIODevice &remote)
{
    return remote.isOpen() ? remote.bytesToWrite() : 0;
}

} // namespace

PassThroughState::PassThroughState() : toBoardDecoder(utf8Decoder()), toRemoteDecoder(utf8Decoder()) {}

void PassThroughState::reset()
{
    toBoardDecoder = utf8Decoder();
    toRemoteDecoder = utf8Decoder();
    heldLine.clear();
    discardingLongLine = false;
}

void serial_RCM_Transmit(QIODevice &input_UART, QSerialPort &output_UART, PassThroughState &state)
{
    // Back-pressure: nothing is read while the board port still holds a full share to write (a port
    // in error is reopened below, which empties it). The remote's bytes wait in its own bounded
    // buffer and in the kernel, whose flow control slows the sender.
    const bool portFault = portReportsFault(output_UART);
    const qint64 held = output_UART.isOpen() && !portFault ? output_UART.bytesToWrite() : 0;
    if (held >= RELAY_HOLD_BYTES)
        return;
    const QByteArray lines = readRemoteLines(input_UART, RELAY_HOLD_BYTES - held, state);

    if (portFault) {
        qDebug().noquote() << output_UART.error() << output_UART.errorString();
        output_UART.close();
        // Closed, the port has nothing queued and no report to come.
        state.boardWritesQueued = false;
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
        qDebug().noquote() << QStringLiteral("Board port not open, remote text not passed on:")
                           << output_UART.portName();
        return;
    }
    if (!lines.isEmpty())
        writeToBoard(output_UART, lines, state);

    // Text the board port took at once has no bytesWritten to resume this direction: what the remote
    // still holds is passed on now, each read with its console line, until the port queues some (its
    // report then resumes) or nothing is left. The remote's buffer does not grow meanwhile, so this ends.
    while (!state.boardWritesQueued && input_UART.bytesAvailable() > 0) {
        const QByteArray more = readRemoteLines(input_UART, RELAY_HOLD_BYTES, state);
        if (!more.isEmpty())
            writeToBoard(output_UART, more, state);
    }
}

void serial_RCM_Receive(QIODevice &input_UART, QSerialPort &output_UART, PassThroughState &state,
                        BoardOutput output)
{
    // Back-pressure as above: the board's output waits in the board port's bounded read buffer.
    const qint64 held = remoteBacklog(input_UART);
    if (held >= RELAY_HOLD_BYTES)
        return;
    passBoardChunk(input_UART, output_UART.read(RELAY_HOLD_BYTES - held), state);

    // More waiting on the port is taken in this pass, not one chunk per event-loop turn; only once the
    // port's own buffer is empty (the order holds).
    if (output != BoardOutput::waiting || !output_UART.isOpen() || output_UART.bytesAvailable() > 0)
        return;
    for (int chunks = 1; chunks < RELAY_BOARD_CHUNKS_PER_PASS && remoteBacklog(input_UART) < RELAY_HOLD_BYTES;
         ++chunks) {
        const QByteArray bytes = readWaitingChunk(output_UART);
        if (bytes.isEmpty())
            return;
        passBoardChunk(input_UART, bytes, state);
    }
}

void boardPortWritten(const QSerialPort &output_UART, PassThroughState &state)
{
    // The report comes before the port looks at its queue again: with nothing queued it stops writing.
    if (output_UART.bytesToWrite() == 0)
        state.boardWritesQueued = false;
}

void endRemoteSession(const QSerialPort &output_UART, PassThroughState &state)
{
    // Its unfinished line is nobody's command: sent, or ended by a line end of ours, it would run a
    // command cut short (a power of "-1" for "-15"), and the next remote's text would complete it.
    if (!state.heldLine.isEmpty())
        qDebug().noquote() << QStringLiteral("Remote side gone: its unfinished line was not passed on: ") +
                                  QString::fromUtf8(state.heldLine);
    // Its whole lines already handed to the board port go out as they are: dropping the port's (or the
    // driver's) output could cut a line whose start the board already has, which is exactly such a half
    // command, and would take with it what the program itself writes behind them (its RF-off).
    if (output_UART.isOpen() && output_UART.bytesToWrite() > 0)
        qDebug().noquote() << QStringLiteral("Remote side gone: %1 bytes of its whole lines still go to the "
                                             "board.")
                                  .arg(output_UART.bytesToWrite());
    state.reset();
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

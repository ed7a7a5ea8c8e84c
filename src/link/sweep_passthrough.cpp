#include "sweep_passthrough.h"

#include "commands.h"
#include "transport.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QMessageBox>
#include <QTextCodec>

#include <algorithm>

namespace {

QString sweepRequest(const char *keyword, const QString &channel, double start, double stop, double step,
                     double power)
{
    return QLatin1Char('$') + QLatin1String(keyword) + QLatin1Char(',') + channel + QLatin1Char(',') +
           requestG6(start) + QLatin1Char(',') + requestG6(stop) + QLatin1Char(',') + requestG6(step) +
           QLatin1Char(',') + requestG6(power) + QLatin1String(",0");
}

// The sweep writes without the write-read's drain: the request goes out as it is, plus "\n".
void writeSweepRequest(QSerialPort &serial, const QString &request)
{
    serial.write((request + QLatin1Char('\n')).toUtf8());
    serial.waitForBytesWritten(SG_WRITE_WAIT_MS);
}

// Errors that mean the board port is in trouble; a timeout is only the outcome of an earlier bounded
// wait, and reopening on it would throw away board output that is still buffered.
bool reportsPortFault(const QSerialPort &port)
{
    return port.error() != QSerialPort::NoError && port.error() != QSerialPort::TimeoutError;
}

// Whether `text` holds `needle`, looking only at what was added beyond `oldSize` (and the few
// characters before it that a needle split across chunks may start in), so that testing every chunk
// of a long reply stays linear.
bool addedTextContains(const QString &text, int oldSize, QLatin1String needle)
{
    return text.indexOf(needle, std::max(0, oldSize - int(needle.size()) + 1)) >= 0;
}

// The overall bound of one sweep transfer (see sweepReplyMaxLines).
class SweepBound
{
public:
    explicit SweepBound(double maximumPoints)
        : maxBytes(sweepReplyMaxLines(maximumPoints) * SWEEP_LINE_MAX_BYTES),
          deadline(SWEEP_CHUNK_WAIT_MS + sweepReplyMaxLines(maximumPoints) * SWEEP_LINE_ALLOWANCE_MS)
    {
    }
    bool exceeded(const QString &reply) const { return reply.size() > maxBytes || deadline.hasExpired(); }

private:
    qint64 maxBytes;
    QDeadlineTimer deadline;
};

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

// What a remote side still holds to write. A TCP socket whose peer has gone is closed and its
// buffer emptied, so it holds nothing and the board's output is read and dropped.
qint64 remoteBacklog(const QIODevice &remote)
{
    return remote.isOpen() ? remote.bytesToWrite() : 0;
}

} // namespace

qint64 sweepReplyMaxLines(double maximumPoints)
{
    return 2 * qint64(std::max(maximumPoints, 1.0)) + 1;
}

PassThroughState::PassThroughState() : toBoardDecoder(utf8Decoder()), toRemoteDecoder(utf8Decoder()) {}

void PassThroughState::reset()
{
    toBoardDecoder = utf8Decoder();
    toRemoteDecoder = utf8Decoder();
    boardLineOpen = false;
}

QString readAvailableText(QIODevice &device)
{
    // Decoded with its length: the QByteArray overload would stop at the first NUL byte.
    const QByteArray bytes = device.readAll();
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

void writeUnframedText(QIODevice &device, const QString &text)
{
    device.write(text.toUtf8());
}

void writeLoggedText(QSerialPort &port, const QString &text)
{
    if (!port.isOpen())
        return;
    qDebug().noquote() << QStringLiteral("TX:\t") + text;
    writeUnframedText(port, text);
}

QString readLoggedText(QSerialPort &port)
{
    QString rx;
    if (port.isOpen())
        rx = readAvailableText(port);
    qDebug().noquote() << QStringLiteral("RX:\t") + rx + QLatin1Char('\n');
    return rx;
}

bool waitForSweepChunk(QSerialPort &serial)
{
    // Taking buffered input first: a reply that came in during the write wait needs no 30 s wait.
    return serial.bytesAvailable() > 0 || serial.waitForReadyRead(SWEEP_CHUNK_WAIT_MS);
}

QString serial_runSweep_dbm(QSerialPort &serial, QString channel, double swpStartFrequency,
                            double swpStopFrequency, double swpStepFrequency, double swpPower_dbm,
                            double maximumPoints)
{
    const QString request =
        sweepRequest("SWPD", channel, swpStartFrequency, swpStopFrequency, swpStepFrequency, swpPower_dbm);
    qDebug().noquote() << QStringLiteral("TX:\t") + request;
    writeSweepRequest(serial, request);

    const SweepBound bound(maximumPoints);
    QString rx;
    bool keyword = false, closing = false, overrun = false;
    while (!(keyword && closing)) {
        const bool chunk = !(overrun = bound.exceeded(rx)) && waitForSweepChunk(serial);
        if (!chunk) {
            qDebug().noquote() << QStringLiteral("Sweep: No end of message received.");
            QMessageBox::warning(nullptr, QStringLiteral("Communication Error"),
                                 QStringLiteral("No answer received from Sweep."));
            break;
        }
        const int oldSize = rx.size();
        rx += readAvailableText(serial);
        keyword = keyword || addedTextContains(rx, oldSize, QLatin1String("$SWPD"));
        closing = closing || addedTextContains(rx, oldSize, QLatin1String(",OK\r\n"));
        if (addedTextContains(rx, oldSize, QLatin1String(",ERR")))
            break;
    }

    qDebug().noquote() << QStringLiteral("RX:\t") + rx + QLatin1Char('\n');
    // A stream past the bound is no sweep, whatever it holds: the caller gets nothing to accept.
    return overrun ? QString() : rx;
}

QString serial_runSweep_watt(QSerialPort &serial, QString channel, double swpStartFrequency,
                             double swpStopFrequency, double swpStepFrequency, double swpPower_watt,
                             double maximumPoints)
{
    const QString request =
        sweepRequest("SWP", channel, swpStartFrequency, swpStopFrequency, swpStepFrequency, swpPower_watt);
    qDebug().noquote() << QStringLiteral("Sweep: ") + request;
    writeSweepRequest(serial, request);

    const SweepBound bound(maximumPoints);
    QString rx;
    bool closing = false;
    // The transfer ends as soon as "$SWP,OK" has arrived: a board that keeps talking cannot hold it
    // open, and input behind the closing line stays for whoever reads the port next.
    while (!closing && !bound.exceeded(rx) && waitForSweepChunk(serial)) {
        const int oldSize = rx.size();
        rx += readAvailableText(serial);
        closing = addedTextContains(rx, oldSize, QLatin1String("$SWP,OK"));
    }

    qDebug().noquote() << QStringLiteral("RX:\t") + rx + QLatin1Char('\n');
    return rx;
}

void serial_RCM_Transmit(QIODevice &input_UART, QSerialPort &output_UART, PassThroughState &state)
{
    // Back-pressure: nothing is read while the board port still holds a full share to write (a port
    // in error is reopened below, which empties it). The remote's bytes wait in its own bounded
    // buffer and in the kernel, whose flow control slows the sender.
    const bool portFault = reportsPortFault(output_UART);
    const qint64 held = output_UART.isOpen() && !portFault ? output_UART.bytesToWrite() : 0;
    if (held >= RELAY_HOLD_BYTES)
        return;
    const QString input_rx = readRelayText(input_UART, RELAY_HOLD_BYTES - held, state.toBoard());
    qDebug().noquote() << QStringLiteral("inputRX: ") + input_rx + QLatin1Char('\n');

    if (portFault) {
        qDebug().noquote() << output_UART.error() << output_UART.errorString();
        output_UART.close();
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
    // errors) and the text is lost; say so instead of writing to a closed port.
    if (!output_UART.isOpen()) {
        qDebug().noquote() << QStringLiteral("Board port not open, remote text not passed on:")
                           << output_UART.portName();
        return;
    }
    writeUnframedText(output_UART, input_rx);
    if (!input_rx.isEmpty())
        state.boardLineOpen = !input_rx.endsWith(QLatin1Char('\n'));
}

void serial_RCM_Receive(QIODevice &input_UART, QSerialPort &output_UART, PassThroughState &state)
{
    // Back-pressure as above: the board's output waits in the board port's bounded read buffer.
    const qint64 held = remoteBacklog(input_UART);
    if (held >= RELAY_HOLD_BYTES)
        return;
    const QString output_rx = readRelayText(output_UART, RELAY_HOLD_BYTES - held, state.toRemote());
    qDebug().noquote() << QStringLiteral("outputRX: ") + output_rx + QLatin1Char('\n');
    writeUnframedText(input_UART, output_rx);
}

void endRemoteSession(QSerialPort &output_UART, PassThroughState &state)
{
    if (output_UART.isOpen()) {
        const qint64 discarded = output_UART.bytesToWrite();
        if (discarded > 0) {
            output_UART.clear(QSerialPort::Output);
            qDebug().noquote()
                << QStringLiteral("Remote side gone: %1 bytes it sent were not passed on.").arg(discarded);
        }
        // Part of the discarded text may have reached the board already, so its line is ended too.
        if (state.boardLineOpen || discarded > 0) {
            output_UART.write("\n");
            output_UART.waitForBytesWritten(SG_WRITE_WAIT_MS);
        }
    }
    state.reset();
}

QString serial_Test(QSerialPort &serial, QString channel, int count)
{
    return serialWriteRead(serial, QStringLiteral("$TST,") + channel + QLatin1Char(',') + requestInt(count),
                           true);
}

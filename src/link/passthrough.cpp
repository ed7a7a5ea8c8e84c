#include "passthrough.h"

#include "textio.h"
#include "transport.h"

#include <QDebug>
#include <QTextCodec>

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
    boardLineOpen = false;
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

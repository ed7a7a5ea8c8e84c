#include "sweep_passthrough.h"

#include "commands.h"
#include "transport.h"

#include <QDebug>
#include <QMessageBox>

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

} // namespace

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
                            double swpStopFrequency, double swpStepFrequency, double swpPower_dbm)
{
    const QString request =
        sweepRequest("SWPD", channel, swpStartFrequency, swpStopFrequency, swpStepFrequency, swpPower_dbm);
    qDebug().noquote() << QStringLiteral("TX:\t") + request;
    writeSweepRequest(serial, request);

    QString rx;
    while (!(rx.contains(QLatin1String("$SWPD")) && rx.contains(QLatin1String(",OK\r\n")))) {
        if (!waitForSweepChunk(serial)) {
            qDebug().noquote() << QStringLiteral("Sweep: No end of message received.");
            QMessageBox::warning(nullptr, QStringLiteral("Communication Error"),
                                 QStringLiteral("No answer received from Sweep."));
            break;
        }
        rx += readAvailableText(serial);
        if (rx.contains(QLatin1String(",ERR")))
            break;
    }

    qDebug().noquote() << QStringLiteral("RX:\t") + rx + QLatin1Char('\n');
    return rx;
}

QString serial_runSweep_watt(QSerialPort &serial, QString channel, double swpStartFrequency,
                             double swpStopFrequency, double swpStepFrequency, double swpPower_watt)
{
    const QString request =
        sweepRequest("SWP", channel, swpStartFrequency, swpStopFrequency, swpStepFrequency, swpPower_watt);
    qDebug().noquote() << QStringLiteral("Sweep: ") + request;
    writeSweepRequest(serial, request);

    QString rx;
    // The transfer ends as soon as "$SWP,OK" has arrived: a board that keeps talking cannot hold it
    // open, and input behind the closing line stays for whoever reads the port next.
    while (!rx.contains(QLatin1String("$SWP,OK")) && waitForSweepChunk(serial))
        rx += readAvailableText(serial);

    qDebug().noquote() << QStringLiteral("RX:\t") + rx + QLatin1Char('\n');
    return rx;
}

void serial_RCM_Transmit(QIODevice &input_UART, QSerialPort &output_UART)
{
    const QString input_rx = readAvailableText(input_UART);
    qDebug().noquote() << QStringLiteral("inputRX: ") + input_rx + QLatin1Char('\n');

    if (reportsPortFault(output_UART)) {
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
}

void serial_RCM_Receive(QIODevice &input_UART, QSerialPort &output_UART)
{
    const QString output_rx = readAvailableText(output_UART);
    qDebug().noquote() << QStringLiteral("outputRX: ") + output_rx + QLatin1Char('\n');
    writeUnframedText(input_UART, output_rx);
}

QString serial_Test(QSerialPort &serial, QString channel, int count)
{
    return serialWriteRead(serial, QStringLiteral("$TST,") + channel + QLatin1Char(',') + requestInt(count),
                           true);
}

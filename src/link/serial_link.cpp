// Serial: set-up, opening and closing, the CR LF write-read, sweeps and unframed text on the link's own port,
// and its pass-through between two other ports.

#include "serial_link.h"

#include "sweep.h"
#include "textio.h"
#include "transport.h"

#include <QDebug>

namespace {

// Each sweep value is written in fixed-point form with this many decimals, so 2450 MHz goes out as
// "2450.00000".
constexpr int SWEEP_DECIMALS = 5;

// Used both as the line ending that serialWrite appends and as the end-of-reply test in the reads.
const char *const CRLF = "\r\n";

} // namespace

// The port is created without a parent; the link owns it and releases it with itself.
Serial::Serial() : serial(new QSerialPort) {}

Serial::~Serial()
{
    delete serial;
}

QDebug Serial::logWithPrefix() const
{
    // The channel is logged as a number, so a channel text that is not a number shows as 0.
    return qDebug().noquote() << "Subsystem[" << intrasys_number.toInt() << "]: Serial ->";
}

void Serial::setup(QString portname, QString intrasys_num)
{
    intrasys_number = intrasys_num;
    serial_Setup(*serial, portname);
}

bool Serial::open()
{
    // Reopening an open port closes it first; close logs that too, so a reopen logs a close line
    // before the outcome.
    if (serial->isOpen())
        close();
    if (serial->open(QIODevice::ReadWrite)) {
        logWithPrefix() << serial->portName() << "Connection Established";
        return true;
    }
    // On failure the port stays closed, and the error code and its text are logged.
    logWithPrefix() << serial->error() << ":" << serial->errorString();
    return false;
}

void Serial::close()
{
    serial->close();
    logWithPrefix() << serial->portName() << "closed";
}

QString Serial::writeRead(QString tx, bool output_to_console)
{
    Q_UNUSED(output_to_console)
    QString rx;
    if (!serial->isOpen())
        return rx;
    // Pending input is drained before the write, so that a stale line is not taken as the reply to
    // this request.
    serialClearBuffer();
    // A request the board write gate refused (the program is stopping) gets no wait for a reply.
    if (!serialWrite(tx))
        return rx;
    // The read gets a fresh count for every request: at most SG_READ_PASS_LIMIT read rounds.
    int message_fail_counter = 0;
    int message_fail_limit = SG_READ_PASS_LIMIT;
    serialRead(rx, message_fail_counter, message_fail_limit);
    return rx;
}

void Serial::serialClearBuffer()
{
    ::serialClearBuffer(*serial);
}

bool Serial::serialWrite(QString tx)
{
    tx += QLatin1String(CRLF);
    if (!serial->isOpen() || !writeToBoardPort(*serial, tx.toUtf8()))
        return false;
    waitForPortOutput(*serial, SG_WRITE_WAIT_MS);
    return true;
}

QString Serial::serialRead()
{
    QString rx;
    if (serial->isOpen())
        rx += readAvailableText(*serial);
    // Two or more CR LF in one read means several replies were queued. For example, "A\r\nB\r\n"
    // counts 2.
    if (rx.count(QLatin1String(CRLF)) > 1)
        qDebug().noquote() << "buffer fill-up detected";
    return rx;
}

void Serial::serialRead(QString &rx, int &message_fail_counter, int &message_fail_limit)
{
    // The read gives up only when nothing came within the first-byte wait and nothing is buffered.
    // The counter is set to the limit, and rx is left unchanged.
    if (!waitForPortInput(*serial, SG_FIRST_BYTE_WAIT_MS) && serial->bytesAvailable() <= 0) {
        message_fail_counter = message_fail_limit;
        return;
    }
    // The byte count is sampled once here. Unless it reached SG_READ_BUFFER_SIZE, later rounds
    // read without waiting, so a reply still in transit can use up the rounds and come back
    // partial.
    qint64 bytes = serial->bytesAvailable();
    while (!rx.contains(QLatin1String(CRLF))) {
        rx += readAvailableText(*serial);
        if (bytes > SG_READ_BUFFER_SIZE - 1) {
            waitForPortInput(*serial, SG_FULL_BUFFER_WAIT_MS);
            bytes = serial->bytesAvailable();
        }
        if (++message_fail_counter >= message_fail_limit)
            return;
    }
}

QString Serial::runSweep(const char *keyword, const char *endKeyword, double start, double stop, double step,
                         double power)
{
    // For example, "$SWPD,1,2400.00000,2500.00000,1.00000,10.00000,0\n". The request ends in LF
    // alone, not in the CR LF of serialWrite.
    const QString request = QLatin1Char('$') + QLatin1String(keyword) + QLatin1Char(',') + intrasys_number +
                            QLatin1Char(',') + QString::number(start, 'f', SWEEP_DECIMALS) +
                            QLatin1Char(',') + QString::number(stop, 'f', SWEEP_DECIMALS) + QLatin1Char(',') +
                            QString::number(step, 'f', SWEEP_DECIMALS) + QLatin1Char(',') +
                            QString::number(power, 'f', SWEEP_DECIMALS) + QLatin1String(",0\n");
    // A request refused by the gate returns an empty text with no TX line.
    if (!writeToBoardPort(*serial, request.toUtf8()))
        return QString();
    qDebug().noquote() << QStringLiteral("TX:\t") + request;
    waitForPortOutput(*serial, SG_WRITE_WAIT_MS);

    const QLatin1String end(endKeyword);
    QString rx;
    // The loop needs both the end keyword and ",OK\r\n" somewhere in the reply. The two may arrive
    // in different chunks.
    while (!(rx.contains(end) && rx.contains(QLatin1String(",OK\r\n")))) {
        // If no chunk comes within the wait, the loop ends and whatever was read so far is
        // returned.
        if (!waitForSweepChunk(*serial, rx)) {
            qDebug().noquote() << "Something went wrong with Sweep.";
            break;
        }
        rx += readAvailableText(*serial);
        // Any "ERR" ends the transfer once the end keyword has arrived, with or without a comma
        // before it.
        if (rx.contains(end) && rx.contains(QLatin1String("ERR")))
            break;
    }
    qDebug().noquote() << QStringLiteral("RX:\t") + rx + QLatin1Char('\n');
    return rx;
}

QString Serial::serial_runSweep_dbm(double swpStartFrequency, double swpStopFrequency,
                                    double swpStepFrequency, double swpPower_dbm)
{
    return runSweep("SWPD", "$SWPD", swpStartFrequency, swpStopFrequency, swpStepFrequency, swpPower_dbm);
}

QString Serial::serial_runSweep_watt(double swpStartFrequency, double swpStopFrequency,
                                     double swpStepFrequency, double swpPower_watt)
{
    // "$SWP" also matches "$SWPD" replies, as the end tests always have.
    return runSweep("SWP", "$SWP", swpStartFrequency, swpStopFrequency, swpStepFrequency, swpPower_watt);
}

void Serial::RCM_Write(QString tx)
{
    // The text is sent as given, with no line ending added, and the TX line is logged only when
    // the write went through.
    if (serial->isOpen() && writeToBoardPort(*serial, tx.toUtf8()))
        qDebug().noquote() << QStringLiteral("TX:\t") + tx;
}

QString Serial::RCM_Read()
{
    return readLoggedText(*serial);
}

void Serial::serial_RCM_Transmit(QSerialPort &input_UART, QSerialPort &output_UART)
{
    output_UART.close();
    output_UART.open(QIODevice::ReadWrite);
    // Whatever the input port holds right now is forwarded unchanged. An empty read forwards an
    // empty text.
    const QString input_rx = readAvailableText(input_UART);
    qDebug().noquote() << QStringLiteral("inputRX: ") + input_rx + QLatin1Char('\n');
    writeToBoardPort(output_UART, input_rx.toUtf8());
}

void Serial::serial_RCM_Receive(QSerialPort &input_UART, QSerialPort &output_UART)
{
    // In the reverse direction the board side is not reopened. Its pending text goes back to the
    // input port unframed.
    const QString output_rx = readAvailableText(output_UART);
    qDebug().noquote() << QStringLiteral("outputRX: ") + output_rx + QLatin1Char('\n');
    writeUnframedText(input_UART, output_rx);
}

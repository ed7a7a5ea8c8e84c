// Port text read and written, the board write gate with what it lets through after a stop, logged text on a
// link class's port, input waiting in the system, and the ASCII scan.

#include "textio.h"

#include "stopguard.h"
#include "stopwait.h"

#include <QDebug>

#include <sys/ioctl.h>

QString readAvailableText(QIODevice &device)
{
    // What is buffered, read in its own size: readAll() sizes its result for 16 kB and grows it past
    // that once more, which copies the 16 kB whenever the heap cannot grow it in place; for the 63-byte
    // reads of the board port that copy was most of a read's cost, and whether it happened changed
    // with the heap's layout. An empty buffer still goes through readAll(), which asks the device
    // itself (a serial port then takes up its read notifications again). Decoded with its length:
    // the QByteArray overload would stop at the first NUL byte.
    const qint64 buffered = device.bytesAvailable();
    const QByteArray bytes = buffered > 0 ? device.read(buffered) : device.readAll();
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

void writeUnframedText(QIODevice &device, const QString &text)
{
    device.write(text.toUtf8());
}

namespace {
// Whether `bytes` are one whole request line "<keyword><channel><tail>" from `from` on, ended by "\n"
// or "\r\n": the channel is any non-empty field, and the line ends once.
bool isRequestLine(const QByteArray &bytes, const char *keyword, const char *tail, int from)
{
    const QByteArray key(keyword);
    if (!bytes.mid(from).startsWith(key))
        return false;
    int at = from + key.size();
    const int channel = at;
    while (at < bytes.size() && !QByteArray(",\r\n").contains(bytes.at(at)) && bytes.at(at) != '\0')
        ++at;
    if (at == channel)
        return false;
    const QByteArray rest = bytes.mid(at);
    const QByteArray end(tail);
    return rest == end + '\n' || rest == end + "\r\n";
}

// "\n" only in front of an RF-off.
bool isRfOffRequest(const QByteArray &bytes)
{
    return isRequestLine(bytes, "$ECS,", ",0", bytes.startsWith('\n') ? 1 : 0);
}
} // namespace

bool boardWriteAllowedAfterStop(const QByteArray &bytes)
{
    return isRfOffRequest(bytes) || isRequestLine(bytes, "$ECG,", "", 0);
}

void noteStopRfOffLeftPort(const QSerialPort &port, const QByteArray &bytes)
{
    if (programEnding() && port.isOpen() && port.bytesToWrite() == 0 && isRfOffRequest(bytes))
        noteStopRfOffWritten();
}

bool boardWriteGateOpen(const QByteArray &bytes)
{
    return !boardWritesStopped() || boardWriteAllowedAfterStop(bytes);
}

void noteBoardWriteRefused(const QByteArray &bytes)
{
    QByteArray shown = bytes;
    while (shown.endsWith('\n') || shown.endsWith('\r'))
        shown.chop(1);
    qDebug().noquote() << QStringLiteral("Not sent, the program is stopping: ") + QString::fromUtf8(shown);
}

bool boardWritePassesStopGate(const QByteArray &bytes)
{
    if (boardWriteGateOpen(bytes))
        return true;
    noteBoardWriteRefused(bytes);
    endProgramIfStopRequested();
    return false;
}

bool writeToBoardPort(QIODevice &port, const QByteArray &bytes)
{
    if (!boardWritePassesStopGate(bytes))
        return false;
    port.write(bytes);
    return true;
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

int indexOfAscii(const QString &text, QLatin1String needle, int from)
{
    const int n = needle.size();
    if (from < 0)
        from = qMax(0, from + text.size());
    if (n == 0)
        return from <= text.size() ? from : -1;
    const QChar *chars = text.constData();
    const ushort first = static_cast<uchar>(needle.at(0).toLatin1());
    for (int at = from; at + n <= text.size(); ++at) {
        if (chars[at].unicode() != first)
            continue;
        int i = 1;
        while (i < n && chars[at + i].unicode() == static_cast<uchar>(needle.data()[i]))
            ++i;
        if (i == n)
            return at;
    }
    return -1;
}

void takeInWaitingInput(QSerialPort &port)
{
    if (inputWaitingInSystem(port))
        port.waitForReadyRead(0);
}

bool inputWaitingInSystem(const QSerialPort &port)
{
    int waiting = 0;
    return port.isOpen() && ::ioctl(port.handle(), FIONREAD, &waiting) == 0 && waiting > 0;
}

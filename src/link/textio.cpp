#include "textio.h"

#include <QDebug>

#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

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

qint64 writeToDescriptorNow(QSerialPort &port, const char *data, qint64 size)
{
    if (!port.isOpen() || port.bytesToWrite() > 0)
        return 0;
    qint64 written = 0;
    while (written < size) {
        const ssize_t n = ::write(port.handle(), data + written, size_t(size - written));
        if (n > 0)
            written += n;
        else if (!(n < 0 && errno == EINTR))
            break; // full (EAGAIN) or failing: the rest goes through the port
    }
    return written;
}

void takeInWaitingInput(QSerialPort &port)
{
    int waiting = 0;
    if (port.isOpen() && ::ioctl(port.handle(), FIONREAD, &waiting) == 0 && waiting > 0)
        port.waitForReadyRead(0);
}

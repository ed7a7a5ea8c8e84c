#include "textio.h"

#include <QDebug>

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

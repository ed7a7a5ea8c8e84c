// RCM_Class: the remote-command port's set-up, open and close, one-round write-read and unframed text.

#include "rcm_class.h"

#include "textio.h"
#include "transport.h"

#include <QDebug>

namespace {

constexpr int REPLY_ROUND_WAIT_MS = 500;
constexpr int REPLY_ROUND_LIMIT = 1;

const char *const CRLF = "\r\n";

} // namespace

// The port is created without a parent; the wrapper owns it and releases it with itself.
RCM_Class::RCM_Class() : rcm_port(new QSerialPort) {}

RCM_Class::~RCM_Class()
{
    delete rcm_port;
}

void RCM_Class::Setup(QString portname)
{
    serial_Setup(*rcm_port, portname);
    // Unlike the board port, the remote side keeps Qt's unlimited read buffer.
    rcm_port->setReadBufferSize(0);
}

bool RCM_Class::Enable()
{
    if (rcm_port->isOpen())
        rcm_port->close();
    if (rcm_port->open(QIODevice::ReadWrite)) {
        qDebug().noquote() << "RCM Port -> Connection Established";
        return true;
    }
    qDebug().noquote() << "RCM Port ->" << rcm_port->errorString();
    return false;
}

void RCM_Class::Disable()
{
    rcm_port->close();
    qDebug().noquote() << rcm_port->portName() << "closed";
}

QString RCM_Class::WriteRead(QString tx)
{
    QString rx;
    if (!rcm_port->isOpen())
        return rx;
    serialClearBuffer(*rcm_port);
    serialWrite(tx);

    int counter = 0;
    const int limit = REPLY_ROUND_LIMIT;
    do {
        waitForPortInput(*rcm_port, REPLY_ROUND_WAIT_MS);
        rx += readAvailableText(*rcm_port);
        if (rx.contains(QLatin1String(CRLF)))
            return rx;
        ++counter;
        qDebug().noquote() << "writeRead - Partial capture: " << rx;
        qDebug().noquote() << "writeRead - Retry:" << counter << "/" << limit;
    } while (counter < limit);
    qDebug().noquote() << rcm_port->error();
    return rx;
}

void RCM_Class::serialWrite(QString tx)
{
    if (!rcm_port->isOpen())
        return;
    // The remote side's port, not the board's: no write gate, but the link's sliced write wait.
    writeUnframedText(*rcm_port, tx + QLatin1String(CRLF));
    waitForPortOutput(*rcm_port, SG_WRITE_WAIT_MS);
}

QString RCM_Class::serialRead()
{
    QString rx;
    if (rcm_port->isOpen()) {
        rx += readAvailableText(*rcm_port);
        if (rx.count(QLatin1String(CRLF)) > 1)
            qDebug().noquote() << "buffer fill-up detected";
    }
    qDebug().noquote() << QStringLiteral("RX:\t") + rx + QLatin1Char('\n');
    return rx;
}

void RCM_Class::RCM_Write(QString tx)
{
    writeLoggedText(*rcm_port, tx);
}

QString RCM_Class::RCM_Read()
{
    return readLoggedText(*rcm_port);
}

void RCM_Class::RCM_Read2()
{
    emit signal_RCM_response(RCM_Read());
}

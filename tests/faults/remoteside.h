#ifndef REMOTESIDE_H
#define REMOTESIDE_H

// The far end of remote command mode for the fault scenarios: a TCP client of the program's port, or
// the far end of the remote USB cable (a pseudo-terminal whose slave the program opens).

#include "pseudoterminal.h"
#include "tcpport.h"

#include <QByteArray>
#include <QString>
#include <QTcpSocket>

#include <memory>

namespace faults {

// The remote side of either kind: sends text, collects what comes back, vanishes.
class RemoteSide
{
public:
    virtual ~RemoteSide() = default;
    virtual bool connectTo() = 0;
    virtual void send(const QByteArray &bytes) = 0;
    virtual QByteArray received() = 0;
    virtual void vanish() = 0;
    // Writes what the way to the program takes now, without reading anything back.
    virtual void pushWithoutReading(const QByteArray &bytes) = 0;
};

class UsbRemote : public RemoteSide
{
public:
    bool connectTo() override { return cable.isOpen(); }
    void send(const QByteArray &bytes) override { cable.write(bytes); }
    QByteArray received() override { return cable.readAvailable(); }
    void vanish() override { cable.hangUp(); }
    // Pushes without waiting for room: a remote that floods.
    void pushWithoutReading(const QByteArray &bytes) override { cable.write(bytes, 0); }
    // The far end of the remote USB cable; hanging it up is pulling the cable.
    PseudoTerminal cable;
};

class TcpRemote : public RemoteSide
{
public:
    bool connectTo() override;
    void send(const QByteArray &bytes) override
    {
        socket.write(bytes);
        socket.waitForBytesWritten(1000);
    }
    QByteArray received() override
    {
        socket.waitForReadyRead(50);
        return socket.readAll();
    }
    void vanish() override { socket.abort(); }
    void pushWithoutReading(const QByteArray &bytes) override
    {
        if (socket.bytesToWrite() < bytes.size() * 4)
            socket.write(bytes);
        socket.waitForBytesWritten(5);
    }
    QTcpSocket socket;
};

// The remote side of a mode (1 USB, 2 TCP), with the configuration lines that name it appended.
std::unique_ptr<RemoteSide> makeRemote(int mode, QString &remoteConfig);

} // namespace faults

#endif // REMOTESIDE_H

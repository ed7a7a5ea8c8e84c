#ifndef REMOTESIDE_H
#define REMOTESIDE_H

// The far ends of remote command mode for the fault scenarios: a TCP client of the program's port, or
// the far end of the remote USB cable (a pseudo-terminal whose slave the program opens); and a board
// that reads its requests slowly, in front of sgsim.

#include "pseudoterminal.h"
#include "tcpport.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QTcpSocket>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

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
    // Writes what the way to the program takes now, without reading anything back; never part of a
    // line: what did not fit goes first next time, and `bytes` waits until then.
    virtual void pushWithoutReading(const QByteArray &bytes) = 0;
    // From now on nothing the program sends back is taken, so its replies back up (a client that
    // floods and never reads).
    virtual void stopReading() {}
};

class UsbRemote : public RemoteSide
{
public:
    bool connectTo() override { return cable.isOpen(); }
    void send(const QByteArray &bytes) override { cable.write(bytes); }
    QByteArray received() override { return cable.readAvailable(); }
    void vanish() override { cable.hangUp(); }
    // Pushes without waiting for room: a remote that floods.
    void pushWithoutReading(const QByteArray &bytes) override;
    // The far end of the remote USB cable; hanging it up is pulling the cable.
    PseudoTerminal cable;

private:
    QByteArray unsent;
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
    // The socket takes in at most one byte of the replies; the rest waits in the kernel and beyond.
    void stopReading() override { socket.setReadBufferSize(1); }
    QTcpSocket socket;
};

// A board in front of sgsim that reads its requests slowly: at most one line per `lineGapMs`, and
// none while more than a few kilobytes of its replies wait for the program to take them (a board
// that blocks on its own replies). Each line goes on to sgsim, whose replies come back through it;
// every line it reads is recorded with the time it was read.
class PacedBoard
{
public:
    PacedBoard(const QString &upstreamPath, int lineGapMs);
    ~PacedBoard();
    PacedBoard(const PacedBoard &) = delete;
    PacedBoard &operator=(const PacedBoard &) = delete;
    bool isOpen() const { return master >= 0 && upstream >= 0; }
    // The device the program opens as its board port.
    QString path() const { return slaveName; }
    struct Line
    {
        std::chrono::steady_clock::time_point readAt;
        QByteArray bytes; // as read, line end included
    };
    QList<Line> lines() const;
    // The most bytes that waited unread in the terminal at any time: what the program handed over and
    // the board has not read yet.
    int mostBytesWaiting() const { return mostWaiting; }
    // From now on it reads at most one line per this.
    void setLineGap(int ms) { lineGapMs = ms; }

private:
    void run();
    int master = -1;
    int slave = -1;
    int upstream = -1;
    QString slaveName;
    std::atomic<int> lineGapMs;
    mutable QMutex mutex;
    QList<Line> received;
    std::atomic<bool> stopping{false};
    std::atomic<int> mostWaiting{0};
    std::thread worker;
};

// The remote side of a mode (1 USB, 2 TCP), with the configuration lines that name it appended.
std::unique_ptr<RemoteSide> makeRemote(int mode, QString &remoteConfig);

} // namespace faults

#endif // REMOTESIDE_H

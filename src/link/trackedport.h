#ifndef TRACKEDPORT_H
#define TRACKEDPORT_H

#include <QByteArray>
#include <QSerialPort>

// A serial port that the last-gasp ends (lastgasp.h in src/app) know from the start of each open: the
// board port's path and, while it is open, its descriptor, where the RF-off request goes when the
// orderly teardown cannot run, and the lock file of either port, which they remove (registered before
// the open that creates it). Every open and close of the port, by whoever does it (the start-up, the
// transport's reconnect, the reopening after a reset, remote command mode), passes through these
// overrides, also through a QSerialPort reference.
class TrackedSerialPort : public QSerialPort
{
public:
    enum class Role { board, remote };

    explicit TrackedSerialPort(Role role);
    ~TrackedSerialPort() override;
    TrackedSerialPort(const TrackedSerialPort &) = delete;
    TrackedSerialPort &operator=(const TrackedSerialPort &) = delete;

    bool open(OpenMode mode) override;
    void close() override;

private:
    void forget();

    Role role;
};

// Where QSerialPort will create the lock file of the port of this name (as QSerialPort gives it) when it
// opens it; empty when no lock directory can be used (then the open fails).
QString serialLockFilePath(const QString &portName);

// The lock file through which the process with this id holds the port of this name (as QSerialPort
// gives it), when there is one; empty otherwise.
QByteArray serialLockFile(const QString &portName, qint64 pid);

#endif // TRACKEDPORT_H

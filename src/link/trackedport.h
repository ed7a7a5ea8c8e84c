// A serial port that the last-gasp ends know from the start of each open, and where the board write gate
// stands.

#ifndef TRACKEDPORT_H
#define TRACKEDPORT_H

#include <QByteArray>
#include <QSerialPort>

// A serial port that the last-gasp ends (lastgasp.h in src/app) know from the start of each open: the
// board port's path and, while it is open, its descriptor, where the RF-off request goes when the
// orderly teardown cannot run, and the lock file of either port, which they remove (registered before
// the open that creates it). Every open and close of the port, by whoever does it (the start-up, the
// transport's reconnect, the reopening after a reset, remote command mode), passes through these
// overrides, also through a QSerialPort reference. The board port is also where the board write gate
// (textio.h) stands: every byte written to it, through its own write or its descriptor
// (writeToDescriptorNow), passes the gate; only the last gasp (lastgasp.h) writes past it.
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

    // How many of these bytes, from the front, may go to the board now: all of them unless the gate
    // refuses them (boardWriteGateOpen). The rest of a line the board already has the start of always
    // passes, so no line is cut; what is refused gets its console line. The remote role passes all.
    qint64 bytesPassingGate(const char *data, qint64 size);
    // These bytes went to the board: whether they leave a line unfinished.
    void noteWritten(const char *data, qint64 size);

protected:
    // The board role's write asks the gate (bytesPassingGate); a write refused whole returns -1.
    qint64 writeData(const char *data, qint64 size) override;

private:
    void forget();

    Role role;
    // The last byte handed to the board was not a line end: its line is under way.
    bool lineUnderWay = false;
};

// Writes to the board port's descriptor what it takes now, without waiting and without the port's own
// write buffer; returns how many bytes went out (0 when the port is closed, full or failing, or the
// board write gate refuses them). Only while the port has nothing queued, so the order holds; the
// caller writes the rest through the port, which waits for room and reports a failure. Bytes written
// so are not reported by bytesWritten, and the port's write notification stays off. The remote
// pass-through uses it; the board's requests do not: the write-read goes through the port's own write
// and its bounded wait. Holds the board write lock (lastgasp.h in src/app) while it writes; writes
// nothing while the stop guard holds it.
qint64 writeToDescriptorNow(QSerialPort &port, const char *data, qint64 size);

// Where QSerialPort will create the lock file of the port of this name (as QSerialPort gives it) when it
// opens it; empty when no lock directory can be used (then the open fails).
QString serialLockFilePath(const QString &portName);

// The lock file through which the process with this id holds the port of this name (as QSerialPort
// gives it), when there is one; empty otherwise.
QByteArray serialLockFile(const QString &portName, qint64 pid);

#endif // TRACKEDPORT_H

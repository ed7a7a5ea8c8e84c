// The tracked serial port: the last gasp's knowledge of each open, the board write gate on every write, the
// direct descriptor write, and where Qt puts a port's lock file.

#include "trackedport.h"

#include "lastgasp.h"
#include "signalsafe.h"
#include "textio.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

#include <unistd.h>

namespace {

// The device a port name stands for, as QSerialPort opens it: a path as given, a bare name in /dev.
QString deviceLocation(const QString &portName)
{
    const bool path = portName.startsWith(QLatin1Char('/')) || portName.startsWith(QLatin1String("./")) ||
                      portName.startsWith(QLatin1String("../"));
    return path ? portName : QLatin1String("/dev/") + portName;
}

int lockSlot(TrackedSerialPort::Role role)
{
    return role == TrackedSerialPort::Role::board ? 0 : 1;
}

} // namespace

TrackedSerialPort::TrackedSerialPort(Role role) : role(role) {}

TrackedSerialPort::~TrackedSerialPort()
{
    // QSerialPort's own destructor closes the port without passing through close() below.
    forget();
}

bool TrackedSerialPort::open(OpenMode mode)
{
    // Known before QSerialPort::open starts: it creates the lock file before it opens the device, and a
    // signal in between must find both the path to write RF off to and the lock to remove.
    if (role == Role::board)
        setLastGaspPortPath(QFile::encodeName(deviceLocation(portName())));
    setHeldLockFile(lockSlot(role), QFile::encodeName(serialLockFilePath(portName())));
    if (!QSerialPort::open(mode)) {
        // Qt has removed its lock again; one at that path now is another process's. The board's path
        // stays: it is still the best place for a last RF-off.
        setHeldLockFile(lockSlot(role), QByteArray());
        return false;
    }
    if (role == Role::board)
        setLastGaspDescriptor(int(handle()));
    // The lock as found, in case it is not where we expected it.
    const QByteArray found = serialLockFile(portName(), ::getpid());
    if (!found.isEmpty())
        setHeldLockFile(lockSlot(role), found);
    return true;
}

void TrackedSerialPort::close()
{
    // Forgotten before the descriptor is closed, so a handler never writes to a number the system may
    // already have given to another file.
    forget();
    QSerialPort::close();
}

qint64 TrackedSerialPort::bytesPassingGate(const char *data, qint64 size)
{
    if (role != Role::board || size <= 0)
        return size;
    // The rest of a line under way goes out whatever happened since its start (a stop signal may land
    // between two writes of one line): the board must not be left with half a command.
    qint64 rest = 0;
    if (lineUnderWay) {
        const void *end = std::memchr(data, '\n', size_t(size));
        rest = end ? static_cast<const char *>(end) - data + 1 : size;
    }
    const QByteArray next = QByteArray::fromRawData(data + rest, int(size - rest));
    if (next.isEmpty() || boardWriteGateOpen(next))
        return size;
    noteBoardWriteRefused(next);
    return rest;
}

void TrackedSerialPort::noteWritten(const char *data, qint64 size)
{
    if (size > 0)
        lineUnderWay = data[size - 1] != '\n';
}

qint64 TrackedSerialPort::writeData(const char *data, qint64 size)
{
    const qint64 passing = bytesPassingGate(data, size);
    if (passing <= 0 && size > 0)
        return -1;
    const qint64 written = QSerialPort::writeData(data, passing);
    if (written > 0)
        noteWritten(data, written);
    return written;
}

void TrackedSerialPort::forget()
{
    lineUnderWay = false;
    if (role == Role::board)
        setLastGaspDescriptor(-1);
    setHeldLockFile(lockSlot(role), QByteArray());
}

qint64 writeToDescriptorNow(QSerialPort &port, const char *data, qint64 size)
{
    if (!port.isOpen() || port.bytesToWrite() > 0)
        return 0;
    auto *tracked = dynamic_cast<TrackedSerialPort *>(&port);
    if (tracked)
        size = tracked->bytesPassingGate(data, size);
    // Under the board write lock (lastgasp.h), so the stop guard's RF-off never goes beside these
    // bytes; while the guard holds it, everything goes through the port.
    if (!tryLockBoardWrites())
        return 0;
    // No wait: what the descriptor does not take now (full, or failing) goes through the port.
    const qint64 written =
        qint64(writeToDescriptor(int(port.handle()), data, size_t(size > 0 ? size : 0), 0).written);
    unlockBoardWrites();
    if (tracked)
        tracked->noteWritten(data, written);
    return written;
}

namespace {

// Qt 5's QSerialPort on Linux locks a port it opens with a QLockFile named "LCK.." and the port's name
// (the system location without "/dev/"), each "/" made "_", in the first of these directories that it
// can use; the file's first line is the process id. Qt treats the lock of a process that is gone as
// stale, but other serial programs (or a process id used again) need not, so a process that ends
// without closing the port removes it itself.
const char *const lock_directories[] = {
#include "lock_directories.def"
};

QString lockFileName(const QString &portName)
{
    QString name = portName;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QLatin1String("/LCK..") + name;
}

} // namespace

QString serialLockFilePath(const QString &portName)
{
    // Qt's rule for "can use": a readable directory that holds the file already or is writable.
    const QString name = lockFileName(portName);
    for (const char *directory : lock_directories) {
        const QFileInfo info{QLatin1String(directory)};
        const QString path = QLatin1String(directory) + name;
        if (info.isReadable() && (QFileInfo::exists(path) || info.isWritable()))
            return path;
    }
    return QString();
}

QByteArray serialLockFile(const QString &portName, qint64 pid)
{
    const QString name = lockFileName(portName);
    const QByteArray holder = QByteArray::number(pid);
    for (const char *directory : lock_directories) {
        QFile file(QLatin1String(directory) + name);
        if (file.open(QIODevice::ReadOnly) && file.readLine().trimmed() == holder)
            return QFile::encodeName(file.fileName());
    }
    return QByteArray();
}

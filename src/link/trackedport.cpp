#include "trackedport.h"

#include "lastgasp.h"

#include <QFile>

#include <unistd.h>

namespace {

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
    if (!QSerialPort::open(mode))
        return false;
    if (role == Role::board)
        setLastGaspDescriptor(int(handle()));
    setHeldLockFile(lockSlot(role), serialLockFile(portName(), ::getpid()));
    return true;
}

void TrackedSerialPort::close()
{
    // Forgotten before the descriptor is closed, so a handler never writes to a number the system may
    // already have given to another file.
    forget();
    QSerialPort::close();
}

void TrackedSerialPort::forget()
{
    if (role == Role::board)
        setLastGaspDescriptor(-1);
    setHeldLockFile(lockSlot(role), QByteArray());
}

QByteArray serialLockFile(const QString &portName, qint64 pid)
{
    // Qt 5's QSerialPort on Linux locks a port it opens with a QLockFile named "LCK.." and the port's
    // name (the system location without "/dev/"), each "/" made "_", in the first of these directories
    // that it can use; the file's first line is the process id. Qt treats the lock of a process that is
    // gone as stale, but other serial programs (or a process id used again) need not, so a process
    // that ends without closing the port removes it itself.
    static const char *const lock_directories[] = {"/var/lock",         "/etc/locks", "/var/spool/locks",
                                                   "/var/spool/uucp",   "/tmp",       "/var/tmp",
                                                   "/var/lock/lockdev", "/run/lock"};
    QString name = portName;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QByteArray holder = QByteArray::number(pid);
    for (const char *directory : lock_directories) {
        QFile file(QLatin1String(directory) + QLatin1String("/LCK..") + name);
        if (file.open(QIODevice::ReadOnly) && file.readLine().trimmed() == holder)
            return QFile::encodeName(file.fileName());
    }
    return QByteArray();
}

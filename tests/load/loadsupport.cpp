#include "loadsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

ProcessUsage processUsage(qint64 pid)
{
    ProcessUsage usage;
    const QString base = QStringLiteral("/proc/%1/").arg(pid);
    usage.descriptors =
        QDir(base + "fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size();
    QFile status(base + "status");
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                usage.residentKb = line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    QFile stat(base + "stat");
    if (stat.open(QIODevice::ReadOnly)) {
        // Fields after the command name (which may hold spaces) start at state, field 3.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            usage.cpuTicks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    }
    return usage;
}

int loadSize(const char *name, int quick)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : quick;
}

RemotePty::RemotePty()
{
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return;
    name = QString::fromLocal8Bit(ptsname(master));
    slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0)
        return;
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
}

RemotePty::~RemotePty()
{
    if (slave >= 0)
        ::close(slave);
    if (master >= 0)
        ::close(master);
}

void RemotePty::readSome(QByteArray &received, int waitMs)
{
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0)
        return;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(master, buffer, sizeof buffer)) > 0)
        received.append(buffer, int(n));
}

bool RemotePty::writeAll(const QByteArray &bytes, QByteArray &received, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (deadline.hasExpired())
            return false;
        const ssize_t n = ::write(master, bytes.constData() + at, size_t(bytes.size() - at));
        if (n > 0) {
            at += n;
            continue;
        }
        // Pseudo-terminal buffer full: take in what the program sent back, then wait for room.
        readSome(received, 0);
        pollfd p{master, POLLOUT | POLLIN, 0};
        ::poll(&p, 1, 10);
    }
    return true;
}

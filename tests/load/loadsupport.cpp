/*
 * Reads a process's open-descriptor count, resident memory and CPU ticks from /proc, leaving a
 * field at zero when its file cannot be read, and picks load sizes from the environment.
 */
#include "loadsupport.h"

#include <QDir>
#include <QFile>

ProcessUsage processUsage(qint64 pid)
{
    ProcessUsage usage;
    const QString base = QStringLiteral("/proc/%1/").arg(pid);
    // QDir::System is needed to count descriptors that point at sockets, pipes or devices.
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
        // Skipping ") " puts state (field 3) at index 0, so utime and stime (fields 14 and 15) sit
        // at indices 11 and 12.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            usage.cpuTicks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    }
    return usage;
}

int loadSize(const char *name, int quick)
{
    const int value = qEnvironmentVariableIntValue(name);
    // An unset, non-numeric, zero or negative value yields quick.
    return value > 0 ? value : quick;
}

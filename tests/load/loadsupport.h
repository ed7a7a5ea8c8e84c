#ifndef LOADSUPPORT_H
#define LOADSUPPORT_H

#include <QByteArray>
#include <QString>

// Shared by the load tests and the benchmarks: what a running process holds, read from /proc.
struct ProcessUsage
{
    int descriptors = 0;   // entries in /proc/<pid>/fd
    qint64 residentKb = 0; // VmRSS
    qint64 cpuTicks = 0;   // utime + stime, in clock ticks
};
ProcessUsage processUsage(qint64 pid);

// Size of a load run: the environment variable `name` when it holds a positive number, else `quick`.
// The quick size is what ctest runs; bench/load.sh sets the full sizes.
int loadSize(const char *name, int quick);

// The other end of a remote USB port: a pseudo-terminal whose slave the program opens by name. The
// slave is held open here too, so the master never sees a hang-up while the program reopens its side.
class RemotePty
{
public:
    RemotePty();
    ~RemotePty();
    RemotePty(const RemotePty &) = delete;
    RemotePty &operator=(const RemotePty &) = delete;

    bool isOpen() const { return master >= 0 && slave >= 0; }
    QString slaveName() const { return name; }
    // Writes everything, reading what arrives meanwhile into `received` so neither side stalls.
    bool writeAll(const QByteArray &bytes, QByteArray &received, int timeoutMs);
    // Appends what arrives within waitMs (returns as soon as something came).
    void readSome(QByteArray &received, int waitMs);

private:
    int master = -1;
    int slave = -1;
    QString name;
};

#endif // LOADSUPPORT_H

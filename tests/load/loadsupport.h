#ifndef LOADSUPPORT_H
#define LOADSUPPORT_H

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

#endif // LOADSUPPORT_H

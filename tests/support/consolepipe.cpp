/*
 * Wraps a pipe whose read end never blocks and whose write end does. The constructor makes both
 * ends; readAvailable drains what has arrived, and readUntil polls it against a deadline. fill
 * saturates the pipe's buffer through a second, non-blocking opening of the write end.
 */
#include "consolepipe.h"

#include <QDeadlineTimer>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

ConsolePipe::ConsolePipe()
{
    int ends[2];
    // If pipe2 fails, both descriptors stay -1, so isOpen is false and the destructor closes
    // nothing.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    readEnd = ends[0];
    writeEnd_ = ends[1];
    ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK);
}

ConsolePipe::~ConsolePipe()
{
    if (readEnd >= 0)
        ::close(readEnd);
    if (writeEnd_ >= 0)
        ::close(writeEnd_);
}

QString ConsolePipe::writePath() const
{
    return QStringLiteral("/proc/self/fd/%1").arg(writeEnd_);
}

bool ConsolePipe::fill() const
{
    // Opening the /proc path creates a new open file description, so O_NONBLOCK here leaves
    // writeEnd_ blocking, and these writes stop at EAGAIN once the pipe is full.
    const int own = ::open(qPrintable(writePath()), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (own < 0)
        return false;
    const QByteArray block(4096, '#');
    while (::write(own, block.constData(), std::size_t(block.size())) > 0) {
    }
    // What is left of the room, down to the last byte.
    while (::write(own, "#", 1) > 0) {
    }
    ::close(own);
    return true;
}

QByteArray ConsolePipe::readAvailable() const
{
    QByteArray bytes;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(readEnd, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, int(n));
    return bytes;
}

QByteArray ConsolePipe::readUntil(const QByteArray &needle, int timeoutMs, bool atEnd) const
{
    QByteArray bytes;
    QDeadlineTimer deadline(timeoutMs);
    const auto found = [&] { return atEnd ? bytes.endsWith(needle) : bytes.contains(needle); };
    while (!found() && !deadline.hasExpired()) {
        const QByteArray more = readAvailable();
        // A 1 ms sleep when nothing came keeps the loop from spinning; the deadline is checked
        // only between reads.
        if (more.isEmpty())
            QThread::msleep(1);
        bytes += more;
    }
    return bytes;
}

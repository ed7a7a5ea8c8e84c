/*
 * Opens a pseudo-terminal pair and keeps both ends open, with the slave in raw mode and the master
 * non-blocking, so a test can exchange bytes through the master. The write helpers loop over
 * non-blocking writes and poll briefly for room between tries. readAvailable drains everything
 * queued once poll reports input, and readFor and readUntil repeat it in 5 ms slices while the Qt
 * event loop runs. hangUp sets both descriptors to -1, and every method checks them, so after a
 * failed construction or a hang-up nothing is written or read.
 */
#include "pseudoterminal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

PseudoTerminal::PseudoTerminal()
{
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The chain stops at the first failure, and hangUp() closes whatever did open, so isOpen()
    // then reports false.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        hangUp();
        return;
    }
    // With a non-blocking master, write() returns at once instead of blocking when the slave's
    // input buffer is full, and the read loop in readAvailable ends when nothing is left.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    const char *name = ptsname(master);
    slaveName = QString::fromLocal8Bit(name);
    slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        hangUp();
        return;
    }
    // Raw mode means no echo, no line editing and no CR/LF translation, so bytes pass unchanged in
    // both directions, as on a serial line.
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
}

bool PseudoTerminal::stopOutput(bool stopped)
{
    // Returns false when the slave is closed or tcflow fails.
    return slave >= 0 && tcflow(slave, stopped ? TCOOFF : TCOON) == 0;
}

PseudoTerminal::~PseudoTerminal()
{
    hangUp();
}

bool PseudoTerminal::write(const QByteArray &bytes, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    qsizetype at = 0;
    while (master >= 0 && at < bytes.size()) {
        const ssize_t n = ::write(master, bytes.constData() + at, size_t(bytes.size() - at));
        if (n > 0) {
            at += n;
            continue;
        }
        // The deadline is checked only after a write took nothing, so even with timeoutMs 0 the
        // first write still runs, and a transfer that keeps progressing is never cut short.
        if (deadline.hasExpired())
            return false;
        // Waits up to 10 ms for room; the result is not needed because the loop retries the write
        // either way.
        pollfd p{master, POLLOUT, 0};
        ::poll(&p, 1, 10);
    }
    return master >= 0;
}

qint64 PseudoTerminal::writeSome(const QByteArray &bytes)
{
    qint64 at = 0;
    while (master >= 0 && at < bytes.size()) {
        const ssize_t n = ::write(master, bytes.constData() + at, size_t(bytes.size() - at));
        // Stops at the first write that takes nothing. Example: 10 bytes with room for 4 returns
        // 4, and the caller sends bytes.mid(4) later.
        if (n <= 0)
            break;
        at += n;
    }
    return at;
}

bool PseudoTerminal::writeAll(const QByteArray &bytes, QByteArray &received, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    qsizetype at = 0;
    while (at < bytes.size()) {
        // Unlike write(), the deadline is checked before each try, so an already expired timeout
        // writes nothing and returns false.
        if (master < 0 || deadline.hasExpired())
            return false;
        const ssize_t n = ::write(master, bytes.constData() + at, size_t(bytes.size() - at));
        if (n > 0) {
            at += n;
            continue;
        }
        // Buffer full: take in what the other side sent back, then wait for room.
        received += readAvailable(0);
        // Waking on POLLIN as well lets replies be drained as soon as they arrive.
        pollfd p{master, POLLOUT | POLLIN, 0};
        ::poll(&p, 1, 10);
    }
    return true;
}

QByteArray PseudoTerminal::readAvailable(int waitMs)
{
    QByteArray bytes;
    if (master < 0)
        return bytes;
    pollfd p{master, POLLIN, 0};
    // Returns empty when nothing arrived within waitMs, when poll fails, or when only hang-up or
    // error events were reported.
    if (::poll(&p, 1, waitMs) <= 0 || !(p.revents & POLLIN))
        return bytes;
    char buffer[65536];
    ssize_t n;
    // Reads until the non-blocking master has no more data or fails, so one call may return
    // several buffers' worth.
    while ((n = ::read(master, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, int(n));
    return bytes;
}

// Short slices with the event loop running in between.
QByteArray PseudoTerminal::readFor(int timeoutMs)
{
    QByteArray collected;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Each slice runs events first, then polls for 5 ms. The loop always lasts until the
        // deadline, even after data arrived.
        QCoreApplication::processEvents();
        collected += readAvailable(5);
    }
    return collected;
}

QByteArray PseudoTerminal::readUntil(const QByteArray &needle, int timeoutMs)
{
    QByteArray collected;
    QDeadlineTimer deadline(timeoutMs);
    // The needle is searched in the whole collection, so a needle split across two reads is still
    // found. Bytes read after it are returned too.
    while (!collected.contains(needle) && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        collected += readAvailable(5);
    }
    return collected;
}

void PseudoTerminal::hangUp()
{
    // Each descriptor is reset to -1, so a second call, such as the destructor after an explicit
    // hangUp, closes nothing twice.
    if (slave >= 0)
        ::close(slave);
    slave = -1;
    if (master >= 0)
        ::close(master);
    master = -1;
}

/*
 * Works the master end of a pseudo-terminal whose slave path the code under test opens as a serial
 * port. Reads poll the master in short slices while running the event loop. The optional responder
 * thread splits incoming bytes into "\n"-ended lines, records each under the mutex and answers it
 * with the pieces of a matching script entry. The stop flag ends that thread, so the destructor
 * and hangUp join it before closing the descriptors.
 */
#include "tst_link2_pty.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMutexLocker>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Returns one read of at most 4096 bytes, or an empty array on timeout, poll error or end of file.
QByteArray readAvailable(int fd, int waitMs)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0 || !(p.revents & POLLIN))
        return {};
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
}

} // namespace

PtyPeer::PtyPeer()
{
    char name[128] = {};
    if (::openpty(&masterFd, &slaveFd, name, nullptr, nullptr) != 0)
        qFatal("openpty failed: %s", strerror(errno));
    // Raw mode, so the terminal neither echoes nor translates line ends and bytes pass unchanged
    // both ways.
    termios attributes;
    ::tcgetattr(slaveFd, &attributes);
    ::cfmakeraw(&attributes);
    ::tcsetattr(slaveFd, TCSANOW, &attributes);
    slave = QString::fromLocal8Bit(name);
}

PtyPeer::~PtyPeer()
{
    // Joined before the descriptors close, so the responder never reads a closed descriptor.
    stop = true;
    if (responder.joinable())
        responder.join();
    if (masterFd >= 0)
        ::close(masterFd);
    if (slaveFd >= 0)
        ::close(slaveFd);
}

void PtyPeer::write(const QByteArray &bytes)
{
    if (masterFd >= 0)
        (void)!::write(masterFd, bytes.constData(), size_t(bytes.size()));
}

// Short slices with the event loop running in between, so that writes queued in a QSerialPort go out.
QByteArray PtyPeer::readFor(int timeoutMs)
{
    QByteArray collected;
    QDeadlineTimer deadline(timeoutMs);
    // Always runs until the deadline, even after the data has stopped.
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents();
        collected += readAvailable(masterFd, 5);
    }
    return collected;
}

QByteArray PtyPeer::readUntil(const QByteArray &needle, int timeoutMs)
{
    QByteArray collected;
    QDeadlineTimer deadline(timeoutMs);
    while (!collected.contains(needle) && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        collected += readAvailable(masterFd, 5);
    }
    return collected;
}

void PtyPeer::hangUp()
{
    stop = true;
    if (responder.joinable())
        responder.join();
    ::close(slaveFd);
    // -1 marks each side closed, so the destructor skips a second close.
    slaveFd = -1;
    ::close(masterFd);
    masterFd = -1;
}

void PtyPeer::setReply(const QByteArray &prefix, const QList<Piece> &pieces)
{
    QMutexLocker lock(&mutex);
    script.insert(prefix, pieces);
}

void PtyPeer::startResponder()
{
    responder = std::thread([this] { respond(); });
}

QList<QByteArray> PtyPeer::requests()
{
    QMutexLocker lock(&mutex);
    return received;
}

void PtyPeer::clearRequests()
{
    QMutexLocker lock(&mutex);
    received.clear();
}

void PtyPeer::respond()
{
    QByteArray pending;
    while (!stop) {
        pending += readAvailable(masterFd, 10);
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end + 1);
            pending.remove(0, end + 1);
            QList<Piece> pieces;
            {
                QMutexLocker lock(&mutex);
                received.append(line);
                // The map iterates in key order, so the last matching prefix wins: for the line
                // "ABC\n" the entry "AB" beats "A".
                for (auto it = script.constBegin(); it != script.constEnd(); ++it)
                    if (line.startsWith(it.key()))
                        pieces = it.value();
            }
            // The pieces are sent outside the lock, so their delays never block setReply or
            // requests.
            for (const Piece &piece : pieces) {
                if (piece.delayMs > 0)
                    ::usleep(useconds_t(piece.delayMs) * 1000);
                write(piece.bytes);
            }
        }
    }
}

int consoleLinesContaining(const QString &text)
{
    int n = 0;
    for (const QString &line : ConsoleCapture::lines())
        n += line.contains(text) ? 1 : 0;
    return n;
}

void writeConfig(const QString &content)
{
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/config.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write config.txt");
    file.write(content.toUtf8());
}

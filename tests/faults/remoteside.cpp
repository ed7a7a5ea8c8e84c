/*
 * Implements the far ends used by the fault scenarios and the paced board that sits between the
 * program and sgsim. The paced board's constructor opens a pseudo-terminal pair and the upstream
 * device. It starts a worker thread only when the master, the slave and the upstream all opened.
 * That thread relays upstream replies to the program and forwards at most one program line per gap
 * upstream, recording each line. The destructor stops and joins the thread before closing the
 * descriptors.
 */
#include "remoteside.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace faults {

bool TcpRemote::connectTo()
{
    // The program may still be starting its server: tried again for a while.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        socket.connectToHost(QStringLiteral("127.0.0.1"), remoteTcpPort);
        if (socket.waitForConnected(1000))
            return true;
        // The failed attempt is aborted so the next connectToHost starts from an unconnected
        // socket.
        socket.abort();
        QTest::qWait(200);
    }
    return false;
}

void UsbRemote::pushWithoutReading(const QByteArray &bytes)
{
    // `bytes` is taken up only when nothing is left from an earlier push.
    if (unsent.isEmpty())
        unsent = bytes;
    // writeSome reports how many bytes went out, and those are dropped from the front, so a
    // partial write resumes where it stopped.
    unsent.remove(0, int(cable.writeSome(unsent)));
    if (!unsent.isEmpty())
        QThread::msleep(1); // full: the program has not taken the last push yet
}

namespace {
// Replies of the paced board waiting for the program beyond this: it reads no further request.
constexpr int pacedBoardRepliesHeldMax = 4096;

void makeRaw(int fd)
{
    // Raw mode turns off echo and line handling, so bytes pass through unchanged in both
    // directions.
    termios mode{};
    if (tcgetattr(fd, &mode) == 0) {
        cfmakeraw(&mode);
        tcsetattr(fd, TCSANOW, &mode);
    }
}
} // namespace

PacedBoard::PacedBoard(const QString &upstreamPath, int lineGapMs) : lineGapMs(lineGapMs)
{
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return;
    // The master is non-blocking, so the worker's reads and writes return at once instead of
    // stalling its loop.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    slaveName = QString::fromLocal8Bit(ptsname(master));
    // Held open here too, so the program's closing and reopening of its port never hangs it up.
    slave = ::open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0)
        makeRaw(slave);
    upstream =
        ::open(QFile::encodeName(upstreamPath).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (upstream >= 0)
        makeRaw(upstream);
    if (isOpen() && slave >= 0)
        worker = std::thread([this] { run(); });
}

PacedBoard::~PacedBoard()
{
    stopping = true;
    if (worker.joinable())
        worker.join();
    for (int fd : {master, slave, upstream})
        if (fd >= 0)
            ::close(fd);
}

QList<PacedBoard::Line> PacedBoard::lines() const
{
    QMutexLocker lock(&mutex);
    return received;
}

void PacedBoard::run()
{
    QByteArray toProgram, line;
    auto nextRead = std::chrono::steady_clock::now();
    char buffer[4096];
    while (!stopping) {
        const auto now = std::chrono::steady_clock::now();
        // Reading waits while more than 4096 reply bytes are held or the gap has not passed. For
        // example, with a 50 ms gap and a line read at t, the next read comes at t+50 ms at the
        // earliest.
        const bool mayRead = toProgram.size() <= pacedBoardRepliesHeldMax && now >= nextRead;
        int waiting = 0;
        // FIONREAD counts the bytes the program wrote that are still unread, and the peak is kept.
        if (::ioctl(master, FIONREAD, &waiting) == 0 && waiting > mostWaiting)
            mostWaiting = waiting;
        pollfd fds[2] = {{master, short((mayRead ? POLLIN : 0) | (toProgram.isEmpty() ? 0 : POLLOUT)), 0},
                         {upstream, POLLIN, 0}};
        ::poll(fds, 2, 1);
        const ssize_t got = ::read(upstream, buffer, sizeof buffer);
        if (got > 0)
            toProgram.append(buffer, int(got));
        if (!toProgram.isEmpty()) {
            const ssize_t n = ::write(master, toProgram.constData(), size_t(toProgram.size()));
            if (n > 0)
                toProgram.remove(0, int(n));
        }
        if (!mayRead)
            continue;
        // One line at most per gap, byte by byte, so the rest stays in the terminal for the program.
        char c;
        while (::read(master, &c, 1) == 1) {
            line += c;
            if (c != '\n')
                continue;
            {
                QMutexLocker lock(&mutex);
                received.append({std::chrono::steady_clock::now(), line});
            }
            // The line is retried until all of it reaches sgsim, with a 200 µs sleep whenever a
            // write takes nothing.
            for (qsizetype at = 0; at < line.size();) {
                const ssize_t n = ::write(upstream, line.constData() + at, size_t(line.size() - at));
                if (n > 0)
                    at += n;
                else
                    ::usleep(200);
            }
            line.clear();
            nextRead = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(lineGapMs));
            break;
        }
    }
}

std::unique_ptr<RemoteSide> makeRemote(int mode, QString &remoteConfig)
{
    // Any mode other than 1 gives a TCP remote and leaves the configuration unchanged.
    if (mode != 1)
        return std::make_unique<TcpRemote>();
    auto usb = std::make_unique<UsbRemote>();
    // The input_port line is added only when the pseudo-terminal opened.
    if (usb->cable.isOpen())
        remoteConfig += "input_port = " + usb->cable.slavePath() + "\n";
    return usb;
}

} // namespace faults

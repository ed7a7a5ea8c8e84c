/*
 * Emulates the board on a pseudo-terminal inside the test process. The constructor opens the
 * master, makes the slave raw, publishes the slave under a symlink and starts a worker thread in
 * run(). run reads request lines from the master and writes back the reply that replyFor picks.
 * The test thread and the worker share the reply tables and the request list under one mutex, plus
 * the atomics stopping and answered. The destructor stops and joins the worker before it closes
 * the descriptors.
 */
#include "fakeboard.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMutexLocker>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Keyword of a request line: the text between "$" and the first ",".
QString keywordOf(const QString &line)
{
    // "$FCG,1" gives "FCG"; "$IDN", which has no comma, gives "IDN".
    QString text = line;
    if (text.startsWith('$'))
        text.remove(0, 1);
    return text.section(',', 0, 0);
}

} // namespace

FakeBoard::FakeBoard(const QString &linkPath) : link(linkPath)
{
    master = posix_openpt(O_RDWR | O_NOCTTY);
    // On any failure master is -1, so isOpen() is false and no worker is started.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        if (master >= 0)
            ::close(master);
        master = -1;
        return;
    }
    const char *slaveName = ptsname(master);
    slavePath = QString::fromLocal8Bit(slaveName);
    // Held open for the whole run, so the master never sees a hang-up when the program closes its side.
    slave = ::open(slaveName, O_RDWR | O_NOCTTY);
    // cfmakeraw turns off echo and line translation, so the program's bytes arrive unchanged and
    // none are echoed back into its input.
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);

    // symlink fails on an existing path, so a leftover link at the same path is removed first.
    QFile::remove(link);
    if (::symlink(slaveName, QFile::encodeName(link).constData()) != 0) {
        ::close(slave);
        ::close(master);
        master = slave = -1;
        return;
    }
    worker = std::thread([this] { run(); });
}

FakeBoard::~FakeBoard()
{
    // The worker checks this flag after each poll of at most 20 ms, so join waits about that long,
    // plus any reply still being written.
    stopping = true;
    if (worker.joinable())
        worker.join();
    if (slave >= 0)
        ::close(slave);
    if (master >= 0)
        ::close(master);
    // Only our own link: a newer board may have taken the same path since.
    if (!slavePath.isEmpty() && QFile::symLinkTarget(link) == slavePath)
        QFile::remove(link);
}

void FakeBoard::queueReply(const QString &keyword, const QString &reply)
{
    queueReplyPieces(keyword, {reply.toUtf8()}, 0);
}

void FakeBoard::queueReplyPieces(const QString &keyword, const QList<QByteArray> &pieces, int gapMicroseconds)
{
    QMutexLocker lock(&mutex);
    // Each keyword has its own first-in, first-out queue.
    queued[keyword].enqueue(Reply{pieces, gapMicroseconds});
}

void FakeBoard::clearQueuedReplies()
{
    QMutexLocker lock(&mutex);
    queued.clear();
}

void FakeBoard::setReply(const QString &keyword, const QString &reply)
{
    QMutexLocker lock(&mutex);
    standing[keyword] = reply;
}

QStringList FakeBoard::requests() const
{
    QMutexLocker lock(&mutex);
    return received;
}

QStringList FakeBoard::requests(const QString &keyword) const
{
    QStringList matching;
    for (const QString &line : requests())
        if (keywordOf(line) == keyword)
            matching << line;
    return matching;
}

void FakeBoard::clearRequests()
{
    QMutexLocker lock(&mutex);
    received.clear();
    // Both are reset together, so waitUntilAnswered compares counts taken from this point on.
    answered = 0;
}

bool FakeBoard::waitUntilAnswered(int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // Blocks the calling thread without running the Qt event loop, checking every 100 µs.
    while (answered.load() < requests().size()) {
        if (deadline.hasExpired())
            return false;
        ::usleep(100);
    }
    return true;
}

QString FakeBoard::defaultReply(const QString &keyword)
{
    static const QMap<QString, QString> replies = {
        {"IDN", "$IDN,1,Fake Maker,Fake Board,FB-0001\r\n"},
        {"VER", "$VER,1,0,1,6,4,0\r\n"},
        {"ST", "$ST,1,0,0\r\n"},
        {"ECG", "$ECG,1,0\r\n"},
        {"PATG", "$PATG,1,0\r\n"},
        {"CSG", "$CSG,1,0\r\n"},
        {"FCG", "$FCG,1,2450.000000\r\n"},
        {"PCG", "$PCG,1,0.000000\r\n"},
        {"PWRG", "$PWRG,1,0.100000\r\n"},
        {"PWRDG", "$PWRDG,1,20.000000\r\n"},
        {"PWRSGDG", "$PWRSGDG,1,0.000000\r\n"},
        {"MCG", "$MCG,1,0.000000\r\n"},
        {"GCG", "$GCG,1,0.000000\r\n"},
        {"PTG", "$PTG,1,35.0\r\n"},
        {"DCG", "$DCG,1,1000,0,1,0,0,0,0,0.0,100\r\n"},
        {"DLCG", "$DLCG,1,2400.0,2500.0,2400.0,1.0,0.5,0\r\n"},
        {"DLEG", "$DLEG,1,0\r\n"},
        {"ALCG", "$ALCG,1,0.85,1.20,0.20\r\n"},
        {"ALEG", "$ALEG,1,0\r\n"},
        {"FWDG", "$FWDG,1,0,9.0\r\n"},
        {"RFLG", "$RFLG,1,0,9.0\r\n"},
        {"PPDG", "$PPDG,1,40.0,20.0\r\n"},
    };
    // Keywords not in the table get an acknowledgement: "FCS" gives "$FCS,1,OK\r\n".
    return replies.value(keyword, "$" + keyword + ",1,OK\r\n");
}

FakeBoard::Reply FakeBoard::replyFor(const QString &line)
{
    const QString keyword = keywordOf(line);
    QMutexLocker lock(&mutex);
    // The line is recorded before its reply is chosen, so it shows in requests() while the reply
    // is still being written.
    received << line;
    // value() gives an empty queue for an unknown keyword without adding one. Precedence example:
    // after queueReply("FCG", A) and setReply("FCG", B), the first "$FCG,1" gets A and every later
    // one gets B.
    if (!queued.value(keyword).isEmpty())
        return queued[keyword].dequeue();
    if (standing.contains(keyword))
        return Reply{{standing.value(keyword).toUtf8()}, 0};
    return Reply{{defaultReply(keyword).toUtf8()}, 0};
}

void FakeBoard::run()
{
    QByteArray pending;
    while (!stopping) {
        pollfd fd{master, POLLIN, 0};
        // The 20 ms timeout is what bounds how long a stop request waits.
        if (::poll(&fd, 1, 20) <= 0 || !(fd.revents & POLLIN))
            continue;
        char buffer[512];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        // Bytes are kept across reads. A request split over two reads is handled once its "\n"
        // arrives, and several requests in one read are answered in order.
        pending.append(buffer, int(n));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            const Reply reply = replyFor(line);
            for (int i = 0; i < reply.pieces.size(); ++i) {
                const QByteArray &piece = reply.pieces.at(i);
                // The gap comes only between pieces, never before the first.
                if (i > 0 && reply.gapMicroseconds > 0)
                    ::usleep(useconds_t(reply.gapMicroseconds));
                // A failed write gives up the rest of this reply, yet the request still counts as
                // answered.
                if (!piece.isEmpty() && ::write(master, piece.constData(), size_t(piece.size())) < 0)
                    break;
            }
            // Counted only after the last piece is written, which is what waitUntilAnswered waits
            // for.
            ++answered;
        }
    }
}

/*
 * Simulates a board on a pseudo-terminal. A worker thread started by the constructor gathers
 * incoming bytes into "\n"-ended request lines, runs the optional hook, and writes the reply that
 * replyFor picks, piece by piece, with its delays. The test thread scripts replies and reads the
 * record of requests. The queues, standing replies, record and hook are shared with the worker
 * under one mutex, while answered and stopping are atomics. The destructor sets stopping and joins
 * the worker, which checks the flag once per loop pass.
 */
#include "fakeboard.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMutexLocker>

#include <unistd.h>

namespace {

// Keyword of a request line: the text between "$" and the first ",".
QString keywordOf(const QString &line)
{
    // Example: "$FCG,1" gives "FCG", and a line without a comma gives all of its text after the
    // "$".
    QString text = line;
    if (text.startsWith('$'))
        text.remove(0, 1);
    return text.section(',', 0, 0);
}

QString withoutLineEnd(const QByteArray &line)
{
    // Only one trailing "\n" is dropped; a "\r" before it remains.
    return QString::fromUtf8(line.endsWith('\n') ? line.chopped(1) : line);
}

QList<FakeBoard::Piece> whole(const QString &reply)
{
    // One piece with no delay.
    return {{0, reply.toUtf8()}};
}

} // namespace

FakeBoard::FakeBoard(const QString &linkPath) : FakeBoard(Unscripted::DefaultReply, linkPath) {}

FakeBoard::FakeBoard(Unscripted unscripted, const QString &linkPath) : link(linkPath), unscripted(unscripted)
{
    // Without a terminal no link is made and no worker starts.
    if (!pty.isOpen())
        return;
    if (!link.isEmpty()) {
        // An earlier file or link at that path would make symlink fail, so it is removed first.
        QFile::remove(link);
        if (::symlink(QFile::encodeName(pty.slavePath()).constData(), QFile::encodeName(link).constData()) !=
            0) {
            pty.hangUp();
            return;
        }
        linked = true;
    }
    // Started last, once every member the worker touches is set up.
    worker = std::thread([this] { run(); });
}

FakeBoard::~FakeBoard()
{
    // Set before the join so that the worker's loop ends after its current pass, including any
    // reply delays it is sleeping through.
    stopping = true;
    if (worker.joinable())
        worker.join();
    // Only our own link: a newer board may have taken the same path since.
    if (linked && QFile::symLinkTarget(link) == pty.slavePath())
        QFile::remove(link);
}

bool FakeBoard::isOpen() const
{
    return pty.isOpen();
}

void FakeBoard::queueReply(const QString &keyword, const QString &reply)
{
    QMutexLocker lock(&mutex);
    queued[keyword].enqueue(whole(reply));
}

void FakeBoard::queueReplyPieces(const QString &keyword, const QList<QByteArray> &pieces, int gapMicroseconds)
{
    QList<Piece> reply;
    for (const QByteArray &bytes : pieces)
        reply.append({0, bytes, reply.isEmpty() ? 0 : gapMicroseconds});
    QMutexLocker lock(&mutex);
    queued[keyword].enqueue(reply);
}

void FakeBoard::clearQueuedReplies()
{
    QMutexLocker lock(&mutex);
    queued.clear();
}

void FakeBoard::setReply(const QString &keyword, const QString &reply)
{
    setReply(keyword, whole(reply));
}

void FakeBoard::setReply(const QString &keyword, const QList<Piece> &pieces)
{
    QMutexLocker lock(&mutex);
    // Replaces any earlier standing reply; queued one-shot replies for the keyword still come
    // first.
    standing[keyword] = pieces;
}

QStringList FakeBoard::requests() const
{
    QStringList lines;
    for (const QByteArray &line : requestLines())
        lines << withoutLineEnd(line);
    return lines;
}

QStringList FakeBoard::requests(const QString &keyword) const
{
    QStringList matching;
    for (const QString &line : requests())
        if (keywordOf(line) == keyword)
            matching << line;
    return matching;
}

QList<QByteArray> FakeBoard::requestLines() const
{
    QMutexLocker lock(&mutex);
    return received;
}

void FakeBoard::clearRequests()
{
    QMutexLocker lock(&mutex);
    received.clear();
    // Reset together with received, so that waitUntilAnswered compares two counts that start from
    // the same point.
    answered = 0;
}

bool FakeBoard::waitUntilAnswered(int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // A line is recorded in replyFor before its reply is written, and answered grows only after
    // the last piece. The counts are therefore equal only once every recorded request has been
    // written out; polling happens every 100 µs.
    while (answered.load() < requestLines().size()) {
        if (deadline.hasExpired())
            return false;
        ::usleep(100);
    }
    return true;
}

void FakeBoard::onRequest(std::function<void(const QString &line)> hook)
{
    QMutexLocker lock(&mutex);
    requestHook = std::move(hook);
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
    // Unknown keywords get a generic acknowledgement: "PWRS" gives "$PWRS,1,OK\r\n".
    return replies.value(keyword, "$" + keyword + ",1,OK\r\n");
}

QList<FakeBoard::Piece> FakeBoard::replyFor(const QByteArray &line)
{
    const QString keyword = keywordOf(withoutLineEnd(line));
    QMutexLocker lock(&mutex);
    received << line;
    // value() does not insert an empty queue for a new keyword; operator[] is reached only when a
    // queued reply exists.
    if (!queued.value(keyword).isEmpty())
        return queued[keyword].dequeue();
    if (standing.contains(keyword))
        return standing.value(keyword);
    // An empty list means nothing is written, but run still counts the request as answered.
    if (unscripted == Unscripted::Silent)
        return {};
    return whole(defaultReply(keyword));
}

void FakeBoard::run()
{
    QByteArray pending;
    while (!stopping) {
        // Bytes accumulate in pending, so a line split across reads is joined, and anything after
        // the last "\n" waits for more.
        pending += pty.readAvailable(20);
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end + 1);
            pending.remove(0, end + 1);
            std::function<void(const QString &)> hook;
            {
                QMutexLocker lock(&mutex);
                // The hook is copied under the lock and run outside it, so it may call the board's
                // locking methods while onRequest replaces it meanwhile.
                hook = requestHook;
            }
            if (hook)
                hook(withoutLineEnd(line));
            for (const Piece &piece : replyFor(line)) {
                // Example: {300, "50.0\r\n"} waits 300 × 1000 + 0 = 300000 µs before writing.
                const useconds_t delay =
                    useconds_t(piece.delayMs) * 1000 + useconds_t(piece.delayMicroseconds);
                if (delay > 0)
                    ::usleep(delay);
                if (!piece.bytes.isEmpty())
                    pty.write(piece.bytes);
            }
            // Counted after all pieces are written, even for an empty reply.
            ++answered;
        }
    }
}

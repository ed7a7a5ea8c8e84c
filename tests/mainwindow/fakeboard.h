#ifndef FAKEBOARD_H
#define FAKEBOARD_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>

// An in-process stand-in for the board on a pseudo-terminal, for tests that construct MainWindow in
// the test process and need to choose the exact reply to each request. A thread answers every request
// line: a queued one-shot reply for its keyword first, else the keyword's standing reply, else
// "$KEYWORD,1,OK" (set commands). Every request line is recorded without its "\n".
//
//   FakeBoard board(dir.filePath("sg"));           // config.txt then names HALQ_port_1 = that path
//   board.queueReply("FCG", "$FCG,1,2450\r\n");    // the next "$FCG" request gets this reply
//   w.FCG_parser(true);
//   QVERIFY(board.requests().contains("$FCG,1"));
class FakeBoard
{
public:
    explicit FakeBoard(const QString &linkPath);
    ~FakeBoard();
    FakeBoard(const FakeBoard &) = delete;
    FakeBoard &operator=(const FakeBoard &) = delete;

    bool isOpen() const { return master >= 0; }
    QString linkPath() const { return link; }

    // The next request with this keyword (without "$") gets `reply` verbatim; replies queue up.
    void queueReply(const QString &keyword, const QString &reply);
    // The same, the reply written in these pieces with `gapMicroseconds` between them, so the program
    // reads it in parts as from a slow board.
    void queueReplyPieces(const QString &keyword, const QList<QByteArray> &pieces, int gapMicroseconds);
    // Drops the replies queued and not yet asked for.
    void clearQueuedReplies();
    // Replaces the reply every later request with this keyword gets.
    void setReply(const QString &keyword, const QString &reply);

    QStringList requests() const;
    // Requests whose keyword is `keyword`.
    QStringList requests(const QString &keyword) const;
    void clearRequests();
    // Waits until every request received so far has been answered (written out); false after the bound.
    bool waitUntilAnswered(int timeoutMs) const;

    // The built-in answer for a keyword, as a board at its defaults would give it.
    static QString defaultReply(const QString &keyword);

private:
    struct Reply
    {
        QList<QByteArray> pieces;
        int gapMicroseconds = 0;
    };

    void run();
    Reply replyFor(const QString &line);

    QString link;
    QString slavePath; // the pseudo-terminal the link points to
    int master = -1;
    int slave = -1;
    std::atomic<bool> stopping{false};
    std::thread worker;

    mutable QMutex mutex;
    QMap<QString, QQueue<Reply>> queued;
    QMap<QString, QString> standing;
    QStringList received;
    std::atomic<int> answered{0}; // requests whose reply has been written, counted with `received`
};

#endif // FAKEBOARD_H

#ifndef FAKEBOARD_H
#define FAKEBOARD_H

#include "pseudoterminal.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QMutex>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <thread>

// An in-process stand-in for the board on a pseudo-terminal, for tests that need to choose the exact
// reply to each request (and its timing). A thread answers every request line ("\n"-ended) from the
// moment the board exists: a queued one-shot reply for its keyword first, else the keyword's standing
// reply, else, unless the board was made silent, the reply a board at its defaults gives
// ("$KEYWORD,1,OK" for set commands). Every request line is recorded whole.
//
//   FakeBoard board(dir.filePath("sg"));           // config.txt then names HALQ_port_1 = that path
//   board.queueReply("FCG", "$FCG,1,2450\r\n");    // the next "$FCG" request gets this reply
//   w.FCG_parser(true);
//   QVERIFY(board.requests().contains("$FCG,1"));
//
//   FakeBoard board(FakeBoard::Unscripted::Silent); // only what the test scripts is answered
//   board.setReply("FCG", {{0, "$FCG,1,24"}, {300, "50.0\r\n"}});
//   link.setup(board.slavePath(), "1");
class FakeBoard
{
public:
    // One piece of a reply: waits delayMs after the request (or the previous piece), then is sent.
    struct Piece
    {
        int delayMs;
        QByteArray bytes;
        int delayMicroseconds = 0; // added to delayMs, for pieces closer together than a millisecond
    };
    // What a request gets that the test scripted nothing for.
    enum class Unscripted { DefaultReply, Silent };

    // With a linkPath, a symbolic link there points to the terminal (taken away with the board).
    explicit FakeBoard(const QString &linkPath = QString());
    explicit FakeBoard(Unscripted unscripted, const QString &linkPath = QString());
    ~FakeBoard();
    FakeBoard(const FakeBoard &) = delete;
    FakeBoard &operator=(const FakeBoard &) = delete;

    bool isOpen() const;
    // The path the program opens: the link when one was asked for, else the terminal itself.
    QString linkPath() const { return link.isEmpty() ? pty.slavePath() : link; }
    QString slavePath() const { return pty.slavePath(); }

    // The next request with this keyword (without "$") gets `reply` verbatim; replies queue up.
    void queueReply(const QString &keyword, const QString &reply);
    // The same, the reply written in these pieces with `gapMicroseconds` between them, so the program
    // reads it in parts as from a slow board.
    void queueReplyPieces(const QString &keyword, const QList<QByteArray> &pieces, int gapMicroseconds);
    // Drops the replies queued and not yet asked for.
    void clearQueuedReplies();
    // Replaces the reply every later request with this keyword gets.
    void setReply(const QString &keyword, const QString &reply);
    void setReply(const QString &keyword, const QList<Piece> &pieces);

    // Sends bytes nobody asked for (stale input, noise).
    void write(const QByteArray &bytes) { pty.write(bytes); }

    // Request lines so far without their "\n" (a "\r" before it stays).
    QStringList requests() const;
    // Requests whose keyword is `keyword`.
    QStringList requests(const QString &keyword) const;
    // Request lines exactly as they arrived, line end included.
    QList<QByteArray> requestLines() const;
    void clearRequests();
    // Waits until every request received so far has been answered (written out); false after the bound.
    bool waitUntilAnswered(int timeoutMs) const;
    // Runs `hook` on the board's own thread for each request line (without its "\n") as it arrives,
    // before its reply: the moment the program has written the request and blocks for the reply, so
    // the hook sees what is on screen then (e.g. a grab of the offscreen screen). An empty hook ends it.
    void onRequest(std::function<void(const QString &line)> hook);

    // The built-in answer for a keyword, as a board at its defaults would give it.
    static QString defaultReply(const QString &keyword);

private:
    void run();
    QList<Piece> replyFor(const QByteArray &line);

    PseudoTerminal pty;
    QString link;
    bool linked = false;
    const Unscripted unscripted;

    mutable QMutex mutex;
    QMap<QString, QQueue<QList<Piece>>> queued;
    QMap<QString, QList<Piece>> standing;
    QList<QByteArray> received;
    std::atomic<int> answered{0}; // requests whose reply has been written, counted with `received`
    std::function<void(const QString &)> requestHook;

    std::atomic<bool> stopping{false};
    std::thread worker;
};

Q_DECLARE_METATYPE(FakeBoard::Piece)
Q_DECLARE_METATYPE(QList<FakeBoard::Piece>)

#endif // FAKEBOARD_H

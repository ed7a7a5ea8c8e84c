#ifndef TST_LINK2_PTY_H
#define TST_LINK2_PTY_H

#include "consolecapture.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>

// The far end of a pseudo-terminal, for tests of code that opens serial ports: the code under test
// opens slavePath() like a serial device, the test reads and writes the other end. Optionally a
// background thread answers request lines ("\n"-ended) from a script, like a board would.
class PtyPeer
{
public:
    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer &) = delete;
    PtyPeer &operator=(const PtyPeer &) = delete;

    QString slavePath() const { return slave; }

    // Writes bytes towards whoever has the slave side open.
    void write(const QByteArray &bytes);
    // Everything that arrives from the slave side until timeoutMs passes; runs the event loop meanwhile.
    QByteArray readFor(int timeoutMs);
    // Reads until the collected bytes hold needle or timeoutMs passes; returns what was collected.
    QByteArray readUntil(const QByteArray &needle, int timeoutMs);
    // Makes the device go away: the slave side then reports read errors until it is closed.
    void hangUp();

    // One piece of a scripted reply: wait delayMs after the request (or the previous piece), then send.
    struct Piece
    {
        int delayMs;
        QByteArray bytes;
    };
    // Answers every request line that starts with prefix by these pieces (replaces earlier scripts).
    void setReply(const QByteArray &prefix, const QList<Piece> &pieces);
    void setReply(const QByteArray &prefix, const QByteArray &reply) { setReply(prefix, {{0, reply}}); }
    // Starts answering; request lines are recorded whole, line end included.
    void startResponder();
    QList<QByteArray> requests();
    void clearRequests();

private:
    void respond();

    int masterFd = -1;
    int slaveFd = -1;
    QString slave;
    QMutex mutex;
    QMap<QByteArray, QList<Piece>> script;
    QList<QByteArray> received;
    std::atomic<bool> stop{false};
    std::thread responder;
};

Q_DECLARE_METATYPE(PtyPeer::Piece)
Q_DECLARE_METATYPE(QList<PtyPeer::Piece>)

// How many console lines hold text anywhere (ConsoleCapture itself compares whole lines).
int consoleLinesContaining(const QString &text);

// Writes config.txt beside the test executable, where the port search reads it.
void writeConfig(const QString &content);

#endif // TST_LINK2_PTY_H

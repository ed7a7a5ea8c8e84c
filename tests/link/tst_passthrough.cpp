// Remote pass-through: text from a remote side (a pseudo-terminal serial port or a loopback TCP
// socket) reaches the board port line by line, the board's output comes back byte for byte, and a board
// port in trouble is reopened (or found again) before the text is written. Characters cut between reads
// arrive whole, and a remote that goes leaves no half line behind (its whole lines go out whole).
#include "configfile.h"
#include "consolecapture.h"
#include "passthrough.h"
#include "pseudoterminal.h"
#include "simulator.h"
#include "transport.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

// The remote controller's side of remote command mode, as the test drives it: the device the
// program reads (remoteDevice) and the far end the test writes to and reads from.
class RemoteSide
{
public:
    virtual ~RemoteSide() = default;
    virtual QIODevice &device() = 0;
    virtual void send(const QByteArray &bytes) = 0;
    virtual QByteArray receiveUntil(const QByteArray &needle, int timeoutMs) = 0;
};

class PtyRemote : public RemoteSide
{
public:
    PtyRemote()
    {
        serial_Setup(port, peer.slavePath());
        port.open(QIODevice::ReadWrite);
    }
    QIODevice &device() override { return port; }
    void send(const QByteArray &bytes) override { peer.write(bytes); }
    QByteArray receiveUntil(const QByteArray &needle, int timeoutMs) override
    {
        return peer.readUntil(needle, timeoutMs);
    }

private:
    PseudoTerminal peer;
    QSerialPort port;
};

class TcpRemote : public RemoteSide
{
public:
    TcpRemote()
    {
        server.listen(QHostAddress::LocalHost, 0);
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        client.waitForConnected(5000);
        server.waitForNewConnection(5000);
        accepted = server.nextPendingConnection();
    }
    QIODevice &device() override { return *accepted; }
    void send(const QByteArray &bytes) override
    {
        client.write(bytes);
        client.flush();
    }
    QByteArray receiveUntil(const QByteArray &needle, int timeoutMs) override
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!received.contains(needle) && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            client.waitForReadyRead(5);
            received += client.readAll();
        }
        const QByteArray collected = received;
        received.clear();
        return collected;
    }
    bool ready() const { return accepted != nullptr; }
    // What has arrived at the client so far, without waiting.
    QByteArray takeReceived()
    {
        received += client.readAll();
        return std::exchange(received, QByteArray());
    }

private:
    QTcpServer server;
    QTcpSocket client;
    QTcpSocket *accepted = nullptr;
    QByteArray received;
};

std::unique_ptr<RemoteSide> makeRemote(const QString &kind)
{
    if (kind == QLatin1String("tcp"))
        return std::make_unique<TcpRemote>();
    return std::make_unique<PtyRemote>();
}

// Wires both directions the way remote command mode does: each readyRead passes what is readable, and
// the answer timer resumes a window the board did not answer.
void connectPassThrough(QIODevice &remote, QSerialPort &board, QObject &context, PassThroughState &state)
{
    QObject::connect(&remote, &QIODevice::readyRead, &context,
                     [&] { serial_RCM_Transmit(remote, board, state); });
    QObject::connect(&board, &QIODevice::readyRead, &context,
                     [&] { serial_RCM_Receive(remote, board, state); });
    QObject::connect(&state.answerTimer, &QTimer::timeout, &context,
                     [&] { serial_RCM_Resume(remote, board, state); });
}

// Wires both directions as remote command mode does under load: the board port's readyRead takes the
// board's waiting output in one pass (its line ends answer the relay's window), the answer timer
// resumes a window nobody answered, and the board's output paused for a full share resumes when the
// remote side has written.
void connectRelay(QTcpSocket &remote, QSerialPort &board, QObject &context, PassThroughState &state)
{
    QObject::connect(&remote, &QIODevice::readyRead, &context,
                     [&] { serial_RCM_Transmit(remote, board, state); });
    QObject::connect(&board, &QIODevice::readyRead, &context, [&] {
        serial_RCM_Receive(remote, board, state, BoardOutput::waiting);
        remote.flush();
    });
    QObject::connect(&board, &QIODevice::bytesWritten, &context, [&] {
        boardPortWritten(board, state);
        if (board.bytesToWrite() == 0)
            serial_RCM_Resume(remote, board, state);
    });
    QObject::connect(&state.answerTimer, &QTimer::timeout, &context,
                     [&] { serial_RCM_Resume(remote, board, state); });
    QObject::connect(&remote, &QIODevice::bytesWritten, &context, [&] {
        if (board.bytesAvailable() > 0) {
            serial_RCM_Receive(remote, board, state, BoardOutput::buffered);
            remote.flush();
        }
    });
}

// Numbered whole lines, about `bytes` long, so a byte lost, doubled or out of place shows where.
QByteArray numberedLines(const QByteArray &tag, int bytes)
{
    QByteArray text;
    for (int n = 0; text.size() < bytes; ++n)
        text +=
            tag + QByteArray::number(n).rightJustified(8, '0') + ",0123456789abcdefghijklmnopqrstuvwxyz\r\n";
    return text;
}

// A piece of remote text in a table that stands for the remote going away.
const QByteArray remoteGone = "<remote gone>";

} // namespace

class PassThroughTests : public QObject
{
    Q_OBJECT

    static void remoteKinds()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pseudo-terminal") << "pty";
        QTest::newRow("tcp") << "tcp";
    }

private slots:
    void lineReachesTheBoardAndTheReplyComesBackByteForByte_data() { remoteKinds(); }
    void lineReachesTheBoardAndTheReplyComesBackByteForByte()
    {
        QFETCH(QString, kind);
        std::unique_ptr<RemoteSide> remote = makeRemote(kind);
        SimulatorProcess sim;
        QVERIFY(sim.start());
        QSerialPort boardPort;
        serial_Setup(boardPort, sim.linkPath());
        QVERIFY(boardPort.open(QIODevice::ReadWrite));
        QObject context;
        PassThroughState state;
        connectPassThrough(remote->device(), boardPort, context, state);
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests

        remote->send("$FCS,1,2450.5\n");
        QCOMPARE(remote->receiveUntil("\r\n", 5000), QByteArray("$FCS,1,OK\r\n"));
        remote->send("$FCG,1\n");
        const QByteArray reply = remote->receiveUntil("\r\n", 5000);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\$FCG,1,2450\\.5\\d*\r\n$")).match(reply).hasMatch(),
                 reply.constData());
        QCOMPARE(sim.requestLines(), (QList<QByteArray>{"$FCS,1,2450.5\n", "$FCG,1\n"}));
        QVERIFY(capture.lines().contains(QStringLiteral("inputRX: $FCG,1\n\n")));
        QVERIFY(capture.lines().contains(QStringLiteral("outputRX: ") + QString::fromLatin1(reply) + "\n"));
    }

    // Each piece is read and logged on its own; the board gets the line once it is whole.
    void lineInTwoPiecesReachesTheBoardWhole_data() { remoteKinds(); }
    void lineInTwoPiecesReachesTheBoardWhole()
    {
        QFETCH(QString, kind);
        std::unique_ptr<RemoteSide> remote = makeRemote(kind);
        SimulatorProcess sim;
        QVERIFY(sim.start());
        QSerialPort boardPort;
        serial_Setup(boardPort, sim.linkPath());
        QVERIFY(boardPort.open(QIODevice::ReadWrite));
        QObject context;
        PassThroughState state;
        connectPassThrough(remote->device(), boardPort, context, state);
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests

        remote->send("$EC");
        QTRY_VERIFY(capture.lines().contains(QStringLiteral("inputRX: $EC\n")));
        remote->send("G,1\n");
        const QByteArray reply = remote->receiveUntil("\r\n", 5000);
        QVERIFY2(reply == "$ECG,1,0\r\n" || reply == "$ECG,1,1\r\n", reply.constData());
        QCOMPARE(sim.requestLines(), QList<QByteArray>{"$ECG,1\n"});
        const QStringList lines = capture.lines();
        const int first = lines.indexOf(QStringLiteral("inputRX: $EC\n"));
        QVERIFY(first >= 0);
        QCOMPARE(lines.indexOf(QStringLiteral("inputRX: G,1\n\n")) > first, true);
    }

    void boardThatCameBackIsFoundAgainBeforeTheWrite()
    {
        PtyRemote remote;
        SimulatorProcess sim;
        QVERIFY(sim.start());
        writeConfig(QStringLiteral("HALQ_port_1 = %1\n").arg(sim.linkPath()));
        // Opened under the device's own name, which is gone once the board comes back.
        const QString device = QFileInfo(sim.linkPath()).symLinkTarget();
        QVERIFY(!device.isEmpty());
        // The old device is held open here too until the end: a pseudo-terminal's number is given out
        // again once nobody holds it, and the returning board must not come back under the old name
        // (reopening would then rightly need no search). Taken before the port opens the device, which
        // makes it exclusive (only root opens it a second time then).
        const int oldDevice = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(oldDevice >= 0);
        const auto closeOldDevice = qScopeGuard([oldDevice] { ::close(oldDevice); });
        QSerialPort boardPort;
        serial_Setup(boardPort, device);
        QVERIFY(boardPort.open(QIODevice::ReadWrite));
        QObject context;
        PassThroughState state;
        connectPassThrough(remote.device(), boardPort, context, state);

        QVERIFY(sim.command(QStringLiteral("unplug 200")));
        QVERIFY(sim.waitForLink(false));
        QVERIFY(sim.waitForLink(true));
        QTRY_VERIFY(boardPort.error() != QSerialPort::NoError);

        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests
        remote.send("$ECG,1\n");
        const QByteArray reply = remote.receiveUntil("\r\n", 5000);
        QVERIFY2(reply.startsWith("$ECG,1,"), reply.constData());
        QCOMPARE(boardPort.portName(), sim.linkPath());
        QVERIFY(capture.lines().contains(sim.linkPath()));
        QCOMPARE(sim.requestLines().last(), QByteArray("$ECG,1\n"));
    }

    void nulCharactersPassBothWays_data() { remoteKinds(); }
    void nulCharactersPassBothWays()
    {
        QFETCH(QString, kind);
        std::unique_ptr<RemoteSide> remote = makeRemote(kind);
        PseudoTerminal board;
        QSerialPort boardPort;
        serial_Setup(boardPort, board.slavePath());
        QVERIFY(boardPort.open(QIODevice::ReadWrite));
        QObject context;
        PassThroughState state;
        connectPassThrough(remote->device(), boardPort, context, state);

        const QByteArray request("$FCS,1,\0002450\n", 13);
        remote->send(request);
        QCOMPARE(board.readUntil("\n", 3000), request);

        const QByteArray reply("$FCS,1,\000OK\r\n", 12);
        board.write(reply);
        QCOMPARE(remote->receiveUntil("\r\n", 3000), reply);
    }

    // A character cut between two reads reaches the other side whole, in both directions; bytes that
    // are no UTF-8 and a byte-order mark are passed on as they are.
    void textSplitAcrossReadsArrivesIntact_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("euro sign cut after two bytes")
            << QList<QByteArray>{"$X,\xE2\x82", "\xAC\n"} << QByteArray("$X,\xE2\x82\xAC\n");
        QTest::newRow("four-byte character in three reads")
            << QList<QByteArray>{"\xF0\x9F", "\x98", "\x80\n"} << QByteArray("\xF0\x9F\x98\x80\n");
        // Bytes only: what is no UTF-8 passes as sent, never as replacement characters.
        QTest::newRow("invalid bytes as sent")
            << QList<QByteArray>{"$X,\xFF\xFE", "\x80\n"} << QByteArray("$X,\xFF\xFE\x80\n");
        QTest::newRow("byte-order mark kept")
            << QList<QByteArray>{"\xEF\xBB", "\xBF$IDN,1\n"} << QByteArray("\xEF\xBB\xBF$IDN,1\n");
    }

    void textSplitAcrossReadsArrivesIntact()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QByteArray, expected);
        PtyRemote remote;
        PseudoTerminal board;
        QSerialPort boardPort;
        serial_Setup(boardPort, board.slavePath());
        QVERIFY(boardPort.open(QIODevice::ReadWrite));
        QObject context;
        PassThroughState state;
        connectPassThrough(remote.device(), boardPort, context, state);

        QByteArray atBoard;
        for (const QByteArray &piece : pieces) {
            remote.send(piece);
            atBoard += board.readFor(200); // each piece is a read of its own
        }
        QCOMPARE(atBoard, expected);

        QByteArray atRemote;
        for (const QByteArray &piece : pieces) {
            board.write(piece);
            atRemote += remote.receiveUntil(piece.right(1), 1000);
        }
        QCOMPARE(atRemote, expected);
    }

    // Remote text reaches the board line by line, each line's bytes unchanged up to its "\n" (the only
    // line end, as the board's): an unfinished line is held until its line end comes, and discarded,
    // never sent, when its remote goes (a piece `remoteGone` marks the end of a remote session); a line
    // longer than the hold is discarded whole, a line within it passed whole, however it is read. Over
    // TCP each piece is one read; over the pseudo-terminal reads are of its 63-byte buffer.
    void remoteTextReachesTheBoardLineByLine_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QByteArray>("boardGets");
        QTest::addColumn<QString>("console");
        const auto row = [](const char *name, const QString &kind, const QList<QByteArray> &pieces,
                            const QByteArray &boardGets, const QString &console) {
            QTest::newRow(name) << kind << pieces << boardGets << console;
        };
        const QString pty = QStringLiteral("pty"), tcp = QStringLiteral("tcp");
        const QString tooLong = QStringLiteral("Remote line longer than %1 bytes").arg(RELAY_HOLD_BYTES);

        row("half a command, remote gone, the next one's lines", pty,
            {"$PWRDS,1,-1", remoteGone, "5\n$PWRDG,1\n"}, "5\n$PWRDG,1\n",
            "Remote side gone: its unfinished line was not passed on: $PWRDS,1,-1");
        row("a line and a half, remote gone", pty, {"$ECG,1\n$FC", remoteGone, "$PCG,1\n"},
            "$ECG,1\n$PCG,1\n", "Remote side gone: its unfinished line was not passed on: $FC");
        row("whole line, remote gone: nothing held, nothing added", pty, {"$ECG,1\n", remoteGone, "$FCG,1\n"},
            "$ECG,1\n$FCG,1\n", QString());
        row("CR LF passes as sent, a lone CR is part of the line", pty,
            {"$ECG,1\r$FCG,1\r", "\n$PC", "G,1\r\n"}, "$ECG,1\r$FCG,1\r\n$PCG,1\r\n", QString());
        // A lone CR ends nothing: the next remote's line must not be joined to a held command.
        row("a line ended by a lone CR, remote gone", tcp, {"$PWRDS,1,3\r", remoteGone, "$ECS,1,0\n"},
            "$ECS,1,0\n", "Remote side gone: its unfinished line was not passed on: $PWRDS,1,3\r");

        const QByteArray longLine(RELAY_HOLD_BYTES + 100, 'x');
        row("line longer than the hold: discarded up to its line end", pty,
            {longLine, "$PWRDS,1,-15\n$ECG,1\n"}, "$ECG,1\n", tooLong);
        row("line outgrowing the hold over many reads", pty,
            {"$FCS,1,", QByteArray(RELAY_HOLD_BYTES / 2, '1'), QByteArray(RELAY_HOLD_BYTES / 2, '2'),
             "3\n$ECG,1\n"},
            "$ECG,1\n", tooLong);
        const QByteArray fullHold = "$X," + QByteArray(RELAY_HOLD_BYTES - 3, '0');
        row("line as long as the hold passes", pty, {fullHold, "\n"}, fullHold + "\n", QString());
        row("line one byte over the hold, whole in one piece: discarded", tcp, {fullHold + "0\n$ECG,1\n"},
            "$ECG,1\n", tooLong);

        // The same line, however the reads cut it, has the same outcome.
        const auto cut = [](int bytes, const QList<int> &sizes) {
            const QByteArray line = "$X," + QByteArray(bytes - 4, '7') + "\n";
            QList<QByteArray> pieces;
            int from = 0;
            for (int size : sizes) {
                pieces << line.mid(from, size);
                from += size;
            }
            pieces << "$ECG,1\n";
            return pieces;
        };
        const QByteArray within = "$X," + QByteArray(4000 - 4, '7') + "\n";
        row("5001-byte line in reads of 3000 and 2001: discarded", tcp, cut(5001, {3000, 2001}), "$ECG,1\n",
            tooLong);
        row("5001-byte line in five reads of about 1000: discarded", tcp,
            cut(5001, {1000, 1000, 1000, 1000, 1001}), "$ECG,1\n", tooLong);
        row("8001-byte line in two reads: discarded", tcp, cut(8001, {4001, 4000}), "$ECG,1\n", tooLong);
        row("4000-byte line in reads of 3000 and 1000: passed whole", tcp, cut(4000, {3000, 1000}),
            within + "$ECG,1\n", QString());
        row("4000-byte line in four reads of 1000: passed whole", tcp, cut(4000, {1000, 1000, 1000, 1000}),
            within + "$ECG,1\n", QString());
        // The limit counts bytes as sent: a line of bytes that are no UTF-8 is not grown by decoding.
        const QByteArray notText = "$X," + QByteArray(2000, '\xff');
        row("2003-byte line of 0xff bytes: passed as sent", tcp, {notText + "\n"}, notText + "\n", QString());
    }

    void remoteTextReachesTheBoardLineByLine()
    {
        QFETCH(QString, kind);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QByteArray, boardGets);
        QFETCH(QString, console);
        std::unique_ptr<RemoteSide> remote = makeRemote(kind);
        PseudoTerminal board;
        QSerialPort boardPort;
        serial_Setup(boardPort, board.slavePath());
        QVERIFY(boardPort.open(QIODevice::ReadWrite));
        QObject context;
        PassThroughState state;
        connectPassThrough(remote->device(), boardPort, context, state);
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests

        QByteArray atBoard;
        for (const QByteArray &piece : pieces) {
            if (piece == remoteGone)
                endRemoteSession(boardPort, state);
            else
                remote->send(piece);
            atBoard += board.readFor(200); // each piece is a read of its own
        }
        // A board that answers nothing holds a line behind one longer than the relay's window until
        // the answer's bound is up.
        QDeadlineTimer late(3 * RELAY_ANSWER_BOUND_MS);
        while (atBoard.size() < boardGets.size() && !late.hasExpired())
            atBoard += board.readFor(50);
        QCOMPARE(atBoard, boardGets);
        if (!console.isEmpty())
            QVERIFY2(consoleLinesContaining(console) == 1, qPrintable(capture.lines().join(" | ")));
        else
            QCOMPARE(consoleLinesContaining(QStringLiteral("not passed on")), 0);
        // Every byte read has its console line, the discarded ones too.
        QByteArray sent, logged;
        for (const QByteArray &piece : pieces)
            sent += piece == remoteGone ? QByteArray() : piece;
        for (const QString &line : capture.lines())
            if (line.startsWith(QLatin1String("inputRX: ")))
                logged += line.mid(9).chopped(1).toUtf8();
        // (The console line is the decoded text; bytes that are no UTF-8 show as replacement characters.)
        QVERIFY(logged == QString::fromUtf8(sent).toUtf8());
    }

    // The remote side goes while the board port still holds whole lines of it: they go out whole, none
    // cut, and nothing is added of the relay's own.
    void endOfRemoteSessionLeavesItsWholeLinesToGoOut()
    {
        PseudoTerminal board;
        QSerialPort boardPort;
        serial_Setup(boardPort, board.slavePath());
        QVERIFY(boardPort.open(QIODevice::ReadWrite));
        PassThroughState state;
        const QByteArray lines = numberedLines("$L", 256 * 1024);
        boardPort.write(lines);
        QVERIFY(boardPort.bytesToWrite() > 0);
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests
        endRemoteSession(boardPort, state);
        QVERIFY(boardPort.bytesToWrite() > 0);
        QCOMPARE(consoleLinesContaining(QStringLiteral("bytes of its whole lines still go to the board")), 1);
        QCOMPARE(consoleLinesContaining(QStringLiteral("not passed on")), 0);
        const QByteArray got = board.readUntil(lines.mid(lines.lastIndexOf("$L")), 10000);
        QVERIFY2(got == lines,
                 qPrintable(QStringLiteral("%1 of %2 bytes").arg(got.size()).arg(lines.size())));
        QTest::qWait(100);
        QCOMPARE(board.readAvailable(100), QByteArray());
    }

    void boardPortInTroubleIsReopenedBeforeTheWrite_data()
    {
        QTest::addColumn<bool>("fault");
        QTest::newRow("port error: reopened") << true;
        // A timed-out wait is no port fault: reopening would throw away the board's buffered output.
        QTest::newRow("timed-out wait: left open with its input") << false;
    }

    void boardPortInTroubleIsReopenedBeforeTheWrite()
    {
        QFETCH(bool, fault);
        PtyRemote remote;
        PseudoTerminal board;
        QSerialPort boardPort;
        serial_Setup(boardPort, board.slavePath());
        QVERIFY(boardPort.open(QIODevice::ReadWrite));

        board.write("$ECG,1,1\r\n");
        QTRY_COMPARE(boardPort.bytesAvailable(), qint64(10));
        if (fault) {
            // A pseudo-terminal has no modem lines, so this leaves the port reporting an error.
            boardPort.setDataTerminalReady(true);
            QCOMPARE(boardPort.error(), QSerialPort::UnsupportedOperationError);
        } else {
            boardPort.waitForReadyRead(1);
            QCOMPARE(boardPort.error(), QSerialPort::TimeoutError);
        }
        QObject context;
        PassThroughState state;
        QObject::connect(&remote.device(), &QIODevice::readyRead, &context,
                         [&] { serial_RCM_Transmit(remote.device(), boardPort, state); });

        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests
        remote.send("$ECG,1\n");
        QCOMPARE(board.readUntil("\n", 3000), QByteArray("$ECG,1\n"));
        QVERIFY(boardPort.isOpen());
        // Closing the port drops what the board had sent; a port left open keeps it.
        QCOMPARE(boardPort.bytesAvailable(), fault ? qint64(0) : qint64(10));
        QCOMPARE(consoleLinesContaining(QStringLiteral("QSerialPort::UnsupportedOperationError")),
                 fault ? 1 : 0);
        if (fault)
            QCOMPARE(boardPort.error(), QSerialPort::NoError);
    }

    // Both ways flooded at once while the board reads nothing for a while: the remote's text waits in
    // the relay's queue and behind it, and the board answers each line with one of its own once it
    // reads again. Writing to the board at once must not make the port take the terminal for an error
    // (it would be closed); every read of the board is at most its read buffer; in the end everything
    // has passed both ways, whole and in order.
    void floodBothWaysWithAStalledBoardKeepsThePortOpenAndTheOrder()
    {
        constexpr int floodBytes = 256 * 1024;
        TcpRemote remote;
        QVERIFY(remote.ready());
        auto &socket = static_cast<QTcpSocket &>(remote.device());
        PseudoTerminal board;
        QSerialPort boardPort;
        serial_Setup(boardPort, board.slavePath());
        QVERIFY(boardPort.open(QIODevice::ReadWrite));
        QList<QSerialPort::SerialPortError> portErrors;
        QObject::connect(&boardPort, &QSerialPort::errorOccurred, [&](QSerialPort::SerialPortError error) {
            if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError)
                portErrors << error;
        });
        QObject context;
        PassThroughState state;
        connectRelay(socket, boardPort, context, state);
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests

        const QByteArray toBoard = numberedLines("$R", floodBytes);
        const QByteArray toRemote = numberedLines("$B", floodBytes);
        QCOMPARE(toRemote.count('\n'), toBoard.count('\n'));
        remote.send(toBoard);
        // The board stalls first, then answers every line it reads with the next line of its own; its
        // writes wait for room, so it runs beside the event loop.
        std::atomic<int> boardGot{0};
        QByteArray atBoard;
        std::thread boardSide([&] {
            QThread::msleep(500);
            int answered = 0;
            QDeadlineTimer deadline(30000);
            while (answered < toRemote.size() && !deadline.hasExpired()) {
                const QByteArray bytes = board.readAvailable(5);
                atBoard += bytes;
                boardGot = atBoard.size();
                for (int lines = int(bytes.count('\n')); lines > 0; --lines) {
                    const int end = toRemote.indexOf('\n', answered) + 1;
                    board.write(toRemote.mid(answered, end - answered), 30000);
                    answered = end;
                }
            }
        });
        QByteArray atRemote;
        QElapsedTimer clock;
        clock.start();
        while ((boardGot < toBoard.size() || atRemote.size() < toRemote.size()) && clock.elapsed() < 30000 &&
               boardPort.isOpen() && portErrors.isEmpty()) {
            QCoreApplication::processEvents();
            atRemote += remote.takeReceived();
        }
        boardSide.join();

        QVERIFY2(portErrors.isEmpty(), QTest::toString(portErrors.value(0)));
        QVERIFY(boardPort.isOpen());
        QCOMPARE(atBoard.size(), toBoard.size());
        QVERIFY(atBoard == toBoard);
        QCOMPARE(atRemote.size(), toRemote.size());
        QVERIFY(atRemote == toRemote);
        // Every chunk read from the board has its console line and is at most the read buffer.
        QByteArray logged;
        for (const QString &line : capture.lines()) {
            if (!line.startsWith(QLatin1String("outputRX: ")))
                continue;
            const QByteArray chunk = line.mid(10).chopped(1).toUtf8();
            QVERIFY2(chunk.size() <= SG_READ_BUFFER_SIZE, chunk.constData());
            logged += chunk;
        }
        QVERIFY(logged == toRemote);
    }

    // The relay hands the board at most RELAY_WINDOW_LINES lines and RELAY_WINDOW_BYTES bytes it has not
    // answered (a longer line alone); each line the board sends back lets the next one go, and without
    // an answer the window moves on once the reply bound is up.
    void windowHoldsBackWhatTheBoardHasNotAnswered_data()
    {
        QTest::addColumn<int>("lineBytes");
        QTest::addColumn<int>("windowLines");
        QTest::newRow("short lines: the window's lines") << 8 << RELAY_WINDOW_LINES;
        QTest::newRow("100-byte lines: the window's bytes") << 100 << int(RELAY_WINDOW_BYTES / 100);
        QTest::newRow("a line longer than the window's bytes goes alone")
            << int(RELAY_WINDOW_BYTES) + 88 << 1;
    }

    void windowHoldsBackWhatTheBoardHasNotAnswered()
    {
        QFETCH(int, lineBytes);
        QFETCH(int, windowLines);
        TcpRemote remote;
        QVERIFY(remote.ready());
        PseudoTerminal board;
        QSerialPort boardPort;
        serial_Setup(boardPort, board.slavePath());
        QVERIFY(boardPort.open(QIODevice::ReadWrite));
        QObject context;
        PassThroughState state;
        connectPassThrough(remote.device(), boardPort, context, state);

        const QByteArray line = "$L," + QByteArray(lineBytes - 4, '7') + "\n";
        remote.send(line.repeated(3 * windowLines + 1));
        QByteArray atBoard = board.readFor(300);
        QCOMPARE(atBoard.count('\n'), windowLines);
        board.write("$L,1,OK\r\n");
        atBoard += board.readFor(300);
        QCOMPARE(atBoard.count('\n'), windowLines + 1);
        // Nothing more answered: once the board has been silent for the bound, the oldest line counts
        // as answered, one line per silence.
        atBoard += board.readFor(RELAY_ANSWER_BOUND_MS);
        QCOMPARE(atBoard.count('\n'), windowLines + 2);
        QVERIFY(atBoard == line.repeated(windowLines + 2));
    }

    // A board that answers its lines one after the other, each within the reply bound but the window's
    // last one long after it was handed: its replies keep the silence from ever reaching the bound, so
    // no line counts as answered by age, and the board never holds more than the window unanswered.
    void windowHoldsWhateverTheBoardsReplyTime_data()
    {
        QTest::addColumn<int>("replyMs");
        QTest::newRow("300 ms per reply") << 300;
        QTest::newRow("900 ms per reply") << 900;
    }

    void windowHoldsWhateverTheBoardsReplyTime()
    {
        QFETCH(int, replyMs);
        TcpRemote remote;
        QVERIFY(remote.ready());
        auto &socket = static_cast<QTcpSocket &>(remote.device());
        PseudoTerminal board;
        QSerialPort boardPort;
        serial_Setup(boardPort, board.slavePath());
        QVERIFY(boardPort.open(QIODevice::ReadWrite));
        QObject context;
        PassThroughState state;
        connectRelay(socket, boardPort, context, state);

        const QByteArray line = "$PWRDS,1,3\n";
        remote.send(line.repeated(60));
        std::atomic<int> got{0}, answered{0}, mostUnanswered{0};
        std::atomic<bool> done{false};
        std::thread boardSide([&] {
            QByteArray text;
            QDeadlineTimer nextReply(replyMs);
            while (!done) {
                text += board.readAvailable(1);
                got = int(text.count('\n'));
                mostUnanswered = std::max(int(mostUnanswered), got - answered);
                if (answered < got && nextReply.hasExpired()) {
                    board.write("$PWRDS,1,OK\r\n");
                    ++answered;
                    nextReply.setRemainingTime(replyMs);
                } else if (answered == got) {
                    nextReply.setRemainingTime(replyMs); // idle: the next line takes its own time
                }
            }
        });
        QDeadlineTimer watching(3 * RELAY_ANSWER_BOUND_MS + replyMs);
        while (!watching.hasExpired()) {
            QCoreApplication::processEvents();
            remote.takeReceived();
        }
        done = true;
        boardSide.join();
        QVERIFY2(answered >= 3, qPrintable(QString::number(answered)));
        QVERIFY2(mostUnanswered <= RELAY_WINDOW_LINES,
                 qPrintable(QStringLiteral("%1 lines unanswered in the board").arg(int(mostUnanswered))));
    }

    // A board that takes no bytes (the system's queue towards it is full): the relay hands the port
    // nothing more while the port's own buffer holds what it handed, so the program's buffer does not
    // grow by a line per reply bound; once the board reads again, every line goes out, whole and in
    // order.
    void boardThatTakesNoBytesLeavesOneHandOverInTheProgram()
    {
        TcpRemote remote;
        QVERIFY(remote.ready());
        auto &socket = static_cast<QTcpSocket &>(remote.device());
        PseudoTerminal board;
        // A second descriptor of the device, taken before the port opens it exclusively (only root
        // opens it a second time then).
        const int filler =
            ::open(QFile::encodeName(board.slavePath()).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
        QVERIFY(filler >= 0);
        auto closeFiller = qScopeGuard([filler] { ::close(filler); });
        QSerialPort boardPort;
        serial_Setup(boardPort, board.slavePath());
        QVERIFY(boardPort.open(QIODevice::ReadWrite));
        // The system's queue towards the board filled with NUL bytes, which the board side drops.
        const QByteArray nuls(1024, '\0');
        while (::write(filler, nuls.constData(), size_t(nuls.size())) > 0) {
        }
        closeFiller.dismiss();
        ::close(filler);
        QObject context;
        PassThroughState state;
        connectRelay(socket, boardPort, context, state);

        // Lines longer than the window's bytes, so each hand-over is one line.
        const QByteArray line = "$L," + QByteArray(int(RELAY_WINDOW_BYTES) + 96, '7') + "\n";
        remote.send(line.repeated(8));
        QDeadlineTimer stalled(2 * RELAY_ANSWER_BOUND_MS + RELAY_ANSWER_BOUND_MS / 2);
        while (!stalled.hasExpired())
            QCoreApplication::processEvents();
        // At most the one hand-over (the system may have taken a part of it).
        QVERIFY2(boardPort.bytesToWrite() > 0 && boardPort.bytesToWrite() <= line.size(),
                 qPrintable(QString::number(boardPort.bytesToWrite())));

        // The board reads again and answers each line.
        QByteArray atBoard;
        QDeadlineTimer reading(10 * RELAY_ANSWER_BOUND_MS);
        while (atBoard.size() < line.size() * 8 && !reading.hasExpired()) {
            const QByteArray bytes = board.readFor(20).replace('\0', QByteArray());
            for (int n = int(bytes.count('\n')); n > 0; --n)
                board.write("$L,1,OK\r\n");
            atBoard += bytes;
        }
        QVERIFY(atBoard == line.repeated(8));
    }

    // A stop: the relay's queue is dropped, the RF-off goes behind what is in flight, and the drain
    // before the close gets all of it out, although the port's read buffer is full of the board's
    // unread output (a wait for the bytes written alone returns at once then, and the close would
    // discard the RF-off).
    void stopPutsRfOffBehindWhatIsInFlightAndTheDrainGetsItOut()
    {
        TcpRemote remote;
        QVERIFY(remote.ready());
        PseudoTerminal board;
        QSerialPort boardPort;
        serial_Setup(boardPort, board.slavePath());
        QVERIFY(boardPort.open(QIODevice::ReadWrite));
        PassThroughState state;
        QObject context;
        QObject::connect(&remote.device(), &QIODevice::readyRead, &context,
                         [&] { serial_RCM_Transmit(remote.device(), boardPort, state); });
        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests

        const QByteArray line = "$PWRDS,1,3\n";
        remote.send(line.repeated(100));
        QTRY_VERIFY(!state.waitingLines.isEmpty());
        // The board's output fills the port's read buffer, unread.
        board.write(QByteArray(4 * SG_READ_BUFFER_SIZE, 'x'));
        QTRY_VERIFY(boardPort.waitForReadyRead(10) || boardPort.bytesAvailable() >= SG_READ_BUFFER_SIZE);
        QCOMPARE(boardPort.bytesAvailable(), qint64(SG_READ_BUFFER_SIZE));

        stopRelay(state);
        QVERIFY(state.waitingLines.isEmpty());
        QCOMPARE(consoleLinesContaining(QStringLiteral("Relay stopped:")), 1);
        const QByteArray rfOff = "\n$ECS,1,0\n";
        boardPort.write(rfOff);
        QVERIFY(drainBoardPortBeforeClose(boardPort, 3000));
        boardPort.close();
        QCOMPARE(board.readFor(300), line.repeated(RELAY_WINDOW_LINES) + rfOff);
    }

    void boardThatIsGoneLeavesThePortClosedAndQuiet()
    {
        PtyRemote remote;
        auto board = std::make_unique<PseudoTerminal>();
        const QString boardPath = board->slavePath();
        writeConfig(QStringLiteral("HALQ_port_1 = %1\n").arg(boardPath));
        QSerialPort boardPort;
        serial_Setup(boardPort, boardPath);
        QVERIFY(boardPort.open(QIODevice::ReadWrite));
        QObject context;
        PassThroughState state;
        connectPassThrough(remote.device(), boardPort, context, state);
        QSignalSpy portErrors(&boardPort, &QSerialPort::errorOccurred);

        board->hangUp();
        // The vanished device makes the open port report read errors over and over.
        QTRY_VERIFY(portErrors.count() > 10);

        ConsoleCapture capture;
        capture.clear(); // the capture keeps lines of earlier tests
        remote.send("$ECG,1\n");
        QTRY_VERIFY(consoleLinesContaining(QStringLiteral("inputRX: $ECG,1\n")) > 0);
        QVERIFY(!boardPort.isOpen());
        QVERIFY(consoleLinesContaining(QStringLiteral("Could not detect device on port")) > 0);
        QVERIFY(consoleLinesContaining(QStringLiteral("remote text not passed on")) > 0);

        // Closed, the port stops reporting: nothing is left spinning on the dead device.
        portErrors.clear();
        QTest::qWait(300);
        QCOMPARE(portErrors.count(), 0);
    }
};

QTEST_MAIN(PassThroughTests)
#include "tst_passthrough.moc"

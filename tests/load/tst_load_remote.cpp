// Remote command mode under load, the real rf-control against sgsim: megabytes passed through in both
// directions over TCP and over a second pseudo-terminal arrive whole, in order and once; many TCP client
// cycles are each served; the program's open descriptors and resident memory stay flat meanwhile.
// Sizes: RFC_LOAD_MB (default 2) and RFC_LOAD_CYCLES (default 1000); bench/load.sh runs the full sizes.

#include "loadsupport.h"
#include "programrun.h"
#include "pseudoterminal.h"
#include "simulator.h"
#include "tcpport.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

constexpr quint16 remotePort = remoteTcpPort;
constexpr int startupTimeoutMs = 30000;
constexpr int exchangeTimeoutMs = 15000;
const QString startupComplete = QStringLiteral("GUI Initialization complete.");
const QByteArray identityRequest = "$IDN,1\n";

// Traffic that checks itself: each group is one long request marked with its number, for a channel the
// board does not have (so its short reply "$S<n>,9,ERR" carries the number back), followed by identity
// queries whose replies are long. The board's request log must equal the requests sent, and the remote
// side must get exactly the replies in order; both directions carry about the same number of bytes.
struct Traffic
{
    QList<QByteArray> requests;
    QList<QByteArray> replies;
    qint64 requestBytes = 0;
    qint64 replyBytes = 0;

    Traffic(qint64 bytesEachWay, const QByteArray &identityReply)
    {
        constexpr int identitiesPerGroup = 20;
        const int identityBytes = identityRequest.size() * identitiesPerGroup;
        const int replyPerGroup = identityReply.size() * identitiesPerGroup + 20;
        // Pads the marked request so each group sends as much as it gets back.
        const QByteArray padding(qMax(0, replyPerGroup - identityBytes - 12), 'p');
        for (int n = 0; requestBytes < bytesEachWay || replyBytes < bytesEachWay; ++n) {
            const QByteArray mark = "$S" + QByteArray::number(n).rightJustified(7, '0') + ",9";
            QByteArray request = mark + "," + padding + "\n";
            QByteArray reply = mark + ",ERR\r\n";
            for (int i = 0; i < identitiesPerGroup; ++i) {
                request += identityRequest;
                reply += identityReply;
            }
            requestBytes += request.size();
            replyBytes += reply.size();
            requests << request;
            replies << reply;
        }
    }
};

// One remote side of the program: a TCP client or the pty behind the remote USB port.
class Remote
{
public:
    virtual ~Remote() = default;
    virtual bool send(const QByteArray &bytes, QByteArray &received) = 0;
    virtual void receive(QByteArray &received, int waitMs) = 0;
    // Called between steps: keeps the program's console output flowing (see ProgramWithBoard).
    std::function<void()> idle = [] {};

    // Sends the traffic with a few groups in flight, so neither side's buffers hold megabytes at once.
    // Returns what came back; stops early when the replies stall.
    QByteArray exchange(const Traffic &traffic)
    {
        constexpr int groupsInFlight = 8;
        QByteArray received;
        received.reserve(int(traffic.replyBytes));
        qint64 expectedAfter = 0;
        QList<qint64> ends;
        for (const QByteArray &reply : traffic.replies)
            ends << (expectedAfter += reply.size());
        for (int i = 0; i < traffic.requests.size(); ++i) {
            if (i >= groupsInFlight && !waitFor(received, ends.at(i - groupsInFlight)))
                return received;
            if (!send(traffic.requests.at(i), received))
                return received;
            idle();
        }
        waitFor(received, traffic.replyBytes);
        // Anything beyond the expected replies would be a duplicate: give it a moment to show.
        receive(received, 200);
        return received;
    }

private:
    bool waitFor(QByteArray &received, qint64 size)
    {
        QDeadlineTimer deadline(exchangeTimeoutMs);
        while (received.size() < size && !deadline.hasExpired()) {
            idle();
            receive(received, 5);
        }
        return received.size() >= size;
    }
};

class TcpRemote : public Remote
{
public:
    bool connectToProgram()
    {
        socket.connectToHost(QHostAddress::LocalHost, remotePort);
        return socket.waitForConnected(exchangeTimeoutMs);
    }
    bool send(const QByteArray &bytes, QByteArray &received) override
    {
        if (socket.write(bytes) != bytes.size())
            return false;
        while (socket.bytesToWrite() > 0)
            if (!socket.waitForBytesWritten(exchangeTimeoutMs))
                return false;
        received += socket.readAll();
        return true;
    }
    void receive(QByteArray &received, int waitMs) override
    {
        if (socket.bytesAvailable() == 0)
            socket.waitForReadyRead(waitMs);
        received += socket.readAll();
    }
    QTcpSocket socket;
};

class PtyRemote : public Remote
{
public:
    bool send(const QByteArray &bytes, QByteArray &received) override
    {
        return pty.writeAll(bytes, received, exchangeTimeoutMs);
    }
    void receive(QByteArray &received, int waitMs) override { received += pty.readAvailable(waitMs); }
    PseudoTerminal pty;
};

// First place where two byte streams differ, for a readable failure.
QString firstDifference(const QByteArray &actual, const QByteArray &expected)
{
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual.at(at) == expected.at(at))
        ++at;
    return QString("%1 of %2 bytes; first difference at %3: got \"%4\", expected \"%5\"")
        .arg(actual.size())
        .arg(expected.size())
        .arg(at)
        .arg(QString::fromLatin1(actual.mid(at, 40).toPercentEncoding(" $,")))
        .arg(QString::fromLatin1(expected.mid(at, 40).toPercentEncoding(" $,")));
}

// The program against sgsim, in a remote command mode, up and listening.
struct ProgramWithBoard
{
    SimulatorProcess board;
    ProgramRun run;

    bool start(const QString &extraConfig)
    {
        if (!board.start())
            return false;
        run.writeFile("config.txt",
                      "HALQ_port_1 = " + board.linkPath() + "\nfullscreen_enabled = 0\n" + extraConfig);
        return run.start() && run.waitForOutput(startupComplete, startupTimeoutMs);
    }
    qint64 pid() { return run.qprocess().processId(); }
    // The pass-through writes every passed text to the console. Nothing runs an event loop here, so
    // read the pipe by hand (a full pipe would stall the program) and drop the text.
    void discardOutput()
    {
        QProcess &process = run.qprocess();
        while (process.waitForReadyRead(0))
            process.readAll();
        process.readAll();
    }
};

} // namespace

class LoadRemoteTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void passThroughKeepsEveryByteInOrderAndOnce_data();
    void passThroughKeepsEveryByteInOrderAndOnce();
    void clientCyclesAreEachServedWithDescriptorsAndMemoryFlat();
};

void LoadRemoteTest::initTestCase()
{
    const QString taken = tcpPortTaken();
    QVERIFY2(taken.isEmpty(), qPrintable(taken));
}

void LoadRemoteTest::passThroughKeepsEveryByteInOrderAndOnce_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("TCP") << "tcp";
    QTest::newRow("USB") << "usb";
}

void LoadRemoteTest::passThroughKeepsEveryByteInOrderAndOnce()
{
    QFETCH(QString, mode);
    const qint64 megabytes = loadSize("RFC_LOAD_MB", 2);

    std::unique_ptr<Remote> remote;
    ProgramWithBoard program;
    if (mode == "tcp") {
        auto tcp = std::make_unique<TcpRemote>();
        QVERIFY(program.start("remote_command_mode = 2\n"));
        QVERIFY(tcp->connectToProgram());
        remote = std::move(tcp);
    } else {
        auto usb = std::make_unique<PtyRemote>();
        QVERIFY(usb->pty.isOpen());
        QVERIFY(program.start("remote_command_mode = 1\ninput_port = " + usb->pty.slavePath() + "\n"));
        remote = std::move(usb);
    }
    remote->idle = [&program] { program.discardOutput(); };

    // The board's own identity reply, learnt through the pass-through itself (text sent before the
    // program has accepted the TCP client waits in the socket and is passed on once it has).
    QByteArray identityReply;
    QVERIFY(remote->send(identityRequest, identityReply));
    QDeadlineTimer deadline(exchangeTimeoutMs);
    while (!identityReply.endsWith("\r\n") && !deadline.hasExpired())
        remote->receive(identityReply, 50);
    program.discardOutput();
    QVERIFY2(identityReply.startsWith("$IDN,1,") && identityReply.count("\r\n") == 1, identityReply);
    const int logged = program.board.requestLines().size();

    // Warm-up: buffers and allocator reach their working size before the figures are taken.
    const Traffic warmup(256 * 1024, identityReply);
    const QByteArray warmupBack = remote->exchange(warmup);
    QCOMPARE(warmupBack.size(), int(warmup.replyBytes));
    program.discardOutput();
    const ProcessUsage before = processUsage(program.pid());

    const Traffic traffic(megabytes * 1024 * 1024, identityReply);
    QElapsedTimer clock;
    clock.start();
    const QByteArray back = remote->exchange(traffic);
    const qint64 elapsedMs = clock.elapsed();
    program.discardOutput();
    const ProcessUsage after = processUsage(program.pid());

    const QByteArray expectedBack = traffic.replies.join();
    QVERIFY2(back == expectedBack, qPrintable("board to remote: " + firstDifference(back, expectedBack)));

    // The board received exactly the requests sent, each once, in order.
    const QList<QByteArray> lines = program.board.requestLines();
    const QByteArray boardGot = lines.mid(logged).join();
    const QByteArray expectedAtBoard = warmup.requests.join() + traffic.requests.join();
    QVERIFY2(boardGot == expectedAtBoard,
             qPrintable("remote to board: " + firstDifference(boardGot, expectedAtBoard)));

    qInfo("%s: %lld + %lld bytes in %lld ms; descriptors %d -> %d; resident %lld -> %lld kB",
          qPrintable(mode), traffic.requestBytes, traffic.replyBytes, elapsedMs, before.descriptors,
          after.descriptors, before.residentKb, after.residentKb);
    QCOMPARE(after.descriptors, before.descriptors);
    // A leak of the passed text would grow by megabytes; allocator noise stays far below that.
    QVERIFY2(after.residentKb - before.residentKb < 4096,
             qPrintable(QString("resident memory grew by %1 kB").arg(after.residentKb - before.residentKb)));
    QVERIFY(program.run.running());
}

void LoadRemoteTest::clientCyclesAreEachServedWithDescriptorsAndMemoryFlat()
{
    const int cycles = loadSize("RFC_LOAD_CYCLES", 1000);
    constexpr int warmupCycles = 50;
    ProgramWithBoard program;
    QVERIFY(program.start("remote_command_mode = 2\n"));

    // Each cycle: connect, get one reply (so this client is the one served), disconnect.
    const auto cycle = [&program](int n) -> QString {
        TcpRemote client;
        client.idle = [&program] { program.discardOutput(); };
        if (!client.connectToProgram())
            return QString("cycle %1: no connection").arg(n);
        QByteArray reply;
        if (!client.send(identityRequest, reply))
            return QString("cycle %1: write failed").arg(n);
        QDeadlineTimer deadline(exchangeTimeoutMs);
        while (!reply.contains("\r\n") && !deadline.hasExpired()) {
            client.idle();
            client.receive(reply, 5);
        }
        if (!reply.startsWith("$IDN,1,"))
            return QString("cycle %1: reply \"%2\"").arg(n).arg(QString::fromLatin1(reply));
        client.socket.disconnectFromHost();
        QDeadlineTimer closing(exchangeTimeoutMs);
        while (client.socket.state() != QAbstractSocket::UnconnectedState && !closing.hasExpired()) {
            client.idle();
            client.socket.waitForDisconnected(5);
        }
        return QString();
    };

    for (int n = 0; n < warmupCycles; ++n) {
        const QString failure = cycle(n);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    // The program has seen the last disconnect once the board's reply count and its log settle.
    QTest::qWait(500);
    program.discardOutput();
    QTest::qWait(100);
    const ProcessUsage before = processUsage(program.pid());

    QElapsedTimer clock;
    clock.start();
    for (int n = 0; n < cycles; ++n) {
        const QString failure = cycle(warmupCycles + n);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    const qint64 elapsedMs = clock.elapsed();
    QTest::qWait(500);
    program.discardOutput();
    const ProcessUsage after = processUsage(program.pid());

    qInfo("%d client cycles in %lld ms; descriptors %d -> %d; resident %lld -> %lld kB", cycles, elapsedMs,
          before.descriptors, after.descriptors, before.residentKb, after.residentKb);
    QCOMPARE(after.descriptors, before.descriptors);
    // The settings log keeps three lines per client (by design); beyond that nothing may pile up.
    const qint64 allowedKb = 1024 + cycles * 2;
    QVERIFY2(after.residentKb - before.residentKb < allowedKb,
             qPrintable(QString("resident memory grew by %1 kB over %2 cycles")
                            .arg(after.residentKb - before.residentKb)
                            .arg(cycles)));
    QVERIFY(program.run.running());
}

QTEST_GUILESS_MAIN(LoadRemoteTest)
#include "tst_load_remote.moc"

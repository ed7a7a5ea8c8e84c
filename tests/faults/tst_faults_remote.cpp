// Remote command mode under faults: the real rf-control passes text between sgsim and a remote side
// (the far end of a USB cable, a TCP client) that goes away in the middle of a line, or the board
// goes while no remote text arrives. The program must say so, stay idle and keep serving, and the
// half line (a lone "\r" ends none) never reaches the board. A remote that floods without reading
// holds the program's memory flat, and once it goes the board soon gets nothing more of it; a crowd
// of clients, also at a low descriptor limit, is capped without a busy loop.

#include "faultsupport.h"
#include "passthrough.h"
#include "programrun.h"
#include "pseudoterminal.h"
#include "remoteside.h"
#include "simulator.h"
#include "tcpport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace faults;

namespace {

// CPU seconds (user and system) the process has used so far; negative when it cannot be read.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name in parentheses: state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Resident memory of the process in kB; negative when it cannot be read.
qint64 residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Open descriptors of the process: all of them, and the sockets among them.
QPair<int, int> descriptors(qint64 pid)
{
    const QString dir = QStringLiteral("/proc/%1/fd/").arg(pid);
    int all = 0, sockets = 0;
    for (const QString &name : QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        ++all;
        if (QFile::symLinkTarget(dir + name).contains(QLatin1String("socket:")))
            ++sockets;
    }
    return {all, sockets};
}

// The share of one CPU the process uses over the next few seconds.
double cpuShare(qint64 pid)
{
    const double before = cpuSeconds(pid);
    QElapsedTimer window;
    window.start();
    QTest::qWait(3000);
    return (cpuSeconds(pid) - before) / (window.elapsed() / 1000.0);
}

// Sends a request until a whole reply comes back (the remote mode may still be starting); the reply.
QByteArray askThrough(RemoteSide &remote, const QByteArray &request, int timeoutMs)
{
    QByteArray reply;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        remote.send(request);
        QDeadlineTimer answer(2000);
        while (!answer.hasExpired() && !reply.contains("\r\n")) {
            reply += remote.received();
            QTest::qWait(20);
        }
        if (reply.contains("\r\n"))
            return reply;
    }
    return reply;
}

// Half a power command ("-15" cut after "-1"), and the console line that says it was discarded.
const QByteArray halfCommand = "$PWRDS,1,-1";
const QString halfCommandDiscarded =
    QStringLiteral("Remote side gone: its unfinished line was not passed on: ") +
    QString::fromLatin1(halfCommand);
} // namespace

class TestFaultsRemote : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void remote_mode_fault_leaves_the_program_idle_and_serving_data();
    void remote_mode_fault_leaves_the_program_idle_and_serving();
    void board_gone_while_the_packet_loss_box_waits_leaves_the_program_idle();
    void remote_flooding_without_reading_is_held_bounded_and_dropped_when_it_goes_data();
    void remote_flooding_without_reading_is_held_bounded_and_dropped_when_it_goes();
    void tcp_clients_beyond_the_cap_leave_the_program_idle_and_serving_data();
    void tcp_clients_beyond_the_cap_leave_the_program_idle_and_serving();
    void newer_tcp_client_waits_behind_no_more_than_the_window_of_the_earlier_ones_lines();
};

void TestFaultsRemote::initTestCase()
{
    const QString taken = tcpPortTaken();
    QVERIFY2(taken.isEmpty(), qPrintable(taken));
}

void TestFaultsRemote::remote_mode_fault_leaves_the_program_idle_and_serving_data()
{
    QTest::addColumn<int>("mode");              // configured remote command mode: 1 USB, 2 TCP
    QTest::addColumn<bool>("boardVanishes");    // the board goes instead of the remote side
    QTest::addColumn<QByteArray>("unfinished"); // what the remote sends before it goes
    QTest::addColumn<QStringList>("console");   // console lines after the fault
    // TCP: what the next client sends (the board must get exactly that), and the start of the reply
    // it must get first (empty: not checked).
    QTest::addColumn<QByteArray>("nextSends");
    QTest::addColumn<QByteArray>("nextReply");

    const QByteArray nextLines = "5\n$PWRDG,1\n";
    QTest::newRow("USB remote cable pulled mid-line")
        << 1 << false << halfCommand
        << QStringList{"Remote USB port", "closed after error", halfCommandDiscarded} << QByteArray()
        << QByteArray();
    QTest::newRow("TCP client gone mid-line")
        << 2 << false << halfCommand
        << QStringList{"Client disconnected from the server.", halfCommandDiscarded} << nextLines
        << QByteArray();
    // A lone CR ends no line: the board must not get the gone client's command joined to the next
    // client's RF-off, and the next client gets the reply to its own request.
    QTest::newRow("TCP client gone after a line ended by a lone CR")
        << 2 << false << QByteArray("$PWRDS,1,3\r")
        << QStringList{"Client disconnected from the server.",
                       "Remote side gone: its unfinished line was not passed on: $PWRDS,1,3"}
        << QByteArray("$ECS,1,0\n") << QByteArray("$ECS,1,");
    QTest::newRow("board unplugged in USB remote mode, no remote text")
        << 1 << true << QByteArray() << QStringList{"Board port", "closed after error"} << QByteArray()
        << QByteArray();
    QTest::newRow("board unplugged in TCP remote mode, no remote text")
        << 2 << true << QByteArray() << QStringList{"Board port", "closed after error"} << QByteArray()
        << QByteArray();
}

void TestFaultsRemote::remote_mode_fault_leaves_the_program_idle_and_serving()
{
    QFETCH(int, mode);
    QFETCH(bool, boardVanishes);
    QFETCH(QByteArray, unfinished);
    QFETCH(QStringList, console);
    QFETCH(QByteArray, nextSends);
    QFETCH(QByteArray, nextReply);

    SimulatorProcess board;
    QVERIFY(board.start());
    // RF comes on at start-up; entering remote mode through the Settings page switches it off.
    QString remoteConfig = QStringLiteral("target_RF_enable = 1\nremote_command_mode = %1\n").arg(mode);
    std::unique_ptr<RemoteSide> remote = makeRemote(mode, remoteConfig);
    if (mode == 1)
        QVERIFY(static_cast<UsbRemote &>(*remote).cable.isOpen());
    ProgramRun run;
    run.writeFile("config.txt", programConfig(board.linkPath(), remoteConfig));
    QVERIFY(run.start());
    QVERIFY2(run.waitForOutput(startupComplete, startupTimeoutMs), qPrintable(run.output().right(3000)));
    // Another process holding the port would take the test's client: say so instead of testing it.
    if (mode == 2)
        QVERIFY2(run.waitForOutput("TCP remote command mode ENABLED", 10000),
                 qPrintable("no TCP server (is port 9001 taken?):\n" + run.output().right(2000)));
    QVERIFY(remote->connectTo());

    // The pass-through works before the fault.
    const QByteArray reply = askThrough(*remote, "$IDN,1\n", 15000);
    QVERIFY2(reply.contains("$IDN,1,") && reply.endsWith("\r\n"), reply.constData());
    const QList<QByteArray> sent = board.requestLines();
    const int lastOn = sent.lastIndexOf("$ECS,1,1\n");
    QVERIFY(lastOn >= 0);
    QVERIFY2(sent.indexOf("$ECS,1,0\n", lastOn) > lastOn, "RF left on in remote mode");

    const int outputFrom = run.output().size();
    const int requestsBefore = board.requestLines().size();
    if (boardVanishes) {
        QVERIFY(board.command("unplug"));
    } else {
        remote->send(unfinished);
        QTest::qWait(200);
        remote->vanish();
    }
    // Idle after the fault: a port left reporting read errors would keep the GUI thread busy.
    const qint64 pid = run.qprocess().processId();
    QTest::qWait(1000);
    const double before = cpuSeconds(pid);
    QElapsedTimer window;
    window.start();
    QTest::qWait(3000);
    const double share = (cpuSeconds(pid) - before) / (window.elapsed() / 1000.0);
    QVERIFY(before >= 0);
    QVERIFY2(share < 0.3, qPrintable(QStringLiteral("CPU share %1 after the fault:\n").arg(share) +
                                     run.output().mid(outputFrom).right(2000)));
    QDeadlineTimer deadline(10000);
    while (!missingText(run.output().mid(outputFrom), console).isEmpty() && !deadline.hasExpired())
        QTest::qWait(100);
    QVERIFY2(missingText(run.output().mid(outputFrom), console).isEmpty(),
             qPrintable(run.output().mid(outputFrom).right(3000)));

    QVERIFY(run.running());

    // A TCP client connecting afterwards is served again. The unfinished line of the one that went
    // never reaches the board: not as a line of its own, nor completed by the next client's text.
    if (mode == 2 && !boardVanishes) {
        TcpRemote next;
        QVERIFY(next.connectTo());
        next.send(nextSends);
        QTRY_VERIFY_WITH_TIMEOUT(board.requestLines().mid(requestsBefore).join().size() >= nextSends.size(),
                                 15000);
        const QByteArray atBoard = board.requestLines().mid(requestsBefore).join();
        QVERIFY2(!atBoard.contains("$PWRDS"), atBoard.right(300).constData());
        QVERIFY2(atBoard == nextSends, atBoard.right(300).constData());
        if (!nextReply.isEmpty()) {
            QByteArray first;
            QDeadlineTimer answer(5000);
            while (!first.contains("\r\n") && !answer.hasExpired())
                first += next.received();
            QVERIFY2(first.startsWith(nextReply) && first.endsWith("\r\n"), first.constData());
        }
        const QByteArray again = askThrough(next, "$IDN,1\n", 15000);
        QVERIFY2(again.contains("$IDN,1,") && again.endsWith("\r\n"), again.constData());
    }
}

// The packet-loss box waits for the operator (nobody acknowledges it here) while the board port's
// other end is gone: the program must not spin on the port's errors meanwhile.
void TestFaultsRemote::board_gone_while_the_packet_loss_box_waits_leaves_the_program_idle()
{
    SimulatorProcess board;
    QVERIFY(board.start());
    ProgramRun run;
    run.writeFile("config.txt", programConfig(board.linkPath()));
    QVERIFY(run.start());
    QVERIFY2(run.waitForOutput(startupComplete, startupTimeoutMs), qPrintable(run.output().right(3000)));
    QVERIFY(board.command("unplug"));
    QVERIFY2(run.waitForOutput("closed after error", 10000), qPrintable(run.output().right(3000)));

    const qint64 pid = run.qprocess().processId();
    QTest::qWait(1000);
    const double before = cpuSeconds(pid);
    QElapsedTimer window;
    window.start();
    QTest::qWait(3000);
    const double share = (cpuSeconds(pid) - before) / (window.elapsed() / 1000.0);
    QVERIFY(before >= 0);
    QVERIFY2(share < 0.3, qPrintable(QStringLiteral("CPU share %1 while the box waits").arg(share)));
    QVERIFY(run.running());
    QVERIFY(!run.output().contains("Packet loss detected!")); // the box is still open
}

void TestFaultsRemote::remote_flooding_without_reading_is_held_bounded_and_dropped_when_it_goes_data()
{
    QTest::addColumn<int>("mode"); // configured remote command mode: 1 USB, 2 TCP
    QTest::newRow("TCP client") << 2;
    QTest::newRow("USB remote") << 1;
}

// A remote that sends requests without pause and never reads the replies: the program passes on only
// what both sides take, so its memory stays flat; when the remote goes, the board gets no more than
// the whole lines the board port already held (a few kilobytes), then nothing.
void TestFaultsRemote::remote_flooding_without_reading_is_held_bounded_and_dropped_when_it_goes()
{
    QFETCH(int, mode);
    SimulatorProcess board;
    QVERIFY(board.start());
    QString remoteConfig = QStringLiteral("remote_command_mode = %1\n").arg(mode);
    std::unique_ptr<RemoteSide> remote = makeRemote(mode, remoteConfig);
    if (mode == 1)
        QVERIFY(static_cast<UsbRemote &>(*remote).cable.isOpen());
    ProgramRun run;
    run.writeFile("config.txt", programConfig(board.linkPath(), remoteConfig));
    QVERIFY(run.start());
    QVERIFY2(run.waitForOutput(startupComplete, startupTimeoutMs), qPrintable(run.output().right(3000)));
    QVERIFY(remote->connectTo());
    const QByteArray reply = askThrough(*remote, "$IDN,1\n", 15000);
    QVERIFY2(reply.contains("$IDN,1,"), reply.constData());

    // The console carries every passed text: read and dropped here so the pipe never stalls it.
    const qint64 pid = run.qprocess().processId();
    const auto floodFor = [&](int ms) {
        const QByteArray requests = QByteArray("$IDN,1\n").repeated(2000);
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            remote->pushWithoutReading(requests);
            run.qprocess().readAll();
            QCoreApplication::processEvents();
        }
    };
    floodFor(2000); // buffers reach their working size
    const qint64 before = residentKb(pid);
    floodFor(8000);
    const qint64 after = residentKb(pid);
    QVERIFY(before > 0 && after > 0);
    // Unbounded, the passed text grows the program by tens of megabytes a second.
    QVERIFY2(after - before < 16 * 1024, qPrintable(QString("resident %1 -> %2 kB").arg(before).arg(after)));

    // Gone: within a moment the board gets nothing more of it.
    remote->vanish();
    QTest::qWait(1500);
    run.qprocess().readAll();
    const int settled = board.requestLines().size();
    QTest::qWait(2000);
    run.qprocess().readAll();
    QCOMPARE(board.requestLines().size(), settled);
    QVERIFY(run.running());
}

void TestFaultsRemote::tcp_clients_beyond_the_cap_leave_the_program_idle_and_serving_data()
{
    QTest::addColumn<int>("spareDescriptors"); // above those the program uses; 0: no limit set
    QTest::addColumn<int>("paceMs");           // between two clients' connects; 0: all at once
    QTest::newRow("100 clients, descriptors to spare") << 0 << 0;
    QTest::newRow("100 clients, descriptors run out after a few") << 6 << 0;
    // Clients that come one by one: each accept after the first finds no other connection waiting, and
    // the server must still see the shortage when it comes, not retry it in a busy loop.
    QTest::newRow("100 clients one by one, descriptors run out after a few") << 6 << 20;
}

// Clients that connect and never leave: at most a fixed number are held, the oldest unserved ones are
// closed, a shortage of descriptors pauses accepting instead of retrying in a busy loop, and the
// newest client is served.
void TestFaultsRemote::tcp_clients_beyond_the_cap_leave_the_program_idle_and_serving()
{
    QFETCH(int, spareDescriptors);
    QFETCH(int, paceMs);
    constexpr int clients = 100;
    constexpr int heldAtMost = 16;
    SimulatorProcess board;
    QVERIFY(board.start());
    ProgramRun run;
    run.writeFile("config.txt", programConfig(board.linkPath(), "remote_command_mode = 2\n"));
    QVERIFY(run.start());
    QVERIFY2(run.waitForOutput("TCP remote command mode ENABLED", startupTimeoutMs),
             qPrintable("no TCP server (is port 9001 taken?):\n" + run.output().right(2000)));
    const qint64 pid = run.qprocess().processId();
    const QPair<int, int> base = descriptors(pid);
    if (spareDescriptors > 0) {
        const rlimit limit{rlim_t(base.first + spareDescriptors), rlim_t(base.first + spareDescriptors)};
        QCOMPARE(prlimit(pid_t(pid), RLIMIT_NOFILE, &limit, nullptr), 0);
    }

    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    for (int i = 0; i < clients; ++i) {
        crowd.push_back(std::make_unique<QTcpSocket>());
        crowd.back()->connectToHost(QStringLiteral("127.0.0.1"), remoteTcpPort);
        if (paceMs > 0)
            QTest::qWait(paceMs);
    }
    QTest::qWait(3000);
    const double share = cpuShare(pid);
    QVERIFY2(share < 0.3, qPrintable(QStringLiteral("CPU share %1 with the crowd:\n").arg(share) +
                                     run.output().right(2000)));
    const int held = descriptors(pid).second - base.second;
    QVERIFY2(held <= heldAtMost, qPrintable(QString("%1 client sockets held").arg(held)));

    // A client that comes now is accepted and served.
    TcpRemote next;
    QVERIFY(next.connectTo());
    const QByteArray reply = askThrough(next, "$IDN,1\n", 20000);
    QVERIFY2(reply.startsWith("$IDN,1,") && reply.endsWith("\r\n"),
             qPrintable(reply + "\n" + run.output().right(2000)));
    QVERIFY(run.running());
}

// A takeover with a backlog: client A sends 500 lines at once and reads nothing, the board answers one
// line per 100 ms; client B connects and asks for the version. Once B is served, A's lines that had
// not started are no longer passed on: the board reads at most the window's lines of A before B's
// request, none after it, and B gets its reply.
void TestFaultsRemote::newer_tcp_client_waits_behind_no_more_than_the_window_of_the_earlier_ones_lines()
{
    SimulatorProcess sim;
    QVERIFY(sim.start());
    PacedBoard board(sim.linkPath(), 100);
    QVERIFY(board.isOpen());
    ProgramRun run;
    run.writeFile("config.txt", programConfig(board.path(), "remote_command_mode = 2\n"));
    QVERIFY(run.start());
    QVERIFY2(run.waitForOutput("TCP remote command mode ENABLED", startupTimeoutMs),
             qPrintable("no TCP server (is port 9001 taken?):\n" + run.output().right(2000)));
    const QString accepted = QStringLiteral("New connection established");

    TcpRemote a;
    QVERIFY(a.connectTo());
    a.stopReading();
    const QByteArray aLine = "$PWRDS,1,3\n";
    a.send(aLine.repeated(500));
    QTRY_VERIFY_WITH_TIMEOUT(board.lines().size() > 0 && board.lines().last().bytes == aLine, 10000);
    QTest::qWait(500);

    const int acceptedBefore = run.outputCount(accepted);
    TcpRemote b;
    QVERIFY(b.connectTo());
    QTRY_VERIFY_WITH_TIMEOUT(run.outputCount(accepted) > acceptedBefore, 5000);
    const auto servedAt = std::chrono::steady_clock::now();
    const QByteArray version = "$VER,1\n";
    b.send(version);
    QByteArray atB;
    QDeadlineTimer answer(10000);
    while (!atB.contains("$VER,1,") && !answer.hasExpired())
        atB += b.received();
    QVERIFY2(
        atB.contains("$VER,1,"),
        qPrintable(QStringLiteral("no version reply; %1 lines of A read since\n").arg(board.lines().size()) +
                   run.output().right(2000)));
    QTest::qWait(500);

    int aLinesBefore = 0, aLinesAfter = 0;
    bool versionSeen = false;
    for (const PacedBoard::Line &line : board.lines()) {
        if (line.readAt < servedAt)
            continue;
        versionSeen = versionSeen || line.bytes == version;
        if (line.bytes == aLine)
            ++(versionSeen ? aLinesAfter : aLinesBefore);
    }
    QVERIFY(versionSeen);
    QVERIFY2(aLinesBefore <= RELAY_WINDOW_LINES, qPrintable(QString::number(aLinesBefore)));
    QCOMPARE(aLinesAfter, 0);
    QVERIFY(run.output().contains("Remote side replaced by a newer one:"));
    QVERIFY(run.running());
}

QTEST_MAIN(TestFaultsRemote)
#include "tst_faults_remote.moc"

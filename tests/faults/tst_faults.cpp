// Fault scenarios of a whole session: the real rf-control, copied with its config.txt into a fresh
// folder, runs on a display of its own against sgsim, whose fault injection plays the broken board.
// Each row names the fault, the boxes an operator acknowledges, the console lines and board requests
// that must follow, how the program ends (or that it carries on) and the bound on time.

#include "programrun.h"
#include "simulator.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QtTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

const QString startupComplete = QStringLiteral("GUI Initialization complete.");
constexpr int startupTimeoutMs = 30000;
constexpr int keepsRunning = -1; // expected exit status of a row whose program carries on

const QString packetLoss = QStringLiteral("Packet Loss Detected!");
const QString messageLost = QStringLiteral("Message Lost");
const QString communicationError = QStringLiteral("Communication Error");
const QString fillUp = QStringLiteral("Read buffer fill-up");

QString programConfig(const QString &boardPath, const QString &extra = QString())
{
    return "HALQ_port_1 = " + boardPath + "\nfullscreen_enabled = 0\n" + extra;
}

QStringList requestLines(const SimulatorProcess &board, int from = 0)
{
    QStringList lines;
    for (const QByteArray &bytes : board.requestLines().mid(from))
        lines << QString::fromUtf8(bytes).remove('\n');
    return lines;
}

// An entry is a whole request line, or a keyword with its "$" that matches every request of it.
bool requestMatches(const QString &line, const QString &entry)
{
    return line == entry || line.startsWith(entry + ",");
}

// Empty when `expected` appears in `actual` in this order; otherwise the first one missing.
QString missingInOrder(const QStringList &actual, const QStringList &expected)
{
    int from = 0;
    for (const QString &entry : expected) {
        while (from < actual.size() && !requestMatches(actual[from], entry))
            ++from;
        if (from == actual.size())
            return entry;
        ++from;
    }
    return QString();
}

QString missingText(const QString &text, const QStringList &expected)
{
    for (const QString &line : expected)
        if (!text.contains(line))
            return line;
    return QString();
}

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

// The far end of the remote USB cable: a pseudo-terminal whose other side the program opens as its
// remote port. Closing it is pulling the cable.
class RemoteCable
{
public:
    RemoteCable()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC); // not inherited by the program
        if (master >= 0 && (grantpt(master) != 0 || unlockpt(master) != 0))
            pull();
        if (master >= 0) {
            portName = QString::fromLocal8Bit(ptsname(master));
            fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        }
    }
    ~RemoteCable() { pull(); }
    bool open() const { return master >= 0; }
    QString port() const { return portName; }
    bool write(const QByteArray &bytes)
    {
        return master >= 0 && ::write(master, bytes.constData(), bytes.size()) == bytes.size();
    }
    QByteArray read()
    {
        QByteArray bytes;
        char buffer[256];
        ssize_t got;
        while (master >= 0 && (got = ::read(master, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, int(got));
        return bytes;
    }
    void pull()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }

private:
    int master = -1;
    QString portName;
};

// The remote side of either kind: sends text, collects what comes back, vanishes.
class RemoteSide
{
public:
    virtual ~RemoteSide() = default;
    virtual bool connectTo() = 0;
    virtual void send(const QByteArray &bytes) = 0;
    virtual QByteArray received() = 0;
    virtual void vanish() = 0;
};

class UsbRemote : public RemoteSide
{
public:
    bool connectTo() override { return cable.open(); }
    void send(const QByteArray &bytes) override { cable.write(bytes); }
    QByteArray received() override { return cable.read(); }
    void vanish() override { cable.pull(); }
    RemoteCable cable;
};

class TcpRemote : public RemoteSide
{
public:
    bool connectTo() override
    {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            socket.connectToHost(QStringLiteral("127.0.0.1"), tcpRemotePort);
            if (socket.waitForConnected(1000))
                return true;
            socket.abort();
            QTest::qWait(200);
        }
        return false;
    }
    void send(const QByteArray &bytes) override
    {
        socket.write(bytes);
        socket.waitForBytesWritten(1000);
    }
    QByteArray received() override
    {
        socket.waitForReadyRead(50);
        return socket.readAll();
    }
    void vanish() override { socket.abort(); }
    static constexpr quint16 tcpRemotePort = 9001;
    QTcpSocket socket;
};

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

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void board_fault_shows_the_operator_what_the_program_does_data();
    void board_fault_shows_the_operator_what_the_program_does();
    void remote_mode_fault_leaves_the_program_idle_and_serving_data();
    void remote_mode_fault_leaves_the_program_idle_and_serving();
};

void TestFaults::board_fault_shows_the_operator_what_the_program_does_data()
{
    QTest::addColumn<QStringList>("beforeStart"); // sgsim commands applied before the program starts
    QTest::addColumn<QStringList>("duringRun");   // applied once the start-up is complete
    QTest::addColumn<QStringList>("boxes");       // titles acknowledged, each at least once, in order
    QTest::addColumn<QStringList>("console");     // console lines that follow the fault
    QTest::addColumn<QStringList>("requests");    // board requests that follow the fault, in order
    QTest::addColumn<QStringList>("neverShown");  // box titles that must not appear
    QTest::addColumn<int>("exitStatus");          // keepsRunning, or the status the program ends with
    QTest::addColumn<int>("boundMs");             // from the fault to the end state

    // Lost reply: 1000 ms wait, box, one reconnect (1000 ms), resend.
    QTest::newRow("board silent for one reading: reconnect, resend, carry on")
        << QStringList() << QStringList{"silent 1"} << QStringList{packetLoss}
        << QStringList{"Packet loss detected!", "resending the following command"} << QStringList{"$PPDG,1"}
        << QStringList{messageLost} << keepsRunning << 15000;
    // The reconnect attempts (1000 ms each while the port is gone) outlast the 3 s unplug.
    QTest::newRow("board unplugged for 3 s during readings and back: recovers")
        << QStringList() << QStringList{"unplug 3000"} << QStringList{packetLoss}
        << QStringList{"Packet loss detected!", "Could not detect device on port",
                       "resending the following command"}
        << QStringList{"$PPDG,1"} << QStringList{messageLost} << keepsRunning << 20000;
    // Five attempts of 1000 ms each, then the fatal box: about 6 s after the fault.
    QTest::newRow("board unplugged for good: Message Lost, status 255")
        << QStringList() << QStringList{"unplug"} << QStringList{packetLoss, messageLost}
        << QStringList{"Packet loss detected!", "Could not detect device on port"} << QStringList()
        << QStringList() << 255 << 20000;

    // A refused set command of each class: its reply in the warning box, then the setting read back
    // before the start-up goes on with the next request.
    const QStringList refused[] = {
        {"PATS", "$PATG,1", "$ERRC"}, {"ECS", "$ECG,1", "$VER"},  {"PWRDS", "$PWRDG,1", "$FCS"},
        {"FCS", "$FCG,1", "$PCS"},    {"PCS", "$PCG,1", "$DCFS"}, {"DCS", "$DCG,1", "$DLCS"},
        {"DLCS", "$DLCG,1", "$ALCS"}, {"ALCS", "$ALCG,1", "$ST"},
    };
    for (const QStringList &row : refused) {
        QTest::newRow(qPrintable(",ERR to " + row[0] + ": warning box, value read back"))
            << QStringList{"err " + row[0]} << QStringList() << QStringList{communicationError}
            << QStringList{startupComplete} << QStringList{"$" + row[0], row[1], row[2]}
            << QStringList{fillUp, packetLoss} << keepsRunning << startupTimeoutMs;
    }

    // A set command answered with two lines: fill-up box, then status 255, also when one line is OK.
    QTest::newRow("two-line reply to a set command: fill-up box, status 255")
        << QStringList{"reply FCS $FCS,1,ERR\\r\\n$FCS,1,OK\\r\\n"} << QStringList() << QStringList{fillUp}
        << QStringList() << QStringList{"$FCS"} << QStringList{packetLoss} << 255 << startupTimeoutMs;

    // Unsolicited text before a reply is drained and shown, the reply itself still read.
    QTest::newRow("junk before a reply: drained, logged, carry on")
        << QStringList() << QStringList{"junk #noise#\\r\\n"} << QStringList()
        << QStringList{"BUFFER JUNK: ", "#noise#"} << QStringList{"$PPDG,1", "$PPDG,1"}
        << QStringList{packetLoss, communicationError} << keepsRunning << 10000;
    // Pieces 1 ms apart arrive within the read's passes.
    QTest::newRow("reply split into small chunks: read whole, carry on")
        << QStringList() << QStringList{"chunks 6 1"} << QStringList() << QStringList()
        << QStringList{"$PPDG,1", "$PPDG,1"} << QStringList{packetLoss, communicationError} << keepsRunning
        << 10000;
}

void TestFaults::board_fault_shows_the_operator_what_the_program_does()
{
    QFETCH(QStringList, beforeStart);
    QFETCH(QStringList, duringRun);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, console);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, neverShown);
    QFETCH(int, exitStatus);
    QFETCH(int, boundMs);

    SimulatorProcess board;
    QVERIFY(board.start());
    for (const QString &command : beforeStart)
        QVERIFY2(board.command(command), qPrintable(command));
    ProgramRun run;
    run.writeFile("config.txt", programConfig(board.linkPath()));
    QVERIFY(run.start(ProgramRun::Display::Xvfb));

    int firstRequest = 0;
    int outputFrom = 0;
    QElapsedTimer sinceFault;
    sinceFault.start();
    if (!duringRun.isEmpty()) {
        QVERIFY2(run.waitForOutput(startupComplete, startupTimeoutMs), qPrintable(run.output().right(3000)));
        QVERIFY(board.waitForRequests(requestLines(board).size() + 2, 5000)); // readings are running
        firstRequest = requestLines(board).size();
        outputFrom = run.output().size();
        sinceFault.restart();
        for (const QString &command : duringRun)
            QVERIFY2(board.command(command), qPrintable(command));
    }
    const auto failure = [&](const QString &what) {
        return (what + "\n--- console:\n" + run.output().mid(outputFrom).right(4000) +
                "\n--- requests: " + requestLines(board, firstRequest).join(" | ").right(2000))
            .toLocal8Bit();
    };

    // The boxes in order; a box of the row shown again (a reading timed out while one was open) is
    // acknowledged too, as an operator would.
    QDeadlineTimer deadline(boundMs);
    for (const QString &title : boxes)
        QVERIFY2(run.acknowledgeBox(title, int(deadline.remainingTime())),
                 failure("no box " + title).constData());
    const auto done = [&] {
        const QString text = run.output().mid(outputFrom);
        if (exitStatus != keepsRunning)
            return !run.running();
        return missingText(text, console).isEmpty() &&
               missingInOrder(requestLines(board, firstRequest), requests).isEmpty();
    };
    while (!done() && !deadline.hasExpired()) {
        for (const QString &title : boxes)
            if (run.windowExists(title))
                run.acknowledgeBox(title, 1000);
        for (const QString &title : neverShown)
            QVERIFY2(!run.windowExists(title), failure("box shown: " + title).constData());
        run.waitForExit(100);
    }
    const qint64 elapsed = sinceFault.elapsed();
    QVERIFY2(done(), failure(QStringLiteral("no end state within %1 ms").arg(boundMs)).constData());
    QVERIFY2(elapsed <= boundMs, failure(QStringLiteral("took %1 ms").arg(elapsed)).constData());

    const QString text = run.output().mid(outputFrom);
    QVERIFY2(missingText(text, console).isEmpty(),
             failure("missing console line " + missingText(text, console)).constData());
    for (const QString &title : neverShown)
        QVERIFY2(!run.windowExists(title), failure("box shown: " + title).constData());
    if (exitStatus == keepsRunning) {
        // It carries on: readings still reach the board and no box is left open.
        const int count = requestLines(board).size();
        QVERIFY2(board.waitForRequests(count + 3, 10000), failure("readings stopped").constData());
        QVERIFY2(run.running(), failure("program ended").constData());
        for (const QString &title : boxes + neverShown)
            QVERIFY2(!run.windowExists(title), failure("box left open: " + title).constData());
    } else {
        QVERIFY(!run.crashed());
        QCOMPARE(run.exitCode(), exitStatus);
        const QString missing = missingInOrder(requestLines(board, firstRequest), requests);
        QVERIFY2(missing.isEmpty(), failure("request missing: " + missing).constData());
    }
}

void TestFaults::remote_mode_fault_leaves_the_program_idle_and_serving_data()
{
    QTest::addColumn<int>("mode");            // configured remote command mode: 1 USB, 2 TCP
    QTest::addColumn<bool>("boardVanishes");  // the board goes instead of the remote side
    QTest::addColumn<QStringList>("console"); // console lines after the fault

    QTest::newRow("USB remote cable pulled mid-line")
        << 1 << false << QStringList{"Remote USB port", "closed after error"};
    QTest::newRow("TCP client gone mid-line")
        << 2 << false << QStringList{"Client disconnected from the server."};
    QTest::newRow("board unplugged in USB remote mode, no remote text")
        << 1 << true << QStringList{"Board port", "closed after error"};
    QTest::newRow("board unplugged in TCP remote mode, no remote text")
        << 2 << true << QStringList{"Board port", "closed after error"};
}

void TestFaults::remote_mode_fault_leaves_the_program_idle_and_serving()
{
    QFETCH(int, mode);
    QFETCH(bool, boardVanishes);
    QFETCH(QStringList, console);

    SimulatorProcess board;
    QVERIFY(board.start());
    std::unique_ptr<RemoteSide> remote;
    QString remoteConfig = QStringLiteral("remote_command_mode = %1\n").arg(mode);
    if (mode == 1) {
        auto usb = std::make_unique<UsbRemote>();
        QVERIFY(usb->cable.open());
        remoteConfig += "input_port = " + usb->cable.port() + "\n";
        remote = std::move(usb);
    } else {
        remote = std::make_unique<TcpRemote>();
    }
    ProgramRun run;
    run.writeFile("config.txt", programConfig(board.linkPath(), remoteConfig));
    QVERIFY(run.start());
    QVERIFY2(run.waitForOutput(startupComplete, startupTimeoutMs), qPrintable(run.output().right(3000)));
    QVERIFY(remote->connectTo());

    // The pass-through works before the fault.
    const QByteArray reply = askThrough(*remote, "$IDN,1\n", 15000);
    QVERIFY2(reply.contains("$IDN,1,") && reply.endsWith("\r\n"), reply.constData());

    const int outputFrom = run.output().size();
    if (boardVanishes) {
        QVERIFY(board.command("unplug"));
    } else {
        remote->send("$IDN,");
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

    // A TCP client connecting afterwards is served again.
    if (mode == 2 && !boardVanishes) {
        TcpRemote next;
        QVERIFY(next.connectTo());
        const QByteArray again = askThrough(next, "\n$IDN,1\n", 15000);
        QVERIFY2(again.endsWith("\r\n"), again.constData());
    }
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"

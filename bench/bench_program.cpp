// Benchmarks of the whole program against sgsim, each printed beside a reference measured in the same
// run and as a ratio. Run by hand (bench/run_program_bench.sh also adds the callgrind figures):
//
//   bench_program startup | tick | idle | remote | sweep | all
//   bench_program floor <link> <rounds> <request>...   (the plain-serial reference, see runFloor)

#include "loadsupport.h"
#include "mainwindow.h"
#include "simulator.h"
#include "simwindow.h"
#include "ui_mainwindow.h"

#include "sweep_passthrough.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
// Without valgrind's headers the plain-serial reference still runs, only uncounted by callgrind.
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_DUMP_STATS
#endif

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr double baud = 115200;
constexpr double bitsPerByte = 10; // 8N1: start bit, 8 data bits, stop bit
const QString startupComplete = QStringLiteral("GUI Initialization complete.");
// The waits the start-up must make on every board reset: the clearing's 500 ms quiet period and the
// reopen's 100 ms before its first attempt.
constexpr double resetQuietMs = 500;
constexpr double reopenWaitMs = 100;

double wireMs(qint64 bytes)
{
    return bytes * bitsPerByte / baud * 1000;
}

void row(const char *what, double value, const char *unit, const char *reference, double referenceValue)
{
    std::printf("%-44s %12.3f %-6s | %-40s %12.3f | ratio %10.4f\n", what, value, unit, reference,
                referenceValue, referenceValue != 0 ? value / referenceValue : 0.0);
    std::fflush(stdout);
}

QString binDir()
{
    return QString::fromLocal8Bit(qgetenv("RFC_BIN_DIR"));
}

// rf-control copied with its data files into a fresh folder, console output to a file there.
class Program
{
public:
    explicit Program(const QString &config)
    {
        for (const char *name : {"rf-control", "theme.css", "logo.png"})
            QFile::copy(binDir() + "/" + name, dir.filePath(name));
        QFile::setPermissions(dir.filePath("rf-control"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile file(dir.filePath("config.txt"));
        file.open(QIODevice::WriteOnly);
        file.write(("fullscreen_enabled = 0\n" + config).toUtf8());
        process.setWorkingDirectory(dir.path());
        process.setStandardOutputFile(consolePath());
        process.setStandardErrorFile(consolePath(), QIODevice::Append);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
    }
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Starts the program, under a wrapper (valgrind ...) when one is given.
    bool start(const QStringList &wrapper = {})
    {
        if (wrapper.isEmpty())
            process.start(dir.filePath("rf-control"), QStringList());
        else
            process.start(wrapper.first(), wrapper.mid(1) + QStringList{dir.filePath("rf-control")});
        return process.waitForStarted(5000);
    }
    QString console() const
    {
        QFile file(consolePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool waitFor(const QString &text, int timeoutMs) const
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (console().contains(text))
                return true;
            QThread::usleep(500);
        }
        return false;
    }
    QString consolePath() const { return dir.filePath("console.txt"); }
    QString path(const QString &name) const { return dir.filePath(name); }
    qint64 pid() const { return process.processId(); }

    QTemporaryDir dir;
    QProcess process;
};

// Request lines (with "\n") of sgsim's log, and how many of them are status queries (one per tick).
QList<QByteArray> requests(const SimulatorProcess &board)
{
    return board.requestLines();
}
int statusQueries(const SimulatorProcess &board)
{
    const QList<QByteArray> lines = requests(board);
    return int(std::count_if(lines.cbegin(), lines.cend(),
                             [](const QByteArray &line) { return line.startsWith("$ST,"); }));
}

// Bytes on the wire of the exchanges the console shows ("TX:\t" request plus "\n", "RX:\t" reply plus
// "\r\n") in the given text.
qint64 consoleWireBytes(const QString &text)
{
    qint64 bytes = 0;
    for (const QString &line : text.split('\n')) {
        if (line.startsWith("TX:\t"))
            bytes += line.toUtf8().size() - 4 + 1;
        else if (line.startsWith("RX:\t"))
            bytes += line.toUtf8().size() - 4 + 2;
    }
    return bytes;
}

void benchStartup()
{
    constexpr int runs = 5;
    QList<double> times;
    double reference = 0, waits = 0, wire = 0;
    for (int i = 0; i < runs; ++i) {
        SimulatorProcess board;
        if (!board.start())
            qFatal("sgsim did not start");
        Program program("HALQ_port_1 = " + board.linkPath() + "\n");
        QElapsedTimer clock;
        clock.start();
        program.start();
        if (!program.waitFor(startupComplete, 60000))
            qFatal("start-up did not complete:\n%s", qPrintable(program.console()));
        times << clock.nsecsElapsed() / 1e6;
        const QString console = program.console();
        const QString startup = console.left(console.indexOf(startupComplete));
        const QList<QByteArray> lines = requests(board);
        const int resets = int(std::count_if(lines.cbegin(), lines.cend(),
                                             [](const QByteArray &l) { return l.startsWith("$RST,"); }));
        waits = resets * (resetQuietMs + reopenWaitMs);
        wire = wireMs(consoleWireBytes(startup));
        reference = waits + wire;
    }
    std::sort(times.begin(), times.end());
    std::printf("start-up: required waits %.1f ms + wire time %.1f ms at 115200 baud\n", waits, wire);
    row("start-up to \"GUI Initialization complete.\"", times.at(runs / 2), "ms",
        "required waits + wire time", reference);
}

// One tick's request lines, taken from between two status queries of a readings run.
QList<QByteArray> tickRequests(const SimulatorProcess &board)
{
    const QList<QByteArray> lines = requests(board);
    QList<int> status;
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).startsWith("$ST,"))
            status << i;
    if (status.size() < 3)
        return {};
    const int from = status.at(status.size() - 3), to = status.at(status.size() - 2);
    return lines.mid(from, to - from);
}

// Runs the program's readings at `pollingMs` for `seconds` after start-up; returns ticks, CPU ms and
// wall ms of the measured stretch, and the tick's requests.
struct ReadingsRun
{
    int ticks = 0;
    double cpuMs = 0;
    double wallMs = 0;
    qint64 tickWireBytes = 0;
    QList<QByteArray> tick;
};

ReadingsRun readings(int pollingMs, double seconds, const QString &extra = QString())
{
    SimulatorProcess board;
    if (!board.start())
        qFatal("sgsim did not start");
    Program program("HALQ_port_1 = " + board.linkPath() + "\npolling_rate_data = " +
                    QString::number(pollingMs) + "\nread_power = 1\nread_temperature = 1\n" + extra);
    program.start();
    if (!program.waitFor(startupComplete, 60000))
        qFatal("start-up did not complete");
    QThread::msleep(1000);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const ProcessUsage before = processUsage(program.pid());
    const int ticksBefore = statusQueries(board);
    QElapsedTimer clock;
    clock.start();
    QThread::msleep(ulong(seconds * 1000));
    const ProcessUsage after = processUsage(program.pid());
    ReadingsRun run;
    run.wallMs = clock.nsecsElapsed() / 1e6;
    run.ticks = statusQueries(board) - ticksBefore;
    run.cpuMs = double(after.cpuTicks - before.cpuTicks) * 1000 / ticksPerSecond;
    run.tick = tickRequests(board);
    return run;
}

// The reference for a tick: the same request lines written by a bare QSerialPort, each answered line
// awaited, with none of the program's logic. Under callgrind only the loop is counted.
double runFloor(const QString &link, int rounds, int intervalMs, const QList<QByteArray> &lines,
                double *cpuShare = nullptr)
{
    QSerialPort port(link);
    port.setBaudRate(QSerialPort::Baud115200);
    if (!port.open(QIODevice::ReadWrite))
        qFatal("floor: cannot open %s", qPrintable(link));
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const ProcessUsage before = processUsage(QCoreApplication::applicationPid());
    QElapsedTimer clock;
    clock.start();
    CALLGRIND_ZERO_STATS;
    CALLGRIND_START_INSTRUMENTATION;
    for (int r = 0; r < rounds; ++r) {
        for (const QByteArray &line : lines) {
            port.write(line);
            port.waitForBytesWritten(250);
            QByteArray reply;
            while (!reply.contains("\r\n") && port.waitForReadyRead(1000))
                reply += port.readAll();
        }
        if (intervalMs > 0) {
            QThread::msleep(ulong(intervalMs));
        }
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS;
    const double wall = clock.nsecsElapsed() / 1e6;
    if (cpuShare) {
        const ProcessUsage after = processUsage(QCoreApplication::applicationPid());
        *cpuShare = double(after.cpuTicks - before.cpuTicks) * 1000 / ticksPerSecond / wall * 100;
    }
    return wall / rounds;
}

void benchTick()
{
    // Back to back (1 ms interval): wall and CPU time per tick.
    const ReadingsRun run = readings(1, 5);
    if (run.ticks == 0 || run.tick.isEmpty())
        qFatal("no readings ticks");
    qint64 requestBytes = 0;
    QStringList shown;
    for (const QByteArray &line : run.tick) {
        requestBytes += line.size();
        shown << QString::fromLatin1(line.trimmed());
    }
    std::printf("readings tick: %d ticks in %.0f ms; requests of one tick: %s\n", run.ticks, run.wallMs,
                qPrintable(shown.join(' ')));

    SimulatorProcess board;
    board.start();
    constexpr int rounds = 2000;
    double floorShare = 0;
    const double floorMs = runFloor(board.linkPath(), rounds, 0, run.tick, &floorShare);
    row("wall time per readings tick", run.wallMs / run.ticks, "ms", "same requests, bare QSerialPort",
        floorMs);
    row("CPU time per readings tick", run.cpuMs / run.ticks, "ms", "same requests, bare QSerialPort (CPU)",
        floorShare / 100 * floorMs);
    std::printf(
        "  (request bytes of one tick: %lld; at 115200 baud a real board's tick needs at least %.2f ms "
        "for the requests alone)\n",
        requestBytes, wireMs(requestBytes));
}

void benchIdle()
{
    constexpr int pollingMs = 200;
    constexpr double seconds = 10;
    const ReadingsRun run = readings(pollingMs, seconds);
    const double share = run.cpuMs / run.wallMs * 100;
    SimulatorProcess board;
    board.start();
    double floorShare = 0;
    runFloor(board.linkPath(), int(seconds * 1000 / pollingMs), pollingMs, run.tick, &floorShare);
    row("CPU share idle-polling at 200 ms", share, "%", "same requests every 200 ms, bare port", floorShare);
}

// Round-trip latency (median over many identity queries) and relay throughput through a TCP relay to
// sgsim's pseudo-terminal at localhost:port.
struct RelayFigures
{
    double latencyMs = 0;
    double megabytesPerSecond = 0;
};

RelayFigures measureRelay(quint16 port)
{
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    if (!client.waitForConnected(10000))
        qFatal("relay on port %u does not answer", port);
    client.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const QByteArray request = "$IDN,1\n";
    const auto roundTrip = [&](const QByteArray &bytes, int lines) {
        client.write(bytes);
        QByteArray reply;
        QDeadlineTimer deadline(30000);
        while (reply.count("\r\n") < lines && !deadline.hasExpired())
            if (client.waitForReadyRead(1000))
                reply += client.readAll();
        if (reply.count("\r\n") != lines)
            qFatal("relay lost replies on port %u", port);
        return reply.size();
    };
    roundTrip(request, 1); // the first text also waits for the accept
    std::fprintf(stderr, "relay on port %u answers\n", port);
    QList<double> times;
    for (int i = 0; i < 500; ++i) {
        QElapsedTimer clock;
        clock.start();
        roundTrip(request, 1);
        times << clock.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    RelayFigures figures;
    figures.latencyMs = times.at(times.size() / 2);

    // Throughput: blocks of identity queries, replies counted in both directions.
    constexpr int blocks = 200, perBlock = 100;
    const QByteArray block = request.repeated(perBlock);
    qint64 bytes = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < blocks; ++i)
        bytes += roundTrip(block, perBlock) + block.size();
    figures.megabytesPerSecond = bytes / 1e6 / (clock.nsecsElapsed() / 1e9);
    return figures;
}

void benchRemote()
{
    RelayFigures program, socat;
    {
        SimulatorProcess board;
        board.start();
        Program rf("HALQ_port_1 = " + board.linkPath() + "\nremote_command_mode = 2\n");
        rf.start();
        if (!rf.waitFor(startupComplete, 60000))
            qFatal("start-up did not complete");
        program = measureRelay(9001);
    }
    {
        SimulatorProcess board;
        board.start();
        constexpr quint16 socatPort = 9011;
        QProcess relay;
        relay.start("socat", {QString("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(socatPort),
                              "FILE:" + board.linkPath() + ",raw,echo=0,b115200"});
        relay.waitForStarted(5000);
        QThread::msleep(500);
        socat = measureRelay(socatPort);
        relay.kill();
        relay.waitForFinished(5000);
    }
    row("remote round trip over TCP (median)", program.latencyMs, "ms", "socat relay TCP <-> pty",
        socat.latencyMs);
    row("remote pass-through throughput over TCP", program.megabytesPerSecond, "MB/s",
        "socat relay TCP <-> pty", socat.megabytesPerSecond);
}

void benchSweep()
{
    for (int points : {51, 1001}) {
        SimWindow sw;
        // The point cap as configured for such a sweep: the transfer's bound is derived from it.
        if (!sw.start(QString("SWP_maximum_measure_points = %1\n").arg(points), {"--do", "sweep-point-ms 0"}))
            qFatal("sgsim did not start");
        MainWindow &w = *sw.window;
        w.SWP_start_freq = 2.4e9;
        w.SWP_step_freq = 100e6 / (points - 1);
        w.SWP_stop_freq = w.SWP_start_freq + w.SWP_step_freq * (points - 1);
        constexpr int repeats = 5;
        double transferMs = 0, sweepMs = 0, plotMs = 0;
        qint64 replyBytes = 0;
        for (int r = 0; r < repeats; ++r) {
            QElapsedTimer clock;
            clock.start();
            const QString reply = serial_runSweep_dbm(w.SG_port, w.channel_select, w.SWP_start_freq / 1e6,
                                                      w.SWP_stop_freq / 1e6, w.SWP_step_freq / 1e6,
                                                      w.SWP_power_dbm, w.SWP_maximum_measure_points);
            transferMs += clock.nsecsElapsed() / 1e6;
            replyBytes = reply.toUtf8().size();
            clock.restart();
            if (w.SWP_run_sweep() != 0)
                qFatal("sweep failed");
            sweepMs += clock.nsecsElapsed() / 1e6;
            clock.restart();
            w.SWP_draw_plot();
            w.ui->SWP_plot->replot();
            plotMs += clock.nsecsElapsed() / 1e6;
        }
        if (w.SWP_freq_data.size() != points)
            qFatal("sweep gave %d points, not %d", int(w.SWP_freq_data.size()), points);
        const double parseMs = std::max(0.0, (sweepMs - transferMs) / repeats);
        const QByteArray label = QString("S11 sweep, %1 points: parse").arg(points).toUtf8();
        const QByteArray plotLabel = QString("S11 sweep, %1 points: plot").arg(points).toUtf8();
        const double wire = wireMs(replyBytes);
        row(label.constData(), parseMs, "ms", "wire time of the reply at 115200 baud", wire);
        row(plotLabel.constData(), plotMs / repeats, "ms", "wire time of the reply at 115200 baud", wire);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString what = args.value(0, "all");
    if (binDir().isEmpty())
        qputenv("RFC_BIN_DIR", RFC_DEFAULT_BIN_DIR);

    if (what == "floor") {
        // floor <link> <rounds> <request>...: the callgrind reference, run under valgrind by the script.
        QList<QByteArray> lines;
        for (const QString &line : args.mid(3))
            lines << line.toUtf8() + "\n";
        const double ms = runFloor(args.value(1), args.value(2).toInt(), 0, lines);
        std::printf("floor: %.3f ms a round\n", ms);
        return 0;
    }
    if (what == "startup" || what == "all")
        benchStartup();
    if (what == "tick" || what == "all")
        benchTick();
    if (what == "idle" || what == "all")
        benchIdle();
    if (what == "remote" || what == "all")
        benchRemote();
    if (what == "sweep" || what == "all")
        benchSweep();
    return 0;
}

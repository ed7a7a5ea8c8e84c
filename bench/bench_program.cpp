// Benchmarks of the whole program against the board simulator or a raw board peer. Every comparison runs
// its two sides in alternating blocks of one run and prints the spread (min/median/max) of the per-block
// ratios beside its goal, with a verdict computed from the goal. Run by hand (bench/run_program_bench.sh
// also adds the callgrind figures); the remote figures use TCP port 9001, so run them under
// `flock /tmp/rfc-tcp9001.lock`:
//
//   bench_program startup | tick | idle | remote | console | sweep | memory | all
//   RFC_BIN_DIR names the build measured (default: the bench's own); RFC_BASE_BIN_DIR a second build
//   that `remote` and `console` measure side by side with it, block for block
//   bench_program sweep-count   (the sweeps counted in instructions; `sweep` runs it under callgrind)
//   bench_program floor <link> <rounds> <request>...   (the plain-serial reference, see runFloor)

#include "benchreport.h"
#include "loadsupport.h"
#include "mainwindow.h"
#include "programrun.h"
#include "simulator.h"
#include "simwindow.h"
#include "tcpport.h"
#include "ui_mainwindow.h"

#include "sweep.h"
#include "transport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
#define CALLGRIND_DUMP_STATS_AT(name)
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double baud = 115200;
constexpr double bitsPerByte = 10; // 8N1: start bit, 8 data bits, stop bit
const QString startupComplete = QStringLiteral("GUI Initialization complete.");
// The waits the start-up must make on every board reset: the clearing's 500 ms quiet period and the
// reopen's 100 ms before its first attempt (the program keeps both inside its own sources).
constexpr double resetQuietMs = 500;
constexpr double reopenWaitMs = 100;
constexpr quint16 programRemotePort = 9001;
// socat's ports for the same traffic: its default read size, and reads cut to the program's 63 bytes.
// The throughput goal is against plain socat: the program's 63-byte reads of the board port are why the
// goal asks only half of socat's rate; socat cut to the same reads is printed beside it, without a goal.
constexpr quint16 socatPort = 9011;
constexpr quint16 socat63Port = 9012;

// The goals, as ratios or values (see bench/README.md).
const Goal startupGoal = Goal::atMost(1.05);
const Goal roundTripGoal = Goal::atMost(1.05);
// Readings with the console on, against the base build side by side: the console's lines may cost at
// most half as many context switches again, and CPU time within the runs' noise.
const Goal consoleSwitchesGoal = Goal::atMost(1.5);
const Goal consoleCpuGoal = Goal::atMost(1.10);
const Goal throughputGoal = Goal::atLeast(0.5);
const Goal sweepGrowthGoal = Goal::atMost(2.2);
const Goal sweepCpuGoal = Goal::atMost(10); // ms of CPU for 1001 points, transfer, parse and plot
// Resident memory after start-up; MB as 10^6 bytes, as in the throughput figures.
const Goal residentGoal = Goal::atMost(40e6 / 1024);
// "Flat": what an allocator's page-level noise leaves; even 100 bytes kept per tick or client would
// show as several hundred kB over the run.
const Goal flatGoal = Goal::atMost(256);

double wireMs(qint64 bytes)
{
    return bytes * bitsPerByte / baud * 1000;
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// CPU time of a process's main thread (the program's GUI thread), in ms, with nanosecond resolution.
double mainThreadCpuMs(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().split(' ').value(0).toDouble() / 1e6;
}

QString binDir()
{
    return QString::fromLocal8Bit(qgetenv("RFC_BIN_DIR"));
}

// The bin directory of the build to compare with, side by side in the same run (`remote`, `console`);
// empty when the run measures one build.
QString baseBinDir()
{
    return QString::fromLocal8Bit(qgetenv("RFC_BASE_BIN_DIR"));
}

// A child that ends with the bench: should the bench die without its destructors (killed, a timeout),
// the child gets SIGTERM, and the program takes its own orderly stop, which removes its serial lock
// files, instead of running on unattended or being killed later by hand with its lock left behind.
class BenchChildProcess : public QProcess
{
protected:
    void setupChildProcess() override
    {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The bench ended before the line above took effect: the child has another parent by now.
        if (::getppid() != bench)
            ::raise(SIGTERM);
    }

private:
    const pid_t bench = ::getpid();
};

// What a process has used so far, all its threads together.
struct ProcessUse
{
    double switches = 0;  // context switches, voluntary and involuntary, of every thread
    double cpuMs = 0;     // CPU time of every thread, from their schedstat (nanoseconds)
    double statCpuMs = 0; // utime + stime of the process (its stat; in clock ticks, 10 ms each here)
};

ProcessUse operator-(const ProcessUse &after, const ProcessUse &before)
{
    return {after.switches - before.switches, after.cpuMs - before.cpuMs, after.statCpuMs - before.statCpuMs};
}

// Read while the process runs or is stopped. Threads that end between two looks take their share with
// them; the programs measured here keep theirs for their whole run.
ProcessUse processUse(qint64 pid)
{
    ProcessUse use;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + "/" + task + "/status");
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("voluntary_ctxt_switches:") ||
                    line.startsWith("nonvoluntary_ctxt_switches:"))
                    use.switches += line.mid(line.indexOf(':') + 1).trimmed().toDouble();
        QFile schedstat(tasks + "/" + task + "/schedstat");
        if (schedstat.open(QIODevice::ReadOnly))
            use.cpuMs += schedstat.readAll().split(' ').value(0).toDouble() / 1e6;
    }
    use.statCpuMs = processUsage(pid).cpuTicks * 1000.0 / double(::sysconf(_SC_CLK_TCK));
    return use;
}

// rf-control copied with its data files (from `bin`, the bench's build by default) into a fresh folder,
// console output to a file there (the console writer always has a reader that takes everything at once,
// as a terminal would).
class Program
{
public:
    explicit Program(const QString &config, const QString &bin = binDir())
    {
        for (const char *name : {"rf-control", "theme.css", "logo.png"})
            QFile::copy(bin + "/" + name, dir.filePath(name));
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
    ~Program() { kill(); }
    // SIGKILL, and the serial lock files it held removed, as its own teardown would have. The program is
    // stopped before its lock files are listed: one that closes and reopens its port at that moment (a
    // board reset, the relay's reopening after a port fault) cannot take a new lock file unseen between
    // the listing and the kill. A program that had ended by itself is said so; the lock files seen while
    // it ran that still name it are removed all the same.
    void kill()
    {
        if (startedPid <= 0 || endHandled)
            return;
        endHandled = true;
        // Until QProcess has reaped it the id is still the program's, a zombie at worst.
        const bool running = process.state() != QProcess::NotRunning && stopAndWait(startedPid);
        if (running)
            noteLockFiles();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
        if (!running)
            std::fprintf(stderr, "bench_program: rf-control (pid %lld) had ended by itself (%s %d)\n",
                         startedPid, process.exitStatus() == QProcess::CrashExit ? "signal" : "exit status",
                         process.exitCode());
        removeLockFilesOf(startedPid, locksSeen);
    }
    bool start()
    {
        process.start(dir.filePath("rf-control"), QStringList());
        const bool started = process.waitForStarted(5000);
        startedPid = started ? process.processId() : 0;
        return started;
    }
    QString console() const
    {
        QFile file(consolePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Watches the console file from where the last look ended, so a long console costs nothing.
    bool waitFor(const QString &text, int timeoutMs)
    {
        QFile file(consolePath());
        QDeadlineTimer deadline(timeoutMs);
        const QByteArray wanted = text.toUtf8();
        while (!deadline.hasExpired()) {
            if (file.isOpen() || file.open(QIODevice::ReadOnly)) {
                file.seek(seen);
                const QByteArray more = file.readAll();
                tail += more;
                seen += more.size();
                if (tail.contains(wanted)) {
                    noteLockFiles();
                    return true;
                }
                tail = tail.right(wanted.size());
            }
            QThread::usleep(200);
        }
        return false;
    }
    QString consolePath() const { return dir.filePath("console.txt"); }
    qint64 pid() const { return process.processId(); }
    // Returns once the program is stopped, so what it used can be read as it stands.
    void pause() { stopAndWait(startedPid); }
    void resume() { ::kill(pid_t(pid()), SIGCONT); }

    QTemporaryDir dir;
    BenchChildProcess process;

private:
    // The lock files the program holds now, kept with those seen before.
    void noteLockFiles()
    {
        for (const QString &path : lockFilesHeldBy(pid()))
            if (!locksSeen.contains(path))
                locksSeen << path;
    }
    // SIGSTOP, and the wait (at most a second) until the process is stopped, its stat's state "T". False
    // when it had ended already (a zombie, or gone).
    static bool stopAndWait(qint64 pid)
    {
        ::kill(pid_t(pid), SIGSTOP);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QDeadlineTimer deadline(1000);
        while (stat.open(QIODevice::ReadOnly)) {
            const QByteArray text = stat.readAll();
            stat.close();
            const QByteArray state = text.mid(text.lastIndexOf(')') + 2, 1);
            if (state == "Z" || state == "X")
                return false;
            if (state == "T" || deadline.hasExpired())
                return true;
            QThread::usleep(100);
        }
        return false;
    }

    qint64 seen = 0;
    QByteArray tail;
    qint64 startedPid = 0;
    bool endHandled = false;
    QStringList locksSeen;
};

bool startBoard(SimulatorProcess &board)
{
    if (!board.start()) {
        std::fprintf(stderr, "bench_program: sgsim did not start\n");
        return false;
    }
    return true;
}

// A device opened raw with plain system calls, for the references and the replays.
int openRaw(const QString &path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    termios mode{};
    tcgetattr(fd, &mode);
    cfmakeraw(&mode);
    tcsetattr(fd, TCSANOW, &mode);
    return fd;
}

// Writes one request line and reads its reply line; returns the reply's size, -1 when it broke off.
qint64 plainExchange(int fd, const QByteArray &line)
{
    if (::write(fd, line.constData(), size_t(line.size())) != line.size())
        return -1;
    QByteArray reply;
    char buffer[4096];
    while (!reply.endsWith("\r\n")) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            return -1;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return -1;
        reply.append(buffer, int(n));
    }
    return reply.size();
}

// ---- Start-up ----------------------------------------------------------------------------------

// Start-up against a zero-latency sgsim, run by run, each beside the floor of that same run: the waits
// the program must make (per board reset: the quiet period and the reopen wait) and the wire time at
// 115200 baud of every byte exchanged. The bytes are counted by replaying the run's requests, as sgsim
// logged them, to a fresh sgsim (it answers the same requests with the same replies); the console alone
// does not show every exchange.
void benchStartup()
{
    constexpr int runs = 7;
    std::vector<double> times, floors;
    double lastWaits = 0, lastWire = 0;
    for (int i = 0; i < runs; ++i) {
        SimulatorProcess board;
        if (!startBoard(board))
            return;
        Program program("HALQ_port_1 = " + board.linkPath() + "\n");
        QElapsedTimer clock;
        clock.start();
        program.start();
        if (!program.waitFor(startupComplete, 60000))
            qFatal("start-up did not complete:\n%s", qPrintable(program.console()));
        times.push_back(clock.nsecsElapsed() / 1e6);
        program.kill();

        const QList<QByteArray> lines = board.requestLines();
        SimulatorProcess replay;
        if (!startBoard(replay))
            return;
        const int fd = openRaw(replay.linkPath());
        qint64 bytes = 0;
        int resets = 0;
        for (const QByteArray &line : lines) {
            const qint64 reply = plainExchange(fd, line);
            bytes += line.size() + std::max<qint64>(reply, 0);
            resets += line.startsWith("$RST,");
        }
        ::close(fd);
        lastWaits = resets * (resetQuietMs + reopenWaitMs);
        lastWire = wireMs(bytes);
        floors.push_back(lastWaits + lastWire);
    }
    std::printf("start-up floor of the last run: required waits %.1f ms + wire time %.1f ms at 115200 baud\n",
                lastWaits, lastWire);
    printRatio("start-up to \"GUI Initialization complete.\", run by run", "ms", "program", spreadOf(times),
               "floor", spreadOf(floors), spreadOf(ratiosOf(times, floors)), startupGoal);
}

// ---- Readings ticks ----------------------------------------------------------------------------

// The configuration of an operator's readings run: RF switched on at start-up, power and temperature read
// (the temperature is read only for a PA type other than 0 and 1, and the start-up sets the configured one).
QString readingsConfig(const QString &link, int pollingMs)
{
    return "HALQ_port_1 = " + link + "\npolling_rate_data = " + QString::number(pollingMs) +
           "\nread_power = 1\nread_temperature = 1\ntarget_PA_type = 2\ntarget_RF_enable = 1\n";
}

int statusQueries(const SimulatorProcess &board)
{
    const QList<QByteArray> lines = board.requestLines();
    return int(std::count_if(lines.cbegin(), lines.cend(),
                             [](const QByteArray &line) { return line.startsWith("$ST,"); }));
}

// One tick's request lines, taken from between two status queries of a readings run.
QList<QByteArray> tickRequests(const SimulatorProcess &board)
{
    const QList<QByteArray> lines = board.requestLines();
    QList<int> status;
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).startsWith("$ST,"))
            status << i;
    if (status.size() < 3)
        return {};
    const int from = status.at(status.size() - 3), to = status.at(status.size() - 2);
    return lines.mid(from, to - from);
}

// The reference for a tick: the same request lines written by a bare QSerialPort, each answered line
// awaited, with none of the program's logic. Under callgrind only the rounds after the warm-up count.
struct FloorRun
{
    double wallMs = 0;
    double cpuMs = 0; // this thread's
};

FloorRun runFloor(QSerialPort &port, int rounds, int intervalMs, const QList<QByteArray> &lines)
{
    const auto round = [&] {
        for (const QByteArray &line : lines) {
            port.write(line);
            port.waitForBytesWritten(250);
            QByteArray reply;
            while (!reply.contains("\r\n") && port.waitForReadyRead(1000))
                reply += port.readAll();
        }
    };
    const double cpuBefore = threadCpuMs();
    QElapsedTimer clock;
    clock.start();
    for (int r = 0; r < rounds; ++r) {
        round();
        if (intervalMs > 0)
            QThread::msleep(ulong(intervalMs));
    }
    return {clock.nsecsElapsed() / 1e6, threadCpuMs() - cpuBefore};
}

bool openFloorPort(QSerialPort &port, const QString &link)
{
    port.setPortName(link);
    port.setBaudRate(QSerialPort::Baud115200);
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "bench_program: cannot open %s\n", qPrintable(link));
        return false;
    }
    return true;
}

// Program and bare port in alternating blocks: the program polls during its block and is stopped
// (SIGSTOP) during the reference's, so neither side's block shares the machine with the other.
struct ReadingsBlocks
{
    std::vector<double> programWallPerTick, programCpuPerTick, programCpuShare;
    std::vector<double> floorWallPerRound, floorCpuPerRound, floorCpuShare;
    QList<QByteArray> tick;
};

bool readingsBlocks(int pollingMs, int blocks, double blockSeconds, ReadingsBlocks &out)
{
    SimulatorProcess board;
    if (!startBoard(board))
        return false;
    Program program(readingsConfig(board.linkPath(), pollingMs));
    program.start();
    if (!program.waitFor(startupComplete, 60000)) {
        std::fprintf(stderr, "bench_program: start-up did not complete\n");
        return false;
    }
    QThread::msleep(1000);
    out.tick = tickRequests(board);
    if (out.tick.isEmpty()) {
        std::fprintf(stderr, "bench_program: no readings ticks\n");
        return false;
    }
    SimulatorProcess floorBoard;
    if (!startBoard(floorBoard))
        return false;
    QSerialPort port;
    if (!openFloorPort(port, floorBoard.linkPath()))
        return false;
    runFloor(port, 20, 0, out.tick); // warm-up

    for (int b = 0; b < blocks; ++b) {
        const int ticksBefore = statusQueries(board);
        const double cpuBefore = mainThreadCpuMs(program.pid());
        QElapsedTimer clock;
        clock.start();
        QThread::msleep(ulong(blockSeconds * 1000));
        program.pause();
        const double wall = clock.nsecsElapsed() / 1e6;
        const double cpu = mainThreadCpuMs(program.pid()) - cpuBefore;
        const int ticks = statusQueries(board) - ticksBefore;
        out.programWallPerTick.push_back(wall / std::max(ticks, 1));
        out.programCpuPerTick.push_back(cpu / std::max(ticks, 1));
        out.programCpuShare.push_back(cpu / wall * 100);

        // The same number of rounds at the same interval, so both blocks cover the same work.
        const FloorRun floor = runFloor(port, std::max(ticks, 1), pollingMs > 1 ? pollingMs : 0, out.tick);
        const int rounds = std::max(ticks, 1);
        out.floorWallPerRound.push_back(floor.wallMs / rounds);
        out.floorCpuPerRound.push_back(floor.cpuMs / rounds);
        out.floorCpuShare.push_back(floor.cpuMs / floor.wallMs * 100);
        program.resume();
    }
    return true;
}

void benchTick()
{
    ReadingsBlocks run;
    if (!readingsBlocks(1, 7, 2, run))
        return;
    QStringList shown;
    qint64 requestBytes = 0;
    for (const QByteArray &line : run.tick) {
        requestBytes += line.size();
        shown << QString::fromLatin1(line.trimmed());
    }
    std::printf("readings tick (RF on, power and temperature; 1 ms polling interval, back to back): %s\n",
                qPrintable(shown.join(' ')));
    printRatio("wall time per readings tick", "ms", "program", spreadOf(run.programWallPerTick),
               "bare QSerialPort", spreadOf(run.floorWallPerRound),
               spreadOf(ratiosOf(run.programWallPerTick, run.floorWallPerRound)), Goal());
    printRatio("CPU time per readings tick (GUI thread)", "ms", "program", spreadOf(run.programCpuPerTick),
               "bare QSerialPort", spreadOf(run.floorCpuPerRound),
               spreadOf(ratiosOf(run.programCpuPerTick, run.floorCpuPerRound)), Goal());
    std::printf(
        "    (request bytes of one tick: %lld; at 115200 baud a real board's tick needs at least %.2f ms "
        "for the requests alone)\n",
        requestBytes, wireMs(requestBytes));
}

void benchIdle()
{
    ReadingsBlocks run;
    if (!readingsBlocks(200, 5, 4, run))
        return;
    printRatio("CPU share polling at 200 ms (RF on, power and temperature)", "%", "program",
               spreadOf(run.programCpuShare), "bare QSerialPort", spreadOf(run.floorCpuShare),
               spreadOf(ratiosOf(run.programCpuShare, run.floorCpuShare)), Goal());
}

// ---- Remote pass-through -----------------------------------------------------------------------

// A board_peer process: the raw board on a pseudo-terminal, driven by command lines.
class BoardPeer
{
public:
    explicit BoardPeer(const QString &link) : link(link) {}
    ~BoardPeer()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(2000))
            process.kill();
        process.waitForFinished(2000);
    }
    bool start(const QString &relay = QString())
    {
        QStringList arguments{"--link", link};
        if (!relay.isEmpty())
            arguments << "--relay" << relay;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The bench's own peer, whichever build of the program is measured.
        process.start(QStringLiteral(RFC_DEFAULT_BIN_DIR "/board_peer"), arguments);
        if (!process.waitForStarted(5000))
            return false;
        QDeadlineTimer deadline(5000);
        while (!QFileInfo::exists(link) && !deadline.hasExpired())
            QThread::msleep(10);
        return QFileInfo::exists(link);
    }
    void send(const QByteArray &command)
    {
        process.write(command + "\n");
        process.waitForBytesWritten(1000);
    }
    // The answer line starting with `prefix`; false when none came in time.
    bool waitForAnswer(const QByteArray &prefix, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            while (process.canReadLine()) {
                if (process.readLine().startsWith(prefix))
                    return true;
            }
            if (deadline.hasExpired() ||
                !process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                return false;
        }
    }

    QString link;
    QProcess process;
};

// A plain TCP client of a relay (the program or socat), without Qt's event machinery on the measuring side.
class RelayClient
{
public:
    RelayClient() = default;
    RelayClient(const RelayClient &) = delete;
    RelayClient &operator=(const RelayClient &) = delete;
    ~RelayClient() { close(); }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    bool connectTo(quint16 port)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
                const int one = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
                return true;
            }
            ::close(fd);
            fd = -1;
            QThread::msleep(50);
        }
        return false;
    }
    // Sends `out` while taking in `expectIn` bytes, both at once; false when the traffic stalls (no byte
    // moved for stallMs).
    bool exchange(const QByteArray &out, qint64 expectIn, int stallMs = 5000)
    {
        qint64 sent = 0, got = 0;
        char buffer[1 << 16];
        QDeadlineTimer deadline(stallMs);
        while ((sent < out.size() || got < expectIn) && !deadline.hasExpired()) {
            pollfd p{fd, short((got < expectIn ? POLLIN : 0) | (sent < out.size() ? POLLOUT : 0)), 0};
            if (::poll(&p, 1, 100) < 0)
                return false;
            if (p.revents & POLLIN) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0)
                    return false;
                got += n;
                deadline.setRemainingTime(stallMs);
            }
            if (p.revents & POLLOUT) {
                const ssize_t n = ::write(fd, out.constData() + sent, size_t(out.size() - sent));
                if (n > 0) {
                    sent += n;
                    deadline.setRemainingTime(stallMs);
                }
            }
        }
        return sent == out.size() && got >= expectIn;
    }
    int fd = -1;
};

// One block's figure of a relay, and what the relaying process used for it per unit (per round trip).
struct BlockFigure
{
    double value = -1; // below 0: the relay stopped passing traffic
    ProcessUse perUnit;
};

ProcessUse perUnit(const ProcessUse &used, int units)
{
    const double n = std::max(units, 1);
    return {used.switches / n, used.cpuMs / n, used.statCpuMs / n};
}

// One relay under test: its board peer, the relay itself and a connected client.
struct Relay
{
    Relay(const char *name, const QString &peerName = QString(), const QString &bin = QString())
        : name(name), peerName(peerName), bin(bin)
    {
    }
    ~Relay()
    {
        client.close();
        if (socat) {
            socat->kill();
            socat->waitForFinished(2000);
        }
    }
    const char *name;
    const QString peerName; // a program relay's: its board peer's link, in the run's folder
    const QString bin;      // a program relay's build
    // Set when the relay stopped passing traffic; its later blocks are not run and count as 0.
    QString failure;
    // Set for a relay started afresh for each of its blocks and ended after it: two builds of the program
    // cannot listen on the same TCP port at once.
    std::function<bool(Relay &)> startForBlock;
    std::unique_ptr<BoardPeer> peer;
    std::unique_ptr<Program> program;
    std::unique_ptr<QProcess> socat;
    RelayClient client;

    qint64 pid() const { return program ? program->pid() : socat ? socat->processId() : 0; }
    void end()
    {
        client.close();
        program.reset();
        peer.reset();
    }
};

// False, with the step that failed on stderr, when the relay did not come up.
bool relayFailed(const Relay &relay, const char *step)
{
    std::fprintf(stderr, "bench_program: %s: %s\n", relay.name, step);
    return false;
}

// A program that found its TCP port taken says so on its console (and serves no one).
const QString cannotListen = QStringLiteral("Unable to start tcpServer");

bool startProgramRelayOnce(Relay &relay, const QString &dir, SimulatorProcess &board)
{
    relay.peer = std::make_unique<BoardPeer>(dir + "/" + relay.peerName);
    if (!relay.peer->start(board.linkPath()))
        return relayFailed(relay, "board peer did not start");
    relay.program = std::make_unique<Program>(
        "HALQ_port_1 = " + relay.peer->link + "\nremote_command_mode = 2\n", relay.bin);
    relay.program->start();
    if (!relay.program->waitFor(startupComplete, 60000)) {
        std::fprintf(stderr, "%s\n", qPrintable(relay.program->console().right(2000)));
        return relayFailed(relay, "start-up did not complete");
    }
    // The window enters remote mode, and listens, before the start-up's last line.
    if (relay.program->console().contains(cannotListen))
        return relayFailed(relay, "could not listen on its TCP port");
    // From here on the board is the raw peer: nothing of sgsim's speed is in the figures.
    relay.peer->send("echo");
    if (!relay.peer->waitForAnswer("echo", 5000))
        return relayFailed(relay, "board peer did not switch to echo");
    return relay.client.connectTo(programRemotePort) || relayFailed(relay, "no connection on its port");
}

// The test runs on this machine listen on the program's TCP port too, and do not take the bench's flock:
// while the port is taken (before the start, or when the program could not listen) the program is started
// again, for up to a minute. Its client would otherwise be served by another program.
bool startProgramRelay(Relay &relay, const QString &dir, SimulatorProcess &board)
{
    QDeadlineTimer deadline(60000);
    for (;;) {
        const QString taken = tcpPortTaken(programRemotePort);
        if (taken.isEmpty()) {
            if (startProgramRelayOnce(relay, dir, board))
                return true;
            if (!relay.program || !relay.program->console().contains(cannotListen))
                return false;
        }
        relay.end();
        if (deadline.hasExpired())
            return relayFailed(relay, "its TCP port stayed taken for a minute");
        std::fprintf(
            stderr, "bench_program: %s: %s; starting again in 2 s\n", relay.name,
            qPrintable(taken.isEmpty() ? QString("TCP port %1 is taken").arg(programRemotePort) : taken));
        QThread::msleep(2000);
    }
}

bool startSocatRelay(Relay &relay, const QString &dir, quint16 port, int readSize)
{
    relay.peer = std::make_unique<BoardPeer>(dir + "/peer-socat" + QString::number(port));
    if (!relay.peer->start())
        return relayFailed(relay, "board peer did not start");
    relay.socat = std::make_unique<QProcess>();
    QStringList arguments;
    if (readSize > 0)
        arguments << "-b" << QString::number(readSize);
    arguments << QString("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,nodelay").arg(port)
              << "FILE:" + relay.peer->link + ",raw,echo=0,b115200";
    relay.socat->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    relay.socat->start("socat", arguments);
    if (!relay.socat->waitForStarted(5000))
        return relayFailed(relay, "socat did not start");
    relay.peer->send("echo");
    if (!relay.peer->waitForAnswer("echo", 5000))
        return relayFailed(relay, "board peer did not switch to echo");
    return relay.client.connectTo(port) || relayFailed(relay, "no connection on its port");
}

// Median round trip of a short line (the echo of "$IDN,1\n") over `count` exchanges, in ms, with the
// relaying process's context switches and CPU time per round trip; a value of -1 when the relay lost the
// echo.
BlockFigure roundTripBlock(Relay &relay, int count)
{
    const QByteArray line = "$IDN,1\n";
    std::vector<double> times;
    const ProcessUse before = processUse(relay.pid());
    for (int i = 0; i < count; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (!relay.client.exchange(line, line.size()))
            return {};
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    return {spreadOf(times).median, perUnit(processUse(relay.pid()) - before, count)};
}

// A program relay has one client, the bench's: a test run on this machine whose client connects to the
// program's TCP port (the tests do not take the bench's flock) is served instead, and the bench's client
// stalls. A block that failed so, with a relay started for each block, runs again (up to this many times in
// all).
const QString ownConnection = QStringLiteral("New connection established.");
constexpr int blockAttempts = 3;

// A program relay of a run with two builds, for one block: started, given time to settle after its
// start-up (the first paint, the fonts), and warmed up as a relay that stays up is once.
bool startProgramRelayForBlock(Relay &relay, const QString &dir, SimulatorProcess &board)
{
    if (!startProgramRelay(relay, dir, board))
        return false;
    QThread::msleep(500);
    if (roundTripBlock(relay, 50).value >= 0)
        return true;
    // Another client taking the program is said by the block's retry; anything else, by the console.
    if (relay.program->console().count(ownConnection) <= 1)
        std::fprintf(stderr, "%s\n", qPrintable(relay.program->console().right(1000)));
    return relayFailed(relay, "lost the warm-up's echo");
}

// Traffic for the throughput figures: ASCII request-like lines, as a remote controller sends them, whole
// lines of about `bytes` in all (the relay passes whole lines only: a cut last line would never arrive).
QByteArray remoteTraffic(qint64 bytes)
{
    const QByteArray line = "$FCS,1,2450.000000,remote controller traffic 0123456789abcdefghijklmn\n";
    return line.repeated(int(bytes / line.size()));
}

enum class Direction { ToBoard, FromBoard, BothAtOnce };

// MB/s of one transfer of `bytes` (each way, for BothAtOnce); -1 when the traffic stalled.
BlockFigure throughputBlock(Relay &relay, Direction direction, qint64 bytes)
{
    const QByteArray traffic = remoteTraffic(bytes);
    QElapsedTimer clock;
    bool ok = false;
    switch (direction) {
    case Direction::ToBoard:
        // The board answers each line with a short reply, as a board does: a relay that bounds what the
        // board has not answered moves on its answers.
        relay.peer->send("answer " + QByteArray::number(traffic.size()));
        ok = relay.peer->waitForAnswer("answer", 5000);
        clock.start();
        ok = ok && relay.client.exchange(traffic, traffic.count('\n') * qint64(sizeof "$OK\r\n" - 1)) &&
             relay.peer->waitForAnswer("got", 30000);
        break;
    case Direction::FromBoard:
        clock.start();
        relay.peer->send("source " + QByteArray::number(bytes));
        ok = relay.client.exchange(QByteArray(), bytes) && relay.peer->waitForAnswer("sent", 30000);
        break;
    case Direction::BothAtOnce:
        clock.start();
        ok = relay.client.exchange(traffic, traffic.size());
        break;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    relay.peer->send("echo");
    relay.peer->waitForAnswer("echo", 5000);
    const qint64 moved = direction == Direction::FromBoard ? bytes : traffic.size();
    return {ok ? moved / 1e6 / seconds : -1, {}};
}

// Runs `block` on every relay in turn, block after block, the order reversed every other block (ABBA) so
// neither side always goes first; returns the figures per relay. A relay started for each block is
// started before its block and ended after it (a block that another client took runs again, see
// above). A relay whose block fails (a value below 0, or no start)
// is marked failed: its later blocks are not run and every one of its blocks from there on counts as
// `failed` (0 for a rate, infinity for a time; what it used, infinite), so a relay that breaks under the
// traffic can never meet a goal.
std::vector<std::vector<BlockFigure>> interleave(std::vector<Relay *> relays, int blocks, const char *figure,
                                                 double failed,
                                                 const std::function<BlockFigure(Relay &)> &block)
{
    constexpr double infinite = std::numeric_limits<double>::infinity();
    std::vector<std::vector<BlockFigure>> figures(relays.size());
    for (int b = 0; b < blocks; ++b) {
        for (size_t k = 0; k < relays.size(); ++k) {
            const size_t i = b % 2 ? relays.size() - 1 - k : k;
            Relay &relay = *relays[i];
            BlockFigure value;
            for (int attempt = 1;; ++attempt) {
                if (relay.failure.isEmpty() && (!relay.startForBlock || relay.startForBlock(relay)))
                    value = block(relay);
                const bool intruded = relay.program && relay.program->console().count(ownConnection) > 1;
                if (relay.startForBlock)
                    relay.end();
                if (value.value >= 0 || !intruded || !relay.startForBlock || attempt == blockAttempts)
                    break;
                std::fprintf(stderr,
                             "bench_program: %s: another client connected to the program in block %d of "
                             "\"%s\" (a test run on its TCP port); the block runs again\n",
                             relay.name, b + 1, figure);
                value = {};
            }
            if (value.value < 0) {
                if (relay.failure.isEmpty())
                    relay.failure =
                        QString("stopped passing traffic in block %1 of \"%2\"").arg(b + 1).arg(figure);
                value = {failed, {infinite, infinite, infinite}};
            }
            figures[i].push_back(value);
        }
    }
    return figures;
}

// One field of every block's figure.
std::vector<double> fieldOf(const std::vector<BlockFigure> &blocks,
                            const std::function<double(const BlockFigure &)> &field)
{
    std::vector<double> values;
    for (const BlockFigure &block : blocks)
        values.push_back(field(block));
    return values;
}

// A line under a figure for each relay that broke, with what the program's console said about it.
void reportFailures(const std::vector<Relay *> &relays)
{
    for (Relay *relay : relays) {
        if (relay->failure.isEmpty() || relay->failure.endsWith("(reported)"))
            continue;
        QString hint;
        if (relay->program) {
            const QString console = relay->program->console();
            const int at = console.lastIndexOf("closed after error");
            if (at >= 0)
                hint = " (console: \"" + console.mid(console.lastIndexOf('\n', at) + 1).section('\n', 0, 0) +
                       "\")";
        }
        std::printf("    !! %s %s%s\n", relay->name, qPrintable(relay->failure), qPrintable(hint));
        relay->failure += " (reported)";
    }
}

// The sides of a remote figure: the program, the base build when there is one, and socat.
struct RemoteSides
{
    const std::vector<BlockFigure> *program;
    const std::vector<BlockFigure> *base; // null without a base build
    const std::vector<BlockFigure> *socat;
};

// Prints a figure of the program against each reference: the base build first when there is one (it is
// the comparison a run with two builds is for), then socat.
void printAgainst(const char *figure, const char *unit, const RemoteSides &sides,
                  const std::function<double(const BlockFigure &)> &field, Goal againstBase,
                  Goal againstSocat)
{
    const std::vector<double> program = fieldOf(*sides.program, field);
    if (sides.base) {
        const std::vector<double> base = fieldOf(*sides.base, field);
        printRatio((QByteArray(figure) + ", against the base build").constData(), unit, "program",
                   spreadOf(program), "base", spreadOf(base), spreadOf(ratiosOf(program, base)), againstBase);
    }
    const std::vector<double> socat = fieldOf(*sides.socat, field);
    printRatio((QByteArray(figure) + ", against socat").constData(), unit, "program", spreadOf(program),
               "socat", spreadOf(socat), spreadOf(ratiosOf(program, socat)), againstSocat);
}

void benchRemote()
{
    QTemporaryDir dir;
    SimulatorProcess board;
    if (!startBoard(board))
        return;
    const bool twoBuilds = !baseBinDir().isEmpty();
    Relay program("the program", "peer-program", binDir()), base("the base build", "peer-base", baseBinDir()),
        socat("socat"), socat63("socat -b 63");
    std::vector<Relay *> relays{&program};
    if (twoBuilds) {
        for (Relay *relay : {&program, &base})
            relay->startForBlock = [&](Relay &r) { return startProgramRelayForBlock(r, dir.path(), board); };
        relays.push_back(&base);
        std::printf("the program from %s, the base build from %s, each started for each of its blocks\n",
                    qPrintable(binDir()), qPrintable(baseBinDir()));
    } else if (!startProgramRelay(program, dir.path(), board)) {
        std::fprintf(stderr, "bench_program: a relay did not come up\n");
        return;
    }
    if (!startSocatRelay(socat, dir.path(), socatPort, 0) ||
        !startSocatRelay(socat63, dir.path(), socat63Port, SG_READ_BUFFER_SIZE)) {
        std::fprintf(stderr, "bench_program: a relay did not come up\n");
        return;
    }
    relays.push_back(&socat);
    relays.push_back(&socat63);
    const size_t socatAt = relays.size() - 2, socat63At = relays.size() - 1;
    for (Relay *relay : relays)
        if (!relay->startForBlock)
            roundTripBlock(*relay, 50); // warm-up

    const char *tripFigure =
        "TCP relay round trip (\"$IDN,1\" echoed by a raw board peer; block median of 100)";
    const auto trips = interleave(relays, 15, tripFigure, std::numeric_limits<double>::infinity(),
                                  [](Relay &r) { return roundTripBlock(r, 100); });
    const RemoteSides tripSides{&trips[0], twoBuilds ? &trips[1] : nullptr, &trips[socatAt]};
    printAgainst(
        tripFigure, "ms", tripSides, [](const BlockFigure &f) { return f.value; }, roundTripGoal,
        roundTripGoal);
    printAgainst(
        "context switches of the relaying process (every thread) per round trip", "switches", tripSides,
        [](const BlockFigure &f) { return f.perUnit.switches; }, Goal(), Goal());
    printAgainst(
        "CPU time of the relaying process (every thread) per round trip", "us", tripSides,
        [](const BlockFigure &f) { return f.perUnit.cpuMs * 1e3; }, Goal(), Goal());
    // A block's CPU time is about one clock tick: the coarse figure is given over all blocks together.
    const auto statCpu = [&](size_t at) {
        double sum = 0;
        for (const BlockFigure &f : trips[at])
            sum += f.perUnit.statCpuMs * 1e3;
        return sum / double(std::max<size_t>(trips[at].size(), 1));
    };
    std::printf("    (the same from utime + stime over all blocks, in clock ticks of %.0f ms: program %.0f "
                "us%s, socat "
                "%.0f us)\n",
                1000.0 / double(::sysconf(_SC_CLK_TCK)), statCpu(0),
                twoBuilds ? qPrintable(QString(", base %1 us").arg(statCpu(1), 0, 'f', 0)) : "",
                statCpu(socatAt));
    reportFailures(relays);

    constexpr qint64 megabyte = 1000000;
    const struct
    {
        Direction direction;
        const char *figure;
    } directions[] = {
        {Direction::ToBoard, "relay throughput, remote to board (1 MB, each line answered)"},
        {Direction::FromBoard, "relay throughput, board to remote (1 MB)"},
        {Direction::BothAtOnce, "relay throughput, 1 MB each way at once (per direction)"},
    };
    const auto rate = [](const BlockFigure &f) { return f.value; };
    for (const auto &d : directions) {
        const auto rates = interleave(relays, 5, d.figure, 0,
                                      [&](Relay &r) { return throughputBlock(r, d.direction, megabyte); });
        const std::vector<double> programRates = fieldOf(rates[0], rate),
                                  socatRates = fieldOf(rates[socatAt], rate),
                                  socat63Rates = fieldOf(rates[socat63At], rate);
        printRatio(d.figure, "MB/s", "program", spreadOf(programRates), "socat", spreadOf(socatRates),
                   spreadOf(ratiosOf(programRates, socatRates)), throughputGoal);
        printRatio("    the same against socat reading 63 bytes at a time", "MB/s", "program",
                   spreadOf(programRates), "socat -b 63", spreadOf(socat63Rates),
                   spreadOf(ratiosOf(programRates, socat63Rates)), Goal());
        if (twoBuilds) {
            const std::vector<double> baseRates = fieldOf(rates[1], rate);
            printRatio("    the same against the base build", "MB/s", "program", spreadOf(programRates),
                       "base", spreadOf(baseRates), spreadOf(ratiosOf(programRates, baseRates)), Goal());
        }
        reportFailures(relays);
    }
}

// ---- Readings with the console on ----------------------------------------------------------------

// One side of a readings comparison: a build of the program, with its console on or off, reading from a
// sgsim of its own; stopped (SIGSTOP) while the other side's block runs.
struct ReadingsSide
{
    const char *name;
    QString bin;
    bool consoleOn;
    std::unique_ptr<SimulatorProcess> board;
    std::unique_ptr<Program> program;
    std::vector<double> switchesPerTick, cpuPerTick;
    ProcessUse used; // over all blocks
    int ticks = 0;
};

bool startReadingsSide(ReadingsSide &side, int pollingMs)
{
    side.board = std::make_unique<SimulatorProcess>();
    if (!startBoard(*side.board))
        return false;
    side.program =
        std::make_unique<Program>(readingsConfig(side.board->linkPath(), pollingMs) +
                                      "console_output_enabled = " + (side.consoleOn ? "1" : "0") + "\n",
                                  side.bin);
    side.program->start();
    if (!side.program->waitFor(startupComplete, 60000)) {
        std::fprintf(stderr, "bench_program: %s: start-up did not complete\n", side.name);
        return false;
    }
    return true;
}

// Readings at `pollingMs` with the console on: the program against the base build (RFC_BASE_BIN_DIR),
// or, with one build, against itself with the console off. Both run side by side from the start, each
// against its own sgsim; each block resumes one, lets its first tick after the stop pass, and measures
// its whole process (every thread: the console writer's wake-ups are the figure) over the block.
void consoleFigures(int pollingMs, int blocks, double blockSeconds)
{
    const bool twoBuilds = !baseBinDir().isEmpty();
    ReadingsSide sides[2] = {{"program", binDir(), true, {}, {}, {}, {}, {}, 0},
                             twoBuilds ? ReadingsSide{"base", baseBinDir(), true, {}, {}, {}, {}, {}, 0}
                                       : ReadingsSide{"console off", binDir(), false, {}, {}, {}, {}, {}, 0}};
    for (ReadingsSide &side : sides)
        if (!startReadingsSide(side, pollingMs))
            return;
    QThread::msleep(1000);
    for (ReadingsSide &side : sides)
        side.program->pause();
    const int settleMs = std::max(300, 2 * pollingMs);
    for (int b = 0; b < blocks; ++b) {
        for (int k = 0; k < 2; ++k) {
            ReadingsSide &side = sides[b % 2 ? 1 - k : k];
            side.program->resume();
            QThread::msleep(ulong(settleMs));
            const int ticksBefore = statusQueries(*side.board);
            const ProcessUse before = processUse(side.program->pid());
            QThread::msleep(ulong(blockSeconds * 1000));
            side.program->pause();
            const ProcessUse used = processUse(side.program->pid()) - before;
            const int ticks = statusQueries(*side.board) - ticksBefore;
            if (ticks <= 0)
                std::printf("    !! %s: no readings tick in block %d\n", side.name, b + 1);
            side.switchesPerTick.push_back(used.switches / std::max(ticks, 1));
            side.cpuPerTick.push_back(used.cpuMs / std::max(ticks, 1));
            side.used = {side.used.switches + used.switches, side.used.cpuMs + used.cpuMs,
                         side.used.statCpuMs + used.statCpuMs};
            side.ticks += ticks;
        }
    }
    const QString of =
        QString(", console on, %1 ms polling (RF on, power and temperature; %2 blocks of %3 s)")
            .arg(pollingMs)
            .arg(blocks)
            .arg(blockSeconds);
    const QByteArray switchesFigure =
        ("context switches per readings tick of the whole program" + of).toUtf8();
    printRatio(switchesFigure.constData(), "switches", sides[0].name, spreadOf(sides[0].switchesPerTick),
               sides[1].name, spreadOf(sides[1].switchesPerTick),
               spreadOf(ratiosOf(sides[0].switchesPerTick, sides[1].switchesPerTick)),
               twoBuilds ? consoleSwitchesGoal : Goal());
    const QByteArray cpuFigure = ("CPU time per readings tick of the whole program" + of).toUtf8();
    printRatio(cpuFigure.constData(), "ms", sides[0].name, spreadOf(sides[0].cpuPerTick), sides[1].name,
               spreadOf(sides[1].cpuPerTick), spreadOf(ratiosOf(sides[0].cpuPerTick, sides[1].cpuPerTick)),
               twoBuilds ? consoleCpuGoal : Goal());
    std::printf(
        "    (over all blocks: %s %d ticks, utime + stime %.3f ms a tick; %s %d ticks, %.3f ms a tick; "
        "clock ticks of %.0f ms)\n",
        sides[0].name, sides[0].ticks, sides[0].used.statCpuMs / std::max(sides[0].ticks, 1), sides[1].name,
        sides[1].ticks, sides[1].used.statCpuMs / std::max(sides[1].ticks, 1),
        1000.0 / double(::sysconf(_SC_CLK_TCK)));
}

void benchConsole()
{
    consoleFigures(200, 8, 6);
    consoleFigures(20, 8, 2);
}

// ---- Sweep -------------------------------------------------------------------------------------

// This thread's voluntary context switches and minor page faults so far.
std::pair<qint64, qint64> threadSleepsAndFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {usage.ru_nvcsw, usage.ru_minflt};
}

// The sweep's console lines go to a file, as the program's own console would; the moment the transfer
// writes its "RX:\t" line (the end of the transfer, always written) splits the sweep into transfer and
// parse without touching the program's code.
struct SweepConsole
{
    QFile file;
    bool transferEnded = false;
    double endWall = 0; // ns on `clock`
    double endCpu = 0;
    qint64 endReads = 0;
    std::pair<qint64, qint64> endSleepsAndFaults;
    QElapsedTimer clock;
    // Under callgrind (`sweep-count`): the name of the dump that ends the transfer, empty when timing.
    QByteArray transferDump;
    QByteArray lastRequest; // of the last "TX:\t" line, as the program wrote it to the port
} *sweepConsole = nullptr;

// Read system calls of this process so far ("syscr" of /proc/self/io). During a sweep's transfer they
// are the board port's reads, one per chunk: the count says how many chunks the reply came in.
qint64 readCalls()
{
    QFile file(QStringLiteral("/proc/self/io"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("syscr:"))
            return line.mid(6).trimmed().toLongLong();
    return 0;
}

void sweepMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (!sweepConsole)
        return;
    if (text.startsWith(QLatin1String("TX:\t")))
        sweepConsole->lastRequest = text.mid(4).toUtf8() + '\n';
    if (!sweepConsole->transferEnded && text.startsWith(QLatin1String("RX:\t"))) {
        // Under callgrind the bench's own look at the clocks and the read count is left uncounted.
        const bool counting = !sweepConsole->transferDump.isEmpty();
        if (counting) {
            CALLGRIND_DUMP_STATS_AT(sweepConsole->transferDump.constData());
            CALLGRIND_TOGGLE_COLLECT;
        }
        sweepConsole->endCpu = threadCpuMs();
        sweepConsole->endWall = sweepConsole->clock.nsecsElapsed();
        sweepConsole->endSleepsAndFaults = threadSleepsAndFaults();
        sweepConsole->endReads = readCalls();
        sweepConsole->transferEnded = true;
        if (counting)
            CALLGRIND_TOGGLE_COLLECT;
    }
    sweepConsole->file.write(text.toUtf8() + '\n');
}

struct SweepTimes
{
    double transferWall = 0, transferCpu = 0, parseCpu = 0, plotCpu = 0, totalCpu = 0;
    qint64 replyBytes = 0, reads = 0;
    // The transfer's waits that slept (voluntary context switches) and its page faults: CPU time that
    // instruction counts do not show.
    qint64 sleeps = 0, faults = 0;
};

// The window of the sweep figures: the real MainWindow against sgsim with no gap between sweep lines, its
// console going to a file, the graph page shown.
class SweepBench
{
public:
    SweepBench()
    {
        console.file.setFileName(dir.filePath("console.txt"));
        console.file.open(QIODevice::WriteOnly);
        sweepConsole = &console;
        qInstallMessageHandler(sweepMessage);
        // The point cap fits the largest sweep: the transfer's overall bound is derived from it.
        if (!sw.start(QString("SWP_maximum_measure_points = 2001\n"), {"--do", "sweep-point-ms 0"}))
            qFatal("sgsim did not start");
        w().readings_timer->stop();
        w().show();
        w().ui->stackedWidget_3->setCurrentWidget(w().ui->Sweep_graph_page);
        QCoreApplication::processEvents();
    }
    ~SweepBench()
    {
        sweepConsole = nullptr;
        qInstallMessageHandler(nullptr);
    }
    MainWindow &w() { return *sw.window; }

    // One sweep, shown. Under callgrind (`countAs` set) each of its three parts ends in a dump named
    // "<part> <countAs>", and only the sweep itself is counted.
    SweepTimes run(int points, const QByteArray &countAs = QByteArray())
    {
        MainWindow &w = this->w();
        w.settings.SWP_start_freq = 2.4e9;
        w.settings.SWP_step_freq = 100e6 / (points - 1);
        w.settings.SWP_stop_freq = w.settings.SWP_start_freq + w.settings.SWP_step_freq * (points - 1);
        SweepTimes t;
        console.transferEnded = false;
        console.transferDump = countAs.isEmpty() ? QByteArray() : "transfer " + countAs;
        const qint64 reads0 = readCalls();
        const std::pair<qint64, qint64> sleepsAndFaults0 = threadSleepsAndFaults();
        console.clock.start();
        const double cpu0 = threadCpuMs();
        if (!countAs.isEmpty()) {
            CALLGRIND_ZERO_STATS;
            CALLGRIND_START_INSTRUMENTATION;
        }
        if (w.SWP_run_sweep() != 0)
            qFatal("sweep of %d points failed", points);
        if (!countAs.isEmpty())
            CALLGRIND_DUMP_STATS_AT(QByteArray("parse " + countAs).constData());
        const double cpu1 = threadCpuMs();
        if (!console.transferEnded)
            qFatal("the sweep wrote no \"RX:\" line");
        w.SWP_draw_plot();
        // The plot's paint runs from the event loop; it is part of showing the sweep.
        QCoreApplication::processEvents();
        if (!countAs.isEmpty()) {
            CALLGRIND_DUMP_STATS_AT(QByteArray("plot " + countAs).constData());
            CALLGRIND_STOP_INSTRUMENTATION;
        }
        const double cpu2 = threadCpuMs();
        if (w.SWP_freq_data.size() != points)
            qFatal("sweep gave %d points, not %d", int(w.SWP_freq_data.size()), points);
        t.transferWall = console.endWall / 1e6;
        t.transferCpu = console.endCpu - cpu0;
        t.parseCpu = cpu1 - console.endCpu;
        t.plotCpu = cpu2 - cpu1;
        t.totalCpu = cpu2 - cpu0;
        t.replyBytes = w.SWP_raw_data.toUtf8().size();
        t.reads = console.endReads - reads0;
        t.sleeps = console.endSleepsAndFaults.first - sleepsAndFaults0.first;
        t.faults = console.endSleepsAndFaults.second - sleepsAndFaults0.second;
        return t;
    }

    // The floor of a transfer: the request the program sent for `points` written to the same port and
    // the reply read with plain system calls, poll and a read of at most 63 bytes (the program's read
    // size) at a time, until the closing line. Same pty, same sgsim, same reads: what the program's
    // transfer costs above it is the program's; how it grows is the pty's and the machine's.
    SweepTimes floor(int points)
    {
        const QByteArray request = requests.value(points);
        const int fd = int(w().SG_port.handle());
        if (request.isEmpty() || fd < 0)
            qFatal("no sweep request of %d points to repeat", points);
        SweepTimes t;
        const std::pair<qint64, qint64> sleepsAndFaults0 = threadSleepsAndFaults();
        QElapsedTimer clock;
        clock.start();
        const double cpu0 = threadCpuMs();
        if (::write(fd, request.constData(), size_t(request.size())) != request.size())
            qFatal("the floor's sweep request was not written");
        char buffer[SG_READ_BUFFER_SIZE];
        const QByteArray closing = ",OK\r\n";
        QByteArray tail; // the last bytes read, for the closing line split over two reads
        while (!tail.endsWith(closing)) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                qFatal("the floor's sweep of %d points stopped after %lld bytes", points, t.replyBytes);
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            ++t.reads;
            t.replyBytes += n;
            tail = tail.right(closing.size()) + QByteArray(buffer, int(n));
        }
        t.transferCpu = threadCpuMs() - cpu0;
        t.transferWall = clock.nsecsElapsed() / 1e6;
        const std::pair<qint64, qint64> sleepsAndFaults1 = threadSleepsAndFaults();
        t.sleeps = sleepsAndFaults1.first - sleepsAndFaults0.first;
        t.faults = sleepsAndFaults1.second - sleepsAndFaults0.second;
        return t;
    }
    // Remembers the request of a sweep the program just ran, for its floor.
    void keepRequest(int points) { requests.insert(points, console.lastRequest); }

private:
    QTemporaryDir dir;
    SweepConsole console;
    SimWindow sw;
    QHash<int, QByteArray> requests;
};

const int sweepSizes[] = {51, 1001, 2001};
constexpr int sweepSizeCount = 3;
constexpr int sweepCountRounds = 3; // under callgrind; the counts repeat, the rounds show that they do

// Growth of a cost per doubling of the points between two sizes: (t2 / t1) ^ (1 / log2(n2 / n1)).
double growthPerDoubling(double t1, double t2, int n1, int n2)
{
    return t1 > 0 ? std::pow(t2 / t1, 1 / std::log2(double(n2) / n1)) : 0;
}

// Per-block growth per doubling of one field between each pair of neighbouring sizes, printed.
template <typename Block>
void printGrowths(const char *name, const std::vector<Block> (&blocks)[sweepSizeCount],
                  const std::function<double(const Block &)> &field, Goal goal)
{
    for (int s = 0; s + 1 < sweepSizeCount; ++s) {
        std::vector<double> growth;
        for (size_t i = 0; i < blocks[s].size() && i < blocks[s + 1].size(); ++i)
            growth.push_back(growthPerDoubling(field(blocks[s][i]), field(blocks[s + 1][i]), sweepSizes[s],
                                               sweepSizes[s + 1]));
        const QByteArray figure = QString("S11 sweep %1, growth per doubling of the points, %2 -> %3")
                                      .arg(name)
                                      .arg(sweepSizes[s])
                                      .arg(sweepSizes[s + 1])
                                      .toUtf8();
        printValue(figure.constData(), "x", spreadOf(growth), goal);
    }
}

// `sweep-count`, run by `sweep` under callgrind with instrumentation off: a warm-up sweep, then rounds of
// the three sizes, each sweep's transfer, parse and plot ending in a dump of its own.
void countSweep()
{
    SweepBench bench;
    bench.run(sweepSizes[0]);
    for (int r = 0; r < sweepCountRounds; ++r)
        for (int points : sweepSizes)
            bench.run(points, QByteArray::number(points) + " " + QByteArray::number(r));
}

struct SweepCount
{
    double transfer = 0, parse = 0, plot = 0;
    qint64 reads = 0;
};

// One callgrind dump: the client request that triggered it ("transfer 1001 0"), its instruction total
// and its calls of read(2) (the board port's reads; under valgrind /proc/self/io counts valgrind's own
// reads as well). Function names are given once as "(id) name", later by "(id)" alone.
struct CallgrindDump
{
    QList<QByteArray> trigger;
    double total = -1;
    qint64 reads = 0;
};

CallgrindDump readCallgrindDump(const QString &path)
{
    CallgrindDump dump;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return dump;
    const QByteArray triggerKey = "desc: Trigger: Client Request: ";
    QHash<QByteArray, QByteArray> names;
    QByteArray callee;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(triggerKey)) {
            dump.trigger = line.mid(triggerKey.size()).trimmed().split(' ');
        } else if (line.startsWith("totals: ")) {
            dump.total = line.mid(8).trimmed().split(' ').value(0).toDouble();
        } else if (line.startsWith("fn=") || line.startsWith("cfn=")) {
            const int open = line.indexOf('('), close = line.indexOf(')');
            const QByteArray id = line.mid(open + 1, close - open - 1);
            if (close + 1 < line.size())
                names.insert(id, line.mid(close + 1).trimmed());
            if (line.startsWith("cfn="))
                callee = names.value(id);
        } else if (line.startsWith("calls=") && callee == "read") {
            dump.reads += line.mid(6).split(' ').value(0).toLongLong();
        }
    }
    return dump;
}

// Runs `sweep-count` under callgrind and collects its dumps: per size, one count per round. False when
// valgrind is missing or the run failed.
bool countSweepInstructions(std::vector<SweepCount> (&counts)[sweepSizeCount])
{
    QTemporaryDir dir;
    QProcess valgrind;
    valgrind.start("valgrind", {"--tool=callgrind", "--instr-atstart=no",
                                "--callgrind-out-file=" + dir.filePath("sweep.out"),
                                QCoreApplication::applicationFilePath(), "sweep-count"});
    if (!valgrind.waitForStarted(5000) || !valgrind.waitForFinished(15 * 60 * 1000) ||
        valgrind.exitStatus() != QProcess::NormalExit || valgrind.exitCode() != 0) {
        std::printf("    !! the sweep under callgrind did not run: %s\n",
                    valgrind.readAllStandardError().right(2000).constData());
        return false;
    }
    for (int s = 0; s < sweepSizeCount; ++s)
        counts[s].assign(sweepCountRounds, SweepCount());
    for (const QFileInfo &info : QDir(dir.path()).entryInfoList({"sweep.out.*"}, QDir::Files)) {
        const CallgrindDump dump = readCallgrindDump(info.filePath());
        if (dump.trigger.size() != 3 || dump.total < 0)
            continue;
        const int points = dump.trigger[1].toInt(), round = dump.trigger[2].toInt();
        const int s = int(std::find(std::begin(sweepSizes), std::end(sweepSizes), points) - sweepSizes);
        if (s >= sweepSizeCount || round < 0 || round >= sweepCountRounds)
            continue;
        SweepCount &count = counts[s][round];
        if (dump.trigger[0] == "transfer") {
            count.transfer = dump.total;
            count.reads = dump.reads;
        } else if (dump.trigger[0] == "parse") {
            count.parse = dump.total;
        } else if (dump.trigger[0] == "plot") {
            count.plot = dump.total;
        }
    }
    return true;
}

void benchSweep()
{
    constexpr int blocks = 7;
    // The sizes take turns within every block, so machine drift touches all three alike.
    // Beside each of the program's sweeps its floor (plain reads of the same reply), in alternating order.
    std::vector<SweepTimes> times[sweepSizeCount], floors[sweepSizeCount];
    {
        SweepBench bench;
        // Warm-up: first allocation of the plot's buffers; the requests for the floors.
        for (int points : sweepSizes) {
            bench.run(points);
            bench.keepRequest(points);
        }
        for (int b = 0; b < blocks; ++b)
            for (int s = 0; s < sweepSizeCount; ++s) {
                if (b % 2)
                    floors[s].push_back(bench.floor(sweepSizes[s]));
                times[s].push_back(bench.run(sweepSizes[s]));
                if (!(b % 2))
                    floors[s].push_back(bench.floor(sweepSizes[s]));
            }
    }

    const auto series = [&](int s, const std::function<double(const SweepTimes &)> &field) {
        std::vector<double> values;
        for (const SweepTimes &t : times[s])
            values.push_back(field(t));
        return spreadOf(values).median;
    };
    for (int s = 0; s < sweepSizeCount; ++s) {
        const double wire = wireMs(times[s].front().replyBytes);
        std::printf(
            "S11 sweep, %d points (%lld reply bytes, %.0f ms on the wire at 115200 baud), medians over "
            "%d blocks:\n    transfer %.3f ms wall, %.3f ms CPU in %.0f reads (%.1f bytes, %.2f us CPU a "
            "read; %.0f sleeps, %.0f page faults) | parse %.3f ms CPU | plot %.3f ms CPU\n",
            sweepSizes[s], times[s].front().replyBytes, wire, blocks,
            series(s, [](const SweepTimes &t) { return t.transferWall; }),
            series(s, [](const SweepTimes &t) { return t.transferCpu; }),
            series(s, [](const SweepTimes &t) { return double(t.reads); }),
            series(s,
                   [](const SweepTimes &t) { return double(t.replyBytes) / std::max<qint64>(t.reads, 1); }),
            series(s, [](const SweepTimes &t) { return t.transferCpu * 1e3 / std::max<qint64>(t.reads, 1); }),
            series(s, [](const SweepTimes &t) { return double(t.sleeps); }),
            series(s, [](const SweepTimes &t) { return double(t.faults); }),
            series(s, [](const SweepTimes &t) { return t.parseCpu; }),
            series(s, [](const SweepTimes &t) { return t.plotCpu; }));
    }
    const auto values = [](const std::vector<SweepTimes> &blocks, double SweepTimes::*field) {
        std::vector<double> v;
        for (const SweepTimes &t : blocks)
            v.push_back(t.*field);
        return v;
    };
    for (int s = 0; s < sweepSizeCount; ++s) {
        const QByteArray figure =
            QString("S11 sweep transfer CPU, %1 points: program / plain poll and read of the same reply 63 "
                    "bytes at a time (%2 reads, %3 sleeps, %4 page faults)")
                .arg(sweepSizes[s])
                .arg(floors[s].front().reads)
                .arg(floors[s].front().sleeps)
                .arg(floors[s].front().faults)
                .toUtf8();
        const std::vector<double> program = values(times[s], &SweepTimes::transferCpu),
                                  plain = values(floors[s], &SweepTimes::transferCpu);
        printRatio(figure.constData(), "ms", "program", spreadOf(program), "plain reads", spreadOf(plain),
                   spreadOf(ratiosOf(program, plain)), Goal());
    }
    std::vector<double> total;
    for (const SweepTimes &t : times[1])
        total.push_back(t.totalCpu);
    printValue("S11 sweep, 1001 points: CPU of transfer, parse and plot (beyond the wire time)", "ms",
               spreadOf(total), sweepCpuGoal);

    using Field = std::function<double(const SweepTimes &)>;
    printGrowths<SweepTimes>("transfer (wall)", times,
                             Field([](const SweepTimes &t) { return t.transferWall; }), Goal());
    printGrowths<SweepTimes>("transfer (CPU)", times,
                             Field([](const SweepTimes &t) { return t.transferCpu; }), sweepGrowthGoal);
    printGrowths<SweepTimes>("transfer (reads)", times,
                             Field([](const SweepTimes &t) { return double(t.reads); }), Goal());
    printGrowths<SweepTimes>(
        "transfer (CPU a read)", times,
        Field([](const SweepTimes &t) { return t.transferCpu / std::max<qint64>(t.reads, 1); }), Goal());
    printGrowths<SweepTimes>("transfer's floor (CPU of the plain reads)", floors,
                             Field([](const SweepTimes &t) { return t.transferCpu; }), Goal());
    printGrowths<SweepTimes>("parse (CPU)", times, Field([](const SweepTimes &t) { return t.parseCpu; }),
                             sweepGrowthGoal);
    printGrowths<SweepTimes>("plot (CPU)", times, Field([](const SweepTimes &t) { return t.plotCpu; }),
                             sweepGrowthGoal);

    // The same sweeps counted in instructions under callgrind: repeatable, and the program's own, where
    // the CPU time also carries the kernel's pty and the machine's load (see bench/README.md).
    std::vector<SweepCount> counts[sweepSizeCount];
    if (!countSweepInstructions(counts))
        return;
    for (int s = 0; s < sweepSizeCount; ++s) {
        const auto spread = [&](const std::function<double(const SweepCount &)> &field) {
            std::vector<double> values;
            for (const SweepCount &c : counts[s])
                values.push_back(field(c));
            return spreadOf(values);
        };
        const Spread transfer = spread([](const SweepCount &c) { return c.transfer; });
        std::printf(
            "S11 sweep, %d points, under callgrind, medians over %d rounds: transfer %.0f Ir (min %.0f, "
            "max %.0f) in %.0f reads (%.0f Ir a read) | parse %.0f Ir | plot %.0f Ir\n",
            sweepSizes[s], sweepCountRounds, transfer.median, transfer.min, transfer.max,
            spread([](const SweepCount &c) { return double(c.reads); }).median,
            spread([](const SweepCount &c) { return c.transfer / std::max<qint64>(c.reads, 1); }).median,
            spread([](const SweepCount &c) { return c.parse; }).median,
            spread([](const SweepCount &c) { return c.plot; }).median);
    }
    using CountField = std::function<double(const SweepCount &)>;
    printGrowths<SweepCount>("transfer (instructions)", counts,
                             CountField([](const SweepCount &c) { return c.transfer; }), sweepGrowthGoal);
    printGrowths<SweepCount>(
        "transfer (instructions a read)", counts,
        CountField([](const SweepCount &c) { return c.transfer / std::max<qint64>(c.reads, 1); }), Goal());
    printGrowths<SweepCount>("parse (instructions)", counts,
                             CountField([](const SweepCount &c) { return c.parse; }), sweepGrowthGoal);
    printGrowths<SweepCount>("plot (instructions)", counts,
                             CountField([](const SweepCount &c) { return c.plot; }), sweepGrowthGoal);
}

// ---- Memory ------------------------------------------------------------------------------------

void benchMemory()
{
    {
        SimulatorProcess board;
        if (!startBoard(board))
            return;
        Program program(readingsConfig(board.linkPath(), 1));
        program.start();
        if (!program.waitFor(startupComplete, 60000))
            qFatal("start-up did not complete");
        const std::vector<double> afterStartup{double(processUsage(program.pid()).residentKb)};
        printValue("resident memory after start-up (readings running)", "kB", spreadOf(afterStartup),
                   residentGoal);
        // Warm-up, then 10,000 ticks sampled ten times; the growth is the largest sample over the first.
        constexpr int warmup = 1000, ticks = 10000, samples = 10;
        const auto waitTicks = [&](int count) {
            QDeadlineTimer deadline(120000);
            while (statusQueries(board) < count && !deadline.hasExpired())
                QThread::msleep(200);
        };
        const int start = statusQueries(board);
        waitTicks(start + warmup);
        const qint64 base = processUsage(program.pid()).residentKb;
        qint64 largest = base;
        for (int i = 1; i <= samples; ++i) {
            waitTicks(start + warmup + ticks * i / samples);
            largest = std::max(largest, processUsage(program.pid()).residentKb);
        }
        printValue("resident memory growth over 10,000 readings ticks (after 1,000 warm-up)", "kB",
                   spreadOf({double(largest - base)}), flatGoal);
    }
    {
        QTemporaryDir dir;
        SimulatorProcess board;
        if (!startBoard(board))
            return;
        Relay program("the program", "peer-program", binDir());
        if (!startProgramRelay(program, dir.path(), board))
            return;
        const auto cycles = [&](int count) {
            for (int i = 0; i < count; ++i) {
                RelayClient client;
                const QByteArray line = "$IDN,1\n";
                if (!client.connectTo(programRemotePort) || !client.exchange(line, line.size(), 10000)) {
                    std::printf("    !! TCP client %d of %d was not served\n", i + 1, count);
                    return false;
                }
            }
            return true;
        };
        program.client.close(); // the cycles' clients take the program's attention in turn
        if (!cycles(100))
            return;
        const qint64 base = processUsage(program.program->pid()).residentKb;
        if (!cycles(1000))
            return;
        QThread::msleep(500);
        printValue("resident memory growth over 1,000 TCP clients (after 100 warm-up)", "kB",
                   spreadOf({double(processUsage(program.program->pid()).residentKb - base)}), flatGoal);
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
        // floor <link> <rounds> <request>...: the callgrind reference, run under valgrind by the script;
        // only the rounds after the warm-up are counted.
        QList<QByteArray> lines;
        for (const QString &line : args.mid(3))
            lines << line.toUtf8() + "\n";
        QSerialPort port;
        if (!openFloorPort(port, args.value(1)))
            return 1;
        runFloor(port, 20, 0, lines);
        CALLGRIND_ZERO_STATS;
        CALLGRIND_START_INSTRUMENTATION;
        const FloorRun run = runFloor(port, args.value(2).toInt(), 0, lines);
        CALLGRIND_STOP_INSTRUMENTATION;
        CALLGRIND_DUMP_STATS;
        std::printf("floor: %.3f ms a round\n", run.wallMs / std::max(1, args.value(2).toInt()));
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
    if (what == "console" || what == "all")
        benchConsole();
    if (what == "sweep" || what == "all")
        benchSweep();
    if (what == "sweep-count") // run by `sweep` under callgrind
        countSweep();
    if (what == "memory" || what == "all")
        benchMemory();
    return 0;
}

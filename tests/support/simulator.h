#ifndef SIMULATOR_H
#define SIMULATOR_H

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs the board simulator sgsim (from $RFC_BIN_DIR) for one test, the way a board would be plugged in:
//
//     SimulatorProcess board;                  // nothing runs yet
//     QVERIFY(board.start());                  // link <dir>/sg exists when this returns true
//     config.txt: HALQ_port_1=board.linkPath() // or open board.linkPath() with QSerialPort directly
//     QVERIFY(board.command("silent 1"));      // returns once sgsim has applied it
//     ... talk to the board ...
//     QCOMPARE(board.requestLines().last(), QByteArray("$ECS,1,1\n"));
//
// Everything lives in a temporary directory that is removed with the object; the destructor stops
// sgsim. Control commands are those of sim/README.md (silent, err, reply, chunks, junk, junk-every,
// double, status, error, rf-off, reset, unplug, plug, firmware, patype, identity, latency,
// sweep-point-ms). Not thread-safe except command(), which may be called from a helper thread.
class SimulatorProcess
{
public:
    // One request line as sgsim received it: seconds since sgsim started and the exact bytes,
    // terminator included.
    struct Request
    {
        double time = 0;
        QByteArray bytes;
    };

    // extraArguments are passed to sgsim as they are (e.g. {"--firmware", "1.5.0.0"}).
    explicit SimulatorProcess(QStringList extraArguments = {});
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess &) = delete;
    SimulatorProcess &operator=(const SimulatorProcess &) = delete;

    // Before start(): the board channel sgsim answers on (default "1") and the link path (default
    // <directory()>/sg; give one to place the board where a program's config.txt expects it).
    void setChannel(const QString &channel) { channel_ = channel; }
    void setLinkPath(const QString &path) { linkPath_ = path; }
    // Before start(): replaces the extra arguments given at construction.
    void setExtraArguments(const QStringList &arguments) { extraArguments = arguments; }

    // Starts sgsim and waits until its link exists. False (with sgsim's output on stderr) on failure.
    bool start(int timeoutMs = 10000);
    // Asks sgsim to quit, waits, kills it when it does not. Safe to call twice.
    void stop();
    bool isRunning() const;

    QString directory() const { return dir.path(); }
    QString linkPath() const { return linkPath_; }
    QString logPath() const { return dir.filePath(QStringLiteral("sgsim.log")); }
    QString controlPath() const { return dir.filePath(QStringLiteral("sgsim.control")); }

    // Sends one control line and waits until sgsim has acknowledged it in its log; false when sgsim
    // refused it or did not answer in time.
    bool command(const QString &line, int timeoutMs = 5000);

    // Requests logged so far, in the order received; requestLines() gives only their bytes.
    QList<Request> requests() const;
    QList<QByteArray> requestLines() const;
    // Waits until at least count requests were logged in total.
    bool waitForRequests(int count, int timeoutMs = 5000) const;
    // Waits until the link exists (present) or is gone (after "unplug").
    bool waitForLink(bool present, int timeoutMs = 5000) const;
    // The whole log: "<seconds>\t<REQ|CTL|BAD|EVT>\t<text>" lines, request bytes backslash-escaped.
    QString logText() const;

    // sgsim's way of writing bytes in its log, and back.
    static QByteArray unescape(const QString &text);

private:
    int acknowledgedCommands() const;

    QStringList extraArguments;
    QString channel_ = QStringLiteral("1");
    QTemporaryDir dir;
    QString linkPath_;
    QProcess process;
};

#endif // SIMULATOR_H

// The real rf-control, started the way an operator's machine starts it.
#include "programrun.h"
#include "simulator.h"

#include <QDir>
#include <QtTest>

#include <csignal>

namespace {

// The program's threads and the signals each blocks, from /proc/<pid>/task/*/status.
QMap<qint64, quint64> blockedSignalsByThread(qint64 pid)
{
    QMap<qint64, quint64> blocked;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + "/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("SigBlk:"))
                blocked.insert(task.toLongLong(), line.mid(7).trimmed().toULongLong(nullptr, 16));
    }
    return blocked;
}

bool isBlocked(quint64 mask, int signalNumber)
{
    return (mask >> (signalNumber - 1)) & 1;
}

QString programConfig(const SimulatorProcess &board, const QString &extra = QString())
{
    return "HALQ_port_1 = " + board.linkPath() + "\nfullscreen_enabled = 0\n" + extra;
}

const QString startupComplete = QStringLiteral("GUI Initialization complete.");

} // namespace

class EntryPointTest : public QObject
{
    Q_OBJECT

private slots:
    void missingConfiguration_showsBoxAndExitsWith255();
    void terminationSignals_areTakenByTheMainThreadOnly();
    void orderlyStop_sendsNothingAfterTheTeardown();
};

void EntryPointTest::missingConfiguration_showsBoxAndExitsWith255()
{
    ProgramRun run;
    QVERIFY(run.start(ProgramRun::Display::Xvfb));
    QVERIFY2(run.acknowledgeBox("Configuration File unavailable!", 20000), qPrintable(run.output()));
    QVERIFY2(run.waitForExit(10000), "the program did not end after the box was acknowledged");
    QVERIFY(!run.crashed());
    QCOMPARE(run.exitCode(), 255);
    QVERIFY(!run.output().contains("GUI Initialization complete."));
}

// On an X display Qt runs its own threads (the X event reader, D-Bus); a termination signal that one
// of them took would run the handler there, beside the main thread's. Crash signals stay with the
// thread that faults.
void EntryPointTest::terminationSignals_areTakenByTheMainThreadOnly()
{
    SimulatorProcess board;
    QVERIFY(board.start());
    ProgramRun run;
    run.writeFile("config.txt", programConfig(board));
    QVERIFY(run.start(ProgramRun::Display::Xvfb));
    QVERIFY2(run.waitForOutput(startupComplete, 30000), qPrintable(run.output().right(3000)));
    // Threads Qt starts once the window shows get their moment too.
    QTest::qWait(500);
    const qint64 pid = run.qprocess().processId();
    const QMap<qint64, quint64> blocked = blockedSignalsByThread(pid);
    QVERIFY2(blocked.size() > 1, "no thread besides the main one: nothing to check");
    const QList<QPair<const char *, int>> termination = {{"TERM", SIGTERM}, {"INT", SIGINT},
                                                         {"HUP", SIGHUP},   {"QUIT", SIGQUIT},
                                                         {"USR1", SIGUSR1}, {"RTMIN", SIGRTMIN}};
    for (auto it = blocked.cbegin(); it != blocked.cend(); ++it) {
        const bool main = it.key() == pid;
        for (const auto &sig : termination)
            QVERIFY2(isBlocked(it.value(), sig.second) != main,
                     qPrintable(QStringLiteral("SIG%1 %2 in thread %3 (%4)")
                                    .arg(sig.first, main ? "blocked" : "not blocked")
                                    .arg(it.key())
                                    .arg(main ? "main" : "not main")));
        QVERIFY2(!isBlocked(it.value(), SIGSEGV),
                 qPrintable(QString("SIGSEGV blocked in thread %1").arg(it.key())));
    }
    run.kill();
}

// The teardown switches RF off and reads it back, then closes the port; the exit hook that follows
// main's return finds nothing left to write, not even through the port's path.
void EntryPointTest::orderlyStop_sendsNothingAfterTheTeardown()
{
    SimulatorProcess board;
    QVERIFY(board.start());
    ProgramRun run;
    run.writeFile("config.txt", programConfig(board, "target_RF_enable = 1\n"));
    QVERIFY(run.start());
    QVERIFY2(run.waitForOutput(startupComplete, 30000), qPrintable(run.output().right(3000)));
    QVERIFY(::kill(pid_t(run.qprocess().processId()), SIGTERM) == 0);
    QVERIFY2(run.waitForExit(10000), qPrintable(run.output().right(3000)));
    QCOMPARE(run.exitCode(), 0);
    QTest::qWait(300); // what the board may still receive
    const QList<QByteArray> requests = board.requestLines();
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests.last(), QByteArray("$ECG,1\n"));
}

QTEST_GUILESS_MAIN(EntryPointTest)
#include "tst_entrypoint.moc"

// The runner of the board fault scenarios: starts sgsim and the real rf-control on a display of its
// own, applies the row's faults, acknowledges its boxes and checks what the operator sees.

#include "faultsupport.h"
#include "programrun.h"
#include "tcpport.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QtTest>

#include <csignal>

namespace faults {

namespace {
const QString configEntry = QStringLiteral("config ");
const QString closedEntry = QStringLiteral("closed ");
// The program's window, whose showing ends the start-up where no console can be read.
const QString windowTitle = QStringLiteral("RF Control");
const QString signalEntry = QStringLiteral("signal ");
const QString stopEntry = QStringLiteral("stop ");
const QString awaitEntry = QStringLiteral("await ");
const QString absentEntry = QStringLiteral("absent ");
const QString shownEntry = QStringLiteral("shown ");
const QString duringStartupEntry = QStringLiteral("during start-up");
const QString waitEntry = QStringLiteral("wait ");
const QString closeConsoleEntry = QStringLiteral("close console");
const QString killDisplayEntry = QStringLiteral("kill display");
const QString freezeDisplayEntry = QStringLiteral("freeze display");
// The window's thread counts as blocked once the board heard nothing for this long (the readings run on
// it, 5 a second by default); the X server's stop may take this long to show.
constexpr int blockedQuietMs = 1000;
constexpr int blockedWithinMs = 20000;
const QString ackEntry = QStringLiteral("ack ");
const QString atEntry = QStringLiteral(" at ");
const QMap<QString, int> signalNumbers = {{"TERM", SIGTERM}, {"INT", SIGINT},   {"HUP", SIGHUP},
                                          {"QUIT", SIGQUIT}, {"USR1", SIGUSR1}, {"SEGV", SIGSEGV}};

// Sends the signal named by "signal NAME" or "stop NAME" (after the prefix) to the program.
void sendSignal(ProgramRun &run, const QString &command)
{
    const int number = signalNumbers.value(command.section(' ', 1, 1));
    QVERIFY2(number > 0 && ::kill(pid_t(run.qprocess().processId()), number) == 0, qPrintable(command));
}
} // namespace

StopOnBoard stopAndWatchBoard(const SimulatorProcess &board, const std::function<void()> &signal)
{
    StopOnBoard stop;
    stop.firstRequest = board.requests().size();
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    signal();
    while (sinceSignal.elapsed() < 1000) {
        if (requestLines(board, stop.firstRequest).contains(QStringLiteral("$ECS,1,0"))) {
            stop.rfOffAfterMs = sinceSignal.elapsed();
            break;
        }
        QThread::usleep(500);
    }
    return stop;
}

QString stopRuleBroken(const QStringList &requestsAfterStop, qint64 rfOffAfterMs)
{
    for (const QString &line : requestsAfterStop)
        if (!requestAllowedAfterStop(line))
            return "request after the stop: " + line;
    if (rfOffAfterMs < 0 || rfOffAfterMs > stopRfOffBoundMs)
        return QStringLiteral("first RF off %1 ms after the stop").arg(rfOffAfterMs);
    return QString();
}

void addBoardScenarioColumns()
{
    QTest::addColumn<QStringList>("beforeStart"); // sgsim commands applied before the program starts
    QTest::addColumn<QStringList>("duringRun");   // applied once the start-up is complete
    QTest::addColumn<QStringList>("boxes");       // titles acknowledged, each at least once, in order
    QTest::addColumn<QStringList>("console");     // console lines that follow the fault ("!TEXT": never)
    QTest::addColumn<QStringList>("requests");    // board requests that follow the fault, in order
    QTest::addColumn<QStringList>("neverShown");  // box titles that must not appear
    QTest::addColumn<int>("exitStatus");          // keepsRunning, or the status the program ends with
    QTest::addColumn<int>("boundMs");             // from the fault to the end state
}

void runBoardScenario()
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
    QString extraConfig;
    QString startupSignal, signalAtRequest;
    QList<int> closedDescriptors;
    for (const QString &command : beforeStart) {
        if (command.startsWith(configEntry)) {
            extraConfig += command.mid(configEntry.size()) + "\n";
        } else if (command.startsWith(closedEntry)) {
            for (const QString &number : command.mid(closedEntry.size()).split(' ', Qt::SkipEmptyParts))
                closedDescriptors << number.toInt();
        } else if (command.startsWith(signalEntry) || command.startsWith(stopEntry)) {
            const int at = command.indexOf(atEntry);
            QVERIFY2(at > 0, qPrintable(command));
            startupSignal = command.left(at);
            signalAtRequest = command.mid(at + atEntry.size());
        } else {
            QVERIFY2(board.command(command), qPrintable(command));
        }
    }
    if (extraConfig.contains(QStringLiteral("remote_command_mode = 2"))) {
        const QString taken = tcpPortTaken();
        QVERIFY2(taken.isEmpty(), qPrintable(taken));
    }
    // Standard error closed: the console goes nowhere, and the start-up is over once the window shows.
    const bool consoleClosed = closedDescriptors.contains(2);
    QVERIFY2(!consoleClosed || console.isEmpty(), "console lines expected from a program without a console");
    ProgramRun run;
    run.writeFile("config.txt", programConfig(board.linkPath(), extraConfig));
    run.startWithClosedDescriptors(closedDescriptors);
    QVERIFY(run.start(ProgramRun::Display::Xvfb));
    const auto startupSeen = [&] {
        if (!consoleClosed)
            return run.waitForOutput(startupComplete, startupTimeoutMs);
        QDeadlineTimer shown(startupTimeoutMs);
        while (!run.windowExists(windowTitle) && !shown.hasExpired() && run.running())
            QTest::qWait(50);
        return run.windowExists(windowTitle);
    };
    // The serial lock files the program holds when the fault comes; however it ends, none may be left.
    QStringList locks;
    const QString boardPortName = QFileInfo(board.linkPath()).fileName();
    const auto takeLocks = [&] {
        locks = run.openLockFiles();
        return !locks.filter(boardPortName).isEmpty();
    };
    const QByteArray noLock = "no lock file of the board port " + boardPortName.toLocal8Bit() + " held";

    int firstRequest = 0;
    int outputFrom = 0;
    StopOnBoard stop;
    const auto stopOrSignal = [&](const QString &command) {
        if (command.startsWith(stopEntry))
            stop = stopAndWatchBoard(board, [&] { sendSignal(run, command); });
        else
            sendSignal(run, command);
    };
    QElapsedTimer sinceFault;
    sinceFault.start();
    if (!startupSignal.isEmpty()) {
        QDeadlineTimer startup(startupTimeoutMs);
        const auto requested = [&] {
            for (const QString &line : requestLines(board))
                if (requestMatches(line, signalAtRequest))
                    return true;
            return false;
        };
        while (!requested() && !startup.hasExpired())
            QTest::qWait(10);
        QVERIFY2(requested(), qPrintable("no request " + signalAtRequest));
        firstRequest = requestLines(board).size();
        outputFrom = run.output().size();
        QVERIFY2(takeLocks(), noLock.constData());
        sinceFault.restart();
        stopOrSignal(startupSignal);
    }
    if (!duringRun.isEmpty()) {
        const bool duringStartup = duringRun.first() == duringStartupEntry;
        if (duringStartup) {
            duringRun.removeFirst();
            QVERIFY2(board.waitForRequests(1, startupTimeoutMs), "no start-up request");
        } else {
            QVERIFY2(startupSeen(),
                     consoleClosed ? "the window did not show" : qPrintable(run.output().right(3000)));
            // Each one it was started without is held by nothing of its own (its X connection, an event
            // descriptor) that a stray write to it, or a command it starts, would reach.
            for (const int descriptor : closedDescriptors)
                QVERIFY2(run.descriptorTarget(descriptor) == QLatin1String("/dev/null"),
                         qPrintable(QStringLiteral("descriptor %1 open on %2")
                                        .arg(descriptor)
                                        .arg(run.descriptorTarget(descriptor))));
        }
        // Readings are running, unless the program went into remote command mode at start-up (its
        // readings stay stopped there).
        if (!duringStartup &&
            !run.output().contains(QStringLiteral("remote command mode ENABLED"), Qt::CaseInsensitive))
            QVERIFY(board.waitForRequests(requestLines(board).size() + 2, 5000));
        firstRequest = requestLines(board).size();
        outputFrom = run.output().size();
        QVERIFY2(takeLocks(), noLock.constData());
        sinceFault.restart();
        for (const QString &command : duringRun) {
            if (command.startsWith(signalEntry) || command.startsWith(stopEntry)) {
                stopOrSignal(command);
            } else if (command.startsWith(awaitEntry)) {
                const QString text = command.mid(awaitEntry.size());
                QVERIFY2(run.waitForOutput(text, boundMs), qPrintable("no console line " + text));
            } else if (command.startsWith(absentEntry)) {
                const QString text = command.mid(absentEntry.size());
                QVERIFY2(!run.output().mid(outputFrom).contains(text),
                         qPrintable("console line too early: " + text + "\n" +
                                    run.output().mid(outputFrom).right(3000)));
            } else if (command.startsWith(shownEntry)) {
                const QString title = command.mid(shownEntry.size());
                QDeadlineTimer shown(boundMs);
                while (!run.windowExists(title) && !shown.hasExpired())
                    QTest::qWait(20);
                QVERIFY2(run.windowExists(title), qPrintable("no box " + title));
            } else if (command.startsWith(waitEntry)) {
                QTest::qWait(command.mid(waitEntry.size()).toInt());
            } else if (command == closeConsoleEntry) {
                QVERIFY(run.dropConsoleReader());
            } else if (command == killDisplayEntry) {
                run.killDisplay();
            } else if (command == freezeDisplayEntry) {
                QVERIFY(run.stopDisplay());
                QDeadlineTimer blocking(blockedWithinMs);
                int heard = board.requests().size();
                QElapsedTimer quiet;
                quiet.start();
                while (quiet.elapsed() < blockedQuietMs && !blocking.hasExpired()) {
                    QThread::msleep(20);
                    if (board.requests().size() != heard) {
                        heard = board.requests().size();
                        quiet.restart();
                    }
                }
                QVERIFY2(quiet.elapsed() >= blockedQuietMs,
                         "the X server stopped, but the window's thread did not block: the readings go on");
                sinceFault.restart();
            } else if (command.startsWith(ackEntry)) {
                const QString title = command.mid(ackEntry.size());
                QVERIFY2(run.acknowledgeBox(title, boundMs), qPrintable("no box " + title));
            } else {
                QVERIFY2(board.command(command), qPrintable(command));
            }
        }
    }
    const auto failure = [&](const QString &what) {
        return (what + "\n--- console:\n" + run.output().mid(outputFrom).right(4000) +
                "\n--- requests: " + requestLines(board, firstRequest).join(" | ").right(2000))
            .toLocal8Bit();
    };

    // The boxes in order; a box of the row shown again (a reading timed out while one was open) is
    // acknowledged too, as an operator would.
    QDeadlineTimer deadline(boundMs);
    // The first of the row's requests not seen in order, once they are all there or the row's bound is
    // up: the last one written may have gone unanswered, and the board logs a request when it reads it,
    // which may be a moment after the box it preceded shows or after the program has gone.
    const auto requestMissing = [&] {
        QString missing;
        while (!(missing = missingInOrder(requestLines(board, firstRequest), requests)).isEmpty() &&
               !deadline.hasExpired())
            QTest::qWait(10);
        return missing;
    };
    QStringList titles;
    for (const QString &box : boxes) {
        QString title = box;
        const bool optional = box.startsWith(optionalBox);
        if (optional)
            title = box.mid(optionalBox.size());
        if (box.startsWith(holdBox)) {
            const QString held = box.mid(holdBox.size());
            title = held.section(' ', 1);
            while (!run.windowExists(title) && !deadline.hasExpired() && run.running())
                QTest::qWait(20);
            QVERIFY2(run.windowExists(title), failure("no box " + title).constData());
            const QString missing = requestMissing();
            QVERIFY2(missing.isEmpty(), failure("before OK, request missing: " + missing).constData());
            const int shown = requestLines(board).size();
            QTest::qWait(held.section(' ', 0, 0).toInt());
            QVERIFY2(run.windowExists(title), failure("box closed by itself: " + title).constData());
            QVERIFY2(requestLines(board).size() == shown,
                     failure("requests while the box waited: " + requestLines(board, shown).join(" | "))
                         .constData());
        }
        titles << title;
        if (!optional)
            QVERIFY2(run.acknowledgeBox(title, int(deadline.remainingTime())),
                     failure("no box " + title).constData());
    }
    const auto done = [&] {
        const QString text = run.output().mid(outputFrom);
        if (exitStatus != keepsRunning)
            return !run.running();
        return missingText(text, console).isEmpty() &&
               missingInOrder(requestLines(board, firstRequest), requests).isEmpty();
    };
    while (!done() && !deadline.hasExpired()) {
        for (const QString &title : titles)
            if (run.windowExists(title))
                run.acknowledgeBox(title, 1000);
        for (const QString &title : neverShown)
            QVERIFY2(!run.windowExists(title), failure("box shown: " + title).constData());
        run.waitForExit(100);
    }
    const qint64 elapsed = sinceFault.elapsed();
    QVERIFY2(done(), failure(QStringLiteral("no end state within %1 ms").arg(boundMs)).constData());
    QVERIFY2(elapsed <= boundMs, failure(QStringLiteral("took %1 ms").arg(elapsed)).constData());

    if (stop.firstRequest >= 0) {
        const QString broken = stopRuleBroken(requestLines(board, stop.firstRequest), stop.rfOffAfterMs);
        QVERIFY2(broken.isEmpty(), failure(broken).constData());
    }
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
        for (const QString &title : titles + neverShown)
            QVERIFY2(!run.windowExists(title), failure("box left open: " + title).constData());
        const QString missing = missingInOrder(requestLines(board, firstRequest), requests);
        QVERIFY2(missing.isEmpty(), failure("request missing: " + missing).constData());
    } else {
        // However it ended, it left no lock on the board's port behind.
        for (const QString &lock : locks)
            QVERIFY2(!QFileInfo::exists(lock), failure("lock file left: " + lock).constData());
        QCOMPARE(run.crashed(), exitStatus >= endedBySignal);
        QCOMPARE(run.exitCode(), exitStatus >= endedBySignal ? exitStatus - endedBySignal : exitStatus);
        const QString missing = requestMissing();
        QVERIFY2(missing.isEmpty(), failure("request missing: " + missing).constData());
    }
}

} // namespace faults

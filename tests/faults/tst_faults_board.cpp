// Fault scenarios of a whole session: the real rf-control, copied with its config.txt into a fresh
// folder, runs on a display of its own against sgsim, whose fault injection plays the broken board.
// Each row names the fault, the boxes an operator acknowledges, the console lines and board requests
// that must follow, how the program ends (or that it carries on) and the bound on time.

#include "faultsupport.h"
#include "programrun.h"
#include "simulator.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QtTest>

using namespace faults;

class TestFaultsBoard : public QObject
{
    Q_OBJECT

private slots:
    void board_fault_shows_the_operator_what_the_program_does_data();
    void board_fault_shows_the_operator_what_the_program_does();
};

void TestFaultsBoard::board_fault_shows_the_operator_what_the_program_does_data()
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

void TestFaultsBoard::board_fault_shows_the_operator_what_the_program_does()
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

QTEST_MAIN(TestFaultsBoard)
#include "tst_faults_board.moc"

// The real rf-control, copied into a fresh folder with its config.txt, started against sgsim as the
// board: the start-up reaches its end and the board receives the start-up requests in order; fatal
// start-up conditions end the program with status 255 after their box (acknowledged from outside on a
// display of the test's own); a board reset reported mid-run is restored.

#include "fakeboard.h"
#include "programrun.h"
#include "simulator.h"

#include "restoresequence.h"
#include <QDeadlineTimer>

#include <QtTest>

namespace {

const QString startupComplete = QStringLiteral("GUI Initialization complete.");
constexpr int startupTimeoutMs = 30000;

QString programConfig(const QString &boardPath, const QString &extra = QString())
{
    return "HALQ_port_1 = " + boardPath + "\nfullscreen_enabled = 0\n" + extra;
}

// The board's request lines without their "\n".
QStringList requestLines(const SimulatorProcess &board)
{
    QStringList lines;
    for (const QByteArray &bytes : board.requestLines())
        lines << QString::fromUtf8(bytes).remove('\n');
    return lines;
}

// Empty when `expected` appears in `actual` in this order (other lines may come between); otherwise
// the first expected line that is missing.
QString missingInOrder(const QStringList &actual, const QStringList &expected, int from = 0)
{
    for (const QString &line : expected) {
        const int at = actual.indexOf(line, from);
        if (at < 0)
            return line;
        from = at + 1;
    }
    return QString();
}

// A keyword matches every request of that command; an entry starting with "$" is one whole line.
bool wasSent(const QStringList &lines, const QString &entry)
{
    if (entry.startsWith('$'))
        return lines.contains(entry);
    for (const QString &line : lines)
        if (line.startsWith("$" + entry + ","))
            return true;
    return false;
}

// Acknowledges every box titled `title` until the program ends or prints `until`; returns how many
// times a box was acknowledged.
int acknowledgeBoxesUntil(ProgramRun &run, const QString &title, const QString &until, int timeoutMs)
{
    int acknowledged = 0;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && run.running() && (until.isEmpty() || !run.output().contains(until))) {
        if (run.windowExists(title) && run.acknowledgeBox(title, 1000)) {
            ++acknowledged;
            QTest::qWait(300);
        } else {
            QTest::qWait(100);
        }
    }
    return acknowledged;
}

} // namespace

class TestStartupProcess : public QObject
{
    Q_OBJECT

private slots:
    void startup_sends_the_startup_sequence_in_order_data();
    void startup_sends_the_startup_sequence_in_order();
    void old_firmware_warns_and_the_startup_goes_on();
    void fatal_startup_condition_ends_with_status_255_after_its_box_data();
    void fatal_startup_condition_ends_with_status_255_after_its_box();
    void missing_board_port_ends_with_status_255_after_its_box();
    void board_reset_reported_mid_run_restores_the_board();
    void late_rest_of_a_reply_at_start_up_leaves_every_request_with_its_own_reply();
};

void TestStartupProcess::startup_sends_the_startup_sequence_in_order_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QStringList>("inOrder");
    QTest::addColumn<QStringList>(
        "absent"); // keywords (or "$..." whole lines) never sent during the start-up

    // Safe reset, then the full restore: identity, RF off, firmware, board PA type, every setting, then
    // every read-back.
    QTest::newRow("defaults") << ""
                              << QStringList{"$VER,1", "$RST,1", "$PATS,1,0", "$ERRC,1", "$ST,1", "$ERRC,1"} +
                                     defaultRestoreRequests()
                              << QStringList{"PTG", "FWDS", "RFLS"};
    QTest::newRow("no reset at start-up")
        << "reset_on_startup = 0\n"
        << QStringList{"$IDN,1", "$ECS,1,0", "$VER,1", "$FCS,1,2450", "$ALEG,1"} << QStringList{"RST"};
    QTest::newRow("no PA type target")
        << "target_PA_type = -1\n"
        << QStringList{"$RST,1", "$ERRC,1", "$IDN,1", "$PATG,1", "$FCS,1,2450"} << QStringList{"PATS"};
    QTest::newRow("RF auto-enabled") << "target_RF_enable = 1\n"
                                     << QStringList{"$IDN,1",   "$ECS,1,0", "$ALCS,1,0.85,1.2,0.2",
                                                    "$ECS,1,1", "$ST,1",    "$ECG,1"}
                                     << QStringList();
    QTest::newRow("analog power control")
        << "power_control_mode = 1\n"
        << QStringList{"$IDN,1", "$FCS,1,2450", "$PCS,1,0"} << QStringList{"PWRDS"};
    QTest::newRow("ALL and DLL both configured on: the DLL is switched on last")
        << "ALL_enabled = 1\nDLL_enabled = 1\n"
        << QStringList{"$IDN,1",    "$DLES,1,0",   "$ALES,1,1", "$ALES,1,0",
                       "$DLES,1,1", "$FCS,1,2450", "$DLEG,1",   "$ALEG,1"}
        << QStringList();
    QTest::newRow("ALL configured on: the DLL is switched off first")
        << "ALL_enabled = 1\n"
        << QStringList{"$IDN,1", "$DLES,1,0", "$ALES,1,1", "$ALCS,1,0.85,1.2,0.2", "$ALEG,1"}
        << QStringList{"$DLES,1,1", "$ALES,1,0"};
}

void TestStartupProcess::startup_sends_the_startup_sequence_in_order()
{
    QFETCH(QString, config);
    QFETCH(QStringList, inOrder);
    QFETCH(QStringList, absent);

    SimulatorProcess board;
    QVERIFY(board.start());
    ProgramRun run;
    run.writeFile("config.txt", programConfig(board.linkPath(), config));
    QVERIFY(run.start());
    QVERIFY2(run.waitForOutput(startupComplete, startupTimeoutMs), qPrintable(run.output().right(3000)));

    // Requests up to the start of the periodic readings belong to the start-up.
    QStringList startup = requestLines(board);
    const int firstPowerReading = startup.indexOf("$PPDG,1");
    if (firstPowerReading >= 0)
        startup = startup.mid(0, firstPowerReading);
    const QString missing = missingInOrder(startup, inOrder);
    QVERIFY2(missing.isEmpty(), qPrintable(missing + " missing or out of order in: " + startup.join(" | ")));
    for (const QString &keyword : absent)
        QVERIFY2(!wasSent(startup, keyword), qPrintable(keyword + " was sent"));

    // The readings run and the program keeps running.
    QVERIFY(board.waitForRequests(requestLines(board).size() + 2, 5000));
    QVERIFY(run.running());
}

void TestStartupProcess::old_firmware_warns_and_the_startup_goes_on()
{
    SimulatorProcess board({"--firmware", "1.6.3.9"});
    QVERIFY(board.start());
    ProgramRun run;
    run.writeFile("config.txt", programConfig(board.linkPath()));
    QVERIFY(run.start(ProgramRun::Display::Xvfb));

    const int boxes =
        acknowledgeBoxesUntil(run, "Software imcompatibility", startupComplete, startupTimeoutMs);
    QVERIFY2(run.waitForOutput(startupComplete, 5000), qPrintable(run.output().right(3000)));
    QVERIFY(boxes >= 1);
    QVERIFY(run.output().contains("Firmware version:  \"1.6.3.9\""));
    QVERIFY(run.running());
}

void TestStartupProcess::fatal_startup_condition_ends_with_status_255_after_its_box_data()
{
    QTest::addColumn<QStringList>("boardCommands"); // applied before the program starts
    QTest::addColumn<QStringList>("boxTitles");     // acknowledged in this order

    QTest::newRow("identity reply without its keyword")
        << QStringList{"reply IDN $XYZ,1,Acme,SG-9\\r\\n"} << QStringList{"Hardware not recognized!"};
    QTest::newRow("reset refused") << QStringList{"err RST"}
                                   << QStringList{"Communication Error", "Reset failed"};
    QTest::newRow("reply of two lines to a set command")
        << QStringList{"reply RST $RST,1,OK\\r\\n$RST,1,OK\\r\\n"} << QStringList{"Read buffer fill-up"};
}

void TestStartupProcess::fatal_startup_condition_ends_with_status_255_after_its_box()
{
    QFETCH(QStringList, boardCommands);
    QFETCH(QStringList, boxTitles);

    SimulatorProcess board;
    QVERIFY(board.start());
    for (const QString &command : boardCommands)
        QVERIFY2(board.command(command), qPrintable(command));
    ProgramRun run;
    run.writeFile("config.txt", programConfig(board.linkPath()));
    QVERIFY(run.start(ProgramRun::Display::Xvfb));

    for (const QString &title : boxTitles)
        QVERIFY2(run.acknowledgeBox(title, startupTimeoutMs),
                 qPrintable(title + "\n" + run.output().right(3000)));
    // A box that did not take the key press is pressed again.
    QDeadlineTimer deadline(20000);
    while (run.running() && !deadline.hasExpired()) {
        if (run.windowExists(boxTitles.last()))
            run.acknowledgeBox(boxTitles.last(), 1000);
        run.waitForExit(200);
    }
    QVERIFY(run.waitForExit(5000));
    QVERIFY(!run.crashed());
    QCOMPARE(run.exitCode(), 255);
    QVERIFY(!run.output().contains(startupComplete));
}

void TestStartupProcess::missing_board_port_ends_with_status_255_after_its_box()
{
    ProgramRun run;
    run.writeFile("config.txt", programConfig(run.path("no-board-here")));
    QVERIFY(run.start(ProgramRun::Display::Xvfb));
    QVERIFY2(acknowledgeBoxesUntil(run, "COULD NOT DETECT DEVICE", QString(), 20000) >= 1,
             qPrintable(run.output().right(3000)));
    QVERIFY(run.waitForExit(5000));
    QCOMPARE(run.exitCode(), 255);
}

void TestStartupProcess::board_reset_reported_mid_run_restores_the_board()
{
    SimulatorProcess board;
    QVERIFY(board.start());
    ProgramRun run;
    run.writeFile("config.txt", programConfig(board.linkPath(), "frequency_value = 2.41e9\n"));
    QVERIFY(run.start());
    QVERIFY2(run.waitForOutput(startupComplete, startupTimeoutMs), qPrintable(run.output().right(3000)));
    QCOMPARE(run.outputCount("Restoring from Reset"), 1);

    const int before = requestLines(board).size();
    QVERIFY(board.command("reset"));
    QDeadlineTimer deadline(20000);
    while (run.outputCount("Restoring from Reset") < 2 && !deadline.hasExpired())
        QTest::qWait(100);
    QCOMPARE(run.outputCount("Restoring from Reset"), 2);

    // The status poll saw the reset; the restore sent every setting again; then the error was cleared.
    QVERIFY(board.waitForRequests(before + 40, 10000));
    QTest::qWait(500);
    const QString missing =
        missingInOrder(requestLines(board),
                       {"$ST,1", "$IDN,1", "$ECS,1,0", "$VER,1", "$FCS,1,2410", "$PCS,1,0",
                        "$DLCS,1,2400,2500,2400,1,0.5,0", "$ALEG,1", "$ECG,1", "$ERRC,1"},
                       before);
    QVERIFY2(missing.isEmpty(), qPrintable(missing + " missing after the reset: " +
                                           requestLines(board).mid(before).join(" | ")));
    QVERIFY(run.running());
}

// The board answers the start-up's "$FCS" in two halves 800 ms apart (a slow hub): the first half
// comes in time, the rest while the port is reopened after the Packet Loss box. The resent "$FCS"
// and every request after it must each be logged with the board's reply to it, in the console's
// "TX:" / "RX:" pairs, and no other box may follow.
void TestStartupProcess::late_rest_of_a_reply_at_start_up_leaves_every_request_with_its_own_reply()
{
    ProgramRun run;
    FakeBoard board(run.path("sg"));
    QVERIFY(board.isOpen());
    board.queueReplyPieces("FCS", {"$FCS,1,", "OK\r\n"}, 800 * 1000);
    run.writeFile("config.txt", programConfig(board.linkPath()));
    QVERIFY(run.start(ProgramRun::Display::Xvfb));

    QCOMPARE(acknowledgeBoxesUntil(run, "Packet Loss Detected!", startupComplete, startupTimeoutMs), 1);
    if (!run.output().contains(startupComplete))
        qWarning().noquote() << run.output().right(4000); // a failure message is cut much shorter
    QVERIFY(run.output().contains(startupComplete));
    for (const char *title : {"Read buffer fill-up", "Communication Error", "Message Lost"})
        QVERIFY2(!run.windowExists(title), qPrintable(title));
    QVERIFY(run.running());

    // "$FCS" went out twice in a row, the resend right behind the lost one.
    const QStringList requests = board.requests();
    const int fcs = requests.indexOf(QRegularExpression("^\\$FCS,.*"));
    QVERIFY2(fcs >= 0 && requests.value(fcs + 1) == requests.at(fcs), qPrintable(requests.join(" | ")));

    // Every logged request is followed by the reply to it, before the next request; only the lost
    // first "$FCS" is followed by the packet loss instead.
    const QString output = run.output().left(run.output().indexOf(startupComplete));
    const QRegularExpression event("TX:\\t\\$(\\w+)|RX:\\t(\\$(\\w+))?|Packet loss detected!");
    QString sent;
    int pairs = 0;
    int losses = 0;
    for (auto it = event.globalMatch(output); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString context = output.mid(qMax(0, match.capturedStart() - 200), 400);
        if (match.captured(0).startsWith("TX:")) {
            QVERIFY2(sent.isEmpty(), qPrintable("no reply to " + sent + ":\n" + context));
            sent = match.captured(1);
        } else if (match.captured(0).startsWith("RX:")) {
            QVERIFY2(match.captured(3) == sent, qPrintable("reply to " + sent + ":\n" + context));
            sent.clear();
            ++pairs;
        } else {
            QVERIFY2(sent == "FCS", qPrintable("loss after " + sent + ":\n" + context));
            sent.clear();
            ++losses;
        }
    }
    QCOMPARE(losses, 1);
    QVERIFY2(pairs >= 20, qPrintable(QString::number(pairs)));
}

QTEST_MAIN(TestStartupProcess)
#include "tst_startup_process.moc"

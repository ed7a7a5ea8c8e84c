// Ways the real rf-control ends while the board radiates: stopped by a signal from outside, or by one
// of its own fatal paths. Each row starts with RF switched on by the configuration and names the
// board requests that must follow (RF off), how the program ends and the bound on time.

#include "consolepipe.h"
#include "faultsupport.h"
#include "passthrough.h"
#include "programrun.h"
#include "pseudoterminal.h"
#include "remoteside.h"
#include "stopguard.h"
#include "terminate.h"
#include "trackedport.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QtTest>

#include <csignal>

using namespace faults;

namespace {
// Starts the program in remote command mode `mode` (1 USB, 2 TCP) against the board at boardPath, RF
// on, and connects its remote side once the start-up is complete. Empty when it did, else what failed.
QString startRemoteProgram(int mode, const QString &boardPath, ProgramRun &run,
                           std::unique_ptr<RemoteSide> &remote)
{
    if (mode == 2) {
        const QString taken = tcpPortTaken();
        if (!taken.isEmpty())
            return taken;
    }
    QString remoteConfig = QStringLiteral("target_RF_enable = 1\nremote_command_mode = %1\n").arg(mode);
    remote = makeRemote(mode, remoteConfig);
    run.writeFile("config.txt", programConfig(boardPath, remoteConfig));
    if (!run.start())
        return QStringLiteral("the program did not start");
    if (!run.waitForOutput(startupComplete, startupTimeoutMs))
        return QStringLiteral("start-up not complete: ") + run.output().right(3000);
    if (!remote->connectTo())
        return QStringLiteral("remote side not connected: ") + run.output().right(3000);
    return QString();
}
} // namespace

class TestFaultsExit : public QObject
{
    Q_OBJECT

private slots:
    void program_end_switches_rf_off_data();
    void program_end_switches_rf_off();
    void remote_teardown_under_a_flood_puts_rf_off_whole_behind_the_last_client_line_data();
    void remote_teardown_under_a_flood_puts_rf_off_whole_behind_the_last_client_line();
    void second_signal_in_the_reconnects_closed_port_pause_writes_rf_off_and_leaves_no_lock_data();
    void second_signal_in_the_reconnects_closed_port_pause_writes_rf_off_and_leaves_no_lock();
    void remote_stop_puts_rf_off_on_the_wire_within_100_ms_and_cuts_no_line_data();
    void remote_stop_puts_rf_off_on_the_wire_within_100_ms_and_cuts_no_line();
    void a_console_that_takes_nothing_holds_up_neither_the_readings_nor_the_stop_data();
    void a_console_that_takes_nothing_holds_up_neither_the_readings_nor_the_stop();
    void remote_stop_behind_a_slow_board_has_at_most_the_window_ahead_of_rf_off_data();
    void remote_stop_behind_a_slow_board_has_at_most_the_window_ahead_of_rf_off();
    void remote_stop_behind_a_board_that_takes_no_bytes_has_at_most_the_window_ahead_of_rf_off_data();
    void remote_stop_behind_a_board_that_takes_no_bytes_has_at_most_the_window_ahead_of_rf_off();
};

void TestFaultsExit::program_end_switches_rf_off_data()
{
    addBoardScenarioColumns();
    const QStringList rfOn = {"config target_RF_enable = 1"};

    // A service manager (TERM), Ctrl+C (INT), a closed terminal (HUP), Ctrl+\ (QUIT) or any other
    // signal that would end the process (USR1): the event loop ends and the teardown switches RF off,
    // reads it back and closes the ports; status as the event loop ends.
    const QList<QPair<QString, int>> signalRows = {
        {"TERM", 15}, {"INT", 2}, {"HUP", 1}, {"QUIT", 3}, {"USR1", 10}};
    for (const auto &sig : signalRows) {
        QTest::newRow(qPrintable("SIG" + sig.first + " with RF on: teardown switches RF off, status 0"))
            << rfOn << QStringList{"signal " + sig.first} << QStringList()
            << QStringList{QStringLiteral("Signal %1 received: ending the program").arg(sig.second)}
            << QStringList{"$ECS,1,0", "$ECG,1"} << QStringList{packetLoss, messageLost} << 0 << 10000;
    }
    // Started by a launcher or service script that closed standard descriptors ("2>&-"): the program
    // runs as usual, its console going nowhere. Were a closed one taken by its X connection, the
    // console would write into the X stream and the window's thread wait for a reply for ever: no
    // window, no readings, RF left on. So each closed one is on /dev/null, the window shows, the
    // readings run, and the stop puts RF off.
    const QList<QPair<QString, QString>> closedRows = {{"2", "standard error"},
                                                       {"1 2", "standard output and error"},
                                                       {"0 1 2", "all three standard descriptors"}};
    for (const auto &closed : closedRows) {
        QTest::newRow(qPrintable("started with " + closed.second +
                                 " closed, RF on: window shown, readings run, SIGTERM puts RF off, status 0"))
            << rfOn + QStringList{"closed " + closed.first} << QStringList{"stop TERM"} << QStringList()
            << QStringList() << QStringList{"$ECS,1,0", "$ECG,1"} << QStringList{packetLoss, messageLost} << 0
            << 10000;
    }
    // The board answers slowly, so the program is still waiting for it when the second signal comes:
    // it ends at once, but first writes the prebuilt RF-off behind a line end (the empty request).
    const QStringList lastGasp = {"", "$ECS,1,0"};
    QTest::newRow("second signal 0.1 s after the first ends at once with RF off, status 143")
        << rfOn << QStringList{"latency 400", "signal TERM", "wait 100", "signal TERM"} << QStringList()
        << QStringList() << lastGasp << QStringList{packetLoss, messageLost} << 143 << 3000;
    // A crash writes the same RF-off and then ends as the signal would.
    QTest::newRow("SIGSEGV with RF on: RF off written, then the crash")
        << rfOn << QStringList{"signal SEGV"} << QStringList() << QStringList() << lastGasp << QStringList()
        << endedBySignal + 11 << 3000;
    // Qt ends the program through exit() when its display server goes: the exit hook writes RF off.
    QTest::newRow("display server lost with RF on: RF off written, status 1")
        << rfOn << QStringList{"kill display"} << QStringList() << QStringList() << lastGasp << QStringList()
        << 1 << 5000;

    // In TCP remote mode the teardown's RF off goes behind a line end, behind what the relay has in
    // flight; once it has drained, RF is read back. Remote mode is not left through the board's reset
    // (RF off is what the board needs, the next start resets it): nothing of the leave follows.
    QTest::newRow("SIGTERM in TCP remote mode with RF on: RF off behind a line end, read back, no reset")
        << (rfOn + QStringList{"config remote_command_mode = 2"}) << QStringList{"signal TERM"}
        << QStringList()
        << QStringList{"Signal 15 received: ending the program", "TCP Remote Command Mode DISABLED",
                       "RF_enabled false", "!RF not reported off"}
        << QStringList{"", "$ECS,1,0", "$ECG,1", "!$RST", "!$VER"}
        << QStringList{packetLoss, messageLost, "Communication dropped"} << 0 << 5000;

    // A board that answers every RF-off with OK and stays on: the teardown's rounds run out within
    // milliseconds, and the console line names the round limit, not the teardown's time. The RF off was
    // written, so the stop's status.
    QStringList answersOkAndStaysOn;
    for (int reply = 0; reply < 20; ++reply) // more than the teardown's rounds
        answersOkAndStaysOn << "reply ECS $ECS,1,OK\\r\\n";
    QTest::newRow("SIGTERM with a board that answers OK and stays on: the round limit named, status 0")
        << rfOn << answersOkAndStaysOn + QStringList{"signal TERM"} << QStringList()
        << QStringList{"Signal 15 received: ending the program",
                       "switch-off rounds (the round limit); closing the board port anyway",
                       "!within the teardown's time"}
        << QStringList{"$ECS,1,0", "$ECG,1", "$ECS,1,0", "$ECG,1"} << QStringList{packetLoss, messageLost}
        << 0 << 5000;

    // The reply line dies, then the stop request: the teardown writes RF off first and, its reply
    // lost, neither opens a box nor reconnects; it ends well within a service manager's patience.
    // Readings only once a second, so the teardown is the first to meet the silent board.
    QTest::newRow("SIGTERM with a dead reply line and RF on: RF off written, no box, ended in time")
        << (rfOn + QStringList{"config polling_rate_data = 1000"})
        << QStringList{"silent 1000", "signal TERM"} << QStringList()
        << QStringList{"Signal 15 received: ending the program", "Packet loss detected!"}
        << QStringList{"$ECS,1,0"} << QStringList{packetLoss, messageLost} << 0 << 4000;

    // A board that never stops talking: the drain before the teardown's RF off ends with the
    // teardown's bound instead of its own longer one.
    QTest::newRow("SIGTERM while the board keeps talking, RF on: RF off within the teardown's bound")
        << rfOn << QStringList{"junk-every 50 x", "wait 1000", "signal TERM"} << QStringList()
        << QStringList{"Signal 15 received: ending the program", "Drain cut short: the program is stopping"}
        << QStringList{"$ECS,1,0"} << QStringList{packetLoss, messageLost} << 0 << 5000;

    // The console's reader is gone: the next console line meets a broken pipe, which ends nothing;
    // the teardown's RF off still goes out.
    QTest::newRow("console pipe without a reader, then SIGTERM: teardown still switches RF off")
        << rfOn << QStringList{"close console", "signal TERM"} << QStringList() << QStringList()
        << QStringList{"$ECS,1,0", "$ECG,1"} << QStringList{packetLoss, messageLost} << 0 << 10000;

    // A reply of two lines during the restore after a board reset, while the readings run: RF off is
    // on the wire before the fill-up box waits for OK, and nothing is polled while it waits.
    QTest::newRow("fill-up box left open: RF off before OK, no readings meanwhile, status 255")
        << rfOn << QStringList{"reply FCS $FCS,1,ERR\\r\\n$FCS,1,OK\\r\\n", "reset"}
        << QStringList{holdBox + "3000 " + fillUp} << QStringList() << QStringList{"$FCS", "$ECS,1,0"}
        << QStringList{packetLoss} << 255 << 30000;

    // A signal while a slow start-up is still on its way to the auto-enable: the start-up's wait for
    // its reply ends within a slice and the teardown follows; no later request of the start-up, the
    // auto-enable least of all, reaches the board.
    QTest::newRow("SIGTERM during a start-up at 300 ms per reply, RF auto-enabled: only RF off after it")
        << rfOn + QStringList{"latency 300", "stop TERM at $PCS"} << QStringList()
        << QStringList{optionalBox + communicationError}
        << QStringList{"Signal 15 received: ending the program"} << QStringList{"$ECS,1,0", "!$ECS,1,1"}
        << QStringList{packetLoss, messageLost} << 0 << 8000;
    // A busy board (900 ms per reply) while the readings run: the exchange under way and the readings
    // that share its tick end at the stop, and the teardown's RF off goes out at once.
    QTest::newRow("SIGTERM during readings at 900 ms per reply, RF on: only RF off after it, status 0")
        << rfOn << QStringList{"latency 900", "wait 2000", "stop TERM"} << QStringList()
        << QStringList{"Signal 15 received: ending the program"} << QStringList{"$ECS,1,0"}
        << QStringList{packetLoss, messageLost, communicationError} << 0 << 8000;
    // A slow board (300 or 900 ms per reply): the stop cuts the wait for the reading under way, whose
    // late reply is not taken for RF off's; the read-back sees its own "off", so no false "not reported
    // off" line, and the program ends within 2 s (4 s) of the signal (the rows' bounds add the wait).
    QTest::newRow("SIGTERM during readings at 300 ms per reply: RF read back off, ended within 2 s")
        << rfOn << QStringList{"latency 300", "wait 1000", "stop TERM"} << QStringList()
        << QStringList{"Signal 15 received: ending the program", "RF_enabled false", "!RF not reported off"}
        << QStringList{"$ECS,1,0", "$ECG,1"} << QStringList{packetLoss, messageLost, communicationError} << 0
        << 1000 + 2000;
    QTest::newRow("SIGTERM during readings at 900 ms per reply: RF read back off, ended within 4 s")
        << rfOn << QStringList{"latency 900", "wait 2000", "stop TERM"} << QStringList()
        << QStringList{"Signal 15 received: ending the program", "RF_enabled false", "!RF not reported off"}
        << QStringList{"$ECS,1,0", "$ECG,1"} << QStringList{packetLoss, messageLost, communicationError} << 0
        << 2000 + 4000;
    // The board stops taking bytes: RF off never leaves the program's buffer, so the stop's status
    // says it was not written, and the console says how many bytes were left.
    QTest::newRow("board takes no bytes, then SIGTERM: RF off not written, bytes left named, status 3")
        << rfOn << QStringList{"stall", "wait 100", "signal TERM"} << QStringList()
        << QStringList{"Signal 15 received: ending the program", "bytes still in the program"}
        << QStringList{"!$ECS,1,0"} << QStringList{packetLoss, messageLost} << RF_OFF_NOT_WRITTEN_EXIT_STATUS
        << 5000;
    // The board takes no bytes for a while after the signal: the signal's line waits for the RF off to
    // leave the program, and follows it once the board takes bytes again.
    QTest::newRow("board takes no bytes for 0.4 s after SIGTERM: the signal's line only after RF off left")
        << rfOn
        << QStringList{"stall", "wait 100", "signal TERM", "wait 300", "absent Signal 15 received", "stall 0"}
        << QStringList() << QStringList{"Signal 15 received: ending the program"} << QStringList{"$ECS,1,0"}
        << QStringList{packetLoss, messageLost} << 0 << 5000;
    // The start-up's RF on loses its reply; after OK the program waits for a quiet board before its
    // resend. A stop in that wait ends it: the resend never goes out.
    QTest::newRow("SIGTERM in the quiet wait before a resend of RF on: no resend, only RF off, status 0")
        << rfOn + QStringList{"reply ECS $ECS,1,OK\\r\\n", "reply ECS $ECS,1,"}
        << QStringList{"during start-up", "ack " + packetLoss, "await resending the following command",
                       "wait 300", "stop TERM"}
        << QStringList() << QStringList{"Signal 15 received: ending the program"} << QStringList{"$ECS,1,0"}
        << QStringList{messageLost} << 0 << 8000;
    // A busy board loses a reply while the readings run; the stop comes while the packet-loss box
    // waits for OK: the box goes, the reconnect behind it is abandoned, and neither the resend nor the
    // rest of the readings' tick reaches the board (a program that carries on sends both).
    QTest::newRow("SIGTERM with the packet-loss box open, 900 ms per reply: only RF off after it, status 0")
        << rfOn << QStringList{"latency 900", "wait 1500", "silent 1", "shown " + packetLoss, "stop TERM"}
        << QStringList()
        << QStringList{"Signal 15 received: ending the program",
                       "Reconnect abandoned: the program is stopping"}
        << QStringList{"$ECS,1,0"} << QStringList{messageLost} << 0 << 8000;

    // The display server hangs (stopped, as a stuck graphics driver would leave it) while the readings
    // repaint the screen (the temperature label changes with every reading): the window's thread blocks
    // in the X connection. A SIGTERM still puts RF off whole on the wire within 100 ms, written by the
    // stop guard behind a line end, and the program ends within its bound as a second signal would, its
    // lock files removed. The X server stays stopped until the row ends.
    // The guard's RF off and its end show in the console, as every request and the orderly stop do.
    const QString guardEnd =
        QStringLiteral("The program had not ended %1 ms after signal 15: the stop guard ends it "
                       "with status ")
            .arg(STOP_END_BOUND_MS);
    QTest::newRow("X server stopped, then SIGTERM: RF off within 100 ms, ended within the bound, status 143")
        << (rfOn + QStringList{"config read_temperature = 1"}) << QStringList{"freeze display", "stop TERM"}
        << QStringList()
        << QStringList{"TX:\t$ECS,1,0\n", "Signal 15 received: ending the program", guardEnd + "143"}
        << QStringList{"", "$ECS,1,0"} << QStringList() << 128 + SIGTERM << STOP_END_BOUND_MS + 1000;
    // The same with a board that takes no bytes: neither the teardown's RF off nor the guard's leaves the
    // program, and the status says so as an orderly stop's does.
    QTest::newRow("X server stopped, board takes no bytes, then SIGTERM: no RF off left, status 3")
        << (rfOn + QStringList{"config read_temperature = 1"})
        << QStringList{"freeze display", "stall", "signal TERM"} << QStringList()
        << QStringList{"!TX:\t$ECS,1,0", "!Signal 15 received", guardEnd + "3 (no RF off left the program)"}
        << QStringList{"!$ECS,1,0"} << QStringList() << RF_OFF_NOT_WRITTEN_EXIT_STATUS
        << STOP_END_BOUND_MS + 1000;
    // A stop while a fatal box waits for OK ends with the fatal status: the fatal condition came first,
    // and RF off was written before the box.
    QTest::newRow("SIGTERM with the Message Lost box open: RF off before the box, status 255")
        << rfOn << QStringList{"silent 1000", "ack " + packetLoss, "shown " + messageLost, "signal TERM"}
        << QStringList() << QStringList() << QStringList{"$ECS,1,0"} << QStringList() << 255 << 30000;
    QTest::newRow("SIGTERM with the Hardware not recognized! box open: status 255")
        << (rfOn + QStringList{"reply IDN $XYZ,1,Acme,SG-9\\r\\n"})
        << QStringList{"during start-up", "shown Hardware not recognized!", "signal TERM"} << QStringList()
        << QStringList() << QStringList{"$ECS,1,0"} << QStringList() << 255 << 20000;

    // The board stops answering but its port stays: reconnect, resend, "Message Lost". The one RF-off
    // request goes out before the exit, unanswered.
    QTest::newRow("board silent for good with RF on: Message Lost, RF off sent before OK, status 255")
        << rfOn << QStringList{"silent 1000"} << QStringList{packetLoss, holdBox + "2000 " + messageLost}
        << QStringList{"Packet loss detected!", "resending the following command"} << QStringList{"$ECS,1,0"}
        << QStringList() << 255 << 30000;

    // The stop comes while the board port is closed: the teardown opens the port once for RF off.
    const QString rfOffReopened = QStringLiteral("RF off at exit: written to board port");
    // After OK on a dropped reply, the reconnect has closed the port for its pause: the stop leads
    // to the teardown and the stop's status, not to "Message Lost".
    QTest::newRow("SIGTERM in the reconnect's pause after a packet loss: RF off on a reopened port, status 0")
        << rfOn << QStringList{"silent 1", "ack " + packetLoss, "wait 300", "signal TERM"} << QStringList()
        << QStringList{"Reconnect abandoned: the program is stopping", rfOffReopened}
        << QStringList{"$ECS,1,0"} << QStringList{messageLost} << 0 << 8000;
    // A loose cable: the read error closed the port, and the board is back under the same name.
    QTest::newRow("board link gone and back, then SIGTERM: RF off on a reopened port, status 0")
        << rfOn << QStringList{"unplug 300", "wait 800", "signal TERM"}
        << QStringList{optionalBox + packetLoss} << QStringList{rfOffReopened} << QStringList{"$ECS,1,0"}
        << QStringList{messageLost} << 0 << 10000;
    // The board never comes back: one try, then the status that says RF off was not written.
    QTest::newRow("board gone for good, then SIGTERM: RF off not written, its own status, in time")
        << rfOn << QStringList{"unplug", "wait 500", "signal TERM"} << QStringList{optionalBox + packetLoss}
        << QStringList{"RF off at exit: no board port could be opened, RF off was not written"}
        << QStringList() << QStringList{messageLost} << RF_OFF_NOT_WRITTEN_EXIT_STATUS << 5000;
    // A slow board in TCP remote mode: its late replies meet no reconnect, firmware check or reset of
    // the leave (which took them for their own replies), so no box and the stop's own status.
    QTest::newRow("SIGTERM in TCP remote mode with a board at 900 ms per reply: status 0")
        << (rfOn + QStringList{"config remote_command_mode = 2"}) << QStringList{"latency 900", "signal TERM"}
        << QStringList()
        << QStringList{"Signal 15 received: ending the program", "TCP Remote Command Mode DISABLED"}
        << QStringList{"", "$ECS,1,0", "!$RST", "!$VER"}
        << QStringList{messageLost, "Communication dropped", communicationError} << 0 << 5000;
}

void TestFaultsExit::program_end_switches_rf_off()
{
    runBoardScenario();
}

// A remote client (TCP, or the far end of the USB cable) floods requests while SIGTERM comes: the
// teardown stops the relay before its RF-off, so the board gets the RF-off as a whole line after the
// client's last line, within a second (before a service manager's SIGKILL could come), and nothing
// discards it.
void TestFaultsExit::remote_teardown_under_a_flood_puts_rf_off_whole_behind_the_last_client_line_data()
{
    QTest::addColumn<int>("mode"); // configured remote command mode: 1 USB, 2 TCP
    QTest::newRow("TCP") << 2;
    QTest::newRow("USB") << 1;
}

void TestFaultsExit::remote_teardown_under_a_flood_puts_rf_off_whole_behind_the_last_client_line()
{
    QFETCH(int, mode);
    SimulatorProcess board;
    QVERIFY(board.start());
    std::unique_ptr<RemoteSide> remote;
    ProgramRun run;
    const QString notStarted = startRemoteProgram(mode, board.linkPath(), run, remote);
    QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));

    // The replies are taken too, so the relay is never held back by a remote that does not read. A
    // short pause between pushes keeps this loop from taking the CPU the program and sgsim need.
    const QByteArray clientLine = "$PWRDS,1,3\n";
    const auto flood = [&] {
        remote->pushWithoutReading(clientLine.repeated(64));
        remote->received();
        QThread::msleep(5);
    };
    const auto clientLinesReceived = [&] {
        int count = 0;
        for (const QByteArray &line : board.requestLines())
            count += line == clientLine;
        return count;
    };
    QDeadlineTimer flooding(10000);
    while (clientLinesReceived() < 200 && !flooding.hasExpired())
        flood();
    QVERIFY2(clientLinesReceived() >= 200, "the flood did not reach the board");

    const int before = board.requestLines().size();
    const QByteArray rfOff = "$ECS,1,0\n";
    const auto rfOffAt = [&]() -> int {
        const QList<QByteArray> lines = board.requestLines();
        for (int i = before; i < lines.size(); ++i)
            if (lines[i] == rfOff)
                return i;
        return -1;
    };
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    QVERIFY(::kill(pid_t(run.qprocess().processId()), SIGTERM) == 0);
    qint64 rfOffAfterMs = -1;
    QDeadlineTimer ending(16000);
    while (run.running() && !ending.hasExpired()) {
        flood();
        if (rfOffAfterMs < 0 && rfOffAt() >= 0)
            rfOffAfterMs = sinceSignal.elapsed();
        run.waitForExit(1);
    }
    QVERIFY2(!run.running(), qPrintable(run.output().right(3000)));
    QCOMPARE(run.exitCode(), 0);
    // The board logs RF off when it reads it, which may be after the program has gone.
    while (rfOffAfterMs < 0 && sinceSignal.elapsed() < 1000) {
        if (rfOffAt() >= 0)
            rfOffAfterMs = sinceSignal.elapsed();
        QThread::usleep(500);
    }

    const int at = rfOffAt();
    QVERIFY2(at >= 0, qPrintable(run.output().right(3000)));
    QVERIFY2(rfOffAfterMs >= 0 && rfOffAfterMs < 1000, qPrintable(QString::number(rfOffAfterMs)));
    const QList<QByteArray> lines = board.requestLines();
    for (int i = at + 1; i < lines.size(); ++i)
        QVERIFY2(
            lines[i] != clientLine,
            qPrintable(
                QStringLiteral("client line %1 after RF off; requests from it: %2\n--- console:\n%3")
                    .arg(i - at)
                    .arg(QString::fromUtf8(lines.mid(at, i - at + 3).join("|")), run.output().right(6000))));
}

// A service manager that sends SIGHUP after SIGTERM, while the reconnect after an acknowledged packet
// loss has the board port closed for its pause: the second signal ends the program at once, and its
// last gasp opens the port itself for RF off. The teardown may be inside its own reopening then, so the
// rows also show that no lock file is left.
void TestFaultsExit::second_signal_in_the_reconnects_closed_port_pause_writes_rf_off_and_leaves_no_lock_data()
{
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QList<int>>("statuses");
    // Both pending before the program runs: the lower number (HUP) is taken first, TERM is the second.
    // Only then does the second signal surely meet the closed port: with a gap of even 10 ms the first
    // signal's own teardown may have reopened it and written RF off, which leaves the last gasp unproven.
    QTest::newRow("back to back") << 0 << QList<int>{128 + SIGHUP, 128 + SIGTERM};
}

void TestFaultsExit::second_signal_in_the_reconnects_closed_port_pause_writes_rf_off_and_leaves_no_lock()
{
    QFETCH(int, gapMs);
    QFETCH(QList<int>, statuses);
    SimulatorProcess board;
    QVERIFY(board.start());
    ProgramRun run;
    run.writeFile("config.txt", programConfig(board.linkPath(), "target_RF_enable = 1\n"));
    QVERIFY(run.start(ProgramRun::Display::Xvfb));
    QVERIFY2(run.waitForOutput(startupComplete, startupTimeoutMs), qPrintable(run.output().right(3000)));
    const QString boardPortName = QFileInfo(board.linkPath()).fileName();
    const QStringList locks = run.openLockFiles().filter(boardPortName);
    QVERIFY2(!locks.isEmpty(), "no lock file of the board port held");

    QVERIFY(board.command("silent 1"));
    QVERIFY2(run.acknowledgeBox(packetLoss, 10000), qPrintable(run.output().right(3000)));
    QTest::qWait(300); // the reconnect's pause: the port is closed for a second
    const int from = board.requestLines().size();
    const pid_t pid = pid_t(run.qprocess().processId());
    QVERIFY(::kill(pid, SIGTERM) == 0);
    QThread::msleep(gapMs);
    QVERIFY(::kill(pid, SIGHUP) == 0);
    QVERIFY2(run.waitForExit(3000), qPrintable(run.output().right(3000)));
    const auto failure = [&](const QString &what) {
        return (what + "\n--- console:\n" + run.output().right(3000) +
                "\n--- requests: " + requestLines(board, from).join(" | "))
            .toLocal8Bit();
    };
    QVERIFY(!run.crashed());
    QVERIFY2(statuses.contains(run.exitCode()), failure(QStringLiteral("status %1").arg(run.exitCode())));
    QTRY_VERIFY2_WITH_TIMEOUT(requestLines(board, from).contains("$ECS,1,0"),
                              failure("no RF off").constData(), 2000);
    for (const QString &lock : locks + QStringList{serialLockFilePath(board.linkPath())})
        QVERIFY2(!QFileInfo::exists(lock), failure("lock file left: " + lock).constData());
}

// A stop in remote command mode, with the board in front of sgsim reading slowly or sgsim answering
// slowly: from the signal on the board gets nothing but the client's whole lines already in flight (at
// most the relay's window), the empty line, the RF-off, which is whole on the wire within 100 ms, and the
// RF read-back (with the RF-off again while the board has not reported it off); no
// line is cut, nothing of the leave's reset follows, and the program ends with the stop's status.
void TestFaultsExit::remote_stop_puts_rf_off_on_the_wire_within_100_ms_and_cuts_no_line_data()
{
    QTest::addColumn<int>("mode");           // configured remote command mode: 1 USB, 2 TCP
    QTest::addColumn<int>("replyLatencyMs"); // sgsim's delay per reply once the start-up is done
    QTest::addColumn<int>("lineGapMs");      // the board reads at most one line per this
    QTest::addColumn<bool>("flood");         // the client floods without reading; else sends three lines
    QTest::addColumn<int>("secondSignalMs"); // a second SIGTERM this long after the first (0: none)
    for (const auto &kind : {qMakePair(2, QStringLiteral("TCP")), qMakePair(1, QStringLiteral("USB"))}) {
        const int mode = kind.first;
        const QString name = kind.second;
        QTest::newRow(qPrintable(name + ", board at 900 ms per reply, client lines in flight"))
            << mode << 900 << 0 << false << 0;
        QTest::newRow(qPrintable(name + ", client floods without reading, board reads a line per 5 ms"))
            << mode << 0 << 5 << true << 0;
        QTest::newRow(qPrintable(name + ", the same, a second SIGTERM 1.5 s after the first"))
            << mode << 0 << 5 << true << 1500;
    }
}

void TestFaultsExit::remote_stop_puts_rf_off_on_the_wire_within_100_ms_and_cuts_no_line()
{
    QFETCH(int, mode);
    QFETCH(int, replyLatencyMs);
    QFETCH(int, lineGapMs);
    QFETCH(bool, flood);
    QFETCH(int, secondSignalMs);
    SimulatorProcess sim;
    QVERIFY(sim.start());
    PacedBoard board(sim.linkPath(), lineGapMs);
    QVERIFY(board.isOpen());
    std::unique_ptr<RemoteSide> remote;
    ProgramRun run;
    const QString notStarted = startRemoteProgram(mode, board.path(), run, remote);
    QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
    if (replyLatencyMs > 0)
        QVERIFY(sim.command(QStringLiteral("latency %1").arg(replyLatencyMs)));

    const QByteArray clientLine = "$PWRDS,1,3\n";
    const QByteArray rfOff = "$ECS,1,0\n";
    const int before = board.lines().size();
    const auto clientLinesReceived = [&] {
        int count = 0;
        for (const PacedBoard::Line &line : board.lines().mid(before))
            count += line.bytes == clientLine;
        return count;
    };
    if (flood) {
        remote->stopReading();
        QDeadlineTimer flooding(10000);
        while (clientLinesReceived() < 200 && !flooding.hasExpired())
            remote->pushWithoutReading(clientLine.repeated(64));
        QVERIFY2(clientLinesReceived() >= 200, "the flood did not reach the board");
    } else {
        remote->send(clientLine.repeated(3));
        QTRY_COMPARE_WITH_TIMEOUT(clientLinesReceived(), 3, 5000);
    }

    const auto signalAt = std::chrono::steady_clock::now();
    QVERIFY(::kill(pid_t(run.qprocess().processId()), SIGTERM) == 0);
    bool secondSent = false;
    QDeadlineTimer ending(16000);
    while (run.running() && !ending.hasExpired()) {
        if (flood)
            remote->pushWithoutReading(clientLine.repeated(64));
        const auto since = std::chrono::steady_clock::now() - signalAt;
        if (secondSignalMs > 0 && !secondSent && since >= std::chrono::milliseconds(secondSignalMs)) {
            secondSent = true;
            QVERIFY(::kill(pid_t(run.qprocess().processId()), SIGTERM) == 0);
        }
        run.waitForExit(1);
    }
    QVERIFY2(!run.running(), qPrintable(run.output().right(3000)));
    // Ended before the second signal came: the stop's own status; else the second signal's.
    QCOMPARE(run.exitCode(), secondSent ? 128 + SIGTERM : 0);
    QVERIFY(!run.crashed());
    QVERIFY2(!run.output().contains(communicationError), qPrintable(run.output().right(3000)));

    // What the board read from the signal on; on a pseudo-terminal the program may be gone before the
    // board has read what it was handed.
    const auto boardHasRfOff = [&] {
        for (const PacedBoard::Line &line : board.lines().mid(before))
            if (line.readAt >= signalAt && line.bytes == rfOff)
                return true;
        return false;
    };
    QDeadlineTimer reading(2000);
    while (!boardHasRfOff() && !reading.hasExpired())
        QThread::msleep(10);
    QList<QByteArray> after;
    std::chrono::steady_clock::time_point rfOffAt{};
    for (const PacedBoard::Line &line : board.lines().mid(before)) {
        if (line.readAt < signalAt)
            continue;
        after << line.bytes;
        if (line.bytes == rfOff && rfOffAt == std::chrono::steady_clock::time_point{})
            rfOffAt = line.readAt;
    }
    const QByteArray seen = after.join("|");
    QVERIFY2(rfOffAt != std::chrono::steady_clock::time_point{},
             qPrintable("no RF-off on the wire: " + seen.right(600) + "\n" + run.output().right(3000)));
    const auto rfOffMs = std::chrono::duration_cast<std::chrono::milliseconds>(rfOffAt - signalAt).count();
    QVERIFY2(rfOffMs < 100, qPrintable(QStringLiteral("RF-off %1 ms after the signal: %2")
                                           .arg(rfOffMs)
                                           .arg(QString::fromUtf8(seen.left(600)))));
    int clientLinesBeforeRfOff = 0;
    bool rfOffSeen = false;
    for (const QByteArray &line : after) {
        QVERIFY2(line == clientLine || line == "\n" || line == rfOff || line == "$ECG,1\n",
                 qPrintable("cut or foreign line: " + line.left(80) + "\n" + seen.left(600)));
        rfOffSeen = rfOffSeen || line == rfOff;
        if (line == clientLine) {
            QVERIFY2(!rfOffSeen, qPrintable("client line after the RF-off: " + seen.left(600)));
            ++clientLinesBeforeRfOff;
        }
    }
    QVERIFY2(clientLinesBeforeRfOff <= RELAY_WINDOW_LINES, qPrintable(seen.left(600)));
}

// The program's console takes nothing: a terminal whose output is stopped (Ctrl+S) or a log pipe whose
// reader lives but does not read. With every reading logged, the readings go on reaching the board at
// their rate, the console gets the lines again once it takes output, and SIGTERM with the console
// still taking nothing puts RF off on the wire within 100 ms; the program ends within the teardown's
// bound and the console's exit flush, with the stop's status and no lock file left.
void TestFaultsExit::a_console_that_takes_nothing_holds_up_neither_the_readings_nor_the_stop_data()
{
    QTest::addColumn<bool>("terminal"); // a pseudo-terminal stopped as by Ctrl+S; else a pipe left full
    QTest::newRow("terminal output stopped (Ctrl+S)") << true;
    QTest::newRow("log pipe whose reader does not read") << false;
}

void TestFaultsExit::a_console_that_takes_nothing_holds_up_neither_the_readings_nor_the_stop()
{
    QFETCH(bool, terminal);
    SimulatorProcess board;
    QVERIFY(board.start());
    PseudoTerminal tty;
    ConsolePipe pipe;
    QVERIFY(tty.isOpen() && pipe.isOpen());
    ProgramRun run;
    run.writeFile("config.txt",
                  programConfig(board.linkPath(), "target_RF_enable = 1\nconsole_output_enabled = 1\n"));
    // Standard error follows standard output (merged channels).
    run.qprocess().setStandardOutputFile(terminal ? tty.slavePath() : pipe.writePath());
    QVERIFY(run.start());

    QByteArray console;
    const auto readConsole = [&] { console += terminal ? tty.readAvailable() : pipe.readAvailable(); };
    const auto stopConsole = [&] { return terminal ? tty.stopOutput(true) : pipe.fill(); };
    const auto resumeConsole = [&] {
        if (terminal)
            tty.stopOutput(false);
        readConsole();
    };
    // Whatever happens, the console takes output again and the program leaves no lock file.
    QStringList locks{serialLockFilePath(board.linkPath())};
    const auto cleanUp = qScopeGuard([&] {
        resumeConsole();
        if (run.running()) {
            run.kill();
            for (const QString &lock : locks)
                QFile::remove(lock);
        }
    });
    QDeadlineTimer startup(startupTimeoutMs);
    while (!console.contains(startupComplete.toUtf8()) && !startup.hasExpired() && run.running()) {
        QThread::msleep(5);
        readConsole();
    }
    QVERIFY2(console.contains(startupComplete.toUtf8()), console.right(3000).constData());
    locks += run.openLockFiles();

    // Requests the board receives in ms, the console read all along or not at all.
    const auto requestsWithin = [&](int ms, bool reading) {
        const int from = board.requests().size();
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < ms) {
            QThread::msleep(5);
            if (reading)
                readConsole();
        }
        return board.requests().size() - from;
    };
    const int liveMs = 1000;
    const int pausedMs = 2000;
    const int live = requestsWithin(liveMs, true);
    QVERIFY2(live > 0, "no readings with the console read");
    QVERIFY(stopConsole());
    const int paused = requestsWithin(pausedMs, false);
    qInfo("board requests per second: %.1f with the console read, %.1f with it taking nothing",
          live * 1000.0 / liveMs, paused * 1000.0 / pausedMs);
    // Our choice of margin: half the rate, for a loaded machine; a blocked program sends nothing.
    QVERIFY2(
        paused * liveMs >= live * pausedMs / 2,
        qPrintable(QStringLiteral("%1 requests in %2 ms with the console taking nothing, %3 in %4 ms before")
                       .arg(paused)
                       .arg(pausedMs)
                       .arg(live)
                       .arg(liveMs)));
    // The console takes output again: what was logged meanwhile comes out.
    const int consoleBefore = console.size();
    resumeConsole();
    QTest::qWait(300);
    readConsole();
    QVERIFY2(console.size() > consoleBefore, "no console output once the console reads again");

    // Stopped again: the next console line meets it, and then the stop.
    QVERIFY(stopConsole());
    QTest::qWait(300);
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    const StopOnBoard stop =
        stopAndWatchBoard(board, [&] { QVERIFY(::kill(pid_t(run.qprocess().processId()), SIGTERM) == 0); });
    const int endBoundMs = 5000;
    QVERIFY2(run.waitForExit(endBoundMs), "not ended within 5 s of SIGTERM");
    const qint64 endedAfterMs = sinceSignal.elapsed();
    qInfo("RF off %lld ms after SIGTERM, ended after %lld ms", stop.rfOffAfterMs, endedAfterMs);
    const QString broken = stopRuleBroken(requestLines(board, stop.firstRequest), stop.rfOffAfterMs);
    QVERIFY2(broken.isEmpty(), qPrintable(broken + "\n--- requests: " +
                                          requestLines(board, stop.firstRequest).join(" | ").right(2000)));
    QVERIFY(!run.crashed());
    QCOMPARE(run.exitCode(), 0);
    for (const QString &lock : locks)
        QVERIFY2(!QFileInfo::exists(lock), qPrintable("lock file left: " + lock));
}

// A client pipelines 200 lines while reading the replies, and the board is slow: it reads a line per
// 300 or 900 ms, each answered at once, within the link's reply bound. The board never holds more than
// the window unanswered, and at a stop no more than the window is ahead of the RF-off in it.
void TestFaultsExit::remote_stop_behind_a_slow_board_has_at_most_the_window_ahead_of_rf_off_data()
{
    QTest::addColumn<int>("mode");      // configured remote command mode: 1 USB, 2 TCP
    QTest::addColumn<int>("lineGapMs"); // the board reads at most one line per this
    QTest::newRow("TCP, board at 300 ms per reply") << 2 << 300;
    QTest::newRow("TCP, board at 900 ms per reply") << 2 << 900;
    QTest::newRow("USB, board at 300 ms per reply") << 1 << 300;
}

void TestFaultsExit::remote_stop_behind_a_slow_board_has_at_most_the_window_ahead_of_rf_off()
{
    QFETCH(int, mode);
    QFETCH(int, lineGapMs);
    SimulatorProcess sim;
    QVERIFY(sim.start());
    PacedBoard board(sim.linkPath(), 0);
    QVERIFY(board.isOpen());
    std::unique_ptr<RemoteSide> remote;
    ProgramRun run;
    const QString notStarted = startRemoteProgram(mode, board.path(), run, remote);
    QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
    board.setLineGap(lineGapMs); // the start-up at full speed

    const QByteArray clientLine = "$PWRDS,1,3\n";
    const QByteArray rfOff = "$ECS,1,0\n";
    const int before = board.lines().size();
    const auto keepReading = [&] {
        remote->received();
        run.output(); // collected, so the console pipe never stalls the program
    };
    remote->send(clientLine.repeated(200));
    QDeadlineTimer sending(6000);
    while (!sending.hasExpired())
        keepReading();
    QVERIFY2(
        board.mostBytesWaiting() <= RELAY_WINDOW_LINES * clientLine.size(),
        qPrintable(
            QStringLiteral("%1 bytes of client lines unread in the board").arg(board.mostBytesWaiting())));

    const auto signalAt = std::chrono::steady_clock::now();
    QVERIFY(::kill(pid_t(run.qprocess().processId()), SIGTERM) == 0);
    QDeadlineTimer ending(16000);
    while (run.running() && !ending.hasExpired()) {
        keepReading();
        run.waitForExit(1);
    }
    QVERIFY2(!run.running(), qPrintable(run.output().right(3000)));
    QVERIFY(!run.crashed());
    QCOMPARE(run.exitCode(), 0);

    // What the board reads from the signal on, up to the RF-off: on a pseudo-terminal the program may
    // be gone before the board has read what it was handed.
    const auto linesFromTheSignal = [&] {
        QList<QByteArray> after;
        for (const PacedBoard::Line &line : board.lines().mid(before))
            if (line.readAt >= signalAt)
                after << line.bytes;
        return after;
    };
    QDeadlineTimer reading((RELAY_WINDOW_LINES + 2) * lineGapMs + 2000);
    while (!linesFromTheSignal().contains(rfOff) && !reading.hasExpired())
        QThread::msleep(10);
    const QList<QByteArray> after = linesFromTheSignal();
    const QString seen = QString::fromUtf8(after.join("|").left(800));
    QVERIFY2(after.contains(rfOff), qPrintable("no RF-off at the board: " + seen));
    int linesAhead = 0;
    for (const QByteArray &line : after) {
        if (line == rfOff)
            break;
        QVERIFY2(line == clientLine || line == "\n", qPrintable("cut or foreign line: " + seen));
        linesAhead += line == clientLine;
    }
    QVERIFY2(linesAhead <= RELAY_WINDOW_LINES,
             qPrintable(QStringLiteral("%1 client lines ahead of the RF-off: %2").arg(linesAhead).arg(seen)));
}

// A client floods while the board takes no bytes (sgsim holds the line's output, so what the program
// writes stays in its own buffer) for 5 s, then SIGTERM. The relay hands the board port nothing more
// while its buffer holds bytes, so at most the window is ahead of the RF-off. The board takes bytes
// again 1 s after the signal: it gets at most the window's client lines, then the RF-off whole, and
// the stop's status. It never does: RF off never left the program, so status 3, the console names the
// bytes left, and the program ends within its bound.
void TestFaultsExit::
    remote_stop_behind_a_board_that_takes_no_bytes_has_at_most_the_window_ahead_of_rf_off_data()
{
    QTest::addColumn<int>("mode"); // configured remote command mode: 1 USB, 2 TCP
    QTest::addColumn<int>(
        "takesBytesAtMs"); // the board takes bytes again this long after the signal (-1: never)
    QTest::addColumn<int>("status");
    for (const auto &kind : {qMakePair(2, QStringLiteral("TCP")), qMakePair(1, QStringLiteral("USB"))}) {
        QTest::newRow(qPrintable(kind.second + ", board takes bytes again 1 s after the signal: status 0"))
            << kind.first << 1000 << 0;
        QTest::newRow(qPrintable(kind.second + ", board never takes bytes again: status 3, bytes left named"))
            << kind.first << -1 << RF_OFF_NOT_WRITTEN_EXIT_STATUS;
    }
}

void TestFaultsExit::remote_stop_behind_a_board_that_takes_no_bytes_has_at_most_the_window_ahead_of_rf_off()
{
    QFETCH(int, mode);
    QFETCH(int, takesBytesAtMs);
    QFETCH(int, status);
    SimulatorProcess board;
    QVERIFY(board.start());
    std::unique_ptr<RemoteSide> remote;
    ProgramRun run;
    const QString notStarted = startRemoteProgram(mode, board.linkPath(), run, remote);
    QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));

    // The replies are taken too; a short pause between pushes leaves the CPU to the program and sgsim.
    const QByteArray clientLine = "$PWRDS,1,3\n";
    const QByteArray rfOff = "$ECS,1,0\n";
    const auto flood = [&] {
        remote->pushWithoutReading(clientLine.repeated(64));
        remote->received();
        run.output(); // collected, so the console pipe never stalls the program
        QThread::msleep(5);
    };
    const auto clientLinesReceived = [&] { return board.requestLines().count(clientLine); };
    QDeadlineTimer flooding(10000);
    while (clientLinesReceived() < 50 && !flooding.hasExpired())
        flood();
    QVERIFY2(clientLinesReceived() >= 50, "the flood did not reach the board");
    QVERIFY(board.command("stall"));
    QDeadlineTimer stalled(5000);
    while (!stalled.hasExpired())
        flood();

    // Whatever the board logs from here on reached it after the signal.
    const int before = board.requestLines().size();
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    QVERIFY(::kill(pid_t(run.qprocess().processId()), SIGTERM) == 0);
    bool takesBytes = false;
    QDeadlineTimer ending(16000);
    while (run.running() && !ending.hasExpired()) {
        flood();
        if (takesBytesAtMs >= 0 && !takesBytes && sinceSignal.elapsed() >= takesBytesAtMs)
            takesBytes = board.command("stall 0");
        run.waitForExit(1);
    }
    const qint64 endedAfterMs = sinceSignal.elapsed();
    QVERIFY2(!run.running(), qPrintable(run.output().right(3000)));
    QVERIFY(!run.crashed());
    const QString console = run.output();
    QVERIFY2(run.exitCode() == status,
             qPrintable(QStringLiteral("status %1\n").arg(run.exitCode()) + console.right(3000)));
    QVERIFY2(endedAfterMs < STOP_END_BOUND_MS,
             qPrintable(QStringLiteral("ended %1 ms after the signal").arg(endedAfterMs)));

    if (takesBytesAtMs < 0) {
        // What was left: the RF-off behind its line end and at most the window's client lines.
        static const QRegularExpression notDrained(QStringLiteral(
            "Board port not drained within \\d+ ms before its close: (\\d+) bytes still in the program, "
            "\\d+ in the system\\."));
        const QRegularExpressionMatch match = notDrained.match(console);
        QVERIFY2(match.hasMatch(), qPrintable(console.right(3000)));
        const int left = match.captured(1).toInt();
        qInfo("ended %lld ms after the signal: %s", endedAfterMs, qPrintable(match.captured(0)));
        const int rfOffBehindLineEnd = 1 + rfOff.size();
        QVERIFY2(left >= rfOffBehindLineEnd &&
                     left <= RELAY_WINDOW_LINES * clientLine.size() + rfOffBehindLineEnd,
                 qPrintable(match.captured(0)));
        return;
    }
    QVERIFY(takesBytes);
    QTRY_VERIFY_WITH_TIMEOUT(board.requestLines().mid(before).contains(rfOff), 2000);
    const QList<QByteArray> after = board.requestLines().mid(before);
    const QString seen = QString::fromUtf8(after.join("|").left(800));
    int linesAhead = 0;
    bool rfOffSeen = false;
    for (const QByteArray &line : after) {
        QVERIFY2(line == clientLine || line == "\n" || line == rfOff || line == "$ECG,1\n",
                 qPrintable("cut or foreign line: " + seen));
        rfOffSeen = rfOffSeen || line == rfOff;
        if (line == clientLine) {
            QVERIFY2(!rfOffSeen, qPrintable("client line after the RF-off: " + seen));
            ++linesAhead;
        }
    }
    qInfo("%d client lines ahead of the RF-off; ended %lld ms after the signal", linesAhead, endedAfterMs);
    QVERIFY2(linesAhead <= RELAY_WINDOW_LINES,
             qPrintable(QStringLiteral("%1 client lines ahead of the RF-off: %2").arg(linesAhead).arg(seen)));
}

QTEST_MAIN(TestFaultsExit)
#include "tst_faults_exit.moc"

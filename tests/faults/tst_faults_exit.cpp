// Ways the real rf-control ends while the board radiates: stopped by a signal from outside, or by one
// of its own fatal paths. Each row starts with RF switched on by the configuration and names the
// board requests that must follow (RF off), how the program ends and the bound on time.

#include "faultsupport.h"

#include <QtTest>

using namespace faults;

class TestFaultsExit : public QObject
{
    Q_OBJECT

private slots:
    void program_end_switches_rf_off_data();
    void program_end_switches_rf_off();
};

void TestFaultsExit::program_end_switches_rf_off_data()
{
    addBoardScenarioColumns();
    const QStringList rfOn = {"config target_RF_enable = 1"};

    // A service manager (TERM), Ctrl+C (INT) or a closed terminal (HUP): the event loop ends and the
    // teardown switches RF off, reads it back and closes the ports; status as the event loop ends.
    const QList<QPair<QString, int>> signalRows = {{"TERM", 15}, {"INT", 2}, {"HUP", 1}};
    for (const auto &sig : signalRows) {
        QTest::newRow(qPrintable("SIG" + sig.first + " with RF on: teardown switches RF off, status 0"))
            << rfOn << QStringList{"signal " + sig.first} << QStringList()
            << QStringList{QStringLiteral("Signal %1 received: ending the program").arg(sig.second)}
            << QStringList{"$ECS,1,0", "$ECG,1"} << QStringList{packetLoss, messageLost} << 0 << 10000;
    }
    // The board answers slowly, so the teardown is still talking to it when the second signal comes.
    QTest::newRow("second SIGTERM during the teardown ends at once, status 143")
        << rfOn << QStringList{"latency 400", "signal TERM", "wait 200", "signal TERM"} << QStringList()
        << QStringList() << QStringList() << QStringList{packetLoss, messageLost} << 143 << 3000;

    // A signal while a slow start-up is still on its way to the auto-enable: the auto-enable is
    // refused (its warning box may show) and RF is never switched on.
    QTest::newRow("SIGTERM during a slow start-up with RF auto-enabled: RF never switched on")
        << rfOn + QStringList{"latency 300", "signal TERM at $PCS"} << QStringList()
        << QStringList{optionalBox + communicationError}
        << QStringList{"Signal 15 received: ending the program", "$ECS,1,not sent: the program is stopping"}
        << QStringList{"!$ECS,1,1"} << QStringList{packetLoss, messageLost} << 0 << 20000;

    // The board stops answering but its port stays: reconnect, resend, "Message Lost". The one RF-off
    // request goes out before the exit, unanswered.
    QTest::newRow("board silent for good with RF on: Message Lost, RF off sent, status 255")
        << rfOn << QStringList{"silent 1000"} << QStringList{packetLoss, messageLost}
        << QStringList{"Packet loss detected!", "resending the following command"} << QStringList{"$ECS,1,0"}
        << QStringList() << 255 << 30000;
}

void TestFaultsExit::program_end_switches_rf_off()
{
    runBoardScenario();
}

QTEST_MAIN(TestFaultsExit)
#include "tst_faults_exit.moc"

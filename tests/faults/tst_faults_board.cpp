// Board link faults during a session: the real rf-control, copied with its config.txt into a fresh
// folder, runs on a display of its own against sgsim, whose fault injection plays the broken board.
// Each row names the fault, the boxes an operator acknowledges, the console lines and board requests
// that must follow, how the program ends (or that it carries on) and the bound on time.

#include "faultsupport.h"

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
    addBoardScenarioColumns();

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
    // Pieces 50 ms apart outlast the read's twenty passes: the reply counts as lost and is asked again.
    QTest::newRow("reply trickling in slower than the read's passes: lost, resent, carry on")
        << QStringList() << QStringList{"chunks 40 50"} << QStringList{packetLoss}
        << QStringList{"Packet loss detected!", "resending the following command"} << QStringList()
        << QStringList{messageLost} << keepsRunning << 15000;
}

void TestFaultsBoard::board_fault_shows_the_operator_what_the_program_does()
{
    runBoardScenario();
}

QTEST_MAIN(TestFaultsBoard)
#include "tst_faults_board.moc"

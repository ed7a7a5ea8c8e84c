// Bad board replies in a session of the real rf-control against sgsim: a refused set command of each
// class, a reply of two lines, junk before a reply and a reply in small chunks, each with the boxes,
// console lines, board requests, end and time bound an operator must see.

#include "faultsupport.h"

#include <QtTest>

using namespace faults;

class TestFaultsReplies : public QObject
{
    Q_OBJECT

private slots:
    void bad_reply_shows_the_operator_what_the_program_does_data();
    void bad_reply_shows_the_operator_what_the_program_does();
};

void TestFaultsReplies::bad_reply_shows_the_operator_what_the_program_does_data()
{
    addBoardScenarioColumns();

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

    // A set command answered with two lines: fill-up box, then one RF-off request, unanswered, and
    // status 255, also when one line is OK.
    QTest::newRow("two-line reply to a set command: fill-up box, RF off sent, status 255")
        << QStringList{"reply FCS $FCS,1,ERR\\r\\n$FCS,1,OK\\r\\n"} << QStringList() << QStringList{fillUp}
        << QStringList() << QStringList{"$FCS", "$ECS,1,0"} << QStringList{packetLoss} << 255
        << startupTimeoutMs;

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

void TestFaultsReplies::bad_reply_shows_the_operator_what_the_program_does()
{
    runBoardScenario();
}

QTEST_MAIN(TestFaultsReplies)
#include "tst_faults_replies.moc"

// Board faults during an S11 sweep: the real MainWindow in the test process against sgsim, the sweep
// started from the sweep parameter page. A board that falls silent between lines ends the sweep as a
// failed one with its texts and within a bound. A stop request (SIGTERM) while a slow board streams
// its lines with RF on ends the program from inside the sweep: the teardown follows at once, the
// board gets nothing but RF off and its read-back from the signal on, and the program ends with the
// stop's status, without a box.
//
// A stop request cannot be taken back within a process, so the signal row is the last one.

#include "consolecapture.h"
#include "faultsupport.h"
#include "mainwindow.h"
#include "noticerecorder.h"
#include "quitsignals.h"
#include "simwindow.h"
#include "sweep.h"
#include "terminate.h"
#include "ui_mainwindow.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

#include <unistd.h>

class TestFaultsSweep : public QObject
{
    Q_OBJECT

private slots:
    void board_fault_during_a_sweep_data();
    void board_fault_during_a_sweep();
};

void TestFaultsSweep::board_fault_during_a_sweep_data()
{
    QTest::addColumn<bool>("rfOn");        // RF switched on before the sweep
    QTest::addColumn<QString>("board");    // sgsim control line before the sweep
    QTest::addColumn<int>("signalAtMs");   // SIGTERM to this process so long into the sweep; -1 none
    QTest::addColumn<int>("atLeastMs");    // how long the tap takes to return
    QTest::addColumn<int>("atMostMs");     //
    QTest::addColumn<QString>("replyBox"); // start of the controller's box text; empty: none

    // One line, then nothing more.
    QTest::newRow("silence between lines longer than the bound")
        << false << "reply SWPD $SWPD,1,2400.000,10.00,-5.00\\r\\n"
        << -1 << SWEEP_LINE_GAP_MS << SWEEP_LINE_GAP_MS + 1500
        << "Function returned Error:\n$SWPD,1,2400.000";
    // 21 points would take 19 s; the transfer notices the stop within a slice, and the teardown (its
    // bounded read-back rounds included) runs before the tap returns.
    QTest::newRow("SIGTERM 3 s into a sweep at 900 ms a line")
        << true << "sweep-point-ms 900" << 3000 << 3000 << 8000 << QString();
}

namespace {
// Thrown by the test's terminate handler, so the program's end returns to the test.
struct ProgramEnded
{
    int status;
};
} // namespace

void TestFaultsSweep::board_fault_during_a_sweep()
{
    QFETCH(bool, rfOn);
    QFETCH(QString, board);
    QFETCH(int, signalAtMs);
    QFETCH(int, atLeastMs);
    QFETCH(int, atMostMs);
    QFETCH(QString, replyBox);

    SimWindow sw;
    QVERIFY(sw.start());
    MainWindow &w = *sw.window;
    QVERIFY(sw.control(board));
    w.ui->menu_sweep_Button->click();
    if (rfOn)
        w.ui->pushButton_RF_enable_1->click();
    QCOMPARE(w.settings.RF_enabled, rfOn);
    const int mark = sw.requestCount();
    sw.boxes.clear();
    ConsoleCapture console;
    // The notices are recorded instead of shown as boxes.
    NoticeRecorder notices;

    std::thread stopper;
    faults::StopOnBoard stop;
    if (signalAtMs >= 0) {
        QVERIFY(quitOnTerminationSignals());
        stopper = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(signalAtMs));
            stop = faults::stopAndWatchBoard(sw.sim, [] { ::kill(::getpid(), SIGTERM); });
        });
    }
    QElapsedTimer clock;
    clock.start();
    std::optional<int> ended;
    if (signalAtMs >= 0) {
        setTerminateHandler([](int status) { throw ProgramEnded{status}; });
        try {
            w.ui->pushButton_SWP_execute_1->setChecked(true);
            w.on_pushButton_SWP_execute_1_clicked();
        } catch (const ProgramEnded &end) {
            ended = end.status;
        }
        setTerminateHandler(nullptr);
    } else {
        w.ui->pushButton_SWP_execute_1->click();
    }
    const qint64 elapsed = clock.elapsed();
    if (stopper.joinable())
        stopper.join();

    QVERIFY2(elapsed >= atLeastMs && elapsed <= atMostMs,
             qPrintable(QString::number(elapsed) + ": " + sw.requestsSince(mark).join(" | ")));
    QCOMPARE(sw.requestsSince(mark).value(0), QStringLiteral("$SWPD,1,2400,2500,5,0,0"));
    // Every box of the window and the link is a notice, and none is shown.
    QCOMPARE(sw.boxes.boxes.size(), 0);
    if (signalAtMs >= 0) {
        // Ended from inside the sweep with the stop's status: nobody is there to acknowledge a box.
        QCOMPARE(ended, std::optional<int>(0));
        QCOMPARE(notices.notices.size(), 0);
        const QString broken = faults::stopRuleBroken(sw.requestsSince(stop.firstRequest), stop.rfOffAfterMs);
        QVERIFY2(broken.isEmpty(), qPrintable(broken + ": " + sw.requestsSince(mark).join(" | ")));
        QVERIFY(!console.hasLine(QStringLiteral("bad data")));
        sw.destroyWindow();
        QVERIFY(!sw.requestsSince(mark).contains(QStringLiteral("$ECS,1,1")));
        return;
    }
    QVERIFY(console.hasLine(QStringLiteral("Sweep: No end of message received.")));
    QVERIFY(console.hasLine(QStringLiteral("bad data")));
    QCOMPARE(w.ui->label_notification->text(), QStringLiteral("Invalid sweep data"));
    QVERIFY(!w.ui->pushButton_SWP_execute_1->isChecked());
    QCOMPARE(notices.notices.size(), replyBox.isEmpty() ? 1 : 2);
    QCOMPARE(notices.notices.first().title, QStringLiteral("Communication Error"));
    QCOMPARE(notices.notices.first().text, QStringLiteral("No answer received from Sweep."));
    if (!replyBox.isEmpty()) {
        QCOMPARE(notices.notices.last().title, QStringLiteral("Communication Error"));
        QVERIFY2(notices.notices.last().text.startsWith(replyBox), qPrintable(notices.notices.last().text));
    }

    sw.destroyWindow();
    const QStringList after = sw.requestsSince(mark);
    QVERIFY2(!rfOn || after.contains(QStringLiteral("$ECS,1,0")), qPrintable(after.join(" | ")));
    QVERIFY2(!after.contains(QStringLiteral("$ECS,1,1")), qPrintable(after.join(" | ")));
}

QTEST_MAIN(TestFaultsSweep)
#include "tst_faults_sweep.moc"

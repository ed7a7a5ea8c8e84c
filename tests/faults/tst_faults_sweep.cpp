// Board faults during an S11 sweep: the real MainWindow in the test process against sgsim, RF on, the
// sweep started from the sweep parameter page. A board that falls silent between lines, and a stop
// request (SIGTERM) while a slow board streams its lines, each end the sweep as a failed one with its
// texts and within a bound; then the teardown switches RF off and nothing has switched it on again.
//
// A stop request cannot be taken back within a process, so the signal row is the last one.

#include "consolecapture.h"
#include "mainwindow.h"
#include "quitsignals.h"
#include "simwindow.h"
#include "sweep.h"
#include "ui_mainwindow.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QtTest>

#include <chrono>
#include <csignal>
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
    QTest::addColumn<int>("pointMs");       // sgsim's gap between sweep lines
    QTest::addColumn<int>("signalAtMs");    // SIGTERM to this process so long into the sweep; -1 none
    QTest::addColumn<int>("atLeastMs");     // how long the sweep takes, from the tap
    QTest::addColumn<int>("atMostMs");      //
    QTest::addColumn<QStringList>("boxes"); // starts of the box texts the operator sees, in order

    // The first line comes at once, the second only after more than the silence a sweep allows.
    QTest::newRow("silence between lines longer than the bound")
        << SWEEP_LINE_GAP_MS + 2000 << -1 << SWEEP_LINE_GAP_MS << SWEEP_LINE_GAP_MS + 1500
        << QStringList{"No answer received from Sweep.", "Function returned Error:\n$SWPD,1,2400"};
    // 21 points would take 19 s. Whether boxes wait once a stop is requested is the stop's own matter.
    QTest::newRow("SIGTERM 3 s into a sweep at 900 ms a line") << 900 << 3000 << 3000 << 4000 << QStringList();
}

void TestFaultsSweep::board_fault_during_a_sweep()
{
    QFETCH(int, pointMs);
    QFETCH(int, signalAtMs);
    QFETCH(int, atLeastMs);
    QFETCH(int, atMostMs);
    QFETCH(QStringList, boxes);

    SimWindow sw;
    QVERIFY(sw.start());
    MainWindow &w = *sw.window;
    QVERIFY(sw.control(QStringLiteral("sweep-point-ms %1").arg(pointMs)));
    w.ui->menu_sweep_Button->click();
    w.ui->pushButton_RF_enable_1->click();
    QVERIFY(w.settings.RF_enabled);
    const int mark = sw.requestCount();
    sw.boxes.clear();
    ConsoleCapture console;

    std::thread stopper;
    if (signalAtMs >= 0) {
        QVERIFY(quitOnTerminationSignals());
        stopper = std::thread([signalAtMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(signalAtMs));
            ::kill(::getpid(), SIGTERM);
        });
    }
    QElapsedTimer clock;
    clock.start();
    w.ui->pushButton_SWP_execute_1->click();
    const qint64 elapsed = clock.elapsed();
    if (stopper.joinable())
        stopper.join();

    QVERIFY2(elapsed >= atLeastMs && elapsed <= atMostMs, qPrintable(QString::number(elapsed)));
    QCOMPARE(sw.requestsSince(mark).value(0), QStringLiteral("$SWPD,1,2400,2500,5,0,0"));
    QVERIFY(console.hasLine(QStringLiteral("Sweep: No end of message received.")));
    QVERIFY(console.hasLine(QStringLiteral("bad data")));
    QCOMPARE(w.ui->label_notification->text(), QStringLiteral("Invalid sweep data"));
    QVERIFY(!w.ui->pushButton_SWP_execute_1->isChecked());
    QCOMPARE(sw.boxes.boxes.size(), boxes.size());
    for (int i = 0; i < boxes.size(); ++i) {
        QCOMPARE(sw.boxes.boxes.at(i).title, QStringLiteral("Communication Error"));
        QVERIFY2(sw.boxes.boxes.at(i).text.startsWith(boxes.at(i)), qPrintable(sw.boxes.boxes.at(i).text));
    }

    sw.destroyWindow();
    const QStringList after = sw.requestsSince(mark);
    QVERIFY2(after.contains(QStringLiteral("$ECS,1,0")), qPrintable(after.join(" | ")));
    QVERIFY2(!after.contains(QStringLiteral("$ECS,1,1")), qPrintable(after.join(" | ")));
}

QTEST_MAIN(TestFaultsSweep)
#include "tst_faults_sweep.moc"

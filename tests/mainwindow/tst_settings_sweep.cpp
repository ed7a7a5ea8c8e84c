// S11 sweep and plot: data lines read into points, the plot's graph, ranges and labels in both units,
// the failure paths of both Sweep buttons, and a sweep against sgsim with a screenshot of the graph page.

#include "boardwindow.h"
#include "mainwindow.h"
#include "simwindow.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <algorithm>
#include <qcustomplot.h>

namespace {

// The exact command the window is expected to send when Sweep is pressed with the sweep parameters
// a fresh window starts with. sweepIsPlottedInEitherUnit and successfulSweepSwitchesRFOff compare
// the board's recorded requests against it.
const QString sweepRequest = "$SWPD,1,2400,2500,5,0,0";

// A sweep reply: one data line per (frequency, forward, reflected), then the closing line.
QString sweepReply(const QVector<QVector<double>> &points)
{
    // The board delivers this text as one reply, so the window has to split it into lines itself.
    // An empty points list yields only the closing OK line, which the failure tests use as "no
    // data lines".
    QString reply;
    // The frequency is printed with three decimals and the powers with two. For example, {2400,
    // 40, 20} becomes "$SWPD,1,2400.000,40.00,20.00\r\n", the same shape the parser rows in
    // parseSweepLine_data accept.
    for (const QVector<double> &p : points)
        reply +=
            QString("$SWPD,1,%1,%2,%3\r\n").arg(p[0], 0, 'f', 3).arg(p[1], 0, 'f', 2).arg(p[2], 0, 'f', 2);
    // The closing OK line always comes last, after every data line.
    return reply + "$SWPD,1,OK\r\n";
}

// Forward 40 dBm everywhere; reflected 20, 35 and 30.5 dBm give S11 of -20, -5 and -9.5 dB.
const QVector<QVector<double>> threePoints = {{2400, 40, 20}, {2450, 40, 35}, {2500, 40, 30.5}};

// Collects the x values in the order the graph's data container holds them, which QCustomPlot
// keeps sorted by key. The expected key lists in the tests are therefore written in ascending
// frequency.
QVector<double> keysOf(QCPGraph *graph)
{
    QVector<double> keys;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
        keys << it->key;
    return keys;
}

// Walks the same container as keysOf, so index i here belongs to key i there.
QVector<double> valuesOf(QCPGraph *graph)
{
    QVector<double> values;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
        values << it->value;
    return values;
}

// The tolerance is absolute when |b| is at most 1 and relative above that. With b = 2450 and the
// default 1e-6, a difference of up to 0.00245 passes; with b = 0 only 1e-6 passes.
bool near(double a, double b, double tolerance = 1e-6)
{
    // A NaN in a or b makes the comparison false, so a NaN never counts as near.
    return std::abs(a - b) <= tolerance * std::max(1.0, std::abs(b));
}

// A failed QCOMPARE or QVERIFY2 returns from this helper only, not from the calling test function.
// The failure is still recorded for that test.
void compareVectors(const QVector<double> &actual, const QVector<double> &expected)
{
    // The sizes are compared first, so the loop never indexes past the end of either vector.
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i)
        QVERIFY2(near(actual[i], expected[i], 1e-4),
                 qPrintable(QString("entry %1: %2, expected %3").arg(i).arg(actual[i]).arg(expected[i])));
}

// Starts a window on the sweep menu, in logarithmic (dB) or linear (%) units.
void openSweepMenu(MainWindow &w, bool linear)
{
    // The checked state of this toggle selects the linear (%) unit. sweepIsPlottedInEitherUnit
    // shows that checked gives SWP_mode "watt" and unchecked gives "dbm". It is set before the
    // menu is opened and the sweep is run.
    w.ui->pushButton_unit_S11_1->setChecked(linear);
    w.ui->menu_sweep_Button->click();
}

} // namespace

// Each test function that needs a window builds its own BoardWindow, or a SimWindow, as a local.
// Plot graphs, sweep data and page state therefore never carry over from one test to the next.
class SettingsSweepTest : public QObject
{
    Q_OBJECT

private slots:
    void parseSweepLine_data();
    void parseSweepLine();
    void sweepIsPlottedInEitherUnit_data();
    void sweepIsPlottedInEitherUnit();
    void axisRanges_data();
    void axisRanges();
    void unitToggleRedrawsTheSameDataAndAddsOneGraph();
    void plotShowsOnlyTheMatchingLinesOfTheCurrentSweep();
    void successfulSweepSwitchesRFOff();
    void failedSweepFromParameterPage_data();
    void failedSweepFromParameterPage();
    void failedRepeatFromGraphPageKeepsTheOldCurve();
    void backReturnsToTheParameterPage();
    void sweepAgainstSimulatorShowsResonance();
};

// Rows that do not match carry zeros in the number columns; parseSweepLine never reads those
// zeros.
void SettingsSweepTest::parseSweepLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("forward");
    QTest::addColumn<double>("reflected");

    QTest::newRow("dBm line") << "$SWPD,1,2450.000,40.25,-3.50" << true << 2450.0 << 40.25 << -3.5;
    QTest::newRow("single-digit forward power")
        << "$SWPD,1,2450.000,5,-10.00" << true << 2450.0 << 5.0 << -10.0;
    QTest::newRow("whole numbers") << "$SWPD,1,2400,0,-7" << true << 2400.0 << 0.0 << -7.0;
    QTest::newRow("negative forward power")
        << "$SWPD,1,2401.5,-0.05,-12.30" << true << 2401.5 << -0.05 << -12.3;
    // The keyword without the trailing D is accepted as well, with the same field layout.
    QTest::newRow("watt keyword") << "$SWP,1,2400.000,0.001,0.0005" << true << 2400.0 << 0.001 << 0.0005;
    QTest::newRow("channel of two digits") << "$SWPD,12,2400.5,1.5,2.5" << true << 2400.5 << 1.5 << 2.5;
    // Text before the keyword does not stop a match, so the parser does not require the keyword at
    // the very start of the line.
    QTest::newRow("text before the keyword") << "junk$SWPD,1,2400.5,1.5,2.5" << true << 2400.5 << 1.5 << 2.5;
    QTest::newRow("closing line") << "$SWPD,1,OK" << false << 0.0 << 0.0 << 0.0;
    QTest::newRow("error line") << "$SWPD,1,ERR" << false << 0.0 << 0.0 << 0.0;
    QTest::newRow("not a number") << "$SWPD,1,abc,1.0,2.0" << false << 0.0 << 0.0 << 0.0;
    QTest::newRow("other keyword") << "$PPDG,1,40.0,20.0" << false << 0.0 << 0.0 << 0.0;
    // A letter inside the frequency field makes the whole line fail, rather than the parser
    // reading only the leading digits.
    QTest::newRow("a letter is no decimal point")
        << "$SWPD,1,2450x5,40.00,20.00" << false << 0.0 << 0.0 << 0.0;
    // Three numbers after the channel are required; a line with only two is rejected.
    QTest::newRow("missing field") << "$SWPD,1,2450.0,40.00" << false << 0.0 << 0.0 << 0.0;
}

void SettingsSweepTest::parseSweepLine()
{
    QFETCH(QString, line);
    QFETCH(bool, matches);
    QFETCH(double, frequency);
    QFETCH(double, forward);
    QFETCH(double, reflected);

    // The outputs start at -1, so any value the parser fails to write shows up as a mismatch on
    // matching rows.
    double f = -1, fw = -1, rf = -1;
    // The parser is called as a static member, so this test needs no window or board.
    QCOMPARE(MainWindow::parse_sweep_line(line, f, fw, rf), matches);
    if (!matches)
        return;
    QCOMPARE(f, frequency);
    QCOMPARE(fw, forward);
    QCOMPARE(rf, reflected);
}

// Both rows use threePoints. In dB, S11 = reflected minus forward: 20-40 = -20, 35-40 = -5,
// 30.5-40 = -9.5. In percent, the value is 100·10^(S11/10): -20 dB gives 1, -5 dB gives 31.62 and
// -9.5 dB gives 11.22. The y range expected here is -22..0 for dB (1.1 times the lowest S11) and
// 0..100 for percent.
void SettingsSweepTest::sweepIsPlottedInEitherUnit_data()
{
    QTest::addColumn<bool>("linear");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("unitText");
    QTest::addColumn<QString>("valueLabel");
    QTest::addColumn<double>("valueLower");
    QTest::addColumn<double>("valueUpper");
    QTest::addColumn<QVector<double>>("values");

    QTest::newRow("S11 in dB") << false << "dbm"
                               << "Unit: log"
                               << "S11 (dB)" << -22.0 << 0.0 << QVector<double>{-20, -5, -9.5};
    QTest::newRow("reflection in percent")
        << true << "watt"
        << "Unit: linear"
        << "Reflection (%)" << 0.0 << 100.0
        << QVector<double>{1, 100 * std::pow(10, -0.5), 100 * std::pow(10, -0.95)};
}

void SettingsSweepTest::sweepIsPlottedInEitherUnit()
{
    QFETCH(bool, linear);
    QFETCH(QString, mode);
    QFETCH(QString, unitText);
    QFETCH(QString, valueLabel);
    QFETCH(double, valueLower);
    QFETCH(double, valueUpper);
    QFETCH(QVector<double>, values);

    BoardWindow bw;
    QVERIFY(bw.start());
    MainWindow &w = *bw.window;
    openSweepMenu(w, linear);
    // The first Sweep button has to be visible on the parameter page before it can be clicked.
    QVERIFY(!w.ui->pushButton_SWP_execute_1->isHidden());
    // The reply is queued before the click, and clearRequests drops everything recorded so far.
    // The comparison below then sees only what the click sent.
    bw.board->queueReply("SWPD", sweepReply(threePoints));
    bw.board->clearRequests();

    // The checks follow right away with no wait, so the whole request, reply and plotting must
    // finish inside this click.
    w.ui->pushButton_SWP_execute_1->click();

    QCOMPARE(bw.board->requests("SWPD"), QStringList{sweepRequest});
    QCOMPARE(w.SWP_mode, mode);
    QCOMPARE(w.ui->pushButton_SWP_unit->text(), unitText);
    QCOMPARE(w.ui->stackedWidget_3->currentWidget(), w.ui->Sweep_graph_page);
    // After a successful sweep, only the first button stays checked; both buttons show "Sweep"
    // again.
    QVERIFY(w.ui->pushButton_SWP_execute_1->isChecked());
    QVERIFY(!w.ui->pushButton_SWP_execute_2->isChecked());
    QCOMPARE(w.ui->pushButton_SWP_execute_1->text(), QString("Sweep"));
    QCOMPARE(w.ui->pushButton_SWP_execute_2->text(), QString("Sweep"));

    QCustomPlot *plot = w.ui->SWP_plot;
    // The first sweep on a fresh window leaves exactly one graph.
    QCOMPARE(plot->graphCount(), 1);
    compareVectors(keysOf(plot->graph(0)), {2400, 2450, 2500});
    compareVectors(valuesOf(plot->graph(0)), values);
    QCOMPARE(plot->xAxis->label(), QString("Frequency (MHz)"));
    QCOMPARE(plot->xAxis->range().lower, 2400.0);
    QCOMPARE(plot->xAxis->range().upper, 2500.0);
    QCOMPARE(plot->yAxis->label(), valueLabel);
    QVERIFY(near(plot->yAxis->range().lower, valueLower));
    QVERIFY(near(plot->yAxis->range().upper, valueUpper));
    // Tick labels on the value axis use fixed notation with two decimals.
    QCOMPARE(plot->yAxis->numberFormat(), QString("f"));
    QCOMPARE(plot->yAxis->numberPrecision(), 2);
    QVERIFY(plot->interactions().testFlag(QCP::iRangeDrag));
    QVERIFY(plot->interactions().testFlag(QCP::iRangeZoom));
    QVERIFY(plot->interactions().testFlag(QCP::iSelectItems));

    // From now on the sweep menu opens the graph page directly.
    w.ui->menu_home_Button->click();
    // Re-opening the menu after a result goes straight to the graph page.
    // backReturnsToTheParameterPage checks the opposite case, with no result.
    w.ui->menu_sweep_Button->click();
    QCOMPARE(w.ui->stackedWidget_3->currentWidget(), w.ui->Sweep_graph_page);
}

void SettingsSweepTest::axisRanges_data()
{
    QTest::addColumn<QVector<QVector<double>>>("points");
    QTest::addColumn<bool>("linear");
    QTest::addColumn<double>("keyLower");
    QTest::addColumn<double>("keyUpper");
    QTest::addColumn<double>("valueLower");
    QTest::addColumn<double>("valueUpper");

    // S11 values here are -20.5 and -3 dB. The bottom becomes 1.1 × -20.5 = -22.55, and the top
    // stays at 0 because no value is above it.
    QTest::newRow("S11 all negative") << QVector<QVector<double>>{{2400, 40, 19.5}, {2450, 40, 37}} << false
                                      << 2400.0 << 2450.0 << -22.55 << 0.0;
    // S11 values here are -10 and +2 dB. The bottom is 1.1 × -10 = -11, and a positive maximum
    // lifts the top to 1.1 × 2 = 2.2.
    QTest::newRow("S11 above 0 raises the top") << QVector<QVector<double>>{{2400, 40, 30}, {2500, 40, 42}}
                                                << false << 2400.0 << 2500.0 << -11.0 << 2.2;
    // The 0 dB point is 100 %, which is exactly the top of the default 0..100 range, so no margin
    // is added.
    QTest::newRow("reflection up to 100 %") << QVector<QVector<double>>{{2400, 40, 30}, {2500, 40, 40}}
                                            << true << 2400.0 << 2500.0 << 0.0 << 100.0;
    // 1.46 dB more reflected than forward power: 140 % (reflected and forward are sent with two decimals).
    QTest::newRow("reflection above 100 %") << QVector<QVector<double>>{{2400, 40, 30}, {2500, 40, 41.46}}
                                            << true << 2400.0 << 2500.0 << 0.0 << 100 * std::pow(10, 0.146);
    // Zero-width ranges are widened, so a single point and a flat 0 dB curve stay in view.
    QTest::newRow("single point") << QVector<QVector<double>>{{2450, 40, 20}} << false << 2449.0 << 2451.0
                                  << -22.0 << 0.0;
    // Both points are at 0 dB. The zero-width range 0..0 is widened to -1..1.
    QTest::newRow("S11 all 0 dB") << QVector<QVector<double>>{{2400, 40, 40}, {2500, 40, 40}} << false
                                  << 2400.0 << 2500.0 << -1.0 << 1.0;
}

void SettingsSweepTest::axisRanges()
{
    QFETCH(QVector<QVector<double>>, points);
    QFETCH(bool, linear);
    QFETCH(double, keyLower);
    QFETCH(double, keyUpper);
    QFETCH(double, valueLower);
    QFETCH(double, valueUpper);

    BoardWindow bw;
    QVERIFY(bw.start());
    MainWindow &w = *bw.window;
    openSweepMenu(w, linear);
    bw.board->queueReply("SWPD", sweepReply(points));
    w.ui->pushButton_SWP_execute_1->click();

    // All points must have been read, so the ranges checked below come from the full data.
    QCOMPARE(w.SWP_freq_data.size(), points.size());
    const QCPRange keys = w.ui->SWP_plot->xAxis->range();
    const QCPRange values = w.ui->SWP_plot->yAxis->range();
    QVERIFY2(near(keys.lower, keyLower) && near(keys.upper, keyUpper),
             qPrintable(QString("%1 .. %2").arg(keys.lower).arg(keys.upper)));
    // The value range uses a looser relative tolerance of 1e-3, which covers the 140 % row
    // computed with pow.
    QVERIFY2(near(values.lower, valueLower, 1e-3) && near(values.upper, valueUpper, 1e-3),
             qPrintable(QString("%1 .. %2").arg(values.lower).arg(values.upper)));
}

void SettingsSweepTest::unitToggleRedrawsTheSameDataAndAddsOneGraph()
{
    BoardWindow bw;
    QVERIFY(bw.start());
    MainWindow &w = *bw.window;
    openSweepMenu(w, false);
    bw.board->queueReply("SWPD", sweepReply(threePoints));
    w.ui->pushButton_SWP_execute_1->click();
    // Requests are cleared after the sweep, so the check further down proves that unit toggles
    // send no SWPD command.
    bw.board->clearRequests();
    QCustomPlot *plot = w.ui->SWP_plot;

    w.ui->pushButton_SWP_unit->click();
    QCOMPARE(w.SWP_mode, QString("watt"));
    QCOMPARE(w.ui->pushButton_SWP_unit->text(), QString("Unit: linear"));
    QCOMPARE(plot->yAxis->label(), QString("Reflection (%)"));
    // The same three points are converted to percent without asking the board again.
    compareVectors(valuesOf(plot->graph(0)), {1, 100 * std::pow(10, -0.5), 100 * std::pow(10, -0.95)});

    w.ui->pushButton_SWP_unit->click();
    QCOMPARE(w.SWP_mode, QString("dbm"));
    QCOMPARE(w.ui->pushButton_SWP_unit->text(), QString("Unit: log"));
    QCOMPARE(plot->yAxis->label(), QString("S11 (dB)"));
    compareVectors(valuesOf(plot->graph(0)), {-20, -5, -9.5});

    // Two toggles above plus these seven make nine toggles. With the initial sweep drawing, that
    // gives ten drawings.
    for (int i = 0; i < 7; ++i)
        w.ui->pushButton_SWP_unit->click();
    QCOMPARE(bw.board->requests("SWPD"), QStringList{});
    // Ten drawings, ten graphs; only the first carries data.
    QCOMPARE(plot->graphCount(), 10);
    // Graph 0 keeps the data, and every graph added by a redraw is checked to be empty.
    for (int i = 1; i < plot->graphCount(); ++i)
        QVERIFY(plot->graph(i)->data()->isEmpty());
}

// A reply with fewer matching lines than the previous sweep is plotted with its own points alone: no
// point of the earlier sweep is left at the place of a line that does not match.
void SettingsSweepTest::plotShowsOnlyTheMatchingLinesOfTheCurrentSweep()
{
    BoardWindow bw;
    QVERIFY(bw.start());
    MainWindow &w = *bw.window;
    openSweepMenu(w, false);
    bw.board->queueReply("SWPD", sweepReply(threePoints));
    w.ui->pushButton_SWP_execute_1->click();

    // The garbled line is skipped, leaving two points: S11 = 21-41 = -20 and 31-41 = -10 dB. There
    // are fewer points than the three of the previous sweep.
    bw.board->queueReply("SWPD", "$SWPD,1,garbled\r\n$SWPD,1,2405.000,41.00,21.00\r\n"
                                 "$SWPD,1,2505.000,41.00,31.00\r\n$SWPD,1,OK\r\n");
    // The second button repeats the sweep from the graph page.
    w.ui->pushButton_SWP_execute_2->click();

    compareVectors(w.SWP_freq_data, {2405, 2505});
    compareVectors(w.SWP_frw_data, {41, 41});
    compareVectors(w.SWP_rfl_data, {21, 31});
    compareVectors(w.SWP_s11_dbm_data, {-20, -10});
    // Only the count of the percent data is checked; it must shrink to the new point count as
    // well.
    QCOMPARE(w.SWP_s11_watt_data.size(), 2);
    compareVectors(keysOf(w.ui->SWP_plot->graph(0)), {2405, 2505});
    QCOMPARE(w.ui->pushButton_SWP_execute_2->text(), QString("Sweep"));
}

void SettingsSweepTest::successfulSweepSwitchesRFOff()
{
    BoardWindow bw;
    QVERIFY(bw.start());
    MainWindow &w = *bw.window;
    openSweepMenu(w, false);
    // RF is switched on first, so the test can see the sweep turn it off.
    w.ui->pushButton_RF_enable_1->click();
    QVERIFY(w.settings.RF_enabled);
    bw.board->queueReply("SWPD", sweepReply(threePoints));
    bw.board->clearRequests();

    w.ui->pushButton_SWP_execute_1->click();
    // The sweep command is the first request after the click, and the single ECS request that
    // turns RF off follows it.
    QCOMPARE(bw.board->requests().first(), sweepRequest);
    QCOMPARE(bw.board->requests("ECS"), QStringList{"$ECS,1,0"});
    QVERIFY(!w.settings.RF_enabled);
}

void SettingsSweepTest::failedSweepFromParameterPage_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("boxText");

    // For an error reply, the box quotes the whole reply text after a fixed prefix. An empty
    // boxText means no box is expected.
    QTest::newRow("error reply") << "$SWPD,1,ERR\r\n"
                                 << "Function returned Error:\n$SWPD,1,ERR\r\n";
    // A reply with the closing line but no data counts as a failure, shown only through the
    // notification.
    QTest::newRow("no data lines") << "$SWPD,1,OK\r\n"
                                   << "";
    QTest::newRow("no line matches") << "$SWPD,1,garbled\r\n$SWPD,1,OK\r\n"
                                     << "";
    // A data line followed by an error line still fails, and the box quotes both lines.
    QTest::newRow("data then error")
        << "$SWPD,1,2400.000,40.00,20.00\r\n$SWPD,1,ERR\r\n"
        << "Function returned Error:\n$SWPD,1,2400.000,40.00,20.00\r\n$SWPD,1,ERR\r\n";
}

void SettingsSweepTest::failedSweepFromParameterPage()
{
    QFETCH(QString, reply);
    QFETCH(QString, boxText);

    BoardWindow bw;
    QVERIFY(bw.start());
    MainWindow &w = *bw.window;
    openSweepMenu(w, false);
    bw.board->queueReply("SWPD", reply);
    // Boxes left from start-up are cleared, so only boxes raised by this click are counted.
    bw.boxes.clear();
    // The notification has to be hidden beforehand, so that showing it can be credited to the
    // failed sweep.
    QVERIFY(w.ui->label_notification->isHidden());

    w.ui->pushButton_SWP_execute_1->click();

    QStringList texts;
    for (const auto &box : bw.boxes.boxes)
        texts << box.text;
    QCOMPARE(texts, boxText.isEmpty() ? QStringList{} : QStringList{boxText});
    if (!boxText.isEmpty())
        QCOMPARE(bw.boxes.boxes.first().title, QString("Communication Error"));
    QVERIFY(!w.ui->label_notification->isHidden());
    QCOMPARE(w.ui->label_notification->text(), QString("Invalid sweep data"));
    QVERIFY(!w.ui->pushButton_SWP_execute_1->isChecked());
    QVERIFY(!w.ui->pushButton_SWP_execute_2->isChecked());
    QCOMPARE(w.ui->pushButton_SWP_execute_1->text(), QString("Sweep"));
    QCOMPARE(w.ui->pushButton_SWP_execute_2->text(), QString("Sweep"));
    // On failure, the window stays on the parameter page within the sweep controls and keeps no
    // data.
    QCOMPARE(w.ui->stackedWidget_3->currentWidget(), w.ui->Main_page);
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->sweep_controls_page);
    QVERIFY(w.SWP_freq_data.isEmpty());
}

void SettingsSweepTest::failedRepeatFromGraphPageKeepsTheOldCurve()
{
    BoardWindow bw;
    QVERIFY(bw.start());
    MainWindow &w = *bw.window;
    openSweepMenu(w, false);
    bw.board->queueReply("SWPD", sweepReply(threePoints));
    w.ui->pushButton_SWP_execute_1->click();
    QCOMPARE(w.ui->stackedWidget_3->currentWidget(), w.ui->Sweep_graph_page);

    // The repeat comes from the graph page after one good sweep, and this time the board replies
    // with an error.
    bw.board->queueReply("SWPD", "$SWPD,1,ERR\r\n");
    bw.boxes.clear();
    w.ui->pushButton_SWP_execute_2->click();

    // Here one box is raised, and the button stays checked and labelled "Scanning". No
    // notification appears, the page does not change, and the earlier curve remains in graph 0.
    QCOMPARE(bw.boxes.boxes.size(), 1);
    QCOMPARE(w.ui->pushButton_SWP_execute_2->text(), QString("Scanning"));
    QVERIFY(w.ui->pushButton_SWP_execute_2->isChecked());
    QVERIFY(w.ui->label_notification->isHidden());
    QCOMPARE(w.ui->stackedWidget_3->currentWidget(), w.ui->Sweep_graph_page);
    compareVectors(valuesOf(w.ui->SWP_plot->graph(0)), {-20, -5, -9.5});
    QVERIFY(w.ui->pushButton_SWP_execute_1->isChecked());
}

void SettingsSweepTest::backReturnsToTheParameterPage()
{
    BoardWindow bw;
    QVERIFY(bw.start());
    MainWindow &w = *bw.window;
    openSweepMenu(w, false);
    bw.board->queueReply("SWPD", sweepReply(threePoints));
    w.ui->pushButton_SWP_execute_1->click();

    // Back unchecks the first button and returns to the parameter page, with the logo page in
    // stackedWidget_2.
    w.ui->pushButton_SWP_back->click();
    QVERIFY(!w.ui->pushButton_SWP_execute_1->isChecked());
    QCOMPARE(w.ui->stackedWidget_3->currentWidget(), w.ui->Main_page);
    QCOMPARE(w.ui->stackedWidget->currentWidget(), w.ui->sweep_controls_page);
    QCOMPARE(w.ui->stackedWidget_2->currentWidget(), w.ui->logo_page);
    // Without a result the sweep menu opens the parameter page again.
    w.ui->menu_home_Button->click();
    w.ui->menu_sweep_Button->click();
    // Back leaves no result behind, so the menu opens the parameter page instead of the graph
    // page.
    QCOMPARE(w.ui->stackedWidget_3->currentWidget(), w.ui->Main_page);
}

void SettingsSweepTest::sweepAgainstSimulatorShowsResonance()
{
    SimWindow sw;
    QVERIFY(sw.start());
    MainWindow &w = *sw.window;
    // The fixed window size sets the size of the screenshot; show() makes the widget paint for
    // grab().
    w.resize(800, 480);
    w.show();
    openSweepMenu(w, false);
    // No reply is queued here, so the simulator produces the answer.
    w.ui->pushButton_SWP_execute_1->click();
    QCOMPARE(w.ui->stackedWidget_3->currentWidget(), w.ui->Sweep_graph_page);

    // 2400 to 2500 MHz in 5 MHz steps; the load is matched at 2450 MHz and reflects nearly all elsewhere.
    QCOMPARE(w.SWP_freq_data.size(), 21);
    QCOMPARE(w.SWP_freq_data.first(), 2400.0);
    QCOMPARE(w.SWP_freq_data.last(), 2500.0);
    // The index of the lowest S11 value is mapped to its frequency through the parallel
    // SWP_freq_data vector.
    const auto lowest = std::min_element(w.SWP_s11_dbm_data.cbegin(), w.SWP_s11_dbm_data.cend());
    const double dipFrequency = w.SWP_freq_data.at(int(lowest - w.SWP_s11_dbm_data.cbegin()));
    QVERIFY2(std::abs(dipFrequency - 2450) <= 5, qPrintable(QString::number(dipFrequency)));
    // The dip has to lie strictly between -10 and -20 dB.
    QVERIFY2(*lowest < -10 && *lowest > -20, qPrintable(QString::number(*lowest)));
    QVERIFY(w.SWP_s11_dbm_data.first() > -1.5 && w.SWP_s11_dbm_data.last() > -1.5);
    QCOMPARE(keysOf(w.ui->SWP_plot->graph(0)).size(), 21);

    // The short wait lets pending paint events run before the window is grabbed.
    QTest::qWait(100);
    const QString shot = QDir::current().filePath("sweep_graph_page.png");
    // The image is written to the current working directory, and the test fails if saving fails.
    QVERIFY(w.grab().save(shot));
    qInfo() << "graph page screenshot:" << shot;
}

QTEST_MAIN(SettingsSweepTest)
#include "tst_settings_sweep.moc"

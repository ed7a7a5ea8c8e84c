// The live side of the running program against sgsim: the RF switch and the readings timer, power
// readings in both unit systems, duty-cycle compensation, temperature averaging, and the reactions to
// the board's error word, to a board reset and to RF switched off by the board; the RF button while a
// late reply keeps the tap's outcome open (against a fake board that times its replies).
#include "boardwindow.h"
#include "simwindow.h"

#include "mainwindow.h"
#include "statuscheck.h"
#include "ui_mainwindow.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Readings only on demand: no timer while RF is off, so a test calls the timer's slots itself.
const QString quietConfig = "continuous_readings_enabled = 0\n";
// A fast timer for the tests that watch ticks happen.
const QString tickingConfig = "continuous_readings_enabled = 1\npolling_rate_data = 100\n";

// A sgsim control line that makes the next reply of `keyword` exactly `reply` (CR LF added).
QString scripted(const QString &keyword, const QString &reply)
{
    return "reply " + keyword + " " + reply + "\\r\\n";
}

int countOf(const QStringList &requests, const QString &request)
{
    return requests.count(request);
}

// With `expected` the status poll must show up (generous bound); without it none may arrive in 600 ms.
bool pollsStatus(SimWindow &sw, int mark, bool expected)
{
    if (expected)
        return sw.waitForRequest("$ST,1", mark, 5000);
    QTest::qWait(600);
    return countOf(sw.requestsSince(mark), "$ST,1") == 0;
}

} // namespace

class OperatingReadingsTest : public QObject
{
    Q_OBJECT
private slots:
    void rf_switch_and_readings_timer_data();
    void rf_switch_and_readings_timer();
    void power_readings_in_both_unit_systems_data();
    void power_readings_in_both_unit_systems();
    void unit_tap_switches_all_three_and_redraws_at_once();
    void duty_cycle_compensation_data();
    void duty_cycle_compensation();
    void refused_power_reply_keeps_the_compensated_readings();
    void temperature_is_the_mean_of_the_last_readings();
    void readings_tick_polls_status_first();
    void error_word_shows_its_messages_and_clears();
    void board_reset_mid_run_restores_every_setting();
    void board_side_rf_off_switches_the_rf_button_off();
    void board_side_rf_off_while_off_sends_nothing();
    void rf_button_shows_the_read_back_state_data();
    void rf_button_shows_the_read_back_state();
    void rf_button_face_and_text_agree_while_the_reply_is_late();
};

void OperatingReadingsTest::rf_switch_and_readings_timer_data()
{
    QTest::addColumn<bool>("continuous");
    QTest::newRow("continuous readings on") << true;
    QTest::newRow("continuous readings off") << false;
}

void OperatingReadingsTest::rf_switch_and_readings_timer()
{
    QFETCH(bool, continuous);
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(QString("continuous_readings_enabled = %1\npolling_rate_data = 100\n").arg(continuous)));
    Ui::MainWindow *ui = sw.window->ui;

    int mark = sw.requestCount();
    QVERIFY(pollsStatus(sw, mark, continuous));

    mark = sw.requestCount();
    sw.tap(ui->pushButton_RF_enable_1);
    QCOMPARE(sw.requestsSince(mark).value(0), QStringLiteral("$ECS,1,1"));
    QVERIFY(sw.window->settings.RF_enabled);
    QCOMPARE(ui->pushButton_RF_enable_1->text(), QStringLiteral("RF is ON"));
    QVERIFY(ui->pushButton_RF_enable_1->isChecked());
    QVERIFY(sw.waitForRequest("$ST,1", mark));
    QVERIFY(sw.waitForRequest("$PPDG,1", mark));

    mark = sw.requestCount();
    sw.tap(ui->pushButton_RF_enable_1);
    QVERIFY(sw.requestsSince(mark).contains("$ECS,1,0"));
    QVERIFY(!sw.window->settings.RF_enabled);
    QCOMPARE(ui->pushButton_RF_enable_1->text(), QStringLiteral("RF is OFF"));
    QCOMPARE(sw.window->readings_timer->isActive(), continuous);

    // Without continuous readings no status polling happens while RF is off.
    QTest::qWait(300);
    mark = sw.requestCount();
    QVERIFY(pollsStatus(sw, mark, continuous));
}

void OperatingReadingsTest::power_readings_in_both_unit_systems_data()
{
    QTest::addColumn<bool>("linear");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("forward");
    QTest::addColumn<QString>("reflected");
    QTest::addColumn<QString>("s11");

    QTest::newRow("dBm and S11") << false << "$PPDG,1,40.0,20.0"
                                 << "40.0"
                                 << "20.0"
                                 << "-20.0";
    QTest::newRow("watt and reflection") << true << "$PPDG,1,40.0,20.0"
                                         << "10.0"
                                         << "0.1"
                                         << "1";
    QTest::newRow("dBm below the threshold") << false << "$PPDG,1,29.9,20.0"
                                             << "29.9"
                                             << "20.0"
                                             << "-";
    QTest::newRow("watt below the threshold") << true << "$PPDG,1,29.9,20.0"
                                              << "1.0"
                                              << "0.1"
                                              << "-";
    QTest::newRow("dBm at the threshold") << false << "$PPDG,1,30.0,27.0"
                                          << "30.0"
                                          << "27.0"
                                          << "-3.0";
    QTest::newRow("watt at the threshold") << true << "$PPDG,1,30.0,27.0"
                                           << "1.0"
                                           << "0.5"
                                           << "50";
}

void OperatingReadingsTest::power_readings_in_both_unit_systems()
{
    QFETCH(bool, linear);
    QFETCH(QString, reply);
    QFETCH(QString, forward);
    QFETCH(QString, reflected);
    QFETCH(QString, s11);

    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(quietConfig));
    Ui::MainWindow *ui = sw.window->ui;
    // The window starts in watt and percent.
    QVERIFY(ui->pushButton_unit_S11_1->isChecked());
    if (!linear)
        sw.tap(ui->pushButton_unit_power_forward_1);

    QVERIFY(sw.control(scripted("PPDG", reply)));
    sw.window->get_PowerInOut();
    QCOMPARE(ui->label_power_forward->text(), forward);
    QCOMPARE(ui->label_power_reflected->text(), reflected);
    QCOMPARE(ui->label_s11_value->text(), s11);
    QCOMPARE(ui->S11_title_label->text(), linear ? QStringLiteral("Reflection:") : QStringLiteral("S11:"));
    QCOMPARE(ui->pushButton_unit_power_forward_1->text(),
             linear ? QStringLiteral("watt") : QStringLiteral("dBm"));
    QCOMPARE(ui->pushButton_unit_S11_1->text(), linear ? QStringLiteral("%") : QStringLiteral("dB"));
}

void OperatingReadingsTest::unit_tap_switches_all_three_and_redraws_at_once()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(quietConfig));
    Ui::MainWindow *ui = sw.window->ui;
    sw.tap(ui->pushButton_unit_S11_1);
    QVERIFY(sw.control(scripted("PPDG", "$PPDG,1,40.0,20.0")));
    sw.window->get_PowerInOut();
    QCOMPARE(ui->label_s11_value->text(), QStringLiteral("-20.0"));

    const int mark = sw.requestCount();
    sw.tap(ui->pushButton_unit_power_reflected_1);
    QVERIFY(ui->pushButton_unit_power_forward_1->isChecked());
    QVERIFY(ui->pushButton_unit_power_reflected_1->isChecked());
    QVERIFY(ui->pushButton_unit_S11_1->isChecked());
    QCOMPARE(ui->label_power_forward->text(), QStringLiteral("10.0"));
    QCOMPARE(ui->label_power_reflected->text(), QStringLiteral("0.1"));
    QCOMPARE(ui->label_s11_value->text(), QStringLiteral("1"));

    sw.tap(ui->pushButton_unit_power_forward_1);
    QVERIFY(!ui->pushButton_unit_power_reflected_1->isChecked());
    QVERIFY(!ui->pushButton_unit_S11_1->isChecked());
    QCOMPARE(ui->label_power_reflected->text(), QStringLiteral("20.0"));
    QCOMPARE(ui->label_s11_value->text(), QStringLiteral("-20.0"));
    QCOMPARE(sw.requestsSince(mark), QStringList());
}

void OperatingReadingsTest::duty_cycle_compensation_data()
{
    QTest::addColumn<bool>("compensation");
    QTest::addColumn<bool>("pwm");
    QTest::addColumn<QString>("forward");
    QTest::addColumn<QString>("reflected");

    // 10 x log10(0.5) = -3.01 dB on both readings; S11 is a difference and stays -20.0.
    QTest::newRow("on, PWM at 50 %") << true << true << "37.0"
                                     << "17.0";
    QTest::newRow("on, PWM off") << true << false << "40.0"
                                 << "20.0";
    QTest::newRow("off, PWM at 50 %") << false << true << "40.0"
                                      << "20.0";
}

void OperatingReadingsTest::duty_cycle_compensation()
{
    QFETCH(bool, compensation);
    QFETCH(bool, pwm);
    QFETCH(QString, forward);
    QFETCH(QString, reflected);

    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(quietConfig + QString("duty_cycle_compensation_enabled = %1\n").arg(compensation)));
    Ui::MainWindow *ui = sw.window->ui;
    sw.tap(ui->pushButton_unit_S11_1);
    sw.tap(ui->pushButton_PWM_duty_cycle_1);
    sw.keys("5 0 OK");
    if (pwm)
        sw.tap(ui->pushButton_PWM_enable_1);
    QCOMPARE(sw.window->settings.PWM_enabled, pwm);

    QVERIFY(sw.control(scripted("PPDG", "$PPDG,1,40.0,20.0")));
    sw.window->get_PowerInOut();
    QCOMPARE(ui->label_power_forward->text(), forward);
    QCOMPARE(ui->label_power_reflected->text(), reflected);
    QCOMPARE(ui->label_s11_value->text(), QStringLiteral("-20.0"));
}

void OperatingReadingsTest::refused_power_reply_keeps_the_compensated_readings()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(quietConfig + "duty_cycle_compensation_enabled = 1\n"));
    Ui::MainWindow *ui = sw.window->ui;
    sw.tap(ui->pushButton_unit_S11_1);
    sw.tap(ui->pushButton_PWM_duty_cycle_1);
    sw.keys("5 0 OK");
    sw.tap(ui->pushButton_PWM_enable_1);
    QVERIFY(sw.control(scripted("PPDG", "$PPDG,1,40.0,20.0")));
    sw.window->get_PowerInOut();
    // Refused replies leave the readings as they were: compensated once, not again on every tick.
    QVERIFY(sw.control("err PPDG 3"));
    for (int tick = 0; tick < 3; ++tick)
        sw.window->get_PowerInOut();
    QCOMPARE(ui->label_power_forward->text(), QStringLiteral("37.0"));
    QCOMPARE(ui->label_power_reflected->text(), QStringLiteral("17.0"));
}

void OperatingReadingsTest::temperature_is_the_mean_of_the_last_readings()
{
    SimWindow sw(SimWindow::Base::Operating);
    // sgsim reports PA type 2, so the temperature reading is connected.
    QVERIFY(sw.start(quietConfig + "read_temperature = 4\ntarget_PA_type = -1\n"));
    Ui::MainWindow *ui = sw.window->ui;
    QVERIFY(!ui->label_temperature_2->isHidden());

    // Five readings are averaged; a refused reply ("ERR") counts the last reading again.
    const QList<QPair<QString, QString>> ticks = {{"$PTG,1,20.0", "20.0"},
                                                  {"$PTG,1,30.0", "25.0"},
                                                  {"$PTG,1,40.0", "30.0"},
                                                  {"$PTG,1,50.0", "35.0"},
                                                  // A refused reply repeats the last reading.
                                                  {"$PTG,1,60.0", "40.0"},
                                                  {"$PTG,1,70.0", "50.0"},
                                                  {"$PTG,1,ERR", "58.0"},
                                                  {"$PTG,1,80.0", "66.0"}};
    for (const auto &tick : ticks) {
        QVERIFY(sw.control(scripted("PTG", tick.first)));
        sw.window->get_Temperature();
        QCOMPARE(ui->label_temperature_2->text(), tick.second);
    }
    QCOMPARE(sw.window->Temperature_array.size(), 5);
}

void OperatingReadingsTest::readings_tick_polls_status_first()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(tickingConfig + "read_temperature = 2\ntarget_PA_type = -1\n"));
    const int mark = sw.requestCount();
    QVERIFY(waitUntil([&] { return countOf(sw.requestsSince(mark), "$PTG,1") >= 3; }, 5000));
    // Every tick: status, then power, then temperature, in the order the slots were connected.
    const QStringList tickRequests = sw.requestsSince(mark, {"ST", "PPDG", "PTG"});
    const int first = tickRequests.indexOf("$ST,1");
    QVERIFY(first >= 0);
    for (int i = first; i + 2 < tickRequests.size(); i += 3) {
        QCOMPARE(tickRequests.at(i), QStringLiteral("$ST,1"));
        QCOMPARE(tickRequests.at(i + 1), QStringLiteral("$PPDG,1"));
        QCOMPARE(tickRequests.at(i + 2), QStringLiteral("$PTG,1"));
    }
}

void OperatingReadingsTest::error_word_shows_its_messages_and_clears()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(tickingConfig));
    Ui::MainWindow *ui = sw.window->ui;
    QCOMPARE(ui->label_error_2->text(), QStringLiteral("OK"));

    struct Seen
    {
        uint32_t word;
        QString status;
        QString banner;
        bool bannerShown;
    };
    QVector<Seen> seen;
    // Connected after the window's own handler: records what the handler left on screen.
    QObject::connect(sw.window->status_checker, &StatusCheck::SG_error_signal, [&](uint32_t *word) {
        seen.append({*word, ui->label_error_2->text(), ui->label_error_message->text(),
                     !ui->label_error_message->isHidden()});
    });
    QVERIFY(sw.control("error 21"));
    QVERIFY(waitUntil([&] { return seen.size() >= 2; }, 10000));
    QCOMPARE(seen.at(0).word, 0x21u);
    QCOMPARE(seen.at(0).status, QStringLiteral("0x21"));
    QCOMPARE(seen.at(0).banner, QStringLiteral("Unspecified error.\nReset detected."));
    QVERIFY(seen.at(0).bannerShown);
    // The supervisor clears the board's word; the next poll closes the banner.
    QCOMPARE(seen.at(1).word, 0u);
    QCOMPARE(seen.at(1).status, QStringLiteral("OK"));
    QVERIFY(!seen.at(1).bannerShown);
}

void OperatingReadingsTest::board_reset_mid_run_restores_every_setting()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(tickingConfig));
    Ui::MainWindow *ui = sw.window->ui;
    sw.tap(ui->pushButton_frequency_1);
    sw.keys("2 4 3 3 OK");
    QCOMPARE(ui->pushButton_frequency_1->text(), QStringLiteral("2433"));

    const int mark = sw.requestCount();
    QVERIFY(sw.control("reset"));
    QVERIFY(waitUntil([&] { return ui->label_notification->text() == "A reset has occured"; }, 10000));
    QVERIFY(!ui->label_notification->isHidden());
    // The full restore checked the board, sent the configured frequency again and read it back.
    const QStringList restore = sw.requestsSince(mark);
    QVERIFY(restore.contains("$IDN,1"));
    QVERIFY(restore.contains("$FCS,1,2450"));
    QVERIFY(restore.indexOf("$FCG,1") > restore.indexOf("$FCS,1,2450"));
    QCOMPARE(ui->pushButton_frequency_1->text(), QStringLiteral("2450"));
    QVERIFY(restore.contains("$ERRC,1"));
}

void OperatingReadingsTest::board_side_rf_off_switches_the_rf_button_off()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(tickingConfig));
    Ui::MainWindow *ui = sw.window->ui;
    sw.tap(ui->pushButton_RF_enable_1);
    QVERIFY(sw.window->settings.RF_enabled);

    const int mark = sw.requestCount();
    // A board-side shutdown: RF off with an error bit, so the supervisor asks for the RF state.
    QVERIFY(sw.control("rf-off"));
    QVERIFY(sw.control("error 1"));
    QVERIFY(waitUntil([&] { return ui->pushButton_RF_enable_1->text() == "RF is OFF"; }, 10000));
    QVERIFY(!ui->pushButton_RF_enable_1->isChecked());
    QVERIFY(!sw.window->settings.RF_enabled);
    const QStringList sent = sw.requestsSince(mark);
    QVERIFY(sent.indexOf("$ECS,1,0") > sent.indexOf("$ECG,1"));
    QVERIFY(sent.indexOf("$ECG,1") >= 0);
}

void OperatingReadingsTest::board_side_rf_off_while_off_sends_nothing()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(tickingConfig));
    QVERIFY(!sw.window->settings.RF_enabled);
    const int mark = sw.requestCount();
    QVERIFY(sw.control("error 1"));
    QVERIFY(sw.waitForRequest("$ERRC,1", mark, 10000));
    QVERIFY(sw.requestsSince(mark).contains("$ECG,1"));
    QCOMPARE(sw.requestsSince(mark, {"ECS"}), QStringList());
}

void OperatingReadingsTest::rf_button_shows_the_read_back_state_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<bool>("tapOnFirst");    // the operator switches RF on before the event
    QTest::addColumn<QString>("control");    // what sgsim is told
    QTest::addColumn<bool>("tapAfter");      // the event is the operator's next tap (refused)
    QTest::addColumn<bool>("expectedOn");    // the RF state read back, which the button must show
    QTest::addColumn<bool>("checkReadings"); // without continuous readings the timer follows RF

    const QString autoOn = tickingConfig + "target_RF_enable = 1\n";
    QTest::newRow("board reset while RF is on")
        << tickingConfig << true << "reset" << false << false << false;
    QTest::newRow("board reset with RF auto-enabled") << autoOn << false << "reset" << false << true << false;
    QTest::newRow("refused switch-off, RF still on")
        << quietConfig << true << "err ECS" << true << true << true;
    QTest::newRow("refused switch-on, RF still off")
        << quietConfig << false << "err ECS" << true << false << true;
}

// Whatever changed RF_enabled, the RF button shows it (checked and "RF is ON", or unchecked and
// "RF is OFF") without a clicked signal, and the next tap does what the button shows.
void OperatingReadingsTest::rf_button_shows_the_read_back_state()
{
    QFETCH(QString, config);
    QFETCH(bool, tapOnFirst);
    QFETCH(QString, control);
    QFETCH(bool, tapAfter);
    QFETCH(bool, expectedOn);
    QFETCH(bool, checkReadings);
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(config));
    MainWindow &w = *sw.window;
    QPushButton *rf = w.ui->pushButton_RF_enable_1;
    if (tapOnFirst) {
        sw.tap(rf);
        QVERIFY(w.settings.RF_enabled);
    }
    QSignalSpy clicks(rf, &QPushButton::clicked);

    int mark = sw.requestCount();
    QVERIFY(sw.control(control));
    if (tapAfter) {
        sw.tap(rf);
        const QStringList sent = sw.requestsSince(mark);
        QVERIFY2(sent.indexOf("$ECG,1") > sent.indexOf(tapOnFirst ? "$ECS,1,0" : "$ECS,1,1"),
                 qPrintable(sent.join(" | ")));
    } else {
        QVERIFY(waitUntil([&] { return w.ui->label_notification->text() == "A reset has occured"; }, 10000));
    }
    QCOMPARE(clicks.count(), tapAfter ? 1 : 0);
    QCOMPARE(w.settings.RF_enabled, expectedOn);
    QCOMPARE(rf->isChecked(), expectedOn);
    QCOMPARE(rf->text(), QString(expectedOn ? "RF is ON" : "RF is OFF"));
    if (checkReadings)
        QCOMPARE(w.readings_timer->isActive(), expectedOn);

    mark = sw.requestCount();
    sw.tap(rf);
    QCOMPARE(sw.requestsSince(mark, {"ECS"}), QStringList{expectedOn ? "$ECS,1,0" : "$ECS,1,1"});
    QCOMPARE(w.settings.RF_enabled, !expectedOn);
    QCOMPARE(rf->isChecked(), !expectedOn);
    QCOMPARE(rf->text(), QString(expectedOn ? "RF is OFF" : "RF is ON"));
}

// The tap's reply comes 1500 ms late, so the Packet Loss box opens with the outcome still open; the
// resend gets the board's OK. While the box is open the RF button shows the state held before the tap,
// its face and its text alike; after the resend's reply, RF on as the board confirmed it.
void OperatingReadingsTest::rf_button_face_and_text_agree_while_the_reply_is_late()
{
    BoardWindow bw;
    QVERIFY(bw.start());
    MainWindow &w = *bw.window;
    QPushButton *rf = w.ui->pushButton_RF_enable_1;
    QVERIFY(!w.settings.RF_enabled && !rf->isChecked());

    struct Face
    {
        bool checked;
        QString text;
    };
    QVector<Face> behindTheBox;
    bw.boxes.whileOpen = [&](const ModalBoxAcknowledger::Box &box) {
        if (box.title == "Packet Loss Detected!")
            behindTheBox.append({rf->isChecked(), rf->text()});
    };
    bw.board->clearRequests();
    bw.board->queueReplyPieces("ECS", {QByteArray(), "$ECS,1,OK\r\n"}, 1500 * 1000);
    bw.tap(rf);

    QCOMPARE(bw.board->requests("ECS"), (QStringList{"$ECS,1,1", "$ECS,1,1"}));
    QCOMPARE(behindTheBox.size(), 1);
    QVERIFY(!behindTheBox.at(0).checked);
    QCOMPARE(behindTheBox.at(0).text, QStringLiteral("RF is OFF"));
    QVERIFY(!bw.boxes.sawTitle("Communication Error"));
    QVERIFY(w.settings.RF_enabled);
    QVERIFY(rf->isChecked());
    QCOMPARE(rf->text(), QStringLiteral("RF is ON"));
}

QTEST_MAIN(OperatingReadingsTest)
#include "tst_operating_readings.moc"

// Operating modes in the running program against sgsim: the requests of each mode tap and their order,
// the mode exclusions and the derived CW button, the DLL lock indication on the readings timer, the
// detector gain stages and the ALL reference page, and the mode and chain-mode buttons showing what the
// board reports after a board reset or a refused mode request.
#include "consolebuffer.h"
#include "consolepipe.h"
#include "simwindow.h"

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>

#include <unistd.h>

namespace {

const QString quietConfig = "continuous_readings_enabled = 0\n";
const QString tickingConfig = "continuous_readings_enabled = 1\npolling_rate_data = 100\n";
const QStringList modeKeywords = {"DCS", "ALES", "DLES"};
const QStringList chainModeButtons = {
    "pushButton_clock_source_standalone_1", "pushButton_clock_source_master_1",
    "pushButton_clock_source_slave_inline_1", "pushButton_clock_source_slave_end_1"};

} // namespace

class OperatingModesTest : public QObject
{
    Q_OBJECT
private slots:
    void pwm_tap_runs_both_bound_slots();
    void all_on_while_dll_on_switches_dll_off_first();
    void dll_on_while_all_on_switches_all_off_first();
    void cw_switches_every_mode_off_in_order();
    void cw_in_analog_input_keeps_pwm();
    void all_tap_without_the_all_menu_changes_no_mode();
    void mode_tap_closes_the_keypad_on_a_hidden_value();
    void dll_indication_follows_the_board_and_stops_after_dll_off();
    void dvga_defaults_while_all_off_and_stored_values_with_all_on();
    void dvga_amplifier_tap_sends_the_stage();
    void all_reference_page_switches_rf_off_first();
    void all_reference_page_switches_rf_off_in_amplifier_mode();
    void mode_buttons_show_the_read_back_state_data();
    void mode_buttons_show_the_read_back_state();
    void rf_tap_and_readings_go_on_while_the_console_takes_nothing();
};

void OperatingModesTest::pwm_tap_runs_both_bound_slots()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(quietConfig));
    Ui::MainWindow *ui = sw.window->ui;
    const int mark = sw.requestCount();
    sw.tap(ui->pushButton_PWM_enable_1);
    // The duty cycle was clamped to 99 at start-up; both overloads send it.
    QCOMPARE(sw.requestsSince(mark, modeKeywords), (QStringList{"$DCS,1,99", "$DCS,1,99"}));
    QVERIFY(sw.window->settings.PWM_enabled);
    QVERIFY(!ui->pushButton_CW_enable_1->isChecked());
    QVERIFY(!ui->pushButton_PWM_duty_cycle_1->isHidden());

    const int off = sw.requestCount();
    sw.tap(ui->pushButton_PWM_enable_1);
    QCOMPARE(sw.requestsSince(off, modeKeywords), (QStringList{"$DCS,1,100", "$DCS,1,100"}));
    QVERIFY(!sw.window->settings.PWM_enabled);
    QVERIFY(ui->pushButton_CW_enable_1->isChecked());
    QVERIFY(ui->pushButton_PWM_duty_cycle_1->isHidden());
}

void OperatingModesTest::all_on_while_dll_on_switches_dll_off_first()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(quietConfig));
    Ui::MainWindow *ui = sw.window->ui;
    sw.tap(ui->pushButton_DLL_enable_1);
    QVERIFY(sw.window->settings.DLL_enabled);

    const int mark = sw.requestCount();
    sw.tap(ui->pushButton_ALL_enable_1);
    QCOMPARE(sw.requestsSince(mark, modeKeywords), (QStringList{"$DLES,1,0", "$ALES,1,1"}));
    QVERIFY(sw.window->settings.ALL_enabled);
    QVERIFY(!sw.window->settings.DLL_enabled);
    QVERIFY(ui->pushButton_ALL_enable_1->isChecked());
    QVERIFY(!ui->pushButton_DLL_enable_1->isChecked());
    QVERIFY(!ui->pushButton_CW_enable_1->isChecked());
    QVERIFY(ui->label_DLL_frequency_lock_1->isHidden());
    QVERIFY(!ui->pushButton_ALL_threshold_1->isHidden());
    QVERIFY(ui->pushButton_DLL_threshold_1->isHidden());
}

void OperatingModesTest::dll_on_while_all_on_switches_all_off_first()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(quietConfig));
    Ui::MainWindow *ui = sw.window->ui;
    sw.tap(ui->pushButton_ALL_enable_1);
    const int mark = sw.requestCount();
    sw.tap(ui->pushButton_DLL_enable_1);
    QCOMPARE(sw.requestsSince(mark, modeKeywords), (QStringList{"$ALES,1,0", "$DLES,1,1"}));
    QVERIFY(sw.window->settings.DLL_enabled);
    QVERIFY(!sw.window->settings.ALL_enabled);
    QVERIFY(!ui->pushButton_ALL_enable_1->isChecked());
    QVERIFY(!ui->label_DLL_frequency_lock_1->isHidden());
}

void OperatingModesTest::cw_switches_every_mode_off_in_order()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(quietConfig));
    Ui::MainWindow *ui = sw.window->ui;
    sw.tap(ui->pushButton_PWM_enable_1);
    sw.tap(ui->pushButton_DLL_enable_1);
    QVERIFY(sw.window->settings.PWM_enabled && sw.window->settings.DLL_enabled);

    const int mark = sw.requestCount();
    sw.tap(ui->pushButton_CW_enable_1);
    QCOMPARE(sw.requestsSince(mark, modeKeywords), (QStringList{"$DCS,1,100", "$ALES,1,0", "$DLES,1,0"}));
    // The analog-input setting follows each PWM switch and each detector-stage application.
    QCOMPARE(sw.requestsSince(mark, {"AIS"}).size(), 2);
    QVERIFY(!sw.window->settings.PWM_enabled && !sw.window->settings.ALL_enabled &&
            !sw.window->settings.DLL_enabled);
    QVERIFY(ui->pushButton_CW_enable_1->isChecked());
    QVERIFY(!ui->pushButton_PWM_enable_1->isChecked());
    QVERIFY(!ui->pushButton_DLL_enable_1->isChecked());

    // A CW tap while CW is already on keeps it on.
    sw.tap(ui->pushButton_CW_enable_1);
    QVERIFY(ui->pushButton_CW_enable_1->isChecked());
}

void OperatingModesTest::cw_in_analog_input_keeps_pwm()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(quietConfig));
    Ui::MainWindow *ui = sw.window->ui;
    sw.tap(ui->pushButton_PWM_enable_1);
    sw.tap(ui->pushButton_power_control_analog_1);
    QCOMPARE(sw.window->settings.power_control_mode, 1);

    const int mark = sw.requestCount();
    sw.tap(ui->pushButton_CW_enable_1);
    QCOMPARE(sw.requestsSince(mark, modeKeywords), (QStringList{"$ALES,1,0", "$DLES,1,0"}));
    QVERIFY(sw.window->settings.PWM_enabled);
    QVERIFY(ui->pushButton_PWM_enable_1->isChecked());
    QVERIFY(!ui->pushButton_CW_enable_1->isChecked());
}

void OperatingModesTest::all_tap_without_the_all_menu_changes_no_mode()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(quietConfig + "menu_ALL_enabled = 0\nsupport_DVGA = 1\ncontrols_ALL_enabled = 1\n"));
    Ui::MainWindow *ui = sw.window->ui;
    const int mark = sw.requestCount();
    QVERIFY(ui->pushButton_CW_enable_1->isChecked());
    sw.tap(ui->pushButton_ALL_enable_1);
    QCOMPARE(sw.requestsSince(mark, modeKeywords), QStringList());
    QVERIFY(!sw.window->settings.ALL_enabled);
    // The buttons show the board: ALL off, CW still on, the detector stages not operator-settable.
    QVERIFY(!ui->pushButton_ALL_enable_1->isChecked());
    QVERIFY(ui->pushButton_CW_enable_1->isChecked());
    QVERIFY(!ui->pushButton_DVGA_attenuation_forward_1->isEnabled());
    // The detector stages are applied all the same, with their configured defaults.
    QCOMPARE(sw.requestsSince(mark, {"FWDS", "RFLS"}), (QStringList{"$FWDS,1,0,9", "$RFLS,1,0,9"}));
}

void OperatingModesTest::mode_tap_closes_the_keypad_on_a_hidden_value()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(quietConfig));
    Ui::MainWindow *ui = sw.window->ui;
    sw.tap(ui->pushButton_PWM_enable_1);
    sw.tap(ui->pushButton_PWM_duty_cycle_1);
    QCOMPARE(ui->stackedWidget_2->currentWidget(), ui->numpad_page);
    sw.tap(ui->pushButton_PWM_enable_1);
    QCOMPARE(ui->stackedWidget_2->currentWidget(), ui->logo_page);

    // A value the tap does not hide keeps the keypad open.
    sw.tap(ui->pushButton_frequency_1);
    sw.tap(ui->pushButton_DLL_enable_1);
    QCOMPARE(ui->stackedWidget_2->currentWidget(), ui->numpad_page);
}

void OperatingModesTest::dll_indication_follows_the_board_and_stops_after_dll_off()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(tickingConfig));
    Ui::MainWindow *ui = sw.window->ui;
    sw.tap(ui->pushButton_DLL_enable_1);
    // Switching DLL on again must not add a second reading per tick.
    sw.window->DLL_mode_enable(true);
    QVERIFY(!ui->label_DLL_frequency_lock_2->isHidden());

    int mark = sw.requestCount();
    QVERIFY(sw.control("reply FCG $FCG,1,2441.250000\\r\\n"));
    QVERIFY(waitUntil([&] { return ui->label_DLL_frequency_lock_2->text() == "2441.25"; }, 5000));
    QCOMPARE(ui->pushButton_frequency_1->text(), QStringLiteral("2441.25"));
    QVERIFY(waitUntil([&] { return sw.requestsSince(mark, {"ST"}).size() >= 4; }, 5000));
    const QStringList ticks = sw.requestsSince(mark, {"ST", "FCG"});
    for (int i = 1; i < ticks.size(); ++i)
        QVERIFY2(!(ticks.at(i) == "$FCG,1" && ticks.at(i - 1) == "$FCG,1"),
                 "two frequency readings in a tick");

    sw.tap(ui->pushButton_DLL_enable_1);
    QVERIFY(ui->label_DLL_frequency_lock_2->isHidden());
    mark = sw.requestCount();
    QVERIFY(waitUntil([&] { return sw.requestsSince(mark, {"ST"}).size() >= 5; }, 5000));
    // The first tick after DLL off still reads the frequency once, then the indication is gone.
    QCOMPARE(sw.requestsSince(mark, {"FCG"}).size(), 1);
}

void OperatingModesTest::dvga_defaults_while_all_off_and_stored_values_with_all_on()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(quietConfig + "support_DVGA = 1\ndefault_DVGA_attenuation_forward = 4\n"
                                   "default_DVGA_attenuation_reflected = 5\nDVGA_attenuation_forward = 7\n"
                                   "DVGA_attenuation_reflected = 8\nDVGA_amplifier_forward_enabled = 1\n"));
    Ui::MainWindow *ui = sw.window->ui;
    QVERIFY(!ui->pushButton_DVGA_attenuation_forward_1->isEnabled());

    int mark = sw.requestCount();
    sw.tap(ui->pushButton_ALL_enable_1);
    QCOMPARE(sw.requestsSince(mark, {"FWDS", "RFLS"}), (QStringList{"$FWDS,1,1,7", "$RFLS,1,0,8"}));
    QVERIFY(ui->pushButton_DVGA_attenuation_forward_1->isEnabled());
    QVERIFY(ui->pushButton_DVGA_amplifier_reflected_1->isEnabled());
    QCOMPARE(ui->pushButton_DVGA_amplifier_forward_1->text(), QStringLiteral("ON"));
    QVERIFY(ui->pushButton_DVGA_amplifier_forward_1->isChecked());
    QCOMPARE(ui->pushButton_DVGA_attenuation_forward_1->text(), QStringLiteral("7"));

    mark = sw.requestCount();
    sw.tap(ui->pushButton_CW_enable_1);
    QCOMPARE(sw.requestsSince(mark, {"FWDS", "RFLS"}), (QStringList{"$FWDS,1,0,4", "$RFLS,1,0,5"}));
    QVERIFY(!ui->pushButton_DVGA_attenuation_forward_1->isEnabled());
    QCOMPARE(ui->pushButton_DVGA_attenuation_forward_1->text(), QStringLiteral("4"));
    QCOMPARE(ui->pushButton_DVGA_amplifier_forward_1->text(), QStringLiteral("OFF"));
    // The stored settings are what the board gets when ALL comes back.
    QCOMPARE(sw.window->settings.DVGA_attenuation_forward, 7.0);
    QVERIFY(sw.window->settings.DVGA_amplifier_forward_enabled);
}

void OperatingModesTest::dvga_amplifier_tap_sends_the_stage()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(quietConfig + "support_DVGA = 1\nDVGA_attenuation_reflected = 6\n"));
    Ui::MainWindow *ui = sw.window->ui;
    sw.tap(ui->pushButton_ALL_enable_1);
    sw.tap(ui->pushButton_DVGA_attenuation_forward_1);
    QCOMPARE(ui->stackedWidget_2->currentWidget(), ui->numpad_page);

    const int mark = sw.requestCount();
    sw.tap(ui->pushButton_DVGA_amplifier_reflected_1);
    QCOMPARE(sw.requestsSince(mark), QStringList{"$RFLS,1,1,6"});
    QCOMPARE(ui->pushButton_DVGA_amplifier_reflected_1->text(), QStringLiteral("ON"));
    QVERIFY(sw.window->settings.DVGA_amplifier_reflected_enabled);
    QCOMPARE(ui->stackedWidget_2->currentWidget(), ui->logo_page);
}

void OperatingModesTest::all_reference_page_switches_rf_off_first()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(quietConfig));
    Ui::MainWindow *ui = sw.window->ui;
    sw.tap(ui->pushButton_RF_enable_1);
    QVERIFY(sw.window->settings.RF_enabled);

    const int mark = sw.requestCount();
    sw.tap(ui->pushButton_ALL_reference_open);
    QCOMPARE(sw.requestsSince(mark), QStringList{"$ECS,1,0"});
    QCOMPARE(ui->stackedWidget_3->currentWidget(), ui->ALL_reference_page);
    QCOMPARE(ui->pushButton_RF_enable_1->text(), QStringLiteral("RF is OFF"));

    sw.tap(ui->pushButton_ALL_reference_back);
    QCOMPARE(ui->stackedWidget_3->currentWidget(), ui->Main_page);
    QVERIFY(!sw.window->settings.RF_enabled);
    QCOMPARE(sw.requestsSince(mark), QStringList{"$ECS,1,0"});
}

void OperatingModesTest::all_reference_page_switches_rf_off_in_amplifier_mode()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(quietConfig + "support_amplifier_mode = 1\n"));
    Ui::MainWindow *ui = sw.window->ui;
    sw.tap(ui->pushButton_RF_enable_1);
    sw.tap(ui->pushButton_power_control_amplifier_1);
    // Amplifier mode disables the RF button while RF stays on.
    QVERIFY(!ui->pushButton_RF_enable_1->isEnabled());
    QVERIFY(sw.window->settings.RF_enabled);

    const int mark = sw.requestCount();
    sw.tap(ui->pushButton_ALL_reference_open);
    QCOMPARE(sw.requestsSince(mark, {"ECS"}), QStringList{"$ECS,1,0"});
    QVERIFY(!sw.window->settings.RF_enabled);
    QCOMPARE(ui->pushButton_RF_enable_1->text(), QStringLiteral("RF is OFF"));
    QVERIFY(!ui->pushButton_RF_enable_1->isChecked());
    QCOMPARE(ui->stackedWidget_3->currentWidget(), ui->ALL_reference_page);
}

void OperatingModesTest::mode_buttons_show_the_read_back_state_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("control"); // what sgsim is told
    QTest::addColumn<QString>("tap");     // the operator's tap that is refused; empty: the board resets
    QTest::addColumn<QStringList>("restoreSends"); // a reset: the restore's mode and clock-source requests
    QTest::addColumn<bool>("dll");                 // the state the board reports, which the screen must show
    QTest::addColumn<bool>("all");
    QTest::addColumn<bool>("pwm");
    QTest::addColumn<bool>("cw");
    QTest::addColumn<QString>("chainMode"); // the checked chain-mode button

    // A reset clears every setting on the board; the first reset's restore already sends each
    // configured mode again (the other loop off first), and the read-back finds it on.
    const QString standalone = "pushButton_clock_source_standalone_1";
    QTest::newRow("DLL and the master clock source configured, board reset")
        << tickingConfig + "DLL_enabled = 1\nchain_mode = 1\n"
        << "reset"
        << "" << QStringList{"$CSS,1,1", "$ALES,1,0", "$DLES,1,1"} << true << false << false << false
        << "pushButton_clock_source_master_1";
    QTest::newRow("ALL configured on, board reset")
        << tickingConfig + "ALL_enabled = 1\n"
        << "reset"
        << "" << QStringList{"$DLES,1,0", "$ALES,1,1"} << false << true << false << false << standalone;
    QTest::newRow("clock source slave inline, board reset")
        << tickingConfig + "chain_mode = 3\n"
        << "reset"
        << "" << QStringList{"$CSS,1,3"} << false << false << false << true
        << "pushButton_clock_source_slave_inline_1";
    QTest::newRow("refused DLL switch-on")
        << quietConfig << "err DLES"
        << "pushButton_DLL_enable_1" << QStringList() << false << false << false << true << standalone;
    QTest::newRow("refused ALL switch-on")
        << quietConfig << "err ALES"
        << "pushButton_ALL_enable_1" << QStringList() << false << false << false << true << standalone;
    QTest::newRow("refused DLL switch-off by CW, DLL still on")
        << quietConfig + "DLL_enabled = 1\n"
        << "err DLES"
        << "pushButton_CW_enable_1" << QStringList() << true << false << false << false << standalone;
    QTest::newRow("refused clock source") << quietConfig << "err CSS"
                                          << "pushButton_clock_source_master_1" << QStringList() << false
                                          << false << false << true << standalone;
    // Both bound slots send the duty cycle: the first is refused and its read-back switches PWM off,
    // the second gets through, so the board runs PWM at the end.
    QTest::newRow("refused PWM switch-on, the second slot's request accepted")
        << quietConfig << "err DCS"
        << "pushButton_PWM_enable_1" << QStringList() << false << false << true << false << standalone;
    QTest::newRow("refused PWM switch-on, every duty-cycle request refused")
        << quietConfig << "err DCS 4"
        << "pushButton_PWM_enable_1" << QStringList() << false << false << false << true << standalone;
    // A CW tap's PWM switch-off is refused: the read-back finds PWM still on at 50 % and switches it on
    // again (that request accepted or refused too), so PWM stays checked and CW not.
    const QString pwmAtHalf = quietConfig + "PWM_enabled = 1\nPWM_duty_cycle_value = 50\n";
    QTest::newRow("refused PWM switch-off by CW, the first duty-cycle request refused")
        << pwmAtHalf << "err DCS"
        << "pushButton_CW_enable_1" << QStringList() << false << false << true << false << standalone;
    QTest::newRow("refused PWM switch-off by CW, every duty-cycle request refused")
        << pwmAtHalf << "err DCS 4"
        << "pushButton_CW_enable_1" << QStringList() << false << false << true << false << standalone;
}

// Whatever left the mode flags as the board reports them (the restore after a board reset, a refused
// request's read-back), the DLL, ALL, PWM and CW buttons, the DLL lock labels and settings, the ALL
// and PWM settings and the chain-mode buttons show them, and the controller holds them. Where the lock
// labels show, the frequency indication runs and keeps them live.
void OperatingModesTest::mode_buttons_show_the_read_back_state()
{
    QFETCH(QString, config);
    QFETCH(QString, control);
    QFETCH(QString, tap);
    QFETCH(QStringList, restoreSends);
    QFETCH(bool, dll);
    QFETCH(bool, all);
    QFETCH(bool, pwm);
    QFETCH(bool, cw);
    QFETCH(QString, chainMode);
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start(config));
    MainWindow &w = *sw.window;
    Ui::MainWindow *ui = w.ui;

    const int mark = sw.requestCount();
    QVERIFY(sw.control(control));
    if (tap.isEmpty()) {
        QVERIFY(waitUntil([&] { return ui->label_notification->text() == "A reset has occured"; }, 10000));
        QCOMPARE(sw.requestsSince(mark, {"DLES", "ALES", "CSS"}), restoreSends);
    } else {
        sw.tap(sw.button(tap));
        QVERIFY(sw.boxes.sawTitle("Communication Error"));
    }

    QCOMPARE(w.settings.DLL_enabled, dll);
    QCOMPARE(w.settings.ALL_enabled, all);
    QCOMPARE(w.settings.PWM_enabled, pwm);
    QCOMPARE(ui->pushButton_DLL_enable_1->isChecked(), dll);
    QCOMPARE(ui->pushButton_ALL_enable_1->isChecked(), all);
    QCOMPARE(ui->pushButton_PWM_enable_1->isChecked(), pwm);
    QCOMPARE(ui->pushButton_CW_enable_1->isChecked(), cw);
    for (QLabel *lock :
         {ui->label_DLL_frequency_lock_1, ui->label_DLL_frequency_lock_2, ui->label_DLL_frequency_lock_3})
        QCOMPARE(lock->isHidden(), !dll);
    QCOMPARE(ui->pushButton_DLL_threshold_1->isHidden(), !dll);
    QCOMPARE(ui->pushButton_ALL_threshold_1->isHidden(), !all);
    QCOMPARE(ui->pushButton_PWM_duty_cycle_1->isHidden(), !pwm);
    for (const QString &name : chainModeButtons)
        QVERIFY2(sw.button(name)->isChecked() == (name == chainMode), qPrintable(name));

    if (dll) {
        // The readings run as the program runs them: configured, or else once the operator switches RF on.
        if (!w.readings_timer->isActive())
            sw.tap(ui->pushButton_RF_enable_1);
        QVERIFY(w.readings_timer->isActive());
        QVERIFY(sw.control("reply FCG $FCG,1,2441.250000\\r\\n"));
        QVERIFY(waitUntil([&] { return ui->label_DLL_frequency_lock_2->text() == "2441.25"; }, 5000));
    }
}

// The program's console (the console buffer, as the entry point installs it) is a pipe nobody reads,
// with every reading logged: the window's thread never waits for it, so the readings go on and a tap
// still switches RF.
void OperatingModesTest::rf_tap_and_readings_go_on_while_the_console_takes_nothing()
{
    SimWindow sw(SimWindow::Base::Operating);
    QVERIFY(sw.start("console_output_enabled = 1\n"));
    Ui::MainWindow *ui = sw.window->ui;
    ConsolePipe console;
    QVERIFY(console.fill());
    const int standardError = ::dup(STDERR_FILENO);
    QVERIFY(::dup2(console.writeEnd(), STDERR_FILENO) == STDERR_FILENO);
    // The test framework's message handler comes back afterwards.
    const QtMessageHandler framework = qInstallMessageHandler(nullptr);
    const auto restore = qScopeGuard([&] {
        qInstallMessageHandler(framework);
        ::dup2(standardError, STDERR_FILENO);
        ::close(standardError);
    });
    QVERIFY(installConsoleBuffer());

    const int mark = sw.requestCount();
    QTest::qWait(1000);
    QVERIFY2(sw.requestCount() - mark >= 3, "readings stopped");
    const int tapped = sw.requestCount();
    sw.tap(ui->pushButton_RF_enable_1);
    QVERIFY(sw.waitForRequest("$ECS,1,1", tapped));
    QVERIFY(sw.window->settings.RF_enabled);
    QCOMPARE(ui->pushButton_RF_enable_1->text(), QStringLiteral("RF is ON"));
}

QTEST_MAIN(OperatingModesTest)
#include "tst_operating_modes.moc"

// Board start-up, safe reset and full restore, and the common refresh of every value button.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "confighandler.h"
#include "conversions.h"
#include "notice.h"
#include "sglink.h"
#include "terminate.h"

#include <QDebug>
#include <QTimer>

#include <cmath>

namespace {

// What a tap on the RF button does when it switches RF to `on`, whatever the controller believed before.
void switchRf(MainWindow &w, bool on)
{
    w.settings.RF_enabled = !on;
    w.on_pushButton_RF_enable_1_clicked();
}

// Sends the configured detector gain defaults; the stored DVGA members are left alone.
void sendDefaultDvga(MainWindow &w)
{
    w.serial_parser(serial_set_DVGA_forward(w.SG_port, w.channel_select,
                                            w.config->get_default_DVGA_amplifier_forward_enabled(),
                                            w.config->get_default_DVGA_attenuation_forward()));
    w.serial_parser(serial_set_DVGA_reflected(w.SG_port, w.channel_select,
                                              w.config->get_default_DVGA_amplifier_reflected_enabled(),
                                              w.config->get_default_DVGA_attenuation_reflected()));
}

} // namespace

void MainWindow::startup_sequence()
{
    if (config->get_reset_on_startup())
        safe_reset();
    else
        ui->settings_plainTextEdit->appendPlainText(
            ">\tWarning: Reset is disabled. Settings remain unchanged.\n\tGUI may not accurately reflect the "
            "state of the SG Board!");
    reset_restore();
}

void MainWindow::safe_reset()
{
    apply_readings_rule(ReadingsOccasion::reset_begun);

    VER_parser();
    version_control();

    // A reset reply without ",OK" ends the program after the reply checker's boxes: the exit begins
    // before them.
    // Past the teardown's bound the reply was not awaited: nothing judges it then.
    const QString reset_reply = serial_reset(SG_port, channel_select);
    if (!teardownWaitsOver()) {
        if (!reply_accepted(reset_reply))
            exitAfterFatalNotices([&] { serial_parser(reset_reply); });
        serial_parser(reset_reply);
    }

    // The board is at its power-on state from here; the restore compares the configuration with it.
    takePowerOnModes();

    SG_port.close();
    if (!port_open(&SG_port))
        return;

    if (config->get_target_PA_type() >= 0) {
        serial_parser(serial_set_PA_type(SG_port, channel_select, settings.PA_type));
        serial_parser(serial_clearError(SG_port, channel_select, true));
    }

    ST_parser(true);
    serial_clearError(SG_port, channel_select, true);

    if (settings.RF_enabled != ui->pushButton_RF_enable_1->isChecked()) {
        switchRf(*this, false);
        qDebug() << "It's concerning if you're seeing this; RF output was left enabled following a reset "
                    "procedure";
    }

    apply_readings_rule(ReadingsOccasion::reset_done);
}

void MainWindow::takePowerOnModes()
{
    // Our choice: the members take the board's power-on state when the reset is seen, instead of being
    // read back before the comparison. The start-up's first restore compares with the same values
    // (the members' start values), so it sends what it always did; a restore after a later reset
    // sends every configured mode, since the members no longer hold what the board had before it.
    const BoardSettings power_on;
    settings.ALL_enabled = power_on.ALL_enabled;
    settings.DLL_enabled = power_on.DLL_enabled;
    settings.clock_source = power_on.clock_source;
    // No trigger mode is assumed for a board that just reset, so the restore sends the configured one.
    settings.PWM_trigger_mode = power_on.PWM_trigger_mode;
    showModeState();
    showClockSource();
}

void MainWindow::reset_restore()
{
    qDebug() << "Restoring from Reset";
    sync_to_config();
    handle_SG_type();

    // RF off on the board; the controller's belief, and the RF button with it, follow from the
    // read-back at the end.
    serial_parser(serial_setRF_enable(SG_port, channel_select, false));

    VER_parser();
    version_control();
    startup_check_minmax();
    handle_config_targets();

    PATG_parser();
    const int target_PA_type = config->get_target_PA_type();
    if (target_PA_type >= 0 && target_PA_type != settings.PA_type)
        serial_parser(serial_set_PA_type(SG_port, channel_select, target_PA_type));

    DVGA_enable();

    if (settings.power_control_mode == 0)
        serial_parser(serial_setPower_dbm(SG_port, channel_select, settings.power_dbm_value));
    serial_parser(serial_setFrequency(SG_port, channel_select, settings.freq_value * 1e-6));
    serial_parser(serial_setPhase(SG_port, channel_select, settings.phase_value));
    serial_parser(serial_setPWM_freq(SG_port, channel_select, settings.PWM_freq_value,
                                     settings.PWM_correction_factor, settings.PWM_delay));
    if (settings.ext_trig_mode == 0)
        serial_parser(serial_setPWM_enable(SG_port, channel_select, settings.PWM_enabled,
                                           settings.PWM_duty_cycle_value));

    if (config->get_menu_DLL_enabled())
        serial_parser(serial_setDLL_settings(SG_port, channel_select, settings.DLL_freqLimit_DOWN_value,
                                             settings.DLL_freqLimit_UP_value, settings.DLL_freq_start_value,
                                             settings.DLL_freq_step_value, settings.DLL_threshold_value,
                                             static_cast<int>(settings.DLL_main_delay_value)));

    const bool support_DVGA = config->get_support_DVGA();
    if (config->get_menu_ALL_enabled()) {
        serial_parser(serial_setALL_settings(SG_port, channel_select, settings.ALL_freqLimit_DOWN_value,
                                             settings.ALL_freqLimit_UP_value, settings.ALL_threshold_value));
        if (settings.ALL_enabled && support_DVGA) {
            send_DVGA_forward();
            send_DVGA_reflected();
        } else if (support_DVGA) {
            sendDefaultDvga(*this);
        }
    } else if (support_DVGA) {
        sendDefaultDvga(*this);
    }

    if (config->get_target_RF_enable()) {
        switchRf(*this, true);
        show_notification("CAUTION: RF is auto-enabled", default_notification_time);
    }

    run_all_gets();
    update_labels();
}

void MainWindow::sync_to_config()
{
    for (const ValueButton &row : value_buttons())
        if (row.from_config)
            settings.*row.value = (config->*row.from_config)();
    settings.PA_type = config->get_target_PA_type();
    settings.ext_trig_mode = config->get_ext_triggering_mode();
    settings.PWM_enabled = config->get_PWM_enabled();
    settings.PWM_master_port = config->get_PWM_master_port();
    settings.PWM_master_pin = config->get_PWM_master_pin();
    settings.PWM_slave_port = config->get_PWM_slave_port();
    settings.PWM_slave_pin = config->get_PWM_slave_pin();
    settings.DVGA_amplifier_forward_enabled = config->get_DVGA_forward_amplifier_enabled();
    settings.DVGA_amplifier_reflected_enabled = config->get_DVGA_reflected_amplifier_enabled();
    settings.SWP_maximum_measure_points = config->get_SWP_maximum_measure_points();
    settings.power_control_mode = config->get_power_control_mode();
    settings.AIS_attenuation_value = static_cast<int>(std::trunc(config->get_AIS_attenuation_value()));
}

void MainWindow::handle_SG_type()
{
    const QString reply = serial_getIdentity(SG_port, channel_select);
    // Past the teardown's bound the reply was not awaited: an empty one says nothing of the board.
    if ((!reply.contains("$IDN,") || !reply.contains("\r\n")) && !teardownWaitsOver())
        exitWithFatalNotice("Hardware not recognized!",
                            "The signal generator board is not recognized.\nTerminating program.");

    QString text = reply;
    text.remove("\r\n");
    const QStringList pieces = text.split(",", Qt::KeepEmptyParts);
    // A short reply never reads beyond its last piece: an absent manufacturer or model reads "-".
    SG_manufacturer = pieces.size() > 2 ? pieces.at(2) : QStringLiteral("-");
    SG_board_model = pieces.size() > 3 ? pieces.at(3) : QStringLiteral("-");
    SG_serial_number = pieces.size() > 4 ? pieces.at(4) : QStringLiteral("-");

    ui->SG_board_identity_label_1->hide();
    ui->SG_board_identity_label_2->hide();
}

void MainWindow::handle_config_targets()
{
    Chain_mode_handler();
    PWM_triggering_mode_handler();
    Power_control_mode_handler();
    External_triggering_handler();

    if (config->get_menu_ALL_enabled() && settings.ALL_enabled != config->get_ALL_enabled()) {
        ui->pushButton_ALL_enable_1->setChecked(config->get_ALL_enabled());
        on_pushButton_ALL_enable_1_clicked();
    }
    show_ALL_settings(settings.ALL_enabled);

    if (config->get_menu_DLL_enabled() && settings.DLL_enabled != config->get_DLL_enabled()) {
        ui->pushButton_DLL_enable_1->setChecked(config->get_DLL_enabled());
        on_pushButton_DLL_enable_1_clicked();
    }
    show_DLL_settings(settings.DLL_enabled);

    if (config->get_controls_PWM_enabled() && settings.PWM_enabled != config->get_PWM_enabled()) {
        ui->pushButton_PWM_enable_1->setChecked(config->get_PWM_enabled());
        on_pushButton_PWM_enable_1_clicked();
    }
    show_PWM_settings(settings.PWM_enabled);
}

void MainWindow::run_all_gets()
{
    ST_parser(true);
    VER_parser();
    ECG_parser(true);
    FCG_parser(true);
    PCG_parser();
    if (config->get_read_temperature() > 0)
        PTG_parser(true);
    PWRG_parser();
    PWRDG_parser();
    if (config->get_menu_DLL_enabled()) {
        DLL_DLCG_parser();
        DLL_DLEG_parser();
    }
    PWM_DCG_frequency_parser();
    PWM_DCG_duty_cycle_parser();
    PWM_DCG_PWM_trig_parser();
    PATG_parser();
    CSG_parser();
    if (config->get_menu_ALL_enabled()) {
        RFLG_parser();
        FWDG_parser();
        ALL_ALCG_parser();
        ALL_ALEG_parser();
    }
}

void MainWindow::update_labels()
{
    // The two board-power buttons follow the last button the keypad was opened for.
    const ValueButton *target = value_button(target_parameter_button);
    const bool hide_board_powers = target && (target->label == ValueButton::Label::board_power ||
                                              target->label == ValueButton::Label::hides_board_powers);
    const bool gain_stages_shown = settings.ALL_enabled && config->get_support_DVGA();
    for (const ValueButton &row : value_buttons()) {
        QPushButton *button = ui->*row.button;
        const QString text = trimmedFixed(settings.*row.value * row.scale, row.label_decimals);
        switch (row.label) {
        case ValueButton::Label::refreshed:
        case ValueButton::Label::hides_board_powers:
            button->setText(text);
            break;
        case ValueButton::Label::with_gain_stages:
            if (gain_stages_shown)
                button->setText(text);
            break;
        case ValueButton::Label::board_power:
            if (target == &row)
                button->setText(text);
            else if (hide_board_powers)
                button->setText("-");
            break;
        }
    }
    ui->firmware_version_label_2->setText(SG_firmware_version);
}

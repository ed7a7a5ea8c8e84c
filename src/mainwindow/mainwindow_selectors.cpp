// Settings-page selectors: chain mode (clock source), PWM triggering, power-control mode with the analog
// input, and external triggering; each row's configured-choice handler used by the full restore.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "confighandler.h"
#include "conversions.h"
#include "sglink.h"

#include <QDebug>
#include <QScopedValueRollback>
#include <QTimer>

namespace {

// PA types whose feedforward mode regulates the output power in dBm and watt.
bool isRegulatedPowerPA(int pa_type)
{
    // True only for PA types 17 and 24. For these, the feedforward handler shows the autogain
    // controls and hides the Halq power controls.
    return pa_type == 17 || pa_type == 24;
}

// Clock sources as the board numbers them ("$CSS", "$CSG").
constexpr int clock_source_standalone = 0;
constexpr int clock_source_master = 1;
constexpr int clock_source_slave_end = 2;
constexpr int clock_source_slave_inline = 3;

} // namespace

// ---- Chain mode ---------------------------------------------------------------------------------

void MainWindow::on_pushButton_clock_source_standalone_1_clicked()
{
    select_clock_source(clock_source_standalone);
}

void MainWindow::on_pushButton_clock_source_master_1_clicked()
{
    select_clock_source(clock_source_master);
}

void MainWindow::on_pushButton_clock_source_slave_end_1_clicked()
{
    select_clock_source(clock_source_slave_end);
}

void MainWindow::on_pushButton_clock_source_slave_inline_1_clicked()
{
    select_clock_source(clock_source_slave_inline);
}

// Sends the clock source only when the choice differs from settings.clock_source. Re-clicking the
// selected button, or a restore whose configured source already matches, sends nothing.
// takePowerOnModes resets the member after a reset so the restore does send it.
void MainWindow::select_clock_source(int source)
{
    if (settings.clock_source == source)
        return;
    settings.clock_source = source;
    serial_parser(serial_set_clock_source(SG_port, channel_select, settings.clock_source));
}

void MainWindow::showClockSource()
{
    // Without chain-mode support the row is hidden and its buttons are left alone.
    if (!config->get_support_chain_mode())
        return;
    // shown stays null for a number outside 0–3, which takes the unchecking branch below.
    QPushButton *shown = nullptr;
    switch (settings.clock_source) {
    case clock_source_standalone:
        shown = ui->pushButton_clock_source_standalone_1;
        break;
    case clock_source_master:
        shown = ui->pushButton_clock_source_master_1;
        break;
    case clock_source_slave_end: // its button is hidden: the visible ones show no choice
        shown = ui->pushButton_clock_source_slave_end_1;
        break;
    case clock_source_slave_inline:
        shown = ui->pushButton_clock_source_slave_inline_1;
        break;
    default:
        break;
    }
    // setChecked emits toggled, never clicked, so no slot sends anything. A number the board does not
    // define leaves every button unchecked, which an exclusive group allows only while not exclusive.
    if (shown) {
        shown->setChecked(true);
    } else if (QAbstractButton *checked = chain_mode_buttonGroup.checkedButton()) {
        chain_mode_buttonGroup.setExclusive(false);
        checked->setChecked(false);
        chain_mode_buttonGroup.setExclusive(true);
    }
}

void MainWindow::Chain_mode_handler()
{
    // Without chain-mode support the board is still told standalone (0). This goes straight to the
    // link and bypasses settings.clock_source and the no-change check.
    if (!config->get_support_chain_mode()) {
        serial_parser(serial_set_clock_source(SG_port, channel_select, clock_source_standalone));
        return;
    }
    // click() emits clicked, so the button's slot runs select_clock_source. For example, a
    // configured 1 sends source 1 unless settings.clock_source is already 1. A configured 2 or any
    // unknown number falls to standalone.
    switch (config->get_chain_mode()) {
    case clock_source_master:
        ui->pushButton_clock_source_master_1->click();
        break;
    case clock_source_slave_inline:
        ui->pushButton_clock_source_slave_inline_1->click();
        break;
    default: // the slave-end choice is not offered
        ui->pushButton_clock_source_standalone_1->click();
        break;
    }
}

// ---- PWM triggering -----------------------------------------------------------------------------

void MainWindow::on_pushButton_PWM_triggering_free_running_1_clicked()
{
    select_PWM_trigger_mode(1);
}

void MainWindow::on_pushButton_PWM_triggering_master_1_clicked()
{
    select_PWM_trigger_mode(2);
}

void MainWindow::on_pushButton_PWM_triggering_slave_1_clicked()
{
    select_PWM_trigger_mode(3);
}

// Follows the same change-only rule as the clock source. The port and pin values come from
// settings, which sync_to_config filled from the configuration. The last two arguments are always
// 0 here.
void MainWindow::select_PWM_trigger_mode(int mode)
{
    if (settings.PWM_trigger_mode == mode)
        return;
    settings.PWM_trigger_mode = mode;
    serial_parser(serial_setPWM_triggering(SG_port, channel_select, settings.PWM_trigger_mode,
                                           settings.PWM_slave_port, settings.PWM_slave_pin,
                                           settings.PWM_master_port, settings.PWM_master_pin, 0, 0));
}

void MainWindow::PWM_triggering_mode_handler()
{
    // A refused trigger mode is read back, and the read-back calls this handler again. Re-applying
    // inside that nested call would repeat the refusal without end, so the configured mode is
    // re-applied at most once per outer call (one operator tap, restore step or read-back).
    if (PWM_triggering_reapplying) {
        qDebug() << "PWM triggering mode not re-applied: the board refused it once already";
        return;
    }
    // The rollback puts the flag back when this call returns, the early return below included. The
    // next outer call can therefore re-apply again.
    QScopedValueRollback<bool> reapplying(PWM_triggering_reapplying, true);

    // Unsupported boards are sent free running (1) directly. Neither settings.PWM_trigger_mode nor
    // the buttons change.
    if (!config->get_support_PWM_triggering()) {
        serial_parser(serial_setPWM_triggering(SG_port, channel_select, 1, settings.PWM_slave_port,
                                               settings.PWM_slave_pin, settings.PWM_master_port,
                                               settings.PWM_master_pin, 0, 0));
        return;
    }
    // Configured 2 and 3 select master and slave. Any other number, 1 included, selects free
    // running.
    switch (config->get_PWM_triggering_mode()) {
    case 2:
        ui->pushButton_PWM_triggering_master_1->click();
        break;
    case 3:
        ui->pushButton_PWM_triggering_slave_1->click();
        break;
    default:
        ui->pushButton_PWM_triggering_free_running_1->click();
        break;
    }
}

// ---- Power control ------------------------------------------------------------------------------

void MainWindow::on_pushButton_power_control_normal_1_clicked()
{
    // Normal mode is the only mode that turns autogain on, and it shows only the autogain
    // controls.
    settings.power_control_mode = power_control_normal;
    Analog_input_mode_enable(power_control_normal, settings.AIS_modulation_source);
    serial_parser(serial_setAutoGain_enable(SG_port, channel_select, true));
    show_autogain_controls(true);
    show_power_dbm_standalone_controls(false);
    show_GCS_controls(false);
    show_MCS_controls(false);
    show_Halq_Power_controls(false);
    show_Amplifier_mode_controls(false);

    // ok_check_minmax runs on the duty-cycle button before the stored PWM enable and duty cycle
    // are re-sent. PWM_DCG_parser is called after the send.
    ok_check_minmax(ui->pushButton_PWM_duty_cycle_1);
    serial_parser(
        serial_setPWM_enable(SG_port, channel_select, settings.PWM_enabled, settings.PWM_duty_cycle_value));
    PWM_DCG_parser();
}

void MainWindow::on_pushButton_power_control_analog_1_clicked()
{
    // Analog mode sends no autogain command, so the board keeps whatever autogain state the
    // previous mode set.
    settings.power_control_mode = power_control_analog;
    Analog_input_mode_enable(power_control_analog, settings.AIS_modulation_source);
    show_autogain_controls(false);
    show_power_dbm_standalone_controls(false);
    show_GCS_controls(true);
    show_MCS_controls(true);
    show_Halq_Power_controls(false);
    show_Amplifier_mode_controls(false);

    // The message reports the configured attenuation, which Analog_input_mode_enable has just sent
    // unless the modulation source is 1.
    ui->settings_plainTextEdit->appendPlainText(">\tVGA attenuation set to default value of " +
                                                QString::number(config->get_AIS_attenuation_value()) + "dB.");
}

void MainWindow::on_pushButton_power_control_feedforward_1_clicked()
{
    settings.power_control_mode = power_control_feedforward;
    // Passing power_control_normal instead of the feedforward mode turns the analog input off and
    // stops the IQ/VGA polling.
    Analog_input_mode_enable(power_control_normal, settings.AIS_modulation_source);
    serial_parser(serial_setAutoGain_enable(SG_port, channel_select, false));
    // Which power set point the operator gets depends on the amplifier behind the board.
    const bool standalone = settings.PA_type == 1;
    const bool regulated = isRegulatedPowerPA(settings.PA_type);
    show_autogain_controls(regulated);
    show_power_dbm_standalone_controls(standalone);
    show_GCS_controls(true);
    show_MCS_controls(true);
    show_Halq_Power_controls(!standalone && !regulated);
    show_Amplifier_mode_controls(false);

    PWRDG_parser();
    PWRSGDG_parser();
    MCG_parser(true);
    GCG_parser(true);
    // Both dBm set-point buttons start this mode showing "-" rather than a number.
    ui->pushButton_power_dbm_standalone_1->setText("-");
    ui->pushButton_power_Halq_dbm_1->setText("-");
    ui->pushButton_VGA_attenuation_1->setText(trimmedFixed(settings.VGA_attenuation_value, 1));
    ui->pushButton_IQMod_magnitude_1->setText(trimmedFixed(settings.magnitude_value, 1));
}

// Unlike the other modes, this one never calls show_power_dbm_standalone_controls. That row keeps
// the visibility the previous mode left it.
void MainWindow::on_pushButton_power_control_amplifier_1_clicked()
{
    settings.power_control_mode = power_control_amplifier;
    Analog_input_mode_enable(power_control_normal, settings.AIS_modulation_source);
    serial_parser(serial_setAutoGain_enable(SG_port, channel_select, false));
    show_autogain_controls(false);
    show_GCS_controls(true);
    show_MCS_controls(false);
    show_Halq_Power_controls(false);
    show_Amplifier_mode_controls(true);

    PWRSGDG_parser();
    MCG_parser(true);
    GCG_parser(true);
    ui->pushButton_power_Halq_dbm_1->setText("-");
    ui->pushButton_VGA_attenuation_1->setText(trimmedFixed(settings.VGA_attenuation_value, 1));
    ui->pushButton_IQMod_magnitude_1->setText(trimmedFixed(settings.magnitude_value, 1));
}

// Reads settings.power_control_mode, which sync_to_config copied from the configuration, rather
// than asking the configuration again.
void MainWindow::Power_control_mode_handler()
{
    if (!config->get_support_power_control_modes()) {
        // The slot is called directly, so nothing depends on the button group. The normal button's
        // checked state is left unchanged.
        on_pushButton_power_control_normal_1_clicked();
        return;
    }
    switch (settings.power_control_mode) {
    case power_control_analog:
        ui->pushButton_power_control_analog_1->click();
        break;
    case power_control_feedforward:
        ui->pushButton_power_control_feedforward_1->click();
        break;
    case power_control_amplifier:
        ui->pushButton_power_control_amplifier_1->click();
        break;
    default:
        ui->pushButton_power_control_normal_1->click();
        break;
    }
}

// state is a power-control mode, and only power_control_analog enables the input. mode is the
// modulation source.
void MainWindow::Analog_input_mode_enable(int state, int mode)
{
    // The IQ magnitude and VGA attenuation are polled exactly while analog input is on.
    disconnect(readings_timer, &QTimer::timeout, this, &MainWindow::get_IQmodVGA);
    const bool enable = state == power_control_analog;
    if (enable)
        connect(readings_timer, &QTimer::timeout, this, &MainWindow::get_IQmodVGA);

    // Source 1 maps the ADC range onto attenuation. The ADC minimum gives the maximum dB and the
    // ADC maximum gives the minimum dB.
    if (mode == 1) {
        // The input drives the attenuation: most attenuation at the low end of the ADC range.
        serial_parser(serial_setAnalogInput(SG_port, channel_select, enable, 1,
                                            config->get_AIS_attenuation_max_db(), config->get_AIS_ADC_min(),
                                            config->get_AIS_attenuation_min_db(), config->get_AIS_ADC_max()));
        return;
    }
    // Any other source maps the ADC range onto IQ magnitude in rising order. The configured
    // default attenuation is sent only while enabled.
    serial_parser(serial_setAnalogInput(SG_port, channel_select, enable, 0, config->get_AIS_magnitude_min(),
                                        config->get_AIS_ADC_min(), config->get_AIS_magnitude_max(),
                                        config->get_AIS_ADC_max()));
    if (enable)
        serial_parser(
            serial_setVGA_attenuation(SG_port, channel_select, config->get_AIS_attenuation_value()));
}

// ---- External triggering ------------------------------------------------------------------------

void MainWindow::on_pushButton_external_triggering_OFF_1_clicked()
{
    // Mode 0 means off; External_triggering_handler treats every value except 1 the same way.
    settings.ext_trig_mode = 0;
    External_triggering_enable(false);
    // Amplifier mode keeps the sweep menu disabled.
    if (settings.power_control_mode != power_control_amplifier)
        ui->menu_sweep_Button->setEnabled(true);
}

void MainWindow::on_pushButton_external_triggering_ON_1_clicked()
{
    // The sweep menu is disabled whatever the power-control mode.
    settings.ext_trig_mode = 1;
    External_triggering_enable(true);
    ui->menu_sweep_Button->setEnabled(false);
}

void MainWindow::External_triggering_enable(bool state)
{
    // When turning on, PWM is first switched off through its own slot so its state and button stay
    // consistent. Only then is the external-trigger duty cycle sent.
    if (state) {
        if (settings.PWM_enabled)
            on_pushButton_PWM_enable_1_clicked(false);
        serial_parser(serial_setPWM_DC(SG_port, channel_select, duty_cycle_external_trigger));
    } else {
        serial_parser(serial_setPWM_DC(SG_port, channel_select, duty_cycle_continuous_wave));
        // Only the off path reads the duty cycle back after sending the continuous-wave value.
        PWM_DCG_duty_cycle_parser();
    }
    // The PWM enable button stays unusable for as long as external triggering is on.
    ui->pushButton_PWM_enable_1->setEnabled(!state);
}

void MainWindow::External_triggering_handler()
{
    // setChecked emits no clicked, so the slot is called directly. This re-sends the duty cycle
    // even when the mode has not changed. For example, ext_trig_mode 2 checks OFF and sends the
    // continuous-wave duty cycle.
    if (settings.ext_trig_mode == 1) {
        ui->pushButton_external_triggering_ON_1->setChecked(true);
        on_pushButton_external_triggering_ON_1_clicked();
    } else {
        ui->pushButton_external_triggering_OFF_1->setChecked(true);
        on_pushButton_external_triggering_OFF_1_clicked();
    }
}

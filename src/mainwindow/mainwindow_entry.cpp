// Parameter entry: a tap on a value button opens the keypad on that value; the confirmation clamps
// the value, writes it on the button, sends it to the board with the button's own command and
// refreshes every value button.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "confighandler.h"
#include "conversions.h"
#include "numpad.h"
#include "sglink.h"

namespace {

// Frequencies are kept in Hz and entered in MHz.
constexpr double hz_to_mhz = 1e-6;
constexpr double unscaled = 1;

const QString unit_MHz = QStringLiteral("MHz");
const QString unit_degree = QStringLiteral("°");
const QString unit_dBm = QStringLiteral("dBm");
const QString unit_watt = QStringLiteral("watt");
const QString unit_Hz = QStringLiteral("Hz");
const QString unit_percent = QStringLiteral("%");
const QString unit_dB = QStringLiteral("dB");
const QString unit_volt = QStringLiteral("V");
const QString unit_ms = QStringLiteral("ms");

// The output power's watt value derived from a dBm entry keeps 1 decimal; every other derived power 6.
constexpr int derived_watt_decimals = 1;
constexpr int derived_fine_decimals = 6;

} // namespace

void MainWindow::numpad_parameter_select(QPushButton *button, double *parameter, QString unit, int precision,
                                         double scale, bool period_enable, bool sign_enable)
{
    target_parameter_button = button;
    numpad->setOutputButton(button);
    numpad->load_value(parameter, unit, period_enable, sign_enable, scale);
    ui->stackedWidget_2->setCurrentWidget(ui->numpad_page);
    scale_multiplier = scale;
    this->precision = precision;
}

// Home page
void MainWindow::on_pushButton_frequency_1_clicked()
{
    numpad_parameter_select(ui->pushButton_frequency_1, &settings.freq_value, unit_MHz, 3, hz_to_mhz, true,
                            false);
}

void MainWindow::on_pushButton_phase_1_clicked()
{
    numpad_parameter_select(ui->pushButton_phase_1, &settings.phase_value, unit_degree, 0, unscaled, false,
                            false);
}

void MainWindow::on_pushButton_power_dbm_1_clicked()
{
    numpad_parameter_select(ui->pushButton_power_dbm_1, &settings.power_dbm_value, unit_dBm, 1, unscaled,
                            true, false);
}

void MainWindow::on_pushButton_power_watt_1_clicked()
{
    numpad_parameter_select(ui->pushButton_power_watt_1, &settings.power_watt_value, unit_watt, 1, unscaled,
                            true, false);
}

void MainWindow::on_pushButton_PWM_frequency_1_clicked()
{
    numpad_parameter_select(ui->pushButton_PWM_frequency_1, &settings.PWM_freq_value, unit_Hz, 0, unscaled,
                            false, false);
}

void MainWindow::on_pushButton_PWM_duty_cycle_1_clicked()
{
    numpad_parameter_select(ui->pushButton_PWM_duty_cycle_1, &settings.PWM_duty_cycle_value, unit_percent, 0,
                            unscaled, false, false);
}

void MainWindow::on_pushButton_DLL_step_frequency_1_clicked()
{
    numpad_parameter_select(ui->pushButton_DLL_step_frequency_1, &settings.DLL_freq_step_value, unit_MHz, 2,
                            unscaled, true, false);
}

void MainWindow::on_pushButton_DLL_threshold_1_clicked()
{
    numpad_parameter_select(ui->pushButton_DLL_threshold_1, &settings.DLL_threshold_value, unit_dB, 2,
                            unscaled, true, false);
}

void MainWindow::on_pushButton_ALL_threshold_1_clicked()
{
    numpad_parameter_select(ui->pushButton_ALL_threshold_1, &settings.ALL_threshold_value, unit_volt, 2,
                            unscaled, true, false);
}

void MainWindow::on_pushButton_power_dbm_standalone_1_clicked()
{
    numpad_parameter_select(ui->pushButton_power_dbm_standalone_1, &settings.power_dbm_standalone_value,
                            unit_dBm, 1, unscaled, true, true);
}

void MainWindow::on_pushButton_power_Halq_dbm_1_clicked()
{
    numpad_parameter_select(ui->pushButton_power_Halq_dbm_1, &settings.halq_power_value, unit_dBm, 1,
                            unscaled, true, true);
}

void MainWindow::on_pushButton_VGA_attenuation_1_clicked()
{
    numpad_parameter_select(ui->pushButton_VGA_attenuation_1, &settings.VGA_attenuation_value, unit_dB, 2,
                            unscaled, true, false);
}

void MainWindow::on_pushButton_IQMod_magnitude_1_clicked()
{
    numpad_parameter_select(ui->pushButton_IQMod_magnitude_1, &settings.magnitude_value, unit_percent, 2,
                            unscaled, true, false);
}

// ALL page
void MainWindow::on_pushButton_ALL_frequency_limit_upper_1_clicked()
{
    numpad_parameter_select(ui->pushButton_ALL_frequency_limit_upper_1, &settings.ALL_freqLimit_UP_value,
                            unit_volt, 2, unscaled, true, false);
}

void MainWindow::on_pushButton_ALL_frequency_limit_lower_1_clicked()
{
    numpad_parameter_select(ui->pushButton_ALL_frequency_limit_lower_1, &settings.ALL_freqLimit_DOWN_value,
                            unit_volt, 2, unscaled, true, false);
}

void MainWindow::on_pushButton_ALL_threshold_2_clicked()
{
    numpad_parameter_select(ui->pushButton_ALL_threshold_2, &settings.ALL_threshold_value, unit_volt, 2,
                            unscaled, true, false);
}

void MainWindow::on_pushButton_DVGA_attenuation_forward_1_clicked()
{
    numpad_parameter_select(ui->pushButton_DVGA_attenuation_forward_1, &settings.DVGA_attenuation_forward,
                            unit_dB, 2, unscaled, true, false);
}

void MainWindow::on_pushButton_DVGA_attenuation_reflected_1_clicked()
{
    numpad_parameter_select(ui->pushButton_DVGA_attenuation_reflected_1, &settings.DVGA_attenuation_reflected,
                            unit_dB, 2, unscaled, true, false);
}

// Sweep page
void MainWindow::on_pushButton_SWP_start_frequency_1_clicked()
{
    numpad_parameter_select(ui->pushButton_SWP_start_frequency_1, &settings.SWP_start_freq, unit_MHz, 3,
                            hz_to_mhz, true, false);
}

void MainWindow::on_pushButton_SWP_stop_frequency_1_clicked()
{
    numpad_parameter_select(ui->pushButton_SWP_stop_frequency_1, &settings.SWP_stop_freq, unit_MHz, 3,
                            hz_to_mhz, true, false);
}

void MainWindow::on_pushButton_SWP_step_frequency_1_clicked()
{
    numpad_parameter_select(ui->pushButton_SWP_step_frequency_1, &settings.SWP_step_freq, unit_MHz, 3,
                            hz_to_mhz, true, false);
}

void MainWindow::on_pushButton_SWP_power_dbm_1_clicked()
{
    numpad_parameter_select(ui->pushButton_SWP_power_dbm_1, &settings.SWP_power_dbm, unit_dBm, 1, unscaled,
                            true, false);
}

void MainWindow::on_pushButton_SWP_power_watt_1_clicked()
{
    numpad_parameter_select(ui->pushButton_SWP_power_watt_1, &settings.SWP_power_watt, unit_watt, 1, unscaled,
                            true, false);
}

// DLL page
void MainWindow::on_pushButton_DLL_frequency_limit_lower_1_clicked()
{
    numpad_parameter_select(ui->pushButton_DLL_frequency_limit_lower_1, &settings.DLL_freqLimit_DOWN_value,
                            unit_MHz, 3, unscaled, true, false);
}

void MainWindow::on_pushButton_DLL_frequency_limit_upper_1_clicked()
{
    numpad_parameter_select(ui->pushButton_DLL_frequency_limit_upper_1, &settings.DLL_freqLimit_UP_value,
                            unit_MHz, 3, unscaled, true, false);
}

void MainWindow::on_pushButton_DLL_start_frequency_1_clicked()
{
    numpad_parameter_select(ui->pushButton_DLL_start_frequency_1, &settings.DLL_freq_start_value, unit_MHz, 3,
                            unscaled, true, false);
}

void MainWindow::on_pushButton_DLL_step_frequency_2_clicked()
{
    numpad_parameter_select(ui->pushButton_DLL_step_frequency_2, &settings.DLL_freq_step_value, unit_MHz, 3,
                            unscaled, true, false);
}

void MainWindow::on_pushButton_DLL_threshold_2_clicked()
{
    numpad_parameter_select(ui->pushButton_DLL_threshold_2, &settings.DLL_threshold_value, unit_dB, 2,
                            unscaled, true, false);
}

void MainWindow::on_pushButton_DLL_main_delay_1_clicked()
{
    numpad_parameter_select(ui->pushButton_DLL_main_delay_1, &settings.DLL_main_delay_value, unit_ms, 0,
                            unscaled, false, false);
}

void MainWindow::on_pushButton_power_dbm_2_clicked()
{
    numpad_parameter_select(ui->pushButton_power_dbm_2, &settings.power_dbm_value, unit_dBm, 1, unscaled,
                            true, false);
}

void MainWindow::on_pushButton_power_watt_2_clicked()
{
    numpad_parameter_select(ui->pushButton_power_watt_2, &settings.power_watt_value, unit_watt, 1, unscaled,
                            true, false);
}

void MainWindow::numpad_value_confirmed_handler(QPushButton *button, double *num)
{
    ok_check_minmax(button);
    button->setText(trimmedFixed(*num * scale_multiplier, precision));

    // Each test below is made against the edited button, so exactly its own rows run.
    if (button == ui->pushButton_frequency_1) {
        serial_parser(serial_setFrequency(SG_port, channel_select, settings.freq_value * scale_multiplier));
        if (settings.PA_type == 1) {
            MCG_parser(true);
            GCG_parser(true);
        }
    }
    if (button == ui->pushButton_power_dbm_1 || button == ui->pushButton_power_dbm_2) {
        settings.power_watt_value =
            trimmedFixed(convert_dbm_to_watt(settings.power_dbm_value), derived_watt_decimals).toDouble();
        serial_parser(serial_setPower_dbm(SG_port, channel_select, settings.power_dbm_value));
    }
    if (button == ui->pushButton_power_watt_1 || button == ui->pushButton_power_watt_2) {
        settings.power_dbm_value =
            trimmedFixed(convert_watt_to_dbm(settings.power_watt_value), derived_fine_decimals).toDouble();
        serial_parser(serial_setPower_watt(SG_port, channel_select, settings.power_watt_value));
    }
    if (button == ui->pushButton_phase_1)
        serial_parser(serial_setPhase(SG_port, channel_select, settings.phase_value));
    if (button == ui->pushButton_PWM_frequency_1) {
        serial_parser(serial_setPWM_freq(SG_port, channel_select, settings.PWM_freq_value,
                                         settings.PWM_correction_factor, settings.PWM_delay));
        // The clamp may have raised the duty cycle to the new frequency's minimum.
        serial_parser(serial_setPWM_DC(SG_port, channel_select, settings.PWM_duty_cycle_value));
        show_notification("Minimum duty cycle value is " + QString::number(settings.PWM_duty_cycle_min) +
                              "% at this PWM frequency.",
                          default_notification_time);
    }
    if (button == ui->pushButton_PWM_duty_cycle_1)
        serial_parser(serial_setPWM_DC(SG_port, channel_select, settings.PWM_duty_cycle_value));
    if (button == ui->pushButton_DLL_step_frequency_1 || button == ui->pushButton_DLL_threshold_1 ||
        button == ui->pushButton_DLL_frequency_limit_upper_1 ||
        button == ui->pushButton_DLL_frequency_limit_lower_1 ||
        button == ui->pushButton_DLL_start_frequency_1 || button == ui->pushButton_DLL_step_frequency_2 ||
        button == ui->pushButton_DLL_threshold_2 || button == ui->pushButton_DLL_main_delay_1) {
        serial_parser(serial_setDLL_settings(SG_port, channel_select, settings.DLL_freqLimit_DOWN_value,
                                             settings.DLL_freqLimit_UP_value, settings.DLL_freq_start_value,
                                             settings.DLL_freq_step_value, settings.DLL_threshold_value,
                                             static_cast<int>(settings.DLL_main_delay_value)));
    }
    if (button == ui->pushButton_ALL_threshold_1 || button == ui->pushButton_ALL_frequency_limit_upper_1 ||
        button == ui->pushButton_ALL_frequency_limit_lower_1 || button == ui->pushButton_ALL_threshold_2) {
        serial_parser(serial_setALL_settings(SG_port, channel_select, settings.ALL_freqLimit_DOWN_value,
                                             settings.ALL_freqLimit_UP_value, settings.ALL_threshold_value));
    }
    if (button == ui->pushButton_power_dbm_standalone_1) {
        serial_parser(serial_setPower_dbm(SG_port, channel_select, settings.power_dbm_standalone_value));
        MCG_parser(true);
        GCG_parser(true);
    }
    if (button == ui->pushButton_power_Halq_dbm_1) {
        serial_parser(serial_setHalqPower_dbm(SG_port, channel_select, settings.halq_power_value));
        MCG_parser(true);
        GCG_parser(true);
    }
    if (button == ui->pushButton_VGA_attenuation_1)
        serial_parser(serial_setVGA_attenuation(SG_port, channel_select, settings.VGA_attenuation_value));
    if (button == ui->pushButton_IQMod_magnitude_1)
        serial_parser(serial_setMagnitude(SG_port, channel_select, settings.magnitude_value));
    if (button == ui->pushButton_DVGA_attenuation_forward_1) {
        serial_parser(serial_set_DVGA_forward(SG_port, channel_select,
                                              settings.DVGA_amplifier_forward_enabled,
                                              settings.DVGA_attenuation_forward));
    }
    if (button == ui->pushButton_DVGA_attenuation_reflected_1) {
        serial_parser(serial_set_DVGA_reflected(SG_port, channel_select,
                                                settings.DVGA_amplifier_reflected_enabled,
                                                settings.DVGA_attenuation_reflected));
    }
    // The sweep values go to the board only when a sweep runs.
    if (button == ui->pushButton_SWP_power_dbm_1)
        settings.SWP_power_watt =
            trimmedFixed(convert_dbm_to_watt(settings.SWP_power_dbm), derived_fine_decimals).toDouble();
    if (button == ui->pushButton_SWP_power_watt_1)
        settings.SWP_power_dbm =
            trimmedFixed(convert_watt_to_dbm(settings.SWP_power_watt), derived_fine_decimals).toDouble();

    update_labels();
}

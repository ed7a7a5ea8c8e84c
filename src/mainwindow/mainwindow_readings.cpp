// The live side of the main page: the RF switch, the readings the readings timer drives (power with S11
// or reflection, averaged PA temperature, IQ magnitude and VGA attenuation), the reading units, and the
// reactions to the status supervisor (error word, board reset, RF switched off by the board).

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "confighandler.h"
#include "conversions.h"
#include "readingsizes.h"
#include "sglink.h"
#include "statuscheck.h"

#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// S11 and reflection are shown only from this forward power on (dBm).
constexpr double reflection_threshold_dbm = 30;

const QString no_reading_text = QStringLiteral("-");

// A power in dBm as the label shows it: watt when the unit button is checked, else dBm; 1 decimal.
QString powerText(double dbm, bool watt)
{
    return QString::number(watt ? convert_dbm_to_watt(dbm) : dbm, 'f', 1);
}

// S11 in dB, or the reflection in percent, below the threshold "-" (a forward power that is not a
// number fails the test too).
QString reflectionText(double frw_dbm, double rfl_dbm, bool percent)
{
    if (!(frw_dbm >= reflection_threshold_dbm))
        return no_reading_text;
    if (percent)
        return QString::number(convert_dbm_to_watt(rfl_dbm) / convert_dbm_to_watt(frw_dbm) * 100, 'f', 0);
    return QString::number(rfl_dbm - frw_dbm, 'f', 1);
}

// Whether a new reading shows as the stored one: the same number, sign of a zero included ("-0.0").
bool sameReading(double a, double b)
{
    return a == b && std::signbit(a) == std::signbit(b);
}

// Redraws the three reading labels from the stored readings, each in the unit of its own button.
void drawPowerReadings(MainWindow &w)
{
    w.power_readings_drawn = true;
    w.reading_sizes->setText(w.ui->label_power_forward,
                             powerText(w.PowerFRW_Value, w.ui->pushButton_unit_power_forward_1->isChecked()));
    w.reading_sizes->setText(
        w.ui->label_power_reflected,
        powerText(w.PowerRFL_Value, w.ui->pushButton_unit_power_reflected_1->isChecked()));
    w.reading_sizes->setText(w.ui->label_s11_value, reflectionText(w.PowerFRW_Value, w.PowerRFL_Value,
                                                                   w.ui->pushButton_unit_S11_1->isChecked()));
}

} // namespace

void MainWindow::on_pushButton_RF_enable_1_clicked()
{
    // A tap has already toggled the button and painted its new face. While the outcome is open (the
    // exchange blocks, and a late reply opens the packet-loss box only after its first wait) the button
    // shows the state held before the tap, face and text alike, painted at once; it shows the new
    // state once the reply settles it.
    showRfState();
    // The controller's belief is inverted; the button's checked state is not consulted (it shows the
    // belief, so the tap does what the button showed).
    settings.RF_enabled = !settings.RF_enabled;
    serial_parser(serial_setRF_enable(SG_port, channel_select, settings.RF_enabled));

    // A refused reply has had RF_enabled read back from the board inside the reply checker; the button
    // and the readings follow that state. So a refused switch-off that leaves RF on keeps the status
    // polling running, and a refused switch-on does not start it for RF that is off.
    showRfState();
    apply_readings_rule(settings.RF_enabled ? ReadingsOccasion::rf_switched_on
                                            : ReadingsOccasion::rf_switched_off);
}

void MainWindow::showRfState()
{
    // setChecked emits toggled, never clicked, so the tap slot above does not run.
    ui->pushButton_RF_enable_1->setChecked(settings.RF_enabled);
    ui->pushButton_RF_enable_1->setText(settings.RF_enabled ? RF_on_text : RF_off_text);
    // Painted now, not at the next pass of the event loop: a board exchange that follows blocks it, and
    // the screen would keep the face of the tap meanwhile.
    ui->pushButton_RF_enable_1->repaint();
}

void MainWindow::apply_readings_rule(ReadingsOccasion occasion)
{
    ReadingsFacts facts;
    facts.continuous_readings = config->get_continuous_readings_enabled();
    facts.remote_mode_on = remote_command_mode >= 1;
    facts.booting = bootup;
    facts.rf_on = settings.RF_enabled;
    switch (readingsTimerAction(occasion, facts)) {
    case TimerAction::start:
        readings_timer->start(config->get_polling_rate_data());
        break;
    case TimerAction::stop:
        readings_timer->stop();
        break;
    case TimerAction::keep:
        break;
    }
}

void MainWindow::get_PowerInOut()
{
    // Read into fresh values so that a refused or malformed reply (which leaves them untouched) keeps
    // the stored readings as they are instead of compensating them a second time.
    double frw = std::numeric_limits<double>::quiet_NaN();
    double rfl = std::numeric_limits<double>::quiet_NaN();
    serial_readPower_dbm(SG_port, channel_select, frw, rfl, config->get_console_output_enabled());
    if (!std::isnan(frw) && !std::isnan(rfl)) {
        // Averaged detector readings under PWM are raised back to the pulse power.
        if (config->get_duty_cycle_compensation_enabled() && settings.PWM_enabled) {
            const double compensation = convert_percent_to_dB(settings.PWM_duty_cycle_value);
            frw += compensation;
            rfl += compensation;
        }
        if (!sameReading(frw, PowerFRW_Value) || !sameReading(rfl, PowerRFL_Value)) {
            PowerFRW_Value = frw;
            PowerRFL_Value = rfl;
            power_readings_drawn = false;
        }
    }
    if (!power_readings_drawn)
        drawPowerReadings(*this);
}

void MainWindow::get_Temperature()
{
    PTG_parser(config->get_console_output_enabled());
    const int window = config->get_read_temperature();
    while (!Temperature_array.isEmpty() && Temperature_array.size() > window)
        Temperature_array.removeFirst();
    Temperature_array.append(Temperature_Value);

    double sum = 0;
    for (double reading : Temperature_array)
        sum += reading;
    Temperature_average = sum / Temperature_array.size();
    if (drawn_temperature_average && sameReading(*drawn_temperature_average, Temperature_average))
        return;
    drawn_temperature_average = Temperature_average;
    reading_sizes->setText(ui->label_temperature_2, QString::number(Temperature_average, 'f', 1));
}

void MainWindow::get_IQmodVGA()
{
    MCG_parser(false);
    GCG_parser(false);
    ui->pushButton_VGA_attenuation_1->setText(trimmedFixed(settings.VGA_attenuation_value, 1));
    ui->pushButton_IQMod_magnitude_1->setText(trimmedFixed(settings.magnitude_value, 1));
}

void MainWindow::on_pushButton_unit_power_forward_1_clicked()
{
    change_power_reading_units(ui->pushButton_unit_power_forward_1);
}

void MainWindow::on_pushButton_unit_power_reflected_1_clicked()
{
    change_power_reading_units(ui->pushButton_unit_power_reflected_1);
}

void MainWindow::on_pushButton_unit_S11_1_clicked()
{
    change_power_reading_units(ui->pushButton_unit_S11_1);
}

// All three unit buttons switch together; the labels are redrawn from the stored readings at once.
void MainWindow::change_power_reading_units(QPushButton *button)
{
    const bool linear = button->isChecked();
    ui->pushButton_unit_power_reflected_1->setText(linear ? "watt" : "dBm");
    ui->pushButton_unit_power_forward_1->setText(linear ? "watt" : "dBm");
    ui->pushButton_unit_S11_1->setText(linear ? "%" : "dB");
    ui->S11_title_label->setText(linear ? "Reflection:" : "S11:");
    ui->pushButton_unit_power_forward_1->setChecked(linear);
    ui->pushButton_unit_power_reflected_1->setChecked(linear);
    ui->pushButton_unit_S11_1->setChecked(linear);
    drawPowerReadings(*this);
}

void MainWindow::SG_error_handler(uint32_t *error)
{
    const QStringList messages = status_checker->translate_SG_error(static_cast<int>(*error));
    if (*error != 0) {
        show_warning(messages.join("\n"));
        ui->label_error_2->setText(QString("0x%1").arg(*error, 0, 16));
    } else {
        close_warning();
        ui->label_error_2->setText(status_checker->error_map.value("none"));
    }
}

void MainWindow::SG_reset_handler()
{
    takePowerOnModes();
    reset_restore();
    show_notification("A reset has occured", default_notification_time);
}

void MainWindow::Suppress_RF_enable()
{
    if (!settings.RF_enabled)
        return;
    // As a tap from on to off; the button follows at its end.
    on_pushButton_RF_enable_1_clicked();
}

// Parameter entry: a tap on a value button opens the keypad on that value; the confirmation clamps
// the value, writes it on the button, sends it to the board with the button's own command and
// refreshes every value button. Every value button is one row of the table below.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "confighandler.h"
#include "conversions.h"
#include "numpad.h"
#include "sglink.h"

namespace {

// Frequencies are kept in Hz and entered in MHz.
constexpr double hz_to_mhz = 1e-6;
// Scale for values whose stored and shown numbers are the same; every row that is not a frequency
// kept in Hz uses it, including the DLL frequencies, which are stored in MHz already.
constexpr double unscaled = 1;

// Unit texts handed to the keypad along with the value; several rows share one, e.g. unit_MHz
// serves both the scaled sweep frequencies and the unscaled DLL frequencies.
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
// Used for the watt-to-dBm conversion of the output power and for both sweep-power conversions.
constexpr int derived_fine_decimals = 6;

// What a confirmed value sends to the board (and reads back where the board may adjust it).
void sendFrequency(MainWindow &w)
{
    // scale_multiplier is the scale the keypad was opened with, hz_to_mhz for this row, so the
    // board receives MHz: 2450000000 Hz × 1e-6 gives 2450.
    w.serial_parser(
        serial_setFrequency(w.SG_port, w.channel_select, w.settings.freq_value * w.scale_multiplier));
    // Only PA_type 1 gets the two parsers called with true after the frequency write; other PA
    // types send the frequency alone.
    if (w.settings.PA_type == 1) {
        w.MCG_parser(true);
        w.GCG_parser(true);
    }
}

// Output power entered in dBm: the board gets dBm, and the watt counterpart is stored for the
// refresh.
void sendPowerDbm(MainWindow &w)
{
    // The derived value goes through its text form so that the stored number has exactly the
    // decimals that will be shown, e.g. a conversion result of 12.589 is stored as 12.6.
    w.settings.power_watt_value =
        trimmedFixed(convert_dbm_to_watt(w.settings.power_dbm_value), derived_watt_decimals).toDouble();
    // Runs after the watt derivation, but only the dBm value is sent; the watt value never reaches
    // the board from this row.
    w.serial_parser(serial_setPower_dbm(w.SG_port, w.channel_select, w.settings.power_dbm_value));
}

// Mirror of sendPowerDbm: the watt entry is sent with the watt command, and its dBm counterpart is
// kept at 6 decimals.
void sendPowerWatt(MainWindow &w)
{
    w.settings.power_dbm_value =
        trimmedFixed(convert_watt_to_dbm(w.settings.power_watt_value), derived_fine_decimals).toDouble();
    w.serial_parser(serial_setPower_watt(w.SG_port, w.channel_select, w.settings.power_watt_value));
}

void sendPhase(MainWindow &w)
{
    // The phase row offers no decimal point, so the entry is a whole number of degrees.
    w.serial_parser(serial_setPhase(w.SG_port, w.channel_select, w.settings.phase_value));
}

void sendPWMFrequency(MainWindow &w)
{
    // The correction factor and delay travel with every frequency change; no row in the table
    // edits them, so they keep their configured values.
    w.serial_parser(serial_setPWM_freq(w.SG_port, w.channel_select, w.settings.PWM_freq_value,
                                       w.settings.PWM_correction_factor, w.settings.PWM_delay));
    // The clamp may have raised the duty cycle to the new frequency's minimum.
    w.serial_parser(serial_setPWM_DC(w.SG_port, w.channel_select, w.settings.PWM_duty_cycle_value));
    // Shown after every PWM frequency confirmation, raised or not; ok_check_minmax runs before
    // this send, so PWM_duty_cycle_min already belongs to the new frequency.
    w.show_notification("Minimum duty cycle value is " + QString::number(w.settings.PWM_duty_cycle_min) +
                            "% at this PWM frequency.",
                        MainWindow::default_notification_time);
}

void sendDutyCycle(MainWindow &w)
{
    // Only the duty cycle is sent; the PWM frequency on the board stays as it is.
    w.serial_parser(serial_setPWM_DC(w.SG_port, w.channel_select, w.settings.PWM_duty_cycle_value));
}

void sendDLLSettings(MainWindow &w)
{
    // One command carries all six DLL values, so each DLL row, whichever value it edits, resends
    // the full set as it stands in settings.
    const BoardSettings &s = w.settings;
    // The delay is stored as a double but sent as an int; the cast truncates any fraction, e.g.
    // 12.7 becomes 12.
    w.serial_parser(serial_setDLL_settings(w.SG_port, w.channel_select, s.DLL_freqLimit_DOWN_value,
                                           s.DLL_freqLimit_UP_value, s.DLL_freq_start_value,
                                           s.DLL_freq_step_value, s.DLL_threshold_value,
                                           static_cast<int>(s.DLL_main_delay_value)));
}

void sendALLSettings(MainWindow &w)
{
    const BoardSettings &s = w.settings;
    // Both threshold buttons and both limit buttons end here, so the three ALL values are always
    // sent together.
    w.serial_parser(serial_setALL_settings(w.SG_port, w.channel_select, s.ALL_freqLimit_DOWN_value,
                                           s.ALL_freqLimit_UP_value, s.ALL_threshold_value));
}

void sendStandalonePower(MainWindow &w)
{
    // Uses the same dBm command as the output power, but with the standalone value; that row's
    // keypad also offers a sign, so negative dBm can be entered.
    w.serial_parser(serial_setPower_dbm(w.SG_port, w.channel_select, w.settings.power_dbm_standalone_value));
    // Both parsers run unconditionally here, unlike sendFrequency, which gates them on PA_type.
    w.MCG_parser(true);
    w.GCG_parser(true);
}

void sendHalqPower(MainWindow &w)
{
    // The Halq power has its own command; like the standalone power, it allows a sign and has no
    // configuration getter in its row.
    w.serial_parser(serial_setHalqPower_dbm(w.SG_port, w.channel_select, w.settings.halq_power_value));
    w.MCG_parser(true);
    w.GCG_parser(true);
}

void sendVGAAttenuation(MainWindow &w)
{
    // Sent as entered; the row offers no sign, so the keypad yields no negative attenuation.
    w.serial_parser(serial_setVGA_attenuation(w.SG_port, w.channel_select, w.settings.VGA_attenuation_value));
}

void sendMagnitude(MainWindow &w)
{
    // The magnitude is entered as a percentage with 2 decimals and refreshed with 1.
    w.serial_parser(serial_setMagnitude(w.SG_port, w.channel_select, w.settings.magnitude_value));
}

void sendDVGAForward(MainWindow &w)
{
    // Wrapped so that a member call fits the row's send field, which takes a MainWindow reference.
    w.send_DVGA_forward();
}

void sendDVGAReflected(MainWindow &w)
{
    // Same wrapping as the forward attenuation, for the reflected path.
    w.send_DVGA_reflected();
}

// The sweep values go to the board only when a sweep runs; a power entry only derives its other unit.
void deriveSweepWatt(MainWindow &w)
{
    // No serial command: the sweep power is only stored, and the watt side is kept at 6 decimals.
    w.settings.SWP_power_watt =
        trimmedFixed(convert_dbm_to_watt(w.settings.SWP_power_dbm), derived_fine_decimals).toDouble();
}

void deriveSweepDbm(MainWindow &w)
{
    // Reverse of deriveSweepWatt, also at 6 decimals and also without a board command.
    w.settings.SWP_power_dbm =
        trimmedFixed(convert_watt_to_dbm(w.settings.SWP_power_watt), derived_fine_decimals).toDouble();
}

} // namespace

// clang-format off
#define RFC_BUTTON(name) &Ui::MainWindow::name
// Expands to two row fields: the member name as text through # and its pointer to member, e.g.
// RFC_VALUE(freq_value) gives "freq_value", &BoardSettings::freq_value. RFC_BUTTON yields a
// pointer to a Ui member, resolved against ui with ->*.
#define RFC_VALUE(name) #name, &BoardSettings::name
using Label = ValueButton::Label;
using Edit = WindowEdit;
using Config = ConfigHandler;

// One row per value button: button, edited value, unit, decimals on confirmation (and the keypad's
// precision) and in the refresh, the factor from the stored to the shown value, whether the keypad
// offers a decimal point and a sign, how the refresh shows it, the window end it moves in the limit
// check, what a confirmation sends, and the configuration getter the value starts from.
const QVector<ValueButton> &MainWindow::value_buttons()
{
    // A function-local static built on the first call and kept for the whole run, so pointers to
    // rows returned by value_button stay valid. Each of the 31 buttons appears once, but one value
    // can sit on several buttons with different decimals; DLL_freq_step_value, for example, is
    // entered with 2 decimals on the home page and 3 on the DLL page. A null send only stores the
    // value; a null getter has no configured start value.
    static const QVector<ValueButton> rows = {
        // Home page
        {RFC_BUTTON(pushButton_frequency_1), RFC_VALUE(freq_value), unit_MHz, 3, 3, hz_to_mhz, true, false, Label::refreshed, Edit::none, sendFrequency, &Config::get_frequency_value},
        {RFC_BUTTON(pushButton_phase_1), RFC_VALUE(phase_value), unit_degree, 0, 1, unscaled, false, false, Label::refreshed, Edit::none, sendPhase, &Config::get_phase_value},
        {RFC_BUTTON(pushButton_power_dbm_1), RFC_VALUE(power_dbm_value), unit_dBm, 1, 1, unscaled, true, false, Label::hides_board_powers, Edit::none, sendPowerDbm, &Config::get_power_dbm_value},
        {RFC_BUTTON(pushButton_power_watt_1), RFC_VALUE(power_watt_value), unit_watt, 1, 1, unscaled, true, false, Label::hides_board_powers, Edit::none, sendPowerWatt, &Config::get_power_watt_value},
        {RFC_BUTTON(pushButton_PWM_frequency_1), RFC_VALUE(PWM_freq_value), unit_Hz, 0, 2, unscaled, false, false, Label::refreshed, Edit::none, sendPWMFrequency, &Config::get_PWM_frequency_value},
        {RFC_BUTTON(pushButton_PWM_duty_cycle_1), RFC_VALUE(PWM_duty_cycle_value), unit_percent, 0, 1, unscaled, false, false, Label::refreshed, Edit::none, sendDutyCycle, &Config::get_PWM_duty_cycle_value},
        {RFC_BUTTON(pushButton_DLL_step_frequency_1), RFC_VALUE(DLL_freq_step_value), unit_MHz, 2, 2, unscaled, true, false, Label::refreshed, Edit::none, sendDLLSettings, &Config::get_DLL_frequency_step},
        {RFC_BUTTON(pushButton_DLL_threshold_1), RFC_VALUE(DLL_threshold_value), unit_dB, 2, 2, unscaled, true, false, Label::refreshed, Edit::none, sendDLLSettings, &Config::get_DLL_threshold_db},
        {RFC_BUTTON(pushButton_ALL_threshold_1), RFC_VALUE(ALL_threshold_value), unit_volt, 2, 2, unscaled, true, false, Label::refreshed, Edit::none, sendALLSettings, &Config::get_ALL_threshold_value},
        {RFC_BUTTON(pushButton_power_dbm_standalone_1), RFC_VALUE(power_dbm_standalone_value), unit_dBm, 1, 1, unscaled, true, true, Label::board_power, Edit::none, sendStandalonePower, nullptr},
        {RFC_BUTTON(pushButton_power_Halq_dbm_1), RFC_VALUE(halq_power_value), unit_dBm, 1, 1, unscaled, true, true, Label::board_power, Edit::none, sendHalqPower, nullptr},
        {RFC_BUTTON(pushButton_VGA_attenuation_1), RFC_VALUE(VGA_attenuation_value), unit_dB, 2, 1, unscaled, true, false, Label::hides_board_powers, Edit::none, sendVGAAttenuation, nullptr},
        {RFC_BUTTON(pushButton_IQMod_magnitude_1), RFC_VALUE(magnitude_value), unit_percent, 2, 1, unscaled, true, false, Label::hides_board_powers, Edit::none, sendMagnitude, nullptr},
        // ALL page
        {RFC_BUTTON(pushButton_ALL_frequency_limit_upper_1), RFC_VALUE(ALL_freqLimit_UP_value), unit_volt, 2, 2, unscaled, true, false, Label::refreshed, Edit::ALL_upper, sendALLSettings, &Config::get_ALL_freqLimit_UP_value},
        {RFC_BUTTON(pushButton_ALL_frequency_limit_lower_1), RFC_VALUE(ALL_freqLimit_DOWN_value), unit_volt, 2, 2, unscaled, true, false, Label::refreshed, Edit::ALL_lower, sendALLSettings, &Config::get_ALL_freqLimit_DOWN_value},
        {RFC_BUTTON(pushButton_ALL_threshold_2), RFC_VALUE(ALL_threshold_value), unit_volt, 2, 2, unscaled, true, false, Label::refreshed, Edit::none, sendALLSettings, &Config::get_ALL_threshold_value},
        {RFC_BUTTON(pushButton_DVGA_attenuation_forward_1), RFC_VALUE(DVGA_attenuation_forward), unit_dB, 2, 2, unscaled, true, false, Label::with_gain_stages, Edit::none, sendDVGAForward, &Config::get_DVGA_forward_attenuation},
        {RFC_BUTTON(pushButton_DVGA_attenuation_reflected_1), RFC_VALUE(DVGA_attenuation_reflected), unit_dB, 2, 2, unscaled, true, false, Label::with_gain_stages, Edit::none, sendDVGAReflected, &Config::get_DVGA_reflected_attenuation},
        // Sweep page
        {RFC_BUTTON(pushButton_SWP_start_frequency_1), RFC_VALUE(SWP_start_freq), unit_MHz, 3, 3, hz_to_mhz, true, false, Label::refreshed, Edit::SWP_start, nullptr, &Config::get_SWP_start_freq},
        {RFC_BUTTON(pushButton_SWP_stop_frequency_1), RFC_VALUE(SWP_stop_freq), unit_MHz, 3, 3, hz_to_mhz, true, false, Label::refreshed, Edit::SWP_stop, nullptr, &Config::get_SWP_stop_freq},
        {RFC_BUTTON(pushButton_SWP_step_frequency_1), RFC_VALUE(SWP_step_freq), unit_MHz, 3, 3, hz_to_mhz, true, false, Label::refreshed, Edit::none, nullptr, &Config::get_SWP_step_freq},
        {RFC_BUTTON(pushButton_SWP_power_dbm_1), RFC_VALUE(SWP_power_dbm), unit_dBm, 1, 1, unscaled, true, false, Label::hides_board_powers, Edit::none, deriveSweepWatt, &Config::get_SWP_power_dbm},
        {RFC_BUTTON(pushButton_SWP_power_watt_1), RFC_VALUE(SWP_power_watt), unit_watt, 1, 1, unscaled, true, false, Label::hides_board_powers, Edit::none, deriveSweepDbm, &Config::get_SWP_power_watt},
        // DLL page
        {RFC_BUTTON(pushButton_DLL_frequency_limit_lower_1), RFC_VALUE(DLL_freqLimit_DOWN_value), unit_MHz, 3, 2, unscaled, true, false, Label::refreshed, Edit::DLL_lower, sendDLLSettings, &Config::get_DLL_freqLimit_DOWN},
        {RFC_BUTTON(pushButton_DLL_frequency_limit_upper_1), RFC_VALUE(DLL_freqLimit_UP_value), unit_MHz, 3, 2, unscaled, true, false, Label::refreshed, Edit::DLL_upper, sendDLLSettings, &Config::get_DLL_freqLimit_UP},
        {RFC_BUTTON(pushButton_DLL_start_frequency_1), RFC_VALUE(DLL_freq_start_value), unit_MHz, 3, 2, unscaled, true, false, Label::refreshed, Edit::none, sendDLLSettings, &Config::get_DLL_frequency_start},
        {RFC_BUTTON(pushButton_DLL_step_frequency_2), RFC_VALUE(DLL_freq_step_value), unit_MHz, 3, 2, unscaled, true, false, Label::refreshed, Edit::none, sendDLLSettings, &Config::get_DLL_frequency_step},
        {RFC_BUTTON(pushButton_DLL_threshold_2), RFC_VALUE(DLL_threshold_value), unit_dB, 2, 2, unscaled, true, false, Label::refreshed, Edit::none, sendDLLSettings, &Config::get_DLL_threshold_db},
        {RFC_BUTTON(pushButton_DLL_main_delay_1), RFC_VALUE(DLL_main_delay_value), unit_ms, 0, 2, unscaled, false, false, Label::refreshed, Edit::none, sendDLLSettings, &Config::get_DLL_delay_ms},
        {RFC_BUTTON(pushButton_power_dbm_2), RFC_VALUE(power_dbm_value), unit_dBm, 1, 1, unscaled, true, false, Label::hides_board_powers, Edit::none, sendPowerDbm, &Config::get_power_dbm_value},
        {RFC_BUTTON(pushButton_power_watt_2), RFC_VALUE(power_watt_value), unit_watt, 1, 1, unscaled, true, false, Label::hides_board_powers, Edit::none, sendPowerWatt, &Config::get_power_watt_value},
    };
    // Returned by reference, so no caller copies the table.
    return rows;
}

#undef RFC_BUTTON
#undef RFC_VALUE
// clang-format on

const ValueButton *MainWindow::value_button(QPushButton *button) const
{
    // A linear search over the table; since every button appears in one row only, the first match
    // is the sole match.
    for (const ValueButton &row : value_buttons())
        if (ui->*row.button == button)
            return &row;
    // A button outside the table; ok_check_minmax then moves no window end, and the confirmation
    // handler sends nothing.
    return nullptr;
}

void MainWindow::edit_value_button(QPushButton *button)
{
    // Precondition: the button has a row. Every slot below passes one of the buttons in the table.
    const ValueButton *row = value_button(button);
    // The keypad receives a pointer into settings, so a confirmed entry is written straight into
    // the stored setting, which is then the value the check and the send read.
    numpad_parameter_select(button, &(settings.*row->value), row->unit, row->entry_decimals, row->scale,
                            row->period_enable, row->sign_enable);
}

void MainWindow::numpad_parameter_select(QPushButton *button, double *parameter, QString unit, int precision,
                                         double scale, bool period_enable, bool sign_enable)
{
    // Remembers the button under edit; the keypad is told the same button next.
    target_parameter_button = button;
    numpad->setOutputButton(button);
    numpad->load_value(parameter, unit, period_enable, sign_enable, scale);
    // The keypad page replaces the logo page in the lower stack until OK or a menu switch brings
    // the logo back.
    ui->stackedWidget_2->setCurrentWidget(ui->numpad_page);
    // scale_multiplier and precision are window-wide state read later by the confirmation handler
    // and by sendFrequency. Opening another button before confirming overwrites them, so they
    // always belong to the most recently opened row.
    scale_multiplier = scale;
    this->precision = precision;
}

// The value buttons' slots, bound by name: each opens the keypad on its own row.
// Home page
void MainWindow::on_pushButton_frequency_1_clicked()
{
    edit_value_button(ui->pushButton_frequency_1);
}

void MainWindow::on_pushButton_phase_1_clicked()
{
    edit_value_button(ui->pushButton_phase_1);
}

void MainWindow::on_pushButton_power_dbm_1_clicked()
{
    edit_value_button(ui->pushButton_power_dbm_1);
}

void MainWindow::on_pushButton_power_watt_1_clicked()
{
    edit_value_button(ui->pushButton_power_watt_1);
}

void MainWindow::on_pushButton_PWM_frequency_1_clicked()
{
    edit_value_button(ui->pushButton_PWM_frequency_1);
}

void MainWindow::on_pushButton_PWM_duty_cycle_1_clicked()
{
    edit_value_button(ui->pushButton_PWM_duty_cycle_1);
}

void MainWindow::on_pushButton_DLL_step_frequency_1_clicked()
{
    edit_value_button(ui->pushButton_DLL_step_frequency_1);
}

void MainWindow::on_pushButton_DLL_threshold_1_clicked()
{
    edit_value_button(ui->pushButton_DLL_threshold_1);
}

void MainWindow::on_pushButton_ALL_threshold_1_clicked()
{
    edit_value_button(ui->pushButton_ALL_threshold_1);
}

void MainWindow::on_pushButton_power_dbm_standalone_1_clicked()
{
    edit_value_button(ui->pushButton_power_dbm_standalone_1);
}

void MainWindow::on_pushButton_power_Halq_dbm_1_clicked()
{
    edit_value_button(ui->pushButton_power_Halq_dbm_1);
}

void MainWindow::on_pushButton_VGA_attenuation_1_clicked()
{
    edit_value_button(ui->pushButton_VGA_attenuation_1);
}

void MainWindow::on_pushButton_IQMod_magnitude_1_clicked()
{
    edit_value_button(ui->pushButton_IQMod_magnitude_1);
}

// ALL page
void MainWindow::on_pushButton_ALL_frequency_limit_upper_1_clicked()
{
    // The ALL window ends are the only ALL-page rows with a window edit, so only these can move a
    // limit during the check.
    edit_value_button(ui->pushButton_ALL_frequency_limit_upper_1);
}

void MainWindow::on_pushButton_ALL_frequency_limit_lower_1_clicked()
{
    edit_value_button(ui->pushButton_ALL_frequency_limit_lower_1);
}

void MainWindow::on_pushButton_ALL_threshold_2_clicked()
{
    edit_value_button(ui->pushButton_ALL_threshold_2);
}

void MainWindow::on_pushButton_DVGA_attenuation_forward_1_clicked()
{
    edit_value_button(ui->pushButton_DVGA_attenuation_forward_1);
}

void MainWindow::on_pushButton_DVGA_attenuation_reflected_1_clicked()
{
    edit_value_button(ui->pushButton_DVGA_attenuation_reflected_1);
}

// Sweep page
void MainWindow::on_pushButton_SWP_start_frequency_1_clicked()
{
    // The sweep start and stop rows move their own window ends in the check; step, power and the
    // others move none.
    edit_value_button(ui->pushButton_SWP_start_frequency_1);
}

void MainWindow::on_pushButton_SWP_stop_frequency_1_clicked()
{
    edit_value_button(ui->pushButton_SWP_stop_frequency_1);
}

void MainWindow::on_pushButton_SWP_step_frequency_1_clicked()
{
    edit_value_button(ui->pushButton_SWP_step_frequency_1);
}

void MainWindow::on_pushButton_SWP_power_dbm_1_clicked()
{
    edit_value_button(ui->pushButton_SWP_power_dbm_1);
}

void MainWindow::on_pushButton_SWP_power_watt_1_clicked()
{
    edit_value_button(ui->pushButton_SWP_power_watt_1);
}

// DLL page
void MainWindow::on_pushButton_DLL_frequency_limit_lower_1_clicked()
{
    edit_value_button(ui->pushButton_DLL_frequency_limit_lower_1);
}

void MainWindow::on_pushButton_DLL_frequency_limit_upper_1_clicked()
{
    edit_value_button(ui->pushButton_DLL_frequency_limit_upper_1);
}

void MainWindow::on_pushButton_DLL_start_frequency_1_clicked()
{
    edit_value_button(ui->pushButton_DLL_start_frequency_1);
}

void MainWindow::on_pushButton_DLL_step_frequency_2_clicked()
{
    // Edits the same DLL_freq_step_value as the home page's step button; update_labels keeps the
    // two in step.
    edit_value_button(ui->pushButton_DLL_step_frequency_2);
}

void MainWindow::on_pushButton_DLL_threshold_2_clicked()
{
    edit_value_button(ui->pushButton_DLL_threshold_2);
}

void MainWindow::on_pushButton_DLL_main_delay_1_clicked()
{
    edit_value_button(ui->pushButton_DLL_main_delay_1);
}

void MainWindow::on_pushButton_power_dbm_2_clicked()
{
    // A second button for power_dbm_value; confirming on either page refreshes both through
    // update_labels.
    edit_value_button(ui->pushButton_power_dbm_2);
}

void MainWindow::on_pushButton_power_watt_2_clicked()
{
    edit_value_button(ui->pushButton_power_watt_2);
}

// Order matters: clamp, then label, then send, then refresh, so the button and the board both see
// the clamped value rather than the raw entry.
void MainWindow::numpad_value_confirmed_handler(QPushButton *button, double *num)
{
    // May change the value that num points at and, for a window-end row, a neighbouring limit too;
    // notices are shown for any change.
    ok_check_minmax(button);
    // Uses the scale and decimals of the row opened last, e.g. 2450123456 Hz × 1e-6 at 3 decimals
    // shows 2450.123.
    button->setText(trimmedFixed(*num * scale_multiplier, precision));
    const ValueButton *row = value_button(button);
    // The sweep frequency rows have no send, so their confirmation only stores and refreshes.
    if (row && row->send)
        row->send(*this);
    // Refreshes every value button, so duplicates and derived counterparts, such as the watt value
    // after a dBm entry, show the new values.
    update_labels();
}

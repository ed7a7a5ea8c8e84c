// Operating modes (CW, PWM, ALL, DLL) with their exclusions, the DLL lock indication, the forward and
// reflected detector gain stages (DVGA), the ALL reference page and the control-group operations.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "confighandler.h"
#include "conversions.h"
#include "sglink.h"

#include <QTimer>

#include <initializer_list>

namespace {

const QString amplifier_on_text = QStringLiteral("ON");
const QString amplifier_off_text = QStringLiteral("OFF");

// Analog-input modulation sources: the VGA attenuation while ALL is on, else the IQ magnitude.
constexpr int modulation_source_attenuation = 1;
constexpr int modulation_source_magnitude = 0;
// Power-control mode in which the analog input sets the power (PWM stays as it is on a CW tap).
constexpr int power_control_analog_input = 1;

// Closing the keypad means showing the logo page; done only when the keypad edits one of `buttons`,
// the buttons the calling operation may hide or disable.
void closeKeypadIfEditing(MainWindow &w, std::initializer_list<QPushButton *> buttons)
{
    for (QPushButton *button : buttons) {
        if (w.target_parameter_button == button) {
            w.ui->stackedWidget_2->setCurrentWidget(w.ui->logo_page);
            return;
        }
    }
}

// CW is checked exactly when PWM, ALL and DLL are all off.
void updateCwButton(MainWindow &w)
{
    const bool cw = !(w.settings.ALL_enabled || w.settings.DLL_enabled || w.settings.PWM_enabled);
    if (w.ui->pushButton_CW_enable_1->isChecked() != cw)
        w.ui->pushButton_CW_enable_1->setChecked(cw);
}

// The three DLL lock labels show while the DLL is on, however it came on (a tap, the restore, a
// read-back), and wherever they show, the frequency indication runs on the readings timer, so they
// show a live value. One connection is enough: showing them again adds no second one. The indication
// disconnects itself at its first tick after the DLL is off.
void showDllLockLabels(MainWindow &w)
{
    w.ui->label_DLL_frequency_lock_1->setVisible(w.settings.DLL_enabled);
    w.ui->label_DLL_frequency_lock_2->setVisible(w.settings.DLL_enabled);
    w.ui->label_DLL_frequency_lock_3->setVisible(w.settings.DLL_enabled);
    if (w.settings.DLL_enabled)
        QObject::connect(w.readings_timer, &QTimer::timeout, &w, &MainWindow::DLL_frequency_indication,
                         Qt::UniqueConnection);
}

void showAmplifierState(QPushButton *button, bool on)
{
    button->setText(on ? amplifier_on_text : amplifier_off_text);
    button->setChecked(on);
}

} // namespace

void MainWindow::PWM_mode_enable(bool state)
{
    show_PWM_settings(state);
    // As for ALL and DLL: the flag follows the tap before the exchange, so that a refusal's duty-cycle
    // read-back has the last word.
    settings.PWM_enabled = state;
    serial_parser(serial_setPWM_enable(SG_port, channel_select, state, settings.PWM_duty_cycle_value));
    settings.AIS_modulation_source =
        settings.ALL_enabled ? modulation_source_attenuation : modulation_source_magnitude;
    Analog_input_mode_enable(settings.power_control_mode, settings.AIS_modulation_source);
    // The PWM button, its settings and CW show the flag as the exchange left it (setChecked emits
    // toggled, never clicked): after a refusal exactly one of PWM and CW is checked, the one the board
    // reports.
    ui->pushButton_PWM_enable_1->setChecked(settings.PWM_enabled);
    show_PWM_settings(settings.PWM_enabled);
    updateCwButton(*this);
}

void MainWindow::ALL_mode_enable(bool state)
{
    if (config->get_menu_ALL_enabled()) {
        show_ALL_settings(state);
        // The flag follows the tap before the exchange, so that a refusal's read-back inside the reply
        // checker has the last word.
        settings.ALL_enabled = state;
        serial_parser(serial_setALL_enable(SG_port, channel_select, state));
    }
    updateCwButton(*this);
}

void MainWindow::DLL_mode_enable(bool state)
{
    show_DLL_settings(state);
    // As for ALL: a refusal's read-back overrides the requested state.
    settings.DLL_enabled = state;
    serial_parser(serial_setDLL_enable(SG_port, channel_select, state));
    showDllLockLabels(*this);
    updateCwButton(*this);
}

void MainWindow::showModeState()
{
    // setChecked emits toggled, never clicked, so no tap slot runs.
    ui->pushButton_DLL_enable_1->setChecked(settings.DLL_enabled);
    show_DLL_settings(settings.DLL_enabled);
    showDllLockLabels(*this);
    // Without the ALL menu the controller never switches ALL; its button stays as the taps leave it.
    if (config->get_menu_ALL_enabled()) {
        ui->pushButton_ALL_enable_1->setChecked(settings.ALL_enabled);
        show_ALL_settings(settings.ALL_enabled);
    }
    updateCwButton(*this);
}

void MainWindow::DLL_frequency_indication()
{
    FCG_parser(config->get_console_output_enabled());
    const QString mhz = trimmedFixed(settings.freq_value * 1e-6, 3);
    ui->pushButton_frequency_1->setText(mhz);
    ui->label_DLL_frequency_lock_2->setText(mhz);
    // The first tick after DLL is switched off still reads once, then the indication stops.
    if (!settings.DLL_enabled)
        disconnect(readings_timer, &QTimer::timeout, this, &MainWindow::DLL_frequency_indication);
}

void MainWindow::on_pushButton_CW_enable_1_clicked()
{
    const bool analog_input = settings.power_control_mode == power_control_analog_input;
    if (!analog_input)
        PWM_mode_enable(false);
    ALL_mode_enable(false);
    DLL_mode_enable(false);
    // The PWM button is left as PWM_mode_enable set it from the flag: a refused switch-off's read-back
    // has the last word, so exactly one of CW and PWM shows checked, the one the board reports.
    ui->pushButton_ALL_enable_1->setChecked(false);
    // A refused switch-off leaves its loop's button showing what the read-back found.
    showModeState();
    closeKeypadIfEditing(*this, {ui->pushButton_DLL_threshold_1, ui->pushButton_DLL_step_frequency_1,
                                 ui->pushButton_ALL_threshold_1, ui->pushButton_PWM_duty_cycle_1,
                                 ui->pushButton_PWM_frequency_1});
    DVGA_enable();
}

// Both overloads are bound to the button, so one tap runs this one and then the (bool) one.
void MainWindow::on_pushButton_PWM_enable_1_clicked()
{
    PWM_mode_enable(ui->pushButton_PWM_enable_1->isChecked());
    closeKeypadIfEditing(*this, {ui->pushButton_PWM_duty_cycle_1, ui->pushButton_PWM_frequency_1});
}

void MainWindow::on_pushButton_PWM_enable_1_clicked(bool state)
{
    PWM_mode_enable(state);
    closeKeypadIfEditing(*this, {ui->pushButton_PWM_duty_cycle_1, ui->pushButton_PWM_frequency_1});
}

void MainWindow::on_pushButton_ALL_enable_1_clicked()
{
    // The tapped state is taken first: a read-back while the other loop goes off redraws the buttons.
    const bool requested = ui->pushButton_ALL_enable_1->isChecked();
    // The other loop goes off before this one goes on.
    if (config->get_menu_ALL_enabled()) {
        DLL_mode_enable(false);
        ALL_mode_enable(requested);
        showModeState();
    } else {
        // Without the ALL menu the tap switches nothing: the button goes back to the state held.
        ui->pushButton_ALL_enable_1->setChecked(settings.ALL_enabled);
    }
    closeKeypadIfEditing(*this, {ui->pushButton_ALL_threshold_1, ui->pushButton_DLL_threshold_1,
                                 ui->pushButton_DLL_step_frequency_1});
    DVGA_enable();
}

void MainWindow::on_pushButton_DLL_enable_1_clicked()
{
    // The tapped state is taken first: a read-back while ALL goes off redraws the buttons.
    const bool requested = ui->pushButton_DLL_enable_1->isChecked();
    if (config->get_menu_ALL_enabled())
        ALL_mode_enable(false);
    DLL_mode_enable(requested);
    ui->pushButton_ALL_enable_1->setChecked(false);
    showModeState();
    closeKeypadIfEditing(*this, {ui->pushButton_DLL_threshold_1, ui->pushButton_DLL_step_frequency_1,
                                 ui->pushButton_ALL_threshold_1});
    DVGA_enable();
}

void MainWindow::DVGA_enable()
{
    const bool support = config->get_support_DVGA();
    if (!settings.ALL_enabled) {
        // The stages run with their configured defaults; the stored settings wait for ALL.
        if (support) {
            const bool forward_on = config->get_default_DVGA_amplifier_forward_enabled();
            const double forward_dB = config->get_default_DVGA_attenuation_forward();
            if (serial_parser(serial_set_DVGA_forward(SG_port, channel_select, forward_on, forward_dB))) {
                ui->pushButton_DVGA_attenuation_forward_1->setText(trimmedFixed(forward_dB, 2));
                showAmplifierState(ui->pushButton_DVGA_amplifier_forward_1, forward_on);
            }
            const bool reflected_on = config->get_default_DVGA_amplifier_reflected_enabled();
            const double reflected_dB = config->get_default_DVGA_attenuation_reflected();
            if (serial_parser(
                    serial_set_DVGA_reflected(SG_port, channel_select, reflected_on, reflected_dB))) {
                ui->pushButton_DVGA_attenuation_reflected_1->setText(trimmedFixed(reflected_dB, 2));
                showAmplifierState(ui->pushButton_DVGA_amplifier_reflected_1, reflected_on);
            }
        }
        closeKeypadIfEditing(
            *this, {ui->pushButton_DVGA_attenuation_forward_1, ui->pushButton_DVGA_attenuation_reflected_1});
        settings.AIS_modulation_source = modulation_source_magnitude;
        Analog_input_mode_enable(settings.power_control_mode, modulation_source_magnitude);
    } else {
        if (support) {
            send_DVGA_forward();
            send_DVGA_reflected();
        }
        update_labels();
        showAmplifierState(ui->pushButton_DVGA_amplifier_forward_1, settings.DVGA_amplifier_forward_enabled);
        showAmplifierState(ui->pushButton_DVGA_amplifier_reflected_1,
                           settings.DVGA_amplifier_reflected_enabled);
        settings.AIS_modulation_source = modulation_source_attenuation;
        Analog_input_mode_enable(settings.power_control_mode, modulation_source_attenuation);
    }

    const bool operator_settable = support && ui->pushButton_ALL_enable_1->isChecked();
    for (QWidget *widget : std::initializer_list<QWidget *>{
             ui->pushButton_DVGA_attenuation_forward_1, ui->label_DVGA_attenuation_forward_1,
             ui->pushButton_DVGA_amplifier_forward_1, ui->label_DVGA_amplifier_forward_1,
             ui->pushButton_DVGA_attenuation_reflected_1, ui->label_DVGA_attenuation_reflected_1,
             ui->pushButton_DVGA_amplifier_reflected_1, ui->label_DVGA_amplifier_reflected_1})
        widget->setEnabled(operator_settable);
}

void MainWindow::on_pushButton_DVGA_amplifier_forward_1_clicked()
{
    ui->stackedWidget_2->setCurrentWidget(ui->logo_page);
    settings.DVGA_amplifier_forward_enabled = ui->pushButton_DVGA_amplifier_forward_1->isChecked();
    ui->pushButton_DVGA_amplifier_forward_1->setText(
        settings.DVGA_amplifier_forward_enabled ? amplifier_on_text : amplifier_off_text);
    send_DVGA_forward();
}

void MainWindow::on_pushButton_DVGA_amplifier_reflected_1_clicked()
{
    ui->stackedWidget_2->setCurrentWidget(ui->logo_page);
    settings.DVGA_amplifier_reflected_enabled = ui->pushButton_DVGA_amplifier_reflected_1->isChecked();
    ui->pushButton_DVGA_amplifier_reflected_1->setText(
        settings.DVGA_amplifier_reflected_enabled ? amplifier_on_text : amplifier_off_text);
    send_DVGA_reflected();
}

void MainWindow::send_DVGA_forward()
{
    serial_parser(serial_set_DVGA_forward(SG_port, channel_select, settings.DVGA_amplifier_forward_enabled,
                                          settings.DVGA_attenuation_forward));
}

void MainWindow::send_DVGA_reflected()
{
    serial_parser(serial_set_DVGA_reflected(SG_port, channel_select,
                                            settings.DVGA_amplifier_reflected_enabled,
                                            settings.DVGA_attenuation_reflected));
}

void MainWindow::on_pushButton_ALL_reference_open_clicked()
{
    if (settings.RF_enabled) {
        // A disabled RF button (amplifier mode) ignores click(), so the tap is replayed by hand:
        // RF must be off before the reference page shows.
        if (ui->pushButton_RF_enable_1->isEnabled()) {
            ui->pushButton_RF_enable_1->click();
        } else {
            ui->pushButton_RF_enable_1->toggle();
            on_pushButton_RF_enable_1_clicked();
        }
    }
    ui->stackedWidget_3->setCurrentWidget(ui->ALL_reference_page);
}

void MainWindow::on_pushButton_ALL_reference_back_clicked()
{
    ui->stackedWidget_3->setCurrentWidget(ui->Main_page);
}

void MainWindow::show_PWM_settings(bool input)
{
    for (QWidget *widget :
         std::initializer_list<QWidget *>{ui->PWM_freq_label, ui->PWM_dc_label,
                                          ui->pushButton_PWM_frequency_1, ui->pushButton_PWM_duty_cycle_1})
        widget->setVisible(input);
}

void MainWindow::show_DLL_settings(bool input)
{
    for (QWidget *widget : std::initializer_list<QWidget *>{ui->DLL_stepFreq_label, ui->DLL_threshold_label,
                                                            ui->pushButton_DLL_step_frequency_1,
                                                            ui->pushButton_DLL_threshold_1})
        widget->setVisible(input);
}

void MainWindow::show_ALL_settings(bool input)
{
    for (QWidget *widget : std::initializer_list<QWidget *>{ui->ALL_threshold_label, ui->label_3,
                                                            ui->pushButton_ALL_threshold_1})
        widget->setVisible(input);
}

void MainWindow::show_autogain_controls(bool enable)
{
    for (QWidget *widget : std::initializer_list<QWidget *>{
             ui->pushButton_power_dbm_1, ui->pwr_dbm_label, ui->pushButton_power_watt_1, ui->pwr_watt_label,
             ui->pushButton_power_dbm_2, ui->DLL_power_dbm_label, ui->pushButton_power_watt_2,
             ui->DLL_power_watt_label})
        widget->setEnabled(enable);
    // Only the home page's power rows are hidden; the DLL page's stay visible, disabled.
    for (QWidget *widget : std::initializer_list<QWidget *>{ui->pushButton_power_dbm_1, ui->pwr_dbm_label,
                                                            ui->pushButton_power_watt_1, ui->pwr_watt_label})
        widget->setVisible(enable);
    for (QWidget *widget :
         std::initializer_list<QWidget *>{ui->SWP_power_dbm_label, ui->SWP_power_watt_label,
                                          ui->pushButton_SWP_power_dbm_1, ui->pushButton_SWP_power_watt_1})
        widget->setEnabled(enable);
}

void MainWindow::show_Amplifier_mode_controls(bool enable)
{
    for (QWidget *widget : std::initializer_list<QWidget *>{
             ui->pushButton_RF_enable_1, ui->label_power_Halq_dbm_1, ui->pushButton_power_Halq_dbm_1,
             ui->pushButton_IQMod_magnitude_1, ui->label_IQMod_magnitude_1, ui->pushButton_frequency_1,
             ui->freq_label, ui->pushButton_phase_1, ui->phase_label})
        widget->setEnabled(!enable);
    // External triggering keeps the sweep menu disabled whatever the amplifier mode says.
    ui->menu_sweep_Button->setEnabled(settings.ext_trig_mode == 0 ? !enable : false);
}

void MainWindow::show_power_dbm_standalone_controls(bool input)
{
    ui->label_power_dbm_standalone_1->setVisible(input);
    ui->pushButton_power_dbm_standalone_1->setVisible(input);
}

void MainWindow::show_Halq_Power_controls(bool input)
{
    ui->label_power_Halq_dbm_1->setVisible(input);
    ui->pushButton_power_Halq_dbm_1->setVisible(input);
}

void MainWindow::show_GCS_controls(bool input)
{
    ui->label_VGA_attenuation_1->setVisible(input);
    ui->pushButton_VGA_attenuation_1->setVisible(input);
}

void MainWindow::show_MCS_controls(bool input)
{
    ui->label_IQMod_magnitude_1->setVisible(input);
    ui->pushButton_IQMod_magnitude_1->setVisible(input);
}

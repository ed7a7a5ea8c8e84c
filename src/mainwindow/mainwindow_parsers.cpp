// The reply checker that judges every set command's reply, and the read-back parsers that query one
// setting each and store what a matching reply holds (readback.h parses the replies).

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "confighandler.h"
#include "conversions.h"
#include "notice.h"
#include "readback.h"
#include "sglink.h"
#include "terminate.h"

#include <QDebug>

#include <functional>

// A reply counts as accepted when ",OK\r\n" appears anywhere in it, found by a substring search,
// so the acceptance need not stand at the start of the text.
bool MainWindow::reply_accepted(const QString &reply)
{
    return reply.contains(",OK\r\n");
}

// Returns true for an accepted reply. Otherwise it shows the error popup, reads back the one
// setting the reply's tag names, and returns false. The mode switches set their flag before
// calling this, so the read-back's value overrides the request when the board refuses.
bool MainWindow::serial_parser(QString status)
{
    bool result = true;

    // Splitting on CRLF and dropping the empty parts counts the replies in the text. For example,
    // "A\r\nB\r\n" splits into "A", "B" and "", and after removing the empty part two remain. More
    // than one reply means replies have piled up in the read buffer.
    QStringList lines = status.split("\r\n", Qt::KeepEmptyParts);
    lines.removeAll(QString());
    if (lines.size() > 1) {
        qDebug() << "status:" << lines << "status_list length: " << lines.size();
        emit buffer_fillup_detected();
    }

    // The popup comes before the read-back, so the stored setting and the buttons the read-back
    // redraws end up showing what the board holds, not what was asked for.
    if (!reply_accepted(status)) {
        show_warning_popup(status);

        // The first tag found in the reply decides which setting is read back.
        const QList<QPair<QString, std::function<void()>>> readBacks = {
            {"$ECS,", [this] { ECG_parser(true); }},
            {"$FCS,", [this] { FCG_parser(true); }},
            {"$PCS,", [this] { PCG_parser(); }},
            {"$ALCS,", [this] { ALL_ALCG_parser(); }},
            {"$ALES,", [this] { ALL_ALEG_parser(); }},
            {"$DLCS,", [this] { DLL_DLCG_parser(); }},
            {"$DLES,", [this] { DLL_DLEG_parser(); }},
            {"$DCS,", [this] { PWM_DCG_duty_cycle_parser(); }},
            {"$DCFS,", [this] { PWM_DCG_frequency_parser(); }},
            {"$DCTS,", [this] { PWM_DCG_PWM_trig_parser(); }},
            {"$FWDS,", [this] { FWDG_parser(); }},
            {"$RFLS,", [this] { RFLG_parser(); }},
            {"$PWRS,", [this] { PWRG_parser(); }},
            {"$PWRDS,", [this] { PWRDG_parser(); }},
            {"$PATS,", [this] { PATG_parser(); }},
            {"$CSS,", [this] { CSG_parser(); }},
            {"$RST,",
             [] {
                 // Reset, autogain and analog input have no read-back; a refusal of any of them
                 // only raises a critical notice.
                 showNotice(
                     NoticeKind::Critical, "Reset failed",
                     "Reset function did not return 'OK'.\nSG board status may be compromised.\nImmediate "
                     "full system restart is recommended.");
             }},
            {"$AGES,",
             [] {
                 showNotice(
                     NoticeKind::Critical, "Autogain set failed",
                     "Autogain function did not return 'OK'.\nSG board status may be compromised.\nImmediate "
                     "full system restart is recommended.");
             }},
            {"$AIS,",
             [] {
                 showNotice(
                     NoticeKind::Critical, "Analog input enable failed",
                     "Analog input function did not return 'OK'.\nSG board status may be compromised.\n"
                     "Immediate full system restart is recommended.");
             }},
            {"$GCS,", [this] { GCG_parser(true); }},
            {"$MCS,", [this] { MCG_parser(true); }},
            {"$PWRSGDS,", [this] { PWRSGDG_parser(); }},
        };
        // Entries are tried in list order and only the first match runs. Every tag ends in a
        // comma, so "$PWRS," does not match inside a "$PWRSGDS," reply, because a G, not a comma,
        // follows "$PWRS" there.
        bool found = false;
        for (const auto &readBack : readBacks) {
            if (status.contains(readBack.first)) {
                readBack.second();
                found = true;
                break;
            }
        }
        // A reply with no listed tag is only logged; the result is still false.
        if (!found)
            qDebug() << "Unknown Command";
        result = false;
    }

    // Runs on both paths, so the labels also show any value a read-back just stored.
    update_labels();
    return result;
}

void MainWindow::show_warning_popup(QString status)
{
    showNotice(NoticeKind::Warning, "Communication Error", "Function returned Error:\n" + status);
}

void MainWindow::buffer_fillup_handler()
{
    // Ends the program through a fatal notice whose text says the software state may be
    // compromised.
    exitWithFatalNotice(
        "Read buffer fill-up",
        "Read Buffer fill-up detected!\nSoftware state may be compromised.n\nSoftware will shutdown",
        NoticeKind::Warning);
}

// The full PWM read-back. It stores every field of the reply, then lets the duty cycle pick the
// mode. The continuous-wave value switches PWM off, the external-trigger value switches external
// triggering on, and any other value is taken as the duty cycle and switches PWM on. Each switch
// goes through click(), so the tap slots run and send their commands.
void MainWindow::PWM_DCG_parser()
{
    const auto r = parseDCGReply(serial_getPWM_settings(SG_port, channel_select));
    if (!r)
        return;

    settings.PWM_freq_value = r->frequency;
    settings.PWM_correction_factor = r->correction_factor;
    settings.PWM_trigger_mode = r->trigger_mode;
    settings.PWM_slave_port = r->slave_port;
    settings.PWM_slave_pin = r->slave_pin;
    settings.PWM_master_port = r->master_port;
    settings.PWM_master_pin = r->master_pin;
    settings.PWM_delay = r->delay;
    const int duty_cycle = r->duty_cycle;

    // A click happens only when the held state differs from the one the reply implies, so a reply
    // that already matches sends nothing further.
    if (duty_cycle == duty_cycle_continuous_wave) {
        if (settings.PWM_enabled)
            ui->pushButton_PWM_enable_1->click();
    } else if (duty_cycle == duty_cycle_external_trigger) {
        if (settings.ext_trig_mode != 1)
            ui->pushButton_external_triggering_ON_1->click();
    } else {
        // The duty cycle is stored before the click because PWM_mode_enable sends
        // settings.PWM_duty_cycle_value together with the enable request.
        settings.PWM_duty_cycle_value = duty_cycle;
        if (!settings.PWM_enabled)
            ui->pushButton_PWM_enable_1->click();
    }

    qDebug() << "DCG_parser activating PWM_triggering_mode_handler:";
    // Runs on every branch, after any mode switch, with the trigger fields stored above.
    PWM_triggering_mode_handler();

    if (config->get_console_output_enabled()) {
        qDebug() << "PWM_freq_value " << settings.PWM_freq_value;
        qDebug() << "PWM_correction_factor " << settings.PWM_correction_factor;
        qDebug() << "PWM_trigger_mode " << settings.PWM_trigger_mode;
        qDebug() << "PWM_slave_port " << settings.PWM_slave_port;
        qDebug() << "PWM_slave_pin " << settings.PWM_slave_pin;
        qDebug() << "PWM_master_port " << settings.PWM_master_port;
        qDebug() << "PWM_master_pin " << settings.PWM_master_pin;
        qDebug() << "PWM_delay " << settings.PWM_delay;
        qDebug() << "PWM_duty_cycle_value " << duty_cycle
                 << " on SG board, but internally in GUI actually: " << settings.PWM_duty_cycle_value;
    }
}

void MainWindow::PWM_DCG_PWM_trig_parser()
{
    // Stores only the trigger mode and the port and pin fields, then lets the triggering handler
    // apply them; no mode switch happens here.
    const auto r = parseDCGReply(serial_getPWM_settings(SG_port, channel_select));
    if (!r)
        return;

    settings.PWM_trigger_mode = r->trigger_mode;
    settings.PWM_slave_port = r->slave_port;
    settings.PWM_slave_pin = r->slave_pin;
    settings.PWM_master_port = r->master_port;
    settings.PWM_master_pin = r->master_pin;
    PWM_triggering_mode_handler();

    if (config->get_console_output_enabled()) {
        qDebug() << "PWM_trigger_mode " << settings.PWM_trigger_mode;
        qDebug() << "PWM_slave_port " << settings.PWM_slave_port;
        qDebug() << "PWM_slave_pin " << settings.PWM_slave_pin;
        qDebug() << "PWM_master_port " << settings.PWM_master_port;
        qDebug() << "PWM_master_pin " << settings.PWM_master_pin;
    }
}

void MainWindow::PWM_DCG_frequency_parser()
{
    // Stores only the frequency, correction factor and delay; there is no mode or button change
    // and no redraw here.
    const auto r = parseDCGReply(serial_getPWM_settings(SG_port, channel_select));
    if (!r)
        return;

    settings.PWM_freq_value = r->frequency;
    settings.PWM_correction_factor = r->correction_factor;
    settings.PWM_delay = r->delay;

    if (config->get_console_output_enabled()) {
        qDebug() << "PWM_freq_value " << settings.PWM_freq_value;
        qDebug() << "PWM_correction_factor " << settings.PWM_correction_factor;
        qDebug() << "PWM_delay " << settings.PWM_delay;
    }
}

// Unlike PWM_DCG_parser, it sets each button with setChecked, which emits no clicked signal, and
// then calls the matching slot directly, so each slot runs exactly once. A mismatch between the
// PWM button and the PWM flag also counts as out of step and is resynchronised.
void MainWindow::PWM_DCG_duty_cycle_parser()
{
    const auto r = parseDCGReply(serial_getPWM_settings(SG_port, channel_select));
    if (!r)
        return;

    const int duty_cycle = r->duty_cycle;
    QPushButton *pwm_button = ui->pushButton_PWM_enable_1;

    // Both special values switch PWM off. The continuous-wave value also switches external
    // triggering off; the external-trigger value switches it on.
    if (duty_cycle == duty_cycle_continuous_wave || duty_cycle == duty_cycle_external_trigger) {
        if (pwm_button->isChecked() || settings.PWM_enabled) {
            pwm_button->setChecked(false);
            on_pushButton_PWM_enable_1_clicked(false);
        }
        if (duty_cycle == duty_cycle_continuous_wave) {
            if (!ui->pushButton_external_triggering_OFF_1->isChecked()) {
                ui->pushButton_external_triggering_OFF_1->setChecked(true);
                on_pushButton_external_triggering_OFF_1_clicked();
            }
        } else if (!ui->pushButton_external_triggering_ON_1->isChecked()) {
            ui->pushButton_external_triggering_ON_1->setChecked(true);
            on_pushButton_external_triggering_ON_1_clicked();
        }
    } else {
        // Stored before the slot runs, because PWM_mode_enable sends the stored duty cycle with
        // the enable request.
        settings.PWM_duty_cycle_value = duty_cycle;
        if (!settings.PWM_enabled || !pwm_button->isChecked()) {
            pwm_button->setChecked(true);
            on_pushButton_PWM_enable_1_clicked(true);
        }
        // A real duty cycle means the board is not externally triggered, so the OFF button is
        // brought in line as well.
        if (!ui->pushButton_external_triggering_OFF_1->isChecked()) {
            ui->pushButton_external_triggering_OFF_1->setChecked(true);
            on_pushButton_external_triggering_OFF_1_clicked();
        }
    }

    if (config->get_console_output_enabled())
        qDebug() << "PWM_duty_cycle_value " << duty_cycle
                 << " on SG board, but internally in GUI actually: " << settings.PWM_duty_cycle_value;
}

void MainWindow::DLL_DLCG_parser()
{
    // Stores the limits, start, step, threshold and main delay as the board reports them. Nothing
    // is redrawn here; when a refusal triggers this read-back, the reply checker's update_labels
    // follows.
    const auto r = parseDLCGReply(serial_getDLL_settings(SG_port, channel_select));
    if (!r)
        return;

    settings.DLL_freqLimit_DOWN_value = r->lower;
    settings.DLL_freqLimit_UP_value = r->upper;
    settings.DLL_freq_start_value = r->start;
    settings.DLL_freq_step_value = r->step;
    settings.DLL_threshold_value = r->threshold;
    settings.DLL_main_delay_value = r->main_delay;

    if (config->get_console_output_enabled()) {
        qDebug() << "DLL_freqLimit_DOWN_value " << settings.DLL_freqLimit_DOWN_value;
        qDebug() << "DLL_freqLimit_UP_value " << settings.DLL_freqLimit_UP_value;
        qDebug() << "DLL_freq_start_value " << settings.DLL_freq_start_value;
        qDebug() << "DLL_freq_step_value " << settings.DLL_freq_step_value;
        qDebug() << "DLL_threshold_value " << settings.DLL_threshold_value;
        qDebug() << "DLL_main_delay_value" << settings.DLL_main_delay_value;
    }
}

void MainWindow::DLL_DLEG_parser()
{
    const auto r = parseDLEGReply(serial_getDLL_status(SG_port, channel_select));
    if (!r)
        return;

    // This is the read-back that has the last word after a refused DLL switch. showModeState then
    // redraws the DLL button, its settings rows, the lock labels and CW from this flag.
    settings.DLL_enabled = *r;
    showModeState();
    qDebug() << "DLL_enabled" << settings.DLL_enabled;
}

void MainWindow::ALL_ALCG_parser()
{
    const auto r = parseALCGReply(serial_getALL_settings(SG_port, channel_select));
    if (!r)
        return;

    settings.ALL_freqLimit_DOWN_value = r->lower;
    settings.ALL_freqLimit_UP_value = r->upper;
    settings.ALL_threshold_value = r->threshold;

    if (config->get_console_output_enabled()) {
        qDebug() << "ALL_freqLimit_DOWN_value" << settings.ALL_freqLimit_DOWN_value;
        qDebug() << "ALL_freqLimit_UP_value" << settings.ALL_freqLimit_UP_value;
        qDebug() << "ALL_threshold_value" << settings.ALL_threshold_value;
    }
}

void MainWindow::ALL_ALEG_parser()
{
    const auto r = parseALEGReply(serial_getALL_status(SG_port, channel_select));
    if (!r)
        return;

    // The same last-word read-back for ALL; the redraw touches the ALL button only when the ALL
    // menu is configured.
    settings.ALL_enabled = *r;
    showModeState();
    qDebug() << "ALL_enabled" << settings.ALL_enabled;
}

void MainWindow::FCG_parser(bool console_output_enabled)
{
    const auto r = parseFCGReply(serial_getFrequency(SG_port, channel_select, console_output_enabled));
    if (!r)
        return;

    // The reply is in MHz, the member in Hz.
    settings.freq_value = *r * 1000000;
    if (console_output_enabled)
        qDebug() << "freq_value" << QString::number(settings.freq_value, 'f', 3);
}

void MainWindow::PCG_parser()
{
    const auto r = parsePCGReply(serial_getPhase(SG_port, channel_select));
    if (!r)
        return;

    settings.phase_value = *r;
    qDebug() << "phase_value" << settings.phase_value;
}

void MainWindow::ECG_parser(bool console_output_enabled)
{
    const auto r = parseECGReply(serial_getRF_status(SG_port, channel_select, console_output_enabled));
    if (!r)
        return;

    // showRfState redraws the RF controls from the flag just read.
    settings.RF_enabled = *r;
    showRfState();
    if (console_output_enabled)
        qDebug() << "RF_enabled" << settings.RF_enabled;
}

void MainWindow::GCG_parser(bool console_output_enabled)
{
    const auto r = parseGCGReply(serial_getVGA_attenuation(SG_port, channel_select, console_output_enabled));
    if (!r)
        return;

    const double attenuation = *r;
    // The integer copy truncates toward zero while the VGA value keeps the fraction; for example,
    // 12.75 stores 12 and 12.75.
    settings.AIS_attenuation_value = static_cast<int>(attenuation);
    settings.VGA_attenuation_value = attenuation;
    if (console_output_enabled)
        qDebug() << "VGA attenuation value: " << settings.VGA_attenuation_value;
}

void MainWindow::MCG_parser(bool console_output_enabled)
{
    const auto r = parseMCGReply(serial_getMagnitude(SG_port, channel_select, console_output_enabled));
    if (!r)
        return;

    settings.magnitude_value = *r;
    if (console_output_enabled)
        qDebug() << "Magnitude value: " << settings.magnitude_value;
}

void MainWindow::PWRSGDG_parser()
{
    const auto r = parsePWRSGDGReply(serial_getHalqPower_dbm(SG_port, channel_select));
    if (!r)
        return;

    settings.halq_power_value = *r;
    qDebug() << "Halq Power value:" << settings.halq_power_value;
}

void MainWindow::PTG_parser(bool console_output_enabled)
{
    const auto r = parsePTGReply(serial_getTemperature(SG_port, channel_select, console_output_enabled));
    if (!r)
        return;

    Temperature_Value = *r;
    if (console_output_enabled)
        qDebug() << "Temperature_Value: " << Temperature_Value;
}

void MainWindow::PWRG_parser()
{
    const auto r = parsePWRGReply(serial_getPower_watt(SG_port, channel_select));
    if (!r)
        return;

    settings.power_watt_value = *r;
    // The dBm value is derived from the watts and rounded to six decimals through a text round
    // trip. The watts stay exactly as the board sent them.
    settings.power_dbm_value = trimmedFixed(convert_watt_to_dbm(settings.power_watt_value), 6).toDouble();
    qDebug() << "power_watt_value" << settings.power_watt_value;
    qDebug() << "power_dbm_value" << settings.power_dbm_value << "\n";
    // For PA type 1, the standalone dBm value follows the same derived reading.
    if (settings.PA_type == 1)
        settings.power_dbm_standalone_value = settings.power_dbm_value;
}

void MainWindow::PWRDG_parser()
{
    const auto r = parsePWRDGReply(serial_getPower_dbm(SG_port, channel_select));
    if (!r)
        return;

    settings.power_dbm_value = *r;
    // Here the dBm value is the board's own, and the watts are derived from it and rounded to one
    // decimal, which is coarser than the six decimals the watt reply gives dBm.
    settings.power_watt_value = trimmedFixed(convert_dbm_to_watt(settings.power_dbm_value), 1).toDouble();
    qDebug() << "power_dbm_value" << settings.power_dbm_value;
    qDebug() << "power_watt_value" << settings.power_watt_value;
    if (settings.PA_type == 1) {
        settings.power_dbm_standalone_value = *r;
        qDebug() << "power_dbm_standalone_value" << settings.power_dbm_standalone_value;
    }
    qDebug() << "";
}

void MainWindow::FWDG_parser()
{
    if (!config->get_support_DVGA())
        return;
    // The query goes to the board whenever DVGA is supported. ALL then only decides whether its
    // answer is kept.
    const QString reply = serial_get_DVGA_forward(SG_port, channel_select);
    // The stored stages are the operator's settings for ALL; with ALL off the board runs the defaults.
    if (!settings.ALL_enabled)
        return;
    const auto r = parseFWDGReply(reply);
    if (!r)
        return;

    settings.DVGA_amplifier_forward_enabled = r->amplifier_enabled;
    settings.DVGA_attenuation_forward = r->attenuation;
    qDebug() << "DVGA_amplifier_forward_enabled" << settings.DVGA_amplifier_forward_enabled;
    qDebug() << "DVGA_attenuation_forward" << settings.DVGA_attenuation_forward;
}

void MainWindow::RFLG_parser()
{
    if (!config->get_support_DVGA())
        return;
    // As for the forward stage: the query is sent first, and its answer is dropped while ALL is
    // off.
    const QString reply = serial_get_DVGA_reflected(SG_port, channel_select);
    if (!settings.ALL_enabled)
        return;
    const auto r = parseRFLGReply(reply);
    if (!r)
        return;

    settings.DVGA_amplifier_reflected_enabled = r->amplifier_enabled;
    settings.DVGA_attenuation_reflected = r->attenuation;
    qDebug() << "DVGA_amplifier_reflected_enabled" << settings.DVGA_amplifier_reflected_enabled;
    qDebug() << "DVGA_attenuation_reflected" << settings.DVGA_attenuation_reflected;
}

void MainWindow::PATG_parser()
{
    const auto r = parsePATGReply(serial_get_PA_type(SG_port, channel_select));
    if (!r)
        return;

    // The type stored here decides, in PWRG_parser and PWRDG_parser, whether the standalone dBm
    // value follows the power readings.
    settings.PA_type = *r;
    qDebug() << "PA_type" << settings.PA_type;
}

void MainWindow::CSG_parser()
{
    const auto r = parseCSGReply(serial_get_clock_source(SG_port, channel_select));
    if (!r)
        return;

    settings.clock_source = *r;
    // The clock-source display is redrawn right away, since the reply checker's update_labels may
    // not cover it.
    showClockSource();
    qDebug() << "clock_source" << settings.clock_source;
}

void MainWindow::ST_parser(bool console_output_enabled)
{
    const auto r = parseSTReply(serial_getStatus(SG_port, channel_select, console_output_enabled));
    if (!r)
        return;

    // Hexadecimal, an optional "0x" accepted; text that is not hexadecimal reads 0.
    SG_status = *r;
    // Printed in hexadecimal so the status reads in the same base as it was parsed.
    if (console_output_enabled)
        qDebug() << "Error status: " << QString("0x%1").arg(SG_status, 0, 16);
}

void MainWindow::VER_parser()
{
    const QString reply = serial_getVersion(SG_port, channel_select);
    // When the reply parses, all four numeric parts go into firmware_version_actual, which
    // version_control compares with the requirement, and the text part becomes the display string.
    if (const auto r = parseVERReply(reply)) {
        for (int i = 0; i < 4; ++i)
            firmware_version_actual[i] = r->version[i];
        SG_firmware_version = r->text;
    } else {
        // In the fallback path, the display text is the raw reply without its first 8 characters
        // and its last 2. For example, a 20-character reply leaves characters 8 to 17.
        // firmware_version_actual keeps whatever it held before.
        SG_firmware_version = reply.mid(8);
        SG_firmware_version.chop(2);
    }
    qDebug() << "Firmware version: " << SG_firmware_version;
}

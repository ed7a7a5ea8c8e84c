// Every key of the configuration vocabulary: its getter answers the built-in default while the file
// leaves the key out, and the configured value once the file sets it.
#include "keytable.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

// Built once, on the first call, and then handed out by reference, so the row index a test stores
// keeps pointing at the same row. Each row's builtIn and configured values must carry the getter's
// own return type, because sameKeyValue rejects a type mismatch: PWM_frequency_min expects the int
// 1000, while PWM_frequency_value expects the double 1000.0. Two rows can share one file key when
// two getters answer it. A power_watt_value of 0.25 W gives 10·log10(0.25·1000) = 23.9794 dBm, and
// its 0.1 W default gives 20 dBm.
const QVector<KeyCase> &allKeyCases()
{
    // One row per key, kept on one line each so the table reads as a table.
    // clang-format off
    static const QVector<KeyCase> cases = {
    {"HALQ_port_1", "get_HALQ_port", [](ConfigHandler &c) { return QVariant(c.get_HALQ_port(1)); }, QVariant(QString()), "some text", QVariant(QStringLiteral("some text"))},
    {"input_port", "get_input_port", [](ConfigHandler &c) { return QVariant(c.get_input_port()); }, QVariant(QString()), "some text", QVariant(QStringLiteral("some text"))},
    {"output_port", "get_output_port", [](ConfigHandler &c) { return QVariant(c.get_output_port()); }, QVariant(QString()), "some text", QVariant(QStringLiteral("some text"))},
    {"channel_select", "get_channel_select", [](ConfigHandler &c) { return QVariant(c.get_channel_select()); }, QVariant(QStringLiteral("1")), "some text", QVariant(QStringLiteral("some text"))},
    {"channel_count", "get_channel_count", [](ConfigHandler &c) { return QVariant(c.get_channel_count()); }, QVariant(1), "42", QVariant(42)},
    {"cursor_enabled", "get_cursor_enabled", [](ConfigHandler &c) { return QVariant(c.get_cursor_enabled()); }, QVariant(true), "0", QVariant(false)},
    {"fullscreen_enabled", "get_fullscreen_enabled", [](ConfigHandler &c) { return QVariant(c.get_fullscreen_enabled()); }, QVariant(true), "0", QVariant(false)},
    {"continuous_readings_enabled", "get_continuous_readings_enabled", [](ConfigHandler &c) { return QVariant(c.get_continuous_readings_enabled()); }, QVariant(true), "0", QVariant(false)},
    {"console_output_enabled", "get_console_output_enabled", [](ConfigHandler &c) { return QVariant(c.get_console_output_enabled()); }, QVariant(false), "1", QVariant(true)},
    {"support_DVGA", "get_support_DVGA", [](ConfigHandler &c) { return QVariant(c.get_support_DVGA()); }, QVariant(false), "1", QVariant(true)},
    {"dedicated_shutdown_trigger", "get_dedicated_shutdown_trigger", [](ConfigHandler &c) { return QVariant(c.get_dedicated_shutdown_trigger()); }, QVariant(false), "1", QVariant(true)},
    {"reset_on_startup", "get_reset_on_startup", [](ConfigHandler &c) { return QVariant(c.get_reset_on_startup()); }, QVariant(true), "0", QVariant(false)},
    {"init_failed_exit", "get_init_failed_exit", [](ConfigHandler &c) { return QVariant(c.get_init_failed_exit()); }, QVariant(false), "1", QVariant(true)},
    {"PSU_count", "Get_PSU_count", [](ConfigHandler &c) { return QVariant(c.Get_PSU_count()); }, QVariant(0), "42", QVariant(42)},
    {"ok_signal_pin", "get_ok_signal_pin", [](ConfigHandler &c) { return QVariant(c.get_ok_signal_pin()); }, QVariant(-1), "42", QVariant(42)},
    {"ODC_workaround_enabled", "get_ODC_workaround_enabled", [](ConfigHandler &c) { return QVariant(c.get_ODC_workaround_enabled()); }, QVariant(false), "1", QVariant(true)},
    {"read_temperature", "get_read_temperature", [](ConfigHandler &c) { return QVariant(c.get_read_temperature()); }, QVariant(0), "42", QVariant(42)},
    {"read_temperature_SG", "get_read_temperature_SG", [](ConfigHandler &c) { return QVariant(c.get_read_temperature_SG()); }, QVariant(0.0), "12.5", QVariant(12.5)},
    {"read_power", "get_read_power", [](ConfigHandler &c) { return QVariant(c.get_read_power()); }, QVariant(true), "0", QVariant(false)},
    {"duty_cycle_compensation_enabled", "get_duty_cycle_compensation_enabled", [](ConfigHandler &c) { return QVariant(c.get_duty_cycle_compensation_enabled()); }, QVariant(false), "1", QVariant(true)},
    {"rotary_switch_pins", "get_rotary_switch_pins", [](ConfigHandler &c) { return QVariant(c.get_rotary_switch_pins()); }, QVariant(QString()), "some text", QVariant(QStringLiteral("some text"))},
    {"menu_power_enabled", "get_menu_power_enabled", [](ConfigHandler &c) { return QVariant(c.get_menu_power_enabled()); }, QVariant(false), "1", QVariant(true)},
    {"menu_settings_enabled", "get_menu_settings_enabled", [](ConfigHandler &c) { return QVariant(c.get_menu_settings_enabled()); }, QVariant(true), "0", QVariant(false)},
    {"menu_sweep_enabled", "get_menu_sweep_enabled", [](ConfigHandler &c) { return QVariant(c.get_menu_sweep_enabled()); }, QVariant(true), "0", QVariant(false)},
    {"menu_ALL_enabled", "get_menu_ALL_enabled", [](ConfigHandler &c) { return QVariant(c.get_menu_ALL_enabled()); }, QVariant(true), "0", QVariant(false)},
    {"menu_DLL_enabled", "get_menu_DLL_enabled", [](ConfigHandler &c) { return QVariant(c.get_menu_DLL_enabled()); }, QVariant(true), "0", QVariant(false)},
    {"menu_home_enabled", "get_menu_home_enabled", [](ConfigHandler &c) { return QVariant(c.get_menu_home_enabled()); }, QVariant(true), "0", QVariant(false)},
    {"menu_PID_enabled", "get_menu_PID_enabled", [](ConfigHandler &c) { return QVariant(c.get_menu_PID_enabled()); }, QVariant(true), "0", QVariant(false)},
    {"menu_PSU_enabled", "get_menu_PSU_enabled", [](ConfigHandler &c) { return QVariant(c.get_menu_PSU_enabled()); }, QVariant(true), "0", QVariant(false)},
    {"menu_help_enabled", "get_menu_help_enabled", [](ConfigHandler &c) { return QVariant(c.get_menu_help_enabled()); }, QVariant(true), "0", QVariant(false)},
    {"support_PWM_triggering", "get_support_PWM_triggering", [](ConfigHandler &c) { return QVariant(c.get_support_PWM_triggering()); }, QVariant(true), "0", QVariant(false)},
    {"support_ext_triggering_mode", "get_support_ext_triggering_mode", [](ConfigHandler &c) { return QVariant(c.get_support_ext_triggering_mode()); }, QVariant(true), "0", QVariant(false)},
    {"support_AIS_mode", "get_support_AIS_mode", [](ConfigHandler &c) { return QVariant(c.get_support_AIS_mode()); }, QVariant(true), "0", QVariant(false)},
    {"support_RCM_mode", "get_support_RCM_mode", [](ConfigHandler &c) { return QVariant(c.get_support_RCM_mode()); }, QVariant(true), "0", QVariant(false)},
    {"support_chain_mode", "get_support_chain_mode", [](ConfigHandler &c) { return QVariant(c.get_support_chain_mode()); }, QVariant(true), "0", QVariant(false)},
    {"support_slave_end", "get_support_slave_end", [](ConfigHandler &c) { return QVariant(c.get_support_slave_end()); }, QVariant(false), "1", QVariant(true)},
    {"support_modbus_mode", "get_support_modbus_mode", [](ConfigHandler &c) { return QVariant(c.get_support_modbus_mode()); }, QVariant(true), "0", QVariant(false)},
    {"support_logging", "get_support_logging", [](ConfigHandler &c) { return QVariant(c.get_support_logging()); }, QVariant(true), "0", QVariant(false)},
    {"support_feedforward_control", "get_support_feedforward_control", [](ConfigHandler &c) { return QVariant(c.get_support_feedforward_control()); }, QVariant(false), "1", QVariant(true)},
    {"support_amplifier_mode", "get_support_amplifier_mode", [](ConfigHandler &c) { return QVariant(c.get_support_amplifier_mode()); }, QVariant(false), "1", QVariant(true)},
    {"support_PID_control", "get_support_PID_control", [](ConfigHandler &c) { return QVariant(c.get_support_PID_control()); }, QVariant(false), "1", QVariant(true)},
    {"support_power_control_modes", "get_support_power_control_modes", [](ConfigHandler &c) { return QVariant(c.get_support_power_control_modes()); }, QVariant(true), "0", QVariant(false)},
    {"support_phase_control", "get_support_phase_control", [](ConfigHandler &c) { return QVariant(c.get_support_phase_control()); }, QVariant(false), "1", QVariant(true)},
    {"controls_CW_enabled", "get_controls_CW_enabled", [](ConfigHandler &c) { return QVariant(c.get_controls_CW_enabled()); }, QVariant(true), "0", QVariant(false)},
    {"controls_PWM_enabled", "get_controls_PWM_enabled", [](ConfigHandler &c) { return QVariant(c.get_controls_PWM_enabled()); }, QVariant(true), "0", QVariant(false)},
    {"controls_ALL_enabled", "get_controls_ALL_enabled", [](ConfigHandler &c) { return QVariant(c.get_controls_ALL_enabled()); }, QVariant(true), "0", QVariant(false)},
    {"controls_DLL_enabled", "get_controls_DLL_enabled", [](ConfigHandler &c) { return QVariant(c.get_controls_DLL_enabled()); }, QVariant(true), "0", QVariant(false)},
    {"polling_rate_data", "get_polling_rate_data", [](ConfigHandler &c) { return QVariant(c.get_polling_rate_data()); }, QVariant(200), "42", QVariant(42)},
    {"target_PA_type", "get_target_PA_type", [](ConfigHandler &c) { return QVariant(c.get_target_PA_type()); }, QVariant(0), "42", QVariant(42)},
    {"target_RF_enable", "get_target_RF_enable", [](ConfigHandler &c) { return QVariant(c.get_target_RF_enable()); }, QVariant(false), "1", QVariant(true)},
    {"default_DVGA_amplifier_forward_enabled", "get_default_DVGA_amplifier_forward_enabled", [](ConfigHandler &c) { return QVariant(c.get_default_DVGA_amplifier_forward_enabled()); }, QVariant(false), "1", QVariant(true)},
    {"default_DVGA_amplifier_reflected_enabled", "get_default_DVGA_amplifier_reflected_enabled", [](ConfigHandler &c) { return QVariant(c.get_default_DVGA_amplifier_reflected_enabled()); }, QVariant(false), "1", QVariant(true)},
    {"default_DVGA_attenuation_forward", "get_default_DVGA_attenuation_forward", [](ConfigHandler &c) { return QVariant(c.get_default_DVGA_attenuation_forward()); }, QVariant(9.0), "12.5", QVariant(12.5)},
    {"default_DVGA_attenuation_reflected", "get_default_DVGA_attenuation_reflected", [](ConfigHandler &c) { return QVariant(c.get_default_DVGA_attenuation_reflected()); }, QVariant(9.0), "12.5", QVariant(12.5)},
    {"PWM_minimum_pulse_length_ns", "get_PWM_minimum_pulse_length_ns", [](ConfigHandler &c) { return QVariant(c.get_PWM_minimum_pulse_length_ns()); }, QVariant(50000.0), "12.5", QVariant(12.5)},
    {"use_minimum_pulse_length", "get_use_minimum_pulse_length", [](ConfigHandler &c) { return QVariant(c.get_use_minimum_pulse_length()); }, QVariant(true), "0", QVariant(false)},
    {"remote_command_mode", "get_remote_command_mode", [](ConfigHandler &c) { return QVariant(c.get_remote_command_mode()); }, QVariant(0), "42", QVariant(42)},
    {"ext_triggering_mode", "get_ext_triggering_mode", [](ConfigHandler &c) { return QVariant(c.get_ext_triggering_mode()); }, QVariant(0), "42", QVariant(42)},
    {"chain_mode", "get_chain_mode", [](ConfigHandler &c) { return QVariant(c.get_chain_mode()); }, QVariant(0), "42", QVariant(42)},
    {"PWM_triggering_mode", "get_PWM_triggering_mode", [](ConfigHandler &c) { return QVariant(c.get_PWM_triggering_mode()); }, QVariant(0), "42", QVariant(42)},
    {"autophase_enabled", "get_autophase_enabled", [](ConfigHandler &c) { return QVariant(c.get_autophase_enabled()); }, QVariant(false), "1", QVariant(true)},
    {"modbus_enabled", "get_modbus_enabled", [](ConfigHandler &c) { return QVariant(c.get_modbus_enabled()); }, QVariant(false), "1", QVariant(true)},
    {"logging_directory", "get_logging_directory", [](ConfigHandler &c) { return QVariant(c.get_logging_directory()); }, QVariant(QCoreApplication::applicationDirPath() + "/logging/"), "some text", QVariant(QStringLiteral("some text"))},
    {"logging_enabled", "get_logging_enabled", [](ConfigHandler &c) { return QVariant(c.get_logging_enabled()); }, QVariant(false), "1", QVariant(true)},
    {"PSU_voltage", "get_PSU_voltage", [](ConfigHandler &c) { return QVariant(c.get_PSU_voltage()); }, QVariant(-1), "42", QVariant(42)},
    {"PSU_current_limit", "get_PSU_current_limit", [](ConfigHandler &c) { return QVariant(c.get_PSU_current_limit()); }, QVariant(-1), "42", QVariant(42)},
    {"FFWD_attenuation_override", "get_FFWD_attenuation_override", [](ConfigHandler &c) { return QVariant(c.get_FFWD_attenuation_override()); }, QVariant(-1.0), "5", QVariant(5.0)},
    {"power_watt_min", "get_power_watt_min", [](ConfigHandler &c) { return QVariant(c.get_power_watt_min()); }, QVariant(-1.0), "12.5", QVariant(12.5)},
    {"power_watt_max", "get_power_watt_max", [](ConfigHandler &c) { return QVariant(c.get_power_watt_max()); }, QVariant(-1.0), "12.5", QVariant(12.5)},
    {"power_watt_value", "get_power_watt_value", [](ConfigHandler &c) { return QVariant(c.get_power_watt_value()); }, QVariant(0.1), "0.25", QVariant(0.25)},
    {"power_watt_value", "get_power_dbm_value", [](ConfigHandler &c) { return QVariant(c.get_power_dbm_value()); }, QVariant(20.0), "0.25", QVariant(23.9794)},
    {"frequency_min", "get_frequency_min", [](ConfigHandler &c) { return QVariant(c.get_frequency_min()); }, QVariant(2.4e9), "12.5", QVariant(12.5)},
    {"frequency_max", "get_frequency_max", [](ConfigHandler &c) { return QVariant(c.get_frequency_max()); }, QVariant(2.5e9), "12.5", QVariant(12.5)},
    {"frequency_value", "get_frequency_value", [](ConfigHandler &c) { return QVariant(c.get_frequency_value()); }, QVariant(2.45e9), "12.5", QVariant(12.5)},
    {"phase_value", "get_phase_value", [](ConfigHandler &c) { return QVariant(c.get_phase_value()); }, QVariant(0.0), "12.5", QVariant(12.5)},
    {"ALL_enabled", "get_ALL_enabled", [](ConfigHandler &c) { return QVariant(c.get_ALL_enabled()); }, QVariant(false), "1", QVariant(true)},
    {"ALL_upper_freq_limit", "get_ALL_freqLimit_UP_value", [](ConfigHandler &c) { return QVariant(c.get_ALL_freqLimit_UP_value()); }, QVariant(1.2), "12.5", QVariant(12.5)},
    {"ALL_lower_freq_limit", "get_ALL_freqLimit_DOWN_value", [](ConfigHandler &c) { return QVariant(c.get_ALL_freqLimit_DOWN_value()); }, QVariant(0.85), "12.5", QVariant(12.5)},
    {"ALL_frequency_min", "get_ALL_frequency_min", [](ConfigHandler &c) { return QVariant(c.get_ALL_frequency_min()); }, QVariant(0.0), "12.5", QVariant(12.5)},
    {"ALL_frequency_max", "get_ALL_frequency_max", [](ConfigHandler &c) { return QVariant(c.get_ALL_frequency_max()); }, QVariant(1.5), "12.5", QVariant(12.5)},
    {"ALL_threshold_db", "get_ALL_threshold_value", [](ConfigHandler &c) { return QVariant(c.get_ALL_threshold_value()); }, QVariant(0.2), "12.5", QVariant(12.5)},
    {"DVGA_attenuation_forward", "get_DVGA_forward_attenuation", [](ConfigHandler &c) { return QVariant(c.get_DVGA_forward_attenuation()); }, QVariant(9.0), "12.5", QVariant(12.5)},
    {"DVGA_attenuation_reflected", "get_DVGA_reflected_attenuation", [](ConfigHandler &c) { return QVariant(c.get_DVGA_reflected_attenuation()); }, QVariant(9.0), "12.5", QVariant(12.5)},
    {"DVGA_amplifier_forward_enabled", "get_DVGA_forward_amplifier_enabled", [](ConfigHandler &c) { return QVariant(c.get_DVGA_forward_amplifier_enabled()); }, QVariant(false), "1", QVariant(true)},
    {"DVGA_amplifier_reflected_enabled", "get_DVGA_reflected_amplifier_enabled", [](ConfigHandler &c) { return QVariant(c.get_DVGA_reflected_amplifier_enabled()); }, QVariant(false), "1", QVariant(true)},
    {"DLL_enabled", "get_DLL_enabled", [](ConfigHandler &c) { return QVariant(c.get_DLL_enabled()); }, QVariant(false), "0.5", QVariant(true)},
    {"DLL_lower_freq_limit", "get_DLL_freqLimit_DOWN", [](ConfigHandler &c) { return QVariant(c.get_DLL_freqLimit_DOWN()); }, QVariant(2400.0), "12.5", QVariant(12.5)},
    {"DLL_upper_freq_limit", "get_DLL_freqLimit_UP", [](ConfigHandler &c) { return QVariant(c.get_DLL_freqLimit_UP()); }, QVariant(2500.0), "12.5", QVariant(12.5)},
    {"DLL_step_freq_limit", "get_DLL_freqLimit_step", [](ConfigHandler &c) { return QVariant(c.get_DLL_freqLimit_step()); }, QVariant(0.1), "12.5", QVariant(12.5)},
    {"DLL_start_freq", "get_DLL_frequency_start", [](ConfigHandler &c) { return QVariant(c.get_DLL_frequency_start()); }, QVariant(2400.0), "12.5", QVariant(12.5)},
    {"DLL_step_freq", "get_DLL_frequency_step", [](ConfigHandler &c) { return QVariant(c.get_DLL_frequency_step()); }, QVariant(1.0), "12.5", QVariant(12.5)},
    {"DLL_threshold_db", "get_DLL_threshold_db", [](ConfigHandler &c) { return QVariant(c.get_DLL_threshold_db()); }, QVariant(0.5), "12.5", QVariant(12.5)},
    {"DLL_delay_ms", "get_DLL_delay_ms", [](ConfigHandler &c) { return QVariant(c.get_DLL_delay_ms()); }, QVariant(0.0), "12.5", QVariant(12.5)},
    {"PWM_enabled", "get_PWM_enabled", [](ConfigHandler &c) { return QVariant(c.get_PWM_enabled()); }, QVariant(false), "1", QVariant(true)},
    {"PWM_duty_cycle_value", "get_PWM_duty_cycle_value", [](ConfigHandler &c) { return QVariant(c.get_PWM_duty_cycle_value()); }, QVariant(100.0), "12.5", QVariant(12.5)},
    {"PWM_frequency_value", "get_PWM_frequency_value", [](ConfigHandler &c) { return QVariant(c.get_PWM_frequency_value()); }, QVariant(1000.0), "12.5", QVariant(12.5)},
    {"PWM_frequency_min", "get_PWM_frequency_min", [](ConfigHandler &c) { return QVariant(c.get_PWM_frequency_min()); }, QVariant(1000), "2000", QVariant(2000)},
    {"PWM_frequency_max", "get_PWM_frequency_max", [](ConfigHandler &c) { return QVariant(c.get_PWM_frequency_max()); }, QVariant(19800), "2000", QVariant(2000)},
    {"PWM_refresh_rate", "get_PWM_refresh_rate", [](ConfigHandler &c) { return QVariant(c.get_PWM_refresh_rate()); }, QVariant(0.0), "7.9", QVariant(7.0)},
    {"PWM_trigger_pulse", "get_PWM_trigger_pulse", [](ConfigHandler &c) { return QVariant(c.get_PWM_trigger_pulse()); }, QVariant(0.0), "7.9", QVariant(7.0)},
    {"PWM_master_port", "get_PWM_master_port", [](ConfigHandler &c) { return QVariant(c.get_PWM_master_port()); }, QVariant(0), "42", QVariant(42)},
    {"PWM_master_pin", "get_PWM_master_pin", [](ConfigHandler &c) { return QVariant(c.get_PWM_master_pin()); }, QVariant(0), "42", QVariant(42)},
    {"PWM_slave_port", "get_PWM_slave_port", [](ConfigHandler &c) { return QVariant(c.get_PWM_slave_port()); }, QVariant(0), "42", QVariant(42)},
    {"PWM_slave_pin", "get_PWM_slave_pin", [](ConfigHandler &c) { return QVariant(c.get_PWM_slave_pin()); }, QVariant(0), "42", QVariant(42)},
    {"power_control_mode", "get_power_control_mode", [](ConfigHandler &c) { return QVariant(c.get_power_control_mode()); }, QVariant(0), "42", QVariant(42)},
    {"AIS_enabled", "get_AIS_enabled", [](ConfigHandler &c) { return QVariant(c.get_AIS_enabled()); }, QVariant(false), "3", QVariant(true)},
    {"AIS_attenuation_value", "get_AIS_attenuation_value", [](ConfigHandler &c) { return QVariant(c.get_AIS_attenuation_value()); }, QVariant(0.0), "12.5", QVariant(12.5)},
    {"AIS_ADC_min", "get_AIS_ADC_min", [](ConfigHandler &c) { return QVariant(c.get_AIS_ADC_min()); }, QVariant(0), "42", QVariant(42)},
    {"AIS_ADC_max", "get_AIS_ADC_max", [](ConfigHandler &c) { return QVariant(c.get_AIS_ADC_max()); }, QVariant(0), "42", QVariant(42)},
    {"AIS_attenuation_max_db", "get_AIS_attenuation_max_db", [](ConfigHandler &c) { return QVariant(c.get_AIS_attenuation_max_db()); }, QVariant(0.0), "12.5", QVariant(12.5)},
    {"AIS_attenuation_min_db", "get_AIS_attenuation_min_db", [](ConfigHandler &c) { return QVariant(c.get_AIS_attenuation_min_db()); }, QVariant(0.0), "12.5", QVariant(12.5)},
    {"AIS_magitude_max", "get_AIS_magnitude_max", [](ConfigHandler &c) { return QVariant(c.get_AIS_magnitude_max()); }, QVariant(0.0), "12.5", QVariant(12.5)},
    {"AIS_magnitude_min", "get_AIS_magnitude_min", [](ConfigHandler &c) { return QVariant(c.get_AIS_magnitude_min()); }, QVariant(0.0), "12.5", QVariant(12.5)},
    {"SWP_start_freq", "get_SWP_start_freq", [](ConfigHandler &c) { return QVariant(c.get_SWP_start_freq()); }, QVariant(2.4e9), "12.5", QVariant(12.5)},
    {"SWP_stop_freq", "get_SWP_stop_freq", [](ConfigHandler &c) { return QVariant(c.get_SWP_stop_freq()); }, QVariant(2.5e9), "12.5", QVariant(12.5)},
    {"SWP_step_freq", "get_SWP_step_freq", [](ConfigHandler &c) { return QVariant(c.get_SWP_step_freq()); }, QVariant(5e6), "12.5", QVariant(12.5)},
    {"SWP_maximum_measure_points", "get_SWP_maximum_measure_points", [](ConfigHandler &c) { return QVariant(c.get_SWP_maximum_measure_points()); }, QVariant(51.0), "12.5", QVariant(12.5)},
    {"SWP_power_watt", "get_SWP_power_watt", [](ConfigHandler &c) { return QVariant(c.get_SWP_power_watt()); }, QVariant(0.001), "0.25", QVariant(0.25)},
    {"SWP_power_watt", "get_SWP_power_dbm", [](ConfigHandler &c) { return QVariant(c.get_SWP_power_dbm()); }, QVariant(0.0), "0.25", QVariant(23.9794)},
    };
    // clang-format on
    return cases;
}

// The rows' expected values are written by hand, so this comparison fixes how exact a getter's
// answer has to be for each row to pass.
bool sameKeyValue(const QVariant &actual, const QVariant &expected)
{
    // userType compares the stored metatypes. An int getter answering 42 fails against
    // QVariant(42.0), and a bool answer fails against QVariant(0), even though each pair prints
    // alike.
    if (actual.userType() != expected.userType())
        return false;
    // Checking only expected's type is enough, because the line above has already made both types
    // equal. Only doubles get a tolerance; every other type must match exactly.
    if (expected.userType() == QMetaType::Double) {
        // Both sides are read as plain doubles, so the test below is arithmetic and not QVariant
        // equality.
        const double a = actual.toDouble(), e = expected.toDouble();
        // The allowance is 1e-9 times the expected magnitude, but never below 1e-9. For 2.45e9 it
        // is 2.45, for 23.9794 it is about 2.4e-8, and for 0.25 or 0.0 it stays 1e-9. A NaN on
        // either side makes the difference NaN, which compares false.
        return std::fabs(a - e) <= 1e-9 * std::max(1.0, std::fabs(e));
    }
    // Int, bool and QString answers use QVariant's own equality with no tolerance, so "x " and "x"
    // differ.
    return actual == expected;
}

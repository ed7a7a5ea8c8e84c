// BoardSettings, the controller's copy of the board's settings.

#ifndef BOARDSETTINGS_H
#define BOARDSETTINGS_H

// What the controller holds of the board's settings: the mode numbers, every operator-settable value
// and the RF state it last sent or read back. A plain struct without widget or port, so the limits,
// the readings rule and the tests can work on it without a window. The window owns one (`settings`).
struct BoardSettings
{
    // Mode integers
    int PA_type = 0;
    int power_control_mode = 0;
    // Which quantity the analog input drives; 0 (the IQ magnitude) until a mode sets it, since ALL is
    // off when the first restore reads it.
    int AIS_modulation_source = 0;
    int AIS_attenuation_value = 0;
    int ext_trig_mode = 0;
    int clock_source = 0;
    // No trigger mode yet, so the first restore sends the configured one to the board.
    int PWM_trigger_mode = 0;

    // Operator parameters (frequencies in Hz, DLL frequencies in MHz, powers in W or dBm, ALL values in
    // V, attenuations and thresholds in dB, duty cycle and magnitude in %, phase in degrees, delays in ms)
    double power_watt_value = 0.1;
    double power_dbm_value = 20;
    double freq_value = 2.45e9;
    double phase_value = 0;
    double power_dbm_standalone_value = 0;
    double power_dbm_standalone_max = 30;
    double power_dbm_standalone_min = -30;
    double halq_power_value = 0;
    double VGA_attenuation_value = 0;
    double magnitude_value = 0;
    bool PWM_enabled = false;
    double PWM_freq_value = 1000;
    double PWM_duty_cycle_value = 100;
    double PWM_duty_cycle_min = 1;
    double PWM_correction_factor = 0;
    double PWM_delay = 0;
    int PWM_master_port = 0;
    int PWM_master_pin = 0;
    int PWM_slave_port = 0;
    int PWM_slave_pin = 0;
    bool ALL_enabled = false;
    double ALL_freqLimit_UP_value = 1.2;
    double ALL_freqLimit_DOWN_value = 0.85;
    double ALL_threshold_value = 0.2;
    double DVGA_attenuation_forward = 9;
    double DVGA_attenuation_reflected = 9;
    bool DVGA_amplifier_forward_enabled = false;
    bool DVGA_amplifier_reflected_enabled = false;
    bool DLL_enabled = false;
    double DLL_freqLimit_DOWN_value = 2400;
    double DLL_freqLimit_UP_value = 2500;
    double DLL_freq_start_value = 2400;
    double DLL_freq_step_value = 1;
    double DLL_threshold_value = 0.5;
    double DLL_main_delay_value = 0;
    double DLL_main_delay_min = 0;
    double DLL_main_delay_max = 1000;
    double DLL_threshold_max = 60;
    double DLL_settle_frequency = 2433;
    double SWP_start_freq = 2.4e9;
    double SWP_stop_freq = 2.5e9;
    double SWP_step_freq = 5e6;
    double SWP_maximum_measure_points = 51;
    double SWP_power_watt = 0.001;
    double SWP_power_dbm = 0;

    // RF output as the controller believes it
    bool RF_enabled = false;
};

#endif // BOARDSETTINGS_H

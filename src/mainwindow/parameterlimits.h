// Parameter limits: the configured ranges, the window ends a check may move, and the clamping check.

#ifndef PARAMETERLIMITS_H
#define PARAMETERLIMITS_H

#include "boardsettings.h"

#include <QStringList>

class ConfigHandler;

// The configured ranges the limit checks clamp into (frequencies in Hz, ALL window in V, the DLL step
// floor in MHz, powers in W; a watt limit below 0 means none on that side).
struct ParameterLimits
{
    double power_watt_min = -1;
    double power_watt_max = -1;
    double frequency_min = 2.4e9;
    double frequency_max = 2.5e9;
    int PWM_frequency_min = 1000;
    int PWM_frequency_max = 19800;
    double PWM_minimum_pulse_length_ns = 50000;
    double DLL_freqLimit_step = 0.1;
    double ALL_frequency_min = 0;
    double ALL_frequency_max = 1.5;
};

ParameterLimits parameterLimitsFrom(ConfigHandler &config);

// Which ends of the three value windows (DLL and ALL limits, sweep band) a check may move: both ends of
// every window at start-up, after a keypad confirmation only the end just edited (none for any other
// value).
enum class WindowEdit {
    all_ends,
    none,
    DLL_lower,
    DLL_upper,
    ALL_lower,
    ALL_upper,
    SWP_start,
    SWP_stop,
};

// Clamps every operator-settable value of `settings` into its range; `power_control` is the mode that
// decides the duty-cycle minimum (also stored, in PWM_duty_cycle_min). Returns the notices the operator
// is to see, in order; the window shows them.
QStringList checkParameterLimits(BoardSettings &settings, const ParameterLimits &limits, int power_control,
                                 WindowEdit edit);

#endif // PARAMETERLIMITS_H

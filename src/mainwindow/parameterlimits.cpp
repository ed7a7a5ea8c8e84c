// Parameter limits: every operator-settable value is clamped into its configured range before it
// reaches the board, once per full restore and after every keypad confirmation.

#include "parameterlimits.h"

#include "confighandler.h"
#include "conversions.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace {

constexpr double phase_wrap = 360;
constexpr double duty_cycle_max = 99;           // 100 is the board's continuous-wave word, not a duty cycle
constexpr double DLL_window_min_span = 1;       // MHz
constexpr double ALL_window_min_span = 0.01;    // V
constexpr double ALL_threshold_max = 3.3;       // V
constexpr double DVGA_attenuation_max = 31.5;   // dB
constexpr double SWP_window_min_span = 1000000; // Hz
constexpr double SWP_step_max = 100000000;      // Hz
// A sweep needs at least its start and stop points; a smaller point cap is read as 2, which also keeps
// the step computation from dividing by zero or a negative number.
constexpr double SWP_points_min = 2;
constexpr double mhz_per_hz = 1e-6;

// Lower-limit tests. A NaN (a read-back that overflowed, the dBm form of a negative watt value) passes
// no ordering test, so written plainly it would slip through every clamp and reach the board; here it
// counts as below every lower limit and takes that limit.
bool below(double value, double low)
{
    return !(value >= low);
}

bool atOrBelow(double value, double low)
{
    return !(value > low);
}

// Limits of a power value in W and in dBm. A missing (built-in -1) or negative watt limit means no limit
// on that side; the dBm form of a limit exists only for a positive watt limit, since 0 W has no finite
// dBm value.
struct PowerLimits
{
    bool has_watt_min, has_watt_max, has_dbm_min, has_dbm_max;
    double watt_min, watt_max, dbm_min, dbm_max;

    explicit PowerLimits(const ParameterLimits &limits)
        : watt_min(limits.power_watt_min), watt_max(limits.power_watt_max)
    {
        has_watt_min = watt_min >= 0;
        has_watt_max = watt_max >= 0;
        has_dbm_min = watt_min > 0;
        has_dbm_max = watt_max > 0;
        dbm_min = has_dbm_min ? convert_watt_to_dbm(watt_min) : 0;
        dbm_max = has_dbm_max ? convert_watt_to_dbm(watt_max) : 0;
    }

    // Without a limit on the side it falls to, a value that is not finite becomes 0 (0 W, 0 dBm = 1 mW):
    // the least power among the values that can be sent.
    void clampWatt(double &value) const
    {
        if (has_watt_max && value > watt_max)
            value = trimmedFixed(watt_max, 6).toDouble();
        else if (has_watt_min && below(value, watt_min))
            value = trimmedFixed(watt_min, 6).toDouble();
        value = finiteOr(value, 0);
    }

    void clampDbm(double &value) const
    {
        if (has_dbm_max && value > dbm_max)
            value = trimmedFixed(dbm_max, 6).toDouble();
        else if (has_dbm_min && below(value, dbm_min))
            value = trimmedFixed(dbm_min, 6).toDouble();
        value = finiteOr(value, 0);
    }
};

// Shortest text with up to 6 significant digits, as the notifications show numbers.
QString shortNumber(double value)
{
    return QString::number(value, 'g', 6);
}

// Shortest pulse as a percentage of the PWM period, rounded up to the next whole percent.
double minimumDutyCycle(double pwm_frequency, double pulse_length_ns)
{
    const double percent = pwm_frequency * pulse_length_ns / 10000000;
    const double fraction = std::fmod(percent, 1);
    if (fraction > 0 && fraction < 0.5)
        return std::round(percent + 1);
    return std::round(percent);
}

// Keeps a value inside [low, high]: the upper test first, the lower only when it passes (a NaN takes
// the lower limit).
void clampPlain(double &value, double low, double high)
{
    if (value > high)
        value = high;
    else if (below(value, low))
        value = low;
}

// The same with the lower test first; a NaN takes the lower limit here too.
void clampLowerFirst(double &value, double low, double high)
{
    if (below(value, low))
        value = low;
    else if (value > high)
        value = high;
}

// Which ends of one value window may move.
enum class Ends {
    both,
    lower,
    upper,
    neither,
};

// Keeps a value window [lower, upper] inside [min, max] and at least `span` wide. With both ends free
// (start-up) each end is kept in range, and then the upper end is moved above the lower; an edited end
// is moved only against the range on its own side and against the other end.
void clampWindow(double &lower, double &upper, double min, double max, double span, Ends ends)
{
    switch (ends) {
    case Ends::both:
        if (upper > max)
            upper = max;
        else if (atOrBelow(upper, min))
            upper = min + span;
        if (below(lower, min))
            lower = min;
        else if (lower >= max)
            lower = max - span;
        if (atOrBelow(upper, lower))
            upper = lower + span;
        break;
    case Ends::upper:
        if (upper > max)
            upper = max;
        else if (atOrBelow(upper, lower))
            upper = lower + span;
        break;
    case Ends::lower:
        if (below(lower, min))
            lower = min;
        else if (lower >= upper)
            lower = upper - span;
        break;
    case Ends::neither:
        break;
    }
}

// The ends of one window that an edit may move.
Ends endsOf(WindowEdit edit, WindowEdit lower, WindowEdit upper)
{
    if (edit == WindowEdit::all_ends)
        return Ends::both;
    if (edit == lower)
        return Ends::lower;
    if (edit == upper)
        return Ends::upper;
    return Ends::neither;
}

} // namespace

ParameterLimits parameterLimitsFrom(ConfigHandler &config)
{
    ParameterLimits limits;
    limits.power_watt_min = config.get_power_watt_min();
    limits.power_watt_max = config.get_power_watt_max();
    limits.frequency_min = config.get_frequency_min();
    limits.frequency_max = config.get_frequency_max();
    limits.PWM_frequency_min = config.get_PWM_frequency_min();
    limits.PWM_frequency_max = config.get_PWM_frequency_max();
    limits.PWM_minimum_pulse_length_ns = config.get_PWM_minimum_pulse_length_ns();
    limits.DLL_freqLimit_step = config.get_DLL_freqLimit_step();
    limits.ALL_frequency_min = config.get_ALL_frequency_min();
    limits.ALL_frequency_max = config.get_ALL_frequency_max();
    return limits;
}

QStringList checkParameterLimits(BoardSettings &s, const ParameterLimits &limits, int power_control,
                                 WindowEdit edit)
{
    QStringList notices;
    const PowerLimits power(limits);
    const double frequency_min = limits.frequency_min;
    const double frequency_max = limits.frequency_max;

    // Output power.
    power.clampWatt(s.power_watt_value);
    power.clampDbm(s.power_dbm_value);
    clampPlain(s.power_dbm_standalone_value, s.power_dbm_standalone_min, s.power_dbm_standalone_max);

    // Frequency.
    clampPlain(s.freq_value, frequency_min, frequency_max);

    // Phase: above 360 wraps, exactly 360 stays; a value that is not finite cannot wrap and becomes 0.
    if (!std::isfinite(s.phase_value))
        s.phase_value = 0;
    else if (s.phase_value > phase_wrap)
        s.phase_value = std::fmod(s.phase_value, phase_wrap);
    else if (s.phase_value < 0)
        s.phase_value = 0;

    // PWM frequency: both tests run, so with a minimum above the maximum the maximum wins.
    if (below(s.PWM_freq_value, limits.PWM_frequency_min))
        s.PWM_freq_value = limits.PWM_frequency_min;
    if (s.PWM_freq_value > limits.PWM_frequency_max)
        s.PWM_freq_value = limits.PWM_frequency_max;

    // Duty cycle and its minimum.
    if (power_control != 0)
        s.PWM_duty_cycle_min = 1;
    else
        s.PWM_duty_cycle_min = minimumDutyCycle(s.PWM_freq_value, limits.PWM_minimum_pulse_length_ns);
    if (s.PWM_duty_cycle_value > duty_cycle_max) {
        s.PWM_duty_cycle_value = duty_cycle_max;
    } else if (below(s.PWM_duty_cycle_value, s.PWM_duty_cycle_min)) {
        notices << "Duty cycle must exceed " + shortNumber(s.PWM_duty_cycle_min) + "% at " +
                       shortNumber(s.PWM_freq_value) + "Hz PWM frequency.";
        s.PWM_duty_cycle_value = s.PWM_duty_cycle_min;
    }

    // DLL window (MHz), then its start, step, threshold and delay.
    clampWindow(s.DLL_freqLimit_DOWN_value, s.DLL_freqLimit_UP_value, frequency_min * mhz_per_hz,
                frequency_max * mhz_per_hz, DLL_window_min_span,
                endsOf(edit, WindowEdit::DLL_lower, WindowEdit::DLL_upper));
    clampPlain(s.DLL_freq_start_value, s.DLL_freqLimit_DOWN_value, s.DLL_freqLimit_UP_value);
    clampPlain(s.DLL_freq_step_value, limits.DLL_freqLimit_step,
               s.DLL_freqLimit_UP_value - s.DLL_freqLimit_DOWN_value);
    clampLowerFirst(s.DLL_threshold_value, 0, s.DLL_threshold_max);
    clampLowerFirst(s.DLL_main_delay_value, s.DLL_main_delay_min, s.DLL_main_delay_max);

    // ALL window (V), its threshold and the detector attenuations.
    clampWindow(s.ALL_freqLimit_DOWN_value, s.ALL_freqLimit_UP_value, limits.ALL_frequency_min,
                limits.ALL_frequency_max, ALL_window_min_span,
                endsOf(edit, WindowEdit::ALL_lower, WindowEdit::ALL_upper));
    clampLowerFirst(s.ALL_threshold_value, 0, ALL_threshold_max);
    clampLowerFirst(s.DVGA_attenuation_forward, 0, DVGA_attenuation_max);
    clampLowerFirst(s.DVGA_attenuation_reflected, 0, DVGA_attenuation_max);

    // Sweep band (Hz).
    clampWindow(s.SWP_start_freq, s.SWP_stop_freq, frequency_min, frequency_max, SWP_window_min_span,
                endsOf(edit, WindowEdit::SWP_start, WindowEdit::SWP_stop));

    // Sweep step and point cap. The step is rounded to 0.01 MHz and not tested again.
    if (s.SWP_step_freq > SWP_step_max) {
        s.SWP_step_freq = SWP_step_max;
    } else {
        const double points = std::max(s.SWP_maximum_measure_points, SWP_points_min);
        const double span = s.SWP_stop_freq - s.SWP_start_freq;
        // A step that is not a number gives no point count and is computed like one giving too many.
        if (!(span / s.SWP_step_freq + 1 <= points)) {
            const double step_MHz = span / (points - 1) * 1e-6;
            s.SWP_step_freq = QString::number(step_MHz, 'f', 2).toDouble() * 1000000;
            notices << "Cannot sweep more than " + shortNumber(points) + " points in the frequency band.";
        }
    }

    // Sweep power.
    power.clampWatt(s.SWP_power_watt);
    power.clampDbm(s.SWP_power_dbm);
    return notices;
}

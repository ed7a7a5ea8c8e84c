// Parameter limits: every operator-settable value is clamped into its configured range before it
// reaches the board, once per full restore and after every keypad confirmation.

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "confighandler.h"
#include "conversions.h"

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

    explicit PowerLimits(ConfigHandler *config)
        : watt_min(config->get_power_watt_min()), watt_max(config->get_power_watt_max())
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

} // namespace

// Shared by both checks. `edited` is the button just confirmed (null at start-up); `power_control` is
// the mode that decides the duty-cycle minimum.
static void checkMinMax(MainWindow &w, QPushButton *edited, bool startup, int power_control)
{
    ConfigHandler *config = w.config;
    const PowerLimits power(config);
    const double frequency_min = config->get_frequency_min();
    const double frequency_max = config->get_frequency_max();

    // Output power.
    power.clampWatt(w.settings.power_watt_value);
    power.clampDbm(w.settings.power_dbm_value);
    clampPlain(w.settings.power_dbm_standalone_value, w.settings.power_dbm_standalone_min,
               w.settings.power_dbm_standalone_max);

    // Frequency.
    clampPlain(w.settings.freq_value, frequency_min, frequency_max);

    // Phase: above 360 wraps, exactly 360 stays; a value that is not finite cannot wrap and becomes 0.
    if (!std::isfinite(w.settings.phase_value))
        w.settings.phase_value = 0;
    else if (w.settings.phase_value > phase_wrap)
        w.settings.phase_value = std::fmod(w.settings.phase_value, phase_wrap);
    else if (w.settings.phase_value < 0)
        w.settings.phase_value = 0;

    // PWM frequency.
    const int PWM_frequency_min = config->get_PWM_frequency_min();
    const int PWM_frequency_max = config->get_PWM_frequency_max();
    if (below(w.settings.PWM_freq_value, PWM_frequency_min))
        w.settings.PWM_freq_value = PWM_frequency_min;
    if (w.settings.PWM_freq_value > PWM_frequency_max)
        w.settings.PWM_freq_value = PWM_frequency_max;

    // Duty cycle and its minimum.
    if (power_control != 0)
        w.settings.PWM_duty_cycle_min = 1;
    else
        w.settings.PWM_duty_cycle_min =
            minimumDutyCycle(w.settings.PWM_freq_value, config->get_PWM_minimum_pulse_length_ns());
    if (w.settings.PWM_duty_cycle_value > duty_cycle_max) {
        w.settings.PWM_duty_cycle_value = duty_cycle_max;
    } else if (below(w.settings.PWM_duty_cycle_value, w.settings.PWM_duty_cycle_min)) {
        w.show_notification("Duty cycle must exceed " + shortNumber(w.settings.PWM_duty_cycle_min) + "% at " +
                                shortNumber(w.settings.PWM_freq_value) + "Hz PWM frequency.",
                            MainWindow::default_notification_time);
        w.settings.PWM_duty_cycle_value = w.settings.PWM_duty_cycle_min;
    }

    // DLL window (MHz): at start-up both ends, on confirmation only the edited end.
    const double DLL_min = frequency_min * 1e-6;
    const double DLL_max = frequency_max * 1e-6;
    if (startup) {
        if (w.settings.DLL_freqLimit_UP_value > DLL_max)
            w.settings.DLL_freqLimit_UP_value = DLL_max;
        else if (atOrBelow(w.settings.DLL_freqLimit_UP_value, DLL_min))
            w.settings.DLL_freqLimit_UP_value = DLL_min + DLL_window_min_span;
        if (below(w.settings.DLL_freqLimit_DOWN_value, DLL_min))
            w.settings.DLL_freqLimit_DOWN_value = DLL_min;
        else if (w.settings.DLL_freqLimit_DOWN_value >= DLL_max)
            w.settings.DLL_freqLimit_DOWN_value = DLL_max - DLL_window_min_span;
        if (atOrBelow(w.settings.DLL_freqLimit_UP_value, w.settings.DLL_freqLimit_DOWN_value))
            w.settings.DLL_freqLimit_UP_value = w.settings.DLL_freqLimit_DOWN_value + DLL_window_min_span;
    } else if (edited == w.ui->pushButton_DLL_frequency_limit_upper_1) {
        if (w.settings.DLL_freqLimit_UP_value > DLL_max)
            w.settings.DLL_freqLimit_UP_value = DLL_max;
        else if (atOrBelow(w.settings.DLL_freqLimit_UP_value, w.settings.DLL_freqLimit_DOWN_value))
            w.settings.DLL_freqLimit_UP_value = w.settings.DLL_freqLimit_DOWN_value + DLL_window_min_span;
    } else if (edited == w.ui->pushButton_DLL_frequency_limit_lower_1) {
        if (below(w.settings.DLL_freqLimit_DOWN_value, DLL_min))
            w.settings.DLL_freqLimit_DOWN_value = DLL_min;
        else if (w.settings.DLL_freqLimit_DOWN_value >= w.settings.DLL_freqLimit_UP_value)
            w.settings.DLL_freqLimit_DOWN_value = w.settings.DLL_freqLimit_UP_value - DLL_window_min_span;
    }

    // DLL start, step, threshold and delay.
    clampPlain(w.settings.DLL_freq_start_value, w.settings.DLL_freqLimit_DOWN_value,
               w.settings.DLL_freqLimit_UP_value);
    clampPlain(w.settings.DLL_freq_step_value, config->get_DLL_freqLimit_step(),
               w.settings.DLL_freqLimit_UP_value - w.settings.DLL_freqLimit_DOWN_value);
    if (below(w.settings.DLL_threshold_value, 0))
        w.settings.DLL_threshold_value = 0;
    else if (w.settings.DLL_threshold_value > w.settings.DLL_threshold_max)
        w.settings.DLL_threshold_value = w.settings.DLL_threshold_max;
    if (below(w.settings.DLL_main_delay_value, w.settings.DLL_main_delay_min))
        w.settings.DLL_main_delay_value = w.settings.DLL_main_delay_min;
    else if (w.settings.DLL_main_delay_value > w.settings.DLL_main_delay_max)
        w.settings.DLL_main_delay_value = w.settings.DLL_main_delay_max;

    // ALL window (V), the same way.
    const double ALL_min = config->get_ALL_frequency_min();
    const double ALL_max = config->get_ALL_frequency_max();
    if (startup) {
        if (w.settings.ALL_freqLimit_UP_value > ALL_max)
            w.settings.ALL_freqLimit_UP_value = ALL_max;
        else if (atOrBelow(w.settings.ALL_freqLimit_UP_value, ALL_min))
            w.settings.ALL_freqLimit_UP_value = ALL_min + ALL_window_min_span;
        if (below(w.settings.ALL_freqLimit_DOWN_value, ALL_min))
            w.settings.ALL_freqLimit_DOWN_value = ALL_min;
        else if (w.settings.ALL_freqLimit_DOWN_value >= ALL_max)
            w.settings.ALL_freqLimit_DOWN_value = ALL_max - ALL_window_min_span;
        if (atOrBelow(w.settings.ALL_freqLimit_UP_value, w.settings.ALL_freqLimit_DOWN_value))
            w.settings.ALL_freqLimit_UP_value = w.settings.ALL_freqLimit_DOWN_value + ALL_window_min_span;
    } else if (edited == w.ui->pushButton_ALL_frequency_limit_upper_1) {
        if (w.settings.ALL_freqLimit_UP_value > ALL_max)
            w.settings.ALL_freqLimit_UP_value = ALL_max;
        else if (atOrBelow(w.settings.ALL_freqLimit_UP_value, w.settings.ALL_freqLimit_DOWN_value))
            w.settings.ALL_freqLimit_UP_value = w.settings.ALL_freqLimit_DOWN_value + ALL_window_min_span;
    } else if (edited == w.ui->pushButton_ALL_frequency_limit_lower_1) {
        if (below(w.settings.ALL_freqLimit_DOWN_value, ALL_min))
            w.settings.ALL_freqLimit_DOWN_value = ALL_min;
        else if (w.settings.ALL_freqLimit_DOWN_value >= w.settings.ALL_freqLimit_UP_value)
            w.settings.ALL_freqLimit_DOWN_value = w.settings.ALL_freqLimit_UP_value - ALL_window_min_span;
    }

    // ALL threshold and detector attenuations.
    if (below(w.settings.ALL_threshold_value, 0))
        w.settings.ALL_threshold_value = 0;
    else if (w.settings.ALL_threshold_value > ALL_threshold_max)
        w.settings.ALL_threshold_value = ALL_threshold_max;
    for (double *attenuation :
         {&w.settings.DVGA_attenuation_forward, &w.settings.DVGA_attenuation_reflected}) {
        if (below(*attenuation, 0))
            *attenuation = 0;
        else if (*attenuation > DVGA_attenuation_max)
            *attenuation = DVGA_attenuation_max;
    }

    // Sweep band (Hz), the same way.
    if (startup) {
        if (w.settings.SWP_stop_freq > frequency_max)
            w.settings.SWP_stop_freq = frequency_max;
        else if (atOrBelow(w.settings.SWP_stop_freq, frequency_min))
            w.settings.SWP_stop_freq = frequency_min + SWP_window_min_span;
        if (below(w.settings.SWP_start_freq, frequency_min))
            w.settings.SWP_start_freq = frequency_min;
        else if (w.settings.SWP_start_freq >= frequency_max)
            w.settings.SWP_start_freq = frequency_max - SWP_window_min_span;
        if (atOrBelow(w.settings.SWP_stop_freq, w.settings.SWP_start_freq))
            w.settings.SWP_stop_freq = w.settings.SWP_start_freq + SWP_window_min_span;
    } else if (edited == w.ui->pushButton_SWP_start_frequency_1) {
        if (below(w.settings.SWP_start_freq, frequency_min))
            w.settings.SWP_start_freq = frequency_min;
        else if (w.settings.SWP_start_freq >= w.settings.SWP_stop_freq)
            w.settings.SWP_start_freq = w.settings.SWP_stop_freq - SWP_window_min_span;
    } else if (edited == w.ui->pushButton_SWP_stop_frequency_1) {
        if (w.settings.SWP_stop_freq > frequency_max)
            w.settings.SWP_stop_freq = frequency_max;
        else if (atOrBelow(w.settings.SWP_stop_freq, w.settings.SWP_start_freq))
            w.settings.SWP_stop_freq = w.settings.SWP_start_freq + SWP_window_min_span;
    }

    // Sweep step and point cap. The step is rounded to 0.01 MHz and not tested again.
    if (w.settings.SWP_step_freq > SWP_step_max) {
        w.settings.SWP_step_freq = SWP_step_max;
    } else {
        const double points = std::max(w.settings.SWP_maximum_measure_points, SWP_points_min);
        const double span = w.settings.SWP_stop_freq - w.settings.SWP_start_freq;
        // A step that is not a number gives no point count and is computed like one giving too many.
        if (!(span / w.settings.SWP_step_freq + 1 <= points)) {
            const double step_MHz = span / (points - 1) * 1e-6;
            w.settings.SWP_step_freq = QString::number(step_MHz, 'f', 2).toDouble() * 1000000;
            w.show_notification("Cannot sweep more than " + shortNumber(points) +
                                    " points in the frequency band.",
                                MainWindow::default_notification_time);
        }
    }

    // Sweep power.
    power.clampWatt(w.settings.SWP_power_watt);
    power.clampDbm(w.settings.SWP_power_dbm);
}

void MainWindow::startup_check_minmax()
{
    checkMinMax(*this, nullptr, true, config->get_power_control_mode());
}

void MainWindow::ok_check_minmax(QPushButton *button)
{
    checkMinMax(*this, button, false, settings.power_control_mode);
}

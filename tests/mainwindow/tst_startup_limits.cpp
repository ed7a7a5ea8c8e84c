// Parameter limits: the start-up clamp and the keypad-confirmation clamp, each case with its own
// configured limits, the members before, the members after and the notification it must raise.

#include "boardwindow.h"
#include "mainwindow.h"
#include "members.h"
#include "ui_mainwindow.h"

#include <QtTest>

#include <limits>

// All rows share one BoardWindow that is started once. Each row makes its own state by loading its
// configuration lines and writing a full baseline of members before its preset. Only the member
// values and the notification label are compared afterwards.
class TestStartupLimits : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first row, so the window start-up cost is paid only once.
    void initTestCase();

    void clamps_values_into_their_limits_data();
    void clamps_values_into_their_limits();

private:
    // This window is not reset between rows; clamps_values_into_their_limits rewrites the state it
    // checks at the start of each row.
    BoardWindow bw;
};

void TestStartupLimits::initTestCase()
{
    QVERIFY(bw.start());
}

void TestStartupLimits::clamps_values_into_their_limits_data()
{
    // Each case runs one of three ways, chosen by the check column. "startup" calls
    // startup_check_minmax. "none" calls ok_check_minmax with a null button. Any other text names
    // the button whose edit is being confirmed.
    QTest::addColumn<QString>("config"); // extra configuration lines for this case
    QTest::addColumn<QString>("check");  // "startup", or the edited button's object name ("none": null)
    QTest::addColumn<QVariantMap>("preset");
    QTest::addColumn<QVariantMap>("expected");
    QTest::addColumn<QString>("notification"); // empty: none shown

    using M = QVariantMap;
    const QString noNote;

    // Phase wraps above 360 only.
    QTest::newRow("phase 725 wraps to 5")
        << ""
        << "startup" << M{{"phase_value", 725.0}} << M{{"phase_value", 5.0}} << noNote;
    // A value of exactly 360 is not wrapped, and 725 drops by two full turns to 5.
    QTest::newRow("phase 360 stays") << ""
                                     << "startup" << M{{"phase_value", 360.0}} << M{{"phase_value", 360.0}}
                                     << noNote;
    // A negative phase is clamped to 0 rather than wrapped.
    QTest::newRow("negative phase becomes 0")
        << ""
        << "startup" << M{{"phase_value", -10.0}} << M{{"phase_value", 0.0}} << noNote;

    // Frequency.
    QTest::newRow("frequency above range")
        << ""
        << "startup" << M{{"freq_value", 2.6e9}} << M{{"freq_value", 2.5e9}} << noNote;
    // Frequencies are in Hz here and are clamped to the 2.4e9..2.5e9 band on both sides.
    QTest::newRow("frequency below range")
        << ""
        << "startup" << M{{"freq_value", 2.3e9}} << M{{"freq_value", 2.4e9}} << noNote;

    // Output power: missing or negative watt limits mean no limit on that side.
    QTest::newRow("no power limits configured keeps the start power")
        << ""
        << "startup" << M{{"power_watt_value", 0.1}, {"power_dbm_value", 20.0}}
        << M{{"power_watt_value", 0.1}, {"power_dbm_value", 20.0}} << noNote;
    QTest::newRow("negative power limits are no limits")
        << "power_watt_min = -5\npower_watt_max = -1\n"
        << "startup" << M{{"power_watt_value", 0.1}, {"power_dbm_value", 20.0}}
        << M{{"power_watt_value", 0.1}, {"power_dbm_value", 20.0}} << noNote;
    // The 50 W maximum in dBm is 10·log10(50·1000 mW) = 46.98970004…, which gives 46.989700 at six
    // decimals.
    QTest::newRow("dBm above the watt maximum is rounded to 6 decimals")
        << "power_watt_max = 50\n"
        << "startup" << M{{"power_dbm_value", 50.0}} << M{{"power_dbm_value", 46.9897}} << noNote;
    QTest::newRow("watt above maximum")
        << "power_watt_min = 1\npower_watt_max = 50\n"
        << "startup" << M{{"power_watt_value", 80.0}} << M{{"power_watt_value", 50.0}} << noNote;
    // The 1 W minimum in dBm is 10·log10(1000) = 30, so the dBm value follows the raised watt
    // value.
    QTest::newRow("watt below minimum")
        << "power_watt_min = 1\npower_watt_max = 50\n"
        << "startup" << M{{"power_watt_value", 0.1}, {"power_dbm_value", 20.0}}
        << M{{"power_watt_value", 1.0}, {"power_dbm_value", 30.0}} << noNote;
    // log10(0) has no finite value, so with a 0 W minimum the dBm value is left as it was, and
    // only the negative watt value is clamped up to 0.
    QTest::newRow("a 0 W minimum has no dBm form")
        << "power_watt_min = 0\npower_watt_max = 50\n"
        << "startup" << M{{"power_watt_value", -1.0}, {"power_dbm_value", -100.0}}
        << M{{"power_watt_value", 0.0}, {"power_dbm_value", -100.0}} << noNote;
    // No configuration lines are needed here, so the 30 dBm top for standalone power comes from
    // the limits the window already has.
    QTest::newRow("standalone power") << ""
                                      << "startup" << M{{"power_dbm_standalone_value", 45.0}}
                                      << M{{"power_dbm_standalone_value", 30.0}} << noNote;
    // The sweep power is clamped to the same watt window: 0.001 W goes up to 0.01 W, and 45 dBm
    // goes down to 10·log10(10·1000) = 40 dBm.
    QTest::newRow("sweep power follows the watt limits")
        << "power_watt_min = 0.01\npower_watt_max = 10\n"
        << "startup" << M{{"SWP_power_watt", 0.001}, {"SWP_power_dbm", 45.0}}
        << M{{"SWP_power_watt", 0.01}, {"SWP_power_dbm", 40.0}} << noNote;

    // PWM frequency and the duty-cycle minimum.
    QTest::newRow("PWM frequency below minimum")
        << ""
        << "startup" << M{{"PWM_freq_value", 500.0}} << M{{"PWM_freq_value", 1000.0}} << noNote;
    // The duty cycle is preset to 99, the minimum at 19800 Hz, so only the frequency rule changes
    // anything in this row.
    QTest::newRow("PWM frequency above maximum")
        << ""
        << "startup" << M{{"PWM_freq_value", 25000.0}, {"PWM_duty_cycle_value", 99.0}}
        << M{{"PWM_freq_value", 19800.0}} << noNote;
    // 100 % is lowered to 99 without a notification, unlike a value below the minimum.
    QTest::newRow("duty cycle 100 becomes 99 quietly")
        << ""
        << "startup" << M{{"PWM_duty_cycle_value", 100.0}} << M{{"PWM_duty_cycle_value", 99.0}} << noNote;
    // The expected minimums fit freq·5/1000 percent rounded up. At 1000 Hz that is 5 %, so a duty
    // cycle of 3 is raised and the notice is shown.
    QTest::newRow("duty cycle below the shortest pulse")
        << ""
        << "startup" << M{{"PWM_freq_value", 1000.0}, {"PWM_duty_cycle_value", 3.0}}
        << M{{"PWM_duty_cycle_min", 5.0}, {"PWM_duty_cycle_value", 5.0}}
        << "Duty cycle must exceed 5% at 1000Hz PWM frequency.";
    // At 1234 Hz, 1234·5/1000 = 6.17, which rounds up to 7.
    QTest::newRow("duty-cycle minimum rounds up")
        << ""
        << "startup" << M{{"PWM_freq_value", 1234.0}, {"PWM_duty_cycle_value", 3.0}}
        << M{{"PWM_duty_cycle_min", 7.0}, {"PWM_duty_cycle_value", 7.0}}
        << "Duty cycle must exceed 7% at 1234Hz PWM frequency.";
    // At 19800 Hz, 19800·5/1000 = 99 exactly.
    QTest::newRow("duty-cycle minimum at the top frequency")
        << ""
        << "startup" << M{{"PWM_freq_value", 19800.0}, {"PWM_duty_cycle_value", 50.0}}
        << M{{"PWM_duty_cycle_min", 99.0}, {"PWM_duty_cycle_value", 99.0}}
        << "Duty cycle must exceed 99% at 19800Hz PWM frequency.";
    // With power control mode 1 in the configuration, the minimum at start-up is 1, so 3 stays and
    // no notice appears.
    QTest::newRow("configured analog power control has minimum 1 at start-up")
        << "power_control_mode = 1\n"
        << "startup" << M{{"PWM_freq_value", 1000.0}, {"PWM_duty_cycle_value", 3.0}}
        << M{{"PWM_duty_cycle_min", 1.0}, {"PWM_duty_cycle_value", 3.0}} << noNote;
    // The configuration says mode 1 but the member is set to 0. Confirmation follows the member,
    // so the 5 % minimum applies.
    QTest::newRow("confirmation uses the selected mode, not the configured one")
        << "power_control_mode = 1\n"
        << "none" << M{{"power_control_mode", 0}, {"PWM_freq_value", 1000.0}, {"PWM_duty_cycle_value", 3.0}}
        << M{{"PWM_duty_cycle_min", 5.0}, {"PWM_duty_cycle_value", 5.0}}
        << "Duty cycle must exceed 5% at 1000Hz PWM frequency.";
    // The member selects mode 1 here, so confirmation uses minimum 1 as well.
    QTest::newRow("confirmation in analog power control has minimum 1")
        << ""
        << "none" << M{{"power_control_mode", 1}, {"PWM_freq_value", 1000.0}, {"PWM_duty_cycle_value", 3.0}}
        << M{{"PWM_duty_cycle_min", 1.0}, {"PWM_duty_cycle_value", 3.0}} << noNote;

    // DLL window at start-up: the upper end moves.
    QTest::newRow("DLL window upside down at start-up") << ""
                                                        << "startup"
                                                        << M{{"DLL_freqLimit_UP_value", 2400.0},
                                                             {"DLL_freqLimit_DOWN_value", 2450.0},
                                                             {"DLL_freq_start_value", 2400.0},
                                                             {"DLL_freq_step_value", 5.0}}
                                                        << M{{"DLL_freqLimit_UP_value", 2451.0},
                                                             {"DLL_freqLimit_DOWN_value", 2450.0},
                                                             {"DLL_freq_start_value", 2450.0},
                                                             {"DLL_freq_step_value", 1.0}}
                                                        << noNote;
    // Both DLL ends are in MHz and are clamped into 2400..2500.
    QTest::newRow("DLL ends outside the frequency range")
        << ""
        << "startup" << M{{"DLL_freqLimit_UP_value", 2600.0}, {"DLL_freqLimit_DOWN_value", 2300.0}}
        << M{{"DLL_freqLimit_UP_value", 2500.0}, {"DLL_freqLimit_DOWN_value", 2400.0}} << noNote;
    // The configured step limit replaces the smaller default minimum of 0.1 seen in the NaN row.
    QTest::newRow("DLL step below its configured minimum")
        << "DLL_step_freq_limit = 0.5\n"
        << "startup" << M{{"DLL_freq_step_value", 0.1}} << M{{"DLL_freq_step_value", 0.5}} << noNote;
    // 60 and 1000 are the upper limits of threshold and delay.
    QTest::newRow("DLL threshold and delay")
        << ""
        << "startup" << M{{"DLL_threshold_value", 70.0}, {"DLL_main_delay_value", 2000.0}}
        << M{{"DLL_threshold_value", 60.0}, {"DLL_main_delay_value", 1000.0}} << noNote;
    // DLL window on confirmation: only the edited end moves.
    QTest::newRow("DLL lower end edited onto the upper end")
        << ""
        << "pushButton_DLL_frequency_limit_lower_1"
        << M{{"DLL_freqLimit_UP_value", 2450.0}, {"DLL_freqLimit_DOWN_value", 2460.0}}
        << M{{"DLL_freqLimit_UP_value", 2450.0}, {"DLL_freqLimit_DOWN_value", 2449.0}} << noNote;
    // When the upper end is edited below the lower end, it moves to lower + 1 = 2431.
    QTest::newRow("DLL upper end edited below the lower end")
        << ""
        << "pushButton_DLL_frequency_limit_upper_1"
        << M{{"DLL_freqLimit_UP_value", 2420.0}, {"DLL_freqLimit_DOWN_value", 2430.0}}
        << M{{"DLL_freqLimit_UP_value", 2431.0}, {"DLL_freqLimit_DOWN_value", 2430.0}} << noNote;
    // An edited end is clamped into the band; the other end stays where it was.
    QTest::newRow("DLL upper end edited above the range")
        << ""
        << "pushButton_DLL_frequency_limit_upper_1"
        << M{{"DLL_freqLimit_UP_value", 2600.0}, {"DLL_freqLimit_DOWN_value", 2430.0}}
        << M{{"DLL_freqLimit_UP_value", 2500.0}, {"DLL_freqLimit_DOWN_value", 2430.0}} << noNote;
    // The inverted window is left as it is because the confirmed button is neither DLL end. At
    // start-up the same values would move the upper end.
    QTest::newRow("another button leaves the DLL ends alone")
        << ""
        << "pushButton_phase_1" << M{{"DLL_freqLimit_UP_value", 2420.0}, {"DLL_freqLimit_DOWN_value", 2430.0}}
        << M{{"DLL_freqLimit_UP_value", 2420.0}, {"DLL_freqLimit_DOWN_value", 2430.0}} << noNote;

    // ALL window (V), threshold and detector attenuations.
    QTest::newRow("ALL upper end above range")
        << ""
        << "startup" << M{{"ALL_freqLimit_UP_value", 2.0}} << M{{"ALL_freqLimit_UP_value", 1.5}} << noNote;
    // The ALL window is in volts with a 0.01 gap: 0.9 + 0.01 = 0.91.
    QTest::newRow("ALL window upside down at start-up")
        << ""
        << "startup" << M{{"ALL_freqLimit_UP_value", 0.5}, {"ALL_freqLimit_DOWN_value", 0.9}}
        << M{{"ALL_freqLimit_UP_value", 0.91}, {"ALL_freqLimit_DOWN_value", 0.9}} << noNote;
    // When the lower end is edited, it moves below the upper end: 1.0 - 0.01 = 0.99.
    QTest::newRow("ALL lower end edited onto the upper end")
        << ""
        << "pushButton_ALL_frequency_limit_lower_1"
        << M{{"ALL_freqLimit_UP_value", 1.0}, {"ALL_freqLimit_DOWN_value", 1.2}}
        << M{{"ALL_freqLimit_UP_value", 1.0}, {"ALL_freqLimit_DOWN_value", 0.99}} << noNote;
    // When the upper end is edited, it moves above the lower end: 0.8 + 0.01 = 0.81.
    QTest::newRow("ALL upper end edited below the lower end")
        << ""
        << "pushButton_ALL_frequency_limit_upper_1"
        << M{{"ALL_freqLimit_UP_value", 0.5}, {"ALL_freqLimit_DOWN_value", 0.8}}
        << M{{"ALL_freqLimit_UP_value", 0.81}, {"ALL_freqLimit_DOWN_value", 0.8}} << noNote;
    // The limits shown here are 3.3 for the ALL threshold, 31.5 for forward attenuation and 0 as
    // the bottom for reflected attenuation. A null button is enough for these rules.
    QTest::newRow("ALL threshold and DVGA attenuations") << ""
                                                         << "none"
                                                         << M{{"ALL_threshold_value", 5.0},
                                                              {"DVGA_attenuation_forward", 40.0},
                                                              {"DVGA_attenuation_reflected", -1.0}}
                                                         << M{{"ALL_threshold_value", 3.3},
                                                              {"DVGA_attenuation_forward", 31.5},
                                                              {"DVGA_attenuation_reflected", 0.0}}
                                                         << noNote;

    // Sweep band, step and point cap.
    const M band = {{"SWP_start_freq", 2.4e9}, {"SWP_stop_freq", 2.5e9}};
    // A 100 MHz band at 1 MHz steps gives 101 points, more than the cap of 51. The step becomes
    // 100 MHz / (51 - 1) = 2 MHz.
    M step1MHz = band;
    step1MHz["SWP_step_freq"] = 1e6;
    QTest::newRow("more points than the cap") << ""
                                              << "startup" << step1MHz << M{{"SWP_step_freq", 2e6}}
                                              << "Cannot sweep more than 51 points in the frequency band.";
    M step150MHz = band;
    step150MHz["SWP_step_freq"] = 150e6;
    // A step of 150 MHz is lowered to 100 MHz without a notice.
    QTest::newRow("step above 100 MHz") << ""
                                        << "startup" << step150MHz << M{{"SWP_step_freq", 100e6}} << noNote;
    // A cap of 1 is read as 2 points, which gives a step of 100 MHz / (2 - 1) = 100 MHz.
    QTest::newRow("a point cap of 1 is read as 2")
        << ""
        << "startup"
        << M{{"SWP_start_freq", 2.4e9},
             {"SWP_stop_freq", 2.5e9},
             {"SWP_step_freq", 5e6},
             {"SWP_maximum_measure_points", 1.0}}
        << M{{"SWP_step_freq", 100e6}} << "Cannot sweep more than 2 points in the frequency band.";
    // A cap of 0 is treated like a cap of 1.
    QTest::newRow("a point cap of 0 is read as 2")
        << ""
        << "startup"
        << M{{"SWP_start_freq", 2.4e9},
             {"SWP_stop_freq", 2.5e9},
             {"SWP_step_freq", 5e6},
             {"SWP_maximum_measure_points", 0.0}}
        << M{{"SWP_step_freq", 100e6}} << "Cannot sweep more than 2 points in the frequency band.";
    // A stop that is not above the start moves to start + 1 MHz = 2.451e9.
    QTest::newRow("sweep stop not above start at start-up")
        << ""
        << "startup" << M{{"SWP_start_freq", 2.45e9}, {"SWP_stop_freq", 2.44e9}, {"SWP_step_freq", 1e6}}
        << M{{"SWP_start_freq", 2.45e9}, {"SWP_stop_freq", 2.451e9}} << noNote;
    // When the start is edited onto or past the stop, it moves to stop - 1 MHz = 2.449e9.
    QTest::newRow("sweep start edited onto the stop")
        << ""
        << "pushButton_SWP_start_frequency_1"
        << M{{"SWP_start_freq", 2.46e9}, {"SWP_stop_freq", 2.45e9}, {"SWP_step_freq", 1e6}}
        << M{{"SWP_start_freq", 2.449e9}, {"SWP_stop_freq", 2.45e9}} << noNote;
    // When the stop is edited below the start, it moves to start + 1 MHz; the start is kept.
    QTest::newRow("sweep stop edited below the start")
        << ""
        << "pushButton_SWP_stop_frequency_1"
        << M{{"SWP_start_freq", 2.45e9}, {"SWP_stop_freq", 2.42e9}, {"SWP_step_freq", 1e6}}
        << M{{"SWP_start_freq", 2.45e9}, {"SWP_stop_freq", 2.451e9}} << noNote;
    // A NaN (an overflowed read-back, the dBm form of a negative watt value) passes no ordering test;
    // every clamp gives it the lower limit instead of letting it through to the board.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Infinities are used as well as NaN in the power and phase rows below.
    const double inf = std::numeric_limits<double>::infinity();
    // Each value takes the bottom of its own range. -30 dBm is the standalone power minimum, and
    // 0.1 is the default DLL step minimum.
    QTest::newRow("NaN single values take their lower limit") << ""
                                                              << "startup"
                                                              << M{{"phase_value", nan},
                                                                   {"freq_value", nan},
                                                                   {"power_dbm_standalone_value", nan},
                                                                   {"PWM_freq_value", nan},
                                                                   {"DLL_threshold_value", nan},
                                                                   {"DLL_main_delay_value", nan},
                                                                   {"ALL_threshold_value", nan},
                                                                   {"DVGA_attenuation_forward", nan},
                                                                   {"DVGA_attenuation_reflected", nan},
                                                                   {"DLL_freq_start_value", nan},
                                                                   {"DLL_freq_step_value", nan}}
                                                              << M{{"phase_value", 0.0},
                                                                   {"freq_value", 2.4e9},
                                                                   {"power_dbm_standalone_value", -30.0},
                                                                   {"PWM_freq_value", 1000.0},
                                                                   {"DLL_threshold_value", 0.0},
                                                                   {"DLL_main_delay_value", 0.0},
                                                                   {"ALL_threshold_value", 0.0},
                                                                   {"DVGA_attenuation_forward", 0.0},
                                                                   {"DVGA_attenuation_reflected", 0.0},
                                                                   {"DLL_freq_start_value", 2400.0},
                                                                   {"DLL_freq_step_value", 0.1}}
                                                              << noNote;
    // Lower ends take their minimum, and each upper end lies one gap above: 1 MHz for DLL, 0.01
    // for ALL and 1 MHz for the sweep.
    QTest::newRow("NaN window ends at start-up")
        << ""
        << "startup" << M{{"DLL_freqLimit_UP_value", nan}, {"DLL_freqLimit_DOWN_value", nan},
                          {"ALL_freqLimit_UP_value", nan}, {"ALL_freqLimit_DOWN_value", nan},
                          {"SWP_start_freq", nan},         {"SWP_stop_freq", nan}}
        << M{{"DLL_freqLimit_UP_value", 2401.0}, {"DLL_freqLimit_DOWN_value", 2400.0},
             {"ALL_freqLimit_UP_value", 0.01},   {"ALL_freqLimit_DOWN_value", 0.0},
             {"SWP_start_freq", 2.4e9},          {"SWP_stop_freq", 2.401e9}}
        << noNote;
    // Only the edited lower end is replaced by its minimum; the upper end keeps 2500.
    QTest::newRow("NaN edited window ends")
        << ""
        << "pushButton_DLL_frequency_limit_lower_1" << M{{"DLL_freqLimit_DOWN_value", nan}}
        << M{{"DLL_freqLimit_DOWN_value", 2400.0}, {"DLL_freqLimit_UP_value", 2500.0}} << noNote;
    // With a 1 W minimum, NaN watt values become 1 and NaN dBm values become 30.
    QTest::newRow("NaN powers take the watt minimum") << "power_watt_min = 1\npower_watt_max = 50\n"
                                                      << "startup"
                                                      << M{{"power_watt_value", nan},
                                                           {"power_dbm_value", nan},
                                                           {"SWP_power_watt", nan},
                                                           {"SWP_power_dbm", nan}}
                                                      << M{{"power_watt_value", 1.0},
                                                           {"power_dbm_value", 30.0},
                                                           {"SWP_power_watt", 1.0},
                                                           {"SWP_power_dbm", 30.0}}
                                                      << noNote;
    // Without configured watt limits, +inf, -inf and NaN all end at 0.
    QTest::newRow("powers not finite without limits become 0") << ""
                                                               << "startup"
                                                               << M{{"power_watt_value", inf},
                                                                    {"power_dbm_value", -inf},
                                                                    {"SWP_power_watt", nan},
                                                                    {"SWP_power_dbm", nan}}
                                                               << M{{"power_watt_value", 0.0},
                                                                    {"power_dbm_value", 0.0},
                                                                    {"SWP_power_watt", 0.0},
                                                                    {"SWP_power_dbm", 0.0}}
                                                               << noNote;
    // An infinite phase is set to 0 instead of being wrapped.
    QTest::newRow("infinite phase becomes 0")
        << ""
        << "startup" << M{{"phase_value", inf}} << M{{"phase_value", 0.0}} << noNote;
    // A NaN duty cycle takes the 5 % minimum at 1000 Hz and raises the same notice as a low value.
    QTest::newRow("NaN duty cycle takes its minimum, with the notice")
        << ""
        << "startup" << M{{"PWM_duty_cycle_value", nan}} << M{{"PWM_duty_cycle_value", 5.0}}
        << "Duty cycle must exceed 5% at 1000Hz PWM frequency.";
    // A NaN step is replaced by the cap-derived 2 MHz, with the point-cap notice.
    QTest::newRow("NaN sweep step is computed from the point cap")
        << ""
        << "startup" << M{{"SWP_step_freq", nan}} << M{{"SWP_step_freq", 2e6}}
        << "Cannot sweep more than 51 points in the frequency band.";
    // Both rules fire, but only one label text can remain, and it is the sweep notice.
    QTest::newRow("duty-cycle and sweep notices: the sweep one shows last")
        << ""
        << "none" << M{{"power_control_mode", 0}, {"PWM_freq_value", 1000.0}, {"PWM_duty_cycle_value", 3.0},
                       {"SWP_start_freq", 2.4e9}, {"SWP_stop_freq", 2.5e9},   {"SWP_step_freq", 1e6}}
        << M{{"PWM_duty_cycle_value", 5.0}, {"SWP_step_freq", 2e6}}
        << "Cannot sweep more than 51 points in the frequency band.";
}

void TestStartupLimits::clamps_values_into_their_limits()
{
    QFETCH(QString, config);
    QFETCH(QString, check);
    QFETCH(QVariantMap, preset);
    QFETCH(QVariantMap, expected);
    QFETCH(QString, notification);

    // This is the same window for every row, so the baseline below has to cover every member the
    // checks read.
    MainWindow &w = *bw.window;
    // The case's extra configuration lines are loaded before any check; an empty string adds none.
    bw.useConfig(config);
    // Values outside the case's concern start inside every limit, so no other rule fires.
    presetMembers(w, {{"phase_value", 0.0},
                      {"freq_value", 2.45e9},
                      {"power_watt_value", 0.1},
                      {"power_dbm_value", 20.0},
                      {"power_dbm_standalone_value", 0.0},
                      {"power_control_mode", 0},
                      {"PWM_freq_value", 1000.0},
                      {"PWM_duty_cycle_value", 50.0},
                      {"DLL_freqLimit_DOWN_value", 2400.0},
                      {"DLL_freqLimit_UP_value", 2500.0},
                      {"DLL_freq_start_value", 2400.0},
                      {"DLL_freq_step_value", 1.0},
                      {"DLL_threshold_value", 0.5},
                      {"DLL_main_delay_value", 0.0},
                      {"ALL_freqLimit_DOWN_value", 0.85},
                      {"ALL_freqLimit_UP_value", 1.2},
                      {"ALL_threshold_value", 0.2},
                      {"DVGA_attenuation_forward", 9.0},
                      {"DVGA_attenuation_reflected", 9.0},
                      {"SWP_start_freq", 2.4e9},
                      {"SWP_stop_freq", 2.5e9},
                      {"SWP_step_freq", 5e6},
                      {"SWP_maximum_measure_points", 51.0},
                      {"SWP_power_watt", 0.001},
                      {"SWP_power_dbm", 0.0}});
    // Applied after the baseline, the row's preset overrides only the members it names.
    presetMembers(w, preset);
    // The notice from the previous row is closed and cleared, so a hidden label means this row
    // raised none.
    w.close_notification();
    w.ui->label_notification->clear();

    if (check == "startup") {
        w.startup_check_minmax();
    } else {
        // The button is looked up by object name among the window's children; "none" passes null
        // instead.
        QPushButton *button = check == "none" ? nullptr : w.findChild<QPushButton *>(check);
        // A misspelled object name fails here instead of passing null as if it were the "none"
        // case.
        QVERIFY(check == "none" || button);
        w.ok_check_minmax(button);
    }

    // Only the members listed in expected are compared.
    compareMembers(w, expected);
    if (notification.isEmpty()) {
        QVERIFY(w.ui->label_notification->isHidden());
    } else {
        QVERIFY(!w.ui->label_notification->isHidden());
        QCOMPARE(w.ui->label_notification->text(), notification);
    }
}

QTEST_MAIN(TestStartupLimits)
#include "tst_startup_limits.moc"

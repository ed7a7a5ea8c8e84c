// The limit checks on a bare settings struct: one value set out of range, the check run as at start-up
// or after a confirmation, and the value (and any notice) it must give.
#include "parameterlimits.h"

#include <QtTest>

#include <cmath>
#include <limits>

using SettingMember = double BoardSettings::*;
// Registering the pointer-to-member type lets it be a data column and be read back with QFETCH;
// WindowEdit is registered the same way below.
Q_DECLARE_METATYPE(SettingMember)
Q_DECLARE_METATYPE(WindowEdit)

class ParameterLimitsTest : public QObject
{
    Q_OBJECT

private slots:
    void checkParameterLimits_keepsEachValueInRange_data();
    void checkParameterLimits_keepsEachValueInRange();
    void checkParameterLimits_leavesInRangeDefaultsAlone();
};

// Each row overwrites one member of a default BoardSettings, then gives the watt limits, power
// control mode and edited window end, and finally the value and notice the check must leave.
void ParameterLimitsTest::checkParameterLimits_keepsEachValueInRange_data()
{
    // NaN and the infinities test that the check never lets a non-finite value through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<SettingMember>("member");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("watt_min"); // the configured watt limits; -1 is none
    QTest::addColumn<double>("watt_max");
    QTest::addColumn<int>("power_control");
    QTest::addColumn<WindowEdit>("edit");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("notice"); // empty: none

    // Rows that leave out the edit use all_ends, as at start-up; "other" passes none, so no window
    // end counts as edited.
    const WindowEdit startup = WindowEdit::all_ends;
    const WindowEdit other = WindowEdit::none;
    // The parameters come in a different order from the columns (edit, power_control, watt_min,
    // watt_max), so the stream below reorders them to match the addColumn order.
    auto row = [&](const char *name, SettingMember member, double value, double expected,
                   WindowEdit edit = WindowEdit::all_ends, int power_control = 1, double watt_min = -1,
                   double watt_max = -1, const QString &notice = QString()) {
        QTest::newRow(name) << member << value << watt_min << watt_max << power_control << edit << expected
                            << notice;
    };

    // Power: limits in W and their dBm forms, rounded to 6 decimals; without a limit a non-finite
    // value becomes 0.
    row("watt above max", &BoardSettings::power_watt_value, 5, 2, startup, 1, 0.1, 2);
    // NaN with limits of 0.1 to 2 W takes the minimum, 0.1.
    row("watt NaN takes min", &BoardSettings::power_watt_value, nan, 0.1, startup, 1, 0.1, 2);
    row("watt NaN without limits", &BoardSettings::power_watt_value, nan, 0);
    // A minimum of 0.1 W is 100 mW, which is 10·log10(100) = 20 dBm.
    row("dBm below min", &BoardSettings::power_dbm_value, 0, 20, startup, 1, 0.1, 2);
    // A maximum of 2 W is 10·log10(2000) = 33.0103 dBm, rounded.
    row("dBm above max rounded", &BoardSettings::power_dbm_value, 40, 33.0103, startup, 1, 0.1, 2);
    row("dBm -inf without limits", &BoardSettings::power_dbm_value, -inf, 0);
    // Only a maximum is set here, so 3 W comes down to 2 even though no window end is marked as
    // edited.
    row("sweep watt above max", &BoardSettings::SWP_power_watt, 3, 2, other, 1, -1, 2);
    row("standalone below min", &BoardSettings::power_dbm_standalone_value, -40, -30);

    // Frequency and phase.
    row("frequency above max", &BoardSettings::freq_value, 3e9, 2.5e9);
    // NaN falls to 2.4e9, the bottom of the band, while 3e9 above comes down to the top, 2.5e9.
    row("frequency NaN", &BoardSettings::freq_value, nan, 2.4e9);
    // The top of the range is inclusive: 370 wraps to 10, but 360 itself is kept.
    row("phase wraps above 360", &BoardSettings::phase_value, 370, 10);
    row("phase 360 stays", &BoardSettings::phase_value, 360, 360);
    row("phase negative", &BoardSettings::phase_value, -5, 0);
    row("phase infinite", &BoardSettings::phase_value, inf, 0);
    row("phase NaN", &BoardSettings::phase_value, nan, 0);

    // PWM: the duty-cycle minimum follows the pulse length only in normal power control.
    row("PWM frequency below min", &BoardSettings::PWM_freq_value, 10, 1000);
    row("PWM frequency NaN", &BoardSettings::PWM_freq_value, nan, 1000);
    // With power control 0, at 1000 Hz, 2% is raised to 5% with a notice; in mode 1 the minimum is
    // 1%.
    row("duty cycle 100 is 99", &BoardSettings::PWM_duty_cycle_value, 100, 99);
    row("duty cycle below pulse minimum", &BoardSettings::PWM_duty_cycle_value, 2, 5, other, 0, -1, -1,
        "Duty cycle must exceed 5% at 1000Hz PWM frequency.");
    row("duty cycle NaN, other mode", &BoardSettings::PWM_duty_cycle_value, nan, 1, other, 1, -1, -1,
        "Duty cycle must exceed 1% at 1000Hz PWM frequency.");

    // DLL window (MHz; default 2400..2500 inside 2400..2500).
    row("DLL upper above range", &BoardSettings::DLL_freqLimit_UP_value, 2600, 2500);
    // An upper end below the range goes to 2401, one above the lower end of 2400, so the window
    // never collapses.
    row("DLL upper below range", &BoardSettings::DLL_freqLimit_UP_value, 2300, 2401);
    row("DLL lower NaN", &BoardSettings::DLL_freqLimit_DOWN_value, nan, 2400);
    // A lower end at the top of the range drops to 2499, one below the upper end.
    row("DLL lower at range top", &BoardSettings::DLL_freqLimit_DOWN_value, 2500, 2499);
    row("DLL upper edited under lower", &BoardSettings::DLL_freqLimit_UP_value, 2300, 2401,
        WindowEdit::DLL_upper);
    row("DLL lower edited over upper", &BoardSettings::DLL_freqLimit_DOWN_value, 2600, 2499,
        WindowEdit::DLL_lower);
    // With edit none, this out-of-range lower end is left at 2300.
    row("DLL lower not edited stays", &BoardSettings::DLL_freqLimit_DOWN_value, 2300, 2300, other);
    row("DLL lower edited, upper end stays", &BoardSettings::DLL_freqLimit_UP_value, 2600, 2600,
        WindowEdit::DLL_lower);
    // The start is held inside the current window, so 2550 becomes its top, 2500.
    row("DLL start outside window", &BoardSettings::DLL_freq_start_value, 2550, 2500);
    row("DLL step below floor", &BoardSettings::DLL_freq_step_value, 0.01, 0.1);
    row("DLL threshold above max", &BoardSettings::DLL_threshold_value, 70, 60);
    row("DLL delay NaN", &BoardSettings::DLL_main_delay_value, nan, 0);

    // ALL window (V; default 0.85..1.2 inside 0..1.5), threshold and attenuations.
    row("ALL upper edited above range", &BoardSettings::ALL_freqLimit_UP_value, 2, 1.5,
        WindowEdit::ALL_upper);
    // A lower end edited to 1.3, above the upper end of 1.2, is set 0.01 below it, to 1.19.
    row("ALL lower edited over upper", &BoardSettings::ALL_freqLimit_DOWN_value, 1.3, 1.19,
        WindowEdit::ALL_lower);
    row("ALL lower NaN at start-up", &BoardSettings::ALL_freqLimit_DOWN_value, nan, 0);
    row("ALL threshold above 3.3", &BoardSettings::ALL_threshold_value, 4, 3.3);
    row("attenuation above 31.5", &BoardSettings::DVGA_attenuation_forward, 40, 31.5);
    row("attenuation NaN", &BoardSettings::DVGA_attenuation_reflected, nan, 0);

    // Sweep band (Hz) and step.
    row("sweep start edited NaN", &BoardSettings::SWP_start_freq, nan, 2.4e9, WindowEdit::SWP_start);
    // The stop is put 1 MHz above the 2.4e9 start, giving 2.401e9.
    row("sweep stop at start-up below range", &BoardSettings::SWP_stop_freq, 2.3e9, 2.401e9);
    row("sweep stop edited under start", &BoardSettings::SWP_stop_freq, 2.3e9, 2.401e9, WindowEdit::SWP_stop);
    row("sweep step above 100 MHz", &BoardSettings::SWP_step_freq, 2e8, 1e8);
    // The band is 100 MHz, so a 1 MHz step would give 101 points; 2 MHz gives 100/2 + 1 = 51, the
    // cap.
    row("sweep step too fine", &BoardSettings::SWP_step_freq, 1e6, 2e6, other, 1, -1, -1,
        "Cannot sweep more than 51 points in the frequency band.");
    row("sweep step NaN", &BoardSettings::SWP_step_freq, nan, 2e6, other, 1, -1, -1,
        "Cannot sweep more than 51 points in the frequency band.");
    // A cap below 2 points counts as 2: the step becomes the whole band.
    row("sweep points below 2", &BoardSettings::SWP_maximum_measure_points, 0, 0, other, 1, -1, -1,
        "Cannot sweep more than 2 points in the frequency band.");
}

void ParameterLimitsTest::checkParameterLimits_keepsEachValueInRange()
{
    QFETCH(SettingMember, member);
    QFETCH(double, value);
    QFETCH(double, watt_min);
    QFETCH(double, watt_max);
    QFETCH(int, power_control);
    QFETCH(WindowEdit, edit);
    QFETCH(double, expected);
    QFETCH(QString, notice);

    BoardSettings settings;
    // Only the chosen member is overwritten; every other field keeps its default value.
    settings.*member = value;
    ParameterLimits limits;
    limits.power_watt_min = watt_min;
    limits.power_watt_max = watt_max;

    const QStringList notices = checkParameterLimits(settings, limits, power_control, edit);
    // Finiteness is checked first because a NaN would fail the tolerance check below without
    // saying why.
    QVERIFY2(std::isfinite(settings.*member), "a non-finite value left the check");
    // The tolerance is 1e-4 relative to the expected value, and never less than 1e-4 absolute,
    // which covers dBm values rounded to six decimals such as 33.0103; on failure the message
    // shows the actual value to 12 digits.
    QVERIFY2(qAbs(settings.*member - expected) <= 1e-4 * qMax(1.0, qAbs(expected)),
             qPrintable(QString::number(settings.*member, 'g', 12)));
    // An empty notice column means the check must return no notices; otherwise it must return
    // exactly that one.
    QCOMPARE(notices, notice.isEmpty() ? QStringList() : QStringList{notice});
}

// In-range power, duty cycle and step are set on the defaults, and a start-up check under power
// control 0 must then return no notices and change none of the listed members.
void ParameterLimitsTest::checkParameterLimits_leavesInRangeDefaultsAlone()
{
    BoardSettings settings;
    settings.power_watt_value = 1;
    settings.power_dbm_value = 30;
    settings.PWM_duty_cycle_value = 50;
    settings.SWP_step_freq = 2e6;
    // This copy is the reference each listed member is compared against after the check.
    const BoardSettings before = settings;
    ParameterLimits limits;
    limits.power_watt_min = 0.001;
    limits.power_watt_max = 10;

    QVERIFY(checkParameterLimits(settings, limits, 0, WindowEdit::all_ends).isEmpty());
    for (SettingMember member :
         {&BoardSettings::power_watt_value, &BoardSettings::power_dbm_value, &BoardSettings::freq_value,
          &BoardSettings::phase_value, &BoardSettings::PWM_freq_value, &BoardSettings::PWM_duty_cycle_value,
          &BoardSettings::DLL_freqLimit_DOWN_value, &BoardSettings::DLL_freqLimit_UP_value,
          &BoardSettings::DLL_freq_start_value, &BoardSettings::DLL_freq_step_value,
          &BoardSettings::ALL_freqLimit_DOWN_value, &BoardSettings::ALL_freqLimit_UP_value,
          &BoardSettings::SWP_start_freq, &BoardSettings::SWP_stop_freq, &BoardSettings::SWP_step_freq,
          &BoardSettings::SWP_power_watt, &BoardSettings::SWP_power_dbm})
        QCOMPARE(settings.*member, before.*member);
}

// The check needs no widgets, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(ParameterLimitsTest)
#include "tst_parameter_limits.moc"

#ifndef MEMBERS_H
#define MEMBERS_H

#include "mainwindow.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtTest>

#include <functional>

// Reads and writes MainWindow members by name, so test tables can preset members and state what they
// must hold afterwards ({"freq_value", 2.45e9}).
struct MemberAccess
{
    std::function<QVariant(const MainWindow &)> get;
    std::function<void(MainWindow &, const QVariant &)> set;
};

template <typename T> MemberAccess memberAccess(T MainWindow::*member)
{
    return {[member](const MainWindow &w) { return QVariant::fromValue(w.*member); },
            [member](MainWindow &w, const QVariant &v) { w.*member = v.value<T>(); }};
}

// A member of the board settings the window holds.
template <typename T> MemberAccess memberAccess(T BoardSettings::*member)
{
    return {[member](const MainWindow &w) { return QVariant::fromValue(w.settings.*member); },
            [member](MainWindow &w, const QVariant &v) { w.settings.*member = v.value<T>(); }};
}

// clang-format off
#define RFC_MEMBER(name) {#name, memberAccess(&MainWindow::name)}
#define RFC_SETTING(name) {#name, memberAccess(&BoardSettings::name)}
// clang-format on

inline const QMap<QString, MemberAccess> &mainWindowMembers()
{
    static const QMap<QString, MemberAccess> members = {
        RFC_SETTING(PA_type),
        RFC_SETTING(power_control_mode),
        RFC_SETTING(AIS_attenuation_value),
        RFC_SETTING(ext_trig_mode),
        RFC_SETTING(clock_source),
        RFC_SETTING(PWM_trigger_mode),
        RFC_SETTING(power_watt_value),
        RFC_SETTING(power_dbm_value),
        RFC_SETTING(freq_value),
        RFC_SETTING(phase_value),
        RFC_SETTING(power_dbm_standalone_value),
        RFC_SETTING(halq_power_value),
        RFC_SETTING(VGA_attenuation_value),
        RFC_SETTING(magnitude_value),
        RFC_SETTING(PWM_enabled),
        RFC_SETTING(PWM_freq_value),
        RFC_SETTING(PWM_duty_cycle_value),
        RFC_SETTING(PWM_duty_cycle_min),
        RFC_SETTING(PWM_correction_factor),
        RFC_SETTING(PWM_delay),
        RFC_SETTING(PWM_master_port),
        RFC_SETTING(PWM_master_pin),
        RFC_SETTING(PWM_slave_port),
        RFC_SETTING(PWM_slave_pin),
        RFC_SETTING(ALL_enabled),
        RFC_SETTING(ALL_freqLimit_UP_value),
        RFC_SETTING(ALL_freqLimit_DOWN_value),
        RFC_SETTING(ALL_threshold_value),
        RFC_SETTING(DVGA_attenuation_forward),
        RFC_SETTING(DVGA_attenuation_reflected),
        RFC_SETTING(DVGA_amplifier_forward_enabled),
        RFC_SETTING(DVGA_amplifier_reflected_enabled),
        RFC_SETTING(DLL_enabled),
        RFC_SETTING(DLL_freqLimit_DOWN_value),
        RFC_SETTING(DLL_freqLimit_UP_value),
        RFC_SETTING(DLL_freq_start_value),
        RFC_SETTING(DLL_freq_step_value),
        RFC_SETTING(DLL_threshold_value),
        RFC_SETTING(DLL_main_delay_value),
        RFC_SETTING(SWP_start_freq),
        RFC_SETTING(SWP_stop_freq),
        RFC_SETTING(SWP_step_freq),
        RFC_SETTING(SWP_maximum_measure_points),
        RFC_SETTING(SWP_power_watt),
        RFC_SETTING(SWP_power_dbm),
        RFC_SETTING(RF_enabled),
        RFC_MEMBER(Temperature_Value),
        RFC_MEMBER(SG_firmware_version),
        RFC_MEMBER(SG_status),
        RFC_MEMBER(SG_manufacturer),
        RFC_MEMBER(SG_board_model),
        RFC_MEMBER(SG_serial_number),
    };
    return members;
}

#undef RFC_MEMBER
#undef RFC_SETTING

inline void presetMembers(MainWindow &w, const QVariantMap &values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        QVERIFY2(mainWindowMembers().contains(it.key()), qPrintable("no such member " + it.key()));
        mainWindowMembers().value(it.key()).set(w, it.value());
    }
}

// Compares every named member with its expected value (doubles fuzzily); reports all mismatches at once.
inline void compareMembers(const MainWindow &w, const QVariantMap &expected)
{
    QStringList mismatches;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        QVERIFY2(mainWindowMembers().contains(it.key()), qPrintable("no such member " + it.key()));
        const QVariant actual = mainWindowMembers().value(it.key()).get(w);
        bool same;
        if (actual.userType() == QMetaType::Double)
            same = qFuzzyCompare(1 + actual.toDouble(), 1 + it.value().toDouble());
        else
            same = actual.toString() == it.value().toString();
        if (!same)
            mismatches << it.key() + " is " + actual.toString() + ", expected " + it.value().toString();
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join("; ")));
}

#endif // MEMBERS_H

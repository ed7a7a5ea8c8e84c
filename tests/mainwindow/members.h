/*
 * Maps MainWindow member names to getter and setter pairs, so data-driven tests can preset and
 * check window state by name. memberAccess wraps a pointer to a member of MainWindow, or of
 * BoardSettings reached through the window's settings, in lambdas that convert through QVariant.
 * mainWindowMembers builds the name table once, from the value_buttons rows plus a fixed list.
 * presetMembers and compareMembers look each name up in that table and fail the current test on a
 * name it lacks.
 */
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
    // get wraps the member's current value in a QVariant.
    std::function<QVariant(const MainWindow &)> get;
    // set converts with value<T>(), which yields a default-constructed T when the variant cannot
    // convert.
    std::function<void(MainWindow &, const QVariant &)> set;
};

template <typename T> MemberAccess memberAccess(T MainWindow::*member)
{
    // The member pointer is captured by value, so the pair stays usable after this call returns.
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
// #name turns the argument into the key: RFC_SETTING(PA_type) becomes {"PA_type",
// memberAccess(&BoardSettings::PA_type)}, so the key always matches the member.
#define RFC_SETTING(name) {#name, memberAccess(&BoardSettings::name)}
// clang-format on

// Every value a value button edits, by the name its row gives, and the other members the tests name.
inline const QMap<QString, MemberAccess> &mainWindowMembers()
{
    // Built on the first call and kept for the rest of the process.
    static const QMap<QString, MemberAccess> members = [] {
        QMap<QString, MemberAccess> map;
        for (const ValueButton &row : MainWindow::value_buttons())
            map.insert(QString::fromLatin1(row.value_name), memberAccess(row.value));
        const QMap<QString, MemberAccess> others = {
            RFC_SETTING(PA_type),
            RFC_SETTING(power_control_mode),
            RFC_SETTING(AIS_attenuation_value),
            RFC_SETTING(ext_trig_mode),
            RFC_SETTING(clock_source),
            RFC_SETTING(PWM_trigger_mode),
            RFC_SETTING(PWM_enabled),
            RFC_SETTING(PWM_duty_cycle_min),
            RFC_SETTING(PWM_correction_factor),
            RFC_SETTING(PWM_delay),
            RFC_SETTING(PWM_master_port),
            RFC_SETTING(PWM_master_pin),
            RFC_SETTING(PWM_slave_port),
            RFC_SETTING(PWM_slave_pin),
            RFC_SETTING(ALL_enabled),
            RFC_SETTING(DVGA_amplifier_forward_enabled),
            RFC_SETTING(DVGA_amplifier_reflected_enabled),
            RFC_SETTING(DLL_enabled),
            RFC_SETTING(SWP_maximum_measure_points),
            RFC_SETTING(RF_enabled),
            RFC_MEMBER(Temperature_Value),
            RFC_MEMBER(SG_firmware_version),
            RFC_MEMBER(SG_status),
            RFC_MEMBER(SG_manufacturer),
            RFC_MEMBER(SG_board_model),
            RFC_MEMBER(SG_serial_number),
        };
        // insert replaces an existing key, so a name in both sources keeps the entry from this
        // fixed list.
        for (auto it = others.begin(); it != others.end(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }();
    return members;
}

#undef RFC_MEMBER
#undef RFC_SETTING

inline void presetMembers(MainWindow &w, const QVariantMap &values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        // On failure QVERIFY2 returns from this function, so the values after an unknown name are
        // left unset.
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
        // Only double members are compared fuzzily. Adding 1 to both sides keeps qFuzzyCompare
        // usable near zero, where it would reject any difference: 0 and 1e-15 become 1 and
        // 1.000000000000001, which compare equal.
        if (actual.userType() == QMetaType::Double)
            same = qFuzzyCompare(1 + actual.toDouble(), 1 + it.value().toDouble());
        else
            same = actual.toString() == it.value().toString();
        if (!same)
            mismatches << it.key() + " is " + actual.toString() + ", expected " + it.value().toString();
    }
    // Mismatches are gathered first, so one failure reports every wrong member.
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join("; ")));
}

#endif // MEMBERS_H

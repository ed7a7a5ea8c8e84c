/*
 * Holds one static table that pairs each read-back name and query keyword with a function calling
 * the matching MainWindow parser, and finds rows by name. The table is built on the first call and
 * returned by reference, so the row addresses handed out by findWindowReadBack stay valid for the
 * whole run. Because callers pick rows by index, inserting or reordering rows shifts the rows that
 * existing indexes refer to.
 */
#include "windowreadbacks.h"

#include "mainwindow.h"

#include <cstring>

const QVector<WindowReadBack> &windowReadBacks()
{
    // clang-format off
    static const QVector<WindowReadBack> rows = {
        {"DCG all",        "DCG",     [](MainWindow &w) { w.PWM_DCG_parser(); },            false},
        {"DCG trigger",    "DCG",     [](MainWindow &w) { w.PWM_DCG_PWM_trig_parser(); },   false},
        {"DCG frequency",  "DCG",     [](MainWindow &w) { w.PWM_DCG_frequency_parser(); },  false},
        {"DCG duty cycle", "DCG",     [](MainWindow &w) { w.PWM_DCG_duty_cycle_parser(); }, false},
        {"DLCG",           "DLCG",    [](MainWindow &w) { w.DLL_DLCG_parser(); },           false},
        {"DLEG",           "DLEG",    [](MainWindow &w) { w.DLL_DLEG_parser(); },           false},
        {"ALCG",           "ALCG",    [](MainWindow &w) { w.ALL_ALCG_parser(); },           false},
        {"ALEG",           "ALEG",    [](MainWindow &w) { w.ALL_ALEG_parser(); },           false},
        {"FCG",            "FCG",     [](MainWindow &w) { w.FCG_parser(true); },            false},
        {"PCG",            "PCG",     [](MainWindow &w) { w.PCG_parser(); },                false},
        {"ECG",            "ECG",     [](MainWindow &w) { w.ECG_parser(true); },            false},
        {"GCG",            "GCG",     [](MainWindow &w) { w.GCG_parser(true); },            false},
        {"MCG",            "MCG",     [](MainWindow &w) { w.MCG_parser(true); },            false},
        {"PWRSGDG",        "PWRSGDG", [](MainWindow &w) { w.PWRSGDG_parser(); },            false},
        {"PTG",            "PTG",     [](MainWindow &w) { w.PTG_parser(true); },            false},
        {"PWRG",           "PWRG",    [](MainWindow &w) { w.PWRG_parser(); },               false},
        {"PWRDG",          "PWRDG",   [](MainWindow &w) { w.PWRDG_parser(); },              false},
        {"FWDG",           "FWDG",    [](MainWindow &w) { w.FWDG_parser(); },               true},
        {"RFLG",           "RFLG",    [](MainWindow &w) { w.RFLG_parser(); },               true},
        {"PATG",           "PATG",    [](MainWindow &w) { w.PATG_parser(); },               false},
        {"CSG",            "CSG",     [](MainWindow &w) { w.CSG_parser(); },                false},
        {"ST",             "ST",      [](MainWindow &w) { w.ST_parser(true); },             false},
        {"VER",            "VER",     [](MainWindow &w) { w.VER_parser(); },                false},
    };
    // clang-format on
    return rows;
}

const WindowReadBack *findWindowReadBack(const char *name)
{
    // A linear search with strcmp, so name must not be null. The first match wins, and an unknown
    // name returns nullptr, which callers must check.
    for (const WindowReadBack &row : windowReadBacks())
        if (std::strcmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

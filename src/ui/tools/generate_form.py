#!/usr/bin/env python3
"""Writes the first version of src/ui/mainwindow.ui from the tables below.

Kept for reference only: mainwindow.ui is now edited directly (in Qt Designer or by hand) and is the
source of truth. Running this again overwrites any edit made to the .ui since.

Usage: python3 src/ui/tools/generate_form.py [output path, default: src/ui/mainwindow.ui]
"""

import os
import sys
import xml.etree.ElementTree as ET

NO_LIMIT = 16777215

# ---------------------------------------------------------------------------------------------------------
# Property helpers: each returns one <property> element.


def _prop(name, child, stdset=True):
    p = ET.Element("property", {"name": name})
    if not stdset:
        p.set("stdset", "0")
    p.append(child)
    return p


def _el(tag, text=None, attrs=None):
    e = ET.Element(tag, attrs or {})
    if text is not None:
        e.text = str(text)
    return e


def text(s, name="text", notr=False):
    st = _el("string", s if s else None, {"notr": "true"} if notr else None)
    return _prop(name, st)


def style(s):
    return text(s, "styleSheet", notr=True)


def boolp(name, v):
    return _prop(name, _el("bool", "true" if v else "false"))


def num(name, v):
    return _prop(name, _el("number", v))


def dbl(name, v):
    return _prop(name, _el("double", "%.15f" % v))


def enum(name, v):
    return _prop(name, _el("enum", v))


def setp(name, v):
    return _prop(name, _el("set", v))


def size_el(w, h):
    s = _el("size")
    s.append(_el("width", w))
    s.append(_el("height", h))
    return s


def minsz(w, h):
    return _prop("minimumSize", size_el(w, h))


def maxsz(w, h):
    return _prop("maximumSize", size_el(w, h))


def iconsz(w, h):
    return _prop("iconSize", size_el(w, h))


def policy(h, v, hs=0, vs=0):
    sp = _el("sizepolicy", None, {"hsizetype": h, "vsizetype": v})
    sp.append(_el("horstretch", hs))
    sp.append(_el("verstretch", vs))
    return _prop("sizePolicy", sp)


def font(pt=None, family=None, weight=None, kerning=None, underline=None, italic=None):
    f = _el("font")
    if family is not None:
        f.append(_el("family", family))
    if pt is not None:
        f.append(_el("pointsize", pt))
    if weight is not None:
        f.append(_el("weight", weight))
    if italic is not None:
        f.append(_el("italic", "true" if italic else "false"))
    if weight is not None:
        f.append(_el("bold", "true" if weight >= 75 else "false"))
    if underline is not None:
        f.append(_el("underline", "true" if underline else "false"))
    if kerning is not None:
        f.append(_el("kerning", "true" if kerning else "false"))
    return _prop("font", f)


ALIGN = {
    "rv": "Qt::AlignRight|Qt::AlignTrailing|Qt::AlignVCenter",
    "lv": "Qt::AlignLeading|Qt::AlignLeft|Qt::AlignVCenter",
    "lt": "Qt::AlignLeading|Qt::AlignLeft|Qt::AlignTop",
    "lb": "Qt::AlignLeading|Qt::AlignLeft|Qt::AlignBottom",
    "cc": "Qt::AlignCenter",
}


def align(kind):
    return setp("alignment", ALIGN[kind])


# ---------------------------------------------------------------------------------------------------------
# Object helpers: widgets, layouts and spacers as elements; layout items as (element, row, col, rs, cs).


def widget(cls, name, props=(), layout=None, children=(), native=False):
    w = _el("widget", None, {"class": cls, "name": name})
    if native:
        w.set("native", "true")
    for p in props:
        w.append(p)
    if layout is not None:
        w.append(layout)
    for c in children:
        w.append(c)
    return w


def spacer(name, w, h, hpol, vpol):
    vertical = name.startswith("verticalSpacer")
    s = _el("spacer", None, {"name": name})
    s.append(enum("orientation", "Qt::Vertical" if vertical else "Qt::Horizontal"))
    s.append(enum("sizeType", "QSizePolicy::" + (vpol if vertical else hpol)))
    s.append(_prop("sizeHint", size_el(w, h), stdset=False))
    return s


def _layout(cls, name, spacing, hspacing, vspacing, margins):
    lay = _el("layout", None, {"class": cls, "name": name})
    if spacing is not None:
        lay.append(num("spacing", spacing))
    if hspacing is not None:
        lay.append(num("horizontalSpacing", hspacing))
    if vspacing is not None:
        lay.append(num("verticalSpacing", vspacing))
    if margins is not None:
        for side, m in zip(("leftMargin", "topMargin", "rightMargin", "bottomMargin"), margins):
            if m is not None:
                lay.append(num(side, m))
    return lay


def grid(name, items, spacing=None, hspacing=None, vspacing=None, margins=None):
    """items: (element, row, column[, rowspan, colspan])"""
    lay = _layout("QGridLayout", name, spacing, hspacing, vspacing, margins)
    for it in items:
        el, r, c = it[0], it[1], it[2]
        rs, cs = (it[3], it[4]) if len(it) > 3 else (1, 1)
        attrs = {"row": str(r), "column": str(c)}
        if rs != 1:
            attrs["rowspan"] = str(rs)
        if cs != 1:
            attrs["colspan"] = str(cs)
        item = _el("item", None, attrs)
        item.append(el)
        lay.append(item)
    return lay


def box(cls, name, items, spacing=None, margins=None):
    lay = _layout(cls, name, spacing, None, None, margins)
    for el in items:
        item = _el("item")
        item.append(el)
        lay.append(item)
    return lay


def hbox(name, items, spacing=None, margins=None):
    return box("QHBoxLayout", name, items, spacing, margins)


def vbox(name, items, spacing=None, margins=None):
    return box("QVBoxLayout", name, items, spacing, margins)


def page(name, layout):
    return widget("QWidget", name, layout=layout)


def label(name, s, props=()):
    return widget("QLabel", name, list(props) + [text(s)])


def button(name, s, props=()):
    return widget("QPushButton", name, list(props) + [text(s)])


ZERO = (0, 0, 0, 0)

# ---------------------------------------------------------------------------------------------------------
# Recurring widget kinds.


def value_button(name, s, checkable=False):
    props = [policy("MinimumExpanding", "Expanding"), minsz(122, 0),
             font(20, "Piboto Light", 50, kerning=True)]
    if checkable:
        props += [boolp("checkable", True), boolp("checked", False)]
    return button(name, s, props)


def param(name, s):
    return widget("QLabel", name, [
        policy("MinimumExpanding", "Expanding"), minsz(75, 0), font(13), text(s), align("rv"),
        boolp("wordWrap", True), num("margin", 5)])


def menu(name, s, sheet=None, underline=None):
    props = [policy("MinimumExpanding", "Preferred"), minsz(0, 58), font(16, weight=50, underline=underline)]
    if sheet is not None:
        props.append(style(sheet))
    props += [text(s), boolp("checkable", True), boolp("checked", False), boolp("flat", False)]
    return widget("QPushButton", name, props)


def key(name, s):
    return widget("QPushButton", name, [
        policy("MinimumExpanding", "MinimumExpanding"), minsz(25, 25),
        font(20, "Leelawadee UI Semilight", 50), text(s), boolp("checkable", False)])


def accent_line(name, minw, vpol, maxh=30):
    return widget("QLabel", name, [policy("MinimumExpanding", vpol), minsz(minw, 30), maxsz(NO_LIMIT, maxh),
                                   text("")])


# ---------------------------------------------------------------------------------------------------------
# Main page: control pages.

def home_controls_page():
    inner = []
    rows = [
        ("pwr_dbm_label", "Power (dBm):", "pushButton_power_dbm_1", "0"),
        ("pwr_watt_label", "Power (W):", "pushButton_power_watt_1", "0.001"),
        ("label_power_Halq_dbm_1", "Zarn Power (dBm):", "pushButton_power_Halq_dbm_1", "0"),
        ("label_power_dbm_standalone_1", " Zarn Power\n(dBm):", "pushButton_power_dbm_standalone_1", "0"),
        ("label_VGA_attenuation_1", "Attenuation (dB):", "pushButton_VGA_attenuation_1", "0"),
        ("label_IQMod_magnitude_1", "Magnitude (%):", "pushButton_IQMod_magnitude_1", "0"),
    ]
    for r, (ln, lt, bn, bt) in enumerate(rows):
        inner.append((param(ln, lt), r, 0))
        inner.append((value_button(bn, bt), r, 1))
    items = [
        (hbox("horizontalLayout_2", [param("freq_label", "Frequency (MHz):"),
                                     value_button("pushButton_frequency_1", "2400")], spacing=0), 0, 0, 1, 2),
        (hbox("horizontalLayout_9", [param("phase_label", "Phase (°):"),
                                     value_button("pushButton_phase_1", "0")], spacing=0), 1, 0, 1, 2),
        (grid("gridLayout_2", inner, spacing=0), 0, 2, 2, 2),
        (param("PWM_freq_label", "PWM Freq. (Hz):"), 2, 0),
        (value_button("pushButton_PWM_frequency_1", "0"), 2, 1),
        (param("PWM_dc_label", "PWM Duty\n Cycle (%):"), 2, 2),
        (value_button("pushButton_PWM_duty_cycle_1", "100"), 2, 3),
        (param("label_3", ""), 3, 0, 1, 2),
        (param("ALL_threshold_label", "ALL Threshold (V):"), 3, 2),
        (value_button("pushButton_ALL_threshold_1", "0"), 3, 3),
        (param("DLL_stepFreq_label", "DLL Step Freq. (MHz):"), 4, 0),
        (value_button("pushButton_DLL_step_frequency_1", "0"), 4, 1),
        (param("DLL_threshold_label", "DLL Threshold (dB):"), 4, 2),
        (value_button("pushButton_DLL_threshold_1", "0"), 4, 3),
    ]
    return page("home_controls_page", grid("gridLayout_22", items, spacing=0, margins=ZERO))


def four_column_page(page_name, layout_name, rows, columns):
    """rows: (row, [(kind, name, text) x 4]) placed in the given four columns."""
    items = []
    for r, cells in rows:
        for c, cell in zip(columns, cells):
            if cell is None:
                continue
            kind, name, s = cell[:3]
            span = cell[3] if len(cell) > 3 else (1, 1)
            if kind == "L":
                el = param(name, s)
            elif kind == "B":
                el = value_button(name, s)
            else:  # checkable value button
                el = value_button(name, s, checkable=True)
            items.append((el, r, c) + span)
    return page(page_name, grid(layout_name, items, spacing=0, margins=ZERO))


def dll_controls_page():
    rows = [
        (4, [("L", "DLL_freqLimit_DOWN_label", "Lower Freq. Limit (MHz):"),
             ("B", "pushButton_DLL_frequency_limit_lower_1", "0.4"),
             ("L", "DLL_power_dbm_label", "Power (dBm) "),
             ("B", "pushButton_power_dbm_2", "0")]),
        (5, [("L", "DLL_freqLimit_UP_label", "Upper Freq. Limit (MHz):"),
             ("B", "pushButton_DLL_frequency_limit_upper_1", "1.5"),
             ("L", "DLL_power_watt_label", "Power (W)"),
             ("B", "pushButton_power_watt_2", "0.001")]),
        (6, [("L", "DLL_start_freq_label", "Start Freq. (MHz)"),
             ("B", "pushButton_DLL_start_frequency_1", "0.2"),
             ("L", "DLL_main_delay_label", "DLL Delay (ms):"),
             ("B", "pushButton_DLL_main_delay_1", "5")]),
        (8, [("L", "DLL_step_freq_label", "Step Freq. (MHz)"),
             ("B", "pushButton_DLL_step_frequency_2", "0.2"),
             ("L", "DLL_threshold_label_2", "Threshold (dB):"),
             ("B", "pushButton_DLL_threshold_2", "0.2")]),
    ]
    return four_column_page("DLL_controls_page", "gridLayout_18", rows, (0, 1, 3, 4))


def all_controls_page():
    rows = [
        (2, [("L", "ALL_freqLimit_DOWN_label", "Lower Freq. Limit (V):"),
             ("B", "pushButton_ALL_frequency_limit_lower_1", "0.4"),
             ("B", "pushButton_ALL_reference_open", "ALL Reference", (1, 2)),
             None]),
        (4, [("L", "ALL_freqLimit_UP_label", "Upper Freq. Limit (V):"),
             ("B", "pushButton_ALL_frequency_limit_upper_1", "1.5"),
             ("L", "ALL_threshold_label_2", "Threshold (V):"),
             ("B", "pushButton_ALL_threshold_2", "0.2")]),
        (6, [("L", "label_DVGA_attenuation_forward_1", "DVGA FWD\nAtt. (dB):"),
             ("B", "pushButton_DVGA_attenuation_forward_1", "6"),
             ("L", "label_DVGA_attenuation_reflected_1", "DVGA RFL\nAtt. (dB):"),
             ("B", "pushButton_DVGA_attenuation_reflected_1", "6")]),
        (7, [("L", "label_DVGA_amplifier_forward_1", "DVGA FWD Amplifier:"),
             ("C", "pushButton_DVGA_amplifier_forward_1", "OFF"),
             ("L", "label_DVGA_amplifier_reflected_1", "DVGA RFL Amplifier:"),
             ("C", "pushButton_DVGA_amplifier_reflected_1", "OFF")]),
    ]
    return four_column_page("ALL_controls_page", "gridLayout_3", rows, (0, 1, 2, 3))


def sweep_controls_page():
    rows = [
        (0, [("L", "SWP_start_frequency_label", "Start Freq. (MHz):"),
             ("B", "pushButton_SWP_start_frequency_1", "2400"),
             ("L", "SWP_power_dbm_label", "Sweep Power (dBm):"),
             ("B", "pushButton_SWP_power_dbm_1", "0")]),
        (1, [("L", "SWP_stop_frequency_label", "Stop Freq. (MHz):"),
             ("B", "pushButton_SWP_stop_frequency_1", "2500"),
             ("L", "SWP_power_watt_label", "Sweep Power (W):"),
             ("B", "pushButton_SWP_power_watt_1", "0")]),
        (5, [("L", "SWP_step_freq_label", "Step Freq. (MHz)"),
             ("B", "pushButton_SWP_step_frequency_1", "5"),
             ("L", "SWP_empty_label", "", (1, 2)),
             None]),
    ]
    return four_column_page("sweep_controls_page", "gridLayout_12", rows, (0, 2, 4, 5))


# ---------------------------------------------------------------------------------------------------------
# Main page: right-hand column (logo and keypad pages, status row, mode buttons).

def logo_page():
    def lock(name, s, minh, hpol, kind):
        props = [policy(hpol, "Fixed"), minsz(0, minh), font(15), text(s)]
        if kind == "title":
            props += [align("lv"), num("indent", 3)]
        elif kind == "value":
            props += [align("rv"), num("indent", 3)]
        else:
            props += [num("margin", 3), num("indent", 0)]
        return widget("QLabel", name, props)

    def banner(name):
        return widget("QLabel", name, [policy("Preferred", "Minimum"), minsz(0, 36), font(15), text(name),
                                       align("lv"), boolp("wordWrap", True), num("margin", 3),
                                       num("indent", 0)])

    items = [
        (widget("QLabel", "logo_label", [policy("MinimumExpanding", "MinimumExpanding"), minsz(315, 0),
                                         text(""), align("lt"), num("indent", 0)]), 0, 0, 1, 3),
        (lock("label_DLL_frequency_lock_1", "DLL Freq. Lock:", 35, "Preferred", "title"), 1, 0),
        (lock("label_DLL_frequency_lock_2", "2450", 35, "MinimumExpanding", "value"), 1, 1),
        (lock("label_DLL_frequency_lock_3", "MHz", 35, "Minimum", "unit"), 1, 2),
        (lock("label_temperature_1", "PA Temperature:", 36, "Preferred", "title"), 2, 0),
        (lock("label_temperature_2", "25.0", 36, "MinimumExpanding", "value"), 2, 1),
        (lock("label_temperature_3", "°C", 36, "Minimum", "unit"), 2, 2),
        (banner("label_notification"), 3, 0, 1, 3),
        (banner("label_error_message"), 4, 0, 1, 3),
    ]
    inner = grid("gridLayout_8", items, spacing=0, margins=(0, None, 0, 0))
    return page("logo_page", grid("gridLayout_21", [(inner, 0, 0)], spacing=0, margins=ZERO))


def numpad_page():
    sign = widget("QPushButton", "numpadButton_sign", [
        policy("Minimum", "MinimumExpanding"), minsz(64, 25), font(20, "Leelawadee UI Semilight", 50), text("+")])
    display = widget("QLabel", "numpadLabel_display", [
        policy("MinimumExpanding", "MinimumExpanding"), minsz(0, 63), font(25, "Leelawadee UI Semilight"),
        enum("layoutDirection", "Qt::LeftToRight"), text("<html><head/><body><p>2400</p></body></html>"),
        enum("textFormat", "Qt::RichText"), align("rv"), num("margin", 4)])
    unit = widget("QLabel", "numpadLabel_unit", [
        policy("Minimum", "MinimumExpanding"), minsz(0, 63), font(25, "Leelawadee UI Semilight"), text("MHz"),
        align("lv"), num("margin", 6), num("indent", 0)])
    items = [(hbox("horizontalLayout_8", [sign, display, unit], spacing=0), 0, 1, 1, 5)]
    keys = [
        (1, [("numpadButton_7", "7"), ("numpadButton_8", "8"), ("numpadButton_9", "9"),
             ("numpadButton_ok", "OK", (1, 2)), None]),
        (2, [("numpadButton_4", "4"), ("numpadButton_5", "5"), ("numpadButton_6", "6"),
             ("numpadButton_arrow_left", "◄"), ("numpadButton_arrow_right", "►")]),
        (3, [("numpadButton_1", "1"), ("numpadButton_2", "2"), ("numpadButton_3", "3"),
             ("numpadButton_minus", "-1"), ("numpadButton_plus", "+1")]),
        (4, [("numpadButton_0", "0", (1, 2)), None, ("numpadButton_period", "."),
             ("numpadButton_backspace", "BCK"), ("numpadButton_clear_all", "CLR")]),
    ]
    for r, cells in keys:
        for c, cell in zip(range(1, 6), cells):
            if cell is None:
                continue
            span = cell[2] if len(cell) > 2 else (1, 1)
            items.append((key(cell[0], cell[1]), r, c) + span)
    return page("numpad_page", grid("gridLayout", items, spacing=0, margins=ZERO))


def right_column():
    stack2 = widget("QStackedWidget", "stackedWidget_2", [num("currentIndex", 1)],
                    children=[logo_page(), numpad_page()])
    status = hbox("horizontalLayout_10", [
        widget("QLabel", "label_error_1", [policy("Minimum", "Minimum"), maxsz(NO_LIMIT, 58), font(15),
                                           text("Status:"), align("lv"), num("margin", 3)]),
        widget("QLabel", "label_error_2", [policy("MinimumExpanding", "Minimum"), maxsz(NO_LIMIT, 58), font(15),
                                           text("-"), align("lv")]),
    ], spacing=0)

    def mode(name, s, checked):
        return widget("QPushButton", name, [policy("MinimumExpanding", "Fixed"), minsz(76, 58),
                                            maxsz(NO_LIMIT, 58), font(15), text(s), boolp("checkable", True),
                                            boolp("checked", checked)])

    modes = hbox("horizontalLayout_11", [
        mode("pushButton_CW_enable_1", "CW", True),
        mode("pushButton_PWM_enable_1", "PWM", False),
        mode("pushButton_ALL_enable_1", "ALL", False),
        mode("pushButton_DLL_enable_1", "DLL", False),
    ], spacing=0)
    return grid("gridLayout_15", [(stack2, 0, 0, 1, 2), (status, 1, 0), (modes, 2, 0)], spacing=0)


# ---------------------------------------------------------------------------------------------------------
# Main page: RF-button stack and readings row.

def big_button(name, s, minh, checkable):
    props = [policy("Expanding", "Fixed"), minsz(157, minh), maxsz(NO_LIMIT, 120), font(25), text(s),
             boolp("checkable", checkable)]
    if checkable:
        props.append(boolp("checked", False))
    return widget("QPushButton", name, props)


def rf_button_page():
    line = lambda n: accent_line(n, 0, "Preferred")
    items = [
        (big_button("pushButton_RF_enable_1", "RF is OFF", 62, True), 0, 1, 3, 1),
        (big_button("pushButton_SWP_execute_1", "Sweep", 60, True), 0, 3, 3, 1),
        (line("velkline_1"), 1, 0),
        (line("velkline_2"), 1, 2),
        (line("velkline_3"), 1, 4),
        (spacer("verticalSpacer", 10, 21, "Minimum", "Fixed"), 0, 0),
        (spacer("verticalSpacer_2", 10, 11, "Minimum", "Fixed"), 2, 0),
        (spacer("verticalSpacer_3", 10, 21, "Minimum", "Fixed"), 0, 4),
        (spacer("verticalSpacer_4", 10, 11, "Minimum", "Fixed"), 2, 4),
    ]
    inner = grid("gridLayout_6", items, hspacing=3, vspacing=0)
    return page("RF_button_page", grid("gridLayout_4", [(inner, 0, 0)], spacing=0, margins=ZERO))


def sweep_button_page():
    line = lambda n: accent_line(n, 0, "Fixed")
    items = [
        (spacer("verticalSpacer_6", 158, 3, "Minimum", "MinimumExpanding"), 0, 0),
        (line("velkline_4"), 1, 0),
        (spacer("verticalSpacer_13", 158, 11, "Minimum", "Fixed"), 2, 0),
        (spacer("horizontalSpacer_12", 3, 28, "Fixed", "Minimum"), 0, 1, 3, 1),
        (big_button("SWP_toGraphScreen_button_2", "Sweep", 60, False), 0, 2, 3, 1),
        (spacer("horizontalSpacer_9", 3, 28, "Fixed", "Minimum"), 0, 3, 3, 1),
        (spacer("verticalSpacer_9", 157, 3, "Minimum", "MinimumExpanding"), 0, 4),
        (line("velkline_5"), 1, 4),
        (spacer("verticalSpacer_14", 157, 11, "Minimum", "Fixed"), 2, 4),
    ]
    inner = grid("gridLayout_13", items, spacing=0)
    return page("Sweep_button_page", grid("gridLayout_14", [(inner, 0, 0)], spacing=0, margins=ZERO))


def readings_row():
    def title(name, s, wrap):
        return widget("QLabel", name, [policy("MinimumExpanding", "Minimum"), minsz(0, 0), maxsz(NO_LIMIT, 58),
                                       font(15, weight=50), text(s), align("lb"), boolp("wordWrap", wrap),
                                       num("margin", 3)])

    def value(name):
        return widget("QLabel", name, [policy("MinimumExpanding", "Minimum"), minsz(0, 58), maxsz(NO_LIMIT, 58),
                                       font(18, weight=50), text("-"), align("rv"), boolp("wordWrap", True),
                                       num("margin", 3)])

    def unit(name, s):
        return widget("QPushButton", name, [policy("Fixed", "Fixed"), minsz(62, 58), maxsz(64, 58),
                                            font(18, weight=50), text(s), boolp("checkable", True),
                                            boolp("checked", False), boolp("default", False)])

    items = [
        (title("forward_power_title_label", "FWD Power:", True), 0, 0, 1, 2),
        (spacer("horizontalSpacer", 3, 48, "Fixed", "Minimum"), 0, 2, 2, 1),
        (title("reflected_power_title_label", "RFL Power:", True), 0, 3, 1, 2),
        (spacer("horizontalSpacer_6", 3, 48, "Fixed", "Minimum"), 0, 5, 2, 1),
        (title("S11_title_label", "S11:", False), 0, 6, 1, 2),
        (value("label_power_forward"), 1, 0),
        (unit("pushButton_unit_power_forward_1", "dBm"), 1, 1),
        (value("label_power_reflected"), 1, 3),
        (unit("pushButton_unit_power_reflected_1", "dBm"), 1, 4),
        (value("label_s11_value"), 1, 6),
        (unit("pushButton_unit_S11_1", "dB"), 1, 7),
    ]
    return grid("gridLayout_7", items, spacing=0)


def main_page():
    stack = widget("QStackedWidget", "stackedWidget", [policy("MinimumExpanding", "Expanding"),
                                                       num("currentIndex", 0)],
                   children=[home_controls_page(), dll_controls_page(), all_controls_page(),
                             sweep_controls_page()])
    stack4 = widget("QStackedWidget", "stackedWidget_4", [policy("Preferred", "Fixed"), num("currentIndex", 0)],
                    children=[rf_button_page(), sweep_button_page()])
    items = [
        (stack, 0, 0),
        (stack4, 1, 0),
        (readings_row(), 2, 0),
        (spacer("verticalSpacer_5", 3, 414, "Minimum", "Expanding"), 0, 1, 3, 1),
        (right_column(), 0, 2, 3, 1),
    ]
    return page("Main_page", grid("gridLayout_20", items, hspacing=0, vspacing=3, margins=ZERO))


# ---------------------------------------------------------------------------------------------------------
# Manual-mode dashboard.

DARK = "background-color:rgb(1,89,161);\ncolor:rgb(255,255,255);"
MID = "background-color:rgb(87,180,245);\ncolor:rgb(255,255,255);"
LIGHT_A = "background-color:rgb(187,224,254);"
LIGHT_B = "background-color:rgb(162,213,254);"

RF_BUTTON_2_SHEET = (
    "QPushButton:pressed {\n    background-color:rgb(1,89,161);\n    color: white;\n\tborder:none;\n}\n\n"
    "QPushButton:checked {\n    background-color: rgb(231,78,145);\n\tborder:none;\n\tcolor: white;\n\n}\n\n"
    "QPushButton:checked:pressed {\n    background-color: #0159a1;\n\tborder:none;\n    color: white;\n}\n\n"
    "QPushButton {\n    background-color:rgb(1,89,161);\n    color: white;\nborder:none;\n}\n\n"
    "QPushButton:flat {\n    border: none;\n}")


def dashboard_page():
    def panel(name, s, colour, kind):
        if kind == "wide":  # as label_25
            props = [policy("Expanding", "MinimumExpanding"), minsz(140, 0)]
            tail = [align("rv"), num("indent", 3)]
        elif kind == "side":  # as label_10
            props = [policy("Expanding", "MinimumExpanding"), minsz(120, 0)]
            tail = [align("rv"), num("indent", 10)]
        elif kind == "side_min":  # as label_22
            props = [policy("Expanding", "Minimum"), minsz(120, 0)]
            tail = [align("rv"), num("indent", 10)]
        elif kind == "bottom":  # as minimalist_label_13
            props = [policy("Preferred", "Expanding"), minsz(140, 0)]
            tail = [align("rv"), num("indent", 3)]
        elif kind == "name":
            props = [minsz(140, 45)]
            tail = [align("rv"), num("indent", 3)]
        elif kind == "value":
            props = [minsz(120, 45)]
            tail = [align("rv"), num("indent", 10)]
        else:  # unit
            props = [minsz(70, 45)]
            tail = [num("indent", 5)]
        f = font(18, kerning=False) if name == "minimalist_freq_label" else font(18)
        return widget("QLabel", name, props + [f, style(colour), text(s)] + tail)

    A, B = LIGHT_A, LIGHT_B
    rf2 = widget("QPushButton", "RF_enableButton_2", [
        policy("Expanding", "Expanding"), minsz(162, 85), maxsz(NO_LIMIT, NO_LIMIT), font(25),
        style(RF_BUTTON_2_SHEET), text("RF is OFF"), boolp("checkable", True), boolp("checked", False)])
    items = [
        (panel("label_25", "", B, "wide"), 0, 0),
        (spacer("horizontalSpacer_13", 3, 20, "Fixed", "Minimum"), 0, 1, 8, 1),
        (panel("label_16", "", B, "wide"), 0, 2, 1, 5),
        (spacer("horizontalSpacer_14", 3, 20, "Fixed", "Minimum"), 0, 7, 8, 1),
        (panel("label_23", "", B, "wide"), 0, 8),
        (panel("label_10", "", A, "side"), 1, 0),
        (panel("minimalist_label", "Frequency:", A, "name"), 1, 2, 1, 2),
        (panel("minimalist_freq_label", "2400.00", A, "value"), 1, 4),
        (panel("minimalist_label_7", "MHz", A, "unit"), 1, 5, 1, 2),
        (panel("label_12", "", A, "side"), 1, 8),
        (panel("label_11", "", B, "wide"), 2, 0),
        (panel("minimalist_label_2", "Power:", B, "name"), 2, 2, 1, 2),
        (panel("minimalist_powerW_label", "0.5", B, "value"), 2, 4),
        (panel("minimalist_label_8", "Watt", B, "unit"), 2, 5, 1, 2),
        (panel("label_13", "", B, "wide"), 2, 8),
        (panel("label_22", "", A, "side_min"), 3, 0),
        (panel("label_17", "", A, "side"), 3, 2, 1, 5),
        (panel("label_19", "", A, "side_min"), 3, 8),
        (panel("minimalist_label_13", "", B, "bottom"), 6, 0),
        (panel("minimalist_label_3", "", B, "bottom"), 6, 2),
        (spacer("horizontalSpacer_19", 3, 20, "Fixed", "Minimum"), 6, 3),
        (rf2, 6, 4),
        (spacer("horizontalSpacer_18", 3, 20, "Fixed", "Minimum"), 6, 5),
        (panel("minimalist_label_12", "", B, "bottom"), 6, 6),
        (panel("minimalist_label_14", "", B, "bottom"), 6, 8),
        (panel("label_21", "", A, "side"), 7, 0),
        (panel("label_18", "", A, "side"), 7, 2, 1, 5),
        (panel("label_20", "", A, "side"), 7, 8),
    ]
    setting_panel = grid("gridLayout_11", items, spacing=0)

    def title(name, s, minw, wrap):
        return widget("QLabel", name, [policy("MinimumExpanding", "Minimum"), minsz(minw, 0), maxsz(NO_LIMIT, 58),
                                       font(15), style(MID), text(s), align("lb"), boolp("wordWrap", wrap),
                                       num("margin", 3)])

    def value(name, wrap=True):
        return widget("QLabel", name, [policy("MinimumExpanding", "Minimum"), minsz(0, 58), maxsz(NO_LIMIT, 58),
                                       font(18, weight=75), style(DARK), text("-"), align("rv"),
                                       boolp("wordWrap", wrap), num("margin", 3), num("indent", 0)])

    def unit(name, s, minw, hpol, indent):
        return widget("QLabel", name, [policy(hpol, "Minimum"), minsz(minw, 58), font(18, weight=75), style(DARK),
                                       text(s), num("margin", 3), num("indent", indent)])

    strip = [
        (title("label_8", "Forward Power:", 161, True), 0, 0, 1, 3),
        (spacer("horizontalSpacer_16", 3, 68, "Fixed", "Minimum"), 0, 4, 2, 1),
        (title("label_9", "Reflected Power:", 162, True), 0, 5, 1, 3),
        (spacer("horizontalSpacer_15", 3, 68, "Fixed", "Minimum"), 0, 8, 2, 1),
        (title("label_7", "S11:", 162, False), 0, 9, 1, 3),
        (spacer("horizontalSpacer_17", 3, 68, "Fixed", "Minimum"), 0, 12, 2, 1),
        (widget("QLabel", "minimalist_label_4", [policy("MinimumExpanding", "Minimum"), minsz(162, 0), font(18),
                                                 style(MID), text("Temperature:"), align("lv"),
                                                 num("indent", 3)]), 0, 13, 1, 2),
        (value("forward_power_label_2"), 1, 0),
        (unit("minimalist_label_11", "watt", 55, "Preferred", 0), 1, 1),
        (value("reflected_power_label_2"), 1, 5),
        (unit("minimalist_label_10", "watt", 55, "Preferred", 0), 1, 6),
        (value("S11_label_2"), 1, 9),
        (unit("minimalist_label_6", "%", 30, "Minimum", 3), 1, 11),
        (value("temperature_label_2", wrap=False), 1, 13),
        (unit("minimalist_label_5", "°C", 40, "Preferred", 0), 1, 14),
    ]
    readings = grid("gridLayout_9", strip, spacing=0)

    header = widget("QLabel", "minimalist_header", [
        policy("MinimumExpanding", "Minimum"), minsz(0, 58), font(20, weight=75, italic=False), style(DARK),
        text("Manual Mode"), align("cc"), num("indent", 10)])
    velk = widget("QLabel", "minimalist_velkline", [
        policy("MinimumExpanding", "Expanding"), minsz(162, 30), maxsz(NO_LIMIT, 30),
        style("background-color:rgb(\t231, 78, 145);"), text("")])
    lay = vbox("verticalLayout_2", [
        header,
        spacer("verticalSpacer_12", 748, 12, "Minimum", "Fixed"),
        setting_panel,
        spacer("verticalSpacer_10", 748, 20, "Minimum", "Fixed"),
        velk,
        spacer("verticalSpacer_8", 768, 14, "Minimum", "Fixed"),
        readings,
    ], spacing=0, margins=ZERO)
    return page("Rotary_Encoder_page", lay)


# ---------------------------------------------------------------------------------------------------------
# Full-screen pages.

def all_reference_page():
    items = [
        (widget("QPushButton", "pushButton_ALL_reference_back", [font(20), text("Back")]), 0, 1),
        (widget("QLabel", "label_ALL_schematic", [text(""), boolp("scaledContents", False)]), 1, 1),
    ]
    return page("ALL_reference_page", grid("gridLayout_10", items, spacing=6, margins=(11, 11, 11, 11)))


def settings_page():
    def row_label(name, s):
        return widget("QLabel", name, [policy("Preferred", "Fixed"), minsz(0, 0), maxsz(NO_LIMIT, 60), font(16),
                                       text(s), boolp("wordWrap", True), num("margin", 0), num("indent", 7)])

    def selector(name, s, checked=False):
        return widget("QPushButton", name, [minsz(0, 45), maxsz(120, NO_LIMIT), font(16), text(s),
                                            boolp("checkable", True), boolp("checked", checked)])

    rows = [
        ("horizontalLayout_6", "label_power_control_mode_1", "Power Control Mode:", [
            ("pushButton_power_control_normal_1", "Normal", True),
            ("pushButton_power_control_analog_1", "Analog"),
            ("pushButton_power_control_feedforward_1", "Feed FWD"),
            ("pushButton_power_control_amplifier_1", "Amplifier")]),
        ("horizontalLayout_7", "External_triggering_label", "External Triggering Mode:", [
            ("pushButton_external_triggering_OFF_1", "OFF", True),
            ("pushButton_external_triggering_ON_1", "ON")]),
        ("horizontalLayout_4", "label_clock_source_1", "Chain Mode:", [
            ("pushButton_clock_source_standalone_1", "OFF"),
            ("pushButton_clock_source_master_1", "Master"),
            ("pushButton_clock_source_slave_inline_1", "Slave"),
            ("pushButton_clock_source_slave_end_1", "End")]),
        ("horizontalLayout_5", "PWM_triggering_label", "PWM Triggering Mode:", [
            ("pushButton_PWM_triggering_free_running_1", "Free\nRunning"),
            ("pushButton_PWM_triggering_master_1", "Triggered\nMaster"),
            ("pushButton_PWM_triggering_slave_1", "Triggered\nSlave")]),
        ("horizontalLayout_3", "RCM_label", "Remote Command Mode:", [
            ("pushButton_remote_command_OFF_1", "OFF"),
            ("pushButton_remote_command_USB_1", "USB"),
            ("pushButton_remote_command_TCP_1", "TCP")]),
    ]
    layouts = {}
    for lay_name, lab, lab_text, buttons in rows:
        layouts[lay_name] = hbox(lay_name, [row_label(lab, lab_text)] + [selector(*b) for b in buttons],
                                 spacing=0)

    log = widget("QPlainTextEdit", "settings_plainTextEdit", [
        font(16), enum("frameShape", "QFrame::NoFrame"), num("lineWidth", 1), boolp("undoRedoEnabled", False),
        dbl("tabStopDistance", 40.0), num("cursorWidth", 0), setp("textInteractionFlags", "Qt::NoTextInteraction"),
        text("", "placeholderText")])

    def ident(name, s, hpol, al, weight=None, margin=None, indent=None):
        props = [policy(hpol, "Minimum"), minsz(0, 0), maxsz(NO_LIMIT, 25), font(11, weight=weight, italic=False),
                 text(s), align(al)]
        if margin is not None:
            props.append(num("margin", margin))
        if indent is not None:
            props.append(num("indent", indent))
        return widget("QLabel", name, props)

    identity = grid("gridLayout_40", [
        (ident("SG_board_identity_label_1", "Board Identity:", "MinimumExpanding", "rv", 50, indent=0), 0, 2),
        (ident("SG_board_identity_label_2", "2450MHz_board", "Minimum", "rv", margin=0, indent=3), 0, 3),
        (ident("GUI_version_label_1", "GUI version:", "Minimum", "lv", 50, indent=3), 1, 0),
        (ident("GUI_version_label_2", "1.0.0", "MinimumExpanding", "lv", indent=0), 1, 1),
        (ident("firmware_version_label_1", "Firmware version:", "Minimum", "rv", indent=0), 1, 2),
        (ident("firmware_version_label_2", "0.0", "Minimum", "rv", margin=0, indent=3), 1, 3),
    ], hspacing=6, vspacing=3, margins=(0, None, 0, None))

    items = [
        (layouts["horizontalLayout_6"], 0, 0),
        (layouts["horizontalLayout_7"], 1, 0),
        (layouts["horizontalLayout_4"], 3, 0),
        (layouts["horizontalLayout_5"], 5, 0),
        (layouts["horizontalLayout_3"], 6, 0),
        (log, 7, 0),
        (identity, 8, 0),
    ]
    return page("Settings_page", grid("gridLayout_41", items, hspacing=0, vspacing=3, margins=(0, 0, 0, 3)))


def sweep_graph_page():
    def side(name, s, pt, minh, maxh, checkable):
        props = [policy("Minimum", "Fixed"), minsz(159, minh)]
        if maxh is not None:
            props.append(maxsz(NO_LIMIT, maxh))
        props += [font(pt, "Piboto Light", 50, kerning=True), text(s)]
        if checkable:
            props += [boolp("checkable", True), boolp("checked", False)]
        return widget("QPushButton", name, props)

    column = vbox("verticalLayout_3", [
        side("pushButton_SWP_back", "Back", 21, 65, 80, False),
        spacer("verticalSpacer_7", 10, 168, "Minimum", "Expanding"),
        side("pushButton_SWP_unit", "Unit: Linear", 21, 65, 80, False),
        side("pushButton_SWP_execute_2", "Sweep", 25, 116, None, True),
    ], spacing=3, margins=(0, 12, 0, 38))
    plot = widget("QCustomPlot", "SWP_plot", [policy("Expanding", "Expanding")], native=True)
    items = [(column, 0, 0), (plot, 0, 1)]
    return page("Sweep_graph_page", grid("gridLayout_17", items, hspacing=3, vspacing=0, margins=ZERO))


EMPTY_HTML = (
    '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0//EN" "http://www.w3.org/TR/REC-html40/strict.dtd">\n'
    '<html><head><meta name="qrichtext" content="1" /><style type="text/css">\n'
    "p, li { white-space: pre-wrap; }\n"
    "</style></head><body style=\" font-family:'MS Shell Dlg 2'; font-size:12pt; font-weight:400; "
    'font-style:normal;">\n'
    '<p style="-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; '
    '-qt-block-indent:0; text-indent:0px; font-size:8pt;"><br /></p></body></html>')


def help_page():
    items = [
        (widget("QListWidget", "listWidget", [maxsz(150, NO_LIMIT), font(15, weight=50)]), 0, 0),
        (widget("QTextBrowser", "textBrowser", [font(12), text(EMPTY_HTML, "html"),
                                                setp("textInteractionFlags", "Qt::TextSelectableByMouse")]), 0, 1),
    ]
    return page("Help_page", grid("gridLayout_5", items, spacing=6, margins=(6, 3, 6, 6)))


def power_menu_page():
    def pbutton(name, s):
        return widget("QPushButton", name, [policy("Expanding", "Expanding"), minsz(214, 57), font(24), text(s)])

    def bg(name):
        return widget("QLabel", name, [policy("Expanding", "Expanding"), minsz(0, 0),
                                       maxsz(NO_LIMIT, NO_LIMIT), font(18), text(""), align("rv"),
                                       num("indent", 3)])

    def gap(name):
        return widget("QLabel", name, [policy("Expanding", "MinimumExpanding"), minsz(0, 0),
                                       maxsz(NO_LIMIT, NO_LIMIT), font(1), num("lineWidth", 50), text(""),
                                       align("rv"), num("indent", 10)])

    items = [
        (gap("label_menu_power_spacer_1"), 0, 0, 1, 6),
        (hbox("horizontalLayout_12", [bg("label_power_menu_bg_1"), bg("label_power_menu_bg_2")], spacing=0),
         1, 0, 1, 3),
        (pbutton("pushButton_shutdown_controller_1", "Shut down"), 1, 3),
        (bg("label_power_menu_bg_3"), 1, 4),
        (gap("label_menu_power_spacer_2"), 2, 0, 1, 6),
        (hbox("horizontalLayout_13", [bg("label_power_menu_bg_4"), bg("label_power_menu_bg_5")], spacing=0),
         3, 1),
        (pbutton("pushButton_reboot_controller_1", "Reboot"), 3, 3),
        (bg("label_power_menu_bg_6"), 3, 4),
        (gap("label_menu_power_spacer_3"), 4, 0, 1, 6),
        (hbox("horizontalLayout_14", [bg("label_power_menu_bg_7"), bg("label_power_menu_bg_8")], spacing=0),
         5, 1),
        (pbutton("pushButton_exit_program_1", "Exit program"), 5, 3),
        (bg("label_power_menu_bg_9"), 5, 4),
        (gap("label_menu_power_spacer_4"), 7, 0, 1, 6),
        (accent_line("velkline_7", 162, "Fixed"), 8, 0, 1, 6),
        (spacer("verticalSpacer_33", 88, 101, "Minimum", "Fixed"), 10, 0, 1, 6),
    ]
    return page("power_menu_page", grid("gridLayout_46", items, spacing=0, margins=ZERO))


def power_menu_confirm_page():
    def answer(name, s):
        return widget("QPushButton", name, [policy("Expanding", "Fixed"), minsz(120, 67), font(24), text(s)])

    items = [
        (spacer("verticalSpacer_15", 20, 55, "Minimum", "Minimum"), 0, 2),
        (widget("QLabel", "power_menu_confirm_label", [
            policy("Minimum", "Preferred"), minsz(0, 60), maxsz(NO_LIMIT, 60), font(24),
            text("Are you sure you want to Power Off?"), align("cc")]), 1, 0, 1, 5),
        (spacer("verticalSpacer_34", 718, 10, "Minimum", "Fixed"), 2, 0, 1, 5),
        (spacer("horizontalSpacer_3", 190, 20, "Expanding", "Minimum"), 3, 0),
        (answer("Exit_Yes_button", "Yes"), 3, 1),
        (spacer("horizontalSpacer_4", 26, 20, "Fixed", "Minimum"), 3, 2),
        (answer("Exit_No_button", "No"), 3, 3),
        (spacer("horizontalSpacer_2", 190, 20, "Expanding", "Minimum"), 3, 4),
        (spacer("verticalSpacer_16", 718, 85, "Minimum", "Expanding"), 4, 0, 1, 5),
        (accent_line("velkline_6", 162, "Fixed"), 5, 0, 1, 5),
        (spacer("verticalSpacer_11", 20, 101, "Minimum", "Fixed"), 6, 2),
    ]
    return page("power_menu_confirm_page", grid("gridLayout_19", items, spacing=0, margins=ZERO))


# ---------------------------------------------------------------------------------------------------------
# Window frame and menu row.

def menu_row():
    power = widget("QPushButton", "menu_power_Button", [
        minsz(79, 58), maxsz(79, 58), text(""), iconsz(37, 37), boolp("checkable", True),
        boolp("checked", False), boolp("flat", False)])
    return hbox("horizontalLayout", [
        menu("menu_home_Button", "Home", sheet="QPushButton\n{\n\turl(:/widget.css)\n}"),
        menu("menu_ALL_Button", "ALL", underline=False),
        menu("menu_DLL_Button", "DLL", underline=False),
        menu("menu_sweep_Button", "S11 Sweep"),
        menu("menu_settings_Button", "Settings"),
        menu("menu_help_Button", "Help"),
        power,
    ], spacing=3, margins=(None, 0, 0, None))


def form():
    ui = _el("ui", None, {"version": "4.0"})
    ui.append(_el("class", "MainWindow"))
    stack3 = widget("QStackedWidget", "stackedWidget_3", [num("currentIndex", 0)], children=[
        main_page(), dashboard_page(), all_reference_page(), settings_page(), sweep_graph_page(), help_page(),
        power_menu_page(), power_menu_confirm_page()])
    central = widget("QWidget", "centralWidget", [policy("Preferred", "Preferred", 10, 0), minsz(800, 480)],
                     layout=grid("gridLayout_16", [(menu_row(), 0, 0), (stack3, 1, 0)], hspacing=0, vspacing=3,
                                 margins=ZERO))
    geom = _el("rect")
    for tag, v in (("x", 0), ("y", 0), ("width", 800), ("height", 480)):
        geom.append(_el(tag, v))
    window = widget("QMainWindow", "MainWindow", [
        enum("windowModality", "Qt::ApplicationModal"), _prop("geometry", geom), policy("Minimum", "Minimum"),
        minsz(800, 480), maxsz(NO_LIMIT, NO_LIMIT), text("RF Control", "windowTitle"), style("")],
        children=[central])
    ui.append(window)
    cws = _el("customwidgets")
    cw = _el("customwidget")
    cw.append(_el("class", "QCustomPlot"))
    cw.append(_el("extends", "QWidget"))
    cw.append(_el("header", "qcustomplot.h"))
    cw.append(_el("container", "1"))
    cws.append(cw)
    ui.append(cws)
    res = _el("resources")
    res.append(_el("include", None, {"location": "../../resources/resources.qrc"}))
    ui.append(res)
    ui.append(_el("connections"))
    return ui


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "mainwindow.ui")
    tree = ET.ElementTree(form())
    ET.indent(tree, space=" ")
    with open(out, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        f.write(ET.tostring(tree.getroot(), encoding="unicode").replace(" />", "/>"))
        f.write("\n")


if __name__ == "__main__":
    main()

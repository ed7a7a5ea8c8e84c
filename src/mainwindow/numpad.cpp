// The keypad editor: digit entry, sign and decimal point, cursor moves and steps at the cursor digit within
// the editor's digits, the blinking cursor, and the confirmation that writes the value back.

#include "numpad.h"

#include "conversions.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace {
// Half period of the cursor blink: the underlined and plain texts take turns at this interval.
constexpr int blink_interval_ms = 500;
const QString sign_positive = QStringLiteral("+");
const QString sign_negative = QStringLiteral("-");
} // namespace

// min_input is one step of the last decimal and max_input is one past the largest integer part.
// With dec_length 3 and fract_length 2 they are 0.01 and 1000, so up to 999.99 can be entered.
Numpad::Numpad(int dec_length, int fract_length, QLabel *display, QLabel *unit_display,
               QPushButton *period_btn, QPushButton *sign_btn)
    : QObject(nullptr), decimal_length(dec_length), fractal_length(fract_length),
      min_input(std::pow(10.0, -fract_length)), max_input(std::pow(10.0, dec_length)), displaylabel(display),
      unitlabel(unit_display), period_button(period_btn), sign_button(sign_btn), blink_timer(new QTimer(this))
{
    // The timer is a child of this object, so Qt deletes it with the keypad. It runs only from
    // load_value until confirmation.
    connect(blink_timer, &QTimer::timeout, this, &Numpad::cursor_blink_update);
}

Numpad::~Numpad() = default;

void Numpad::load_value(double *parameter, QString unit, bool enable_period, bool enable_sign,
                        double scale_multiplier)
{
    // The first digit or period typed after loading replaces the shown value instead of extending
    // it. Moving the cursor, stepping or deleting first keeps the value for editing.
    overwrite_permission = true;
    number_ptr = parameter;
    // OK divides by this again: with multiplier 1000 a stored 0.0025 shows as 2.5 and confirms
    // back to 0.0025.
    multiplier = scale_multiplier;

    unitlabel->setText(unit);
    period_button->setEnabled(enable_period);
    sign_button->setVisible(enable_sign);

    // The sign is taken from the value even when the sign key is hidden, so negatives survive OK.
    set_number_sign(*parameter < 0 ? Negative : Positive);
    // The text holds only the magnitude in the shown scale; the sign lives in number_sign and is
    // applied on OK.
    numberstring = trimmedFixed(std::fabs(*parameter * multiplier), fractal_length);
    // This is the units digit for an integer text and the last decimal otherwise.
    cursor_to_last_character();
    update_display();
    blink_timer->start(blink_interval_ms);
}

// OK does nothing until a button is set here, and confirmation clears it again, so each load needs
// a new call.
void Numpad::setOutputButton(QPushButton *button)
{
    target_button = button;
}

void Numpad::setDisplay(QLabel *display)
{
    displaylabel = display;
}

void Numpad::setUnitDisplay(QLabel *unit_display)
{
    unitlabel = unit_display;
}

void Numpad::setSignButton(QPushButton *button)
{
    sign_button = button;
}

void Numpad::press_0()
{
    add_number(0);
}
void Numpad::press_1()
{
    add_number(1);
}
void Numpad::press_2()
{
    add_number(2);
}
void Numpad::press_3()
{
    add_number(3);
}
void Numpad::press_4()
{
    add_number(4);
}
void Numpad::press_5()
{
    add_number(5);
}
void Numpad::press_6()
{
    add_number(6);
}
void Numpad::press_7()
{
    add_number(7);
}
void Numpad::press_8()
{
    add_number(8);
}
void Numpad::press_9()
{
    add_number(9);
}

void Numpad::press_period()
{
    // A period as the first key after loading gives "0." rather than extending the old value.
    if (overwrite_permission) {
        overwrite_permission = false;
        press_delete_all();
    }
    if (numberstring.contains(QLatin1Char('.')))
        return;
    numberstring.append(QLatin1Char('.'));
    // Relative index 0 is the point itself, so plus and minus do nothing until the cursor moves
    // off it.
    set_index_cursor_relative_period(0);
    update_display();
}

void Numpad::press_delete()
{
    overwrite_permission = false;
    // This can remove the point itself; the cursor then goes to the new last character.
    numberstring.chop(1);
    if (numberstring.isEmpty())
        numberstring = QStringLiteral("0");
    cursor_to_last_character();
    update_display();
}

void Numpad::press_delete_all()
{
    numberstring = QStringLiteral("0");
    // Relative index -1 is the units digit.
    set_index_cursor_relative_period(-1);
    update_display();
}

void Numpad::press_sign()
{
    // The button's text records the current sign, and set_number_sign keeps it in step.
    if (sign_button->text() == sign_positive)
        set_number_sign(Negative);
    else if (sign_button->text() == sign_negative)
        set_number_sign(Positive);
}

void Numpad::press_plus()
{
    increment_number(+1);
}

void Numpad::press_minus()
{
    increment_number(-1);
}

void Numpad::press_indicator_left()
{
    overwrite_permission = false;
    // Stops on the highest integer digit: with decimal_length 3 the cursor reaches the hundreds
    // (magnitude 2) and no further.
    if (get_cursor_magnitude() + 1 >= decimal_length)
        return;
    set_index_cursor_relative_period(get_index_cursor_relative_period() - 1);
    // Stepping from the only (zero) decimal onto the point drops that decimal again.
    if (get_index_cursor_relative_period() == 0 && numberstring.endsWith(QLatin1String(".0"))) {
        press_delete();
        press_period();
    }
    update_display();
    force_cursor_highlight(true);
}

void Numpad::press_indicator_right()
{
    overwrite_permission = false;
    const int magnitude = get_cursor_magnitude();
    // With the period key disabled the value is an integer, so the cursor stays on the units
    // digit.
    if (!period_button->isEnabled() && magnitude == 0)
        return;
    // Stops on the last allowed decimal: with fract_length 2 that is magnitude -2.
    if (magnitude <= -fractal_length)
        return;
    // From the units digit of an integer text this appends a point and lands on it. Padding in
    // update_display later supplies the decimals the cursor moves onto.
    if (get_index_cursor_relative_period() == -1 && !numberstring.contains(QLatin1Char('.')))
        press_period();
    else
        set_index_cursor_relative_period(get_index_cursor_relative_period() + 1);
    update_display();
    force_cursor_highlight(true);
}

void Numpad::press_confirm_input()
{
    // Nothing loaded (or already confirmed): OK does nothing.
    if (target_button == nullptr || number_ptr == nullptr)
        return;
    blink_timer->stop();
    period_button->setEnabled(true);

    // Adding 0.0 turns a signed zero ("-" with the text 0) into a plain 0.
    const double shown = (QString(QLatin1Char(number_sign)) + numberstring).toDouble() + 0.0;
    *number_ptr = shown / multiplier;
    emit value_confirmed_signal(target_button, number_ptr);

    // Cleared after the emit, so the receiver still gets the button. number_ptr stays set.
    target_button = nullptr;
    displaylabel->clear();
    unitlabel->clear();
}

void Numpad::cursor_blink_update()
{
    // cursor_status records which text the last tick showed (true: underlined), so update_display
    // redraws in the same phase.
    if (!cursor_status)
        displaylabel->setText(highlighted_text());
    else
        displaylabel->setText(numberstring);
    cursor_status = !cursor_status;
}

void Numpad::update_display()
{
    if (numberstring.isEmpty())
        numberstring = QStringLiteral("0");

    // Reformat: drops leading zeros and decimals beyond the last significant one.
    numberstring = QString::number(numberstring.toDouble(), 'f', calculate_precision(numberstring));

    // Keep the point visible while the cursor stands on it or right of it.
    if (calculate_precision(numberstring) == 0 && get_index_cursor_relative_period() >= 0)
        numberstring.insert(get_index_period(numberstring), QLatin1Char('.'));

    // Padding comes after reformatting, which drops the zeros the cursor needs. For example, "5"
    // with the cursor on the hundreds (relative -3) becomes "005", and "5." with the cursor on the
    // second decimal (relative 2) becomes "5.00".
    pad_with_zeroes();
    // The absolute index is computed only after padding, because prepended zeros move the point.
    update_cursor_index();

    if (cursor_status) {
        displaylabel->setText(highlighted_text());
    } else {
        displaylabel->setText(numberstring);
        cursor_status = false;
    }
}

void Numpad::pad_with_zeroes()
{
    const int relative = get_index_cursor_relative_period();
    if (relative < 0) {
        // get_index_period gives the count of integer digits, also when there is no point.
        const int missing = -relative - get_index_period(numberstring);
        if (missing > 0)
            numberstring.prepend(QString(missing, QLatin1Char('0')));
    } else {
        const int missing = relative - calculate_precision(numberstring);
        if (missing > 0)
            numberstring.append(QString(missing, QLatin1Char('0')));
    }
}

void Numpad::update_cursor_index()
{
    // For example, "005" with relative -3 has its point index at 3, so the cursor index is 0.
    index_cursor = get_index_cursor_relative_period() + get_index_period(numberstring);
}

void Numpad::add_number(int number)
{
    if (overwrite_permission) {
        overwrite_permission = false;
        press_delete_all();
    }
    if (!get_input_permission())
        return;
    // A lone "0" is replaced, so no leading zero is kept.
    if (numberstring == QLatin1String("0"))
        numberstring.clear();
    numberstring.append(QString::number(number));
    cursor_to_last_character();
    update_display();
}

void Numpad::increment_number(int direction)
{
    overwrite_permission = false;
    // On the point there is no digit to step.
    if (get_index_cursor_relative_period() == 0)
        return;

    // The step is one unit of the cursor digit: magnitude 1 adds 10 and magnitude -1 adds 0.1.
    double value = numberstring.toDouble() + direction * std::pow(10.0, get_cursor_magnitude());
    // Round off floating-point residue (12.6 + 0.1) before judging and writing the value.
    const QString rounded = QString::number(value, 'f', fractal_length + 1);
    value = rounded.toDouble();
    // A step that would go negative or past the largest value is dropped, and the text stays as it
    // was.
    if (!get_increment_permission(value))
        return;
    numberstring = QString::number(value, 'f', calculate_precision(rounded));
    update_display();
}

bool Numpad::get_input_permission()
{
    // Checks room for one more digit. With fract_length 2, "1.2" (length 3, point 1) accepts a
    // digit and "1.25" does not. Without a point, decimal_length 3 refuses a fourth integer digit.
    const int period = get_index_period(numberstring);
    if (numberstring.contains(QLatin1Char('.')))
        return numberstring.length() - period <= fractal_length;
    return period < decimal_length;
}

bool Numpad::get_increment_permission(double value)
{
    // Compared with half a step of slack, so that the largest value itself is reachable.
    const double largest = max_input - min_input;
    // With decimal_length 3 and fract_length 2, largest is 999.99 and anything up to 999.995
    // passes. Negatives fail because the text holds the magnitude only.
    return value >= 0 && value <= largest + min_input / 2;
}

void Numpad::set_number_sign(Numpad::NumpadSign sign)
{
    number_sign = sign == Negative ? '-' : '+';
    sign_button->setText(sign == Negative ? sign_negative : sign_positive);
}

int Numpad::get_index_cursor_relative_period()
{
    return index_cursor_relative_period;
}

void Numpad::set_index_cursor_relative_period(int index)
{
    index_cursor_relative_period = index;
}

int Numpad::get_index_cursor()
{
    return index_cursor;
}

int Numpad::get_index_period(QString text)
{
    const int period = text.indexOf(QLatin1Char('.'));
    // Without a point the index is the text length, as if a point followed the last digit; the
    // cursor positions rely on this.
    return period < 0 ? text.length() : period;
}

int Numpad::get_cursor_magnitude()
{
    const int relative = get_index_cursor_relative_period();
    // Maps the relative index to the power of ten of the cursor digit: -1 gives 0 (units), -2
    // gives 1 and 1 gives -1. The point (0) also gives 0.
    magnitude_cursor = relative < 0 ? -relative - 1 : -relative;
    return magnitude_cursor;
}

int Numpad::calculate_precision(QString text)
{
    // A trailing point counts as no decimals.
    if (text.endsWith(QLatin1Char('.')))
        return 0;
    const QString trimmed = zeroChopper(text);
    const int precision = trimmed.length() - get_index_period(trimmed) - 1;
    return precision < 0 ? 0 : precision;
}

void Numpad::force_cursor_highlight(bool state)
{
    displaylabel->setText(state ? highlighted_text() : numberstring);
    // Set false while the underlined text shows, so the next tick shows it again. After a move the
    // cursor stays underlined for about two intervals.
    cursor_status = !state;
    blink_timer->start(blink_interval_ms);
}

void Numpad::cursor_to_last_character()
{
    // For example, "12.5" gives 4 - 2 - 1 = 1, the first decimal, and "12" gives 2 - 2 - 1 = -1,
    // the units digit.
    set_index_cursor_relative_period(numberstring.length() - get_index_period(numberstring) - 1);
}

QString Numpad::highlighted_text()
{
    const int index = get_index_cursor();
    // An index before or past the text leaves it unmarked.
    if (index < 0 || index >= numberstring.length())
        return numberstring;
    return numberstring.left(index) + QLatin1String("<u>") + numberstring.mid(index, 1) +
           QLatin1String("</u>") + numberstring.mid(index + 1);
}

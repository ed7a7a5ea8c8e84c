// The keypad editor driven by random key sequences: the input's first bytes choose the starting
// value, its scale and which keys are enabled; every further byte is one key press. A confirmed
// result must be a finite number.
#include "fuzzsupport.h"
#include "numpad.h"

#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using Key = void (Numpad::*)();

const Key KEYS[] = {
    &Numpad::press_0,
    &Numpad::press_1,
    &Numpad::press_2,
    &Numpad::press_3,
    &Numpad::press_4,
    &Numpad::press_5,
    &Numpad::press_6,
    &Numpad::press_7,
    &Numpad::press_8,
    &Numpad::press_9,
    &Numpad::press_period,
    &Numpad::press_delete,
    &Numpad::press_delete_all,
    &Numpad::press_sign,
    &Numpad::press_plus,
    &Numpad::press_minus,
    &Numpad::press_indicator_left,
    &Numpad::press_indicator_right,
    &Numpad::press_confirm_input,
    &Numpad::cursor_blink_update,
};

// Scales the program loads values with (Hz shown as MHz, W as W, percent, plain numbers).
const double SCALES[] = {1.0, 1e-6, 1e-3, 100.0};

struct Keypad
{
    QLabel display;
    QLabel unit;
    QPushButton period;
    QPushButton sign;
    QPushButton target;
    // The digit counts the main window's keypad uses.
    Numpad numpad{5, 4, &display, &unit, &period, &sign};
    double confirmed = 0;
    bool wasConfirmed = false;

    Keypad()
    {
        numpad.setOutputButton(&target);
        QObject::connect(&numpad, &Numpad::value_confirmed_signal, [this](QPushButton *, double *number) {
            wasConfirmed = true;
            confirmed = *number;
        });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr size_t header = 1 + sizeof(double);
    if (size < header)
        return 0;
    fuzz::ensureApplication();
    static Keypad keypad;

    const uint8_t options = data[0];
    double value = 0;
    std::memcpy(&value, data + 1, sizeof value);
    // The program only ever loads finite values within the keypad's reach.
    if (!std::isfinite(value) || std::fabs(value) > 1e9)
        value = 0;

    keypad.wasConfirmed = false;
    keypad.numpad.load_value(&value, QStringLiteral("W"), options & 1, options & 2,
                             SCALES[(options >> 2) % 4]);
    for (size_t i = header; i < size; ++i)
        (keypad.numpad.*KEYS[data[i] % (sizeof KEYS / sizeof KEYS[0])])();
    if (keypad.wasConfirmed && !std::isfinite(keypad.confirmed))
        std::abort();
    return 0;
}

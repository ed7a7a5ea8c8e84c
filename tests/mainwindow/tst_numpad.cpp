// The keypad editor on its own: key sequences against the display text, the cursor digit, the sign key
// and the value that OK writes back.
#include "numpad.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <memory>

namespace {

// The four widgets the editor drives, plus the parameter button it edits for.
struct Keypad
{
    // The page is constructed first and parents every widget below, so the labels and buttons
    // exist before the Numpad member takes them, and they are deleted together when the Keypad
    // goes out of scope.
    QWidget page;
    QLabel *display = new QLabel(&page);
    QLabel *unit = new QLabel(&page);
    QPushButton *period = new QPushButton(QStringLiteral("."), &page);
    QPushButton *sign = new QPushButton(QStringLiteral("+"), &page);
    QPushButton *target = new QPushButton(&page);
    // The numpad is declared last, so it is built after the widgets it is given and destroyed
    // before the page deletes them.
    Numpad numpad{5, 4, display, unit, period, sign};

    // The value pointer must stay valid until OK, because OK writes through it.
    void load(double *value, bool periodEnabled, bool signEnabled, double scale,
              const QString &unitText = "u")
    {
        // The output button is set before the value is loaded. a_new_load_retargets_the_editor
        // uses the same order, and ok_with_nothing_loaded_does_nothing shows that a button on its
        // own does not enable OK.
        numpad.setOutputButton(target);
        numpad.load_value(value, unitText, periodEnabled, signEnabled, scale);
    }

    // Presses keys given by their captions, separated by blanks ("S" is the sign key).
    void press(const QString &keys)
    {
        // SkipEmptyParts makes an empty key string press nothing. The rows with "" keys rely on
        // this to check the display exactly as loaded.
        for (const QString &key : keys.split(' ', Qt::SkipEmptyParts)) {
            if (key.size() == 1 && key[0].isDigit()) {
                // The table is indexed by the digit's value, for example "7" gives key.toInt() ==
                // 7, which calls press_7.
                void (Numpad::*digits[])() = {
                    &Numpad::press_0, &Numpad::press_1, &Numpad::press_2, &Numpad::press_3, &Numpad::press_4,
                    &Numpad::press_5, &Numpad::press_6, &Numpad::press_7, &Numpad::press_8, &Numpad::press_9};
                (numpad.*digits[key.toInt()])();
            } else if (key == ".") {
                numpad.press_period();
            } else if (key == "BCK") {
                numpad.press_delete();
            } else if (key == "CLR") {
                numpad.press_delete_all();
            } else if (key == "<") {
                numpad.press_indicator_left();
            } else if (key == ">") {
                numpad.press_indicator_right();
            } else if (key == "+1") {
                numpad.press_plus();
            } else if (key == "-1") {
                numpad.press_minus();
            } else if (key == "S") {
                numpad.press_sign();
            } else if (key == "OK") {
                numpad.press_confirm_input();
            } else {
                // An unknown caption stops the whole run, so a typo in a data row cannot pass as a
                // key that does nothing.
                qFatal("unknown key %s", qPrintable(key));
            }
        }
    }

    // The display with the cursor character in brackets: "245[0]". Runs one blink step when the
    // display is in its plain phase, so that the cursor shows.
    QString shown()
    {
        // The cursor blink alternates between plain text and text with <u>…</u> around the cursor
        // character, and the test may read the display in either phase.
        QString text = display->text();
        if (!text.contains("<u>")) {
            // One blink step turns a plain display into its underlined phase. For example, "2450"
            // becomes "245<u>0</u>", which this method returns as "245[0]".
            numpad.cursor_blink_update();
            text = display->text();
        }
        return text.replace("<u>", "[").replace("</u>", "]");
    }
};

// Records every confirmation the editor emits.
struct Confirmations
{
    // The lambda has no context object, so the connection lasts as long as the numpad. Each slot
    // creates the spy after its Keypad.
    explicit Confirmations(Numpad &numpad)
    {
        QObject::connect(&numpad, &Numpad::value_confirmed_signal,
                         [this](QPushButton *button, double *number) {
                             seen.append({button, number});
                         });
    }
    // One entry per emission, in emission order, holding the button and value pointer the signal
    // carried.
    QVector<QPair<QPushButton *, double *>> seen;
};

} // namespace

// Each slot builds its own Keypad and local values, so no editor state carries from one test to
// the next.
class NumpadTest : public QObject
{
    Q_OBJECT
private slots:
    void key_sequences_edit_the_number_data();
    void key_sequences_edit_the_number();
    void loading_sets_unit_period_key_and_sign_key();
    void ok_writes_before_the_signal_and_clears_the_labels();
    void ok_twice_writes_and_emits_once();
    void negated_zero_confirms_as_plain_zero();
    void ok_with_nothing_loaded_does_nothing();
    void a_new_load_retargets_the_editor();
    void cursor_underline_holds_two_blink_periods_after_a_cursor_key();
    void cursor_blinks_while_loaded_and_stops_after_ok();
};

// scale converts the stored value to the display, for example 2.45e9 × 1e-6 shows 2450. confirmed
// is the display divided back by scale after OK.
void NumpadTest::key_sequences_edit_the_number_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("period");
    QTest::addColumn<bool>("sign");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("signCaption");
    QTest::addColumn<double>("confirmed");

    // Values are stored in Hz and shown in MHz.
    const double MHz = 1e-6;
    // clang-format off
    // Loading and the first key
    QTest::newRow("frequency loads as MHz, cursor on last digit") << 2.45e9 << MHz << true << false << "" << "245[0]" << "+" << 2.45e9;
    // Pressing "5" overwrites the loaded 2450, and OK writes 5 / 1e-6 = 5e6.
    QTest::newRow("first digit replaces the loaded number") << 2.45e9 << MHz << true << false << "5" << "[5]" << "+" << 5e6;
    QTest::newRow("+1 edits the loaded number") << 2.45e9 << MHz << true << false << "+1" << "245[1]" << "+" << 2.451e9;
    QTest::newRow("point as first key gives 0.") << 2.45e9 << MHz << true << false << "." << "0[.]" << "+" << 0.0;
    // 0.123456 has more than four decimals, so it loads rounded to 0.1235 with the cursor on the
    // last decimal.
    QTest::newRow("decimals load rounded to four") << 0.123456 << 1.0 << true << false << "" << "0.123[5]" << "+" << 0.1235;
    QTest::newRow("MHz decimals survive the load") << 2450.125e6 << MHz << true << false << "" << "2450.12[5]" << "+" << 2450.125e6;
    // A cursor key leaves overwrite mode, so "5" is appended: 2450 becomes 24505.
    QTest::newRow("cursor key first, then digits append") << 2450.0 << 1.0 << true << false << "< 5" << "2450[5]" << "+" << 24505.0;
    QTest::newRow("clear keeps the overwrite state") << 2450.0 << 1.0 << true << false << "CLR 5" << "[5]" << "+" << 5.0;
    QTest::newRow("leading zeros are dropped") << 2450.0 << 1.0 << true << false << "0 0 0" << "[0]" << "+" << 0.0;

    // Digit limits
    QTest::newRow("sixth integer digit refused") << 0.0 << 1.0 << true << false << "1 2 3 4 5 6" << "1234[5]" << "+" << 12345.0;
    QTest::newRow("fifth decimal refused, fourth accepted") << 0.0 << 1.0 << true << false << "1 . 2 3 4 5 6" << "1.234[5]" << "+" << 1.2345;
    QTest::newRow("second point ignored") << 0.0 << 1.0 << true << false << "1 . . 2" << "1.[2]" << "+" << 1.2;
    // A trailing point adds nothing to the value, so "12." becomes 12 / 1e-6 = 12e6.
    QTest::newRow("OK on 12. writes 12 over the scale") << 0.0 << MHz << true << false << "1 2 ." << "12[.]" << "+" << 12e6;

    // Cursor and padding
    QTest::newRow("cursor on hundreds pads 005") << 5.0 << 1.0 << true << false << "< <" << "[0]05" << "+" << 5.0;
    // A step then acts on the padded place, so 005 plus one hundred gives 105.
    QTest::newRow("+1 on the padded hundreds gives 105") << 5.0 << 1.0 << true << false << "< < +1" << "[1]05" << "+" << 105.0;
    QTest::newRow("left stops on the fifth integer digit") << 5.0 << 1.0 << true << false << "< < < < < <" << "[0]0005" << "+" << 5.0;
    QTest::newRow("+1 on the fifth integer digit") << 5.0 << 1.0 << true << false << "< < < < +1" << "[1]0005" << "+" << 10005.0;
    QTest::newRow("right without point key does nothing") << 2450.0 << 1.0 << false << false << ">" << "245[0]" << "+" << 2450.0;
    QTest::newRow("right appends the point") << 2450.0 << 1.0 << true << false << ">" << "2450[.]" << "+" << 2450.0;
    QTest::newRow("right again shows one decimal zero") << 2450.0 << 1.0 << true << false << "> >" << "2450.[0]" << "+" << 2450.0;
    QTest::newRow("left onto the point drops the zero decimal") << 2450.0 << 1.0 << true << false << "> > <" << "2450[.]" << "+" << 2450.0;
    QTest::newRow("left again returns to the units digit") << 2450.0 << 1.0 << true << false << "> > < <" << "245[0]" << "+" << 2450.0;
    // Moving right past 12.5 pads decimals up to the fourth place, and the value stays 12.5.
    QTest::newRow("cursor beyond the decimals pads zeros") << 12.5 << 1.0 << true << false << "> > >" << "12.500[0]" << "+" << 12.5;
    QTest::newRow("right stops on the fourth decimal") << 12.5 << 1.0 << true << false << "> > > > >" << "12.500[0]" << "+" << 12.5;
    // The step acts on the third decimal: 12.500 + 0.001 = 12.501.
    QTest::newRow("step on a padded decimal") << 12.5 << 1.0 << true << false << "> > +1" << "12.50[1]" << "+" << 12.501;
    QTest::newRow("moving back trims the padding") << 12.5 << 1.0 << true << false << "> > < <" << "12.[5]" << "+" << 12.5;
    // Moving inside the loaded decimals does not need the point key, which only gates appending a
    // point.
    QTest::newRow("point key disabled still moves inside loaded decimals") << 2.5 << 1.0 << false << false << "<" << "2[.]5" << "+" << 2.5;

    // Stepping
    QTest::newRow("+1 without float residue") << 12.6 << 1.0 << true << false << "+1" << "12.[7]" << "+" << 12.7;
    // 9.9 + 0.1 carries into the units and tens: 10.0.
    QTest::newRow("+1 carries into the next digit") << 9.9 << 1.0 << true << false << "+1" << "10.[0]" << "+" << 10.0;
    QTest::newRow("-1 down to exactly zero") << 0.1 << 1.0 << true << false << "-1" << "0.[0]" << "+" << 0.0;
    // Stepping the hundreds of 0.5 down would go below zero, so the step is refused and only the
    // padding shows.
    QTest::newRow("-1 below zero refused") << 0.5 << 1.0 << true << false << "< < -1" << "[0].5" << "+" << 0.5;
    QTest::newRow("-1 at zero refused") << 0.0 << 1.0 << true << false << "-1" << "[0]" << "+" << 0.0;
    QTest::newRow("+1 on the point does nothing") << 12.5 << 1.0 << true << false << "< +1" << "12[.]5" << "+" << 12.5;
    // 99999.9999 is the largest value five integer and four decimal digits can hold, so no step
    // may exceed it.
    QTest::newRow("+1 at the largest value refused") << 99999.9999 << 1.0 << true << false << "+1" << "99999.999[9]" << "+" << 99999.9999;
    QTest::newRow("+1 at the largest value refused on units") << 99999.9999 << 1.0 << true << false << "< < < < < +1" << "9999[9].9999" << "+" << 99999.9999;
    QTest::newRow("+1 reaches the largest value") << 99999.9998 << 1.0 << true << false << "+1" << "99999.999[9]" << "+" << 99999.9999;
    // A loaded six-digit value is shown in full but cannot be stepped. Only backspace shortens it,
    // as the next rows show.
    QTest::newRow("six-digit value cannot step up") << 123456.0 << 1.0 << true << false << "+1" << "12345[6]" << "+" << 123456.0;
    QTest::newRow("six-digit value cannot step down") << 123456.0 << 1.0 << true << false << "-1" << "12345[6]" << "+" << 123456.0;
    QTest::newRow("six-digit value shortens with backspace") << 123456.0 << 1.0 << true << false << "BCK" << "1234[5]" << "+" << 12345.0;

    // Backspace and clear
    QTest::newRow("backspace on one digit gives 0") << 5.0 << 1.0 << true << false << "BCK" << "[0]" << "+" << 0.0;
    // Backspace removes the last character, so 12.5 becomes 12., which confirms as 12.
    QTest::newRow("backspace on 12.5 gives 12.") << 12.5 << 1.0 << true << false << "BCK" << "12[.]" << "+" << 12.0;
    QTest::newRow("clear gives 0 on the units digit") << 12.5 << 1.0 << true << false << "CLR" << "[0]" << "+" << 0.0;

    // Sign
    QTest::newRow("negative value loads with its sign, key hidden") << -3.5 << 1.0 << true << false << "" << "3.[5]" << "-" << -3.5;
    // Overwriting with "7" keeps the minus, so the result is -7.
    QTest::newRow("negative value keeps its sign through a new number") << -3.5 << 1.0 << true << false << "7" << "[7]" << "-" << -7.0;
    QTest::newRow("sign key negates the shown value") << 2.45e9 << MHz << true << true << "S" << "245[0]" << "-" << -2.45e9;
    QTest::newRow("sign key then digit: digit still replaces") << 12.0 << 1.0 << true << true << "S 7" << "[7]" << "-" << -7.0;
    QTest::newRow("sign key twice restores plus") << 12.0 << 1.0 << true << true << "S S" << "1[2]" << "+" << 12.0;
    // A step changes the magnitude only: 0.5 - 0.1 = 0.4, and the minus stays, giving -0.4.
    QTest::newRow("stepping never changes the sign") << -0.5 << 1.0 << true << true << "-1" << "0.[4]" << "-" << -0.4;
    // clang-format on
}

// The display is read before OK because OK clears it, as
// ok_writes_before_the_signal_and_clears_the_labels shows.
void NumpadTest::key_sequences_edit_the_number()
{
    QFETCH(double, start);
    QFETCH(double, scale);
    QFETCH(bool, period);
    QFETCH(bool, sign);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QString, signCaption);
    QFETCH(double, confirmed);

    Keypad pad;
    double value = start;
    pad.load(&value, period, sign, scale);
    pad.press(keys);
    QCOMPARE(pad.shown(), shown);
    QCOMPARE(pad.sign->text(), signCaption);
    pad.press("OK");
    QCOMPARE(value, confirmed);
}

// Two loads on one pad check that each load sets the period key and sign key in both directions,
// not only enables them.
void NumpadTest::loading_sets_unit_period_key_and_sign_key()
{
    Keypad pad;
    double phase = 12;
    pad.load(&phase, false, false, 1.0, QStringLiteral("°"));
    QCOMPARE(pad.unit->text(), QStringLiteral("°"));
    QVERIFY(!pad.period->isEnabled());
    QVERIFY(pad.sign->isHidden());

    double power = -5;
    pad.load(&power, true, true, 1.0, QStringLiteral("dBm"));
    QCOMPARE(pad.unit->text(), QStringLiteral("dBm"));
    QVERIFY(pad.period->isEnabled());
    QVERIFY(!pad.sign->isHidden());
    // The caption "-" comes from the negative loaded value -5.
    QCOMPARE(pad.sign->text(), QStringLiteral("-"));
}

void NumpadTest::ok_writes_before_the_signal_and_clears_the_labels()
{
    Keypad pad;
    double value = 2.45e9;
    double seen = 0;
    QPushButton *seenButton = nullptr;
    // A failing QCOMPARE here only returns from the lambda, but Qt Test still records the failure
    // for this slot.
    QObject::connect(&pad.numpad, &Numpad::value_confirmed_signal, [&](QPushButton *button, double *number) {
        seenButton = button;
        seen = *number;
        QCOMPARE(number, &value);
    });
    // S and 2500 give -2500 MHz, which is written back as -2500 / 1e-6 = -2.5e9.
    pad.load(&value, false, true, 1e-6, QStringLiteral("MHz"));
    pad.press("S 2 5 0 0 OK");
    QCOMPARE(seen, -2.5e9);
    QCOMPARE(seenButton, pad.target);
    // After OK the display and unit are empty and the period key is enabled again, whatever the
    // load had set.
    QVERIFY(pad.display->text().isEmpty());
    QVERIFY(pad.unit->text().isEmpty());
    QVERIFY(pad.period->isEnabled());
    // The sign key keeps its caption and visibility until the next load.
    QCOMPARE(pad.sign->text(), QStringLiteral("-"));
    QVERIFY(!pad.sign->isHidden());
}

// The first OK ends the load. The second OK must neither write 7 over the 42 nor emit again.
void NumpadTest::ok_twice_writes_and_emits_once()
{
    Keypad pad;
    Confirmations spy(pad.numpad);
    double value = 10;
    pad.load(&value, true, false, 1.0);
    pad.press("7 OK");
    QCOMPARE(value, 7.0);
    value = 42;
    pad.press("OK");
    QCOMPARE(value, 42.0);
    QCOMPARE(spy.seen.size(), 1);
}

// S then CLR leaves a negated zero. QCOMPARE treats 0.0 and -0.0 as equal, so signbit is the check
// that tells them apart.
void NumpadTest::negated_zero_confirms_as_plain_zero()
{
    Keypad pad;
    double value = 3;
    pad.load(&value, true, true, 1.0);
    pad.press("S CLR OK");
    QCOMPARE(value, 0.0);
    // A "-0" would reach the button text and the board as "-0".
    QVERIFY(!std::signbit(value));
}

// Digit keys with nothing loaded must be accepted quietly, and OK must emit nothing.
void NumpadTest::ok_with_nothing_loaded_does_nothing()
{
    Keypad pad;
    Confirmations spy(pad.numpad);
    pad.press("5 OK");
    QCOMPARE(spy.seen.size(), 0);
    // A button set without a value to edit is not a load either.
    pad.numpad.setOutputButton(pad.target);
    pad.press("OK");
    QCOMPARE(spy.seen.size(), 0);
}

// A new load in the middle of an edit drops the pending 99 for the first value, shows the second
// value in overwrite mode, and sends the confirmation to the new button and pointer.
void NumpadTest::a_new_load_retargets_the_editor()
{
    Keypad pad;
    QPushButton other;
    Confirmations spy(pad.numpad);
    double first = 1, second = 2;
    pad.load(&first, true, false, 1.0);
    pad.press("9 9");
    pad.numpad.setOutputButton(&other);
    pad.numpad.load_value(&second, QStringLiteral("V"), true, false, 1.0);
    QCOMPARE(pad.shown(), QStringLiteral("[2]"));
    pad.press("3 OK");
    QCOMPARE(first, 1.0);
    QCOMPARE(second, 3.0);
    QCOMPARE(spy.seen.size(), 1);
    QCOMPARE(spy.seen.at(0).first, &other);
    QCOMPARE(spy.seen.at(0).second, &second);
}

// The "<" key puts the cursor on the tens digit of 2450 and underlines it at once.
void NumpadTest::cursor_underline_holds_two_blink_periods_after_a_cursor_key()
{
    Keypad pad;
    double value = 2450;
    pad.load(&value, true, false, 1.0);
    pad.press("<");
    // The clock starts right after the key press, so elapsed() measures how long the underline
    // held.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(pad.display->text(), QStringLiteral("24<u>5</u>0"));
    QTRY_VERIFY_WITH_TIMEOUT(!pad.display->text().contains("<u>"), 5000);
    // Timers may fire a little early (coarse timers allow 5 %); two 500 ms periods are well above 900.
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
    // Once the hold ends, the display returns to its plain phase with all digits intact.
    QCOMPARE(pad.display->text(), QStringLiteral("2450"));
}

// After loading, the display starts plain, blinks to underlined, then back to plain. After OK,
// 1200 ms covers more than two 500 ms periods, and an empty display shows that no blink step
// rewrote it.
void NumpadTest::cursor_blinks_while_loaded_and_stops_after_ok()
{
    Keypad pad;
    double value = 7;
    pad.load(&value, true, false, 1.0);
    QCOMPARE(pad.display->text(), QStringLiteral("7"));
    QTRY_COMPARE_WITH_TIMEOUT(pad.display->text(), QStringLiteral("<u>7</u>"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(pad.display->text(), QStringLiteral("7"), 5000);
    pad.press("OK");
    QTest::qWait(1200);
    QVERIFY(pad.display->text().isEmpty());
}

// QTEST_MAIN creates the application object the widgets need and runs every private slot. The moc
// include supplies the metadata for a Q_OBJECT class defined in this .cpp.
QTEST_MAIN(NumpadTest)
#include "tst_numpad.moc"

// Numpad, the keypad editor behind the keypad page.

#ifndef NUMPAD_H
#define NUMPAD_H

#include <QObject>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;

// The on-screen keypad editor: edits one number as text with a separate sign and a cursor standing on
// one digit, shows it with the cursor digit underlined and blinking, and on OK writes the result
// through the pointer it was loaded with and emits value_confirmed_signal.
class Numpad : public QObject
{
    Q_OBJECT
public:
    enum NumpadSign { Positive = 0, Negative = 1 };

    Numpad(int dec_length, int fract_length, QLabel *display, QLabel *unit_display, QPushButton *period_btn,
           QPushButton *sign_btn);
    ~Numpad() override;

    // Loads one parameter; the number shown is *parameter times scale_multiplier.
    void load_value(double *parameter, QString unit, bool enable_period, bool enable_sign,
                    double scale_multiplier);
    void setOutputButton(QPushButton *button);
    void setDisplay(QLabel *display);
    void setUnitDisplay(QLabel *unit_display);
    void setSignButton(QPushButton *button);

    void press_0();
    void press_1();
    void press_2();
    void press_3();
    void press_4();
    void press_5();
    void press_6();
    void press_7();
    void press_8();
    void press_9();
    void press_period();
    void press_delete();
    void press_delete_all();
    void press_sign();
    void press_plus();
    void press_minus();
    void press_indicator_left();
    void press_indicator_right();
    void press_confirm_input();

signals:
    void value_confirmed_signal(QPushButton *button, double *number);

public slots:
    void cursor_blink_update();

private:
    void update_display();
    void pad_with_zeroes();
    void update_cursor_index();
    void add_number(int number);
    void increment_number(int direction);
    bool get_input_permission();
    bool get_increment_permission(double value);
    void set_number_sign(Numpad::NumpadSign sign);
    int get_index_cursor_relative_period();
    void set_index_cursor_relative_period(int index);
    int get_index_cursor();
    int get_index_period(QString text);
    int get_cursor_magnitude();
    int calculate_precision(QString text);
    void force_cursor_highlight(bool state);

    // Puts the cursor on the last character of the text (units digit or last decimal).
    void cursor_to_last_character();
    // The number text with the cursor character underlined (rich text).
    QString highlighted_text();

    const int decimal_length;
    const int fractal_length;
    double min_input;
    double max_input;
    int index_cursor = 0;
    int index_cursor_relative_period = 0;
    int magnitude_cursor = 0;
    bool cursor_status = false;
    bool overwrite_permission = true;
    double multiplier = 1.0;
    double *number_ptr = nullptr;
    QString numberstring = QStringLiteral("0");
    char number_sign = '+';
    QLabel *displaylabel;
    QLabel *unitlabel;
    QPushButton *period_button;
    QPushButton *sign_button;
    QPushButton *target_button = nullptr;
    QTimer *blink_timer;
};

#endif // NUMPAD_H

// RotarySwitch, the rotary position switch on GPIO inputs.

#ifndef ROTARYSWITCH_H
#define ROTARYSWITCH_H

#include "gpioclass.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

// A multi-position rotary switch wired to one GPIO input per position: the position is the index of
// the first input that reads active. The switch owns its line objects and its poll timer.
class RotarySwitch : public QObject
{
    Q_OBJECT
public:
    // pins: GPIO line numbers as texts, one per position, position i on input i. Blocks for the
    // settle delay between exporting the lines and setting them as inputs.
    explicit RotarySwitch(QStringList pins, QString gpioRootDirectory = GPIOClass::defaultRootDirectory());
    ~RotarySwitch() override;

    // Connected to poll_position() but idle: a user that wants periodic polling starts it with an
    // interval of its own choice.
    QTimer *poll_timer = nullptr;

public slots:
    void poll_position();
    int get_Position();

private:
    void GPIO_Preparation(QStringList pins);
    bool GPIO_Read();

    QString gpioRootDirectory;
    GPIOClass *GPIO_RotaryPosition = nullptr;
    QList<GPIOClass *> list_RotaryPosition;
    QList<int> switch_position;
};

#endif // ROTARYSWITCH_H

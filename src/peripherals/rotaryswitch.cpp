// RotarySwitch: its GPIO inputs prepared and read, and the position they show.

#include "rotaryswitch.h"

#include <QDebug>
#include <QThread>

namespace {

// Freshly exported lines need a moment (udev sets their permissions) before their direction is writable.
constexpr unsigned long kExportSettleMs = 1000;

} // namespace

RotarySwitch::RotarySwitch(QStringList pins, QString gpioRootDirectory)
    : gpioRootDirectory(std::move(gpioRootDirectory))
{
    qDebug() << "RotarySwitch pins:" << pins;
    GPIO_Preparation(pins);
    QThread::msleep(kExportSettleMs);
    for (GPIOClass *line : qAsConst(list_RotaryPosition))
        line->setDirection(QStringLiteral("in"));

    poll_timer = new QTimer();
    connect(poll_timer, &QTimer::timeout, this, &RotarySwitch::poll_position);
}

RotarySwitch::~RotarySwitch()
{
    qDeleteAll(list_RotaryPosition); // each line object unexports its line
    poll_timer->stop();
    delete poll_timer;
}

void RotarySwitch::GPIO_Preparation(QStringList pins)
{
    for (const QString &pin : qAsConst(pins)) {
        GPIO_RotaryPosition = new GPIOClass(pin, gpioRootDirectory);
        list_RotaryPosition.append(GPIO_RotaryPosition);
    }
}

bool RotarySwitch::GPIO_Read()
{
    switch_position.clear();
    int readingsAboveOne = 0;
    for (GPIOClass *line : qAsConst(list_RotaryPosition)) {
        const int reading = line->readValue(); // 0, 1, or -1 when the line cannot be read
        switch_position.append(reading);
        if (reading > 1)
            ++readingsAboveOne;
    }
    return readingsAboveOne < 2;
}

int RotarySwitch::get_Position()
{
    if (!GPIO_Read()) {
        qDebug() << "GPIO_Read() returned false";
        return -1;
    }
    for (int i = 0; i < switch_position.size(); ++i) {
        if (switch_position.at(i) > 0)
            return i;
    }
    return -1;
}

void RotarySwitch::poll_position()
{
    qDebug() << "RotarySwitch position:" << get_Position();
}

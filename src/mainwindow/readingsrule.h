// The readings rule: whether the readings timer starts, stops or keeps running at each occasion.

#ifndef READINGSRULE_H
#define READINGSRULE_H

// When the readings timer (status, power and temperature polling) runs. With continuous readings on it
// runs whenever the window holds the board; otherwise only while RF is on. A remote mode holds the board
// and a safe reset pauses the readings. Every place that starts or stops the timer asks this rule.

// The moments at which the timer's state is decided.
enum class ReadingsOccasion {
    construction_done,   // the window is built and the configured remote mode applied
    reset_begun,         // a safe reset starts
    reset_done,          // a safe reset is over
    rf_switched_on,      // the RF switch left RF on (as the reply or its read-back leaves it)
    rf_switched_off,     // ... or off
    remote_entering,     // a remote mode takes the board
    remote_entry_failed, // a remote mode could not be entered
    remote_left_unreset, // a remote mode was left without a reset, RF read back from the board
};

struct ReadingsFacts
{
    bool continuous_readings = true; // the configuration's continuous_readings_enabled
    bool remote_mode_on = false;
    bool booting = false; // still inside the window's construction
    bool rf_on = false;   // RF as the window last switched or read it back
};

enum class TimerAction {
    start,
    stop,
    keep,
};

TimerAction readingsTimerAction(ReadingsOccasion occasion, const ReadingsFacts &facts);

#endif // READINGSRULE_H

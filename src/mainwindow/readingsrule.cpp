// The readings rule: the timer action for each occasion from the window's facts.

#include "readingsrule.h"

TimerAction readingsTimerAction(ReadingsOccasion occasion, const ReadingsFacts &facts)
{
    switch (occasion) {
    case ReadingsOccasion::construction_done:
        return !facts.remote_mode_on && facts.continuous_readings ? TimerAction::start : TimerAction::keep;
    case ReadingsOccasion::reset_begun:
    case ReadingsOccasion::remote_entering:
        return TimerAction::stop;
    case ReadingsOccasion::reset_done:
        // The constructor starts the readings itself once the remote mode is known.
        return facts.continuous_readings && !facts.booting ? TimerAction::start : TimerAction::keep;
    case ReadingsOccasion::rf_switched_on:
        return facts.continuous_readings ? TimerAction::keep : TimerAction::start;
    case ReadingsOccasion::rf_switched_off:
        return facts.continuous_readings ? TimerAction::keep : TimerAction::stop;
    case ReadingsOccasion::remote_entry_failed:
        // The window keeps the board, so the readings resume at once, also without continuous readings
        // and with RF off: the operator sees the board's state again after the failed hand-over.
        return TimerAction::start;
    case ReadingsOccasion::remote_left_unreset:
        // RF that a remote side left on runs its readings as after an RF tap; with RF off they stay
        // stopped, as the remote mode left them.
        return facts.rf_on ? TimerAction::start : TimerAction::keep;
    }
    return TimerAction::keep;
}

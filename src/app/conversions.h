// Unit and number-text conversions, finite values and the version order.

#ifndef CONVERSIONS_H
#define CONVERSIONS_H

#include <QString>

// Number-text trimming and the unit conversions shared by the configuration reader and the controller.

// Removes trailing "0" characters and then one trailing "." from a text that holds a "."; a text
// without "." is returned unchanged.
QString zeroChopper(QString input);

// The value in fixed notation with the given decimals, then trimmed by zeroChopper: how value buttons
// show numbers, and (read back with toDouble) how derived values and limits are rounded.
QString trimmedFixed(double value, int decimals);

// The value when it is a finite number, otherwise the fallback: NaN and the infinities never stand for
// a setting.
double finiteOr(double value, double fallback);

double convert_dbm_to_watt(double value_in_dBm);
double convert_watt_to_dbm(double value_in_watt);
double convert_percent_to_dB(double percent);
double convert_dB_to_percent(double dB);
double convert_multiplier_to_dB(double multiplier);
double convert_dB_to_multiplier(double dB);

// True when the four-part version `current` equals or is above `required`, first element first.
bool isVersionCompatible(int *current, int *required);

#endif // CONVERSIONS_H

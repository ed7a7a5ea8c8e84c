// The unit conversions (watt/dBm, percent/dB, multiplier/dB), number-text trimming and version comparison.

#include "conversions.h"

#include <cmath>

QString zeroChopper(QString input)
{
    // A text with no "." is returned as it is, so whole numbers such as "100" keep their zeros.
    if (!input.contains(QLatin1Char('.')))
        return input;
    while (input.endsWith(QLatin1Char('0')))
        input.chop(1);
    // Trailing zeros go first, then the lone point: "2.500" becomes "2.5", "3.000" becomes "3."
    // and then "3".
    if (input.endsWith(QLatin1Char('.')))
        input.chop(1);
    return input;
}

QString trimmedFixed(double value, int decimals)
{
    return zeroChopper(QString::number(value, 'f', decimals));
}

double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

double convert_dbm_to_watt(double value_in_dBm)
{
    // dBm counts from one milliwatt: 30 dBm gives 10^3 * 0.001 = 1 W.
    return std::pow(10.0, value_in_dBm * 0.1) * 0.001;
}

double convert_watt_to_dbm(double value_in_watt)
{
    return std::log10(value_in_watt) * 10.0 + 30.0;
}

double convert_multiplier_to_dB(double multiplier)
{
    return std::log10(multiplier) * 10.0;
}

double convert_dB_to_multiplier(double dB)
{
    return std::pow(10.0, dB / 10.0);
}

double convert_percent_to_dB(double percent)
{
    // Percent becomes a ratio first: 50 percent is 0.5, about -3.01 dB.
    return convert_multiplier_to_dB(percent * 0.01);
}

double convert_dB_to_percent(double dB)
{
    return convert_dB_to_multiplier(dB) * 100.0;
}

bool isVersionCompatible(int *current, int *required)
{
    // The first part that differs decides: {1,2,0,0} against {1,1,9,9} is true at the second part,
    // and equal versions fall through to true.
    for (int i = 0; i < 4; ++i) {
        if (current[i] > required[i])
            return true;
        if (current[i] < required[i])
            return false;
    }
    return true;
}

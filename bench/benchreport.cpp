/*
 * Reduces per-block measurements to a min, median and max, forms per-block ratios of two series,
 * and prints one line per figure. Each line shows the goal text and a verdict that Goal::metBy
 * decides on the median alone.
 */
#include "benchreport.h"

#include <algorithm>
#include <cstdio>
#include <string>

// Sorts its own copy of the values, since the parameter is taken by value. An empty input gives
// all three fields as zero.
Spread spreadOf(std::vector<double> values)
{
    Spread spread;
    if (values.empty())
        return spread;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    spread.min = values.front();
    spread.max = values.back();
    // An even count averages the two middle values: {1,3,5,7} gives (3+5)/2 = 4. An odd count
    // takes the middle one: {2,4,9} gives 4.
    spread.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return spread;
}

bool Goal::metBy(const Spread &spread) const
{
    switch (kind) {
    case AtMost:
        return spread.median <= bound;
    case AtLeast:
        return spread.median >= bound;
    case None:
        break;
    }
    // A None goal is never met; verdict() checks for None first, so it prints no verdict instead.
    return false;
}

std::vector<double> ratiosOf(const std::vector<double> &sides, const std::vector<double> &references)
{
    std::vector<double> ratios;
    // Stops at the shorter series. A zero reference gives a ratio of 0 rather than a division by
    // zero.
    for (size_t i = 0; i < sides.size() && i < references.size(); ++i)
        ratios.push_back(references[i] != 0 ? sides[i] / references[i] : 0);
    return ratios;
}

namespace {

std::string goalText(Goal goal)
{
    char text[64];
    switch (goal.kind) {
    case Goal::AtMost:
        std::snprintf(text, sizeof text, "goal <= %g", goal.bound);
        return text;
    case Goal::AtLeast:
        std::snprintf(text, sizeof text, "goal >= %g", goal.bound);
        return text;
    case Goal::None:
        break;
    }
    return "no goal";
}

const char *verdict(Goal goal, const Spread &spread)
{
    if (goal.kind == Goal::None)
        return "";
    return goal.metBy(spread) ? " MET" : " NOT MET";
}

} // namespace

void printRatio(const char *figure, const char *unit, const char *side, const Spread &sideValues,
                const char *reference, const Spread &referenceValues, const Spread &ratios, Goal goal)
{
    // The verdict is judged on the ratio spread, not on either side's medians.
    std::printf("%s\n    %s %.6g %s | %s %.6g %s | ratio min %.3f median %.3f max %.3f | %s%s\n", figure,
                side, sideValues.median, unit, reference, referenceValues.median, unit, ratios.min,
                ratios.median, ratios.max, goalText(goal).c_str(), verdict(goal, ratios));
    // Flushing makes each figure appear as soon as it is measured, even when the output is piped.
    std::fflush(stdout);
}

void printValue(const char *figure, const char *unit, const Spread &values, Goal goal)
{
    std::printf("%s\n    min %.6g median %.6g max %.6g %s | %s%s\n", figure, values.min, values.median,
                values.max, unit, goalText(goal).c_str(), verdict(goal, values));
    std::fflush(stdout);
}

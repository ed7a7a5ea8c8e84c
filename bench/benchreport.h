#ifndef BENCHREPORT_H
#define BENCHREPORT_H

#include <vector>

// How the benchmarks report: a figure measured in alternating blocks of one run gives one value (or one
// ratio of its two sides) per block; the spread of those values is printed beside the goal, and the
// verdict is computed from the goal, never assumed.

struct Spread
{
    double min = 0;
    double median = 0;
    double max = 0;
};
Spread spreadOf(std::vector<double> values);

// A goal on a figure: the value must stay at or below (AtMost) or reach (AtLeast) the bound. A figure
// without a goal of its own is printed for reading, with no verdict.
struct Goal
{
    enum Kind { None, AtMost, AtLeast } kind = None;
    double bound = 0;
    static Goal atMost(double bound) { return {AtMost, bound}; }
    static Goal atLeast(double bound) { return {AtLeast, bound}; }
    // Decided on the median over the blocks: one block disturbed by the shared machine neither makes nor
    // breaks a goal; min and max are printed beside it for the reader to judge the spread.
    bool metBy(const Spread &spread) const;
};

// One comparison: the medians of both sides over the blocks, the spread of the per-block ratios
// (side / reference), the goal on that ratio and the verdict.
void printRatio(const char *figure, const char *unit, const char *side, const Spread &sideValues,
                const char *reference, const Spread &referenceValues, const Spread &ratios, Goal goal);

// One figure that has a goal of its own (a value, not a ratio): its spread over the blocks and the verdict.
void printValue(const char *figure, const char *unit, const Spread &values, Goal goal);

// Per-block ratios of two equally long series.
std::vector<double> ratiosOf(const std::vector<double> &sides, const std::vector<double> &references);

#endif // BENCHREPORT_H

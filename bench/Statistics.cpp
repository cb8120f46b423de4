/*
 * Reduces a series of measurements to its median and extremes and prints them as aligned lines.
 * ReportPaired prints the reference's line first, then passes the median of the run-by-run ratios
 * to Report for the program's line, so the printed ratio need not equal the quotient of the two
 * printed medians.
 */
#include "Statistics.h"

#include <algorithm>
#include <cstdio>

Figures Summary(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Needs at least one value. An even count takes the upper middle: of 1, 2, 3, 4, index 2 gives
    // 3.
    return {values[values.size() / 2], values.front(), values.back()};
}

double PairedRatio(const std::vector<double>& measured, const std::vector<double>& against)
{
    std::vector<double> ratios;
    // Run i is divided by run i, so `against` must be at least as long as `measured`.
    for (std::size_t i = 0; i < measured.size(); ++i)
        ratios.push_back(measured[i] / against[i]);
    return Summary(ratios).median;
}

void Report(const std::string& measure, const std::string& what, const std::vector<double>& values,
            double ratio, const std::string& remark, const char* unit)
{
    const Figures f = Summary(values);
    std::printf("  %-58s%7.1f %s (%.1f to %.1f)   %.2f x   %s\n", (measure + ", " + what).c_str(),
                f.median, unit, f.low, f.high, ratio, remark.c_str());
}

double ReportPaired(const std::string& measure, const std::string& reference,
                    const std::vector<double>& against, const std::vector<double>& measured,
                    const std::string& remark, const char* unit)
{
    const Figures r = Summary(against);
    std::printf("  %-58s%7.1f %s (%.1f to %.1f)\n", (measure + ", " + reference).c_str(), r.median,
                unit, r.low, r.high);
    const double ratio = PairedRatio(measured, against);
    Report(measure, "program", measured, ratio, remark, unit);
    return ratio;
}

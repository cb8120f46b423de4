#include "Statistics.h"

#include <algorithm>
#include <cstdio>

Figures Summary(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

double PairedRatio(const std::vector<double>& measured, const std::vector<double>& against)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < measured.size(); ++i)
        ratios.push_back(measured[i] / against[i]);
    return Summary(ratios).median;
}

double ReportPaired(const std::string& measure, const std::string& reference,
                    const std::vector<double>& against, const std::vector<double>& measured,
                    const std::string& remark)
{
    const Figures r = Summary(against), p = Summary(measured);
    const double ratio = PairedRatio(measured, against);
    std::printf("  %-40s%7.1f ms (%.1f to %.1f)\n", (measure + ", " + reference).c_str(), r.median,
                r.low, r.high);
    std::printf("  %-40s%7.1f ms (%.1f to %.1f)   %.2f x   %s\n", (measure + ", program").c_str(),
                p.median, p.low, p.high, ratio, remark.c_str());
    return ratio;
}

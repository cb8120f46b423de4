// The benchmark's figures: medians with their spread, ratios of paired runs, and their report.
#pragma once

#include <string>
#include <vector>

struct Figures {
    double median, low, high;
};
Figures Summary(std::vector<double> values);

// The median of the ratios of runs made side by side: what drifts during the benchmark drifts
// for both.
double PairedRatio(const std::vector<double>& measured, const std::vector<double>& against);

// Prints a measure of the reference and of the program, medians with their spread, the
// program's with the paired ratio and `remark`; gives the ratio.
double ReportPaired(const std::string& measure, const std::string& reference,
                    const std::vector<double>& against, const std::vector<double>& measured,
                    const std::string& remark, const char* unit = "ms");
// Prints one more line of a measure: `what`'s median with its spread, a ratio and `remark`.
void Report(const std::string& measure, const std::string& what, const std::vector<double>& values,
            double ratio, const std::string& remark, const char* unit = "ms");

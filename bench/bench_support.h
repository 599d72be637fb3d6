#pragma once

#include <vector>

#include <QString>

namespace kelvara::bench {

double median(std::vector<double> values);
double percentile(std::vector<double> values, double p);
// Prints one figure as "name: value unit".
void report(const char *name, double value, const char *unit);

} // namespace kelvara::bench

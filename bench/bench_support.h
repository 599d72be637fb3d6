#pragma once

#include <vector>

#include <QElapsedTimer>
#include <QString>

namespace kelvara::bench {

double median(std::vector<double> values);
double percentile(std::vector<double> values, double p);
// Prints one figure as "name: value unit".
void report(const char *name, double value, const char *unit);

// The median time of `runs` runs of the work, in milliseconds.
template<class Work>
double medianMs(int runs, Work &&work)
{
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

} // namespace kelvara::bench

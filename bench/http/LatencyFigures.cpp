/*
 * Pools the latencies of a server's runs, so percentiles come from all its requests together and
 * not from averages of runs.
 */
#include "LatencyFigures.h"

#include <algorithm>

void LatencyFigures::add(const SequentialRun& run) {
    microseconds.insert(microseconds.end(), run.microseconds.begin(), run.microseconds.end());
    seconds += run.seconds;
    refused += run.refused;
    failed += run.failed;
}

double LatencyFigures::requestsPerSecond() const {
    return seconds > 0 ? static_cast<double>(requests()) / seconds : 0;
}

double LatencyFigures::percentile(double fraction) const {
    if (microseconds.empty()) return 0;
    std::vector<double> sorted = microseconds;
    std::sort(sorted.begin(), sorted.end());
    // Rounds down: 0.5 of 9000 samples gives index 4500. The min keeps a fraction of 1 inside the
    // array.
    const std::size_t at = std::min(sorted.size() - 1, static_cast<std::size_t>(fraction * sorted.size()));
    return sorted[at];
}

#pragma once

#include <cstddef>
#include <vector>

#include "SequentialClient.h"

// The runs of one server, gathered.
struct LatencyFigures {
    std::vector<double> microseconds;
    double seconds = 0;
    long refused = 0;
    long failed = 0;

    void add(const SequentialRun& run);
    std::size_t requests() const { return microseconds.size(); }
    double requestsPerSecond() const;
    // The latency below which the fraction of requests lies (0.5 for the median).
    double percentile(double fraction) const;
};

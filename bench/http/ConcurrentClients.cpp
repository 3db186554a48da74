/*
 * Runs one sequential client per thread and merges their latencies, refusals and failures into a
 * single run, timed by a clock of its own and not by adding up the threads' times.
 */
#include "ConcurrentClients.h"

#include <chrono>
#include <thread>
#include <vector>

SequentialRun runConcurrentClients(int port, const std::string& request, int clients, int requestsEach) {
    // Sized before a thread starts, since each thread writes through a reference to its own
    // element.
    std::vector<SequentialRun> runs(static_cast<size_t>(clients));
    std::vector<std::thread> threads;
    const auto began = std::chrono::steady_clock::now();
    for (SequentialRun& run : runs)
        threads.emplace_back([&run, port, &request, requestsEach] {
            run = runSequentialClient(port, request, requestsEach, false);
        });
    for (std::thread& thread : threads) thread.join();
    SequentialRun all;
    for (const SequentialRun& run : runs) {
        all.microseconds.insert(all.microseconds.end(), run.microseconds.begin(), run.microseconds.end());
        all.refused += run.refused;
        all.failed += run.failed;
    }
    all.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return all;
}

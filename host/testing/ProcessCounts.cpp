/*
 * Counts descriptors and threads of the running process from the entries of its /proc folders. A
 * folder that cannot be opened counts as 0.
 */
#include "testing/ProcessCounts.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

std::size_t entriesOf(const char* folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return 0;
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

}  // namespace

std::size_t openDescriptorCount() {
    // The listing of the folder holds a descriptor of its own while it counts.
    std::size_t listed = entriesOf("/proc/self/fd");
    // With 10 descriptors open the listing shows 11 and 10 is returned; the test for 0 keeps the
    // unsigned value from wrapping.
    return listed > 0 ? listed - 1 : 0;
}

std::size_t threadCount() { return entriesOf("/proc/self/task"); }

std::size_t threadsNamed(const std::string& name) {
    std::error_code error;
    std::size_t named = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        // A thread that ended since the listing has no name to read and is not counted. Linux
        // keeps 15 characters of a name, so a longer one matches nothing.
        if (std::getline(comm, line) && line == name) ++named;
    }
    return named;
}

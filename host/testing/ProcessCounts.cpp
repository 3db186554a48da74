#include "testing/ProcessCounts.h"

#include <filesystem>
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
    return listed > 0 ? listed - 1 : 0;
}

std::size_t threadCount() { return entriesOf("/proc/self/task"); }

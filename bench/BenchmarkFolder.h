#pragma once

#include <string>

// A folder of its own under the system's temporary folder, named from
// `prefix`, removed with everything in it.
class BenchmarkFolder {
public:
    explicit BenchmarkFolder(const std::string& prefix);
    ~BenchmarkFolder();
    BenchmarkFolder(const BenchmarkFolder&) = delete;
    BenchmarkFolder& operator=(const BenchmarkFolder&) = delete;

    // False when the folder could not be made; the cause is on stderr.
    bool made() const { return !root.empty(); }
    std::string path(const std::string& name) const { return root + "/" + name; }

private:
    std::string root;
};

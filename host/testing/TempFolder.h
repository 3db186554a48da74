#pragma once

#include <string>

// A folder of its own for one test, under the system's temporary folder and
// named for the test program, removed with everything in it. Made and used on
// the test's thread.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& name) const { return root_ + "/" + name; }
    // Writes the bytes as they are and gives the file's path; throws when it cannot.
    std::string write(const std::string& name, const std::string& content) const;
    // The file's bytes; empty when it cannot be read.
    std::string read(const std::string& name) const;

private:
    std::string root_;
};

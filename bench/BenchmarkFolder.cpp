/*
 * Lets mkdtemp fill in the X's in place, and leaves root empty on failure, so that the destructor
 * then has nothing to remove.
 */
#include "BenchmarkFolder.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>

BenchmarkFolder::BenchmarkFolder(const std::string& prefix) {
    std::string folder = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(folder.data()))
        root = folder;
    else
        std::perror("mkdtemp");
}

BenchmarkFolder::~BenchmarkFolder() {
    std::error_code ignored;
    if (made()) std::filesystem::remove_all(root, ignored);
}

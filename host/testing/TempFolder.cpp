/*
 * Creates a uniquely named folder, writes and reads files in it by name, and removes the whole
 * tree on destruction.
 */
#include "testing/TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

TempFolder::TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(program_invocation_short_name) + "-XXXXXX"))
            .string();
    // mkdtemp replaces the six X in place, so pattern holds the real path only after this call.
    if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    root_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error code takes a failure that would otherwise be thrown, and a throw out of a
    // destructor ends the program.
    std::filesystem::remove_all(root_, ignored);
}

std::string TempFolder::write(const std::string& name, const std::string& content) const {
    // Folders within name are not created; a missing one makes the write throw.
    std::string file = path(name);
    std::ofstream out(file, std::ios::binary);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + file);
    return file;
}

std::string TempFolder::read(const std::string& name) const {
    std::ifstream file(path(name), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

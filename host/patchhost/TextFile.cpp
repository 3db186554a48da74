#include "TextFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>

bool writeTextFile(const std::string& path, const std::string& text, std::string& error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) file << text;
    if (file) file.close();
    if (!file) {
        error = path + ": cannot write: " + std::strerror(errno);
        return false;
    }
    return true;
}

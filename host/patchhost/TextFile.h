#pragma once

#include <string>

// Replaces a file's contents with text; false with "PATH: reason".
bool writeTextFile(const std::string& path, const std::string& text, std::string& error);

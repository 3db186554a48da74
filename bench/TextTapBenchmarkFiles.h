#pragma once

#include <cstddef>
#include <string>

// The files that the JTextTapObj benchmarks read, one size in several shapes,
// and the plain read that the module is measured against.

constexpr std::size_t benchmarkFileSize = std::size_t(64) << 20;

// Lines of one length, each followed by a line end; every `nulEvery`th line
// holds a NUL in its middle (none when 0).
struct FileShape {
    const char* name;
    std::size_t lineLength;
    std::size_t nulEvery;
};

constexpr FileShape fileShapes[] = {
    {"empty lines", 0, 0},
    {"8-character lines", 8, 0},
    {"80-character lines", 80, 0},
    {"9998-character lines", 9998, 0},
    {"20000-character lines", 20000, 0},
    {"80-character, NUL in each", 80, 1},
};

// Writes a file of benchmarkFileSize bytes in the shape, and gives the length
// of the text that reading it piece by piece with fgets gives.
std::size_t writeShapedFile(const std::string& path, const FileShape& shape);

// Reads the whole file into text, as one std::string of the file's size;
// false when the read fell short.
bool plainRead(const std::string& path, std::string& text);
